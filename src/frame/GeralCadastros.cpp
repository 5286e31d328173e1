/*
 * Prepares registration windows for use as lookups and remembers the row versions this session
 * wrote, so a refused save can be told apart by who overtook it.
 */
#include "GeralCadastros.h"

#include "Geral.h"
#include "ufrmCad_SPBase.h"

using namespace Qt::StringLiterals;

TGeral &TGeralCadastros::geral() {
    return static_cast<TGeral &>(*this);
}
const TGeral &TGeralCadastros::geral() const {
    return static_cast<const TGeral &>(*this);
}

int TGeralCadastros::AbreFormSP(TfrmCadSPBase &frm, bool modal, bool Consulta, int Left, int Top) {
    frm.Secundaria = true;
    frm.Consulta = Consulta;
    frm.setPosicaoModal(QPoint(Left, Top));
    if (modal)
        return frm.ShowModal();
    frm.setWindowFlags(Qt::Window);
    frm.move(Left, Top);
    frm.show();
    return -1;
}

// The user is part of the key: another login in the same run did not write what this one did.
QString TGeralCadastros::chaveVersao(const QString &procedimento, qint64 chave) const {
    // User 7, procedure "Grava_X" and key 12 give "7:grava_x:12"; lower-casing makes the spelling
    // of the procedure name irrelevant.
    return u"%1:%2:%3"_s.arg(geral().idUsuario).arg(procedimento.toLower()).arg(chave);
}

void TGeralCadastros::GuardaVersaoGravada(const QString &procedimento, qint64 chave, qint64 versao) {
    // Inserting replaces the earlier entry, so just the latest version per key counts.
    m_versoesGravadas.insert(chaveVersao(procedimento, chave), versao);
}

bool TGeralCadastros::VersaoGravadaAqui(const QString &procedimento, qint64 chave, qint64 versao) const {
    // A record with no entry here answers false.
    const auto v = m_versoesGravadas.constFind(chaveVersao(procedimento, chave));
    return v != m_versoesGravadas.cend() && *v == versao;
}

/*
 * Shows the notes stored for exactly the running version and remembers whether the user wants them
 * hidden. FormShow() takes the name, version and colour from Geral, restores the saved choice and
 * has MontaNovidades() read the notes through the corporate connection. FormClose() saves the
 * choice as the version itself and not as a yes or no, so it lapses by itself when the version
 * changes.
 */
#include "ufrmBoasVindas.h"

#include "Aplicacao.h"
#include "Consulta.h"
#include "Geral.h"
#include "uDM.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The key sits in the section named after the system and holds the version whose notes were
// hidden, or an empty text.
const QString ChaveMensagem = u"MensagemUltimaVersao"_s;

QLabel *rotulo(QWidget *pai, const char *nome, const QString &texto, bool negrito) {
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setBold(negrito);
    l->setFont(f);
    return l;
}

void pinta(QLabel *l, const QColor &cor) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
}
} // namespace

TfrmBoasVindas::TfrmBoasVindas(QWidget *parent) : TfrmSimples(parent) {
    setObjectName(u"frmBoasVindas"_s);
    // Set before the labels are created, since rotulo() starts from the font a new label inherits
    // and only changes its weight.
    QFont calibri(u"Calibri"_s);
    calibri.setPointSize(10);
    setFont(calibri);

    auto *raiz = new QVBoxLayout(this);
    lblTitulo = rotulo(this, "lblTitulo", u"Novidades desta versão"_s, true);
    QFont titulo = lblTitulo->font();
    titulo.setPointSize(16);
    lblTitulo->setFont(titulo);
    raiz->addWidget(lblTitulo);
    auto *versao = new QHBoxLayout;
    lblSuaNovaVersaoEh = rotulo(this, "lblSuaNovaVersaoEh", u"Esta é a versão nº"_s, true);
    lblVersao = rotulo(this, "lblVersao", QString(), true);
    versao->addWidget(lblSuaNovaVersaoEh);
    versao->addWidget(lblVersao);
    versao->addStretch();
    raiz->addLayout(versao);

    redVersoes = new QTextEdit(this);
    redVersoes->setObjectName(u"redVersoes"_s);
    redVersoes->setReadOnly(true);
    redVersoes->setAcceptRichText(false);
    redVersoes->setFrameShape(QFrame::NoFrame);
    redVersoes->setMinimumSize(460, 220);
    raiz->addWidget(redVersoes, 1);

    lbl1 = rotulo(this, "lbl1",
                  u"Para ver as alterações das versões anteriores, clique no menu \"Ajuda\" e depois em "
                  "\"Sobre...\"."_s,
                  false);
    lbl1->setWordWrap(true);
    raiz->addWidget(lbl1);

    auto *rodape = new QHBoxLayout;
    chbNaoExibir = new QCheckBox(u"&Não exibir mais nesta versão"_s, this);
    chbNaoExibir->setObjectName(u"chbNaoExibir"_s);
    btnFechar = new QPushButton(u"&Fechar"_s, this);
    btnFechar->setObjectName(u"btnFechar"_s);
    rodape->addWidget(chbNaoExibir);
    rodape->addStretch();
    rodape->addWidget(btnFechar);
    raiz->addLayout(rodape);

    connect(btnFechar, &QPushButton::clicked, this, [this] { Guard([this] { btnFecharClick(); }); });
}

TfrmBoasVindas::~TfrmBoasVindas() = default;

void TfrmBoasVindas::FormShow() {
    TfrmSimples::FormShow();
    setWindowTitle(Geral->nmSistema);
    pinta(lblTitulo, Geral->CorSistema);
    lblVersao->setText(Geral->Versao);
    pinta(lblVersao, Geral->CorSistema);
    chbNaoExibir->setChecked(Geral->Ini->ReadString(Geral->nmSistema, ChaveMensagem) == Geral->Versao);
    MontaNovidades();
    // Waits for the event loop, so that the focus given while the window is being shown does not
    // override this one. With the button as context, the call is dropped if the button is gone by
    // then.
    QTimer::singleShot(0, btnFechar, [this] { btnFechar->setFocus(); });
}

// The system name and all four version parts have to match, so a version without a row leaves the
// text area empty.
void TfrmBoasVindas::MontaNovidades() {
    TConsulta q(&DM->ADOConnection1,
                u"SELECT V.idVersaoSistema, V.dsVersao, V.dtLancamento, V.flAtiva, "
                "CASE WHEN V.flAtiva = 1 THEN 'Sim' ELSE 'Não' END AS Ativa, "
                "V.nnVersao1, V.nnVersao2, V.nnVersao3, V.nnVersao4, V.idSistema "
                "FROM dbCorporativo.segVersaoSistema V "
                "JOIN dbCorporativo.segSistema S ON S.idSistema = V.idSistema "
                "WHERE S.nmSistema = :nmSistema AND V.nnVersao1 = :r1 AND V.nnVersao2 = :r2 "
                "AND V.nnVersao3 = :r3 AND V.nnVersao4 = :r4"_s);
    q.setParam(u"nmSistema"_s, Geral->nmSistema);
    // A part that is not a number becomes 0.
    q.setParam(u"r1"_s, Geral->nnVersao1.toInt());
    q.setParam(u"r2"_s, Geral->nnVersao2.toInt());
    q.setParam(u"r3"_s, Geral->nnVersao3.toInt());
    q.setParam(u"r4"_s, Geral->nnVersao4.toInt());
    // Read again by itself when the server restarted since the login window opened.
    Geral->AbreConexao(q);
    // Plain text, as written: append() would take "<b>" or "&amp;" in the notes for markup.
    QTextCursor c(redVersoes->document());
    // Text is written through a cursor on the document, which works although the edit is read-only
    // for the user.
    c.movePosition(QTextCursor::End);
    // Each row adds its note and then a line holding one space, which separates it from the next
    // note.
    for (q.First(); !q.Eof(); q.Next()) {
        // Without this check the first note would start below a blank line.
        if (!redVersoes->document()->isEmpty())
            c.insertBlock();
        c.insertText(q.FieldByName(u"dsVersao"_s).AsString());
        c.insertBlock();
        c.insertText(u" "_s);
    }
    // Brings the view back to the top, so that long notes open at their first line.
    redVersoes->moveCursor(QTextCursor::Start);
}

// The box is read at closing and not at each click, so only its last state is saved. Clearing it
// overwrites the stored version.
void TfrmBoasVindas::FormClose(TCloseAction &Action) {
    TfrmSimples::FormClose(Action);
    Geral->Ini->WriteString(Geral->nmSistema, ChaveMensagem,
                            chbNaoExibir->isChecked() ? Geral->Versao : QString());
}

void TfrmBoasVindas::btnFecharClick() {
    Close();
}

/*
 * Previews the overdue invoices of a period, optionally for one contract. A click runs Prepara,
 * which checks the dates, has MontaRelatorio read the rows into Dados and then hands them to the
 * report. Dados is a member because the report still reads it after Prepara returns, and it is
 * emptied when the click handler ends.
 */
#include "ufrmImpInadimplencia.h"

#include "Aplicacao.h"
#include "Baixas.h"
#include "FiltroPeriodo.h"
#include "Geral.h"
#include "Inadimplencia.h"
#include "Relatorio.h"
#include "uDM.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

TfrmImpInadimplencia::TfrmImpInadimplencia(QWidget *parent) : TfrmSimples(parent) {
    setObjectName(u"frmImpInadimplencia"_s);
    setWindowTitle(u"Inadimplência"_s);
    const TFiltroPeriodo filtro = montaFiltroPeriodo(this);
    dtIni = filtro.dtIni;
    dtFin = filtro.dtFin;
    edtContrato = filtro.edtContrato;
    btnVisualizar = filtro.btnVisualizar;
    connect(btnVisualizar, &QPushButton::clicked, this, [this] { Guard([this] { btnVisualizarClick(); }); });
}

TfrmImpInadimplencia::~TfrmImpInadimplencia() = default;

// Both bounds start at today's date from the clock service, so an unchanged form covers a single
// day.
void TfrmImpInadimplencia::FormShow() {
    TfrmSimples::FormShow();
    const QString hoje = Geral->Servicos().so.relogio->agora().date().toString(u"dd/MM/yyyy"_s);
    dtIni->setText(hoje);
    dtFin->setText(hoje);
}

// Expects dates that Prepara has already checked. A blank contract text leaves f.idContrato at its
// default, while a text that codigoContrato refuses stops here with the focus on the edit.
bool TfrmImpInadimplencia::MontaRelatorio() {
    Inadimplencia::TFiltro f;
    f.inicio = Geral->TextoParaData(dtIni->text());
    f.fim = Geral->TextoParaData(dtFin->text());
    if (!edtContrato->text().trimmed().isEmpty()) {
        f.idContrato = Baixas::codigoContrato(edtContrato->text());
        if (!f.idContrato) {
            Geral->MSG_OK(Baixas::MsgContratoInvalido);
            edtContrato->setFocus();
            edtContrato->selectAll();
            return false;
        }
    }
    // One moment decides both which invoices are overdue and their charges.
    const QDateTime agora = Geral->DataServidor();
    // Dropping the old rows first keeps two full sets from being in memory while the new one is
    // read.
    Dados = TDadosRelatorio();
    Dados = Inadimplencia::dados(&DM->ADOConnectionVarzelonte, f, agora,
                                 [](TConsulta &q) { Geral->AbreConexao(q); });
    return true;
}

// The checks and the query come before the report file is loaded, so a refused value leaves rel
// untouched.
bool TfrmImpInadimplencia::Prepara(TRelatorio &rel) {
    if (!Geral->VerificaData(dtIni->text(), true)) {
        Geral->MSG_OK(u"Digite a data inicial!"_s);
        dtIni->setFocus();
        return false;
    }
    if (!Geral->VerificaData(dtFin->text(), true)) {
        Geral->MSG_OK(u"Digite a data final!"_s);
        dtFin->setFocus();
        return false;
    }
    if (!MontaRelatorio())
        return false;
    Geral->CarregaRelatorio(u"Inadimplencia.fr3"_s, rel);
    rel.setDataset(u"ListaBaixas"_s, Dados);
    rel.setVariavel(u"Filial"_s, Geral->nmFilial);
    rel.setVariavel(u"Aplicacao"_s, QApplication::applicationDisplayName() + u" - Versão "_s + Geral->Versao);
    rel.setVariavel(u"Copyright"_s, Geral->Copyright);
    rel.setVariavel(u"Usuario"_s, Geral->Nome);
    rel.setVariavel(u"Periodo"_s, u"Período: "_s + dtIni->text() + u" Até "_s + dtFin->text());
    return true;
}

void TfrmImpInadimplencia::btnVisualizarClick() {
    // A year of a large portfolio is hundreds of megabytes of rows: they go when the preview closes
    // (whatever ends it), not at the next click, and the heap's free pages go back to the system.
    const auto libera = qScopeGuard([this] {
        Dados = TDadosRelatorio();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
    // Declared after the guard and therefore destroyed before it runs: the report is gone by the
    // time the rows it reads are released.
    TRelatorio rel;
    if (!Prepara(rel))
        return;
    if (m_dialogos)
        rel.setDialogos(m_dialogos);
    rel.preview(this);
}

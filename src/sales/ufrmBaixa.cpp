/*
 * Collects the filters of a cash report (period, branch, settling user and contract) and shows the
 * result in a preview. Showing the window sets both dates to the server's date and fills the two
 * boxes through the shared query qryDados. The button passes a new report to Prepara, which checks
 * the dates, has Dados build the list and its summaries, and hands them to the layout. If a date
 * is refused, no preview opens.
 */
#include "ufrmBaixa.h"

#include "Aplicacao.h"
#include "Geral.h"
#include "IntegerEdt.h"
#include "Relatorio.h"
#include "uDM.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

TfrmBaixa::TfrmBaixa(QWidget *parent)
    : TfrmSimples(parent), qryDados(&DM->ADOConnectionVarzelonte), Dados(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmBaixa"_s);
    setWindowTitle(u"Caixa Analítico"_s);
    dtIni = TGeral::EditData(this, u"dtIni"_s);
    dtFin = TGeral::EditData(this, u"dtFin"_s);
    edtContrato = new TIntegerEdt(this);
    edtContrato->setObjectName(u"edtContrato"_s);
    edtContrato->setFixedWidth(110);
    cbbFilial = new QComboBox(this);
    cbbFilial->setObjectName(u"cbbFilial"_s);
    cbbUsuario = new QComboBox(this);
    cbbUsuario->setObjectName(u"cbbUsuario"_s);
    for (QComboBox *c : {cbbFilial, cbbUsuario}) {
        c->setMinimumWidth(260);
        // The open list is wider than the closed box, so long names can still be read.
        c->view()->setMinimumWidth(400);
    }
    btnVisualizar = new QPushButton(u"Visualizar"_s, this);
    btnVisualizar->setObjectName(u"btnVisualizar"_s);

    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(u"Data Inicial"_s, this), 0, 0);
    lay->addWidget(new QLabel(u"Data Final"_s, this), 0, 1);
    lay->addWidget(new QLabel(u"Contrato (Opcional)"_s, this), 0, 2);
    lay->addWidget(dtIni, 1, 0);
    lay->addWidget(dtFin, 1, 1);
    lay->addWidget(edtContrato, 1, 2);
    lay->addWidget(new QLabel(u"Filial Baixa"_s, this), 2, 0, 1, 3);
    lay->addWidget(cbbFilial, 3, 0, 1, 3);
    lay->addWidget(new QLabel(u"Usuário Baixa"_s, this), 4, 0, 1, 3);
    lay->addWidget(cbbUsuario, 5, 0, 1, 3);
    lay->addWidget(btnVisualizar, 6, 2, Qt::AlignRight);
    lay->setRowStretch(7, 1);
    connect(btnVisualizar, &QPushButton::clicked, this, [this] { Guard([this] { btnVisualizarClick(); }); });
}

TfrmBaixa::~TfrmBaixa() = default;

void TfrmBaixa::FormShow() {
    TfrmSimples::FormShow();
    // Uses the server's date, written as day, month and year because Prepara reads these texts
    // back as dates.
    const QString hoje = Geral->dtServidor.date().toString(u"dd/MM/yyyy"_s);
    dtIni->setText(hoje);
    dtFin->setText(hoje);
    MontaFiliais();
    MontaUsuarios();
}

void TfrmBaixa::MontaFiliais() {
    // MontaFiliais and MontaUsuarios share qryDados, so each closes it before setting its own SQL.
    qryDados.Close();
    qryDados.setSQL(u"SELECT idFilial, nmFilial FROM dbCorporativo.tbgFilial "
                    "WHERE idRamoDeAtividade = 1 AND flDesativada = 0 ORDER BY nmFilial"_s);
    // The "all" entry must stay first in both boxes: Prepara treats index 0 as no filter.
    Geral->MontaCbb(u"-- TODAS AS FILIAIS"_s, u"idFilial"_s, u"nmFilial"_s, cbbFilial, qryDados, true);
}

void TfrmBaixa::MontaUsuarios() {
    qryDados.Close();
    qryDados.setSQL(u"SELECT idUsuario, nmLogin || ' - ' || nmUsuario AS Usuario "
                    "FROM dbCorporativo.vwUsuario WHERE flPagamento = 0 AND dtInativo IS NULL "
                    "ORDER BY nmLogin"_s);
    Geral->MontaCbb(u"-- TODOS OS USUARIOS"_s, u"idUsuario"_s, u"Usuario"_s, cbbUsuario, qryDados, true);
}

bool TfrmBaixa::Prepara(TRelatorio &rel) {
    // Both texts are checked before TextoParaData converts them. The first one refused gets the
    // focus and ends the method before any report query runs.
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
    Baixas::TFiltroCaixa f;
    f.inicio = Geral->TextoParaData(dtIni->text());
    f.fim = Geral->TextoParaData(dtFin->text());
    // Index 0 (the "all" entry) and -1 (nothing selected) both become 0; any later entry sends its
    // own key. The user filter works the same way.
    f.idFilial = cbbFilial->currentIndex() > 0 ? cbbFilial->currentData().toInt() : 0;
    f.idUsuario = cbbUsuario->currentIndex() > 0 ? cbbUsuario->currentData().toInt() : 0;
    f.idContrato = edtContrato->Valor();
    // Has to run before the datasets are set below, because they are taken from the fields it
    // fills.
    Dados.monta(f);

    Geral->CarregaRelatorio(u"Baixas.fr3"_s, rel);
    rel.setDataset(u"ListaBaixas"_s, Dados.lista);
    rel.setDataset(u"ResumoUsuario"_s, Dados.resumoUsuario);
    rel.setDataset(u"ResumoFilial"_s, Dados.resumoFilial);
    rel.setDataset(u"TipoFatura"_s, Dados.resumoTipoFatura);
    rel.setDataset(u"FormaPagamento"_s, Dados.resumoFormaPagamento);
    rel.setVariavel(u"Aplicacao"_s, QApplication::applicationDisplayName() + u" - Versão "_s + Geral->Versao);
    rel.setVariavel(u"Copyright"_s, Geral->Copyright);
    rel.setVariavel(u"Usuario"_s, Geral->Nome);
    rel.setVariavel(u"Periodo"_s, u"Periodo De "_s + dtIni->text() + u" Até "_s + dtFin->text());
    rel.setVariavel(u"UsuarioBaixa"_s, u"Usuário Baixa: "_s + cbbUsuario->currentText());
    rel.setVariavel(u"Filial"_s, u"Filial Baixa: "_s + cbbFilial->currentText());
    return true;
}

void TfrmBaixa::btnVisualizarClick() {
    // A new report for each click, so no dataset or variable remains from the previous one.
    TRelatorio rel;
    if (Prepara(rel))
        rel.preview(this);
}

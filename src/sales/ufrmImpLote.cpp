/*
 * Previews the sold lots, the unsold lots or both, for one block or all of them. Prepara checks
 * the dates, runs the query of each list wanted, hides the page of the other and passes both
 * queries to the report. The queries are members, so their rows outlive Prepara and are there for
 * the preview. The block list has a query of its own, qryDados.
 */
#include "ufrmImpLote.h"

#include "Aplicacao.h"
#include "Baixas.h"
#include "DialetoSQL.h"
#include "Geral.h"
#include "Relatorio.h"
#include "uDM.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The three queries take DM's connection here, so DM must exist before the window is built.
TfrmImpLote::TfrmImpLote(QWidget *parent)
    : TfrmSimples(parent), qryDados(&DM->ADOConnectionVarzelonte), qryVendidos(&DM->ADOConnectionVarzelonte),
      qryNaoVendidos(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmImpLote"_s);
    setWindowTitle(u"Lotes Cadastrados"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

    cbQuadra = new QComboBox(this);
    cbQuadra->setObjectName(u"cbQuadra"_s);
    cbQuadra->setMinimumWidth(220);

    rgTipoRelatorio = new QGroupBox(u"Tipo Relatório"_s, this);
    rgTipoRelatorio->setObjectName(u"rgTipoRelatorio"_s);
    tipoRelatorio = new QButtonGroup(this);
    auto *layTipo = new QVBoxLayout(rgTipoRelatorio);
    const QStringList itens{u"Todos"_s, u"Somente Vendidos"_s, u"Somente Não Vendidos"_s};
    for (int i = 0; i < itens.size(); ++i) {
        auto *r = new QRadioButton(itens[i], rgTipoRelatorio);
        tipoRelatorio->addButton(r, i);
        layTipo->addWidget(r);
    }
    setItemIndex(Todos);

    grpdata = new QGroupBox(this);
    grpdata->setObjectName(u"grpdata"_s);
    chkdata = new QCheckBox(u"Filtrar por data de Venda"_s, grpdata);
    chkdata->setObjectName(u"chkdata"_s);
    dtIni = TGeral::EditData(grpdata, u"dtIni"_s);
    dtFin = TGeral::EditData(grpdata, u"dtFin"_s);
    auto *layData = new QGridLayout(grpdata);
    layData->addWidget(chkdata, 0, 0, 1, 2);
    layData->addWidget(new QLabel(u"Data Inicial"_s, grpdata), 1, 0);
    layData->addWidget(new QLabel(u"Data Final"_s, grpdata), 1, 1);
    layData->addWidget(dtIni, 2, 0);
    layData->addWidget(dtFin, 2, 1);

    btnVisualizar = new QPushButton(u"Visualizar"_s, this);
    btnVisualizar->setObjectName(u"btnVisualizar"_s);

    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(u"Quadra"_s, this), 0, 0);
    lay->addWidget(cbQuadra, 1, 0);
    lay->addWidget(rgTipoRelatorio, 2, 0);
    lay->addWidget(grpdata, 3, 0);
    lay->addWidget(btnVisualizar, 4, 0, Qt::AlignRight);
    lay->setRowStretch(5, 1);

    // The toggled signal comes only with a change, so this direct call gives the date edits their
    // disabled look at the start.
    chkdataClick();
    connect(chkdata, &QCheckBox::toggled, this, [this] { Guard([this] { chkdataClick(); }); });
    connect(btnVisualizar, &QPushButton::clicked, this, [this] { Guard([this] { btnVisualizarClick(); }); });
}

TfrmImpLote::~TfrmImpLote() = default;

int TfrmImpLote::ItemIndex() const {
    return tipoRelatorio->checkedId();
}

// button() gives null for an id outside the group, and the current choice then stays.
void TfrmImpLote::setItemIndex(int tipo) {
    if (QAbstractButton *b = tipoRelatorio->button(tipo))
        b->setChecked(true);
}

void TfrmImpLote::FormShow() {
    TfrmSimples::FormShow();
    MontaQuadras();
}

// idQuadra() reads index 0 as every block, so the "- TODAS AS QUADRAS" entry has to stay first in
// the list.
void TfrmImpLote::MontaQuadras() {
    qryDados.Close();
    qryDados.setSQL(u"SELECT idQuadra, cdQuadra FROM quadra ORDER BY cdQuadra"_s);
    Geral->MontaCbb(u"- TODAS AS QUADRAS"_s, u"idQuadra"_s, u"cdQuadra"_s, cbQuadra, qryDados, true);
}

void TfrmImpLote::chkdataClick() {
    const bool ligado = chkdata->isChecked();
    for (QLineEdit *e : {dtIni, dtFin}) {
        e->setEnabled(ligado);
        QPalette p = e->palette();
        // Both colours come from the form's palette, since the edit's own Base may have been
        // changed by an earlier call. IIF's result has to be converted back to a QColor.
        p.setColor(QPalette::Base,
                   Geral->IIF(ligado, palette().color(QPalette::Base), palette().color(QPalette::Button))
                       .value<QColor>());
        e->setPalette(p);
    }
}

// Digits decide, not the length of the text: an edit holding only separators such as "/ /" counts
// as empty.
bool TfrmImpLote::temDigitos(const QLineEdit *e) const {
    return !Geral->RetornaNumeros(e->text()).isEmpty();
}

// Index 0 and the -1 of an empty combo box both give 0, which adds no block condition to the
// queries.
int TfrmImpLote::idQuadra() const {
    return cbQuadra->currentIndex() > 0 ? cbQuadra->currentData().toInt() : 0;
}

// The clause relies on the aliases Q for quadra and L for lote, so both list queries must use
// them. The final idLote fixes the order of lots with the same text.
QString TfrmImpLote::ordemDosLotes() {
    // By block, then "A 2" before "A 10".
    return u" ORDER BY Q.cdQuadra, "_s +
           DialetoSQL::ordemNatural(DM->ADOConnectionVarzelonte.postgresql(), u"L.cdLote"_s) +
           u", L.idLote"_s;
}

// Lists contracts, not lots: a lot with two contracts that aren't cancelled appears twice. The
// sale date filtered on is the contract's dtCadastro.
void TfrmImpLote::MontaVendidos() {
    QString sql = u"SELECT C.idContrato, %1 AS dtCadastro, %2 AS dtCancelado, C.nmCliente, Q.cdQuadra, "
                  "L.cdLote, L.cdImovel, L.cdMatricula "
                  "FROM contrato C "
                  "JOIN lote L ON L.idLote = C.idLote "
                  "JOIN quadra Q ON Q.idQuadra = L.idQuadra "
                  "WHERE C.flCancelado = 0"_s.arg(Baixas::dataTexto(u"C.dtCadastro"_s),
                                                  Baixas::dataTexto(u"C.dtCancelado"_s));
    // Values are collected beside the SQL text, so a parameter is set only if its placeholder was
    // added. Block 3 with just a start date of 01/05/2024 gives :idQuadra and :inicio but no :fim.
    QVariantHash p;
    if (idQuadra() > 0) {
        sql += u" AND L.idQuadra = :idQuadra"_s;
        p.insert(u"idQuadra"_s, idQuadra());
    }
    if (chkdata->isChecked()) {
        // Stored "yyyy-MM-dd" (with or without a time) compared with a bound "yyyy-MM-dd": the end
        // bound is the next day, so the whole end day is in.
        if (temDigitos(dtIni)) {
            sql += u" AND C.dtCadastro >= :inicio"_s;
            p.insert(u"inicio"_s, Geral->TextoParaData(dtIni->text()));
        }
        // Either bound works alone: with only 31/05/2024 as the end, everything before 01/06/2024
        // is listed.
        if (temDigitos(dtFin)) {
            sql += u" AND C.dtCadastro < :fim"_s;
            p.insert(u"fim"_s, Geral->TextoParaData(dtFin->text()).addDays(1));
        }
    }
    // The ORDER BY has to come after the last optional condition.
    sql += ordemDosLotes();
    qryVendidos.Close();
    qryVendidos.setSQL(sql);
    qryVendidos.limpaParametros();
    for (auto it = p.begin(); it != p.end(); ++it)
        qryVendidos.setParam(it.key(), it.value());
    Geral->AbreConexao(qryVendidos);
}

// The lot's own flVendido decides here, whereas the sold list goes by contracts. The date filter
// has no effect on this list.
void TfrmImpLote::MontaNaoVendidos() {
    QString sql = u"SELECT Q.cdQuadra, L.cdLote, L.cdImovel, L.cdMatricula "
                  "FROM lote L JOIN quadra Q ON Q.idQuadra = L.idQuadra "
                  "WHERE L.flVendido = 0"_s;
    if (idQuadra() > 0)
        sql += u" AND L.idQuadra = :idQuadra"_s;
    sql += ordemDosLotes();
    qryNaoVendidos.Close();
    qryNaoVendidos.setSQL(sql);
    qryNaoVendidos.limpaParametros();
    // The test must mirror the one that added :idQuadra to the text above.
    if (idQuadra() > 0)
        qryNaoVendidos.setParam(u"idQuadra"_s, idQuadra());
    Geral->AbreConexao(qryNaoVendidos);
}

// An empty bound passes, because it adds no condition; only a bound with digits has to be a valid
// date. With the box unchecked neither edit is looked at.
bool TfrmImpLote::Prepara(TRelatorio &rel) {
    if (chkdata->isChecked()) {
        if (temDigitos(dtIni) && !Geral->VerificaData(dtIni->text(), true)) {
            Geral->MSG_OK(u"Informe uma data Inicial Válida"_s, true);
            return false;
        }
        if (temDigitos(dtFin) && !Geral->VerificaData(dtFin->text(), true)) {
            Geral->MSG_OK(u"Informe uma data Final Válida"_s, true);
            return false;
        }
    }
    // A fresh definition every time, so a page hidden by an earlier run is shown again.
    Geral->CarregaRelatorio(u"Lotes.fr3"_s, rel);
    // A list that isn't wanted is not queried, so its query may be closed or still hold the rows
    // of an earlier run. Hiding its page keeps those out of the preview.
    switch (ItemIndex()) {
    case SomenteVendidos:
        MontaVendidos();
        rel.mostraPagina(PaginaNaoVendidos, false);
        break;
    case SomenteNaoVendidos:
        MontaNaoVendidos();
        rel.mostraPagina(PaginaVendidos, false);
        break;
    default:
        MontaVendidos();
        MontaNaoVendidos();
        break;
    }
    rel.setDataset(u"Vendidos"_s, qryVendidos);
    rel.setDataset(u"NaoVendidos"_s, qryNaoVendidos);
    rel.setVariavel(u"Aplicacao"_s, QApplication::applicationDisplayName() + u" - Versão "_s + Geral->Versao);
    rel.setVariavel(u"Copyright"_s, Geral->Copyright);
    rel.setVariavel(u"Usuario"_s, Geral->Nome);
    return true;
}

void TfrmImpLote::btnVisualizarClick() {
    TRelatorio rel;
    if (Prepara(rel))
        rel.preview(this);
}

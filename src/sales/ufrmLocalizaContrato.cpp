/*
 * Finds contracts by number, buyer name or CPF and lets the user pick one in a grid. Enter in the
 * edit runs Montaqry, which checks the text, builds a filter according to the combo, opens qry and
 * refreshes DTS, the model between qry and the grid. Enter or a double click on the grid then
 * closes the form with mrOk, Escape with mrCancel. The choice is not stored: idContrato works it
 * out from qry and the grid's current row, so callers must read it while the form exists and qry
 * is still open.
 */
#include "ufrmLocalizaContrato.h"

#include "Aplicacao.h"
#include "DialetoSQL.h"
#include "Formatacao.h"
#include "Geral.h"
#include "ModeloConsulta.h"
#include "uDM.h"
#include "ufrmCad_SPBase.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmLocalizaContrato::TfrmLocalizaContrato(QWidget *parent)
    : TfrmSimples(parent), qry(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmLocalizaContrato"_s);
    setWindowTitle(u"Localizar Contrato"_s);
    qry.setNome(u"qry"_s);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    grpFiltros = new QGroupBox(u"Filtros"_s, this);
    grpFiltros->setObjectName(u"grpFiltros"_s);
    auto *g = new QGridLayout(grpFiltros);
    lblLocalizaPor = new QLabel(u"Localizar por:"_s, grpFiltros);
    lblLocalizaPor->setObjectName(u"lblLocalizaPor"_s);
    cmbLocalizaPor = new QComboBox(grpFiltros);
    cmbLocalizaPor->setObjectName(u"cmbLocalizaPor"_s);
    // The order matters: Montaqry switches on the index, 0 for the number, 1 for the name and
    // anything else for the CPF.
    cmbLocalizaPor->addItems({u"Contrato"_s, u"Nome"_s, u"CPF"_s});
    cmbLocalizaPor->setCurrentIndex(0);
    lblLocaliza = new QLabel(u"Informação a ser pesquisada:"_s, grpFiltros);
    lblLocaliza->setObjectName(u"lblLocaliza"_s);
    EdtLocaliza = new QLineEdit(grpFiltros);
    EdtLocaliza->setMaxLength(TfrmCadSPBase::MaximoBusca);
    EdtLocaliza->setObjectName(u"EdtLocaliza"_s);
    lblLocalizaPor->setBuddy(cmbLocalizaPor);
    lblLocaliza->setBuddy(EdtLocaliza);
    g->addWidget(lblLocalizaPor, 0, 0);
    g->addWidget(lblLocaliza, 0, 1);
    g->addWidget(cmbLocalizaPor, 1, 0);
    g->addWidget(EdtLocaliza, 1, 1);
    g->setColumnStretch(1, 1);
    lay->addWidget(grpFiltros);

    DTS = new TModeloConsulta(&qry, this);
    DTS->setObjectName(u"DTS"_s);
    // The same two columns for every search: each change of the model's columns makes the grid lay
    // itself out again.
    DTS->AdicionaColuna(u"nmCliente"_s, u"Cliente"_s, 300);
    // Bound to the alias cdCPF of the select in Montaqry, which holds the formatted CPF and not
    // the stored digits.
    DTS->AdicionaColuna(u"cdCPF"_s, u"CPF"_s, 100);
    dbg = new QTableView(this);
    dbg->setObjectName(u"dbg"_s);
    dbg->setModel(DTS);
    dbg->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbg->setSelectionMode(QAbstractItemView::SingleSelection);
    dbg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbg->verticalHeader()->setDefaultSectionSize(22);
    dbg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dbg->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lay->addWidget(dbg, 1);

    connect(dbg, &QTableView::doubleClicked, this, [this] { Guard([this] { dbgDblClick(); }); });
    resize(460, 360);
}

TfrmLocalizaContrato::~TfrmLocalizaContrato() {
    // Members such as qry are destroyed before the base class deletes the child widgets, so the
    // grid would for a while show a model whose query is gone.
    dbg->setModel(nullptr);
}

QString TfrmLocalizaContrato::NumeroInvalido() {
    return u"Para localizar pelo contrato, digite apenas o número do contrato."_s;
}

void TfrmLocalizaContrato::ConfiguraHostModal(QDialog &host) {
    host.setWindowFlags(host.windowFlags() | Qt::WindowStaysOnTopHint);
}

void TfrmLocalizaContrato::FormShow() {
    TfrmSimples::FormShow();
    EdtLocaliza->setFocus();
    // From here on a successful search hands the focus to the grid, where Enter accepts the row; a
    // search run before the form is shown leaves the focus alone.
    FocalizaLista = true;
}

int TfrmLocalizaContrato::idContrato() const {
    if (!qry.Active() || qry.IsEmpty())
        return 0;
    const QModelIndex atual = dbg->currentIndex();
    // Without a current row the first contract found is taken.
    const int linha = atual.isValid() ? atual.row() : 0;
    return qry.valor(linha, qry.indiceCampo(u"idContrato"_s)).toInt();
}

bool TfrmLocalizaContrato::Montaqry() {
    const QString texto = EdtLocaliza->text().trimmed();
    // At most nine digits keep toInt below within range: 999999999 still fits an int. Empty text,
    // "12a" and "-5" are refused while the previous result is still open.
    static const QRegularExpression numero(u"^[0-9]{1,9}$"_s);
    if (cmbLocalizaPor->currentIndex() == 0 && !numero.match(texto).hasMatch()) {
        Geral->MSG_OK(NumeroInvalido());
        EdtLocaliza->setFocus();
        return false;
    }
    qry.Close();
    DTS->atualiza();
    // Has to come before the switch, whose branches bind the new value; clearing later would drop
    // it.
    qry.limpaParametros();
    QString filtro;
    switch (cmbLocalizaPor->currentIndex()) {
    case 0:
        filtro = u"idContrato = :valor"_s;
        qry.setParam(u"valor"_s, texto.toInt());
        break;
    case 1:
        filtro = TfrmCadSPBase::CondicaoContemIndexada(qry, u"idContrato"_s, u"nmClienteBusca"_s,
                                                       u"contratoTrigrama"_s, texto, u"valor"_s);
        break;
    default: {
        // The CPF is stored as its digits: a CPF typed as the grid shows it is found too.
        const QString digitos = Formatacao::soDigitos(texto);
        filtro = TfrmCadSPBase::CondicaoBusca(u"cdCPF"_s, u"valor"_s);
        // "123.456.789-09" is searched as "12345678909"; text without digits stays as typed
        // instead of becoming an empty search value.
        qry.setParam(u"valor"_s, TfrmCadSPBase::PadraoContem(digitos.isEmpty() ? texto : digitos));
        break;
    }
    }
    // The filter's cdCPF is the stored column, because a select alias is not visible in WHERE. The
    // final idContrato gives buyers of the same name a fixed order.
    qry.setSQL(u"SELECT idContrato, nmCliente, formatarCPF(cdCPF) AS cdCPF FROM contrato WHERE "_s + filtro +
               u" ORDER BY "_s +
               DialetoSQL::ordemNome(qry.Connection()->postgresql(), u"nmCliente"_s, u"nmClienteBusca"_s) +
               u", idContrato"_s);
    Geral->AbreConexao(qry);
    DTS->atualiza();
    DTS->aplicaNaVisao(*dbg);
    if (qry.IsEmpty()) {
        Geral->MSG_OK(u"Nenhum Contrato foi localizado!"_s);
        EdtLocaliza->clear();
        EdtLocaliza->setFocus();
        // The result tells whether the text was accepted, not whether something was found;
        // idContrato returns 0 here.
        return true;
    }
    dbg->setCurrentIndex(DTS->index(0, 0));
    if (FocalizaLista)
        dbg->setFocus();
    return true;
}

void TfrmLocalizaContrato::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
    // Tested before the focus, so Escape cancels from whichever control has it.
    if (tecla->key() == Qt::Key_Escape) {
        tratada = true;
        setModalResult(ModalResult::mrCancel);
        return;
    }
    QWidget *foco = QApplication::focusWidget();
    if (foco == EdtLocaliza)
        EdtLocalizaKeyDown(tecla, tratada);
    else if (foco == dbg)
        dbgKeyDown(tecla, tratada);
    if (!tratada)
        TfrmSimples::FormKeyDown(tecla, tratada);
}

void TfrmLocalizaContrato::EdtLocalizaKeyDown(QKeyEvent *tecla, bool &tratada) {
    if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
        return;
    // Consumed before the text is checked, so Enter on an empty edit does not go on to the base
    // class.
    tratada = true;
    if (EdtLocaliza->text().trimmed().isEmpty()) {
        Geral->MSG_OK(u"Digite a informação a ser pesquisada."_s, true);
        EdtLocaliza->setFocus();
        return;
    }
    Montaqry();
}

void TfrmLocalizaContrato::dbgKeyDown(QKeyEvent *tecla, bool &tratada) {
    if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
        tratada = true;
        dbgDblClick();
    }
}

void TfrmLocalizaContrato::dbgDblClick() {
    // Enter and double click both pass here, so mrOk is set only when idContrato has a row to
    // read.
    if (!qry.Active() || qry.IsEmpty())
        return;
    setModalResult(ModalResult::mrOk);
}

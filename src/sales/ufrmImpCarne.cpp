/*
 * Finds carnês by client, sale or duplicate, lists the open invoices of the chosen one and prints
 * or previews those left checked. A search fills QRY, shown in the first page's grid through the
 * DTS model; choosing a row stores its key in ChaveID and flVenda and loads the second page's
 * list. ImprimeCarne reads the checked rows, has m_carne assemble the data and passes it to the
 * report. The grid's current row and the QRY record must stay in step, since the choice is read
 * from the record.
 */
#include "ufrmImpCarne.h"

#include "Aplicacao.h"
#include "Faturas.h"
#include "Geral.h"
#include "ModeloConsulta.h"
#include "Relatorio.h"
#include "uDM.h"
#include "ufrmCad_SPBase.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmImpCarne::TfrmImpCarne(QWidget *parent)
    : TfrmSimples(parent), QRY(&DM->ADOConnection1), m_carne(DM->ADOConnection1) {
    setObjectName(u"frmImpCarne"_s);
    setWindowTitle(u"Impressão do Carnê"_s);
    QRY.setNome(u"QRY"_s);
    DTS = new TModeloConsulta(&QRY, this);
    DTS->setObjectName(u"DTS"_s);

    lblLocalizaPor = new QLabel(u"TIPO CARNÊ:"_s, this);
    cmbLocalizaPor = new QComboBox(this);
    cmbLocalizaPor->setObjectName(u"cmbLocalizaPor"_s);
    // The position of an item is its meaning: MontaPesquisa casts the current index to
    // TCarneLoja::TBusca. Reordering or inserting items here would change which search is run.
    cmbLocalizaPor->addItems({u"CLIENTE"_s, u"VENDA"_s, u"DUPLICATA"_s});
    cmbLocalizaPor->setMinimumWidth(140);
    lblLocalizaPor->setBuddy(cmbLocalizaPor);
    lblCodigo = new QLabel(u"CÓDIGO:"_s, this);
    bedtCodigo = new QLineEdit(this);
    bedtCodigo->setObjectName(u"bedtCodigo"_s);
    TfrmCadSPBase::Maiusculas(bedtCodigo);
    QAction *localizar = bedtCodigo->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                               QLineEdit::TrailingPosition);
    localizar->setObjectName(u"bedtCodigoBotao"_s);
    localizar->setToolTip(u"Localizar"_s);
    lblCodigo->setBuddy(bedtCodigo);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(u"TabSheet1"_s);
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(u"TabSheet2"_s);
    PageControl1->addTab(TabSheet1, u"Resultados"_s);
    PageControl1->addTab(TabSheet2, u"Faturas"_s);

    dbg = new QTableView(TabSheet1);
    dbg->setObjectName(u"dbg"_s);
    dbg->setModel(DTS);
    dbg->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbg->setSelectionMode(QAbstractItemView::SingleSelection);
    dbg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbg->setAlternatingRowColors(true);
    dbg->verticalHeader()->setVisible(false);
    dbg->verticalHeader()->setDefaultSectionSize(22);
    dbg->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *lay1 = new QVBoxLayout(TabSheet1);
    lay1->setContentsMargins(4, 4, 4, 4);
    lay1->addWidget(dbg);

    lsvFaturas = new QTreeWidget(TabSheet2);
    lsvFaturas->setObjectName(u"lsvFaturas"_s);
    lsvFaturas->setRootIsDecorated(false);
    lsvFaturas->setUniformRowHeights(true);
    lsvFaturas->setAllColumnsShowFocus(true);
    lsvFaturas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lsvFaturas->setStyleSheet(u"QTreeView::item { border-right: 1px solid #d8d8d8; "
                              "border-bottom: 1px solid #d8d8d8; }"_s);
    // MontaFaturas fills these five columns by number, so labels, widths and alignments have to
    // keep the same order.
    lsvFaturas->setHeaderLabels({u"Referência"_s, u"Vencimento"_s, u"Valor"_s, u"Juros"_s, u"Status"_s});
    lsvFaturas->header()->setSectionsClickable(false);
    lsvFaturas->header()->setSectionsMovable(false);
    const int larguras[] = {70, 75, 70, 70, 160};
    for (int i = 0; i < 5; ++i)
        lsvFaturas->setColumnWidth(i, larguras[i] + 20);
    lsvFaturas->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    lsvFaturas->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    lsvFaturas->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    auto *lay2 = new QVBoxLayout(TabSheet2);
    lay2->setContentsMargins(4, 4, 4, 4);
    lay2->addWidget(lsvFaturas);

    Button1 = new QPushButton(u"&Imprimir"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    Button2 = new QPushButton(u"&Visualizar"_s, this);
    Button2->setObjectName(u"Button2"_s);
    Button2->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    for (QPushButton *b : {Button1, Button2}) {
        // Enter in the code field starts the search; as an auto-default button of a dialog, one of
        // these could be pressed by the same key.
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
    }

    auto *raiz = new QVBoxLayout(this);
    auto *busca = new QGridLayout;
    busca->addWidget(lblLocalizaPor, 0, 0);
    busca->addWidget(lblCodigo, 0, 1);
    busca->addWidget(cmbLocalizaPor, 1, 0);
    busca->addWidget(bedtCodigo, 1, 1);
    busca->setColumnStretch(1, 1);
    raiz->addLayout(busca);
    raiz->addWidget(PageControl1, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(Button1);
    botoes->addWidget(Button2);
    raiz->addLayout(botoes);
    resize(680, 460);
    AtualizaAbas();

    connect(dbg, &QTableView::doubleClicked, this, [this] { Guard([this] { dbgDblClick(); }); });
    // Moves the query to the row selected in the grid, because SelecionaCarne and ImprimeCarne
    // read the fields of the current record. The selection model exists only from setModel on and
    // is replaced by another setModel call, so this connection has to come after it. The index is
    // invalid when the grid loses its rows, and is then ignored.
    connect(dbg->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual) {
                if (atual.isValid() && QRY.Active())
                    QRY.setRecNo(atual.row());
            });
    // The activated signal comes only from a choice by the user, not from code that sets the
    // index. It also comes when the same item is picked again, which clears the fields too.
    connect(cmbLocalizaPor, &QComboBox::activated, this,
            [this] { Guard([this] { cmbLocalizaPorChange(); }); });
    // The textEdited signal is not sent for changes made by code, so the clear() in
    // cmbLocalizaPorChange does not come back through bedtCodigoChange.
    connect(bedtCodigo, &QLineEdit::textEdited, this, [this] { Guard([this] { bedtCodigoChange(); }); });
    connect(bedtCodigo, &QLineEdit::returnPressed, this,
            [this] { Guard([this] { bedtCodigoRightButtonClick(); }); });
    connect(localizar, &QAction::triggered, this,
            [this] { Guard([this] { bedtCodigoRightButtonClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Guard([this] { btnImprimirClick(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guard([this] { btnVisualizarClick(); }); });
}

// QRY is a member and is destroyed before the base class deletes the child widgets. Detaching the
// model first keeps the grid from reading rows through a query that is already gone.
TfrmImpCarne::~TfrmImpCarne() {
    dbg->setModel(nullptr);
}

// The key was stored by MontaFaturas under the user role of column 0; the visible text of that
// column is the reference, not the key.
int TfrmImpCarne::chave(const QTreeWidgetItem *item) {
    return item->data(0, Qt::UserRole).toInt();
}

bool TfrmImpCarne::TemResultados() const {
    return QRY.Active() && !QRY.IsEmpty();
}

// The pages change only while there are results to look at.
void TfrmImpCarne::AtualizaAbas() {
    // The current page stays enabled even without results, because QTabWidget moves to another
    // page when its current one is disabled. With no results and the first page in front, only the
    // second is locked. Callers that switch pages therefore do it before calling this.
    const bool pode = TemResultados();
    PageControl1->setTabEnabled(0, pode || PageControl1->currentIndex() == 0);
    PageControl1->setTabEnabled(1, pode || PageControl1->currentIndex() == 1);
}

void TfrmImpCarne::FormShow() {
    TfrmSimples::FormShow();
    PageControl1->setCurrentWidget(TabSheet1);
    AtualizaAbas();
    bedtCodigo->setFocus();
}

// The code typed for one kind of search means nothing for another, so it goes together with the
// chosen carnê. The search results stay in the grid, and printing would choose its current row
// again.
void TfrmImpCarne::cmbLocalizaPorChange() {
    LimpaFaturas();
    bedtCodigo->clear();
}

// Drops the chosen carnê once the text departs from the code last searched. After a search for
// 123, typing 1234 clears the list, while emptying the field leaves it alone. LimpaFaturas also
// empties Codigo, so further typing does nothing until the next search.
void TfrmImpCarne::bedtCodigoChange() {
    const QString texto = bedtCodigo->text().trimmed();
    if (!Codigo.isEmpty() && !texto.isEmpty() && texto != Codigo)
        LimpaFaturas();
}

void TfrmImpCarne::bedtCodigoRightButtonClick() {
    const QString texto = bedtCodigo->text().trimmed();
    // A client search takes any text that is not blank; the other two kinds also need a text that
    // TCarneLoja::codigo accepts.
    const bool porCodigo = cmbLocalizaPor->currentIndex() != TCarneLoja::Cliente;
    if (texto.isEmpty() || (porCodigo && !TCarneLoja::codigo(texto))) {
        Geral->MSG_OK(u"Código inválido!"_s);
        bedtCodigo->setFocus();
        return;
    }
    // Stored before the search because MontaPesquisa takes the code from this member, and
    // bedtCodigoChange later compares the typed text with it.
    Codigo = bedtCodigo->text();
    MontaPesquisa();
}

void TfrmImpCarne::MontaPesquisa() {
    QRY.Close();
    // The model is refreshed twice: here, so that the grid lets go of the rows of the closed
    // query, and again after opening, so that it shows the new ones.
    DTS->atualiza();
    TCarneLoja::MontaPesquisa(QRY, TCarneLoja::TBusca(cmbLocalizaPor->currentIndex()), Codigo);
    Geral->AbreConexao(QRY);
    DTS->atualiza();
    MontaColunas();
    PageControl1->setCurrentWidget(TabSheet1);
    AtualizaAbas();
    // Making the first row current also positions QRY through the selection handler, so the user
    // can print right after a search without clicking a row. With no results there is no row to
    // select.
    if (TemResultados())
        dbg->setCurrentIndex(DTS->index(0, 0));
}

void TfrmImpCarne::MontaColunas() {
    // The columns are built again after every search, so the previous set is removed first or they
    // would pile up.
    Geral->LimpaColunas(dbg);
    Geral->AdicionaColuna(u"TIPO"_s, u"Tipo"_s, 80, dbg);
    Geral->AdicionaColuna(u"CD"_s, u"Código"_s, 65, dbg);
    Geral->AdicionaColuna(u"DATA"_s, u"Data"_s, 85, dbg, 2);
    Geral->AdicionaColuna(u"nmPessoa"_s, u"Cliente"_s, 300, dbg);
    Geral->AdicionaColuna(u"vlTotal"_s, u"Valor"_s, 100, dbg, 1);
    DTS->aplicaNaVisao(*dbg);
}

// Takes the current record as the chosen carnê. ID alone does not settle which one it is, so the
// kind is kept beside it: flVenda is true for VENDA and false for whatever else TIPO holds. Both
// have to be set before MontaFaturas, which loads by them.
void TfrmImpCarne::SelecionaCarne() {
    if (!TemResultados())
        return;
    ChaveID = QRY.FieldByName(u"ID"_s).AsInteger();
    flVenda = QRY.FieldByName(u"TIPO"_s).AsString().trimmed() == u"VENDA"_s;
    MontaFaturas();
}

void TfrmImpCarne::dbgDblClick() {
    if (!TemResultados())
        return;
    SelecionaCarne();
    PageControl1->setCurrentWidget(TabSheet2);
}

// Every invoice starts checked, so printing without touching the list prints them all. When none
// is open the message is given here and the list stays empty while ChaveID remains set;
// ImprimeCarne depends on that to tell an empty carnê from one not chosen.
void TfrmImpCarne::MontaFaturas() {
    lsvFaturas->clear();
    const QVector<TFaturaLoja> faturas = m_carne.FaturasAbertas(ChaveID, flVenda);
    for (const TFaturaLoja &f : faturas) {
        auto *item = new QTreeWidgetItem(lsvFaturas);
        item->setText(0, f.cdReferencia);
        item->setData(0, Qt::UserRole, f.idFatura);
        // The row can be checked but its text cannot be edited; the check state is the only thing
        // the user changes here.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, Qt::Checked);
        item->setText(1, f.dtVencimento.toString(u"dd/MM/yyyy"_s));
        item->setText(2, f.vlFatura.moeda());
        item->setText(3, f.vlMulta.moeda());
        item->setText(4, u"Em Aberto"_s);
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (faturas.isEmpty())
        Geral->MSG_OK(u"Nenhum carnê encontrado!"_s);
}

// A ChaveID of 0 means that no carnê is chosen. flVenda may keep its old value, as it is only of
// use together with a key.
void TfrmImpCarne::LimpaFaturas() {
    lsvFaturas->clear();
    Codigo.clear();
    ChaveID = 0;
}

void TfrmImpCarne::btnImprimirClick() {
    ImprimeCarne(false);
}

void TfrmImpCarne::btnVisualizarClick() {
    ImprimeCarne(true);
}

void TfrmImpCarne::ImprimeCarne(bool Visualizar) {
    // A result not chosen yet (or another row than the chosen one) is chosen now, all its invoices
    // checked; the list of the chosen one keeps what the user checked.
    bool escolhido = false;
    // Key and kind are both compared: with sale 15 chosen and the grid now on a duplicate whose ID
    // is also 15, the key matches but the kind does not, and the duplicate is loaded. When both
    // match, the list is not reloaded, since that would check every invoice again.
    if (TemResultados() && (QRY.FieldByName(u"ID"_s).AsInteger() != ChaveID ||
                            (QRY.FieldByName(u"TIPO"_s).AsString().trimmed() == u"VENDA"_s) != flVenda)) {
        SelecionaCarne();
        escolhido = true;
    }
    // Still 0 here when there are no results to choose from.
    if (ChaveID == 0) {
        Geral->MSG_OK(u"Selecione o carnê a ser impresso!"_s);
        return;
    }
    if (lsvFaturas->topLevelItemCount() == 0) {
        // Choosing it has just said so.
        if (!escolhido)
            Geral->MSG_OK(u"Nenhum carnê encontrado!"_s);
        return;
    }
    QList<int> chaves;
    QStringList textos;
    for (int i = 0; i < lsvFaturas->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lsvFaturas->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) {
            chaves << chave(item);
            textos << QString::number(chave(item));
        }
    }
    if (chaves.isEmpty()) {
        Geral->MSG_OK(u"Selecione as Faturas que Deseja Imprimir."_s);
        return;
    }
    // Invoices 12 and 13 give the text "12, 13". MontaCarne receives the keys as numbers, in list
    // order.
    Faturas = textos.join(u", "_s);
    TCarneLoja::TDados dados;
    // A refusal by the invoice rules is shown to the user and ends the printing before any report
    // is loaded. Other exceptions are not caught here and leave through the Guard call of the
    // button.
    try {
        dados = m_carne.MontaCarne(ChaveID, flVenda, chaves);
    } catch (const ERecusaFatura &e) {
        Geral->MSG_OK(e.Message(), true);
        return;
    }
    TRelatorio rel;
    if (m_dialogos)
        rel.setDialogos(m_dialogos);
    Geral->CarregaRelatorio(u"CarneLoja.fr3"_s, rel);
    // The report takes its rows from the assembled data, not from QRY. As dados is declared before
    // rel, it is destroyed after it and lasts through the preview or printing.
    rel.setDataset(u"Relatorio"_s, dados.campos, dados.linhas);
    if (Visualizar)
        rel.preview(this);
    else
        rel.imprime(this);
}

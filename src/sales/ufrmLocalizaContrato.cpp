#include "ufrmLocalizaContrato.h"

#include "Aplicacao.h"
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

TfrmLocalizaContrato::TfrmLocalizaContrato(QWidget *parent)
    : TfrmSimples(parent), qry(&DM->ADOConnectionVarzelonte) {
    setObjectName(QStringLiteral("frmLocalizaContrato"));
    setWindowTitle(QStringLiteral("Localizar Contrato"));
    qry.setNome(QStringLiteral("qry"));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    grpFiltros = new QGroupBox(QStringLiteral("Filtros"), this);
    grpFiltros->setObjectName(QStringLiteral("grpFiltros"));
    auto *g = new QGridLayout(grpFiltros);
    lblLocalizaPor = new QLabel(QStringLiteral("Localizar por:"), grpFiltros);
    lblLocalizaPor->setObjectName(QStringLiteral("lblLocalizaPor"));
    cmbLocalizaPor = new QComboBox(grpFiltros);
    cmbLocalizaPor->setObjectName(QStringLiteral("cmbLocalizaPor"));
    cmbLocalizaPor->addItems({QStringLiteral("Contrato"), QStringLiteral("Nome"), QStringLiteral("CPF")});
    cmbLocalizaPor->setCurrentIndex(0);
    lblLocaliza = new QLabel(QStringLiteral("Informação a ser pesquisada:"), grpFiltros);
    lblLocaliza->setObjectName(QStringLiteral("lblLocaliza"));
    EdtLocaliza = new QLineEdit(grpFiltros);
    EdtLocaliza->setObjectName(QStringLiteral("EdtLocaliza"));
    lblLocalizaPor->setBuddy(cmbLocalizaPor);
    lblLocaliza->setBuddy(EdtLocaliza);
    g->addWidget(lblLocalizaPor, 0, 0);
    g->addWidget(lblLocaliza, 0, 1);
    g->addWidget(cmbLocalizaPor, 1, 0);
    g->addWidget(EdtLocaliza, 1, 1);
    g->setColumnStretch(1, 1);
    lay->addWidget(grpFiltros);

    DTS = new TModeloConsulta(&qry, this);
    DTS->setObjectName(QStringLiteral("DTS"));
    dbg = new QTableView(this);
    dbg->setObjectName(QStringLiteral("dbg"));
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
    dbg->setModel(nullptr);
}

QString TfrmLocalizaContrato::NumeroInvalido() {
    return QStringLiteral("Para localizar pelo contrato, digite apenas o número do contrato.");
}

void TfrmLocalizaContrato::ConfiguraHostModal(QDialog &host) {
    host.setWindowFlags(host.windowFlags() | Qt::WindowStaysOnTopHint);
}

void TfrmLocalizaContrato::FormShow() {
    TfrmSimples::FormShow();
    EdtLocaliza->setFocus();
    FocalizaLista = true;
}

int TfrmLocalizaContrato::idContrato() const {
    if (!qry.Active() || qry.IsEmpty())
        return 0;
    const QModelIndex atual = dbg->currentIndex();
    const int linha = atual.isValid() ? atual.row() : 0;
    return qry.valor(linha, qry.indiceCampo(QStringLiteral("idContrato"))).toInt();
}

bool TfrmLocalizaContrato::Montaqry() {
    const QString texto = EdtLocaliza->text().trimmed();
    QString filtro;
    QVariant valor;
    switch (cmbLocalizaPor->currentIndex()) {
    case 0: {
        static const QRegularExpression numero(QStringLiteral("^[0-9]{1,9}$"));
        if (!numero.match(texto).hasMatch()) {
            Geral->MSG_OK(NumeroInvalido());
            EdtLocaliza->setFocus();
            return false;
        }
        filtro = QStringLiteral("idContrato = :valor");
        valor = texto.toInt();
        break;
    }
    case 1:
        filtro = TfrmCadSPBase::CondicaoBusca(QStringLiteral("nmCliente"), QStringLiteral("valor"));
        valor = TfrmCadSPBase::PadraoContem(texto);
        break;
    default:
        filtro = TfrmCadSPBase::CondicaoBusca(QStringLiteral("cdCPF"), QStringLiteral("valor"));
        valor = TfrmCadSPBase::PadraoContem(texto);
        break;
    }
    qry.Close();
    DTS->atualiza();
    qry.limpaParametros();
    qry.setSQL(QStringLiteral("SELECT idContrato, nmCliente, cdCPF FROM contrato WHERE ") + filtro +
               QStringLiteral(" ORDER BY nmCliente, idContrato"));
    qry.setParam(QStringLiteral("valor"), valor);
    Geral->AbreConexao(qry);
    DTS->atualiza();
    DTS->LimpaColunas();
    DTS->AdicionaColuna(QStringLiteral("nmCliente"), QStringLiteral("nmCliente"), 300);
    DTS->AdicionaColuna(QStringLiteral("cdCPF"), QStringLiteral("cdCPF"), 100);
    DTS->aplicaNaVisao(*dbg);
    if (qry.IsEmpty()) {
        Geral->MSG_OK(QStringLiteral("Nenhum Contrato foi localizado!"));
        EdtLocaliza->clear();
        EdtLocaliza->setFocus();
        return true;
    }
    dbg->setCurrentIndex(DTS->index(0, 0));
    if (FocalizaLista)
        dbg->setFocus();
    return true;
}

void TfrmLocalizaContrato::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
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
    tratada = true;
    if (EdtLocaliza->text().trimmed().isEmpty()) {
        Geral->MSG_OK(QStringLiteral("Digite a informação a ser pesquisada."), true);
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
    if (!qry.Active() || qry.IsEmpty())
        return;
    setModalResult(ModalResult::mrOk);
}

#include "ufrmBaixaDocumentoVarzelonte.h"

#include "Aplicacao.h"
#include "FloatEdt.h"
#include "Geral.h"
#include "uDM.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int RoleCentavos = Qt::UserRole + 1;
}

void TListaDocumentos::keyPressEvent(QKeyEvent *e) {
    emit teclaPressionada(e->key());
    QTreeWidget::keyPressEvent(e);
}

TfrmBaixaDocumentoVarzelonte::TfrmBaixaDocumentoVarzelonte(QWidget *parent)
    : TfrmSimples(parent), qryDados(&DM->ADOConnection1) {
    setObjectName(QStringLiteral("frmBaixaDocumentoVarzelonte"));
    setWindowTitle(QStringLiteral("Registro de Documento da Baixa"));

    cbbFormaPagamento = new QComboBox(this);
    cbbFormaPagamento->setObjectName(QStringLiteral("cbbFormaPagamento"));
    EdtValor = new TFloatEdt(this);
    EdtValor->setObjectName(QStringLiteral("EdtValor"));
    EdtObservacoes = new QLineEdit(this);
    EdtObservacoes->setObjectName(QStringLiteral("EdtObservacoes"));
    EdtObservacoes->setMaxLength(150);
    btnAdicionar = new QPushButton(QStringLiteral("Adicionar"), this);
    btnAdicionar->setObjectName(QStringLiteral("btnAdicionar"));

    lvDocumentos = new TListaDocumentos(this);
    lvDocumentos->setObjectName(QStringLiteral("lvDocumentos"));
    lvDocumentos->setRootIsDecorated(false);
    lvDocumentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDocumentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDocumentos->setHeaderLabels(
        {QStringLiteral("Tipo Documento"), QStringLiteral("Valor"), QStringLiteral("Observações")});
    lvDocumentos->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lvDocumentos->setColumnWidth(0, 180);
    lvDocumentos->setColumnWidth(1, 100);
    auto *nota = new QLabel(QStringLiteral("Presione a tecla delete no Item que deseja Remover"), this);

    QFont grande = font();
    grande.setBold(true);
    grande.setPointSize(grande.pointSize() + 2);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setFont(grande);
    lblRegistrado = new QLabel(this);
    lblRegistrado->setObjectName(QStringLiteral("lblRegistrado"));
    lblRegistrado->setFont(grande);
    btnGravar = new QPushButton(QStringLiteral("Gravar"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Forma de Pagamento:"), this), 0, 0);
    lay->addWidget(new QLabel(QStringLiteral("Valor:"), this), 0, 1);
    lay->addWidget(cbbFormaPagamento, 1, 0);
    lay->addWidget(EdtValor, 1, 1);
    lay->addWidget(
        new QLabel(QStringLiteral("Observações (Ex: Nº de autorização do cartão ou remetente do PIX)"), this),
        2, 0, 1, 2);
    lay->addWidget(EdtObservacoes, 3, 0, 1, 2);
    lay->addWidget(btnAdicionar, 3, 2);
    lay->addWidget(lvDocumentos, 4, 0, 1, 3);
    lay->addWidget(nota, 5, 0, 1, 3);
    auto *totais = new QHBoxLayout;
    totais->addWidget(lblTotal);
    totais->addStretch();
    totais->addWidget(lblRegistrado);
    lay->addLayout(totais, 6, 0, 1, 3);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnGravar);
    botoes->addWidget(btnCancelar);
    lay->addLayout(botoes, 7, 0, 1, 3);
    lay->setColumnStretch(0, 1);
    cbbFormaPagamento->setMinimumWidth(220);
    EdtValor->setFixedWidth(120);

    connect(btnAdicionar, &QPushButton::clicked, this, [this] { Guard([this] { btnAdicionarClick(); }); });
    connect(btnGravar, &QPushButton::clicked, this, [this] { Guard([this] { btnGravarClick(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { setModalResult(ModalResult::mrCancel); });
    connect(lvDocumentos, &TListaDocumentos::teclaPressionada, this,
            [this](int tecla) { Guard([this, tecla] { lvDocumentosKeyDown(tecla); }); });
    EscreveTotais();
    resize(620, 420);
}

TfrmBaixaDocumentoVarzelonte::~TfrmBaixaDocumentoVarzelonte() = default;

void TfrmBaixaDocumentoVarzelonte::FormShow() {
    TfrmSimples::FormShow();
    MontaTiposPagamento();
    vlLancado = Dinheiro();
    vlRestate = vlTotal;
    EscreveTotais();
}

void TfrmBaixaDocumentoVarzelonte::MontaTiposPagamento() {
    qryDados.Close();
    qryDados.setSQL(
        QStringLiteral("SELECT idTipoPagamento, nmTipoPagamento FROM dbVarzelonte.finTipoPagamento "
                       "WHERE flDesativado = 0 ORDER BY nmTipoPagamento"));
    Geral->MontaCbb(QStringLiteral("--ESCOLHA UM TIPO"), QStringLiteral("idTipoPagamento"),
                    QStringLiteral("nmTipoPagamento"), cbbFormaPagamento, qryDados, true);
}

void TfrmBaixaDocumentoVarzelonte::EscreveTotais() {
    lblTotal->setText(QStringLiteral("TOTAL A LANÇAR \n") + vlRestate.moeda());
    lblRegistrado->setText(QStringLiteral("TOTAL REGISTRADO \n") + vlLancado.moeda());
}

void TfrmBaixaDocumentoVarzelonte::btnAdicionarClick() {
    if (cbbFormaPagamento->currentIndex() < 0 || cbbFormaPagamento->currentData().toInt() == 0) {
        Geral->MSG_OK(QStringLiteral("Informe o Tipo de Pagamento!"), true);
        cbbFormaPagamento->setFocus();
        return;
    }
    const Dinheiro valor = EdtValor->Dinheiro();
    if (valor <= Dinheiro()) {
        Geral->MSG_OK(QStringLiteral("Informe o Valor do Tipo de Pagamento!"), true);
        EdtValor->setFocus();
        return;
    }
    if (vlLancado + valor > vlTotal) {
        Geral->MSG_OK(QStringLiteral("O Valor Informado somado com o já lançado fica maior que o Total!"),
                      true);
        EdtValor->setFocus();
        return;
    }
    auto *item = new QTreeWidgetItem(lvDocumentos);
    item->setText(0, cbbFormaPagamento->currentText());
    item->setData(0, Qt::UserRole, cbbFormaPagamento->currentData().toInt());
    item->setText(1, valor.semMilhar());
    item->setData(1, RoleCentavos, QVariant::fromValue(valor.emCentavos()));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, EdtObservacoes->text());
    vlLancado += valor;
    vlRestate = vlTotal - vlLancado;
    EscreveTotais();
    LimpaCampos();
}

void TfrmBaixaDocumentoVarzelonte::lvDocumentosKeyDown(int tecla) {
    if (tecla != Qt::Key_Delete)
        return;
    QTreeWidgetItem *item = lvDocumentos->currentItem();
    if (!item || !item->isSelected()) {
        Geral->MSG_OK(QStringLiteral("Selecione o Item que Deseja Remover"), true);
        lvDocumentos->setFocus();
        return;
    }
    vlLancado -= Dinheiro::centavos(item->data(1, RoleCentavos).toLongLong());
    vlRestate = vlTotal - vlLancado;
    EscreveTotais();
    delete item;
}

void TfrmBaixaDocumentoVarzelonte::btnGravarClick() {
    if (lvDocumentos->topLevelItemCount() == 0) {
        Geral->MSG_OK(QStringLiteral("Não Foram Incluidos Documento!"), true);
        cbbFormaPagamento->setFocus();
        return;
    }
    if (vlTotal > vlLancado) {
        Geral->MSG_OK(QStringLiteral("O total Informado Não foi Informado!"));
        cbbFormaPagamento->setFocus();
        return;
    }
    setModalResult(ModalResult::mrOk);
}

void TfrmBaixaDocumentoVarzelonte::LimpaCampos() {
    if (cbbFormaPagamento->count() > 0)
        cbbFormaPagamento->setCurrentIndex(0);
    EdtValor->Clear();
    EdtObservacoes->clear();
}

QVector<Baixas::TDocumentoBaixa> TfrmBaixaDocumentoVarzelonte::Documentos() const {
    QVector<Baixas::TDocumentoBaixa> r;
    for (int i = 0; i < lvDocumentos->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = lvDocumentos->topLevelItem(i);
        r.append({it->data(0, Qt::UserRole).toInt(), it->text(0),
                  Dinheiro::centavos(it->data(1, RoleCentavos).toLongLong()), it->text(2)});
    }
    return r;
}

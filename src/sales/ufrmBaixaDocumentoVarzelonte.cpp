/*
 * Lets the user divide a fixed total among payment documents, each with a type, an amount and a
 * note. The caller sets vlTotal, and optionally documentosIniciais, before showing the window, and
 * reads Documentos after mrOk. The rows of the list are the only storage: they hold the visible
 * text and, as item data, the type key and the exact cents. vlLancado is the running sum of the
 * rows and vlRestate the part still open, so both must change whenever a row is added or removed.
 */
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

using namespace Qt::StringLiterals;

namespace {
// Holds the amount of a row in cents, on column 1. The plain UserRole on column 0 holds the
// payment type key.
constexpr int RoleCentavos = Qt::UserRole + 1;
}

// The signal goes out first, so the connected handler finishes, and may already have removed the
// current row, before the tree handles the same key.
void TListaDocumentos::keyPressEvent(QKeyEvent *e) {
    emit teclaPressionada(e->key());
    QTreeWidget::keyPressEvent(e);
}

TfrmBaixaDocumentoVarzelonte::TfrmBaixaDocumentoVarzelonte(QWidget *parent)
    : TfrmSimples(parent), qryDados(&DM->ADOConnection1) {
    setObjectName(u"frmBaixaDocumentoVarzelonte"_s);
    setWindowTitle(u"Registro de Documento da Baixa"_s);

    cbbFormaPagamento = new QComboBox(this);
    cbbFormaPagamento->setObjectName(u"cbbFormaPagamento"_s);
    EdtValor = new TFloatEdt(this);
    EdtValor->setObjectName(u"EdtValor"_s);
    EdtObservacoes = new QLineEdit(this);
    EdtObservacoes->setObjectName(u"EdtObservacoes"_s);
    EdtObservacoes->setMaxLength(150);
    btnAdicionar = new QPushButton(u"Adicionar"_s, this);
    btnAdicionar->setObjectName(u"btnAdicionar"_s);

    lvDocumentos = new TListaDocumentos(this);
    lvDocumentos->setObjectName(u"lvDocumentos"_s);
    lvDocumentos->setRootIsDecorated(false);
    lvDocumentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDocumentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDocumentos->setHeaderLabels({u"Tipo Documento"_s, u"Valor"_s, u"Observações"_s});
    lvDocumentos->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lvDocumentos->setColumnWidth(0, 180);
    lvDocumentos->setColumnWidth(1, 100);
    auto *nota = new QLabel(u"Presione a tecla delete no Item que deseja Remover"_s, this);

    QFont grande = font();
    grande.setBold(true);
    grande.setPointSize(grande.pointSize() + 2);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(u"lblTotal"_s);
    lblTotal->setFont(grande);
    lblRegistrado = new QLabel(this);
    lblRegistrado->setObjectName(u"lblRegistrado"_s);
    lblRegistrado->setFont(grande);
    btnGravar = new QPushButton(u"Gravar"_s, this);
    btnGravar->setObjectName(u"btnGravar"_s);
    btnCancelar = new QPushButton(u"Cancelar"_s, this);
    btnCancelar->setObjectName(u"btnCancelar"_s);

    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(u"Forma de Pagamento:"_s, this), 0, 0);
    lay->addWidget(new QLabel(u"Valor:"_s, this), 0, 1);
    lay->addWidget(cbbFormaPagamento, 1, 0);
    lay->addWidget(EdtValor, 1, 1);
    lay->addWidget(new QLabel(u"Observações (Ex: Nº de autorização do cartão ou remetente do PIX)"_s, this),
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
    // AdicionaLinha adds to this sum, so it returns to zero together with the list. Otherwise
    // showing the window again would count the first documents twice.
    vlLancado = Dinheiro();
    lvDocumentos->clear();
    for (const Baixas::TDocumentoBaixa &d : std::as_const(documentosIniciais))
        AdicionaLinha(d);
    // Calculated once all rows are in: a total of 300,00 with initial documents of 100,00 and
    // 50,00 leaves 150,00 to enter.
    vlRestate = vlTotal - vlLancado;
    EscreveTotais();
}

void TfrmBaixaDocumentoVarzelonte::MontaTiposPagamento() {
    qryDados.Close();
    qryDados.setSQL(u"SELECT idTipoPagamento, nmTipoPagamento FROM dbVarzelonte.finTipoPagamento "
                    "WHERE flDesativado = 0 ORDER BY nmTipoPagamento"_s);
    Geral->MontaCbb(u"--ESCOLHA UM TIPO"_s, u"idTipoPagamento"_s, u"nmTipoPagamento"_s, cbbFormaPagamento,
                    qryDados, true);
}

void TfrmBaixaDocumentoVarzelonte::EscreveTotais() {
    lblTotal->setText(u"TOTAL A LANÇAR \n"_s + vlRestate.moeda());
    lblRegistrado->setText(u"TOTAL REGISTRADO \n"_s + vlLancado.moeda());
}

void TfrmBaixaDocumentoVarzelonte::btnAdicionarClick() {
    // An empty box (index -1) and an entry whose key converts to 0 both count as no type chosen.
    if (cbbFormaPagamento->currentIndex() < 0 || cbbFormaPagamento->currentData().toInt() == 0) {
        Geral->MSG_OK(u"Informe o Tipo de Pagamento!"_s, true);
        cbbFormaPagamento->setFocus();
        return;
    }
    const Dinheiro valor = EdtValor->Dinheiro();
    if (valor <= Dinheiro()) {
        Geral->MSG_OK(u"Informe o Valor do Tipo de Pagamento!"_s, true);
        EdtValor->setFocus();
        return;
    }
    // Reaching the total exactly is allowed: with 250,00 of 300,00 entered, 50,00 is accepted and
    // 50,01 is refused.
    if (vlLancado + valor > vlTotal) {
        Geral->MSG_OK(u"O Valor Informado somado com o já lançado fica maior que o Total!"_s, true);
        EdtValor->setFocus();
        return;
    }
    AdicionaLinha({cbbFormaPagamento->currentData().toInt(), cbbFormaPagamento->currentText(), valor,
                   EdtObservacoes->text()});
    // AdicionaLinha has just raised vlLancado, so the open part is calculated only after it.
    vlRestate = vlTotal - vlLancado;
    EscreveTotais();
    LimpaCampos();
}

// Appends a row and adds its amount to vlLancado, but leaves vlRestate and the labels to the
// caller. FormShow can therefore add several rows and refresh the totals once.
void TfrmBaixaDocumentoVarzelonte::AdicionaLinha(const Baixas::TDocumentoBaixa &d) {
    auto *item = new QTreeWidgetItem(lvDocumentos);
    item->setText(0, d.nmTipoPagamento);
    item->setData(0, Qt::UserRole, d.idTipoPagamento);
    // As the totals under the list show money.
    item->setText(1, d.valor.moeda());
    // The exact cents are kept next to the formatted text, so no amount ever has to be read back
    // from a currency string. An amount of 12,34 is stored as 1234.
    item->setData(1, RoleCentavos, QVariant::fromValue(d.valor.emCentavos()));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, d.observacao);
    vlLancado += d.valor;
}

void TfrmBaixaDocumentoVarzelonte::lvDocumentosKeyDown(int tecla) {
    if (tecla != Qt::Key_Delete)
        return;
    QTreeWidgetItem *item = lvDocumentos->currentItem();
    // A row can be current without being selected, so both are required before anything is
    // removed.
    if (!item || !item->isSelected()) {
        Geral->MSG_OK(u"Selecione o Item que Deseja Remover"_s, true);
        lvDocumentos->setFocus();
        return;
    }
    vlLancado -= Dinheiro::centavos(item->data(1, RoleCentavos).toLongLong());
    vlRestate = vlTotal - vlLancado;
    EscreveTotais();
    // Deleting the item also takes it out of the tree. It comes last because the amount subtracted
    // above is read from this row.
    delete item;
}

void TfrmBaixaDocumentoVarzelonte::btnGravarClick() {
    if (lvDocumentos->topLevelItemCount() == 0) {
        Geral->MSG_OK(u"Não Foram Incluidos Documento!"_s, true);
        cbbFormaPagamento->setFocus();
        return;
    }
    // Only a shortfall is tested, since btnAdicionarClick refuses any amount that would pass the
    // total. With 300,00 to cover, 299,99 is still refused.
    if (vlTotal > vlLancado) {
        Geral->MSG_OK(u"O total Informado Não foi Informado!"_s);
        cbbFormaPagamento->setFocus();
        return;
    }
    setModalResult(ModalResult::mrOk);
}

// Prepares the inputs for the next document; the rows and the totals stay as they are.
void TfrmBaixaDocumentoVarzelonte::LimpaCampos() {
    if (cbbFormaPagamento->count() > 0)
        cbbFormaPagamento->setCurrentIndex(0);
    EdtValor->Clear();
    EdtObservacoes->clear();
}

// Rebuilds the documents from the rows, in list order, reading back what AdicionaLinha stored. The
// result can therefore be given to a later window as documentosIniciais without losing cents.
QVector<Baixas::TDocumentoBaixa> TfrmBaixaDocumentoVarzelonte::Documentos() const {
    QVector<Baixas::TDocumentoBaixa> r;
    for (int i = 0; i < lvDocumentos->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = lvDocumentos->topLevelItem(i);
        r.append({it->data(0, Qt::UserRole).toInt(), it->text(0),
                  Dinheiro::centavos(it->data(1, RoleCentavos).toLongLong()), it->text(2)});
    }
    return r;
}

/*
 * Settles the open invoices of one contract against a single amount received. A contract code goes
 * through MontaFaturas to PreencheLista, which fills the list. Ticked rows, read back with Linha,
 * give the total, and the change signals of the two amounts drive the change text and the settle
 * button. btnConfirmaClick checks the input, then BaixarFaturas collects optional documents and
 * saves in a transaction. The rows themselves hold the working state (invoice key, due date,
 * cents), and m_tipoListado holds the charge type they were listed under. Both are compared with
 * the database when saving, and after a failure AtualizaAposRecusa refreshes the list around the
 * user's ticks.
 */
#include "ufrmBaixaFaturas.h"

#include "Aplicacao.h"
#include "ClickableLabel.h"
#include "Configuracao.h"
#include "FloatEdt.h"
#include "Geral.h"
#include "uDM.h"
#include "ufrmBaixaDocumentoVarzelonte.h"
#include "ufrmEditarMultaJuros.h"
#include "ufrmMensagens.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Each amount cell keeps its cents beside the "%f" text it shows; the cents are what is summed.
constexpr int RoleCentavos = Qt::UserRole + 1;

// Background of shpBaixar at rest and, below, while the pointer is over its label. The trailing $
// notes hold the same colours with the bytes in blue, green, red order.
const char *const CorBotao = "#E3ECEE";      // $EEECE3
const char *const CorBotaoSobre = "#CEDEE1"; // $E1DECE

QLabel *rotulo(const QString &texto, QWidget *pai) {
    return new QLabel(texto, pai);
}

} // namespace

// Builds the widgets first and connects the handlers last, so the setup itself cannot reach a
// handler that uses a widget not yet created. Both queries run on the same connection that
// BaixarFaturas saves through.
TfrmBaixaFaturas::TfrmBaixaFaturas(QWidget *parent)
    : TfrmSimples(parent), qryDados(&DM->ADOConnectionVarzelonte), qryDiversos(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmBaixaFaturas"_s);
    setWindowTitle(u"Baixa de Faturas"_s);

    // ---- Contract
    edtCodigo = new QLineEdit(this);
    edtCodigo->setObjectName(u"edtCodigo"_s);
    edtCodigo->setMaxLength(10);
    actCodigo = edtCodigo->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                     QLineEdit::TrailingPosition);
    actCodigo->setObjectName(u"actCodigo"_s);
    edtNome = new QLineEdit(this);
    edtNome->setObjectName(u"edtNome"_s);
    edtNome->setReadOnly(true);
    edtNome->setEnabled(false);
    edtDataVenda = new QLineEdit(this);
    edtDataVenda->setObjectName(u"edtDataVenda"_s);
    edtDataVenda->setReadOnly(true);
    edtDataVenda->setEnabled(false);
    auto *contrato = new QGridLayout;
    contrato->addWidget(rotulo(u"Código "_s, this), 0, 0);
    contrato->addWidget(rotulo(u"Cliente"_s, this), 0, 1);
    contrato->addWidget(rotulo(u"Data da Venda"_s, this), 0, 2);
    contrato->addWidget(edtCodigo, 1, 0);
    contrato->addWidget(edtNome, 1, 1);
    contrato->addWidget(edtDataVenda, 1, 2);
    contrato->setColumnStretch(1, 1);
    edtCodigo->setFixedWidth(120);
    edtDataVenda->setFixedWidth(110);

    // ---- Invoices
    grpFaturas = new QGroupBox(u"Faturas"_s, this);
    grpFaturas->setObjectName(u"grpFaturas"_s);
    lsvFaturas = new QTreeWidget(grpFaturas);
    lsvFaturas->setObjectName(u"lsvFaturas"_s);
    lsvFaturas->setRootIsDecorated(false);
    lsvFaturas->setSelectionBehavior(QAbstractItemView::SelectRows);
    lsvFaturas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lsvFaturas->setAlternatingRowColors(true);
    lsvFaturas->setHeaderLabels({u"Referência"_s, u"Vencimento"_s, u"Valor"_s, u"Parcela"_s, u"Multa"_s,
                                 u"Juros"_s, u"IGPM"_s, u"Despesas"_s});
    lsvFaturas->headerItem()->setTextAlignment(colVencimento, Qt::AlignCenter);
    lsvFaturas->headerItem()->setTextAlignment(colValor, Qt::AlignRight | Qt::AlignVCenter);
    // One width per column, in the order of Coluna. The loop reads up to colDespesas, so a new
    // column needs its width here as well as its heading above.
    const int larguras[] = {110, 95, 95, 70, 80, 80, 80, 80};
    for (int c = 0; c <= colDespesas; ++c)
        lsvFaturas->setColumnWidth(c, larguras[c]);
    // This policy makes the list emit customContextMenuRequested, which opens popOpcoesVarzelonte
    // at the pointer; without it the charge commands would have no menu.
    lsvFaturas->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layFaturas = new QVBoxLayout(grpFaturas);
    layFaturas->addWidget(lsvFaturas);
    // Stays disabled until MontaFaturas finds open invoices for a contract.
    grpFaturas->setEnabled(false);

    popOpcoesVarzelonte = new QMenu(this);
    popOpcoesVarzelonte->setObjectName(u"popOpcoesVarzelonte"_s);
    auto item = [this](const char *nome, const QString &texto) {
        QAction *a = popOpcoesVarzelonte->addAction(texto);
        a->setObjectName(QString::fromLatin1(nome));
        return a;
    };
    EditarMultaJuros2 = item("EditarMultaJuros2", u"Editar Todos"_s);
    popOpcoesVarzelonte->addSeparator();
    RemoverMulta2 = item("RemoverMulta2", u"Remover Multa"_s);
    RemoverJuros2 = item("RemoverJuros2", u"Remover Juros"_s);
    RemoverIGPm1 = item("RemoverIGPm1", u"Remover IGPM"_s);
    RemoverDespesas2 = item("RemoverDespesas2", u"Remover Despesas"_s);
    popOpcoesVarzelonte->addSeparator();
    RemoverTudo1 = item("RemoverTudo1", u"Remover Tudo"_s);

    // ---- Totals
    auto *grpTotais = new QGroupBox(u"Totais"_s, this);
    grpTotais->setObjectName(u"grpTotais"_s);
    QFont destaque = font();
    destaque.setBold(true);
    destaque.setPointSize(destaque.pointSize() + 3);
    edtTotalFatura = new TFloatEdt(grpTotais);
    edtTotalFatura->setObjectName(u"edtTotalFatura"_s);
    edtTotalFatura->setReadOnly(true);
    edtTotalFatura->setFocusPolicy(Qt::NoFocus);
    edtTotalFatura->setFont(destaque);
    fedtRecebido = new TFloatEdt(grpTotais);
    fedtRecebido->setObjectName(u"fedtRecebido"_s);
    fedtRecebido->setFont(destaque);
    mmoTroco = new QPlainTextEdit(grpTotais);
    mmoTroco->setObjectName(u"mmoTroco"_s);
    // Read-only and out of the tab order, but not greyed: the cashier reads the change from it.
    mmoTroco->setReadOnly(true);
    mmoTroco->setFocusPolicy(Qt::NoFocus);
    mmoTroco->setMaximumHeight(64);
    shpBaixar = new QFrame(grpTotais);
    // The style sheet in PintaBotao selects the frame by this object name, so renaming one without
    // the other loses the button's look.
    shpBaixar->setObjectName(u"shpBaixar"_s);
    btnConfirma = new ClickableLabel(u"Baixar Fatura"_s, shpBaixar);
    btnConfirma->setObjectName(u"btnConfirma"_s);
    QFont negrito = font();
    negrito.setBold(true);
    negrito.setPointSize(negrito.pointSize() + 2);
    btnConfirma->setFont(negrito);
    // Starts disabled; fedtRecebidoChange enables it once the amount received covers the total.
    btnConfirma->setEnabled(false);
    auto *layBotao = new QVBoxLayout(shpBaixar);
    layBotao->setContentsMargins(12, 8, 12, 8);
    layBotao->addWidget(btnConfirma);
    shpBaixar->setMinimumHeight(44);
    PintaBotao(CorBotao);
    auto *layTotais = new QGridLayout(grpTotais);
    layTotais->addWidget(rotulo(u"TOTAL A RECEBER"_s, grpTotais), 0, 0);
    layTotais->addWidget(rotulo(u"RECEBIDO"_s, grpTotais), 0, 1);
    layTotais->addWidget(edtTotalFatura, 1, 0);
    layTotais->addWidget(fedtRecebido, 1, 1);
    layTotais->addWidget(rotulo(u"Troco"_s, grpTotais), 2, 0, 1, 2);
    layTotais->addWidget(mmoTroco, 3, 0, 1, 2);
    layTotais->addWidget(shpBaixar, 4, 0, 1, 2);

    // ---- Settlement details
    auto *grpInformacoes = new QGroupBox(u"Informações"_s, this);
    grpInformacoes->setObjectName(u"grpInformacoes"_s);
    edtDataBaixa = new QLineEdit(grpInformacoes);
    edtDataBaixa->setObjectName(u"edtDataBaixa"_s);
    // The mask fixes the slashes and accepts digits only, matching the dd/MM/yyyy text FormShow
    // writes. It does not tell whether the date exists; btnConfirmaClick leaves that to
    // VerificaData.
    edtDataBaixa->setInputMask(u"99/99/9999;_"_s);
    edtDataBaixa->setFixedWidth(110);
    cbbFilial = new QComboBox(grpInformacoes);
    cbbFilial->setObjectName(u"cbbFilial"_s);
    cbUsuario = new QComboBox(grpInformacoes);
    cbUsuario->setObjectName(u"cbUsuario"_s);
    chkRegistro = new QCheckBox(u"Registro de Documento"_s, grpInformacoes);
    chkRegistro->setObjectName(u"chkRegistro"_s);
    auto *layInfo = new QVBoxLayout(grpInformacoes);
    layInfo->addWidget(rotulo(u"DATA BAIXA"_s, grpInformacoes));
    layInfo->addWidget(edtDataBaixa, 0, Qt::AlignLeft);
    layInfo->addWidget(rotulo(u"FILIAL"_s, grpInformacoes));
    layInfo->addWidget(cbbFilial);
    layInfo->addWidget(rotulo(u"USUÁRIO"_s, grpInformacoes));
    layInfo->addWidget(cbUsuario);
    layInfo->addSpacing(6);
    layInfo->addWidget(chkRegistro);
    layInfo->addStretch(1);

    auto *baixo = new QHBoxLayout;
    baixo->addWidget(grpTotais, 3);
    baixo->addWidget(grpInformacoes, 2);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(contrato);
    lay->addWidget(grpFaturas, 1);
    lay->addLayout(baixo);
    resize(900, 620);

    // ---- Handlers
    connect(edtCodigo, &QLineEdit::returnPressed, this, [this] { Guard([this] { edtCodigoKeyDown(); }); });
    connect(actCodigo, &QAction::triggered, this, [this] { Guard([this] { edtCodigoRightButtonClick(); }); });
    // A number may only be typed; the key is upper case as every other code of the program.
    connect(edtCodigo, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited comes from typing and not from setText, so writing the upper-case text back
        // does not call this handler again.
        if (t != t.toUpper())
            edtCodigo->setText(t.toUpper());
    });
    // itemChanged fires for texts, colours and data as well as for ticks. Code that writes several
    // cells therefore blocks the list's signals and calls CalculaTotal once at the end.
    connect(lsvFaturas, &QTreeWidget::itemChanged, this, [this] { Guard([this] { lsvFaturasChange(); }); });
    connect(lsvFaturas, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popOpcoesVarzelonte->popup(lsvFaturas->viewport()->mapToGlobal(p)); });
    // The total and the amount received share one handler, because the change and the button
    // depend on both: ticking another invoice can make an amount already typed insufficient.
    connect(edtTotalFatura, &TFloatEdt::changed, this, [this] { Guard([this] { fedtRecebidoChange(); }); });
    connect(fedtRecebido, &TFloatEdt::changed, this, [this] { Guard([this] { fedtRecebidoChange(); }); });
    connect(fedtRecebido, &QLineEdit::returnPressed, this,
            [this] { Guard([this] { fedtRecebidoKeyDown(); }); });
    connect(btnConfirma, &ClickableLabel::clicked, this, [this] { Guard([this] { btnConfirmaClick(); }); });
    connect(btnConfirma, &ClickableLabel::entrou, this, [this] { btnConfirmaMouseEnter(); });
    connect(btnConfirma, &ClickableLabel::saiu, this, [this] { btnConfirmaMouseLeave(); });
    // activated reports a choice made by the user, not a selection made by code. Filling the
    // branches in FormShow therefore does not reload the users, and FormShow calls MontaUsuarios
    // itself.
    connect(cbbFilial, &QComboBox::activated, this, [this] { Guard([this] { cbbFilialChange(); }); });
    for (QComboBox *cbb : {cbbFilial, cbUsuario})
        cbUsuarioDropDown(cbb);
    connect(EditarMultaJuros2, &QAction::triggered, this,
            [this] { Guard([this] { EditarMultaJuros2Click(); }); });
    connect(RemoverMulta2, &QAction::triggered, this, [this] { Guard([this] { RemoverMulta2Click(); }); });
    connect(RemoverJuros2, &QAction::triggered, this, [this] { Guard([this] { RemoverJuros2Click(); }); });
    connect(RemoverIGPm1, &QAction::triggered, this, [this] { Guard([this] { RemoverIGPm1Click(); }); });
    connect(RemoverDespesas2, &QAction::triggered, this,
            [this] { Guard([this] { RemoverDespesas2Click(); }); });
    connect(RemoverTudo1, &QAction::triggered, this, [this] { Guard([this] { RemoverTudo1Click(); }); });
}

TfrmBaixaFaturas::~TfrmBaixaFaturas() = default;

// ---- Showing

void TfrmBaixaFaturas::FormShow() {
    TfrmSimples::FormShow();
    // Branches come before users, since MontaUsuarios filters by the branch selected here.
    MontaFiliais();
    MontaUsuarios();
    edtCodigo->setFocus();
    edtDataBaixa->setText(Geral->dtServidor.date().toString(u"dd/MM/yyyy"_s));
    // The three fields are locked for everybody first; LiberaCamposBaixa then unlocks them for
    // privileged users. It never locks, so this order matters.
    edtDataBaixa->setEnabled(false);
    cbUsuario->setEnabled(false);
    cbbFilial->setEnabled(false);
    LiberaCamposBaixa();
}

// Offers the branches that the logged-in user has a visibility row for, then looks for the user's
// own branch to preselect it.
void TfrmBaixaFaturas::MontaFiliais() {
    qryDiversos.Close();
    qryDiversos.setSQL(u"SELECT F.idFilial, F.nmFilial FROM dbCorporativo.tbgFilial F "
                       "JOIN dbCorporativo.segVisibilidadeFilial V ON V.idFilial = F.idFilial "
                       "WHERE V.idUsuario = :idUsuario ORDER BY F.nmFilial"_s);
    qryDiversos.setParam(u"idUsuario"_s, Geral->idUsuario);
    Geral->MontaCbb(QString(), u"idFilial"_s, u"nmFilial"_s, cbbFilial, qryDiversos, true);
    Geral->LocalizaItemComboBox(cbbFilial, Geral->idFilialUsuario);
}

// Lists the users of the selected branch and tries to preselect the logged-in one. With no branch
// selected the filter becomes 0. If no user ends up selected, btnConfirmaClick refuses the
// settlement.
void TfrmBaixaFaturas::MontaUsuarios() {
    qryDiversos.Close();
    qryDiversos.setSQL(u"SELECT idUsuario, nmLogin || ' - ' || nmUsuario AS Usuario "
                       "FROM dbCorporativo.vwUsuario WHERE idFilial = :idFilial"_s);
    qryDiversos.setParam(u"idFilial"_s,
                         cbbFilial->currentIndex() >= 0 ? cbbFilial->currentData().toInt() : 0);
    Geral->MontaCbb(QString(), u"idUsuario"_s, u"Usuario"_s, cbUsuario, qryDiversos, true);
    Geral->LocalizaItemComboBox(cbUsuario, Geral->idUsuario);
}

void TfrmBaixaFaturas::cbbFilialChange() {
    MontaUsuarios();
}

// Widens the popup list to at least 400 pixels so that long "login - name" entries can be read;
// the closed box keeps its size. It runs once per box, from the constructor.
void TfrmBaixaFaturas::cbUsuarioDropDown(QComboBox *cbb) {
    cbb->view()->setMinimumWidth(400);
}

bool TfrmBaixaFaturas::Privilegiado() const {
    // The list is the administrator's (installation settings); an entry is a user key or a login.
    for (const QString &u : Geral->Config().UsuariosPrivilegiados) {
        // An entry that parses as a number is compared with the user key alone, so a login made of
        // digits is not matched by name. For example, "12" matches user 12, while "ana" matches
        // the login ANA whatever its case. Even after a match the answer is no unless the user key
        // is above zero.
        bool numero = false;
        const int id = u.toInt(&numero);
        if (numero ? id == Geral->idUsuario : u.compare(Geral->nmLogin, Qt::CaseInsensitive) == 0)
            return Geral->idUsuario > 0;
    }
    return false;
}

void TfrmBaixaFaturas::LiberaCamposBaixa() {
    if (!Privilegiado())
        return;
    edtDataBaixa->setEnabled(true);
    cbUsuario->setEnabled(true);
    cbbFilial->setEnabled(true);
}

// ---- Loading a contract

void TfrmBaixaFaturas::edtCodigoKeyDown() {
    // An empty code is ignored without a message; anything else is left for MontaFaturas to accept
    // or refuse.
    if (!edtCodigo->text().trimmed().isEmpty())
        MontaFaturas(edtCodigo->text());
}

void TfrmBaixaFaturas::edtCodigoRightButtonClick() {
    edtCodigoKeyDown();
}

// Loads the contract for the typed code and resets what belonged to the previous one. An invalid
// code returns before anything on screen is touched, so the current contract stays loaded.
// BaixarFaturas also calls this after a save, to show what is still open.
void TfrmBaixaFaturas::MontaFaturas(const QString &codigo) {
    const std::optional<qint64> idContrato = Baixas::codigoContrato(codigo);
    if (!idContrato) {
        Geral->MSG_OK(Baixas::MsgContratoInvalido);
        edtCodigo->setFocus();
        edtCodigo->selectAll();
        return;
    }
    // What was typed for the contract on screen does not belong to the next one: an amount received
    // left there gave the change of another contract, and digits typed after a click went beside it.
    m_documentosDigitados.reset();
    fedtRecebido->setDinheiro(Dinheiro());
    // Besides filling the list, this leaves qryDados open on its first row, where the customer,
    // sale date and flags below are read.
    PreencheLista(*idContrato);
    if (qryDados.IsEmpty()) {
        grpFaturas->setEnabled(false);
        edtNome->clear();
        edtDataVenda->clear();
        // CalculaTotal moves the focus to the amount received, so the focus must go back to the
        // code after it, ready for another contract to be typed.
        CalculaTotal();
        edtCodigo->setFocus();
        return;
    }
    grpFaturas->setEnabled(true);
    qryDados.First();
    // An edit lays its text out again even when it is the same (the typed code always is).
    const auto mostra = [](QLineEdit *edit, const QString &texto) {
        if (edit->text() != texto)
            edit->setText(texto);
    };
    mostra(edtCodigo, codigo);
    mostra(edtDataVenda, qryDados.FieldByName(u"dtCadastro"_s).AsDate().toString(u"dd/MM/yyyy"_s));
    mostra(edtNome, qryDados.FieldByName(u"nmCliente"_s).AsString().trimmed());
    // A cancelled contract's invoices cannot be settled: nothing is ticked, and the cashier is told.
    const bool cancelado = qryDados.FieldByName(u"flCancelado"_s).AsBoolean();
    if (!cancelado) {
        // The query returned rows, so row 0 exists. Its tick is set with signals blocked because
        // CalculaTotal runs just below, for cancelled contracts too.
        const QSignalBlocker bloqueio(lsvFaturas);
        lsvFaturas->topLevelItem(0)->setCheckState(colReferencia, Qt::Checked);
    }
    CalculaTotal();
    if (cancelado)
        Geral->MSG_OK(
            u"O contrato %1 está cancelado: suas faturas não podem ser baixadas."_s.arg(*idContrato), true);
    if (qryDados.FieldByName(u"flMensagens"_s).AsBoolean())
        MostraMensagens(int(*idContrato));
}

// Runs the open-invoices query and rebuilds the rows with freshly computed charges, all unticked.
// Charges edited by the user are lost here, which is why AtualizaAposRecusa saves them first. The
// total is left to the caller, and a contract without open invoices leaves an empty list.
void TfrmBaixaFaturas::PreencheLista(qint64 idContrato) {
    qryDados.Close();
    qryDados.setSQL(Baixas::sqlFaturasAbertas());
    qryDados.setParam(u"idContrato"_s, idContrato);
    Geral->AbreConexao(qryDados);
    // Blocking the widget silences itemChanged, not the model's own signals, so the view still
    // repaints while no total is computed from a half-built list.
    const QSignalBlocker bloqueio(lsvFaturas);
    lsvFaturas->clear();
    if (qryDados.IsEmpty())
        return;

    const QDateTime agora = Geral->Servicos().so.relogio->agora();
    // Rows are built detached and added at once: an item inside the tree notifies the view on
    // every text and colour it gets.
    std::vector<std::unique_ptr<QTreeWidgetItem>> novas;
    novas.reserve(size_t(qryDados.RecordCount()));
    // Fields looked up once; each reads the current row.
    const TCampo idFatura = qryDados.FieldByName(u"idFatura"_s),
                 referencia = qryDados.FieldByName(u"cdReferencia"_s),
                 dtVencimento = qryDados.FieldByName(u"dtVencimento"_s),
                 parcela = qryDados.FieldByName(u"cdParcela"_s), valor = qryDados.FieldByName(u"vlFatura"_s);
    Baixas::TEncargosDaLinha encargosDaLinha(qryDados);
    // Remembered so that a later save or refresh can tell whether the charges on screen were
    // computed under a type that has since changed.
    m_tipoListado = encargosDaLinha.tipo();
    for (; !qryDados.Eof(); qryDados.Next()) {
        // The vector owns each row until it is released to the tree, so an exception while reading
        // a field frees the rows built so far.
        auto *it = novas.emplace_back(std::make_unique<QTreeWidgetItem>()).get();
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        it->setCheckState(colReferencia, Qt::Unchecked);
        // The invoice key travels in the reference cell; Linha and AtualizaAposRecusa identify the
        // row by it, not by the displayed reference.
        it->setData(colReferencia, Qt::UserRole, idFatura.AsInteger());
        it->setText(colReferencia, referencia.AsString().trimmed());
        const QDate vencimento = dtVencimento.AsDate();
        it->setText(colVencimento, vencimento.toString(u"dd/MM/yyyy"_s));
        // The due date is also kept as a date, so that comparing it with the database does not
        // depend on parsing the displayed text.
        it->setData(colVencimento, Qt::UserRole, vencimento);
        it->setTextAlignment(colVencimento, Qt::AlignCenter);
        it->setText(colParcela, parcela.AsString().trimmed());
        const Dinheiro vlFatura = valor.AsDinheiro();
        DefineValor(it, colValor, vlFatura);
        const Encargos::TEncargos encargos = encargosDaLinha(vlFatura, vencimento);
        DefineValor(it, colMulta, encargos.multa);
        DefineValor(it, colJuros, encargos.juros);
        DefineValor(it, colIGPM, encargos.igpm);
        DefineValor(it, colDespesas, encargos.despesas);
        // Overdue by the workstation's clock: a row due today is already red.
        if (vencimento < agora.date() || (vencimento == agora.date() && agora.time() > QTime(0, 0)))
            for (int c = 0; c <= colDespesas; ++c)
                it->setForeground(c, QColor(255, 0, 0));
    }
    // Ownership passes from the vector to plain pointers here, and then to the tree, which deletes
    // the rows on clear.
    QList<QTreeWidgetItem *> itens;
    itens.reserve(qsizetype(novas.size()));
    for (auto &n : novas)
        itens.append(n.release());
    lsvFaturas->addTopLevelItems(itens);
    qryDados.First();
}

// Re-reads the open invoices and rebuilds the list only if something differs from what was listed.
// Returns true when it rebuilt; false means no contract is loaded or the list still matches.
// saiuMarcada, if given, tells whether a ticked invoice is no longer open.
bool TfrmBaixaFaturas::AtualizaAposRecusa(bool *saiuMarcada) {
    if (saiuMarcada)
        *saiuMarcada = false;
    const std::optional<qint64> idContrato = Baixas::codigoContrato(edtCodigo->text());
    if (!idContrato || lsvFaturas->topLevelItemCount() == 0)
        return false;
    // What the user left on each row, by invoice.
    struct TEstado {
        Qt::CheckState marca;
        Baixas::TLinhaBaixa linha;
    };
    // Holds copies, not item pointers, because PreencheLista deletes the old rows before these
    // values are put back.
    QHash<int, TEstado> estados;
    for (int i = 0; i < lsvFaturas->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = lsvFaturas->topLevelItem(i);
        estados.insert(it->data(colReferencia, Qt::UserRole).toInt(),
                       {it->checkState(colReferencia), Linha(it)});
    }
    // A separate query keeps qryDados and the list untouched while it is still unknown whether
    // anything changed.
    TConsulta abertas(&DM->ADOConnectionVarzelonte, Baixas::sqlFaturasAbertas());
    abertas.setParam(u"idContrato"_s, *idContrato);
    Geral->AbreConexao(abertas);
    // Rows whose value and due date are as listed, under the same charge type.
    const bool mesmoTipo = Baixas::TEncargosDaLinha(abertas).tipo() == m_tipoListado;
    QSet<int> iguais;
    // The loop visits only invoices that are still open, so one that left shows up just in the
    // count. With 1, 2 and 3 listed and 1 and 2 still open, both match in the loop, but 2 against
    // 3 already marks a change.
    bool mudou = abertas.RecordCount() != estados.size() || !mesmoTipo;
    for (; !abertas.Eof(); abertas.Next()) {
        const int id = abertas.FieldByName(u"idFatura"_s).AsInteger();
        const auto e = estados.constFind(id);
        if (e != estados.cend() && e->linha.valor == abertas.FieldByName(u"vlFatura"_s).AsDinheiro() &&
            e->linha.vencimento == abertas.FieldByName(u"dtVencimento"_s).AsDate())
            iguais.insert(id);
        else
            mudou = true;
    }
    // Leaving here keeps the rows as they are, including the charges the user edited.
    if (!mudou)
        return false;
    PreencheLista(*idContrato);
    QSet<int> ficaram;
    {
        const QSignalBlocker bloqueio(lsvFaturas);
        for (int i = 0; i < lsvFaturas->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = lsvFaturas->topLevelItem(i);
            const int id = it->data(colReferencia, Qt::UserRole).toInt();
            ficaram.insert(id);
            const auto e = estados.constFind(id);
            // An invoice that was not listed before stays unticked, with its computed charges.
            if (e == estados.cend())
                continue;
            // The tick comes back even when the value or due date changed; the new total then
            // includes the new figures.
            it->setCheckState(colReferencia, e->marca);
            // Charges the user lowered stay only on a row still owed as it was listed.
            if (!mesmoTipo || !iguais.contains(id))
                continue;
            // Say the user cut a fine to zero. If the invoice has the same value, due date and
            // charge type, the zero is restored; otherwise the charges PreencheLista just computed
            // stand.
            DefineValor(it, colMulta, e->linha.multa);
            DefineValor(it, colJuros, e->linha.juros);
            DefineValor(it, colIGPM, e->linha.igpm);
            DefineValor(it, colDespesas, e->linha.despesas);
        }
    }
    // A ticked invoice missing from the new list has been settled or is otherwise no longer open.
    // BaixarFaturas uses this to discard the amount received.
    if (saiuMarcada)
        for (auto e = estados.cbegin(); e != estados.cend(); ++e)
            if (e->marca == Qt::Checked && !ficaram.contains(e.key()))
                *saiuMarcada = true;
    grpFaturas->setEnabled(lsvFaturas->topLevelItemCount() > 0);
    CalculaTotal();
    return true;
}

// The messages are loaded before the form is shown, so a contract with nothing to display does not
// open an empty window.
void TfrmBaixaFaturas::MostraMensagens(int idContrato) {
    auto quadro = std::make_unique<TfrmMensagens>();
    quadro->idContrato = idContrato;
    quadro->CentralizaSobre(this);
    quadro->MontaMensagens();
    if (quadro->TemMensagens())
        quadro->ShowModal();
}

// ---- Rows and totals

void TfrmBaixaFaturas::DefineValor(QTreeWidgetItem *item, Coluna c, Dinheiro v) {
    // Text and cents are written together because the sums read only the cents: changing the text
    // alone would show one amount and charge another.
    item->setText(c, v.formatado());
    item->setData(c, RoleCentavos, QVariant::fromValue(v.emCentavos()));
    if (c != colValor)
        return;
    item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

// Rebuilds an invoice line from the data stored in the row's cells, never from their texts. A cell
// without cents reads as zero.
Baixas::TLinhaBaixa TfrmBaixaFaturas::Linha(const QTreeWidgetItem *item) {
    auto valor = [item](Coluna c) { return Dinheiro::centavos(item->data(c, RoleCentavos).toLongLong()); };
    Baixas::TLinhaBaixa l;
    l.idFatura = item->data(colReferencia, Qt::UserRole).toInt();
    l.valor = valor(colValor);
    l.multa = valor(colMulta);
    l.juros = valor(colJuros);
    l.igpm = valor(colIGPM);
    l.despesas = valor(colDespesas);
    l.vencimento = item->data(colVencimento, Qt::UserRole).toDate();
    return l;
}

// Goes by the tick and not by the selection, in list order.
QVector<Baixas::TLinhaBaixa> TfrmBaixaFaturas::LinhasMarcadas() const {
    QVector<Baixas::TLinhaBaixa> r;
    for (int i = 0; i < lsvFaturas->topLevelItemCount(); ++i)
        if (lsvFaturas->topLevelItem(i)->checkState(colReferencia) == Qt::Checked)
            r.append(Linha(lsvFaturas->topLevelItem(i)));
    return r;
}

// Sums the ticked rows afresh on each call, so it does not depend on what edtTotalFatura currently
// shows.
Dinheiro TfrmBaixaFaturas::Total() const {
    Dinheiro t;
    for (const Baixas::TLinhaBaixa &l : LinhasMarcadas())
        t += l.pago();
    return t;
}

void TfrmBaixaFaturas::lsvFaturasChange() {
    CalculaTotal();
}

// Shows the new total, then puts the cursor on the amount received with its text selected, so that
// typing replaces it. A caller that wants the focus elsewhere must set it afterwards.
void TfrmBaixaFaturas::CalculaTotal() {
    edtTotalFatura->setDinheiro(Total());
    fedtRecebido->setFocus();
    fedtRecebido->selectAll();
}

// An exact amount is enough to enable the button. With nothing ticked and nothing received, 0 >= 0
// enables it too, and btnConfirmaClick then asks for an invoice to be ticked.
void TfrmBaixaFaturas::fedtRecebidoChange() {
    CalculaTroco();
    btnConfirma->setEnabled(fedtRecebido->Dinheiro() >= edtTotalFatura->Dinheiro());
    // If the button is disabled while the pointer is over it, the hover colour would otherwise
    // remain.
    if (!btnConfirma->isEnabled())
        PintaBotao(CorBotao);
}

// Picks the message beside the totals. For a total of 80,00, receiving 100,00 shows 20,00 in
// figures and in words, 80,00 shows the exact-amount text and 50,00 the insufficient one. Nothing
// received against 80,00 leaves the memo empty.
void TfrmBaixaFaturas::CalculaTroco() {
    const Dinheiro recebido = fedtRecebido->Dinheiro();
    const Dinheiro total = edtTotalFatura->Dinheiro();
    const Dinheiro troco = recebido - total;
    const Dinheiro maximo = Dinheiro::centavos(Dinheiro::MaximoCentavos);
    QString texto;
    // Tested first because such a total would otherwise fall into the insufficient-amount text,
    // which would send the cashier looking for a larger amount.
    if (total > maximo)
        // No amount received can be typed that covers it: the button stays disabled, and this says why.
        texto = u"O total das faturas marcadas passa do máximo aceito numa baixa (%1): desmarque faturas e "
                "baixe-as em mais de uma vez."_s.arg(maximo.moeda());
    else if (troco > Dinheiro())
        texto = troco.moeda() + u" ("_s + Geral->valorPorExtenso(troco) + u")."_s;
    else if (recebido == total && recebido > Dinheiro())
        texto = u"Valor exato!"_s;
    else if (recebido != Dinheiro())
        texto = u"Valor insuficiente para quitar o débito!"_s;
    // Clearing or writing the memo lays its document out again (every contract loaded passes here).
    if (mmoTroco->toPlainText() == texto)
        return;
    if (texto.isEmpty())
        mmoTroco->clear();
    else
        mmoTroco->setPlainText(texto);
}

// Enter follows the same path as a click, and does nothing while the amount received does not
// cover the total.
void TfrmBaixaFaturas::fedtRecebidoKeyDown() {
    if (btnConfirma->isEnabled())
        btnConfirmaClick();
}

void TfrmBaixaFaturas::PintaBotao(const char *cor) {
    shpBaixar->setStyleSheet(
        u"QFrame#shpBaixar { background: %1; border: 1px solid #9FB4BA; border-radius: 8px; }"_s.arg(
            QLatin1String(cor)));
}

void TfrmBaixaFaturas::btnConfirmaMouseEnter() {
    PintaBotao(CorBotaoSobre);
}

void TfrmBaixaFaturas::btnConfirmaMouseLeave() {
    PintaBotao(CorBotao);
}

// ---- Charge commands

void TfrmBaixaFaturas::EditarMultaJuros2Click() {
    // The current row may exist without being selected, so both are checked. The row does not need
    // to be ticked to be edited.
    QTreeWidgetItem *item = lsvFaturas->currentItem();
    if (!item || !item->isSelected()) {
        Geral->MSG_OK(u"Selecione a Fatura que Dejesa Editar a Multa e/ou Juros"_s, true);
        lsvFaturas->setFocus();
        return;
    }
    const Baixas::TLinhaBaixa l = Linha(item);
    auto dlg = std::make_unique<TfrmEditarMultaJuros>();
    dlg->vlMulta = l.multa;
    dlg->vlJuros = l.juros;
    dlg->vlIGPM = l.igpm;
    dlg->vlDespesas = l.despesas;
    dlg->MostraIGPMDespesas();
    // Anything but OK leaves the row's charges as they were.
    if (dlg->ShowModal() != ModalResult::mrOk)
        return;
    {
        // Four cells are written, each with a text and its cents, so signals are blocked and the
        // total is computed once after this scope.
        const QSignalBlocker bloqueio(lsvFaturas);
        DefineValor(item, colMulta, dlg->edtMulta->Dinheiro());
        DefineValor(item, colJuros, dlg->edtJuros->Dinheiro());
        DefineValor(item, colIGPM, dlg->edtIGPM->Dinheiro());
        DefineValor(item, colDespesas, dlg->edtDespesas->Dinheiro());
    }
    CalculaTotal();
}

// Zeroes the given charges on the ticked rows; unticked rows keep theirs. Nothing is saved here:
// the amounts change only in the list until the settlement is written.
void TfrmBaixaFaturas::Zera(std::initializer_list<Coluna> colunas) {
    {
        const QSignalBlocker bloqueio(lsvFaturas);
        for (int i = 0; i < lsvFaturas->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = lsvFaturas->topLevelItem(i);
            if (it->checkState(colReferencia) != Qt::Checked)
                continue;
            for (Coluna c : colunas)
                DefineValor(it, c, Dinheiro());
        }
    }
    CalculaTotal();
}

void TfrmBaixaFaturas::RemoverMulta2Click() {
    Zera({colMulta});
}
void TfrmBaixaFaturas::RemoverJuros2Click() {
    Zera({colJuros});
}
void TfrmBaixaFaturas::RemoverIGPm1Click() {
    Zera({colIGPM});
}
void TfrmBaixaFaturas::RemoverDespesas2Click() {
    Zera({colDespesas});
}
// Clears the four charges but not colValor, so the invoice's own value is still owed.
void TfrmBaixaFaturas::RemoverTudo1Click() {
    Zera({colMulta, colJuros, colIGPM, colDespesas});
}

// ---- Settling

void TfrmBaixaFaturas::btnConfirmaClick() {
    // Shows the message before moving the focus, so the cursor is on the field to correct once the
    // message closes. It returns nothing, which lets each check below refuse and leave in one
    // statement.
    auto recusa = [](const QString &mensagem, QWidget *foco) {
        Geral->MSG_OK(mensagem);
        foco->setFocus();
    };
    const Dinheiro recebido = fedtRecebido->Dinheiro();
    if (LinhasMarcadas().isEmpty())
        return recusa(u"Marque ao menos uma fatura para a baixa!"_s, lsvFaturas);
    if (recebido <= Dinheiro())
        return recusa(u"O valor Recebido Não Pode ser Negativo ou Zero!"_s, fedtRecebido);
    // Compares with a total summed from the rows now, not with the displayed one or the state of
    // the button.
    if (Total() > recebido)
        return recusa(u"Valor recebido Insuficiente pra Quitar o Débito!"_s, fedtRecebido);
    if (!Geral->VerificaData(edtDataBaixa->text(), true))
        return recusa(u"informe uma data para a baixa!"_s, edtDataBaixa);
    if (cbUsuario->currentIndex() < 0)
        return recusa(u"selecione o usuário!"_s, cbUsuario);
    if (cbbFilial->currentIndex() < 0)
        return recusa(u"selecione o Filial!"_s, cbbFilial);
    BaixarFaturas();
}

// Gives the date, user and branch recorded for the settlement. For users without the privilege
// these come from the session, whatever the fields on screen contain. For the others they come
// from the fields, which btnConfirmaClick has already checked for a date and a selection.
Baixas::TDestinoBaixa TfrmBaixaFaturas::Destino() const {
    if (!Privilegiado())
        return {Geral->dtServidor.date(), Geral->idUsuario, Geral->idFilialUsuario};
    return {Geral->TextoParaData(edtDataBaixa->text()), cbUsuario->currentData().toInt(),
            cbbFilial->currentData().toInt()};
}

void TfrmBaixaFaturas::BaixarFaturas() {
    // Lines, destination and total are taken once, before any dialog opens, so the documents and
    // the saved lines refer to the same invoices.
    const QVector<Baixas::TLinhaBaixa> linhas = LinhasMarcadas();
    const Baixas::TDestinoBaixa destino = Destino();
    const Dinheiro total = Total();
    // The documents are typed before the transaction opens: other workstations keep saving while
    // the cashier types. The invoices are checked again inside it.
    std::optional<QVector<Baixas::TDocumentoBaixa>> documentos;
    if (chkRegistro->isChecked()) {
        auto dlg = std::make_unique<TfrmBaixaDocumentoVarzelonte>();
        dlg->vlTotal = total;
        // Documents must add up exactly to the total, so earlier ones are offered again only for
        // an equal total: a set typed for 150,00 returns for 150,00 but not for 140,00.
        if (m_documentosDigitados && m_documentosDigitados->total == total)
            dlg->documentosIniciais = m_documentosDigitados->documentos;
        // Cancelling the documents abandons the settlement before anything is written. When the
        // box is unticked, documentos stays without a value, which differs from an empty list.
        if (dlg->ShowModal() != ModalResult::mrOk)
            return;
        documentos = dlg->Documentos();
    }
    TConexaoBD &con = DM->ADOConnectionVarzelonte;
    // Set when the refusal handler has already tried to refresh the list, so the code after the
    // transaction does not read it a second time.
    bool recarregou = false;
    const bool gravou = Geral->GravaEmTransacao(
        con,
        [&] {
            // What the list showed is compared under the invoices' lock before anything is written.
            Baixas::confereComALista(con, linhas, m_tipoListado);
            // Two users are passed: the one in destino, which a privileged user may have chosen,
            // and the one actually logged in.
            Baixas::TGravaBaixa(&con).grava(linhas, documentos, destino, Geral->idUsuario);
        },
        [this, &recarregou](const Exception &e) {
            // Refused because another workstation settled or changed an invoice first: the list
            // shows what is owed now.
            recarregou = true;
            const auto *ole = dynamic_cast<const EOleException *>(&e);
            // The refresh decides the message. If the list changed, the cashier is asked to check
            // it and try again; if it still matches the database, the cause lies elsewhere and the
            // exception's own text or the error form is shown.
            if (AtualizaAposRecusa())
                Geral->MSG_OK(e.Message() + u"\n\nA lista de faturas foi atualizada com o que está em aberto "
                                            "agora: confira as faturas marcadas e o total e baixe de novo."_s,
                              true);
            else if (dynamic_cast<const Baixas::ERecusaBaixa *>(&e) || (ole && ole->recusa()))
                // A refusal (a contract cancelled meanwhile) in its own words, not the support form.
                Geral->MSG_OK(u"Erro ao Baixar Faturas\n"_s + e.Message(), true);
            else
                Geral->MSG_ERRO(e);
        });
    if (!gravou) {
        // What the cashier typed waits for the next attempt.
        if (documentos)
            m_documentosDigitados = Baixas::TDocumentosDigitados{total, *documentos};
        // After a lost connection (the commit may have gone through) or another workstation's lock the
        // list is read again: a settled invoice must not stay listed open and checked.
        bool saiuMarcada = false;
        // If a ticked invoice is gone, the payment may already be recorded. Clearing the amount
        // and disabling the button make the cashier enter it again instead of settling the
        // remaining rows with one more Enter. If the ticked rows are all still there, the amount
        // stays for another attempt.
        if (!recarregou && AtualizaAposRecusa(&saiuMarcada) && saiuMarcada) {
            fedtRecebido->setDinheiro(Dinheiro());
            btnConfirma->setEnabled(false);
            PintaBotao(CorBotao);
        }
        return;
    }
    // The documents are now saved and must not be offered to a later settlement that happens to
    // have the same total.
    m_documentosDigitados.reset();
    edtTotalFatura->setDinheiro(Dinheiro());
    fedtRecebido->setDinheiro(Dinheiro());
    btnConfirma->setEnabled(false);
    PintaBotao(CorBotao);
    // Reloads the same contract, so the settled invoices leave the list and the next open one, if
    // any, is ticked unless the contract is cancelled. The success message comes after this, over
    // a list that is already up to date.
    MontaFaturas(edtCodigo->text());
    LiberaCamposBaixa();
    Geral->MSG_OK(u"Baixa de faturas efetuada com sucesso!"_s);
}

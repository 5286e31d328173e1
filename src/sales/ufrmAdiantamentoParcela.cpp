/*
 * Settles the last open instalments of a contract in advance: the user picks the contract, types a
 * quantity, and sees the total and the change. m_faturas holds the invoices behind the total on
 * display; the settlement reads them again inside its transaction and writes only if both sets are
 * equal. A successful settlement leaves its invoice keys for the receipt, and choosing another
 * contract or starting a new settlement clears them. Showing the window leads straight to the
 * contract finder.
 */
#include "ufrmAdiantamentoParcela.h"

#include "Aplicacao.h"
#include "Consulta.h"
#include "DialetoSQL.h"
#include "FloatEdt.h"
#include "Geral.h"
#include "IntegerEdt.h"
#include "uDM.h"
#include "ufrmBaixaDocumentoVarzelonte.h"
#include "ufrmLocalizaContrato.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Green when there is change to give back, red while the amount received falls short of the total.
const QColor CorTrocoPositivo(0x00, 0x80, 0x00); // $008000
const QColor CorTrocoNegativo(0xFF, 0x00, 0x00); // 255

QLabel *valor(QWidget *pai, const char *nome) {
    auto *l = new QLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    // Keeps room for the value while the label is still empty.
    l->setMinimumWidth(80);
    return l;
}

} // namespace

TfrmAdiantamentoParcelas::TfrmAdiantamentoParcelas(QWidget *parent) : TfrmSimples(parent) {
    setObjectName(u"frmAdiantamentoParcelas"_s);
    setWindowTitle(u"Adiantamento de Parcelas"_s);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // ---- Contract
    auto *grpContrato = new QGroupBox(u"Dados do Contrato"_s, this);
    grpContrato->setObjectName(u"grpContrato"_s);
    lblContrato = valor(grpContrato, "lblContrato");
    lblAssociado = valor(grpContrato, "lblAssociado");
    lblAdesao = valor(grpContrato, "lblAdesao");
    auto *layContrato = new QGridLayout(grpContrato);
    layContrato->addWidget(new QLabel(u"Contrato"_s, grpContrato), 0, 0);
    layContrato->addWidget(new QLabel(u"Associado"_s, grpContrato), 0, 1);
    layContrato->addWidget(new QLabel(u"Adesão"_s, grpContrato), 0, 2);
    layContrato->addWidget(lblContrato, 1, 0);
    layContrato->addWidget(lblAssociado, 1, 1);
    layContrato->addWidget(lblAdesao, 1, 2);
    layContrato->setColumnStretch(1, 1);

    // ---- Settlement
    auto *grpBaixa = new QGroupBox(u"Dados Para Baixar"_s, this);
    grpBaixa->setObjectName(u"grpBaixa"_s);
    edtQtdReceber = new TIntegerEdt(grpBaixa);
    edtQtdReceber->setObjectName(u"edtQtdReceber"_s);
    // The total is recalculated when focus leaves this field, not at each key, because every
    // calculation queries the database.
    edtQtdReceber->installEventFilter(this);
    edtTotalPagar = new TFloatEdt(grpBaixa);
    edtTotalPagar->setObjectName(u"edtTotalPagar"_s);
    edtTotalPagar->setReadOnly(true);
    // Being disabled, the field cannot take focus. Its value comes only from CalculaTotalPagar and
    // LimpaCampos.
    edtTotalPagar->setEnabled(false);
    edtTotalRecebido = new TFloatEdt(grpBaixa);
    edtTotalRecebido->setObjectName(u"edtTotalRecebido"_s);
    edtTroco = new TFloatEdt(grpBaixa);
    edtTroco->setObjectName(u"edtTroco"_s);
    edtTroco->setReadOnly(true);
    edtTroco->setFocusPolicy(Qt::NoFocus);
    QFont destaque = font();
    destaque.setBold(true);
    destaque.setPointSize(destaque.pointSize() + 2);
    for (QWidget *w : std::initializer_list<QWidget *>{edtTotalPagar, edtTotalRecebido, edtTroco})
        w->setFont(destaque);
    chkRegistro = new QCheckBox(u"Registro de Documento"_s, grpBaixa);
    chkRegistro->setObjectName(u"chkRegistro"_s);
    auto *obs = new QLabel(u"Obs.: Serão Baixas as últimas Parcelas"_s, grpBaixa);
    obs->setObjectName(u"lblObservacao"_s);
    QFont italico = obs->font();
    italico.setItalic(true);
    obs->setFont(italico);
    auto rotulo = [grpBaixa](const QString &t, QWidget *buddy) {
        auto *l = new QLabel(t, grpBaixa);
        l->setBuddy(buddy);
        return l;
    };
    auto *layBaixa = new QGridLayout(grpBaixa);
    layBaixa->addWidget(rotulo(u"Qtd. Parcela Adiantar"_s, edtQtdReceber), 0, 0);
    layBaixa->addWidget(rotulo(u"Total a Pagar"_s, edtTotalPagar), 0, 1);
    layBaixa->addWidget(edtQtdReceber, 1, 0);
    layBaixa->addWidget(edtTotalPagar, 1, 1);
    layBaixa->addWidget(rotulo(u"Total Recebido"_s, edtTotalRecebido), 2, 0);
    layBaixa->addWidget(rotulo(u"Troco"_s, edtTroco), 2, 1);
    layBaixa->addWidget(edtTotalRecebido, 3, 0);
    layBaixa->addWidget(edtTroco, 3, 1);
    layBaixa->addWidget(chkRegistro, 4, 0, 1, 2);
    layBaixa->addWidget(obs, 5, 0, 1, 2);

    // ---- Buttons
    btnBixar = new QPushButton(u"Baixar Adiantamento"_s, this);
    btnBixar->setObjectName(u"btnBixar"_s);
    btnOutroContrato = new QPushButton(u"Outro Contrato"_s, this);
    btnOutroContrato->setObjectName(u"btnOutroContrato"_s);
    btnRecibo = new QPushButton(u"Recibo"_s, this);
    btnRecibo->setObjectName(u"btnRecibo"_s);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnBixar);
    botoes->addWidget(btnOutroContrato);
    botoes->addStretch(1);
    botoes->addWidget(btnRecibo);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(grpContrato);
    lay->addWidget(grpBaixa);
    lay->addLayout(botoes);
    resize(520, 340);

    connect(edtTotalRecebido, &TFloatEdt::changed, this,
            [this] { Guard([this] { edtTotalRecebidoChange(); }); });
    connect(btnBixar, &QPushButton::clicked, this, [this] { Guard([this] { btnBixarClick(); }); });
    connect(btnOutroContrato, &QPushButton::clicked, this,
            [this] { Guard([this] { btnOutroContratoClick(); }); });
    connect(btnRecibo, &QPushButton::clicked, this, [this] { Guard([this] { btnReciboClick(); }); });
}

TfrmAdiantamentoParcelas::~TfrmAdiantamentoParcelas() = default;

// A filter runs before the watched widget, so the total is recalculated before the field handles
// its own loss of focus. The event is then passed on, not swallowed, so that the field still
// receives it.
bool TfrmAdiantamentoParcelas::eventFilter(QObject *obj, QEvent *e) {
    if (obj == edtQtdReceber && e->type() == QEvent::FocusOut)
        Guard([this] { edtQtdReceberExit(); });
    return TfrmSimples::eventFilter(obj, e);
}

// ---- The contract

void TfrmAdiantamentoParcelas::FormShow() {
    TfrmSimples::FormShow();
    // Cancelling the finder leaves the window open with idContrato unchanged, which is 0 on a new
    // window.
    btnOutroContratoClick();
}

void TfrmAdiantamentoParcelas::btnOutroContratoClick() {
    auto finder = std::make_unique<TfrmLocalizaContrato>();
    if (finder->ShowModal() != ModalResult::mrOk)
        return;
    idContrato = finder->idContrato();
    // The receipt keys and typed documents belong to the previous contract. They are dropped
    // before the queries below, so an error there cannot leave them attached to the new key.
    idFaturasRecibo.clear();
    cdReferenciaRecibo.clear();
    m_documentosDigitados.reset();
    // The quantity typed earlier is not reset, so the calculation that follows applies it to the
    // new contract at once.
    MontaContrato();
    // The total shown always belongs to the contract shown.
    CalculaTotalPagar();
    edtQtdReceber->setFocus();
}

void TfrmAdiantamentoParcelas::MontaContrato() {
    // The %1 is replaced by a date expression before the query is sent, while :idContrato stays a
    // bound parameter. The minimum quantity comes as a subquery in the same row, so a single read
    // serves the whole panel.
    TConsulta q(&DM->ADOConnectionVarzelonte,
                u"SELECT idContrato, nmCliente, cdCPF, "
                "%1 AS dtAdesao, "
                "(SELECT vlInteger FROM dbCorporativo.cntParametro WHERE idParametro = 8962) AS qtdMinima "
                "FROM contrato WHERE idContrato = :idContrato"_s.arg(DialetoSQL::dataTexto(u"dtCadastro"_s)));
    q.setParam(u"idContrato"_s, idContrato);
    Geral->AbreConexao(q);
    // Emptied before the test below, so that neither path keeps the invoices of the previous
    // contract.
    m_faturas.clear();
    if (q.IsEmpty()) {
        lblContrato->clear();
        lblAssociado->clear();
        lblAdesao->clear();
        // Zero means no minimum: the check in btnBixarClick then refuses no positive quantity on
        // that ground.
        nnQtdMinima = 0;
        return;
    }
    lblContrato->setText(q.FieldByName(u"idContrato"_s).AsString().trimmed());
    lblAssociado->setText(q.FieldByName(u"nmCliente"_s).AsString().trimmed());
    lblAdesao->setText(q.FieldByName(u"dtAdesao"_s).AsString().trimmed());
    nnQtdMinima = q.FieldByName(u"qtdMinima"_s).AsInteger();
}

// ---- Amounts

void TfrmAdiantamentoParcelas::edtQtdReceberExit() {
    CalculaTotalPagar();
}

// The one place that fills m_faturas. List and total are replaced together, so the total on
// display is the sum of the invoices that BaixarAdiantamento will later compare.
void TfrmAdiantamentoParcelas::CalculaTotalPagar() {
    m_faturas =
        Adiantamentos::ultimasAbertas(DM->ADOConnectionVarzelonte, idContrato, edtQtdReceber->Valor());
    edtTotalPagar->setDinheiro(Adiantamentos::total(m_faturas));
    // Called directly because the change depends on the total as well as on the amount received.
    edtTotalRecebidoChange();
}

// With a total of 80,00, receiving 100,00 gives 20,00 in green and receiving 50,00 gives -30,00 in
// red. An exact payment gives zero in the window's normal text colour.
void TfrmAdiantamentoParcelas::edtTotalRecebidoChange() {
    const Dinheiro troco = edtTotalRecebido->Dinheiro() - edtTotalPagar->Dinheiro();
    edtTroco->setDinheiro(troco);
    PintaTroco(troco > Dinheiro()   ? CorTrocoPositivo
               : troco < Dinheiro() ? CorTrocoNegativo
                                    : palette().color(QPalette::WindowText));
}

void TfrmAdiantamentoParcelas::PintaTroco(const QColor &cor) {
    // Starts from a copy of the field's own palette, so only the text colour changes.
    QPalette p = edtTroco->palette();
    p.setColor(QPalette::Text, cor);
    edtTroco->setPalette(p);
}

// Resets the inputs after a settlement but leaves the contract and the receipt keys alone, so the
// receipt can still be printed.
void TfrmAdiantamentoParcelas::LimpaCampos() {
    edtQtdReceber->setValor(0);
    edtTroco->setDinheiro(Dinheiro());
    edtTotalPagar->setDinheiro(Dinheiro());
    edtTotalRecebido->setDinheiro(Dinheiro());
    chkRegistro->setChecked(false);
    m_faturas.clear();
    PintaTroco(palette().color(QPalette::WindowText));
}

// ---- Settling

void TfrmAdiantamentoParcelas::btnBixarClick() {
    // Returns nothing, which lets each check below show its message, move the focus and leave the
    // handler in one statement.
    auto recusa = [](const QString &mensagem, QWidget *foco) {
        Geral->MSG_OK(mensagem, true);
        if (foco)
            foco->setFocus();
    };
    const int n = edtQtdReceber->Valor();
    const Dinheiro total = edtTotalPagar->Dinheiro();
    const Dinheiro recebido = edtTotalRecebido->Dinheiro();
    if (n <= 0)
        return recusa(u"Informe a Qtd a Receber!"_s, edtQtdReceber);
    // No field gets the focus here: the total is calculated, so the user cannot correct it
    // directly.
    if (total <= Dinheiro())
        return recusa(u"Sem Valor Total a Pagar!"_s, nullptr);
    // A quantity equal to the minimum passes: with a minimum of 3, typing 2 is refused and 3 is
    // accepted.
    if (n < nnQtdMinima)
        return recusa(u"A qtd a Receber Informada é menor que A Qtd. Minima exigida!\nQtd. Minima: "_s +
                          QString::number(nnQtdMinima),
                      edtQtdReceber);
    if (recebido <= Dinheiro())
        return recusa(u"Informe a Qtd. Recebida"_s, edtTotalRecebido);
    // An exact payment passes: with a total of 80,00, receiving 79,99 is refused and 80,00 is
    // accepted.
    if (total > recebido)
        return recusa(u"O Valor Recebido Informado é Menor que o Valor Total a Pagar!"_s, edtTotalRecebido);
    BaixarAdiantamento();
}

void TfrmAdiantamentoParcelas::BaixarAdiantamento() {
    // Cleared before the attempt, so the Recibo button refuses to print until this settlement
    // succeeds, even if the user cancels the documents dialog.
    idFaturasRecibo.clear();
    cdReferenciaRecibo.clear();
    // A copy, because opening a dialog can take the focus from the quantity field, and that
    // refills m_faturas. The documents and the later comparison must both refer to the set taken
    // here.
    const QVector<Adiantamentos::TFaturaAdiantada> mostradas = m_faturas;

    // The documents are asked for before the transaction: no dialog while it holds the lock.
    const Dinheiro total = Adiantamentos::total(mostradas);
    // Stays without a value when the box is unticked, which tells the writing code that no
    // documents were asked for.
    std::optional<QVector<Baixas::TDocumentoBaixa>> documentos;
    if (chkRegistro->isChecked()) {
        auto dlg = std::make_unique<TfrmBaixaDocumentoVarzelonte>();
        dlg->vlTotal = total;
        // Documents from a failed attempt are offered again only for the same total. Those typed
        // for 300,00 would not add up if the total were now 250,00.
        if (m_documentosDigitados && m_documentosDigitados->total == total)
            dlg->documentosIniciais = m_documentosDigitados->documentos;
        // Cancelling ends here, before the transaction starts, so nothing is written.
        if (dlg->ShowModal() != ModalResult::mrOk)
            return;
        documentos = dlg->Documentos();
    }

    TConexaoBD &con = DM->ADOConnectionVarzelonte;
    QVector<Adiantamentos::TFaturaAdiantada> baixadas;
    bool mudou = false;
    const bool gravou = Geral->GravaEmTransacao(
        con,
        [&] {
            // Reads the set again with the same contract and quantity, inside the transaction.
            // These are the rows that get settled, so an invoice paid elsewhere since the total
            // was shown is noticed here.
            baixadas = Adiantamentos::ultimasAbertas(con, idContrato, edtQtdReceber->Valor(), true);
            // Nothing is written when the set changed; the transaction only read.
            mudou = baixadas != mostradas;
            if (mudou)
                return;
            // Built inside the block, so if the block is run again it starts from an empty list
            // and no invoice is added twice.
            QVector<Baixas::TLinhaBaixa> linhas;
            for (const Adiantamentos::TFaturaAdiantada &f : baixadas) {
                Baixas::TLinhaBaixa l;
                l.idFatura = f.idFatura;
                l.valor = f.valor;
                linhas << l;
            }
            // The settlement date comes from Geral->dtServidor, not from this computer's clock.
            const Baixas::TDestinoBaixa destino{Geral->dtServidor.date(), Geral->idUsuario,
                                                Geral->idFilialUsuario};
            Adiantamentos::TGravaAdiantamento(&con).grava(linhas, documentos, destino, Geral->idUsuario);
        },
        [](const Exception &e) { Geral->MSG_OK(u"Erro ao Baixar Parcelas\n"_s + e.Message(), true); });
    if (!gravou) {
        // What was typed waits for the next attempt.
        if (documentos)
            m_documentosDigitados = Baixas::TDocumentosDigitados{total, *documentos};
        // Another workstation may have settled some of them: the total shown is read again.
        CalculaTotalPagar();
        return;
    }
    // Must be tested before the success path: leaving the block early is not an error, so gravou
    // is true here although nothing was written.
    if (mudou) {
        CalculaTotalPagar();
        Geral->MSG_OK(
            u"As parcelas em aberto do contrato mudaram desde o cálculo do total (outra estação pode "
            "ter baixado alguma). Nada foi baixado: confira o novo Total a Pagar e baixe novamente."_s,
            true);
        edtTotalRecebido->setFocus();
        return;
    }

    QStringList chaves, referencias;
    for (const Adiantamentos::TFaturaAdiantada &f : baixadas) {
        chaves << QString::number(f.idFatura);
        referencias << f.cdReferencia;
    }
    // These documents have now been used; keeping them would offer them again for a later advance
    // with the same total.
    m_documentosDigitados.reset();
    Geral->MSG_OK(u"Adiantamento de Parcela efetuada com Sucesso!"_s);
    LimpaCampos();
    // Invoices 41 and 42 give "41,42". Both strings follow the order of baixadas, so a key and its
    // reference share the same position.
    idFaturasRecibo = chaves.join(u","_s);
    cdReferenciaRecibo = referencias.join(u","_s);
    // A reply of 6 is taken as yes. After any other reply the receipt remains available through
    // the Recibo button, since the keys are already stored.
    if (Geral->MSG_SIM_NAO(u"Deseja Imprimir o Recibo de Pagamento?"_s) == 6)
        ImprimeReciboAposBaixa();
}

// ---- Receipt

void TfrmAdiantamentoParcelas::btnReciboClick() {
    // This check also protects ImprimeRecibo: splitting an empty string yields one empty item,
    // which would become invoice key 0.
    if (idFaturasRecibo.isEmpty()) {
        Geral->MSG_OK(u"Somente após fazer a baixa do adiantamento pode ser feito a impressão do Recibo"_s,
                      true);
        return;
    }
    ImprimeRecibo();
}

void TfrmAdiantamentoParcelas::ImprimeReciboAposBaixa() {
    // The exception stops here, so an error in the receipt is not taken for a failed settlement
    // that should be repeated.
    try {
        ImprimeRecibo();
    } catch (const Exception &e) {
        Geral->MSG_OK(u"O adiantamento foi baixado, mas o recibo não pôde ser gerado:\n"_s + e.Message() +
                          u"\nUse o botão \"Recibo\" para imprimi-lo novamente."_s,
                      true);
    }
}

// Turns the stored text back into keys, "41,42" into 41 and 42, and reads the receipt data from
// the database. It needs at least one stored key, which both callers ensure.
void TfrmAdiantamentoParcelas::ImprimeRecibo() {
    QList<int> chaves;
    for (const QString &k : idFaturasRecibo.split(u','))
        chaves << k.toInt();
    const Adiantamentos::TDadosRecibo dados = Adiantamentos::recibo(DM->ADOConnectionVarzelonte, chaves);
    // With no rows it returns without a message or a preview.
    if (dados.linhas.isEmpty())
        return;
    Geral->CarregaRelatorio(u"ReciboAdiantamento.fr3"_s, frxReport1);
    frxReport1.setDataset(u"Recibo"_s, dados.campos, dados.linhas);
    frxReport1.preview(this);
}

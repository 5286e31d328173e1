/*
 * Runs the contract window: search, data entry for two buyers, lot, instalments and address,
 * cancellation, and printing of the contract or its cancellation agreement. The master-detail base
 * drives the cycle; MontaQry supplies the rows, SetFields fills the inputs from the current row,
 * Valida checks them and preencheProcedimento passes them to the insert or update procedure. The
 * combos are filled from the database in FormShow through the shared query qryDiversos, and are
 * later positioned by key. ChaveID, idLote and flCancelado describe the contract on the data page
 * and must change together. The signals contratoMostrado and contratoLimpo announce which
 * contract, if any, is on display.
 */
#include "ufrmCadContrato.h"

#include "Formatacao.h"

#include "Aplicacao.h"
#include "Configuracao.h"
#include "DialetoSQL.h"
#include "Dinheiro.h"
#include "Erros.h"
#include "FloatEdt.h"
#include "Geral.h"
#include "IntegerEdt.h"
#include "ModeloConsulta.h"
#include "Relatorio.h"
#include "uDM.h"
#include "ufraAnexos.h"
#include "ufraFaturamento.h"
#include "ufraIPTU.h"
#include "ufrmMensagens.h"
#include "ufrmMontaListBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
// A non-negative number as text with two decimals (rounded to the cent), in SQL both servers
// understand: neither has the other's formatting function.
QString duasCasas(const QString &coluna) {
    // Works in whole cents so that rounding happens once: 1250.5 becomes 125050, then 1250, a
    // point and 50, giving "1250.50". The CASE restores the zero an integer loses: 300.05 becomes
    // 30005, whose remainder 5 is written as "05". Null counts as 0.
    const QString cent = u"CAST(ROUND(COALESCE(%1, 0) * 100) AS BIGINT)"_s.arg(coluna);
    return u"CAST(%1 / 100 AS TEXT) || '.' || CASE WHEN %1 % 100 < 10 THEN '0' ELSE '' END || "
           "CAST(%1 % 100 AS TEXT)"_s.arg(cent);
}

// In a Qt input mask 9 demands a digit, and the character after the semicolon is shown for blanks.
// The separators remain part of text(), so an untouched date reads "//" rather than an empty
// string.
const QString MascaraData = u"99/99/9999;_"_s;
const QString MascaraCPF = u"999.999.999-99; "_s;
const QString MascaraCelular = u"(99)99999-9999;_"_s;

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression.
template <class W> W *nomeado(W *w, const char *nome) {
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// A caption above its input.
void campo(QGridLayout *g, int linha, int coluna, const QString &texto, QWidget *w, int colunas = 1) {
    // The caption takes its parent and its name from the input, so the input must already have
    // both. Caption and input fill two grid rows, which is why callers step by two: a field at row
    // 2 has its box in row 3.
    auto *l = new QLabel(texto, w->parentWidget());
    l->setObjectName(u"lbl_"_s + w->objectName());
    l->setBuddy(w);
    g->addWidget(l, linha, coluna, 1, colunas);
    g->addWidget(w, linha + 1, coluna, 1, colunas);
}

// A combo with its picker button beside it, as one cell.
QWidget *comBotao(QWidget *pai, QComboBox *cb, QToolButton *b) {
    auto *w = new QWidget(pai);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    // The combo and the button are created without a parent and become children of this container,
    // which then owns them.
    cb->setParent(w);
    b->setParent(w);
    h->addWidget(cb, 1);
    h->addWidget(b);
    return w;
}

// With a mask the mask itself fixes the length, so tamanho is ignored and callers pass 0; without
// one, 0 means no limit is set.
QLineEdit *edit(QWidget *pai, const char *nome, int tamanho, const QString &mascara = QString()) {
    auto *e = nomeado(new QLineEdit(pai), nome);
    if (!mascara.isEmpty())
        e->setInputMask(mascara);
    else if (tamanho > 0)
        e->setMaxLength(tamanho);
    return e;
}

// A date edit: empty when none of its digits was typed.
bool dataVazia(const QLineEdit *e) {
    return Geral->RetornaNumeros(e->text()).isEmpty();
}

// The result is an invalid QDate when the text is not a date. Callers either test it, as
// dataOpcional does, or rely on Valida having required the date beforehand.
QDate dataDe(const QLineEdit *e) {
    return Geral->TextoParaData(e->text());
}

// An optional date: Null when nothing was typed; a partly typed date is a conversion error, so the
// save stops with nothing written.
QVariant dataOpcional(const QLineEdit *e) {
    // Has to come before the conversion: the mask's separators alone would otherwise count as a
    // badly typed date. So "//" gives Null, while "12/0/" raises the error below.
    if (dataVazia(e))
        return VarNull();
    const QDate d = dataDe(e);
    if (!d.isValid())
        throw EConvertError(u"'%1' não é uma data válida."_s.arg(e->text()));
    return d;
}

// Writes the date in the layout of MascaraData, so that dataDe can read the same text back on
// saving. A Null clears the box and returns to the database as Null through dataOpcional.
void mostraData(QLineEdit *e, const TCampo &c) {
    if (c.IsNull())
        e->clear();
    else
        e->setText(c.AsDate().toString(u"dd/MM/yyyy"_s));
}
} // namespace

// Lays the whole window out in code: procedures, toolbar, tabs, the two buyer groups, the contract
// group and finally the connections. The combos stay empty here; FormShow loads them.
TfrmCadContrato::TfrmCadContrato(QWidget *parent)
    : TfrmCad_SPMestreDetalhe(parent), qryDiversos(&DM->ADOConnectionVarzelonte),
      SPU_Distrato(&DM->ADOConnectionVarzelonte, u"SPUcontrato_Distrato;1"_s),
      DadosImpressao(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmCadContrato"_s);
    setWindowTitle(u"Cadastro de Contrato"_s);
    qryDiversos.setNome(u"qryDiversos"_s);
    // The position of each item is the case number in MontaQry, and item 0 is also what
    // btnLocalizaClick tests for a contract number. The texts are converted as UTF-8 because of
    // the "º".
    for (const char *item : {"Nº Contrato", "Cliente", "CPF", "RG"})
        cmbLocalizaPor->addItem(QString::fromUtf8(item));
    SPI.setProcedureName(u"SPIcontrato;1"_s);
    SPU.setProcedureName(u"SPUcontrato"_s);
    SPD.setProcedureName(u"dbo.SPDtbgContrato"_s);

    // ---- Toolbar: after the base's five buttons.
    auto botao = [this](const char *nome, const QString &texto, const QString &dica,
                        QStyle::StandardPixmap icone) {
        auto *b = nomeado(new QToolButton(ToolBar1), nome);
        b->setText(texto);
        b->setToolTip(dica);
        b->setIcon(style()->standardIcon(icone));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        TGeral::setTag(b, 0);
        return b;
    };
    ToolBar1->addSeparator();
    btnCancelarContrato =
        botao("btnCancelarContrato", u"Canc. Contrato"_s, u"Cancelar Contrato"_s, QStyle::SP_BrowserStop);
    // A widget placed in a QToolBar is shown or hidden through the action addWidget returns, not
    // through the widget itself, so the action is kept.
    actCancelarContrato = ToolBar1->addWidget(btnCancelarContrato);
    btnImprimir = botao("btnImprimir", u"Imprimir"_s, u"Imprimir"_s, QStyle::SP_FileDialogDetailedView);
    pmImprimir = new QMenu(btnImprimir);
    pmImprimir->setObjectName(u"pmImprimir"_s);
    ImprimirContrato = pmImprimir->addAction(u"Imprimir Contrato"_s);
    ImprimirContrato->setObjectName(u"ImprimirContrato"_s);
    ImprimirDistrato = pmImprimir->addAction(u"Imprimir Distrato"_s);
    ImprimirDistrato->setObjectName(u"ImprimirDistrato"_s);
    btnImprimir->setMenu(pmImprimir);
    // A click opens the menu at once; the button has no action of its own, and the two menu
    // entries do the work.
    btnImprimir->setPopupMode(QToolButton::InstantPopup);
    actImprimir = ToolBar1->addWidget(btnImprimir);
    tbtMensagens =
        botao("tbtMensagens", u"Mensagens"_s, u"Mensagens do Contrato"_s, QStyle::SP_MessageBoxInformation);
    ToolBar1->addWidget(tbtMensagens);

    // ---- Tabs
    pgcDados->setTabText(0, u"Dados"_s);
    auto pagina = [this](const char *nome, const QString &titulo) {
        // The page starts without a parent; addTab hands it to the tab widget, which owns it from
        // then on.
        auto *p = nomeado(new QWidget, nome);
        auto *l = new QVBoxLayout(p);
        l->setContentsMargins(2, 2, 2, 2);
        pgcDados->addTab(p, titulo);
        return p;
    };
    tbsFaturamento = pagina("tbsFaturamento", u"Faturamento"_s);
    tbsAnexos = pagina("tbsAnexos", u"Anexos"_s);
    tbsIPTU = pagina("tbsIPTU", u"IPTU"_s);
    tbsFaturamento->layout()->addWidget(new TfraFaturamento(this));
    tbsAnexos->layout()->addWidget(new TfraAnexos(this));
    tbsIPTU->layout()->addWidget(new TfraIPTU(this));
    QtdAbasFixas = 1;

    auto *layPrincipal = new QVBoxLayout(tbsPrincipal);
    layPrincipal->setContentsMargins(0, 0, 0, 0);
    auto *rolagem = nomeado(new QScrollArea(tbsPrincipal), "sbxDados");
    // Lets the form follow the width of the scroll area, with scroll bars appearing when the
    // window is smaller than the content needs.
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto *conteudo = nomeado(new QWidget, "pnlDados");
    rolagem->setWidget(conteudo);
    layPrincipal->addWidget(rolagem);
    auto *lay = new QVBoxLayout(conteudo);
    lay->setContentsMargins(6, 6, 6, 6);

    // ---- Buyer 1
    grpCliente1 = nomeado(new QGroupBox(u"Dados Cliente 1"_s, conteudo), "grpCliente1");
    auto *g1 = new QGridLayout(grpCliente1);
    edtCliente = edit(grpCliente1, "edtCliente", 150);
    edtCPF = edit(grpCliente1, "edtCPF", 0, MascaraCPF);
    edtRG = edit(grpCliente1, "edtRG", 50);
    edtNascimento = edit(grpCliente1, "edtNascimento", 0, MascaraData);
    edtNumeroCelular = edit(grpCliente1, "edtNumeroCelular", 0, MascaraCelular);
    edtEmail = edit(grpCliente1, "edtEmail", 50);
    cbProfissao = nomeado(new QComboBox, "cbProfissao");
    btnProfissao = nomeado(new QToolButton, "btnProfissao");
    cbEstadoCivil = nomeado(new QComboBox, "cbEstadoCivil");
    btnEstadoCivil = nomeado(new QToolButton, "btnEstadoCivil");
    edtCadastro = edit(grpCliente1, "edtCadastro", 0, MascaraData);
    lblNContrato = nomeado(new QLabel(u"Contrato Nº "_s, grpCliente1), "lblNContrato");
    // A copy of the label's font, made bold and two points larger; the two totals further down use
    // the same copy.
    QFont destaque = lblNContrato->font();
    destaque.setBold(true);
    destaque.setPointSizeF(destaque.pointSizeF() + 2);
    lblNContrato->setFont(destaque);
    campo(g1, 0, 0, u"Nome"_s, edtCliente, 3);
    campo(g1, 0, 3, u"CPF"_s, edtCPF);
    campo(g1, 0, 4, u"RG"_s, edtRG);
    campo(g1, 2, 0, u"Nascimento"_s, edtNascimento);
    campo(g1, 2, 1, u"Celular"_s, edtNumeroCelular);
    campo(g1, 2, 2, u"E-mail"_s, edtEmail, 2);
    campo(g1, 2, 4, u"Cadastro"_s, edtCadastro);
    campo(g1, 4, 0, u"Profissão*"_s, comBotao(grpCliente1, cbProfissao, btnProfissao), 2);
    campo(g1, 4, 2, u"Estado Civil*"_s, comBotao(grpCliente1, cbEstadoCivil, btnEstadoCivil), 2);
    // Row 5 is the input row of the fields captioned in row 4, so the contract number lines up
    // with the combos.
    g1->addWidget(lblNContrato, 5, 4, Qt::AlignRight | Qt::AlignVCenter);
    lay->addWidget(grpCliente1);

    // ---- Buyer 2
    grpCliente2 = nomeado(new QGroupBox(u"Dados Cliente 2"_s, conteudo), "grpCliente2");
    auto *g2 = new QGridLayout(grpCliente2);
    edtNmCliente2 = edit(grpCliente2, "edtNmCliente2", 70);
    edtCdCPF2 = edit(grpCliente2, "edtCdCPF2", 0, MascaraCPF);
    edtCdRG2 = edit(grpCliente2, "edtCdRG2", 30);
    edtDtNascimento2 = edit(grpCliente2, "edtDtNascimento2", 0, MascaraData);
    edtCdCelular2 = edit(grpCliente2, "edtCdCelular2", 0, MascaraCelular);
    edtDsEmail2 = edit(grpCliente2, "edtDsEmail2", 100);
    cmbProfissao2 = nomeado(new QComboBox, "cmbProfissao2");
    btnProfissao2 = nomeado(new QToolButton, "btnProfissao2");
    cmbEstadoCivil2 = nomeado(new QComboBox, "cmbEstadoCivil2");
    btnEstadoCivil2 = nomeado(new QToolButton, "btnEstadoCivil2");
    campo(g2, 0, 0, u"Nome"_s, edtNmCliente2, 3);
    campo(g2, 0, 3, u"CPF"_s, edtCdCPF2);
    campo(g2, 0, 4, u"RG"_s, edtCdRG2);
    campo(g2, 2, 0, u"Nascimento"_s, edtDtNascimento2);
    campo(g2, 2, 1, u"Celular"_s, edtCdCelular2);
    campo(g2, 2, 2, u"E-mail"_s, edtDsEmail2, 2);
    campo(g2, 4, 0, u"Profissão*"_s, comBotao(grpCliente2, cmbProfissao2, btnProfissao2), 2);
    campo(g2, 4, 2, u"Estado Civil*"_s, comBotao(grpCliente2, cmbEstadoCivil2, btnEstadoCivil2), 2);
    lay->addWidget(grpCliente2);

    for (QToolButton *b : {btnProfissao, btnEstadoCivil, btnProfissao2, btnEstadoCivil2}) {
        b->setText(u"..."_s);
        b->setToolTip(u"Pesquisar"_s);
    }
    for (QGridLayout *g : {g1, g2})
        for (int c = 0; c < 5; ++c)
            g->setColumnStretch(c, 1);

    // ---- Contract
    grpContrato = nomeado(new QGroupBox(u"Dados do Contrato"_s, conteudo), "grpContrato");
    auto *g3 = new QGridLayout(grpContrato);
    cbQuadra = nomeado(new QComboBox(grpContrato), "cbQuadra");
    cbLote = nomeado(new QComboBox(grpContrato), "cbLote");
    cbTipoContrato = nomeado(new QComboBox(grpContrato), "cbTipoContrato");
    cbTIpoCobranca = nomeado(new QComboBox(grpContrato), "cbTIpoCobranca");
    campo(g3, 0, 0, u"Quadra"_s, cbQuadra);
    campo(g3, 0, 1, u"Lote"_s, cbLote);
    campo(g3, 0, 2, u"Tipo de Contrato"_s, cbTipoContrato, 2);
    campo(g3, 0, 4, u"Tipo de Cobrança Inadimplência"_s, cbTIpoCobranca, 2);

    auto *grpEntrada =
        nomeado(new QGroupBox(u"Parcelamento Entrada"_s, grpContrato), "grpParcelamentoEntrada");
    auto *ge = new QGridLayout(grpEntrada);
    edtValorEntrada = nomeado(new TFloatEdt(grpEntrada), "edtValorEntrada");
    edtQtdeParcelasEntrada = nomeado(new TIntegerEdt(grpEntrada), "edtQtdeParcelasEntrada");
    edtVctoEntrada = edit(grpEntrada, "edtVctoEntrada", 0, MascaraData);
    campo(ge, 0, 0, u"Valor da Entrada"_s, edtValorEntrada);
    campo(ge, 0, 1, u"Qtde Parcelas"_s, edtQtdeParcelasEntrada);
    campo(ge, 0, 2, u"Vencto 1ª Parcela Entrada"_s, edtVctoEntrada);
    // The two instalment boxes share row 2, three columns each. The address fields after them take
    // rows 3 and 4, and the notes rows 5 and 6.
    g3->addWidget(grpEntrada, 2, 0, 1, 3);

    auto *grpLote = nomeado(new QGroupBox(u"Parcelamento Lote"_s, grpContrato), "grpParcelamentoLote");
    auto *gl = new QGridLayout(grpLote);
    edtQtdeParcelas = nomeado(new TIntegerEdt(grpLote), "edtQtdeParcelas");
    edtValParcela = nomeado(new TFloatEdt(grpLote), "edtValParcela");
    edtVctoPrimParcela = edit(grpLote, "edtVctoPrimParcela", 0, MascaraData);
    campo(gl, 0, 0, u"Qtde Parcelas"_s, edtQtdeParcelas);
    campo(gl, 0, 1, u"Valor da Parcela"_s, edtValParcela);
    campo(gl, 0, 2, u"Vencto 1ª Parcela"_s, edtVctoPrimParcela);
    g3->addWidget(grpLote, 2, 3, 1, 3);

    cbUF = nomeado(new QComboBox(grpContrato), "cbUF");
    cbCidade = nomeado(new QComboBox(grpContrato), "cbCidade");
    cbBairro = nomeado(new QComboBox(grpContrato), "cbBairro");
    cbLogradouro = nomeado(new QComboBox(grpContrato), "cbLogradouro");
    edtResidencia = edit(grpContrato, "edtResidencia", 50);
    edtCdCEP = edit(grpContrato, "edtCdCEP", 20);
    campo(g3, 3, 0, u"UF"_s, cbUF);
    campo(g3, 3, 1, u"Cidade"_s, cbCidade);
    campo(g3, 3, 2, u"Bairro"_s, cbBairro);
    campo(g3, 3, 3, u"Logradouro"_s, cbLogradouro);
    campo(g3, 3, 4, u"Nº Residência"_s, edtResidencia);
    campo(g3, 3, 5, u"CEP"_s, edtCdCEP);

    mmObs = nomeado(new QPlainTextEdit(grpContrato), "mmObs");
    mmObs->setTabChangesFocus(true);
    mmObs->setMinimumHeight(70);
    campo(g3, 5, 0, u"Observações"_s, mmObs, 4);
    auto *totais = new QVBoxLayout;
    lbVlEntrada = nomeado(new QLabel(u"..."_s, grpContrato), "lbVlEntrada");
    lbVlLote = nomeado(new QLabel(u"..."_s, grpContrato), "lbVlLote");
    for (QLabel *l : {lbVlEntrada, lbVlLote}) {
        l->setFont(destaque);
        totais->addWidget(l);
    }
    totais->addStretch(1);
    // Sits in row 6, beside the notes box, whose caption is in row 5 and which covers columns 0 to
    // 3.
    g3->addLayout(totais, 6, 4, 1, 2);
    for (int c = 0; c < 6; ++c)
        g3->setColumnStretch(c, 1);
    lay->addWidget(grpContrato);
    lay->addStretch(1);

    // Professions: the drop-down lists are wider than the combos.
    for (QComboBox *cb : {cbProfissao, cmbProfissao2})
        cb->view()->setMinimumWidth(200);

    connect(tbtMensagens, &QToolButton::clicked, this, [this] { Guard([this] { tbtMensagensClick(); }); });
    connect(btnCancelarContrato, &QToolButton::clicked, this,
            [this] { Guard([this] { btnCancelarContratoClick(); }); });
    connect(ImprimirContrato, &QAction::triggered, this,
            [this] { Guard([this] { ImprimirContratoClick(); }); });
    connect(ImprimirDistrato, &QAction::triggered, this,
            [this] { Guard([this] { ImprimirDistratoClick(); }); });
    // activated is emitted when the user picks an item, not when code moves the index, so loading
    // a contract does not trigger this handler as well.
    connect(cbQuadra, &QComboBox::activated, this, [this] { Guard([this] { cbQuadraChange(); }); });
    connect(btnProfissao, &QToolButton::clicked, this, [this] { Guard([this] { btnProfissaoClick(); }); });
    connect(btnProfissao2, &QToolButton::clicked, this, [this] { Guard([this] { btnProfissao2Click(); }); });
    connect(btnEstadoCivil, &QToolButton::clicked, this,
            [this] { Guard([this] { btnEstadoCivilClick(); }); });
    connect(btnEstadoCivil2, &QToolButton::clicked, this,
            [this] { Guard([this] { btnEstadoCivil2Click(); }); });
    resize(1000, 700);
}

TfrmCadContrato::~TfrmCadContrato() = default;

QString TfrmCadContrato::NumeroInvalido() {
    return u"Para localizar pelo Nº do contrato, digite apenas números."_s;
}

// ---- List

void TfrmCadContrato::MontaQry(bool PreencherCampos) {
    // The set of parameters differs from one search to the next, so those of the previous
    // statement are dropped before new ones are bound.
    QRY.limpaParametros();
    // The raw entry count keeps a name of its own: the window reads the defaulted one.
    QString sql =
        u"SELECT C.idContrato, C.nmCliente, C.cdCPF, formatarCPF(C.cdCPF) AS cdCPFF, C.cdRG, C.dtNascimento, "
        u"C.cdCelular, C.dsEmail, C.nrVersao, "
        "C.idProfissao, "
        "C.idEstadoCivil, C.nmCliente2, C.cdCPF2, C.cdRG2, C.dtNascimento2, C.cdCelular2, C.dsEmail2, "
        "C.idProfissao2, C.idEstadoCivil2, C.dtCadastro, C.idLote, C.vlEntrada, "
        "C.qtdParcelasEntrada AS qtdParcelasEntradaGravada, C.dtVencimentoEntrada, C.qtdParcelas, "
        "C.vlParcela, "
        "C.dtPrimeiroVencimento, C.idUF, C.idCidade, C.idBairro, C.idLogradouro, C.nnResidencia, C.cdCEP, "
        "C.dsObservacao, C.idUsuario, C.idTipoContrato, C.idTipoCobranca, C.flCancelado, C.dtCancelado, "
        "L.cdLote, L.idQuadra, Q.cdQuadra, G.dsLogradouro, "
        // An older contract may lack the count: one instalment of its down payment, none without one.
        "COALESCE(C.qtdParcelasEntrada, CASE WHEN COALESCE(C.vlEntrada, 0) = 0 THEN 0 ELSE 1 END) AS "
        "qtdParcelasEntrada, "
        "formatarCelular(C.cdCelular) AS cdCelularF "
        "FROM contrato C INNER JOIN lote L ON L.idLote = C.idLote INNER JOIN quadra Q ON Q.idQuadra = "
        "L.idQuadra "
        "INNER JOIN logradouro G ON G.idLogradouro = C.idLogradouro WHERE 1=1"_s;
    // Narrows the query to the contract in ChaveID when the base asks for a single record; the
    // text conditions below belong to the search operation.
    if (FiltraPelaChave(PreencherCampos)) {
        sql += u" AND C.idContrato = :ChaveID"_s;
        QRY.setParam(u"ChaveID"_s, TfrmCadSPBase::ChaveID);
    }
    // Each search kind binds the same parameter name, so exactly one value for it is set per
    // statement. The number is compared exactly, while name, CPF and RG use a pattern built from
    // the start of the text. For the name, the pattern is normalised to suit the search column
    // nmClienteBusca.
    if (GetOp() == TOperacao::l) {
        const QString texto = EdtTextoLocaliza->text();
        switch (cmbLocalizaPor->currentIndex()) {
        case 0:
            sql += u" AND C.idContrato = :texto"_s;
            QRY.setParam(u"texto"_s, texto.trimmed().toInt());
            break;
        case 1:
            sql += u" AND "_s + CondicaoBuscaNormalizada(u"C.nmClienteBusca"_s, u"texto"_s);
            QRY.setParam(u"texto"_s, Normalizado(PadraoInicio(texto)));
            break;
        case 2:
            sql += u" AND "_s + CondicaoBusca(u"C.cdCPF"_s, u"texto"_s);
            QRY.setParam(u"texto"_s, PadraoInicio(texto));
            break;
        case 3:
            sql += u" AND "_s + CondicaoBusca(u"C.cdRG"_s, u"texto"_s);
            QRY.setParam(u"texto"_s, PadraoInicio(texto));
            break;
        default:
            break;
        }
    }
    // The highest contract numbers come first, so when more than 100 match, the list keeps those
    // with the highest numbers.
    QRY.setSQL(sql + u" ORDER BY C.idContrato DESC"_s + Limite(100));
}

void TfrmCadContrato::btnLocalizaClick() {
    // One to nine digits: the largest, 999999999, still fits the int that MontaQry converts to,
    // whereas ten digits could overflow it. Surrounding blanks are trimmed in both places.
    static const QRegularExpression numero(u"^[0-9]{1,9}$"_s);
    if (cmbLocalizaPor->currentIndex() == 0 && !EdtTextoLocaliza->text().isEmpty() &&
        !numero.match(EdtTextoLocaliza->text().trimmed()).hasMatch()) {
        Geral->MSG_OK(NumeroInvalido());
        EdtTextoLocaliza->setFocus();
        return;
    }
    TfrmCad_SPMestreDetalhe::btnLocalizaClick();
}

void TfrmCadContrato::SetVisible() {
    TfrmCad_SPMestreDetalhe::SetVisible();
    struct TColuna {
        const char *campo, *titulo;
        int tamanho, formato;
    };
    // The field names must match the columns and aliases of MontaQry. cdCPFF and cdCelularF are
    // the formatted versions meant for reading; the input boxes take the raw cdCPF and cdCelular,
    // since their masks add the punctuation.
    static const TColuna colunas[] = {
        {"flCancelado", "Cancelado", 60, 5},
        {"idContrato", "Nº Contrato", 70, 0},
        {"nmCliente", "Cliente", 250, 0},
        {"cdCPFF", "CPF", 115, 0},
        {"cdRG", "RG", 90, 0},
        {"dtNascimento", "Nascimento", 80, 2},
        {"dtCadastro", "Cadastro", 120, 3},
        {"cdLote", "Lote", 120, 0},
        {"cdQuadra", "Quadra", 80, 0},
        {"vlEntrada", "vl. Entrada", 80, 1},
        {"dtVencimentoEntrada", "Venc. Entrada", 80, 2},
        {"qtdParcelas", "Qtd. Parcelas", 80, 0},
        {"vlParcela", "vl Parcela", 100, 1},
        {"dtPrimeiroVencimento", "1ª Parc.", 80, 2},
        {"dsLogradouro", "Logradouro", 100, 0},
        {"nnResidencia", "Residencia", 50, 0},
        {"cdCelularF", "Celular", 100, 0},
    };
    // Field names are plain ASCII, but the captions carry accents and have to be read as UTF-8.
    for (const TColuna &c : colunas)
        Geral->AdicionaColuna(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.tamanho, dbg,
                              c.formato);
}

// ---- Saving

void TfrmCadContrato::preencheProcedimento(TProcedimento &sp) {
    // Removes the punctuation the masks leave in text(), so CPF and phone reach the procedure as
    // digits: "123.456.789-09" goes as "12345678909".
    auto rn = [](const QLineEdit *e) { return Geral->RetornaNumeros(e->text()); };
    sp.set(u"@nmCliente"_s, edtCliente->text());
    sp.set(u"@cdCPF"_s, rn(edtCPF));
    sp.set(u"@cdRG"_s, edtRG->text());
    // Throws when the date is partly typed, which ends the filling before the procedure is run.
    sp.set(u"@dtNascimento"_s, dataOpcional(edtNascimento));
    // Converted without a Null case because Valida requires this date; the first instalment date
    // below relies on the same rule.
    sp.set(u"@dtCadastro"_s, dataDe(edtCadastro));
    sp.set(u"@idLote"_s, Geral->CbbChave(cbLote));
    // Passed as a money value instead of a double, so the amount keeps its exact cents.
    sp.set(u"@vlEntrada"_s, QVariant::fromValue(edtValorEntrada->Dinheiro()));
    sp.set(u"@qtdParcelasEntrada"_s, edtQtdeParcelasEntrada->Valor());
    sp.set(u"@dtVencimentoEntrada"_s, dataOpcional(edtVctoEntrada));
    sp.set(u"@qtdParcelas"_s, edtQtdeParcelas->Valor());
    sp.set(u"@vlParcela"_s, QVariant::fromValue(edtValParcela->Dinheiro()));
    sp.set(u"@dtPrimeiroVencimento"_s, dataDe(edtVctoPrimParcela));
    sp.set(u"@idLogradouro"_s, Geral->CbbChave(cbLogradouro));
    sp.set(u"@dsObservacao"_s, mmObs->toPlainText());
    sp.set(u"@idUsuario"_s, Geral->idUsuario);
    sp.set(u"@cdCelular"_s, rn(edtNumeroCelular));
    sp.set(u"@idUF"_s, Geral->CbbChave(cbUF));
    sp.set(u"@idCidade"_s, Geral->CbbChave(cbCidade));
    sp.set(u"@idBairro"_s, Geral->CbbChave(cbBairro));
    sp.set(u"@nnResidencia"_s, edtResidencia->text());
    sp.set(u"@cdCEP"_s, edtCdCEP->text());
    // Key 0 is the "no choice" item: stored as Null.
    sp.set(u"@idProfissao"_s, TGeral::RetornaNulo(Geral->CbbChave(cbProfissao)));
    sp.set(u"@idEstadoCivil"_s, TGeral::RetornaNulo(Geral->CbbChave(cbEstadoCivil)));
    sp.set(u"@dsEmail"_s, edtEmail->text());
    sp.set(u"@nmCliente2"_s, edtNmCliente2->text());
    sp.set(u"@cdCPF2"_s, rn(edtCdCPF2));
    sp.set(u"@cdRG2"_s, edtCdRG2->text());
    sp.set(u"@dtNascimento2"_s, dataOpcional(edtDtNascimento2));
    sp.set(u"@dsEmail2"_s, edtDsEmail2->text());
    sp.set(u"@cdCelular2"_s, rn(edtCdCelular2));
    sp.set(u"@idProfissao2"_s, TGeral::RetornaNulo(Geral->CbbChave(cmbProfissao2)));
    sp.set(u"@idEstadoCivil2"_s, TGeral::RetornaNulo(Geral->CbbChave(cmbEstadoCivil2)));
    sp.set(u"@idTipoContrato"_s, Geral->CbbChave(cbTipoContrato));
    sp.set(u"@idTipoCobranca"_s, Geral->CbbChave(cbTIpoCobranca));
}

void TfrmCadContrato::SetInsert() {
    preencheProcedimento(SPI);
}

void TfrmCadContrato::SetUpdate() {
    // The key is the one parameter the update sets in addition to those it shares with the insert.
    // A new contract field therefore goes into preencheProcedimento, where both procedures receive
    // it.
    SPU.set(u"@idContrato"_s, TfrmCadSPBase::ChaveID);
    preencheProcedimento(SPU);
}

void TfrmCadContrato::SetDelete() {
    SPD.set(u"@idContrato"_s, TfrmCadSPBase::ChaveID);
}

void TfrmCadContrato::SetKey() {
    // The insert procedure returns the new contract's number in @idContrato; from here on the
    // window refers to the saved contract by it.
    TfrmCadSPBase::ChaveID = SPI.get(u"@idContrato"_s).toInt();
}

// ---- Showing a contract

void TfrmCadContrato::posiciona(QComboBox *cb, int chave) {
    // Silences the combo for the duration of this call, so that placing an item by key does not
    // look like a choice to whoever listens to it.
    const QSignalBlocker bloqueio(cb);
    cb->setCurrentIndex(Geral->RetornaIndexComboBox(cb, chave));
}

// The lot total is the instalment in cents times the number of instalments, in integers, so no
// rounding creeps in: 350.75 times 120 is 35075 * 120 = 4209000 cents, or 42,090.00. The down
// payment is shown as it stands, not multiplied by its own instalment count.
void TfrmCadContrato::atualizaTotais() {
    const Dinheiro entrada = edtValorEntrada->Dinheiro();
    const Dinheiro lote =
        Dinheiro::centavos(edtValParcela->Dinheiro().emCentavos() * edtQtdeParcelas->Valor());
    lbVlEntrada->setText(u"Entrada: R$ "_s + entrada.formatado());
    lbVlLote->setText(u"Lote: R$ "_s + lote.formatado());
}

// Fills the data page from the current row of QRY; with no row the page is left untouched. The
// order matters around the lot, and the message board comes last, once the page is complete.
void TfrmCadContrato::SetFields() {
    if (!TemRegistros())
        return;
    auto f = [this](const char *nome) { return QRY.FieldByName(QString::fromLatin1(nome)); };
    TfrmCadSPBase::ChaveID = f("idContrato").AsInteger();
    edtCliente->setText(f("nmCliente").AsString().trimmed());
    edtCPF->setText(f("cdCPF").AsString().trimmed());
    edtRG->setText(f("cdRG").AsString().trimmed());
    edtNumeroCelular->setText(f("cdCelular").AsString().trimmed());
    // Stored before MontaLotes runs, because that method adds this lot to the list even if it is
    // already sold. Otherwise a saved contract's lot would usually be missing from the combo.
    idLote = f("idLote").AsInteger();
    mostraData(edtNascimento, f("dtNascimento"));
    mostraData(edtCadastro, f("dtCadastro"));
    // The block has to be placed first, since MontaLotes reads it to choose the lots; the lot can
    // be placed only after the list was rebuilt.
    posiciona(cbQuadra, f("idQuadra").AsInteger());
    MontaLotes();
    posiciona(cbLote, idLote);
    edtValorEntrada->setDinheiro(f("vlEntrada").AsDinheiro());
    edtQtdeParcelasEntrada->setValor(f("qtdParcelasEntrada").AsInteger());
    mostraData(edtVctoEntrada, f("dtVencimentoEntrada"));
    edtQtdeParcelas->setValor(f("qtdParcelas").AsInteger());
    edtValParcela->setDinheiro(f("vlParcela").AsDinheiro());
    mostraData(edtVctoPrimParcela, f("dtPrimeiroVencimento"));
    edtResidencia->setText(f("nnResidencia").AsString().trimmed());
    mmObs->setPlainText(f("dsObservacao").AsString());
    // Kept for the time when the data page is in use; canceladoAtual and tbtGravaClick consult it.
    flCancelado = f("flCancelado").AsBoolean();
    posiciona(cbUF, f("idUF").AsInteger());
    posiciona(cbCidade, f("idCidade").AsInteger());
    posiciona(cbBairro, f("idBairro").AsInteger());
    posiciona(cbLogradouro, f("idLogradouro").AsInteger());
    edtCdCEP->setText(f("cdCEP").AsString().trimmed());
    posiciona(cbProfissao, f("idProfissao").AsInteger());
    posiciona(cbEstadoCivil, f("idEstadoCivil").AsInteger());
    edtEmail->setText(f("dsEmail").AsString().trimmed());
    edtNmCliente2->setText(f("nmCliente2").AsString().trimmed());
    edtCdRG2->setText(f("cdRG2").AsString().trimmed());
    edtCdCPF2->setText(f("cdCPF2").AsString().trimmed());
    mostraData(edtDtNascimento2, f("dtNascimento2"));
    edtCdCelular2->setText(f("cdCelular2").AsString().trimmed());
    edtDsEmail2->setText(f("dsEmail2").AsString().trimmed());
    posiciona(cmbProfissao2, f("idProfissao2").AsInteger());
    posiciona(cmbEstadoCivil2, f("idEstadoCivil2").AsInteger());
    posiciona(cbTipoContrato, f("idTipoContrato").AsInteger());
    posiciona(cbTIpoCobranca, f("idTipoCobranca").AsInteger());
    lblNContrato->setText(u"Contrato Nº "_s + QString::number(TfrmCadSPBase::ChaveID));
    atualizaTotais();
    // Sent after the key and the inputs are in place, so a listener that looks at the window finds
    // the new contract there.
    emit contratoMostrado(TfrmCadSPBase::ChaveID);
    mostraMensagens(TfrmCadSPBase::ChaveID, false);
}

// With sempre false the messages are loaded first and the board stays closed when there are none,
// which suits the automatic call from SetFields. With sempre true, as from the toolbar button, the
// board opens even if empty.
void TfrmCadContrato::mostraMensagens(int contrato, bool sempre) {
    TfrmMensagens frm;
    frm.idContrato = contrato;
    frm.CentralizaSobre(this);
    if (!sempre) {
        frm.MontaMensagens();
        if (!frm.TemMensagens())
            return;
    }
    frm.ShowModal();
}

// ---- Handlers

void TfrmCadContrato::FormShow() {
    TfrmCad_SPMestreDetalhe::FormShow();
    // Blocks are loaded before lots, and state, city, district and street from the widest to the
    // narrowest, because each of those loaders reads the choice in the combo before it.
    MontaQuadras();
    MontaLotes();
    MontaEstados();
    MontaCidades();
    MontaBairros();
    MontaLogradouros();
    MontaProfissoes();
    MontaEstadosCivis();
    MontaTiposContrato();
    MontaTiposCobranca();
}

// Tells whether the contract the user is pointing at is cancelled. While browsing on the list page
// that is the current row, which may differ from the contract last loaded into the data page;
// elsewhere the flag kept by SetFields answers.
bool TfrmCadContrato::canceladoAtual() const {
    if (GetOp() == TOperacao::b && TemRegistros() && PGC->currentWidget() == tbsLista)
        return QRY.FieldByName(u"flCancelado"_s).AsBoolean();
    return flCancelado;
}

void TfrmCadContrato::tbtIncluiClick() {
    pgcDados->setCurrentIndex(0);
    TfrmCad_SPMestreDetalhe::tbtIncluiClick();
    // Nothing of the contract on display is forgotten unless the insert really began.
    if (NaoInclui || GetOp() != TOperacao::i)
        return;
    // With the key, lot and cancelled flag reset, nothing of the former contract can reach the new
    // one: MontaLotes at the end no longer adds its lot, and tbtGravaClick no longer sees it as
    // cancelled.
    TfrmCadSPBase::ChaveID = 0;
    idLote = 0;
    flCancelado = false;
    emit contratoLimpo();
    // Taken from the server's clock, so the suggested registration date does not depend on the
    // workstation's.
    edtCadastro->setText(Geral->DataServidor().date().toString(u"dd/MM/yyyy"_s));
    mmObs->setPlainText(Geral->Config().ObservacaoContrato);
    lbVlEntrada->setText(u"..."_s);
    lbVlLote->setText(u"..."_s);
    lblNContrato->setText(u"Contrato Nº "_s);
    MontaLotes();
}

void TfrmCadContrato::tbtAlteraClick() {
    // Asked before the base starts the edit, so a refusal leaves the window in the state it was
    // in.
    if (canceladoAtual()) {
        Geral->MSG_OK(u"Não é possível alterar um contrato cancelado."_s);
        return;
    }
    TfrmCad_SPMestreDetalhe::tbtAlteraClick();
}

void TfrmCadContrato::tbtExcluiClick() {
    if (canceladoAtual()) {
        Geral->MSG_OK(u"Não é possível excluir um contrato cancelado."_s);
        return;
    }
    TfrmCad_SPMestreDetalhe::tbtExcluiClick();
}

// Runs the checks in the order of the table and stops at the first failure, showing its message
// and focusing its input. A new rule is a new row; its place decides which message the user meets
// first.
bool TfrmCadContrato::Valida() {
    struct TCheca {
        std::function<bool()> falhou;
        QWidget *foco;
        const char *mensagem;
    };
    // The second argument makes the date compulsory: true also rejects an empty box, while false
    // in the next lambda lets an empty one through.
    auto dataInvalida = [](const QLineEdit *e) { return !Geral->VerificaData(e->text(), true); };
    // An optional date typed in part or impossible (31/02): named here, not met by the save.
    auto digitadaInvalida = [](const QLineEdit *e) { return !Geral->VerificaData(e->text(), false); };
    // Read once and used by all the down payment rows. An amount of 1000 needs a count of at least
    // 1 and a valid due date; an amount of 0 needs a count of 0, so 0 with 3 instalments is
    // refused.
    const double entrada = edtValorEntrada->Valor();
    // Index 0 of the combos tested here is the default caption and -1 an empty combo, hence the
    // "<= 0" tests. The lambdas capture local variables by reference, which holds because they are
    // called before this method returns.
    const TCheca checagens[] = {
        {[this] { return !Geral->CheckCPF(Geral->RetornaNumeros(edtCPF->text())); }, edtCPF,
         "O número do CPF é inválido!"},
        {[this] { return edtCliente->text().trimmed().isEmpty(); }, edtCliente, "Digite o nome do cliente!"},
        {[this] { return edtRG->text().trimmed().isEmpty(); }, edtRG, "Digite o nome RG do cliente!"},
        {[&] { return digitadaInvalida(edtNascimento); }, edtNascimento,
         "A data de nascimento do cliente 1 é inválida!"},
        {[this] { return cbLote->currentIndex() <= 0; }, cbLote, "Selecione um lote!"},
        {[&] { return dataInvalida(edtCadastro); }, edtCadastro, "Digite a data de cadastro!"},
        {[&] { return digitadaInvalida(edtDtNascimento2); }, edtDtNascimento2,
         "A data de nascimento do cliente 2 é inválida!"},
        {[this] { return edtQtdeParcelas->Valor() <= 0; }, edtQtdeParcelas,
         "Digite a quantidade de parcelas!"},
        {[this] { return edtValParcela->Valor() <= 0; }, edtValParcela, "Digite o Valor da Parcela!"},
        {[&] { return entrada < 0; }, edtValorEntrada, "O valor da Entrada Não Pode Ser Negativo!"},
        // A down payment is billed in at least one instalment from a valid date; none without one.
        {[&] { return entrada > 0 && edtQtdeParcelasEntrada->Valor() < 1; }, edtQtdeParcelasEntrada,
         "Digite a quantidade de parcelas da entrada!"},
        {[&] { return entrada > 0 && dataInvalida(edtVctoEntrada); }, edtVctoEntrada,
         "Digite a data de vencimento da primeira parcela da entrada!"},
        {[&] { return digitadaInvalida(edtVctoEntrada); }, edtVctoEntrada,
         "A data de vencimento da primeira parcela da entrada é inválida!"},
        {[&] { return entrada == 0 && edtQtdeParcelasEntrada->Valor() != 0; }, edtQtdeParcelasEntrada,
         "Sem valor de entrada, a quantidade de parcelas da entrada deve ser 0!"},
        {[&] { return dataInvalida(edtVctoPrimParcela); }, edtVctoPrimParcela,
         "Digite a data de vencimento da primeira parcela!"},
        {[this] { return edtResidencia->text().trimmed().isEmpty(); }, edtResidencia,
         "Digite o endereço de residência do cliente!"},
        {[this] { return cbLogradouro->currentIndex() <= 0; }, cbLogradouro, "Selecione um logradouro!"},
        {[this] { return cbTipoContrato->currentIndex() <= 0; }, cbTipoContrato,
         "Selecione o Tipo de Contrato!"},
        {[this] { return cbTIpoCobranca->currentIndex() <= 0; }, cbTIpoCobranca,
         "Selecione o Tipo de Cobrança!"},
    };
    for (const TCheca &c : checagens)
        if (c.falhou()) {
            Geral->MSG_OK(QString::fromUtf8(c.mensagem));
            c.foco->setFocus();
            return false;
        }
    return true;
}

void TfrmCadContrato::tbtGravaClick() {
    // Read before anything else: outside an insert or update there are no inputs to check, and the
    // base handles the click alone.
    const TOperacao op = GetOp();
    if (op != TOperacao::i && op != TOperacao::u) {
        TfrmCad_SPMestreDetalhe::tbtGravaClick();
        return;
    }
    if (flCancelado) {
        Geral->MSG_OK(u"Não é possível alterar um contrato cancelado."_s);
        return;
    }
    // Brings the page with the inputs forward, so that the field Valida focuses is visible.
    pgcDados->setCurrentIndex(0);
    if (!Valida())
        return;
    Grava();
}

void TfrmCadContrato::Grava() {
    // The base keeps a refused insert or update (a lot sold meanwhile) editing what was typed.
    TfrmCad_SPMestreDetalhe::tbtGravaClick();
    // Back in browse mode means the save went through, and the page is filled again from the row.
    // While the operation is still insert or update the save was refused, and refilling would wipe
    // what the user typed.
    if (GetOp() == TOperacao::b && !Secundaria)
        SetFields();
}

void TfrmCadContrato::dbgDblClick() {
    pgcDados->setCurrentIndex(0);
    TfrmCad_SPMestreDetalhe::dbgDblClick();
}

void TfrmCadContrato::tbtMensagensClick() {
    if (!TemRegistros())
        return;
    // Takes the contract from the current row of the query, not from ChaveID.
    mostraMensagens(QRY.FieldByName(u"idContrato"_s).AsInteger(), true);
}

void TfrmCadContrato::cbQuadraChange() {
    MontaLotes();
}

// ---- Loaders

int TfrmCadContrato::chaveEscolhida(const QComboBox *cb) const {
    // Item 0 is the default caption, so it and an empty combo both count as no choice and give 0,
    // which the loaders read as "no parent selected".
    return cb->currentIndex() > 0 ? Geral->CbbChave(cb) : 0;
}

// Common path of the combo loaders. They all share qryDiversos, so it is closed and its parameters
// cleared before the new statement; a value left from the previous loader would not belong to this
// one. The default caption in padrao becomes the first item, which chaveEscolhida and Valida count
// on.
void TfrmCadContrato::montaCombo(QComboBox *cb, const QString &padrao, const QString &sql,
                                 const QString &chave, const QString &texto, const QVariantHash &parametros) {
    qryDiversos.Close();
    qryDiversos.limpaParametros();
    qryDiversos.setSQL(sql);
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        qryDiversos.setParam(it.key(), it.value());
    Geral->MontaCbb(padrao, chave, texto, cb, qryDiversos, true);
}

void TfrmCadContrato::MontaQuadras() {
    montaCombo(cbQuadra, u"- QUADRA -"_s, u"SELECT idQuadra, cdQuadra FROM quadra ORDER BY cdQuadra"_s,
               u"idQuadra"_s, u"cdQuadra"_s);
}

void TfrmCadContrato::MontaLotes() {
    // The block's unsold lots, plus the contract's own lot whatever its block or sold flag. The
    // area is written with two decimals whatever the database keeps.
    const QString select =
        u"SELECT L.idLote, L.cdLote, L.cdLote || ' - ' || %1 || 'm²' AS dsLote, "
        "L.idQuadra, Q.cdQuadra FROM lote L INNER JOIN quadra Q ON Q.idQuadra = L.idQuadra "_s.arg(
            duasCasas(u"L.mLote"_s));
    // With no block chosen the parameter is 0, so this half brings only lots whose block key is 0.
    QString sql = select + u"WHERE L.flVendido = 0 AND L.idQuadra = :idQuadra"_s;
    QVariantHash p{{u"idQuadra"_s, chaveEscolhida(cbQuadra)}};
    // UNION drops duplicate rows, so a contract's own lot that is also unsold in the chosen block
    // appears once. The parameter is added together with the text that uses it.
    if (idLote > 0) {
        sql += u" UNION "_s + select + u"WHERE L.idLote = :idLote"_s;
        p.insert(u"idLote"_s, idLote);
    }
    // By block, then "2" before "10".
    sql = u"SELECT * FROM ("_s + sql + u") X ORDER BY X.cdQuadra, "_s +
          DialetoSQL::ordemNatural(qryDiversos.Connection()->postgresql(), u"X.cdLote"_s) + u", X.idLote"_s;
    montaCombo(cbLote, u"- LOTE -"_s, sql, u"idLote"_s, u"dsLote"_s, p);
    // The area as areas are shown: "1.250,50m²" (SQL writes "1250.50").
    static const QRegularExpression area(u"(-?\\d+)\\.(\\d{2})m²$"_s);
    // Rewrites the captions after loading, leaving the keys alone: "12 - 1250.50m²" becomes "12 -
    // 1.250,50m²". The pattern is anchored at the end, so a number inside the lot's own code is
    // not touched, and the default caption does not match and is skipped.
    for (int i = 0; i < cbLote->count(); ++i) {
        QString t = cbLote->itemText(i);
        const QRegularExpressionMatch m = area.match(t);
        if (!m.hasMatch())
            continue;
        t.replace(m.capturedStart(), m.capturedLength(),
                  Formatacao::agrupaMilhar(m.captured(1) + QLatin1Char(',') + m.captured(2)) + u"m²"_s);
        cbLote->setItemText(i, t);
    }
}

void TfrmCadContrato::MontaEstados() {
    montaCombo(cbUF, u"- ESTADO -"_s, u"SELECT idEstado, sgEstado FROM estado LIMIT 100"_s, u"idEstado"_s,
               u"sgEstado"_s);
}

void TfrmCadContrato::MontaCidades() {
    // With a state chosen the list is limited to its cities; without one all cities are loaded and
    // no parameter is bound. Districts and streets follow the same scheme with their own parent.
    const int uf = chaveEscolhida(cbUF);
    montaCombo(cbCidade, u"- CIDADE -"_s,
               uf > 0 ? u"SELECT idCidade, nmCidade FROM cidade WHERE idEstado = :pai"_s
                      : u"SELECT idCidade, nmCidade FROM cidade"_s,
               u"idCidade"_s, u"nmCidade"_s, uf > 0 ? QVariantHash{{u"pai"_s, uf}} : QVariantHash{});
}

void TfrmCadContrato::MontaBairros() {
    const int cidade = chaveEscolhida(cbCidade);
    montaCombo(cbBairro, u"- BAIRRO -"_s,
               cidade > 0 ? u"SELECT idBairro, nmBairro FROM bairro WHERE idCidade = :pai"_s
                          : u"SELECT idBairro, nmBairro FROM bairro"_s,
               u"idBairro"_s, u"nmBairro"_s, cidade > 0 ? QVariantHash{{u"pai"_s, cidade}} : QVariantHash{});
}

void TfrmCadContrato::MontaLogradouros() {
    const int bairro = chaveEscolhida(cbBairro);
    montaCombo(
        cbLogradouro, u"- LOGRADOURO -"_s,
        bairro > 0 ? u"SELECT idLogradouro, dsLogradouro, cdCEP FROM logradouro WHERE idBairro = :pai"_s
                   : u"SELECT idLogradouro, dsLogradouro, cdCEP FROM logradouro"_s,
        u"idLogradouro"_s, u"dsLogradouro"_s, bairro > 0 ? QVariantHash{{u"pai"_s, bairro}} : QVariantHash{});
}

// Professions and marital statuses start on a "no choice" item (key 0, stored as Null).
void TfrmCadContrato::MontaProfissoes() {
    const QString sql =
        u"SELECT idProfissao, nmProfissao FROM dbCorporativo.tbgProfissao ORDER BY nmProfissao"_s;
    // Both buyers get the same list, each combo running the query for itself.
    for (QComboBox *cb : {cbProfissao, cmbProfissao2})
        montaCombo(cb, u"- PROFISSÃO -"_s, sql, u"idProfissao"_s, u"nmProfissao"_s);
}

void TfrmCadContrato::MontaEstadosCivis() {
    const QString sql =
        u"SELECT idEstadoCivil, dsEstadoCivil FROM dbCorporativo.tbgEstadoCivil ORDER BY dsEstadoCivil"_s;
    for (QComboBox *cb : {cbEstadoCivil, cmbEstadoCivil2})
        montaCombo(cb, u"- ESTADO CIVIL -"_s, sql, u"idEstadoCivil"_s, u"dsEstadoCivil"_s);
}

void TfrmCadContrato::MontaTiposContrato() {
    montaCombo(cbTipoContrato, u"- SEM INFORMAÇÃO"_s,
               u"SELECT idTipoContrato, nmTipoContrato FROM TipoContrato ORDER BY nmTipoContrato"_s,
               u"idTipoContrato"_s, u"nmTipoContrato"_s);
}

void TfrmCadContrato::MontaTiposCobranca() {
    montaCombo(cbTIpoCobranca, u"- SEM INFORMAÇÃO"_s,
               u"SELECT idTipoCobranca, nmTipoCobranca FROM TipoCobranca ORDER BY nmTipoCobranca"_s,
               u"idTipoCobranca"_s, u"nmTipoCobranca"_s);
}

// ---- Pickers

void TfrmCadContrato::escolhe(QComboBox *alvo, bool profissao) {
    // The pick list lives for one choice.
    TfrmMontaListBox frm;
    frm.lblTitulo->setText(profissao ? u"SELECIONE UMA PROFISSÃO"_s : u"SELECIONE UM ESTADO CIVIL"_s);
    frm.flFilterQry = true;
    // These names must match the columns of the statement set below; the key field is used again
    // to read the choice.
    frm.CampoChave = profissao ? u"idProfissao"_s : u"idEstadoCivil"_s;
    frm.CampoString = profissao ? u"nmProfissao"_s : u"dsEstadoCivil"_s;
    frm.qryDados.Close();
    frm.qryDados.setSQL(
        profissao ? u"SELECT idProfissao, nmProfissao FROM dbCorporativo.tbgProfissao ORDER BY nmProfissao"_s
                  : u"SELECT idEstadoCivil, dsEstadoCivil FROM dbCorporativo.tbgEstadoCivil "
                    "ORDER BY dsEstadoCivil"_s);
    Geral->MontaListBox(frm.CampoChave, frm.CampoString, frm.lsbLista, frm.qryDados, false);
    // Any other way of closing the list leaves the combo as it was.
    if (frm.ShowModal() != ModalResult::mrOk)
        return;
    // The key comes from the row the list's query stands on when the window closes. The combo was
    // loaded from the same table, so the key is normally found there.
    posiciona(alvo, frm.qryDados.FieldByName(frm.CampoChave).AsInteger());
}

void TfrmCadContrato::btnProfissaoClick() {
    escolhe(cbProfissao, true);
}
void TfrmCadContrato::btnProfissao2Click() {
    escolhe(cmbProfissao2, true);
}
void TfrmCadContrato::btnEstadoCivilClick() {
    escolhe(cbEstadoCivil, false);
}
void TfrmCadContrato::btnEstadoCivil2Click() {
    escolhe(cmbEstadoCivil2, false);
}

// ---- Cancellation and the contract documents

void TfrmCadContrato::btnCancelarContratoClick() {
    // The contract of the data page, with its state as the database holds it now, not as the list
    // read it: the key and the state must name the same contract.
    const int id = TfrmCadSPBase::ChaveID;
    // A search that found nothing leaves no contract in the window, whatever the key still holds.
    if (GetOp() == TOperacao::i) {
        Geral->MSG_OK(u"Um novo contrato está sendo incluído: grave-o ou cancele a inclusão antes de "
                      "cancelar um contrato."_s);
        return;
    }
    if (GetOp() == TOperacao::u) {
        Geral->MSG_OK(u"O contrato está sendo alterado: grave ou cancele a alteração antes de cancelá-lo."_s);
        return;
    }
    if (GetOp() != TOperacao::b || !TemRegistros())
        return;
    // Key 0 is what tbtIncluiClick leaves, and means no stored contract is on the data page.
    if (id <= 0) {
        Geral->MSG_OK(u"Abra o contrato na aba Dados para cancelá-lo."_s);
        return;
    }
    // Reads the flag anew from the table, since the row in QRY may be older than a cancellation
    // made elsewhere.
    TConsulta q(&DM->ADOConnectionVarzelonte,
                u"SELECT flCancelado, nmCliente FROM contrato WHERE idContrato = :id"_s);
    q.setParam(u"id"_s, id);
    Geral->AbreConexao(q);
    if (q.IsEmpty())
        return;
    if (q.FieldByName(u"flCancelado"_s).AsBoolean()) {
        Geral->MSG_OK(u"Operação não permitida. O contrato está cancelado."_s);
        return;
    }
    // The number is put in before the name, so the name is inserted last and its characters are
    // not searched for further markers. Anything but a clear yes ends here with nothing written.
    if (Geral->MSG_SIM_NAO(u"Deseja Realmente Cancelar o Contrato %1 - %2?"_s.arg(id).arg(
            q.FieldByName(u"nmCliente"_s).AsString().trimmed())) != Resultado::Sim)
        return;
    // The procedure runs inside a transaction of the main connection; a false result means it did
    // not go through, and the handler has shown the error.
    if (!Geral->GravaEmTransacao(
            DM->ADOConnectionVarzelonte,
            [&] {
                // The procedure object is reused for each cancellation, so values from an earlier
                // one are cleared first.
                SPU_Distrato.limpaValores();
                SPU_Distrato.set(u"@idContrato"_s, id);
                SPU_Distrato.set(u"@idUsuario"_s, Geral->idUsuario);
                SPU_Distrato.ExecProc();
            },
            [](const Exception &e) {
                Geral->MSG_OK(u"Erro ao Cancelar Contrato\n"_s + e.Message(), true);
            })) {
        // Another workstation may have cancelled it meanwhile: the window shows it as it is now.
        RecarregaAposGravar();
        if (TemRegistros())
            SetFields();
        return;
    }
    Geral->MSG_OK(u"Contrato cancelado com sucesso!"_s);
    // The tabs and the print menu see the cancelled contract at once.
    RecarregaAposGravar();
    if (TemRegistros())
        SetFields();
    // Asked after the reload on purpose: ImprimirDistratoClick reads flCancelado from QRY and
    // would refuse the contract as active if the row were still the old one.
    if (Geral->MSG_SIM_NAO(u"Deseja Imprimir o Distrato do Contrato Agora?"_s) == Resultado::Sim)
        ImprimirDistratoClick();
}

void TfrmCadContrato::MontaImpressaoContrato(bool distrato) {
    DadosImpressao.monta(QRY.FieldByName(u"idContrato"_s).AsInteger(), distrato);
}

void TfrmCadContrato::imprimeDocumento(bool distrato) {
    // The data is collected first, from the current row's contract, and handed to the report
    // further down as the dataset "contrato".
    MontaImpressaoContrato(distrato);
    TRelatorio rel;
    // The dialogs are replaced only when m_dialogos is set; otherwise the report keeps its own.
    if (m_dialogos)
        rel.setDialogos(m_dialogos);
    rel.carrega(TGeralRelatorios::PastaRelatorios() +
                (distrato ? u"DistratoVarzelonte.fr3"_s : u"ContratoVarzelonte.fr3"_s));
    if (distrato) {
        // The agreement and its receipt.
        rel.mostraPagina(1, true);
        rel.mostraPagina(2, true);
    }
    rel.setDataset(u"contrato"_s, DadosImpressao.campos, DadosImpressao.linhas);
    rel.setVariavel(u"Copyright"_s, Geral->Copyright);
    rel.preview(this);
}

void TfrmCadContrato::ImprimirContratoClick() {
    if (!TemRegistros())
        return;
    // The mirror of the check in ImprimirDistratoClick: an active contract prints its contract, a
    // cancelled one its cancellation agreement.
    if (QRY.FieldByName(u"flCancelado"_s).AsBoolean()) {
        Geral->MSG_OK(u"Operação não permitida. O contrato está cancelado."_s);
        return;
    }
    try {
        // Failures in loading the data, the layout or the preview that arrive as Exception end in
        // one message, and the window stays usable.
        imprimeDocumento(false);
    } catch (const Exception &) {
        Geral->MSG_OK(u"Erro ao imprimir contrato!"_s, true);
    }
}

void TfrmCadContrato::ImprimirDistratoClick() {
    if (!TemRegistros())
        return;
    // Reads the flag of the current row, so after a cancellation the row must have been reloaded
    // before this is called.
    if (!QRY.FieldByName(u"flCancelado"_s).AsBoolean()) {
        Geral->MSG_OK(u"Operação não permitida. O contrato está Ativo."_s);
        return;
    }
    try {
        imprimeDocumento(true);
    } catch (const Exception &) {
        Geral->MSG_OK(u"Erro ao imprimir distrato!"_s, true);
    }
}

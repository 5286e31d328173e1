/*
 * Builds the program's main window on top of a generic one, adding menus, toolbar buttons and a
 * help button and hiding inherited items that are not used here. Menu and button signals run their
 * handlers through Guard, and most handlers just open a window through Geral. A timer periodically
 * queries for a mandatory version. It is stopped around login, password change and the new-version
 * window, and activation starts it only when the user comes from another of the program's own
 * windows. The login window hands over its connections, which this window then owns.
 */
#include "ufrmPrincipal.h"

#include "ufrmAdiantamentoParcela.h"
#include "ufrmBaixa.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmCadBairro.h"
#include "ufrmCadCidade.h"
#include "ufrmCadContrato.h"
#include "ufrmCadEstado.h"
#include "ufrmCadLogradouro.h"
#include "ufrmCadLote.h"
#include "ufrmCadQuadra.h"
#include "ufrmCadTipoCobranca.h"
#include "ufrmCadTipoContrato.h"
#include "ufrmCadUsuario.h"
#include "ufrmEstornarFaturas.h"
#include "ufrmEstornoFaturas.h"
#include "ufrmImpCarne.h"
#include "ufrmImpDespesasImobiliaria.h"
#include "ufrmImpInadimplencia.h"
#include "ufrmImpLote.h"
#include "ufrmReajustesParcelas.h"

#include "Aplicacao.h"
#include "Atualizacoes.h"
#include "uDM.h"
#include "ufrmAlteraSenha.h"
#include "ufrmBoasVindas.h"
#include "ufrmNovasAtualizacoes.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;

// Set by the constructor and cleared by the destructor, so it is null while no main window exists.
TfrmPrincipal *frmPrincipal = nullptr;

namespace {
// The menu owns the returned action. The object name lets code find it with findChild, and a tag
// of 0 means that no tag is set.
QAction *item(QMenu *menu, const char *nome, const QString &texto, int tag = 0) {
    QAction *a = menu->addAction(texto);
    a->setObjectName(QString::fromLatin1(nome));
    if (tag != 0)
        TGeral::setTag(a, tag);
    return a;
}

// A submenu: its item (the menu action) carries the same name as the menu.
QMenu *submenu(QWidget *pai, const char *nome, const QString &texto) {
    // The parent here only gives ownership. The menu does not appear until the caller adds it with
    // addMenu or insertMenu.
    auto *m = new QMenu(texto, pai);
    m->setObjectName(QString::fromLatin1(nome));
    m->menuAction()->setObjectName(QString::fromLatin1(nome));
    return m;
}

// One text serves as both label and tooltip. The caller still has to add the button to the
// toolbar.
QToolButton *botao(QWidget *pai, const char *nome, const QString &texto, QStyle::StandardPixmap icone) {
    auto *b = new QToolButton(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(texto);
    b->setToolTip(texto);
    b->setIcon(pai->style()->standardIcon(icone));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setMinimumSize(96, 66);
    b->setIconSize(QSize(32, 32));
    return b;
}
} // namespace

// DM must already point to a live data module, because the query is bound to its connection in the
// initializer list. The timer is only prepared here and does not start yet. montaMenus() must run
// before ajustaHerdados(), which adjusts the inherited menus once the new ones are in place.
TfrmPrincipal::TfrmPrincipal(TDependencias dep, QWidget *parent)
    : TfrmPrincipalPai(std::move(dep), parent), qryAtualizacoes(&DM->ADOConnection1) {
    frmPrincipal = this;
    qryAtualizacoes.setNome(u"qryAtualizacoes"_s);
    tmrVersoes = new QTimer(this);
    tmrVersoes->setObjectName(u"tmrVersoes"_s);
    // The interval is in milliseconds: 2,000,000 is 2,000 seconds, a little over 33 minutes.
    tmrVersoes->setInterval(2000000);
    connect(tmrVersoes, &QTimer::timeout, this, [this] { Guard([this] { tmrVersoesTimer(); }); });
    TGeral::setTag(MNU, -1);
    montaMenus();
    montaBarra();
    ajustaHerdados();
}

TfrmPrincipal::~TfrmPrincipal() {
    // Clears the global only when it still refers to this object, so the pointer to a window
    // created later is kept.
    if (frmPrincipal == this)
        frmPrincipal = nullptr;
    // m_conexoes is destroyed after this body, which would leave Geral->Conexao dangling if it
    // pointed to one of its entries. A connection owned elsewhere matches no entry and is left
    // alone.
    if (Geral)
        for (const auto &c : m_conexoes)
            if (Geral->Conexao == c.get())
                Geral->Conexao = nullptr;
}

// Creates the menus first, inserts them into the menu bar, and connects the actions last, when all
// of them exist. Each top-level menu is inserted before the same anchor, Janela1, so they appear
// in the order of the list. A new item needs both an item() call and a liga() call to react to a
// click.
void TfrmPrincipal::montaMenus() {
    Cadastro1 = submenu(MNU, "Cadastro1", u"&Cadastro"_s);
    Locais1 = submenu(Cadastro1, "Locais1", u"&Locais"_s);
    Cadastro1->addMenu(Locais1);
    Logradouro1 = item(Locais1, "Logradouro1", u"&Logradouro"_s);
    Bairro1 = item(Locais1, "Bairro1", u"&Bairro"_s);
    Cidade1 = item(Locais1, "Cidade1", u"&Cidade"_s);
    Estado1 = item(Locais1, "Estado1", u"&Estado"_s);
    Usurio1 = item(Cadastro1, "Usurio1", u"&Usuário"_s);
    // The item is hidden but still created and connected, so its handler works if the item is
    // shown again.
    Usurio1->setVisible(false);
    CadastrodeQuadra1 = item(Cadastro1, "CadastrodeQuadra1", u"Cadastro de &Quadra"_s);
    CadastrodeLote1 = item(Cadastro1, "CadastrodeLote1", u"Cadastro de L&ote"_s);
    abelasGerais1 = submenu(Cadastro1, "abelasGerais1", u"&Dados Gerais"_s);
    Cadastro1->addMenu(abelasGerais1);
    ipodeContrato1 = item(abelasGerais1, "ipodeContrato1", u"Tipo de &Contrato"_s, 28000000);
    ipodeCobrana1 = item(abelasGerais1, "ipodeCobrana1", u"Tipo de Co&brança"_s, 28000001);

    fsd1 = submenu(MNU, "fsd1", u"&Ferramentas"_s);
    ReajusteAnualParcelas1 =
        item(fsd1, "ReajusteAnualParcelas1", u"&Reajuste Anual das Parcelas"_s, 28000002);
    AdiantamentoParcela1 = item(fsd1, "AdiantamentoParcela1", u"&Adiantamento Parcela"_s, 28000003);

    Auditoria1 = submenu(MNU, "Auditoria1", u"&Auditoria"_s);
    // This item and EstornodeFatura1 in the printing menu have nearly the same name and text but
    // open different windows.
    EstornodeFaturas1 = item(Auditoria1, "EstornodeFaturas1", u"&Estorno de Faturas"_s);

    Impresso1 = submenu(MNU, "Impresso1", u"&Impressão"_s);
    Baixa1 = item(Impresso1, "Baixa1", u"&Caixa Analítico"_s);
    Inad1 = item(Impresso1, "Inad1", u"&Inadimplência"_s);
    EstornodeFatura1 = item(Impresso1, "EstornodeFatura1", u"&Estorno de Fatura"_s);
    Financeiro1 = submenu(Impresso1, "Financeiro1", u"&Financeiro"_s);
    Impresso1->addMenu(Financeiro1);
    HonorriosImobiliria1 = item(Financeiro1, "HonorriosImobiliria1", u"&Honorários Imobiliária"_s, 28000004);
    // Separators are actions too, so this one gets an object name like the other items.
    N2 = Financeiro1->addSeparator();
    N2->setObjectName(u"N2"_s);
    Lotes1 = item(Financeiro1, "Lotes1", u"&Lotes"_s, 28000011);

    // Between the base's "Programa" and its "Janela" and "Ajuda".
    for (QMenu *m : {Cadastro1, fsd1, Auditoria1, Impresso1})
        MNU->insertMenu(Janela1->menuAction(), m);

    pmAcordos = new QMenu(this);
    pmAcordos->setObjectName(u"pmAcordos"_s);
    MenuItem1 = item(pmAcordos, "MenuItem1", u"&Cadastrar Novo Acordo"_s, 100000049);
    MenuItem2 = item(pmAcordos, "MenuItem2", u"&Visualizar Acordo"_s, 100000050);

    // The member pointer is captured by value because the connected lambda runs long after
    // montaMenus() has returned.
    auto liga = [this](QAction *a, void (TfrmPrincipal::*f)()) {
        connect(a, &QAction::triggered, this, [this, f] { Guard([&] { (this->*f)(); }); });
    };
    liga(Logradouro1, &TfrmPrincipal::Logradouro1Click);
    liga(Bairro1, &TfrmPrincipal::Bairro1Click);
    liga(Cidade1, &TfrmPrincipal::Cidade1Click);
    liga(Estado1, &TfrmPrincipal::Estado1Click);
    liga(Usurio1, &TfrmPrincipal::Usurio1Click);
    liga(CadastrodeQuadra1, &TfrmPrincipal::CadastrodeQuadra1Click);
    liga(CadastrodeLote1, &TfrmPrincipal::CadastrodeLote1Click);
    liga(ipodeContrato1, &TfrmPrincipal::ipodeContrato1Click);
    liga(ipodeCobrana1, &TfrmPrincipal::ipodeCobrana1Click);
    liga(ReajusteAnualParcelas1, &TfrmPrincipal::ReajusteAnualParcelas1Click);
    liga(AdiantamentoParcela1, &TfrmPrincipal::AdiantamentoParcela1Click);
    liga(EstornodeFaturas1, &TfrmPrincipal::EstornodeFaturas1Click);
    liga(Baixa1, &TfrmPrincipal::Baixa1Click);
    liga(Inad1, &TfrmPrincipal::Inad1Click);
    liga(EstornodeFatura1, &TfrmPrincipal::EstornodeFatura1Click);
    liga(HonorriosImobiliria1, &TfrmPrincipal::HonorriosImobiliria1Click);
    liga(Lotes1, &TfrmPrincipal::Lotes1Click);
}

// Gives the inherited ToolButton2 the same minimum and icon sizes that botao() uses, so the
// toolbar buttons match.
void TfrmPrincipal::montaBarra() {
    ToolButton2->setText(u"Opções"_s);
    ToolButton2->setMinimumSize(96, 66);
    ToolButton2->setIconSize(QSize(32, 32));
    tbCadContrato = botao(TLB, "tbCadContrato", u"Cadastro de Contrato"_s, QStyle::SP_FileDialogDetailedView);
    TLB->addWidget(tbCadContrato);
    TLB->addSeparator();
    tbBaixaFaturas = botao(TLB, "tbBaixaFaturas", u"Baixa Faturas"_s, QStyle::SP_DialogSaveButton);
    TLB->addWidget(tbBaixaFaturas);
    TLB->addSeparator();

    btnAjuda = new QToolButton(Panel1);
    btnAjuda->setObjectName(u"btnAjuda"_s);
    btnAjuda->setAutoRaise(true);
    btnAjuda->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    btnAjuda->setIconSize(QSize(24, 24));
    btnAjuda->setToolTip(u"Ajuda"_s);
    // The button is placed only if the panel has a box layout. Otherwise it stays a child of the
    // panel with no layout position.
    if (auto *topo = qobject_cast<QBoxLayout *>(Panel1->layout()))
        topo->addWidget(btnAjuda, 0, Qt::AlignTop);

    connect(tbCadContrato, &QToolButton::clicked, this, [this] { Guard([this] { tbCadContratoClick(); }); });
    connect(tbBaixaFaturas, &QToolButton::clicked, this,
            [this] { Guard([this] { tbBaixaFaturasClick(); }); });
    connect(btnAjuda, &QToolButton::clicked, this, [this] { Guard([this] { btnAjudaClick(); }); });
}

// Inherited items are hidden or disabled rather than deleted, so pointers to them stay valid. The
// separators are looked up by object name, and one that is not found is skipped.
void TfrmPrincipal::ajustaHerdados() {
    mniProtocolosConcludosouRejeitados1->setVisible(false);
    mniCadastrodeProtocolo1->setVisible(false);
    if (auto *n20 = Programa1->findChild<QAction *>(u"mniN20"_s))
        n20->setVisible(false);
    // The Janela menu is hidden, but its action remains in the menu bar, where montaMenus() used
    // it as the insertion point.
    Janela1->menuAction()->setVisible(false);
    Novidades2->setVisible(false);
    Sobre1->setEnabled(false);

    FazerLogin1->setVisible(false);
    AlteraMinhaSenha1->setVisible(false);
    if (auto *n17 = popFazerLogin->findChild<QAction *>(u"N17"_s))
        n17->setVisible(false);
    InstalarltimaVerso1->setVisible(false);
    // The separator is added first so that it stands above the properties item.
    N14 = popFazerLogin->addSeparator();
    N14->setObjectName(u"N14"_s);
    PropriedadesdoSistema1 =
        item(popFazerLogin, "PropriedadesdoSistema1", u"&Propriedades do Sistema"_s, 100000037);
    connect(PropriedadesdoSistema1, &QAction::triggered, this,
            [this] { Guard([this] { PropriedadesdoSistema1Click(); }); });
}

// ---- Login and permissions

bool TfrmPrincipal::MostraLogin(const QImage &imgLogin, int filial) {
    // The parameters must be copied before ShowModal(), which returns only when the login window
    // closes. On cancel the method returns false without touching m_conexoes, so the connections
    // from an earlier login are kept.
    TfrmLogin frm(EsperaLogin);
    frm.ParametroLogin = ParametroLogin;
    frm.ParametroSenha = ParametroSenha;
    frm.ParametroServidor = ParametroServidor;
    frm.ParametroFilial = filial;
    // A null image leaves the picture the login window already has.
    if (!imgLogin.isNull())
        frm.imgPrincipal->setImagem(imgLogin);
    frm.ShowModal();
    if (!frm.FecharComOK)
        return false;
    // The chosen entry stays in use for the rest of the run.
    m_conexoes = frm.EntregaConexoes();
    return true;
}

void TfrmPrincipal::AplicaPermissoes() {
    // The operations are selected before they are applied to this window. Sobre1 is disabled after
    // both steps so that they cannot leave it enabled.
    Geral->SelecionaOperacoes();
    Geral->DesabilitaOperacoes(this);
    // "Sobre..." stays off whatever the permissions say.
    Sobre1->setEnabled(false);
}

// ---- Version timer

bool TfrmPrincipal::eventFilter(QObject *obj, QEvent *e) {
    // Records what was active before this window, for FormActivate() to read. After a message box
    // closes, for example, the origin is still Mensagem when this window is activated, so the
    // timer is not started. This window's own activation is left out because it would overwrite
    // that answer.
    if (e->type() == QEvent::ApplicationDeactivate) {
        m_origem = TOrigem::Externa;
    } else if (e->type() == QEvent::WindowActivate && obj != this) {
        // Child widgets can receive this event as well, so only top-level windows count. The event
        // is then passed to the base and is not consumed here.
        auto *w = qobject_cast<QWidget *>(obj);
        if (w && w->isWindow())
            m_origem = qobject_cast<QMessageBox *>(w) ? TOrigem::Mensagem : TOrigem::Propria;
    }
    return TfrmPrincipalPai::eventFilter(obj, e);
}

void TfrmPrincipal::FormActivate() {
    TfrmPrincipalPai::FormActivate();
    // Starting a running QTimer begins its interval again, so each return from one of the
    // program's own windows delays the next check by the full period. After a message box or
    // another program, the timer is left as it was.
    if (m_origem == TOrigem::Propria)
        tmrVersoes->start();
}

void TfrmPrincipal::FazerLoginClick() {
    // The timer stays off during the login so that a version check cannot run in the middle of it;
    // it restarts whether or not the login succeeded.
    tmrVersoes->stop();
    TfrmPrincipalPai::FazerLoginClick();
    tmrVersoes->start();
}

void TfrmPrincipal::AlterarMinhaSenhaClick() {
    tmrVersoes->stop();
    {
        // The inner scope destroys the password window before the timer starts again.
        TfrmAlteraSenha frm;
        frm.AlteracaoObrigatoria = false;
        frm.ShowModal();
    }
    tmrVersoes->start();
}

void TfrmPrincipal::ReiniciarProgra2Click() {
    // Off even when the user answers No, until the window is activated again.
    tmrVersoes->stop();
    TfrmPrincipalPai::ReiniciarProgra2Click();
}

void TfrmPrincipal::tmrVersoesTimer() {
    VerificaNovaVersao();
}

void TfrmPrincipal::VerificaNovaVersao() {
    // Never over another dialog or an open transaction: ending the program from the new-version
    // window would throw that work away. The next tick asks again.
    if (QApplication::activeModalWidget() || DM->ADOConnectionVarzelonte.InTransaction())
        return;
    // The query is built with the server's date, so the release date does not depend on this
    // computer's clock.
    Catalogo::MontaVersaoObrigatoria(qryAtualizacoes, Geral->DataServidor());
    Geral->AbreConexao(qryAtualizacoes);
    // No row means there is nothing to offer. The query is closed and the timer keeps running for
    // the next check.
    if (qryAtualizacoes.IsEmpty()) {
        qryAtualizacoes.Close();
        return;
    }
    // The row is read into a value before the query closes, so the window below does not need an
    // open query.
    const TVersaoCatalogo versao = TVersaoCatalogo::de(qryAtualizacoes);
    qryAtualizacoes.Close();
    // ShowModal() processes events, so a running timer could fire again while the window is open.
    tmrVersoes->stop();
    {
        TfrmNovasAtualizacoes frm;
        frm.qry = versao;
        frm.ShowModal();
    }
    // If the user's choice ended the program, the timer stays off so that no further check starts
    // during shutdown.
    if (!TAplicacao::instancia() || !TAplicacao::instancia()->Terminated())
        tmrVersoes->start();
}

// ---- Keys and help

void TfrmPrincipal::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
    // F1 is marked as handled before the base receives the key. The base is still called for every
    // key and can see that flag.
    if (tecla->key() == Qt::Key_F1) {
        tratada = true;
        btnAjudaClick();
    }
    TfrmPrincipalPai::FormKeyDown(tecla, tratada);
}

void TfrmPrincipal::btnAjudaClick() {
    // The manual is looked for beside the executable, not in the current working directory.
    Geral->Servicos().so.urls->abreArquivo(QCoreApplication::applicationDirPath() +
                                           u"/Manual do usuário.chm"_s);
}

void TfrmPrincipal::PropriedadesdoSistema1Click() {}

// ---- Window opening: each handler opens its window through Geral->CriaForm<TfrmX>().

void TfrmPrincipal::Logradouro1Click() {
    Geral->CriaForm<TfrmCadLogradouro>();
}
void TfrmPrincipal::Bairro1Click() {
    Geral->CriaForm<TfrmCadBairro>();
}
void TfrmPrincipal::Cidade1Click() {
    Geral->CriaForm<TfrmCadCidade>();
}
void TfrmPrincipal::Estado1Click() {
    Geral->CriaForm<TfrmCadEstado>();
}
void TfrmPrincipal::Usurio1Click() {
    Geral->CriaForm<TfrmCadUsuario>();
}
void TfrmPrincipal::CadastrodeQuadra1Click() {
    Geral->CriaForm<TfrmCadQuadra>();
}
void TfrmPrincipal::CadastrodeLote1Click() {
    Geral->CriaForm<TfrmCadLote>();
}
void TfrmPrincipal::ipodeContrato1Click() {
    Geral->CriaForm<TfrmCadTipoContrato>();
}
void TfrmPrincipal::ipodeCobrana1Click() {
    Geral->CriaForm<TfrmCadTipoCobranca>();
}
void TfrmPrincipal::ReajusteAnualParcelas1Click() {
    Geral->CriaForm<TfrmReajustesParcelas>();
}
void TfrmPrincipal::AdiantamentoParcela1Click() {
    Geral->CriaForm<TfrmAdiantamentoParcelas>();
}
// Opens TfrmEstornarFaturas; the similarly named EstornodeFatura1Click opens TfrmEstornoFaturas,
// so check the class name before changing either.
void TfrmPrincipal::EstornodeFaturas1Click() {
    Geral->CriaForm<TfrmEstornarFaturas>();
}
void TfrmPrincipal::Baixa1Click() {
    Geral->CriaForm<TfrmBaixa>();
}
void TfrmPrincipal::Inad1Click() {
    Geral->CriaForm<TfrmImpInadimplencia>();
}
void TfrmPrincipal::EstornodeFatura1Click() {
    Geral->CriaForm<TfrmEstornoFaturas>();
}
void TfrmPrincipal::HonorriosImobiliria1Click() {
    Geral->CriaForm<TfrmImpDespesasImobiliaria>();
}
void TfrmPrincipal::Lotes1Click() {
    Geral->CriaForm<TfrmImpLote>();
}
void TfrmPrincipal::tbCadContratoClick() {
    Geral->CriaForm<TfrmCadContrato>();
}
void TfrmPrincipal::tbBaixaFaturasClick() {
    Geral->CriaForm<TfrmBaixaFaturas>();
}
void TfrmPrincipal::ImprimirCarn1Click() {
    Geral->CriaForm<TfrmImpCarne>();
}
// Opens the same window class as Usurio1Click.
void TfrmPrincipal::Usurios1Click() {
    Geral->CriaForm<TfrmCadUsuario>();
}
void TfrmPrincipal::Novidades1Click() {
    Geral->CriaForm<TfrmBoasVindas>(true);
}

// The address is read from Geral on each call, so a changed value takes effect at the next use.
void TfrmPrincipal::PginadaDQVnaInternet1Click() {
    Geral->Servicos().so.urls->abre(QUrl(Geral->PaginaDeSuporte));
}

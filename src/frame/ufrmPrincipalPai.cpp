/*
 * Builds the generic main window and drives a session in it, from the command line through the
 * login to the confirmed exit. The constructor only creates widgets and menus; FormCreate then
 * checks the services, creates the object behind the global `Geral` and runs the first login, so
 * nothing that uses `Geral` may run before that. FazerLoginClick is the centre: start-up, menus,
 * toolbar and F2 all lead to it, and it refreshes the labels and the status bar. AppException
 * receives the exceptions handed over by TAplicacao and chooses the message. The colour parser,
 * picture area and argument reader at the top serve these steps.
 */
#include "ufrmPrincipalPai.h"

#include "Aplicacao.h"
#include "Atualizacoes.h"
#include "Consulta.h"
#include "Erros.h"
#include "uDM.h"
#include "ufrmBoasVindas.h"
#include "ufrmSobre.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

// ---- Colour texts

QColor StringToColor(const QString &texto) {
    // The values hold blue in the high byte and red in the low one, so clred is 0x0000FF. Keys
    // must be in lower case, since the lookup lowers the text first.
    static const QHash<QString, quint32> nomes{
        {u"clblack"_s, 0x000000}, {u"clmaroon"_s, 0x000080},     {u"clgreen"_s, 0x008000},
        {u"clolive"_s, 0x008080}, {u"clnavy"_s, 0x800000},       {u"clpurple"_s, 0x800080},
        {u"clteal"_s, 0x808000},  {u"clgray"_s, 0x808080},       {u"clsilver"_s, 0xC0C0C0},
        {u"clred"_s, 0x0000FF},   {u"cllime"_s, 0x00FF00},       {u"clyellow"_s, 0x00FFFF},
        {u"clblue"_s, 0xFF0000},  {u"clfuchsia"_s, 0xFF00FF},    {u"claqua"_s, 0xFFFF00},
        {u"clwhite"_s, 0xFFFFFF}, {u"clmoneygreen"_s, 0xC0DCC0}, {u"clskyblue"_s, 0xF0CAA6},
        {u"clcream"_s, 0xF0FBFF}, {u"clmedgray"_s, 0xA4A0A0},    {u"clltgray"_s, 0xC0C0C0},
        {u"cldkgray"_s, 0x808080}};
    const QString t = texto.trimmed();
    quint32 c = 0;
    bool ok = false;
    if (nomes.contains(t.toLower())) {
        c = nomes.value(t.toLower());
        ok = true;
    } else if (t.startsWith(QLatin1Char('$'))) {
        // Hexadecimal after the sign: $00FF0000 gives c = 0xFF0000, which is pure blue. A lone "$"
        // leaves no digits and fails the conversion.
        c = t.mid(1).toUInt(&ok, 16);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        c = t.mid(2).toUInt(&ok, 16);
    } else {
        // Plain decimal, read as 64 bits and cut to 32, so negative numbers are accepted: -1
        // becomes 0xFFFFFFFF and ends as white. Empty text fails here and reaches the throw below.
        const qint64 v = t.toLongLong(&ok);
        c = quint32(v);
    }
    if (!ok)
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(texto));
    // Unpacks from the low byte up and drops the top byte: clskyblue, 0xF0CAA6, becomes red 166,
    // green 202, blue 240.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// ---- Background area

void TAreaPrincipal::setImagem(const QImage &img) {
    m_imagem = img;
    // The picture is painted on the viewport, so the viewport is what has to be repainted.
    viewport()->update();
}

void TAreaPrincipal::paintEvent(QPaintEvent *e) {
    // The base class paints its background first; drawn later, it would cover the picture.
    QMdiArea::paintEvent(e);
    if (m_imagem.isNull())
        return;
    QPainter p(viewport());
    // The picture keeps its proportions and is centred: 400x300 in a viewport of 1000x600 is
    // scaled by 2 to 800x600 and starts at x = 100, y = 0.
    const QSize alvo = m_imagem.size().scaled(viewport()->size(), Qt::KeepAspectRatio);
    const QRect r(
        QPoint((viewport()->width() - alvo.width()) / 2, (viewport()->height() - alvo.height()) / 2), alvo);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, m_imagem);
}

// ---- Command line

TParametrosLinhaComando TParametrosLinhaComando::le(const QStringList &argumentos) {
    TParametrosLinhaComando p;
    // Prefixes are case-sensitive and unknown arguments are ignored. Only the prefix is cut off,
    // so a value may itself contain "=". When an argument is repeated, the last one wins.
    for (const QString &a : argumentos) {
        if (a.startsWith(QLatin1String("Login=")))
            p.Login = a.mid(6);
        else if (a.startsWith(QLatin1String("Senha=")))
            p.Senha = a.mid(6);
        else if (a.startsWith(QLatin1String("Filial=")))
            p.Filial = a.mid(7);
        else if (a.startsWith(QLatin1String("Servidor=")))
            p.Servidor = a.mid(9);
    }
    return p;
}

// ---- The user entry of the login pop-up, drawn in two lines

namespace {
// Stands in for the plain text of the FazerLogin1 action. It keeps no user data: both lines are
// read from `Geral` whenever it is measured or painted, so a new login appears without being
// passed in.
class TItemUsuario : public QWidget {
public:
    explicit TItemUsuario(QAction *acao, QWidget *parent = nullptr) : QWidget(parent), m_acao(acao) {
        setMouseTracking(true);
        setObjectName(u"FazerLogin1Item"_s);
    }
    QSize sizeHint() const override {
        const auto [l1, l2] = textos();
        const QFontMetrics m1(fonte(11, true)), m2(fonte(10, false));
        // The margins here have to match paintEvent: 24 pixels on the left and 4 on the right,
        // with 4 above, between and below the lines. Changing only one of the two places cuts the
        // text off.
        const int w = 24 + qMax(m1.horizontalAdvance(l1), m2.horizontalAdvance(l2)) + 4;
        return {w, 4 + m1.height() + 4 + m2.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        // The highlight depends on the mouse being over the widget, which is why the enter and
        // leave events request a repaint.
        const bool quente = underMouse();
        const QPalette pal = palette();
        const QColor fundo = quente ? pal.color(QPalette::Highlight)
                                    : (Geral ? Geral->CorSistema : pal.color(QPalette::Window));
        const QColor texto = quente ? pal.color(QPalette::HighlightedText)
                                    : (Geral ? Geral->CorFontesLogin : pal.color(QPalette::WindowText));
        p.fillRect(rect(), fundo);
        p.setPen(texto);
        const auto [l1, l2] = textos();
        const QFont f1 = fonte(11, true), f2 = fonte(10, false);
        const QFontMetrics m1(f1);
        p.setFont(f1);
        // drawText takes the baseline as its y, so the font's ascent is added to the top margin;
        // the second line does the same below the first line's height.
        p.drawText(24, 4 + m1.ascent(), l1);
        p.setFont(f2);
        p.drawText(24, 4 + m1.height() + 4 + QFontMetrics(f2).ascent(), l2);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *) override {
        // The embedded widget receives the click itself, so it closes the menu and triggers the
        // action by hand. The menu goes first, as the action may open a modal login window.
        if (auto *menu = qobject_cast<QMenu *>(parentWidget()))
            menu->close();
        m_acao->trigger();
    }

private:
    static QFont fonte(int pontos, bool negrito) {
        QFont f(u"Calibri"_s);
        f.setPointSize(pontos);
        f.setBold(negrito);
        return f;
    }
    std::pair<QString, QString> textos() const {
        // The widget is built in the window's constructor, before FormCreate creates `Geral`, so
        // it must be able to draw without it.
        if (!Geral)
            return {u"Usuário: "_s, QString()};
        return {u"Usuário: "_s + Geral->nmLogin.toUpper(), Geral->Nome};
    }
    QAction *m_acao;
};

QAction *item(QMenu *menu, const char *nome, const QString &texto) {
    QAction *a = menu->addAction(texto);
    a->setObjectName(QString::fromLatin1(nome));
    return a;
}

QAction *separador(QMenu *menu, const char *nome) {
    QAction *a = menu->addSeparator();
    a->setObjectName(QString::fromLatin1(nome));
    return a;
}
} // namespace

// ---- The window

TfrmPrincipalPai::TfrmPrincipalPai(TDependencias dep, QWidget *parent)
    : TfrmSimples(parent), m_dep(std::move(dep)) {
    setObjectName(u"frmPrincipal"_s);
    setMinimumSize(652, 492);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    MNU = new QMenuBar(this);
    MNU->setObjectName(u"MNU"_s);
    // The layout keeps a menu bar apart from its items, above them and outside the margins.
    raiz->setMenuBar(MNU);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(u"Panel1"_s);
    auto *topo = new QHBoxLayout(Panel1);
    topo->setContentsMargins(0, 0, 16, 0);
    TLB = new QToolBar(Panel1);
    TLB->setObjectName(u"TLB"_s);
    TLB->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    topo->addWidget(TLB, 1);
    auto *rotulos = new QVBoxLayout;
    rotulos->setSpacing(0);
    lblUsuario = new QLabel(Panel1);
    lblUsuario->setObjectName(u"lblUsuario"_s);
    lblLoja = new QLabel(Panel1);
    lblLoja->setObjectName(u"lblLoja"_s);
    lblNomeUsuario = new QLabel(Panel1);
    lblNomeUsuario->setObjectName(u"lblNomeUsuario"_s);
    // The order of this list is the order on screen: login, full name, branch. Plain text keeps
    // markup characters in a name from being interpreted.
    for (QLabel *l : {lblUsuario, lblNomeUsuario, lblLoja}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rotulos->addWidget(l);
    }
    QFont fu = lblUsuario->font();
    fu.setBold(true);
    lblUsuario->setFont(fu);
    topo->addLayout(rotulos);
    raiz->addWidget(Panel1);

    ImgPrincipal = new TAreaPrincipal(this);
    ImgPrincipal->setObjectName(u"ImgPrincipal"_s);
    raiz->addWidget(ImgPrincipal, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);
    // Widths in pixels of the six status panels, by index; AtualizaStatus writes to 0 to 4.
    const int larguras[6] = {120, 100, 250, 100, 250, 50};
    for (int i = 0; i < 6; ++i) {
        Painel[i] = new QLabel(StatusBar1);
        Painel[i]->setObjectName(u"StatusBar1Painel%1"_s.arg(i));
        Painel[i]->setTextFormat(Qt::PlainText);
        Painel[i]->setFixedWidth(larguras[i]);
        StatusBar1->addWidget(Painel[i]);
    }
    raiz->addWidget(StatusBar1);

    // Comes last because it fills the menu bar and the toolbar created above.
    montaMenus();
}

// The global pointer is cleared before the member holding the object is destroyed. The comparison
// leaves alone a `Geral` that has meanwhile been set to another object.
TfrmPrincipalPai::~TfrmPrincipalPai() {
    // FormDestroy: Geral goes with the window.
    if (Geral == m_geral.get())
        Geral = nullptr;
}

void TfrmPrincipalPai::montaMenus() {
    Programa1 = MNU->addMenu(u"&Programa"_s);
    Programa1->setObjectName(u"Programa1"_s);
    FazerLogin = item(Programa1, "FazerLogin", u"Fazer &Login"_s);
    separador(Programa1, "mniN19");
    mniProtocolosConcludosouRejeitados1 =
        item(Programa1, "mniProtocolosConcludosouRejeitados1", u"&Protocolos Concluídos ou Rejeitados"_s);
    mniCadastrodeProtocolo1 = item(Programa1, "mniCadastrodeProtocolo1", u"&Cadastro de Protocolo"_s);
    separador(Programa1, "mniN20");
    ReiniciarProgra2 = item(Programa1, "ReiniciarProgra2", u"&Reiniciar programa"_s);
    InstalarltimaVerso2 = item(Programa1, "InstalarltimaVerso2", u"&Instalar Última Versão"_s);
    FecharPrograma = item(Programa1, "FecharPrograma", u"&Fechar programa"_s);

    Janela1 = MNU->addMenu(u"&Janela"_s);
    Janela1->setObjectName(u"Janela1"_s);
    FecharTodas = item(Janela1, "FecharTodas", u"&Fechar Todas"_s);
    RestaurarTodas = item(Janela1, "RestaurarTodas", u"&Restaurar Todas"_s);
    MinimizarTodas = item(Janela1, "MinimizarTodas", u"&Minimizar Todas"_s);
    OrganizaremCascata1 = item(Janela1, "OrganizaremCascata1", u"&Organizar em Cascata"_s);
    // N5 divides the fixed commands above from the window entries, which montaJanelaMenu rebuilds
    // below it each time the menu opens.
    N5 = separador(Janela1, "N5");
    connect(Janela1, &QMenu::aboutToShow, this, [this] { montaJanelaMenu(); });

    Ajuda1 = MNU->addMenu(u"Aj&uda"_s);
    Ajuda1->setObjectName(u"Ajuda1"_s);
    Novidades2 = item(Ajuda1, "Novidades2", u"&Novidades"_s);
    PortalZavurTavessimdeQuarnel1 =
        item(Ajuda1, "PortalZavurTavessimdeQuarnel1", u"&Portal Zavur Tavessim de Quarnel"_s);
    separador(Ajuda1, "N1");
    Sobre1 = item(Ajuda1, "Sobre1", u"&Sobre..."_s);

    popFazerLogin = new QMenu(this);
    popFazerLogin->setObjectName(u"popFazerLogin"_s);
    FazerLogin1 = new QWidgetAction(popFazerLogin);
    FazerLogin1->setObjectName(u"FazerLogin1"_s);
    FazerLogin1->setText(u"Fazer &Login"_s);
    // The action takes ownership of the widget passed to setDefaultWidget.
    static_cast<QWidgetAction *>(FazerLogin1)->setDefaultWidget(new TItemUsuario(FazerLogin1));
    popFazerLogin->addAction(FazerLogin1);
    AlteraMinhaSenha1 = item(popFazerLogin, "AlteraMinhaSenha1", u"&Altera Minha Senha"_s);
    separador(popFazerLogin, "N17");
    ReiniciarPrograma1 = item(popFazerLogin, "ReiniciarPrograma1", u"&Reiniciar Programa"_s);
    InstalarltimaVerso1 = item(popFazerLogin, "InstalarltimaVerso1", u"&Instalar Última Versão"_s);
    FecharPrograma1 = item(popFazerLogin, "FecharPrograma1", u"&Fechar Programa"_s);

    ToolButton2 = new QToolButton(TLB);
    ToolButton2->setObjectName(u"ToolButton2"_s);
    ToolButton2->setText(u"Login"_s);
    ToolButton2->setToolTip(u"Bloqueia o programa, exibindo a janela de Login"_s);
    ToolButton2->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    ToolButton2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolButton2->setMenu(popFazerLogin);
    // The button has two parts: its face emits clicked and starts the login, its arrow opens the
    // pop-up menu.
    ToolButton2->setPopupMode(QToolButton::MenuButtonPopup);
    TLB->addWidget(ToolButton2);

    // `f` is captured by value because the connection outlives this call. A call through a member
    // pointer still reaches an override when the method is virtual, so a derived window's version
    // runs.
    auto liga = [this](QAction *a, void (TfrmPrincipalPai::*f)()) {
        connect(a, &QAction::triggered, this, [this, f] { Guard([&] { (this->*f)(); }); });
    };
    liga(FazerLogin, &TfrmPrincipalPai::FazerLoginClick);
    liga(FazerLogin1, &TfrmPrincipalPai::FazerLoginClick);
    connect(ToolButton2, &QToolButton::clicked, this, [this] { Guard([&] { FazerLoginClick(); }); });
    liga(ReiniciarProgra2, &TfrmPrincipalPai::ReiniciarProgra2Click);
    liga(ReiniciarPrograma1, &TfrmPrincipalPai::ReiniciarProgra2Click);
    liga(InstalarltimaVerso1, &TfrmPrincipalPai::InstalarltimaVerso1Click);
    liga(InstalarltimaVerso2, &TfrmPrincipalPai::InstalarltimaVerso1Click);
    liga(FecharPrograma, &TfrmPrincipalPai::FecharProgramaClick);
    liga(FecharPrograma1, &TfrmPrincipalPai::FecharProgramaClick);
    liga(FecharTodas, &TfrmPrincipalPai::FecharTodasClick);
    liga(RestaurarTodas, &TfrmPrincipalPai::RestaurarTodasClick);
    liga(MinimizarTodas, &TfrmPrincipalPai::MinimizarTodasClick);
    liga(OrganizaremCascata1, &TfrmPrincipalPai::OrganizaremCascata1Click);
    liga(Novidades2, &TfrmPrincipalPai::Novidades2Click);
    liga(PortalZavurTavessimdeQuarnel1, &TfrmPrincipalPai::PortalZavurTavessimdeQuarnel1Click);
    liga(Sobre1, &TfrmPrincipalPai::Sobre1Click);
    liga(AlteraMinhaSenha1, &TfrmPrincipalPai::AlterarMinhaSenhaClick);
}

void TfrmPrincipalPai::montaJanelaMenu() {
    // N5 must stay in the menu: without it indexOf gives -1 and the loop would remove the fixed
    // commands too. `acoes` is a copy of the list, so removing actions does not disturb the
    // indexes.
    const QList<QAction *> acoes = Janela1->actions();
    const int depois = acoes.indexOf(N5);
    for (int i = acoes.size() - 1; i > depois; --i) {
        Janela1->removeAction(acoes.at(i));
        acoes.at(i)->deleteLater();
    }
    const QList<QMdiSubWindow *> janelas = ImgPrincipal->subWindowList();
    for (int i = 0; i < janelas.size(); ++i) {
        QMdiSubWindow *sub = janelas.at(i);
        // The number is filled in before the title, so a "%1" inside a title is not taken for a
        // placeholder. The third window appears as "&3" followed by its title, and 3 is its
        // shortcut key.
        QAction *a = Janela1->addAction(u"&%1 %2"_s.arg(i + 1).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == ImgPrincipal->activeSubWindow());
        // The entry holds a bare pointer to the sub-window, one more reason to rebuild the entries
        // at each opening instead of keeping them.
        connect(a, &QAction::triggered, ImgPrincipal, [this, sub] { ImgPrincipal->setActiveSubWindow(sub); });
    }
}

int TfrmPrincipalPai::QtdJanelasFilhas() const {
    return int(ImgPrincipal->subWindowList().size());
}

void TfrmPrincipalPai::FormCreate() {
    const TParametrosLinhaComando p = TParametrosLinhaComando::le(m_dep.argumentos);
    ParametroLogin = p.Login;
    ParametroSenha = p.Senha;
    ParametroFilial = p.Filial;
    ParametroServidor = p.Servidor;
    // Installed before the checks and the login below; AppException itself relies on `Geral`,
    // which is set a few lines further down.
    if (TAplicacao *a = TAplicacao::instancia())
        a->setOnException([this](const Exception &e) { AppException(e); });
    // These services are tested once here, and later methods use them without testing again.
    if (!m_dep.servicos.mensagens || !m_dep.servicos.so.relogio || !m_dep.servicos.so.processos ||
        !m_dep.servicos.so.urls)
        throw Exception(u"Serviços da estação não informados."_s);
    m_geral = m_dep.criaGeral ? m_dep.criaGeral(m_dep.servicos) : nullptr;
    // `Geral` only points to the object, m_geral holds it. A missing factory and a factory that
    // returns null both end in the exception below.
    Geral = m_geral.get();
    if (!Geral)
        throw Exception(u"Objeto de serviços não criado."_s);
    Geral->setPrincipal(this);
    // What the upgrade this start ran resolved in the data, before anyone logs in.
    if (DM && !DM->ResumoAtualizacao().isEmpty())
        Geral->MSG_OK(
            u"A atualização do banco de dados acertou o que a versão anterior do programa deixou:\n\n"_s +
            DM->ResumoAtualizacao().join(u"\n\n"_s));
    try {
        // The base's own sequence, as the start-up ran it: a subclass's replacement is for the menu.
        TfrmPrincipalPai::FazerLoginClick();
    } catch (const Exception &e) {
        // The window never runs without a user: report and end.
        if (TAplicacao *a = TAplicacao::instancia()) {
            // Start-up ends after the report. With no application object there is nobody to report
            // to, so the exception goes on to the caller.
            a->trataExcecao(e);
            a->Terminate();
        } else {
            throw;
        }
    }
}

void TfrmPrincipalPai::lePeriodoImagens(QImage &imgLogin) {
    // In force through the whole last day; the day arithmetic is done here, the same on every server.
    TConsulta q(&DM->ADOConnection1,
                u"SELECT imgLogin, imgPrincipal, cdCorLabels, dtFim, GETDATE() AS agora "
                "FROM dbCorporativo.segImagemSistemas WHERE dtInicio <= GETDATE() AND dtFim IS NOT NULL "
                "ORDER BY idImagem"_s);
    Geral->AbreConexao(q);
    // Skips rows that have ended and stops at the first one in force, in idImagem order. A row
    // whose dtFim is 10 March at 00:00 is used until 11 March at 00:00.
    while (!q.Eof() &&
           q.FieldByName(u"dtFim"_s).AsDateTime().addDays(1) < q.FieldByName(u"agora"_s).AsDateTime())
        q.Next();
    // With no row in force the login picture stays null and the background and label colour remain
    // as they were.
    if (q.Eof())
        return;
    imgLogin.loadFromData(q.FieldByName(u"imgLogin"_s).AsBytes());
    // Loaded into a local image first, so bytes that are not a picture leave the current
    // background in place.
    QImage principal;
    if (principal.loadFromData(q.FieldByName(u"imgPrincipal"_s).AsBytes()))
        ImgPrincipal->setImagem(principal);
    // A colour that is not one keeps the current colour: a cosmetic value must not keep users out.
    try {
        Geral->CorFontesLogin = StringToColor(q.FieldByName(u"cdCorLabels"_s).AsString());
    } catch (const EConvertError &) {
    }
}

// Refused while child windows are open. Otherwise it reads the pictures, asks for the login and,
// on success, refreshes everything that shows the user. An exception from the early steps leaves
// the labels of the previous login untouched.
void TfrmPrincipalPai::FazerLoginClick() {
    if (QtdJanelasFilhas() > 0) {
        Geral->MSG_OK(u"Feche todas as janelas antes de Fazer Login."_s);
        return;
    }
    QImage imgLogin;
    lePeriodoImagens(imgLogin);
    // The branch stays 0 when no parameter was given. " 12 " is trimmed and gives 12, while text
    // that is no number throws; during start-up that exception ends the program through
    // FormCreate.
    int filial = 0;
    if (!ParametroFilial.trimmed().isEmpty()) {
        bool ok = false;
        filial = ParametroFilial.trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(u"'%1' is not a valid integer value"_s.arg(ParametroFilial));
    }
    // Giving up the login ends the application, also when a user was logged in before.
    if (!MostraLogin(imgLogin, filial)) {
        if (TAplicacao *a = TAplicacao::instancia())
            a->Terminate();
        return;
    }
    // The command-line values serve one successful login; a later one in the same session starts
    // without them.
    ParametroLogin.clear();
    ParametroSenha.clear();
    ParametroFilial.clear();
    m_loginConcluido = true;
    if (Geral->Logado) {
        if (Geral->Ini->ReadString(Geral->nmSistema, u"MensagemUltimaVersao"_s) != Geral->Versao)
            MostraBoasVindas();
        AplicaPermissoes();
        // The workstation follows the server's clock; a refusal by the system is ignored.
        const QDateTime servidor = Geral->DataServidor();
        IRelogioEstacao &relogio = *Geral->Servicos().so.relogio;
        const QDateTime local = relogio.agora();
        // Date, hour, minute and second come from the server, the milliseconds from the
        // workstation: 10:20:30.700 on the server and .250 here set 10:20:30.250.
        QDateTime novo(servidor.date(), QTime(servidor.time().hour(), servidor.time().minute(),
                                              servidor.time().second(), local.time().msec()));
        relogio.define(novo);
    }
    lblUsuario->setText(Geral->nmLogin.toUpper());
    lblLoja->setText(Geral->nmFilial);
    lblNomeUsuario->setText(Geral->Nome);
    AtualizaStatus();
    AtualizaUsuarioMenu();
    // Called last, when the labels, status bar and menu already show the new user.
    Geral->MetodosAposLogin();
}

bool TfrmPrincipalPai::MostraLogin(const QImage &, int) {
    return false;
}

void TfrmPrincipalPai::AtualizaUsuarioMenu() {
    if (auto *wa = qobject_cast<QWidgetAction *>(FazerLogin1))
        if (QWidget *w = wa->defaultWidget())
            w->updateGeometry();
}

void TfrmPrincipalPai::AtualizaStatus() {
    const QString producao = Geral->Config().InstanciaProducao;
    // The empty test is needed because contains() is true for an empty text, which would make
    // every server count as the main one.
    const bool ehProducao = !producao.isEmpty() && Geral->Servidor.contains(producao);
    Painel[0]->setText(Geral->nmSistema);
    Painel[1]->setText(u"Versão: "_s + Geral->Versao);
    // The same words after every login: the server's folder is no text for a clerk, and a
    // second login must not change what the first one showed.
    Painel[2]->setText(ehProducao ? u"Servidor Principal"_s : u"Servidor de Testes"_s);
    Painel[3]->setText(Geral->nmLogin.toUpper());
    Painel[4]->setText(Geral->Nome);
    Painel[2]->setToolTip(Painel[2]->text());
}

void TfrmPrincipalPai::FormShow() {
    // Size, title and status are set on the first showing only, so showing the window again does
    // not undo the user's own size and position.
    if (!m_primeiroShow)
        return;
    m_primeiroShow = false;
    if (QScreen *s = QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    setWindowTitle(QApplication::applicationDisplayName() + u" - Versão "_s + Geral->Versao);
    AtualizaStatus();
}

// Open child windows refuse the close without asking the question; otherwise the user's answer
// alone decides and replaces the value passed in.
void TfrmPrincipalPai::FormCloseQuery(bool &CanClose) {
    if (QtdJanelasFilhas() > 0) {
        CanClose = false;
        Geral->MSG_OK(u"Feche todas as janelas primeiro."_s);
        return;
    }
    CanClose = Geral->MSG_SIM_NAO(u"Deseja realmente sair do programa?"_s) == Resultado::Sim;
}

void TfrmPrincipalPai::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
    // Esc does not close the main window.
    if (tecla->key() == Qt::Key_F2 &&
        !(tecla->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier))) {
        tratada = true;
        // The qualified name runs this class's own sequence, as at start-up, even where a derived
        // class has its own version.
        TfrmPrincipalPai::FazerLoginClick();
    }
}

void TfrmPrincipalPai::FecharProgramaClick() {
    Close();
}

void TfrmPrincipalPai::ReiniciarProgra2Click() {
    if (Geral->MSG_SIM_NAO(u"Deseja reiniciar o aplicativo?"_s) != Resultado::Sim)
        return;
    // The new copy reads this Login= argument through TParametrosLinhaComando::le; no password is
    // passed on.
    ExecutarPrograma(QCoreApplication::applicationFilePath(), {u"Login="_s + Geral->nmLogin});
    if (TAplicacao *a = TAplicacao::instancia())
        a->Terminate();
}

bool TfrmPrincipalPai::ExecutarPrograma(const QString &programa, const QStringList &argumentos) {
    return Geral->Servicos().so.processos->inicia(programa, argumentos);
}

void TfrmPrincipalPai::FecharTodasClick() {
    // Works on a copy of the list, since closing a window changes the area's own. A child that
    // refuses to close stays open and the others are still asked.
    const QList<QMdiSubWindow *> j = ImgPrincipal->subWindowList();
    for (int i = j.size() - 1; i >= 0; --i)
        j.at(i)->close();
}

void TfrmPrincipalPai::RestaurarTodasClick() {
    for (QMdiSubWindow *s : ImgPrincipal->subWindowList())
        s->showNormal();
}

void TfrmPrincipalPai::MinimizarTodasClick() {
    const QList<QMdiSubWindow *> j = ImgPrincipal->subWindowList();
    for (int i = j.size() - 1; i >= 0; --i)
        j.at(i)->showMinimized();
}

void TfrmPrincipalPai::OrganizaremCascata1Click() {
    ImgPrincipal->cascadeSubWindows();
}

void TfrmPrincipalPai::Novidades2Click() {
    Geral->CriaForm<TfrmBoasVindas>(true);
}

void TfrmPrincipalPai::Sobre1Click() {
    Geral->CriaForm<TfrmSobre>(true);
}

void TfrmPrincipalPai::MostraBoasVindas() {
    TfrmBoasVindas frm;
    frm.ShowModal();
}

void TfrmPrincipalPai::InstalarltimaVerso1Click() {
    TConsulta &q = DM->qryDados;
    Catalogo::MontaUltimaVersao(q);
    Geral->AbreConexao(q);
    if (q.IsEmpty()) {
        q.Close();
        Geral->MSG_OK(u"Nenhuma versão deste programa está publicada."_s);
        return;
    }
    // The row is copied into `v` and the query closed before the question, so the shared qryDados
    // is not held open while the user decides.
    const TVersaoCatalogo v = TVersaoCatalogo::de(q);
    q.Close();
    if (Geral->MSG_SIM_NAO(u"A versão mais nova deste programa é: "_s + v.nnVersao +
                           u"\n\nDESEJA ATUALIZAR?"_s) != Resultado::Sim)
        return;
    IdHTTP1.Recomeca();
    // An empty destination skips both downloads and leads to the failure message at the end.
    const QString arquivo = IdHTTP1.Destino(v.dsArquivoDestino);
    // The window stays live during the download: the command must not start a second one.
    const bool antes1 = InstalarltimaVerso1->isEnabled(), antes2 = InstalarltimaVerso2->isEnabled();
    InstalarltimaVerso1->setEnabled(false);
    InstalarltimaVerso2->setEnabled(false);
    // The second origin is tried only when the first one fails; BaixarInstalador may already have
    // shown an HTTP error for the first by then.
    const bool baixou = !arquivo.isEmpty() && (BaixarInstalador(v.dsArquivoOrigem1, arquivo) ||
                                               BaixarInstalador(v.dsArquivoOrigem2, arquivo));
    // The earlier states are put back instead of plain true, so a command that was already
    // disabled stays disabled.
    InstalarltimaVerso1->setEnabled(antes1);
    InstalarltimaVerso2->setEnabled(antes2);
    // Login= and Filial= have the form the command-line reader of this program understands. The
    // application ends only if the installer started; otherwise the window goes on running and
    // shows the reason.
    if (baixou && IdHTTP1.Inicia(arquivo, TInstalador::Argumentos(
                                              v.dsParametros,
                                              {u"Login="_s + Geral->nmLogin,
                                               u"Filial="_s + QString::number(Geral->idFilialUsuario)}))) {
        if (TAplicacao *a = TAplicacao::instancia())
            a->Terminate();
        return;
    }
    Geral->MSG_OK(IdHTTP1.MensagemFalha(), true);
}

bool TfrmPrincipalPai::BaixarInstalador(const QString &Url, const QString &Arquivo) {
    const TResultadoHttp r = IdHTTP1.BaixaVerificado(Url, Arquivo);
    // Only HTTP errors are shown here, at the address that caused them; for other failures the
    // caller shows MensagemFalha.
    if (!r.ok && r.erroHttp)
        Geral->MSG_OK(u"ERRO: \n\n"_s + r.mensagem, true);
    return r.ok;
}

void TfrmPrincipalPai::PortalZavurTavessimdeQuarnel1Click() {
    Geral->Servicos().so.urls->abre(QUrl(Geral->PaginaDeSuporte));
}

void TfrmPrincipalPai::AlterarMinhaSenhaClick() {}

void TfrmPrincipalPai::AppException(const Exception &E) {
    // A cast of the pointer gives null for other exception classes instead of throwing, so `ole`
    // is tested before each use.
    const auto *ole = dynamic_cast<const EOleException *>(&E);
    // The order of the tests matters, as the first that applies ends the method. A lost connection
    // comes first, so it is restored whatever class the exception has.
    if (TGeral::ErroNaRede(E.Message())) {
        // The connection that was lost (the corporate one too); the main one when unknown. The
        // operation is not repeated, but the user learns that it did not finish.
        Geral->ReestabeleceConexao(ole ? ole->conexao() : nullptr);
        Geral->MSG_OK(TGeral::MsgConexaoPerdidaNaOperacao, true);
        return;
    }
    // These carry a text meant for the user or a refusal, and are shown as they are, even if the
    // words tested for below occur in them.
    if (ole && (ole->paraOUsuario() || ole->recusa())) {
        Geral->MSG_OK(E.Message(), true);
        return;
    }
    // Recognised by the English wording of the server's message; the user gets a general text in
    // place of the SQL details.
    if (E.Message().contains(QLatin1String("Incorrect syntax")) ||
        E.Message().contains(QLatin1String("Invalid column"))) {
        Geral->ExibeErro(u"Erro na Consulta"_s, u"Entre em contato com o suporte!"_s, true);
        return;
    }
    if (E.ClassName() != QLatin1String("EOleException")) {
        Geral->MSG_OK(u"ACONTECEU UM ERRO: "_s + u"\r"_s + E.Message(), true);
        return;
    }
    // Reached only by exceptions whose class name is EOleException and that none of the tests
    // above took.
    Geral->ExibeErro(u"Chave Externa"_s, u"Entre em contato com o suporte!"_s, true);
}

/*
 * Draws the login window and takes the user from choosing a connection to a verified login on a
 * branch. The constructor builds the widgets and reads the connection entries; the first
 * activation then connects, checks the catalogue for a newer version, and either logs in with the
 * handed-over parameters or shows the input fields. The chosen entry is published through Geral,
 * which holds a plain pointer into the window's own list, so that list must be handed over or the
 * pointer cleared when the window goes. The outcome leaves through FecharComOK and the modal
 * result, and slots that may throw run inside Guard.
 */
#include "ufrmLogin.h"

#include "Aplicacao.h"
#include "Atualizacoes.h"
#include "Conexao.h"
#include "Configuracao.h"
#include "Consulta.h"
#include "Erros.h"
#include "uDM.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QEnterEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Marks the ini sections that describe connections; the rest of the section name is what the user
// sees, so "Conexao.Principal" is listed as "Principal".
const QString PrefixoConexao = u"Conexao."_s;
// Looked up as a company name in DicionarioImagens for the fallback picture, so it must match
// nmFantasiaEmpresa in the table character for character.
const QString TodasEmpresas = u"-- TODAS AS EMPRESAS --"_s;
const QString SelecioneFilial = u"-- Selecione sua filial --"_s;

// The picture the window is designed with, shown until a branch's company has one.
QImage imagemDeProjeto() {
    QImage img(260, 330, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, QColor(139, 125, 96));
    g.setColorAt(1, QColor(62, 56, 43));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 60));
    // The lines rise to the right by 40 pixels: the first, at y = 40, runs from (0, 70) to (260,
    // 30).
    for (int y = 40; y < img.height(); y += 36)
        p.drawLine(0, y + 30, img.width(), y - 10);
    return img;
}

// The eye of the password button: open shows the text, crossed hides it.
QIcon iconeOlho(bool riscado) {
    QPixmap px(18, 18);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 80), 1.5));
    QPainterPath olho;
    olho.moveTo(1, 9);
    // A quadratic curve reaches only halfway to its control point: with the ends at y = 9 and the
    // control at y = 1 the lid peaks at y = 5, and the lower one at y = 13.
    olho.quadTo(9, 1, 17, 9);
    olho.quadTo(9, 17, 1, 9);
    p.drawPath(olho);
    p.setBrush(QColor(80, 80, 80));
    p.drawEllipse(QPointF(9, 9), 2.5, 2.5);
    if (riscado)
        p.drawLine(3, 15, 15, 3);
    return QIcon(px);
}

QLabel *rotulo(QWidget *pai, const char *nome, const QString &texto) {
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    // Names and descriptions set later come from outside this window; as plain text, any markup in
    // them is shown literally.
    l->setTextFormat(Qt::PlainText);
    return l;
}

constexpr int IndiceImagemOculta = 1; // image index of the button while the password is hidden
} // namespace

// ---- Small controls

void TImagemEsticada::setImagem(const QImage &img) {
    m_imagem = img;
    update();
}

void TImagemEsticada::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // With no picture set nothing is drawn and the background stays visible.
    if (!m_imagem.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Drawing into the whole rectangle ignores the aspect ratio, so a picture of other
        // proportions is distorted rather than cropped.
        p.drawImage(rect(), m_imagem);
    }
}

void TFormaArredondada::setCorPreenchimento(const QColor &c) {
    m_preenchimento = c;
    update();
}

void TFormaArredondada::setCorBorda(const QColor &c) {
    m_borda = c;
    update();
}

void TFormaArredondada::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_borda, 1));
    p.setBrush(m_preenchimento);
    // The half-pixel inset puts the one-pixel border on pixel centres; without it the antialiased
    // line would blur and lose its outer half at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void TRotuloClicavel::mouseReleaseEvent(QMouseEvent *e) {
    QLabel::mouseReleaseEvent(e);
    // Qt sends the release to the widget that took the press, even when the pointer has left it,
    // so sliding off the label before releasing cancels the click.
    if (rect().contains(e->position().toPoint()))
        emit clicado();
}

void TRotuloClicavel::enterEvent(QEnterEvent *e) {
    QLabel::enterEvent(e);
    emit entrou();
}

void TRotuloClicavel::leaveEvent(QEvent *e) {
    QLabel::leaveEvent(e);
    emit saiu();
}

// ---- The window

void TfrmLogin::esperaReal(int ms) {
    // A local loop keeps painting and timers running during the pause, unlike a plain sleep.
    // Clicks and keys are held back until it ends, so no handler of theirs starts in the middle of
    // the caller's work.
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

// DM and Geral must exist before the window is constructed: the query is bound to DM's connection
// here, and FormCreate uses both.
TfrmLogin::TfrmLogin(TEspera espera, QWidget *parent)
    : TfrmSimples(parent), qry(&DM->ADOConnection1), m_espera(std::move(espera)) {
    setObjectName(u"frmLogin"_s);
    setWindowTitle(u"Acesso ao Sistema"_s);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *raiz = new QHBoxLayout(this);
    raiz->setContentsMargins(0, 0, 16, 0);
    imgPrincipal = new TImagemEsticada(this);
    imgPrincipal->setObjectName(u"imgPrincipal"_s);
    imgPrincipal->setFixedWidth(260);
    imgPrincipal->setMinimumHeight(330);
    imgPrincipal->setImagem(imagemDeProjeto());
    raiz->addWidget(imgPrincipal);

    auto *col = new QVBoxLayout;
    col->setContentsMargins(8, 12, 0, 12);
    lblnmPrograma = rotulo(this, "lblnmPrograma", u"Administrativo"_s);
    QFont fPrograma(u"Calibri"_s);
    fPrograma.setPointSize(22);
    fPrograma.setBold(true);
    lblnmPrograma->setFont(fPrograma);
    lbldsPrograma = rotulo(this, "lbldsPrograma", u"Descrição do Programa"_s);
    lblVersao = rotulo(this, "lblVersao", u"Versão:"_s);
    col->addWidget(lblnmPrograma);
    col->addWidget(lbldsPrograma);
    col->addWidget(lblVersao);
    col->addSpacing(8);

    auto *grade = new QGridLayout;
    lblConexao = rotulo(this, "lblConexao", u"Conexão:"_s);
    cmbConexao = new QComboBox(this);
    cmbConexao->setObjectName(u"cmbConexao"_s);
    lblLogin = rotulo(this, "lblLogin", u"Login:"_s);
    edtLogin = new QLineEdit(this);
    edtLogin->setObjectName(u"edtLogin"_s);
    edtLogin->setMaxLength(20);
    lblSenha = rotulo(this, "lblSenha", u"Senha:"_s);
    edtSenha = new QLineEdit(this);
    edtSenha->setObjectName(u"edtSenha"_s);
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setStyleSheet(u"lineedit-password-character: 8226"_s);
    edtSenhaBotao = edtSenha->addAction(iconeOlho(true), QLineEdit::TrailingPosition);
    edtSenhaBotao->setObjectName(u"edtSenhaBotao"_s);
    // Mirrors the echo mode: 1 while the password is hidden, 0 while it is shown.
    // edtSenhaRightButtonClick changes the mode, the icon and this value together.
    edtSenhaBotao->setProperty("ImageIndex", IndiceImagemOculta);
    lblFilial = rotulo(this, "lblFilial", u"Filial:"_s);
    cmbFilial = new QComboBox(this);
    cmbFilial->setObjectName(u"cmbFilial"_s);
    cmbFilial->setMinimumWidth(220);
    grade->addWidget(lblConexao, 0, 0);
    grade->addWidget(cmbConexao, 0, 1);
    grade->addWidget(lblLogin, 1, 0);
    grade->addWidget(edtLogin, 1, 1);
    grade->addWidget(lblSenha, 2, 0);
    grade->addWidget(edtSenha, 2, 1);
    grade->addWidget(lblFilial, 3, 0);
    grade->addWidget(cmbFilial, 3, 1);
    col->addLayout(grade);

    shpEntrar = new TFormaArredondada(this);
    shpEntrar->setObjectName(u"shpEntrar"_s);
    shpEntrar->setFixedSize(120, 34);
    auto *dentro = new QVBoxLayout(shpEntrar);
    dentro->setContentsMargins(0, 0, 0, 0);
    // Being a child of the shape, the label is disabled along with it, which is why
    // HabilitaEntradas lists only the shape.
    lblEntrar = new TRotuloClicavel(u"Entrar"_s, shpEntrar);
    lblEntrar->setObjectName(u"lblEntrar"_s);
    lblEntrar->setAlignment(Qt::AlignCenter);
    lblEntrar->setCursor(Qt::PointingHandCursor);
    QFont fEntrar(u"Calibri"_s);
    fEntrar.setPointSize(12);
    fEntrar.setBold(true);
    lblEntrar->setFont(fEntrar);
    dentro->addWidget(lblEntrar);
    col->addWidget(shpEntrar, 0, Qt::AlignRight);

    lblMensagens = rotulo(this, "lblMensagens", u"Mensagens"_s);
    lblMensagens->setAlignment(Qt::AlignCenter);
    lblMensagens->setWordWrap(true);
    col->addWidget(lblMensagens);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    col->addWidget(ProgressBar1);
    col->addStretch();
    raiz->addLayout(col, 1);

    setTabOrder(cmbConexao, edtLogin);
    setTabOrder(edtLogin, edtSenha);
    setTabOrder(edtSenha, cmbFilial);

    // activated is emitted for the user's choices only, not for setCurrentIndex. Filling or
    // preselecting the combo boxes in code therefore starts no connection, and code that selects
    // an entry must apply the effects itself.
    connect(cmbConexao, &QComboBox::activated, this, [this] { Guard([this] { cmbConexaoChange(); }); });
    connect(cmbFilial, &QComboBox::activated, this, [this] { Guard([this] { cmbFilialClick(); }); });
    connect(edtSenhaBotao, &QAction::triggered, this,
            [this] { Guard([this] { edtSenhaRightButtonClick(); }); });
    connect(lblEntrar, &TRotuloClicavel::clicado, this, [this] { Guard([this] { lblEntrarClick(); }); });
    connect(lblEntrar, &TRotuloClicavel::entrou, this, [this] { lblEntrarMouseEnter(); });
    connect(lblEntrar, &TRotuloClicavel::saiu, this, [this] { lblEntrarMouseLeave(); });
    // QLineEdit has no signal for gaining focus, so entering and leaving the login field are
    // caught in eventFilter.
    edtLogin->installEventFilter(this);
    // The first report with a known total finds the bar hidden and sets it up; later ones only
    // move it. Reports without a total are ignored, so the bar then stays hidden.
    connect(&IdHTTP1, &TInstalador::progresso, this, [this](qint64 recebidos, qint64 total) {
        if (total > 0 && ProgressBar1->isHidden())
            IdHTTP1WorkBegin(total);
        if (total > 0)
            IdHTTP1Work(recebidos, total);
    });

    // Must stay last, because it reads and fills the widgets created above.
    FormCreate();
}

// After EntregaConexoes the list is empty, so the loop finds no match and Geral->Conexao stays
// valid for the new owner.
TfrmLogin::~TfrmLogin() {
    // Nobody took the entries: the shared object must not keep pointing into them.
    if (Geral)
        for (const auto &c : m_conexoes)
            if (Geral->Conexao == c.get())
                Geral->Conexao = nullptr;
}

// Only the ownership moves; the entries keep their addresses, so Geral->Conexao remains correct
// for as long as the caller keeps the result. The window's own list is empty afterwards, so this
// belongs after its work is done.
std::vector<std::unique_ptr<TConexao>> TfrmLogin::EntregaConexoes() {
    return std::move(m_conexoes);
}

// Runs inside the constructor and resets the login, password and branch parameters, so a caller
// can hand them over only once the window has been constructed.
void TfrmLogin::FormCreate() {
    ParametroLogin.clear();
    ParametroSenha.clear();
    ParametroFilial = 0;
    FecharComOK = false;
    // Taken before another picture can replace it; AtualizaImagemFilial falls back to it last.
    ImagemPadrao = imgPrincipal->imagem();
    CarregaImagens();
    DicionarioFiliais.clear();
    SuavizaFonte(lblnmPrograma);
    SuavizaFonte(lblEntrar);
    lblMensagens->clear();

    // The main entry is rewritten from the configuration at each construction, replacing whatever
    // server and database it held. This comes before the sections are listed so that the entry
    // takes part in the list.
    Geral->Servidor = Geral->Config().ServidorPadrao;
    TIniFile &ini = *Geral->Ini;
    const QString principal = PrefixoConexao + u"Principal"_s;
    ini.WriteString(principal, u"Servidor"_s, Geral->Servidor);
    ini.WriteString(principal, u"Database"_s, u"dbCorporativo"_s);

    cmbConexao->clear();
    m_conexoes.clear();
    for (const QString &secao : ini.ReadSections()) {
        if (!secao.startsWith(PrefixoConexao)) // case-sensitive, as the entries are the program's
            continue;
        // One combo item is added for each stored entry, in the same order. The combo index is
        // used directly as an index into m_conexoes, so the two must never be filtered or sorted
        // separately.
        auto c = std::make_unique<TConexao>();
        c->NomeDaConexao = secao.mid(PrefixoConexao.size());
        c->Servidor = ini.ReadString(secao, u"Servidor"_s);
        c->Database = ini.ReadString(secao, u"Database"_s);
        cmbConexao->addItem(c->NomeDaConexao);
        m_conexoes.push_back(std::move(c));
    }
    cmbConexao->setCurrentIndex(m_conexoes.empty() ? -1 : 0);
    // The inputs appear only once connected, and never for an automatic login.
    ExibeControles(false);
}

// Loads the company pictures once, keyed by company name, so changing the branch later needs no
// query. Rows whose bytes can't be decoded are skipped, and of two rows with the same name the
// first one read stays.
void TfrmLogin::CarregaImagens() {
    DicionarioImagens.clear();
    TConsulta q(&DM->ADOConnection1, u"SELECT idImagem, imgLogin, nmFantasiaEmpresa "
                                     "FROM segImagemSistemas ORDER BY nmFantasiaEmpresa"_s);
    Geral->AbreConexao(q);
    for (q.First(); !q.Eof(); q.Next()) {
        const QString empresa = q.FieldByName(u"nmFantasiaEmpresa"_s).AsString();
        QImage img;
        // One picture per company; a second row of the same name is not expected.
        if (img.loadFromData(q.FieldByName(u"imgLogin"_s).AsBytes()) && !DicionarioImagens.contains(empresa))
            DicionarioImagens.insert(empresa, img);
    }
}

void TfrmLogin::SuavizaFonte(QLabel *l) {
    QFont f = l->font();
    f.setStyleStrategy(QFont::PreferAntialias);
    l->setFont(f);
}

void TfrmLogin::FormShow() {
    // Activation work runs once per opening, also where the platform sends no activation.
    QTimer::singleShot(0, this, [this] { Guard([this] { FormActivate(); }); });
}

void TfrmLogin::FormActivate() {
    // Qt activates the window again after every message box and window switch.
    if (m_ativada)
        return;
    // Set before the work starts, because the pauses and message boxes below run event loops in
    // which the window can be activated again.
    m_ativada = true;

    lblnmPrograma->setText(Geral->nmSistema);
    lbldsPrograma->setText(Geral->dsSistema);
    lblVersao->setText(u"Versão "_s + Geral->Versao);
    QPalette p = lblnmPrograma->palette();
    p.setColor(QPalette::WindowText, Geral->CorSistema);
    lblnmPrograma->setPalette(p);
    shpEntrar->setCorPreenchimento(Geral->CorSistema);
    shpEntrar->setCorBorda(Geral->CorSistema);
    QPalette pe = lblEntrar->palette();
    pe.setColor(QPalette::WindowText, Geral->CorFontesLogin);
    lblEntrar->setPalette(pe);

    ExibeControles(false);
    ProgressBar1->hide();

    if (m_conexoes.empty()) {
        Geral->MSG_OK(u"Não foi encontrada nenhuma configuração de conexão.\rEntre em contato com o DQV."_s,
                      true);
        if (TAplicacao *a = TAplicacao::instancia())
            a->Terminate();
        fechaCancelando();
        return;
    }

    // Both server and database must match the handed-over pair; if no entry does, the first one is
    // used.
    int escolhida = 0;
    for (int i = 0; i < int(m_conexoes.size()); ++i)
        if (m_conexoes[i]->Servidor == ParametroServidor && m_conexoes[i]->Database == ParametroDatabase) {
            escolhida = i;
            break;
        }
    cmbConexao->setCurrentIndex(escolhida);
    // setCurrentIndex does not emit activated, so the choice has to be published to Geral
    // explicitly before connecting.
    selecionaConexao(escolhida);

    if (!ConectarServidor(u"Localizando servidor..."_s)) {
        Geral->MSG_OK(u"ERRO: Não foi possível conectar ao banco de dados."_s, true);
        fechaCancelando();
        return;
    }
    VerificaAtualizacao();
    // The update check may already have closed the window or ended the application; going on would
    // log in on a window that is leaving.
    if (!isVisible() || FecharComOK || (TAplicacao::instancia() && TAplicacao::instancia()->Terminated()))
        return;

    // An automatic login needs all three values; if one is missing, the empty input fields are
    // shown instead.
    if (!ParametroLogin.isEmpty() && !ParametroSenha.isEmpty() && ParametroFilial > 0) {
        MontaFiliais(ParametroLogin, ParametroFilial);
        // The placeholder is still selected when the requested branch is not in the user's list.
        // The first real branch is then taken: with branches 3 and 5 listed and 7 requested, index
        // 1 selects branch 3.
        if (cmbFilial->currentIndex() <= 0 && cmbFilial->count() > 1)
            cmbFilial->setCurrentIndex(1);
        try {
            lblEntrarClick();
        } catch (const Exception &) {
            // The fields must be usable again before the exception reaches the Guard around this
            // call, or the window would stay open without inputs.
            MostraEntradas(ParametroLogin);
            throw;
        }
        // A successful login sets FecharComOK at once while the modal result is still queued, so
        // the flag has to be tested as well as the visibility.
        if (FecharComOK || !isVisible() || (TAplicacao::instancia() && TAplicacao::instancia()->Terminated()))
            return;
        // Stopped or rejected: the user retries with the handed-over login.
        MostraEntradas(ParametroLogin);
        return;
    }
    MostraEntradas(QString());
}

// The login is taken by value on purpose: callers pass ParametroLogin, which the first statement
// clears, and a reference would be empty by the time it is shown. Clearing the parameters also
// makes later attempts use only what is typed.
void TfrmLogin::MostraEntradas(QString login) {
    ParametroLogin.clear();
    ParametroSenha.clear();
    ParametroFilial = 0;
    edtLogin->setText(login);
    // Recorded as the known text, so leaving the field unchanged does not rebuild the branch list.
    LoginTemp = login;
    ExibeControles(true);
    lblMensagens->setText(u"Digite seu login e senha para acesso ao sistema"_s);
    repaint();
    if (login.isEmpty())
        edtLogin->setFocus();
    else
        edtSenha->setFocus();
}

void TfrmLogin::VerificaAtualizacao() {
    bool obrigatoria = false;
    // The login goes on when there is no newer version, or when an optional one was declined or
    // failed to install. Only an unfinished or started mandatory update ends the program here.
    if (ProcuraAtualizacoes(obrigatoria) || !obrigatoria)
        return;
    if (TAplicacao *a = TAplicacao::instancia())
        a->Terminate();
    fechaCancelando();
}

void TfrmLogin::ConsultaNovaVersao() {
    Catalogo::MontaNovaVersao(qry);
    qry.Open();
}

// Returns true only when the catalogue query has no row. A false result needs `obrigatoria` to be
// read with it, since a declined or failed optional update also returns false. When the installer
// starts, this method itself ends the application and closes the window.
bool TfrmLogin::ProcuraAtualizacoes(bool &obrigatoria) {
    obrigatoria = false;
    lblMensagens->setText(u"Procurando atualizações..."_s);
    repaint();
    ConsultaNovaVersao();
    if (qry.IsEmpty()) {
        qry.Close();
        return true;
    }
    // The row is read before the query is closed; the steps below work from this object alone.
    const TVersaoCatalogo v = TVersaoCatalogo::de(qry);
    qry.Close();

    // Three cases: a set flVersaoMinima makes the update mandatory, an exact "TRUE" in the other
    // field asks the user, and any other value there makes it mandatory without asking.
    if (v.flVersaoMinima) {
        obrigatoria = true;
    } else if (v.PossuiUltimaObrigatoria == u"TRUE"_s) {
        if (Geral->MSG_SIM_NAO(u"Existe uma nova versão deste programa: "_s + v.nnVersao +
                               u"\n\nDESEJA ATUALIZAR?"_s) != Resultado::Sim) {
            lblMensagens->clear();
            return false;
        }
    } else {
        obrigatoria = true;
    }

    IdHTTP1.Recomeca();
    const QString arquivo = IdHTTP1.Destino(v.dsArquivoDestino);
    if (obrigatoria) {
        lblMensagens->setText(u"Atualização obrigatória encontrada!"_s);
        repaint();
        // Leaves the message readable for two seconds; an empty function skips the pause.
        if (m_espera)
            m_espera(2000);
    }
    lblMensagens->setText(u"Baixando o arquivo de instalação..."_s);
    repaint();

    // Keeps the connection, login and branch from being changed while the download is in progress.
    HabilitaEntradas(false);
    // A refused destination counts as a failed download of both addresses.
    const bool baixou = !arquivo.isEmpty() && (BaixarInstalador(v.dsArquivoOrigem1, arquivo) ||
                                               BaixarInstalador(v.dsArquivoOrigem2, arquivo));
    HabilitaEntradas(true);
    // Hiding the bar also prepares the next download, whose first progress report sets it up again
    // only if it is hidden.
    ProgressBar1->hide();

    // The previous login of this run: empty and 0 at the first one. The password never goes.
    if (baixou && IdHTTP1.Inicia(arquivo, TInstalador::Argumentos(
                                              v.dsParametros,
                                              {u"Login="_s + Geral->nmLogin,
                                               u"Filial="_s + QString::number(Geral->idFilialUsuario)}))) {
        if (TAplicacao *a = TAplicacao::instancia())
            a->Terminate();
        fechaCancelando();
        return false;
    }
    // Reached when neither address delivered the file or the installer did not start. Whether the
    // program may continue is left to VerificaAtualizacao.
    lblMensagens->clear();
    repaint();
    Geral->MSG_OK(IdHTTP1.MensagemFalha(), true);
    return false;
}

bool TfrmLogin::BaixarInstalador(const QString &Url, const QString &Arquivo) {
    return IdHTTP1.BaixaVerificado(Url, Arquivo).ok;
}

void TfrmLogin::IdHTTP1WorkBegin(qint64 total) {
    if (total <= 0)
        return;
    TInstalador::MostraProgresso(*ProgressBar1, 0, total);
    ProgressBar1->show();
    repaint();
}

void TfrmLogin::IdHTTP1Work(qint64 recebidos, qint64 total) {
    TInstalador::MostraProgresso(*ProgressBar1, recebidos, total);
    // The percentage is taken from the bar's scale, not from the byte counts: value 45 of maximum
    // 200 gives 22.5, shown with the Brazilian comma as "22,50%". A maximum of 0 counts as 0%.
    const double pct =
        ProgressBar1->maximum() > 0 ? ProgressBar1->value() * 100.0 / ProgressBar1->maximum() : 0;
    lblMensagens->setText(u"Baixando o arquivo de instalação...  "_s +
                          QLocale(QLocale::Portuguese, QLocale::Brazil).toString(pct, 'f', 2) + u"%"_s);
}

void TfrmLogin::HabilitaEntradas(bool h) {
    for (QWidget *w : {static_cast<QWidget *>(cmbConexao), static_cast<QWidget *>(edtLogin),
                       static_cast<QWidget *>(edtSenha), static_cast<QWidget *>(cmbFilial),
                       static_cast<QWidget *>(shpEntrar)})
        w->setEnabled(h);
}

// An index outside the list, including the -1 of an empty combo box, leaves the current choice
// untouched. Geral receives the address of the entry itself, so m_conexoes must not be cleared
// while that choice is in use.
void TfrmLogin::selecionaConexao(int indice) {
    if (indice < 0 || indice >= int(m_conexoes.size()))
        return;
    const TConexao *c = m_conexoes[std::size_t(indice)].get();
    Geral->Conexao = c;
    Geral->Servidor = c->Servidor;
    Geral->DataBase = c->Database;
}

// Success needs both a true result from ConectaBD and an open ADOConnectionVarzelonte, the
// connection the branch query uses. An exception counts as a plain failure; the callers show their
// own message after it.
bool TfrmLogin::ConectarServidor(const QString &Texto) {
    lblMensagens->setText(Texto);
    repaint();
    if (m_espera)
        m_espera(1000);
    QString erro;
    bool ok = false;
    try {
        ok = Geral->ConectaBD(erro);
    } catch (const Exception &) {
        ok = false;
        lblMensagens->clear();
    }
    if (!erro.isEmpty())
        Geral->MSG_OK(u"Erro: "_s + erro, true);
    return ok && DM->ADOConnectionVarzelonte.Connected();
}

// Unlike the first connection in FormActivate, a failure here leaves the window open so that
// another server can be chosen. Each successful change repeats the version check.
void TfrmLogin::cmbConexaoChange() {
    const int i = cmbConexao->currentIndex();
    if (i < 0)
        return;
    selecionaConexao(i);
    if (ConectarServidor(u"Localizando servidor: "_s + cmbConexao->currentText()))
        VerificaAtualizacao();
    else
        Geral->MSG_OK(u"Não foi possível conectar! Escolha outro servidor."_s, true);
}

// The flag is reset together with the result, so the window never closes as cancelled while still
// reporting a successful login.
void TfrmLogin::fechaCancelando() {
    FecharComOK = false;
    setModalResult(ModalResult::mrCancel);
}

// During an automatic login the fields are hidden when a check fails; MostraEntradas sets the
// focus once they are shown.
void TfrmLogin::focaSeVisivel(QWidget *w) {
    if (w->isVisible())
        w->setFocus();
}

void TfrmLogin::ExibeControles(bool Visivel) {
    // With a single connection there is nothing to choose, so its row stays hidden even when the
    // other inputs are shown.
    const bool varias = Visivel && m_conexoes.size() > 1;
    lblConexao->setVisible(varias);
    cmbConexao->setVisible(varias);
    for (QWidget *w : {static_cast<QWidget *>(lblLogin), static_cast<QWidget *>(edtLogin),
                       static_cast<QWidget *>(lblSenha), static_cast<QWidget *>(edtSenha),
                       static_cast<QWidget *>(lblFilial), static_cast<QWidget *>(cmbFilial),
                       static_cast<QWidget *>(lblEntrar), static_cast<QWidget *>(shpEntrar)})
        w->setVisible(Visivel);
}

bool TfrmLogin::eventFilter(QObject *obj, QEvent *e) {
    if (obj == edtLogin) {
        if (e->type() == QEvent::FocusIn)
            edtLoginEnter();
        else if (e->type() == QEvent::FocusOut)
            Guard([this] { edtLoginExit(); });
    }
    // The event is passed on rather than consumed, so the line edit still handles its own focus
    // change.
    return TfrmSimples::eventFilter(obj, e);
}

void TfrmLogin::edtLoginEnter() {
    LoginTemp = edtLogin->text();
}

// Compares with the text remembered on entry. Without this check, merely passing through the field
// would query again and discard the branch already chosen.
void TfrmLogin::edtLoginExit() {
    if (edtLogin->text() != LoginTemp)
        MontaFiliais(edtLogin->text(), 0);
}

// Lists the branches visible to the person behind the login and preselects one. A null
// flDesativada counts as active. An idFilial above 0 asks for that branch; 0 leaves the choice to
// the rules below.
void TfrmLogin::MontaFiliais(const QString &Login, int idFilial) {
    TConsulta q(&DM->ADOConnectionVarzelonte,
                u"SELECT F.idFilial, F.nmFilial, U.idFilial AS idFilialAtual, E.nmFantasia "
                "FROM dbCorporativo.tbgFilial F "
                "JOIN dbCorporativo.segVisibilidadeFilial VF ON VF.idFilial = F.idFilial "
                "JOIN dbCorporativo.segUsuario U ON U.idPessoa = VF.idUsuario "
                "JOIN dbCorporativo.tbgEmpresa E ON E.idEmpresa = F.idEmpresa "
                "WHERE U.idPessoa = :pessoa AND COALESCE(F.flDesativada, 0) = 0 ORDER BY F.nmFilial"_s);
    q.setParam(u"pessoa"_s, Geral->PessoaDoLogin(Login));
    Geral->AbreConexao(q);

    cmbFilial->clear();
    // The placeholder always holds index 0 with data 0, which is why other methods read an index
    // of 0 or less as no branch chosen.
    cmbFilial->addItem(SelecioneFilial, 0);
    DicionarioFiliais.clear();
    int atual = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const int id = q.FieldByName(u"idFilial"_s).AsInteger();
        cmbFilial->addItem(q.FieldByName(u"nmFilial"_s).AsString(), id);
        DicionarioFiliais.insert(id, q.FieldByName(u"nmFantasia"_s).AsString());
        // The user's own branch comes with the rows, so the last one read is kept. With no rows it
        // stays 0, which finds the placeholder.
        atual = q.FieldByName(u"idFilialAtual"_s).AsInteger();
    }
    int indice;
    // A requested branch wins; otherwise a count of 2, the placeholder plus one branch, selects
    // that branch; otherwise the user's own branch is looked for. If that is 9 and only 3 and 7
    // are listed, findData gives -1 and the maximum below turns it into the placeholder.
    if (idFilial > 0)
        indice = cmbFilial->findData(idFilial);
    else if (cmbFilial->count() == 2)
        indice = 1;
    else
        indice = cmbFilial->findData(atual);
    cmbFilial->setCurrentIndex(std::max(indice, 0));
    // Selecting in code does not emit activated, so the picture has to be refreshed here.
    AtualizaImagemFilial();
}

void TfrmLogin::cmbFilialClick() {
    AtualizaImagemFilial();
}

void TfrmLogin::AtualizaImagemFilial() {
    const int chave = cmbFilial->currentData().toInt();
    QImage nova;
    const auto empresa = DicionarioFiliais.constFind(chave);
    if (empresa != DicionarioFiliais.constEnd() && DicionarioImagens.contains(*empresa))
        nova = DicionarioImagens.value(*empresa);
    else if (DicionarioImagens.contains(TodasEmpresas))
        nova = DicionarioImagens.value(TodasEmpresas);
    else
        nova = ImagemPadrao;
    if (!ImagensIguais(nova, imgPrincipal->imagem()))
        imgPrincipal->setImagem(nova);
}

// Encodes both pictures as PNG in memory and compares the bytes, so equal pictures held in
// separate objects match. A null picture equals nothing, not even another null one.
bool TfrmLogin::ImagensIguais(const QImage &a, const QImage &b) {
    if (a.isNull() || b.isNull())
        return false;
    auto bytes = [](const QImage &img) {
        QByteArray dados;
        QBuffer buf(&dados);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return dados;
    };
    return bytes(a) == bytes(b);
}

// Serves the button, the Enter key and the automatic login, so each check accepts either a typed
// value or a handed-over parameter. The checks run from cheap to costly, and the first that fails
// ends the attempt.
void TfrmLogin::lblEntrarClick() {
    // Entering on a connection that failed would only end in a generic error.
    if (!DM->ADOConnectionVarzelonte.Connected())
        return;
    if (ParametroLogin.isEmpty() && edtLogin->text().isEmpty()) {
        Geral->MSG_OK(u"Digite o login do usuário."_s, true);
        focaSeVisivel(edtLogin);
        return;
    }
    if (ParametroSenha.isEmpty() && edtSenha->text().isEmpty()) {
        Geral->MSG_OK(u"Digite a senha do usuário."_s, true);
        focaSeVisivel(edtSenha);
        return;
    }
    if (cmbFilial->currentIndex() <= 0) {
        Geral->MSG_OK(u"Selecione uma filial."_s, true);
        return;
    }
    QString login, senha;
    // Login and password come from the same source: any typed text selects both fields, and the
    // parameters are used only when both are empty, as in an automatic login.
    if (!edtLogin->text().isEmpty() || !edtSenha->text().isEmpty()) {
        login = edtLogin->text();
        senha = edtSenha->text();
    } else {
        login = ParametroLogin;
        senha = ParametroSenha;
    }
    const int idPessoa = Geral->PessoaDoLogin(login);
    if (idPessoa <= 0) {
        Geral->MSG_OK(u"Login ínválido!"_s, true);
        return;
    }
    // The branch is stored by the verification itself, once the password is right.
    if (!Geral->Fazer_Login(login, senha, cmbFilial->currentData().toInt())) {
        // A failed login may also have ended the application; then the window closes as cancelled.
        // Otherwise it stays open for another attempt.
        if (TAplicacao::instancia() && TAplicacao::instancia()->Terminated()) {
            fechaCancelando();
            return;
        }
        focaSeVisivel(edtLogin);
        return;
    }
    ExibeControles(false);
    imgPrincipal->show();
    edtSenha->clear();
    repaint();
    // The flag is set now, but the result is queued so that this handler and its callers return
    // before the window closes. FormActivate relies on the flag to see the success in between.
    FecharComOK = true;
    QMetaObject::invokeMethod(
        this, [this] { setModalResult(ModalResult::mrOk); }, Qt::QueuedConnection);
}

// Enter walks from login to password to branch and then logs in. Leaving the login field this way
// also triggers edtLoginExit, so the branches are loaded before the user gets to them. Keys not
// handled here go to the base class.
void TfrmLogin::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
    QWidget *foco = focusWidget();
    const bool nosCampos = foco == edtLogin || foco == edtSenha || foco == cmbFilial;
    if (nosCampos && (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)) {
        tratada = true;
        if (foco == edtLogin)
            edtSenha->setFocus();
        else if (foco == edtSenha)
            cmbFilial->setFocus();
        else
            lblEntrarClick();
        return;
    }
    if (nosCampos && tecla->key() == Qt::Key_Escape) {
        tratada = true;
        fechaCancelando();
        return;
    }
    TfrmSimples::FormKeyDown(tecla, tratada);
}

void TfrmLogin::edtSenhaRightButtonClick() {
    if (edtSenha->echoMode() == QLineEdit::Password) {
        edtSenha->setEchoMode(QLineEdit::Normal);
        edtSenhaBotao->setIcon(iconeOlho(false));
        edtSenhaBotao->setProperty("ImageIndex", 0);
    } else {
        edtSenha->setEchoMode(QLineEdit::Password);
        edtSenhaBotao->setIcon(iconeOlho(true));
        edtSenhaBotao->setProperty("ImageIndex", IndiceImagemOculta);
    }
}

// Adds the given fraction to each channel and limits it to 0..255: with 0.3, 100 becomes 130 and
// 200 becomes 255 instead of 260. With 0.5, 3 gives 4.5 and rounds to 4. Black stays black at any
// factor.
QColor TfrmLogin::AjustaCor(const QColor &Cor, double Fator) {
    // Halves go to even, as the original's rounding did.
    auto canal = [Fator](int c) { return std::clamp(int(std::nearbyint(c + c * Fator)), 0, 255); };
    return QColor(canal(Cor.red()), canal(Cor.green()), canal(Cor.blue()));
}

// Computed from CorSistema and not from the current fill, so repeated hovering does not brighten
// the button step by step.
void TfrmLogin::lblEntrarMouseEnter() {
    shpEntrar->setCorPreenchimento(AjustaCor(Geral->CorSistema, 0.3));
}

void TfrmLogin::lblEntrarMouseLeave() {
    shpEntrar->setCorPreenchimento(AjustaCor(Geral->CorSistema, 0.2));
}

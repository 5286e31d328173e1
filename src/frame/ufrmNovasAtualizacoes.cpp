/*
 * Offers the version described in `qry` and carries the update through: FormShow puts the version
 * number into the text, BtnAtualizarClick downloads the installer from one of two addresses,
 * starts it and ends the application. One TInstalador object does the download, reports progress
 * by signal and receives the cancel request. The window can close only after fechaCom has set
 * m_podeFechar. The caller fills `qry` before showing the window; while it is empty the text keeps
 * its marker and the update button does nothing.
 */
#include "ufrmNovasAtualizacoes.h"

#include "Aplicacao.h"
#include "ClickableLabel.h"
#include "Geral.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

TfrmNovasAtualizacoes::TfrmNovasAtualizacoes(QWidget *parent) : TfrmSimples(parent) {
    setObjectName(u"frmNovasAtualizacoes"_s);
    setWindowTitle(u"Nova Versão"_s);
    QFont negrito = font();
    negrito.setBold(true);
    setFont(negrito);

    auto *raiz = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(u"Image1"_s);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
    Image1->setAlignment(Qt::AlignTop);
    topo->addWidget(Image1);
    auto *textos = new QVBoxLayout;
    Label1 = new QLabel(u"Atualização Necessária"_s, this);
    Label1->setObjectName(u"Label1"_s);
    QFont grande = negrito;
    grande.setPointSize(negrito.pointSize() + 4);
    Label1->setFont(grande);
    LblMsg1 = new QLabel(u"Existe uma nova versão deste programa:"_s, this);
    LblMsg1->setObjectName(u"LblMsg1"_s);
    textos->addWidget(Label1);
    textos->addWidget(LblMsg1);
    topo->addLayout(textos, 1);
    raiz->addLayout(topo);

    mmoDescricaoAtualizacao = new QPlainTextEdit(this);
    mmoDescricaoAtualizacao->setObjectName(u"mmoDescricaoAtualizacao"_s);
    mmoDescricaoAtualizacao->setReadOnly(true);
    mmoDescricaoAtualizacao->setEnabled(false);
    mmoDescricaoAtualizacao->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The [VERSAO] marker has to stay on the first line, the only one FormShow searches.
    mmoDescricaoAtualizacao->setPlainText(u"Uma atualização do sistema está disponível ([VERSAO]):\n"
                                          "Para instalar, clique em \"Atualizar\"."_s);
    // Room for three lines of the bold font plus 12 pixels, while the text itself has two lines.
    mmoDescricaoAtualizacao->setFixedHeight(mmoDescricaoAtualizacao->fontMetrics().lineSpacing() * 3 + 12);
    raiz->addWidget(mmoDescricaoAtualizacao);

    auto *botoes = new QHBoxLayout;
    btnNaoAtualizar = new ClickableLabel(u"Instalar Depois"_s, this);
    btnNaoAtualizar->setObjectName(u"btnNaoAtualizar"_s);
    QFont sublinhado = negrito;
    sublinhado.setUnderline(true);
    btnNaoAtualizar->setFont(sublinhado);
    btnNaoAtualizar->setCursor(Qt::PointingHandCursor);
    BtnAtualizar = new QPushButton(u"Atualizar"_s, this);
    BtnAtualizar->setObjectName(u"BtnAtualizar"_s);
    BtnAtualizar->setDefault(true);
    botoes->addWidget(btnNaoAtualizar);
    botoes->addStretch();
    botoes->addWidget(BtnAtualizar);
    raiz->addLayout(botoes);

    LblProgresso = new QLabel(this);
    LblProgresso->setObjectName(u"LblProgresso"_s);
    // The download controls start hidden; mostraDownload shows and hides them together.
    LblProgresso->hide();
    raiz->addWidget(LblProgresso);
    auto *download = new QHBoxLayout;
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    BtnCancelar = new QPushButton(u"Cancelar"_s, this);
    BtnCancelar->setObjectName(u"BtnCancelar"_s);
    BtnCancelar->hide();
    download->addWidget(ProgressBar1, 1);
    download->addWidget(BtnCancelar);
    raiz->addLayout(download);

    connect(BtnAtualizar, &QPushButton::clicked, this, [this] { Guard([this] { BtnAtualizarClick(); }); });
    connect(btnNaoAtualizar, &ClickableLabel::clicked, this,
            [this] { Guard([this] { btnNaoAtualizarClick(); }); });
    // Clicked while the download's own event loop runs: it only asks the download to end.
    connect(BtnCancelar, &QPushButton::clicked, this, [this] { BtnCancelarClick(); });
    connect(&IdHTTP1, &TInstalador::progresso, this,
            [this](qint64 recebidos, qint64 total) { IdHTTP1Work(recebidos, total); });
}

TfrmNovasAtualizacoes::~TfrmNovasAtualizacoes() = default;

void TfrmNovasAtualizacoes::ConfiguraHostModal(QDialog &host) {
    // No close box: the window ends through its own buttons.
    host.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowMinMaxButtonsHint);
    const QSize ideal = host.sizeHint();
    // The width never falls below 440: a hint of 380 gives 440, a hint of 500 stays 500.
    host.resize(std::max(440, ideal.width()), ideal.height());
}

void TfrmNovasAtualizacoes::FormShow() {
    TfrmSimples::FormShow();
    // Set after the base class's FormShow, so this value is the one that remains.
    flBloqueiaESC = true;
    if (!qry)
        return;
    // Splitting always gives at least one line, even for an empty text, so first() has something
    // to return.
    QStringList linhas = mmoDescricaoAtualizacao->toPlainText().split(QLatin1Char('\n'));
    const QRegularExpression marca(u"\\[VERSAO\\]"_s, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = marca.match(linhas.first());
    // The marker is replaced by position, so the version goes in literally: "([VERSAO])" becomes
    // "(1.2.3)" for version 1.2.3. On a second showing the marker is gone and the text stays as it
    // is.
    if (m.hasMatch())
        linhas.first().replace(m.capturedStart(), m.capturedLength(), qry->nnVersao.trimmed());
    mmoDescricaoAtualizacao->setPlainText(linhas.join(QLatin1Char('\n')));
}

void TfrmNovasAtualizacoes::FormCloseQuery(bool &CanClose) {
    // The base class answers first and the test below can only turn its answer into a refusal.
    TfrmSimples::FormCloseQuery(CanClose);
    // Esc, Alt+F4 and the window manager do not close it.
    if (!m_podeFechar)
        CanClose = false;
}

void TfrmNovasAtualizacoes::fechaCom(int resultado) {
    // The flag goes first, so that a close following from the modal result gets past
    // FormCloseQuery.
    m_podeFechar = true;
    setModalResult(resultado);
}

void TfrmNovasAtualizacoes::btnNaoAtualizarClick() {
    // mostraDownload disables this label during a download, and the test keeps a click from ending
    // the window meanwhile.
    if (!btnNaoAtualizar->isEnabled())
        return;
    fechaCom(ModalResult::mrCancel);
}

// Offer and download controls are switched as opposites, so the two sets are never usable
// together. Starting a download also resets bar and text to 0 bytes of an unknown total.
void TfrmNovasAtualizacoes::mostraDownload(bool baixando) {
    btnNaoAtualizar->setEnabled(!baixando);
    BtnAtualizar->setEnabled(!baixando);
    LblProgresso->setVisible(baixando);
    ProgressBar1->setVisible(baixando);
    BtnCancelar->setVisible(baixando);
    BtnCancelar->setEnabled(baixando);
    if (baixando)
        IdHTTP1WorkBegin(0);
}

void TfrmNovasAtualizacoes::BtnAtualizarClick() {
    if (!qry)
        return;
    // Comes before mostraDownload makes "Cancelar" reachable, so a cancel request always belongs
    // to the attempt that has just begun.
    IdHTTP1.Recomeca();
    mostraDownload(true);
    const QString versao = qry->nnVersao.trimmed();
    // Version 1.2.30 gives the local file Qen1230.exe and, below, the address ending _1_2_30.exe.
    // Both work on a copy, because remove() and replace() change the string they are called on.
    const QString arquivo =
        TInstalador::PastaInstaladores() + u"Qen"_s + QString(versao).remove(QLatin1Char('.')) + u".exe"_s;
    const QString sufixo = u"_"_s + QString(versao).replace(QLatin1Char('.'), QLatin1Char('_')) + u".exe"_s;
    // A server the catalogue leaves blank is no address at all.
    const auto endereco = [&sufixo](const QString &base) {
        return base.trimmed().isEmpty() ? QString() : base.trimmed() + sufixo;
    };

    // The local server is tried only when the first address fails.
    const bool baixou =
        BaixarArquivo(endereco(qry->dsURL), arquivo) || BaixarArquivo(endereco(qry->dsURLLocal), arquivo);
    // The cancel is tested before the result: it brings the offer back without an error message,
    // and no installer is started even if a file did arrive.
    if (IdHTTP1.Cancelado()) {
        mostraDownload(false);
        return;
    }
    // The application ends only once the installer has really started. A failed download and a
    // failed start share the path below, which reports the reason and closes the window, whereas a
    // cancel leaves it open.
    if (baixou && IdHTTP1.Inicia(arquivo, {u"/SILENT"_s, u"Login="_s + Geral->nmLogin})) {
        if (TAplicacao *a = TAplicacao::instancia())
            a->Terminate();
        fechaCom(ModalResult::mrOk);
        return;
    }
    mostraDownload(false);
    Geral->MSG_OK(IdHTTP1.MensagemFalha(), true);
    fechaCom(ModalResult::mrCancel);
}

void TfrmNovasAtualizacoes::BtnCancelarClick() {
    // Disabled at once so the request is made a single time; the next mostraDownload(true) enables
    // it again.
    BtnCancelar->setEnabled(false);
    IdHTTP1.Cancela();
}

bool TfrmNovasAtualizacoes::BaixarArquivo(const QString &Url, const QString &Arquivo) {
    // Only success or failure is passed on; the reason is read later through MensagemFalha.
    return IdHTTP1.BaixaVerificado(Url, Arquivo).ok;
}

void TfrmNovasAtualizacoes::IdHTTP1WorkBegin(qint64 total) {
    IdHTTP1Work(0, total);
}

void TfrmNovasAtualizacoes::IdHTTP1Work(qint64 recebidos, qint64 total) {
    // Qt reports the bytes received so far: the bar is set, never added to. Until the server says
    // how much it sends, the bar is busy and the text says what arrived.
    TInstalador::MostraProgresso(*ProgressBar1, recebidos, total);
    LblProgresso->setText(TInstalador::TextoProgresso(recebidos, total));
}

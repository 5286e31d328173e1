/*
 * Shows a small window while a lost connection is retried. Showing or activating it queues
 * WMReconectar, which starts TentaReconectar unless retrying is off or an attempt is pending. A
 * failure arms a timer that tries again, while success ends the window with mrOk. Until
 * flPermiteSair is true, both the close query and the keyboard handler keep the user from leaving.
 */
#include "ufrmErro.h"

#include "Geral.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmErro::TfrmErro(QWidget *parent) : TfrmSimples(parent) {
    setObjectName(u"frmErro"_s);
    setWindowTitle(u"Erro"_s);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(u"Panel1"_s);
    raiz->addWidget(Panel1);
    auto *lay = new QHBoxLayout(Panel1);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(u"Image1"_s);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    lay->addWidget(Image1, 0, Qt::AlignTop);
    auto *textos = new QVBoxLayout;
    Label2 = new QLabel(u"Erro de Conexão"_s, Panel1);
    Label2->setObjectName(u"Label2"_s);
    Label2->setTextFormat(Qt::PlainText);
    QFont f = Label2->font();
    f.setBold(true);
    Label2->setFont(f);
    Label1 = new QLabel(u"Tentando reconectar, Aguarde!"_s, Panel1);
    Label1->setObjectName(u"Label1"_s);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    textos->addWidget(Label2);
    textos->addWidget(Label1);
    textos->addStretch();
    lay->addLayout(textos, 1);
    setFixedSize(220, 70);
    flPermiteSair = true; // FormCreate
}

TfrmErro::~TfrmErro() = default;

void TfrmErro::ConfiguraHostModal(QDialog &host) {
    // CustomizeWindowHint drops the default title bar buttons, so the close button exists only
    // when added below, for a bordered window that may be left.
    Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;
    if (m_borda && flPermiteSair)
        f |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
    host.setWindowFlags(f);
    host.setFixedSize(220, 70);
}

void TfrmErro::posta() {
    // The slot is found by name at run time, so renaming WMReconectar without this string still
    // compiles but stops the retries.
    QMetaObject::invokeMethod(this, "WMReconectar", Qt::QueuedConnection);
}

void TfrmErro::FormShow() {
    TfrmSimples::FormShow();
    // The window is painted before the first attempt.
    posta();
}

void TfrmErro::FormActivate() {
    posta();
}

void TfrmErro::WMReconectar() {
    // Show and activation may both post; the second call finds m_tentando set, or retrying already
    // switched off by a success, and does nothing.
    if (flTentarReconectar && !m_tentando)
        TentaReconectar();
}

void TfrmErro::TentaReconectar() {
    m_tentando = true;
    ++m_tentativas;
    QString erro;
    // A null Geral counts as a failed attempt and is retried like any other.
    if (Geral && Geral->Reconecta(m_conexao, erro)) {
        m_tentando = false;
        flTentarReconectar = false;
        // Set before the modal result, so a close query run on the way out finds leaving allowed.
        flPermiteSair = true;
        setModalResult(ModalResult::mrOk);
        return;
    }
    // Wait a moment before the next attempt, so the program does not spin while the server is away.
    QTimer::singleShot(m_intervalo, this, [this] {
        // The flag stays set through the wait, so activating the window then starts no extra
        // attempt; it must be cleared first or WMReconectar would return at once.
        m_tentando = false;
        WMReconectar();
    });
}

void TfrmErro::FormCloseQuery(bool &CanClose) {
    TfrmSimples::FormCloseQuery(CanClose);
    // Only ever withdraws permission; a refusal from the base class stands.
    if (!flPermiteSair)
        CanClose = false;
}

void TfrmErro::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
    const int k = tecla->key();
    if (!flPermiteSair) {
        // While leaving is blocked these keys are marked as handled, as is any key pressed with
        // Ctrl; Alt+F4 also arrives as Key_F4.
        if (k == Qt::Key_Control || k == Qt::Key_Escape || k == Qt::Key_End || k == Qt::Key_F4 ||
            (tecla->modifiers() & Qt::ControlModifier))
            tratada = true;
        return;
    }
    if (k == Qt::Key_Escape || k == Qt::Key_F4) {
        tratada = true;
        Close();
    }
}

#include "ufrmSimples.h"

#include "Aplicacao.h"
#include "Erros.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyleOptionTitleBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
// The modal host: Esc and the close box both go through the window's close path.
class THostModal : public QDialog {
public:
    THostModal(TfrmSimples *form, QWidget *parent) : QDialog(parent), m_form(form) {}
    void reject() override {
        if (m_form && !m_form->Close())
            return;
    }
    void fecha(int r) { QDialog::done(r); }

protected:
    void closeEvent(QCloseEvent *e) override {
        if (m_form && m_form->isVisible() && !m_form->Close()) {
            e->ignore();
            return;
        }
        e->accept();
    }

private:
    QPointer<TfrmSimples> m_form;
};
} // namespace

TfrmSimples::TfrmSimples(QWidget *parent) : QWidget(parent) {
    qApp->installEventFilter(this);
}

TfrmSimples::~TfrmSimples() = default;

bool TfrmSimples::IsChild() const {
    return subJanela() != nullptr;
}

QMdiSubWindow *TfrmSimples::subJanela() const {
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

int TfrmSimples::ShowModal() {
    // A window never shown nor resized reports Qt's default 640×480, not a size it asked for: it
    // opens at its layout's size (one without a layout has nothing else to go by).
    const QSize proprio = testAttribute(Qt::WA_Resized) ? size() : QSize();
    THostModal host(this, DonoModal());
    host.setWindowTitle(windowTitle());
    host.setWindowIcon(windowIcon());
    host.setWindowFlags(host.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *lay = new QVBoxLayout(&host);
    lay->setContentsMargins(0, 0, 0, 0);
    QWidget *paiAnterior = parentWidget();
    setParent(&host);
    lay->addWidget(this);
    // A default button set while the window had no dialog around it is a flag the dialog never
    // learnt: on showing it made the first button of the focus chain the default, and Enter in
    // "Gerar IPTU" cancelled what was typed. Set again (an unchanged flag is ignored), the dialog
    // knows it.
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->isDefault()) {
            b->setDefault(false);
            b->setDefault(true);
        }
    setVisible(true);
    const QSize conteudo = sizeHint();
    host.resize(conteudo.isValid() ? conteudo.expandedTo(proprio) : size());
    // Wide enough for the title, with room for the buttons a window manager puts beside it.
    host.resize(std::max(host.width(), LarguraParaTitulo(host, windowTitle(),
                                                         host.windowFlags() | Qt::WindowMinMaxButtonsHint |
                                                             Qt::WindowCloseButtonHint)),
                host.height());
    ConfiguraHostModal(host);
    m_host = &host;
    m_modalResult = ModalResult::mrNone;
    m_fechamentoAprovado = false;
    connect(this, &QWidget::windowTitleChanged, &host, &QWidget::setWindowTitle);
    host.exec();
    m_host = nullptr;
    disconnect(this, &QWidget::windowTitleChanged, &host, &QWidget::setWindowTitle);
    lay->removeWidget(this);
    hide();
    setParent(paiAnterior);
    if (m_modalResult == ModalResult::mrNone)
        m_modalResult = ModalResult::mrCancel;
    return m_modalResult;
}

QMdiSubWindow *TfrmSimples::ShowChild(QMdiArea *area) {
    // The size the window gave itself is what it needs; the sub-window would otherwise shrink it.
    const QSize proprio = testAttribute(Qt::WA_Resized) ? size() : QSize();
    auto novo = std::make_unique<QMdiSubWindow>();
    novo->setWidget(this);
    novo->setAttribute(Qt::WA_DeleteOnClose);
    if (TamanhoProprio()) {
        novo->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        NaoMaximizaAoAtivar(*novo, *area);
    }
    QMdiSubWindow *sub = area->addSubWindow(novo.release());
    sub->setWindowIcon(windowIcon());
    connect(this, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    sub->setWindowTitle(windowTitle());
    sub->show();
    const QSize pedido = TamanhoDesejado();
    QSize desejado = pedido.isValid() ? pedido : proprio;
    desejado = desejado.isValid() ? desejado + (sub->size() - size()) : sub->size();
    // Never so narrow that the title bar cuts the title.
    desejado.setWidth(std::max(desejado.width(), LarguraParaTitulo(*sub, windowTitle(), sub->windowFlags())));
    if (desejado != sub->size()) {
        // Within the main window's area, moved back into it when the larger size would spill over.
        const QSize vp = area->viewport()->size();
        sub->resize(desejado.boundedTo(vp));
        sub->move(std::clamp(sub->x(), 0, std::max(0, vp.width() - sub->width())),
                  std::clamp(sub->y(), 0, std::max(0, vp.height() - sub->height())));
    }
    area->setActiveSubWindow(sub);
    return sub;
}

void TfrmSimples::NaoMaximizaAoAtivar(QMdiSubWindow &sub, QMdiArea &area) {
    // The area maximizes a window being activated while another is maximized, unless told not to
    // at that moment: told just before (these connections come before the area's own) and set back
    // once the window is active.
    auto alterou = std::make_shared<bool>(false);
    connect(&sub, &QMdiSubWindow::aboutToActivate, &area, [&area, alterou] {
        if (area.testOption(QMdiArea::DontMaximizeSubWindowOnActivation))
            return;
        area.setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
        *alterou = true;
    });
    connect(&sub, &QMdiSubWindow::windowStateChanged, &area, [&area, alterou] {
        if (std::exchange(*alterou, false))
            area.setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
    });
}

int TfrmSimples::LarguraParaTitulo(const QWidget &moldura, const QString &tituloDaJanela,
                                   Qt::WindowFlags flags) {
    if (tituloDaJanela.isEmpty())
        return 0;
    // A window of its own shows its title as the window system writes it: with the program's name
    // after it ("Gerar IPTU — Varzelonte").
    QString titulo = tituloDaJanela;
    const QString programa = QGuiApplication::applicationDisplayName();
    if (moldura.isWindow() && !programa.isEmpty() && titulo != programa)
        titulo += u" \u2014 "_s + programa;
    // Title bars write the title in bold.
    QFont fonte = QApplication::font("QMdiSubWindowTitleBar");
    fonte.setBold(true);
    QStyleOptionTitleBar opcao;
    opcao.initFrom(&moldura);
    opcao.subControls = QStyle::SC_All;
    opcao.titleBarFlags = flags;
    opcao.titleBarState = Qt::WindowActive;
    opcao.text = titulo;
    opcao.fontMetrics = QFontMetrics(fonte);
    // What the bar holds besides its label (icon, buttons, margins), measured on a wide bar.
    constexpr int Referencia = 4000;
    opcao.rect =
        QRect(0, 0, Referencia, moldura.style()->pixelMetric(QStyle::PM_TitleBarHeight, &opcao, &moldura));
    const int rotulo = moldura.style()
                           ->subControlRect(QStyle::CC_TitleBar, &opcao, QStyle::SC_TitleBarLabel, &moldura)
                           .width();
    const int borda = 2 * moldura.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &moldura);
    return opcao.fontMetrics.horizontalAdvance(titulo) + (Referencia - rotulo) + borda + 16;
}

void TfrmSimples::setModalResult(int r) {
    m_modalResult = r;
    if (r != ModalResult::mrNone && m_host) {
        if (!Close())
            m_modalResult = ModalResult::mrNone;
    }
}

bool TfrmSimples::executaFechamento() {
    bool podeFechar = true;
    FormCloseQuery(podeFechar);
    if (!podeFechar)
        return false;
    TCloseAction acao = TCloseAction::caHide;
    try {
        FormClose(acao);
    } catch (const EAbort &) {
        return false;
    }
    return acao != TCloseAction::caNone;
}

bool TfrmSimples::Close() {
    if (m_fechando)
        return false;
    m_fechando = true;
    bool ok = false;
    try {
        ok = executaFechamento();
    } catch (...) {
        m_fechando = false;
        throw;
    }
    m_fechando = false;
    if (!ok)
        return false;
    m_fechamentoAprovado = true;
    if (m_host) {
        const int r = m_modalResult == ModalResult::mrNone ? ModalResult::mrCancel : m_modalResult;
        m_modalResult = r;
        static_cast<THostModal *>(m_host.data())->fecha(r);
    } else if (QMdiSubWindow *sub = subJanela()) {
        sub->close();
    } else {
        QWidget::close();
    }
    m_fechamentoAprovado = false;
    return true;
}

void TfrmSimples::closeEvent(QCloseEvent *e) {
    // Closes that did not come through Close() (the MDI close box, window commands) still pass
    // through the window's own questions.
    if (m_fechamentoAprovado) {
        e->accept();
        return;
    }
    bool ok = false;
    m_fechando = true;
    try {
        ok = executaFechamento();
    } catch (const Exception &err) {
        m_fechando = false;
        e->ignore();
        if (TAplicacao *a = TAplicacao::instancia())
            a->trataExcecao(err);
        return;
    }
    m_fechando = false;
    if (ok)
        e->accept();
    else
        e->ignore();
}

void TfrmSimples::FormCloseQuery(bool &) {}

void TfrmSimples::FormClose(TCloseAction &Action) {
    if (IsChild())
        Action = TCloseAction::caFree;
}

void TfrmSimples::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
    if (tecla->key() == Qt::Key_Escape && !flBloqueiaESC) {
        tratada = true;
        Close();
    } else if (tecla->key() == Qt::Key_Escape) {
        tratada = true;
    }
}

void TfrmSimples::FormShow() {}

QWidget *TfrmSimples::DonoModal() const {
    return QApplication::activeWindow();
}

void TfrmSimples::ConfiguraHostModal(QDialog &) {}

void TfrmSimples::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    if (!m_mostrada) {
        m_mostrada = true;
        Guard([this] { FormShow(); });
    }
}

bool TfrmSimples::event(QEvent *e) {
    if (e->type() == QEvent::WindowActivate)
        Guard([this] { FormActivate(); });
    return QWidget::event(e);
}

bool TfrmSimples::RecebeTeclaDaMoldura(QWidget *receptor, QWidget *foco) const {
    if (foco && foco != receptor)
        return false;
    if (receptor == parentWidget())
        return true;
    const QMdiSubWindow *sub = subJanela();
    return sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub && receptor == window();
}

QAbstractButton *TfrmSimples::BotaoDoAtalho(const QKeyEvent *tecla) const {
    if ((tecla->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return nullptr;
    const QKeySequence atalho(QKeyCombination(Qt::AltModifier, Qt::Key(tecla->key())));
    QAbstractButton *desabilitado = nullptr;
    for (QAbstractButton *b : findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || QKeySequence::mnemonic(b->text()) != atalho)
            continue;
        const QWidget *dono = b->parentWidget();
        while (dono && dono != this && !qobject_cast<const TfrmSimples *>(dono))
            dono = dono->parentWidget();
        if (dono != this)
            continue;
        // "&Alterar" and "&Aceitar" share a letter and are never enabled together.
        if (b->isEnabled())
            return b;
        if (!desabilitado)
            desabilitado = b;
    }
    return desabilitado;
}

bool TfrmSimples::AtalhoDaJanela(QWidget *receptor, QKeyEvent *tecla) {
    const QMdiSubWindow *sub = subJanela();
    if (!sub || !sub->mdiArea() || sub->mdiArea()->activeSubWindow() != sub)
        return false;
    if (receptor == this || isAncestorOf(receptor)) {
        for (QWidget *p = receptor; p && p != this; p = p->parentWidget())
            if (qobject_cast<TfrmSimples *>(p))
                return false;
    } else {
        // The frame around this window (its sub-window, the main window) while the focus is in it
        // or nowhere, as after a save that disabled the edit that had it.
        const QWidget *foco = QApplication::focusWidget();
        if ((receptor != sub && receptor != window()) ||
            (foco && foco != receptor && foco != this && !isAncestorOf(foco)))
            return false;
    }
    QAbstractButton *botao = BotaoDoAtalho(tecla);
    if (!botao)
        return false;
    // Accepted here, the key skips the shortcuts (the menu bar's among them) and comes as a key press.
    tecla->accept();
    m_atalho = {botao, tecla->keyCombination(), tecla->timestamp()};
    return true;
}

bool TfrmSimples::eventFilter(QObject *obj, QEvent *e) {
    if (e->type() == QEvent::ShortcutOverride) {
        auto *w = qobject_cast<QWidget *>(obj);
        return w && isVisible() && AtalhoDaJanela(w, static_cast<QKeyEvent *>(e));
    }
    if (e->type() != QEvent::KeyPress || !isVisible())
        return false;
    auto *w = qobject_cast<QWidget *>(obj);
    if (!w)
        return false;
    QWidget *foco = QApplication::focusWidget();
    const auto *tecla = static_cast<QKeyEvent *>(e);
    if (m_atalho.botao && tecla->keyCombination() == m_atalho.tecla &&
        tecla->timestamp() == m_atalho.instante && w->window() == window()) {
        // The key whose shortcut this window took: its button, wherever the press was sent. A
        // disabled one does nothing, and the menu stays closed all the same.
        const QPointer<QAbstractButton> botao = std::exchange(m_atalho.botao, nullptr);
        if (botao->isEnabled() && botao->isVisible())
            botao->click();
        return true;
    }
    const TTeclaVista esta{e, tecla->key(), tecla->timestamp()};
    const bool jaVista = m_teclaVista.evento == esta.evento && m_teclaVista.tecla == esta.tecla &&
                         m_teclaVista.instante == esta.instante;
    if (w != this && !isAncestorOf(w)) {
        // With no control able to take the focus (a page of disabled edits, or the edit that had
        // it disabled by a save) the key goes to the frame around the window: the dialog or MDI
        // sub-window hosting it, or the main window while its sub-window is the active one. The
        // main window being one of ours does not make it the inner window. A key that came up
        // through this window was already looked at.
        if (jaVista || !RecebeTeclaDaMoldura(w, foco))
            return false;
    } else if (m_teclaVista = esta; foco ? w != foco : w != this) {
        // A key ignored by a control travels up to its parents; look at it once, at its first receiver.
        return false;
    } else {
        // Only the innermost window handles a key that reaches several nested windows.
        for (QWidget *p = w; p && p != this; p = p->parentWidget())
            if (qobject_cast<TfrmSimples *>(p))
                return false;
    }
    bool tratada = false;
    Guard([&] { FormKeyDown(static_cast<QKeyEvent *>(e), tratada); });
    return tratada;
}

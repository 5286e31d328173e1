#include "AvisoEspera.h"

#include <QApplication>
#include <QBackingStore>
#include <QExposeEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool contaComoJanela(const QWidget *w) {
    const Qt::WindowType tipo = w->windowType();
    return w->isVisible() && !w->isMinimized() && tipo != Qt::Popup && tipo != Qt::ToolTip &&
           tipo != Qt::SplashScreen && w->frameGeometry().width() > 1 && w->frameGeometry().height() > 1;
}

// The window the clerk works in, the one that waits: the modal dialog in front, else the active
// window, else the one holding the focus, else the largest shown. A window the program never
// showed, or one of a single pixel (Qt's own on X11), is none of them.
const QWidget *janelaQueEspera() {
    for (const QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow(),
                             QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr})
        if (w && contaComoJanela(w))
            return w;
    const QWidget *maior = nullptr;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        const QSize t = w->frameGeometry().size();
        if (contaComoJanela(w) &&
            (!maior || qint64(t.width()) * t.height() >
                           qint64(maior->frameGeometry().width()) * maior->frameGeometry().height()))
            maior = w;
    }
    return maior;
}

// Where a notice of `tamanho` goes: centred over the part of the waiting window on its screen, and
// moved whole into the screen's free area.
QRect lugarDoAviso(const QSize &tamanho, const QWidget *janela, const QScreen *tela) {
    QRect disponivel = tela ? tela->availableGeometry() : QRect();
    if (disponivel.isEmpty() && tela)
        disponivel = tela->geometry();
    QRect sobre =
        janela ? janela->frameGeometry() & (disponivel.isEmpty() ? janela->frameGeometry() : disponivel)
               : QRect();
    if (sobre.isEmpty())
        sobre = disponivel;
    QRect r(QPoint(), tamanho);
    r.moveCenter(sobre.center());
    if (!disponivel.isEmpty()) {
        r.moveLeft(std::max(disponivel.left(), std::min(r.left(), disponivel.right() - r.width() + 1)));
        r.moveTop(std::max(disponivel.top(), std::min(r.top(), disponivel.bottom() - r.height() + 1)));
    }
    return r;
}

} // namespace

const QString TAvisoEspera::Texto =
    u"Aguardando outra estação terminar de gravar estes dados (até 15 segundos)…"_s;

// The notice's window: draws itself when asked (pinta), not when the event loop gets to it.
class TJanelaAviso : public QWindow {
public:
    TJanelaAviso() : m_pintura(this) {
        setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                 Qt::WindowTransparentForInput);
        setObjectName(u"AvisoEspera"_s);
        const QFontMetrics fm(QGuiApplication::font());
        constexpr int margem = Margem + 1; // and the frame
        resize(fm.horizontalAdvance(TAvisoEspera::Texto) + 2 * margem, fm.height() + 2 * margem);
    }

    void pinta() {
        if (!handle())
            return;
        const QRect r(QPoint(), size());
        m_pintura.resize(size());
        m_pintura.beginPaint(r);
        {
            QPainter p(m_pintura.paintDevice());
            p.fillRect(r, QColor(TAvisoEspera::Fundo));
            p.setPen(QColor(TAvisoEspera::Borda));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            p.setFont(QGuiApplication::font());
            p.drawText(r.adjusted(Margem + 1, Margem + 1, -Margem - 1, -Margem - 1),
                       Qt::AlignLeft | Qt::AlignVCenter, TAvisoEspera::Texto);
        }
        m_pintura.endPaint();
        // Hands the pixels (and what was asked of the window system before, as the cursor) over now.
        m_pintura.flush(r);
    }

protected:
    // When the event loop runs again while it is still shown.
    void exposeEvent(QExposeEvent *) override {
        if (isExposed())
            pinta();
    }

private:
    static constexpr int Margem = 8;
    QBackingStore m_pintura;
};

TAvisoEspera::TAvisoEspera() = default;

TAvisoEspera::~TAvisoEspera() {
    esconde();
}

void TAvisoEspera::operator()(int ms) {
    if (ms < 0) {
        esconde();
    } else if (m_visivel) {
        if (ms - m_pintadoEm >= RepinturaMs) {
            m_pintadoEm = ms;
            m_janela->pinta();
        }
    } else if (ms >= AtrasoMs) {
        m_pintadoEm = ms;
        mostra();
    }
}

void TAvisoEspera::mostra() {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    m_visivel = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (!m_janela)
        m_janela = std::make_unique<TJanelaAviso>();
    const QWidget *janela = janelaQueEspera();
    QScreen *tela = janela ? QGuiApplication::screenAt(janela->frameGeometry().center()) : nullptr;
    if (!tela)
        tela = janela ? janela->screen() : QGuiApplication::primaryScreen();
    if (tela)
        m_janela->setScreen(tela);
    m_janela->setPosition(lugarDoAviso(m_janela->size(), janela, tela).topLeft());
    m_janela->show();
    m_janela->raise();
    m_janela->pinta();
}

QRect TAvisoEspera::geometria() const {
    return m_visivel && m_janela ? m_janela->geometry() : QRect();
}

void TAvisoEspera::esconde() {
    if (!m_visivel)
        return;
    m_visivel = false;
    if (m_janela)
        m_janela->hide();
    QGuiApplication::restoreOverrideCursor();
}

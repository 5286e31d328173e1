#include "AvisoEspera.h"

#include <QApplication>
#include <QBackingStore>
#include <QExposeEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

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
    const QWidget *ativa = QApplication::activeWindow();
    QScreen *tela = ativa ? ativa->screen() : QGuiApplication::primaryScreen();
    const QRect area = ativa  ? ativa->frameGeometry()
                       : tela ? tela->availableGeometry()
                              : QRect(0, 0, 800, 600);
    if (tela)
        m_janela->setScreen(tela);
    m_janela->setPosition(area.center() - QRect(QPoint(), m_janela->size()).center());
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

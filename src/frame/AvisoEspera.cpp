#include "AvisoEspera.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

using namespace Qt::StringLiterals;

const QString TAvisoEspera::Texto =
    u"Aguardando outra estação terminar de gravar estes dados (até 15 segundos)…"_s;

TAvisoEspera::~TAvisoEspera() {
    esconde();
    delete m_aviso;
}

void TAvisoEspera::operator()(int ms) {
    if (ms < 0)
        esconde();
    else if (ms >= AtrasoMs && !m_visivel)
        mostra();
}

void TAvisoEspera::mostra() {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    m_visivel = true;
    ++m_vezes;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!m_aviso) {
        // A tool tip window: it takes no focus and no input, and closes nothing.
        m_aviso = new QLabel(Texto, nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        m_aviso->setObjectName(u"lblAvisoEspera"_s);
        m_aviso->setAttribute(Qt::WA_ShowWithoutActivating);
        m_aviso->setMargin(8);
        m_aviso->setStyleSheet(u"QLabel { background: #fff8c4; color: black; border: 1px solid #b0a040; }"_s);
    }
    m_aviso->adjustSize();
    const QWidget *janela = QApplication::activeWindow();
    const QRect area =
        janela ? janela->frameGeometry()
               : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                : QRect(0, 0, 800, 600));
    m_aviso->move(area.center() - m_aviso->rect().center());
    m_aviso->show();
    // The event loop is blocked by the statement: painted now, without running other events.
    m_aviso->repaint();
}

void TAvisoEspera::esconde() {
    if (!m_visivel)
        return;
    m_visivel = false;
    if (m_aviso)
        m_aviso->hide();
    QApplication::restoreOverrideCursor();
}

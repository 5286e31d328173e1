/*
 * Decides at the left press whether a click should select the whole text and does it at the
 * release. FocusIn, press and release carry the decision through two flags, and losing the focus
 * clears both. No event is consumed, so the edit still handles each one itself.
 */
#include "SelecaoNoClique.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

TSelecaoNoClique::TSelecaoNoClique(QLineEdit *edit, std::function<bool()> mostraZero)
    : QObject(edit), m_edit(edit), m_mostraZero(std::move(mostraZero)) {
    edit->installEventFilter(this);
}

bool TSelecaoNoClique::eventFilter(QObject *obj, QEvent *e) {
    if (obj != m_edit)
        return false;
    switch (e->type()) {
    case QEvent::FocusIn:
        m_focoPeloClique = static_cast<QFocusEvent *>(e)->reason() == Qt::MouseFocusReason;
        break;
    case QEvent::FocusOut:
        m_focoPeloClique = m_seleciona = false;
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            m_seleciona = m_focoPeloClique || m_mostraZero();
            // Used once: a second click in the focused edit only places the caret, unless it shows
            // zero.
            m_focoPeloClique = false;
        }
        break;
    case QEvent::MouseButtonRelease:
        // After the press has placed the caret (or a drag has selected part of the text).
        if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton && m_seleciona) {
            m_seleciona = false;
            if (!m_edit->hasSelectedText())
                m_edit->selectAll();
        }
        break;
    default:
        break;
    }
    return false;
}

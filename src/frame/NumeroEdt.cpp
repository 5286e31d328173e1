#include "NumeroEdt.h"

#include <QFocusEvent>
#include <QMouseEvent>

#include <utility>

TNumeroEdt::TNumeroEdt(QWidget *parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, [this] { m_digitando = true; });
}

bool TNumeroEdt::porPopup(const QFocusEvent *e) {
    return e->reason() == Qt::PopupFocusReason;
}

void TNumeroEdt::focusInEvent(QFocusEvent *e) {
    if (porPopup(e)) {
        QLineEdit::focusInEvent(e);
        return;
    }
    m_digitando = false;
    aoEntrar();
    QLineEdit::focusInEvent(e);
    // Qt selects only for Tab; the focus a window gives as it opens or comes back would leave the caret
    // after the amount. Selected now, not later: a key may already be waiting.
    selectAll();
}

void TNumeroEdt::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton)
        m_seleciona = !m_digitando || mostraZero();
    QLineEdit::mousePressEvent(e);
}

void TNumeroEdt::mouseReleaseEvent(QMouseEvent *e) {
    QLineEdit::mouseReleaseEvent(e);
    // After the press has placed the caret (or a drag has selected part of the text).
    if (e->button() == Qt::LeftButton && std::exchange(m_seleciona, false) && !hasSelectedText())
        selectAll();
}

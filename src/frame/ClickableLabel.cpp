/*
 * Turns a text label into a button: events go to QLabel first, and the matching signal follows
 * only while the label is enabled.
 */
#include "ClickableLabel.h"

#include <QMouseEvent>

ClickableLabel::ClickableLabel(const QString &texto, QWidget *parent) : QLabel(texto, parent) {
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *e) {
    QLabel::mouseReleaseEvent(e);
    // Releasing the button outside the label gives no click.
    if (isEnabled() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

void ClickableLabel::enterEvent(QEnterEvent *e) {
    QLabel::enterEvent(e);
    if (isEnabled())
        emit entrou();
}

void ClickableLabel::leaveEvent(QEvent *e) {
    QLabel::leaveEvent(e);
    if (isEnabled())
        emit saiu();
}

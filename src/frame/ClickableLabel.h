#pragma once
// A label used as a button: it reports clicks while enabled and the pointer entering and leaving
// it, so the window can repaint the shape it sits on.

#include <QLabel>

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(const QString &texto, QWidget *parent = nullptr);

signals:
    void clicked();
    void entrou();
    void saiu();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
};

#pragma once
// A click into a number edit that gives it the focus, or into one that shows zero, selects its whole
// text: what is typed next replaces the amount instead of going in beside it ("0,00", a click at its
// left and 3000 gave 30000,00). A press that drags over part of the text still selects that part.

#include <QObject>

#include <functional>

class QLineEdit;

class TSelecaoNoClique : public QObject {
public:
    // Watches `edit` (its parent); `mostraZero` tells whether it shows the value zero.
    TSelecaoNoClique(QLineEdit *edit, std::function<bool()> mostraZero);

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    QLineEdit *m_edit;
    std::function<bool()> m_mostraZero;
    bool m_focoPeloClique = false;
    bool m_seleciona = false;
};

#pragma once
// The base of the number edits (TFloatEdt, TIntegerEdt): however the focus comes to one (the window
// opening with it there, Tab, a click, the window moving it there after a refusal or a message), its
// whole text is selected, so what is typed replaces the amount instead of going in beside it ("0,00"
// and 150 gave 0,01; 36,00 and 10 stayed 36,00). A click selects when the button is released, after
// the press has placed the caret; a drag keeps the part it covers; a click while the clerk is typing
// in it only places the caret, unless it shows zero. A context menu opening and closing leaves the
// text and the selection as they were.

#include <QLineEdit>

class TNumeroEdt : public QLineEdit {
public:
    explicit TNumeroEdt(QWidget *parent = nullptr);

protected:
    // The text shows the value zero.
    virtual bool mostraZero() const = 0;
    // Writes the text the edit is typed in, before it is selected as the focus comes.
    virtual void aoEntrar() {}
    // The focus goes to or comes back from a popup (the context menu): the edit is not being left.
    static bool porPopup(const QFocusEvent *e);

    void focusInEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool m_digitando = false; // the clerk changed the text since the focus came
    bool m_seleciona = false; // the release of this press selects the text
};

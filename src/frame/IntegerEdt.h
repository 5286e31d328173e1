#pragma once
// An edit that holds a 32-bit whole number. The text is reformatted on every change, typed or set
// by code; a text that does not convert (a letter, an overflow) falls back to the last value. The
// focus, however it comes, selects the number (NumeroEdt.h).

#include "NumeroEdt.h"

class TIntegerEdt : public TNumeroEdt {
    Q_OBJECT
    Q_PROPERTY(int Valor READ Valor WRITE setValor NOTIFY changed)
public:
    explicit TIntegerEdt(QWidget *parent = nullptr);

    int Valor() const { return m_valor; }
    // An equal value changes nothing, not even a text being edited.
    void setValor(int v);
    // Empty text, then value 0 (the text shows "0").
    void Clear();

signals:
    // After every reformatting; not while the text is a lone "-".
    void changed();

protected:
    bool mostraZero() const override { return m_valor == 0; }
    void focusOutEvent(QFocusEvent *e) override;

private:
    void Change();

    int m_valor = 0;
    bool m_formatando = false;
};

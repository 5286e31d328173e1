#pragma once
// An edit that holds a decimal value with two decimals. The text is reformatted on every change,
// typed or set by code, so that only a valid number stays; an unconvertible text, or an amount
// beyond Dinheiro::MaximoCentavos, falls back to the last value: the text and the value always
// agree. The full form ("7,00") is written when the edit loses the focus.

#include "Dinheiro.h"

#include <QLineEdit>

class TFloatEdt : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(double Valor READ Valor WRITE setValor NOTIFY changed)
public:
    explicit TFloatEdt(QWidget *parent = nullptr);

    // The value, always rounded to two decimals (ties away from zero: 0,125 is 0,13).
    double Valor() const { return m_valor; }
    // An equal value changes nothing, not even a text being edited.
    void setValor(double v);
    // The value in exact cents, for money.
    ::Dinheiro Dinheiro() const;
    void setDinheiro(::Dinheiro d);
    // Empty text, then value 0 (the text shows "0").
    void Clear();

signals:
    // After every reformatting; not while the text is a lone "-".
    void changed();

protected:
    void focusOutEvent(QFocusEvent *e) override;

private:
    void Change();
    // The text `t` reformatted; updates the value.
    QString reformata(const QString &t);

    double m_valor = 0;
    bool m_formatando = false;
};

#pragma once
// An edit that holds a decimal value with two decimals. The text is reformatted on every change,
// typed or set by code, so that only a valid number stays; an unconvertible text, or an amount
// beyond Dinheiro::MaximoCentavos, falls back to the last value: the text and the value always
// agree. The full form ("7,00") is written when the edit loses the focus. A read-only edit shows an
// amount nobody types, in full and grouped by thousands ("1.261,50"), as amounts are shown elsewhere.
// The focus, however it comes, selects the amount ungrouped ("1234,56"), so typing replaces it
// (NumeroEdt.h).

#include "Dinheiro.h"
#include "NumeroEdt.h"

class TFloatEdt : public TNumeroEdt {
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
    // Value 0, shown in full ("0,00") as a new edit shows it.
    void Clear();

signals:
    // After every reformatting; not while the text is a lone "-".
    void changed();

protected:
    bool mostraZero() const override { return m_valor == 0; }
    void aoEntrar() override;
    void focusOutEvent(QFocusEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void Change();
    // The value in full: "1234,50", or "1.234,50" when read-only.
    QString textoCompleto(double v) const;
    void mostraCompleto();
    // The text `t` reformatted; updates the value.
    QString reformata(const QString &t);

    double m_valor = 0;
    bool m_formatando = false;
};

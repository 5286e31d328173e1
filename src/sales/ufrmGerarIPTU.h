#pragma once
// The dialog "Gerar IPTU": value, due date and reference year of a new IPTU invoice.

#include "Dinheiro.h"
#include "ufrmSimples.h"

#include <QDate>

#include <functional>

class QLineEdit;
class QPushButton;
class TFloatEdt;

class TfrmGerarIPTU : public TfrmSimples {
    Q_OBJECT
public:
    // `dtServidor`: the server date at login, which bounds the reference year.
    explicit TfrmGerarIPTU(const QDate &dtServidor, QWidget *parent = nullptr);

    TFloatEdt *edtValor;
    QLineEdit *edtVencimento;
    QLineEdit *edtAno;
    QPushButton *btnCancelar;
    QPushButton *btnGravar;

    // Closes with OK when every input is valid and `grava` (when set) returns true; otherwise shows why
    // and stays open with what was typed.
    void btnGravarClick();
    // Writes the typed invoice; false keeps the dialog open for another try (nothing was saved).
    std::function<bool()> grava;

    Dinheiro Valor() const;
    QDate Vencimento() const;
    QString Ano() const;

private:
    QDate m_dtServidor;
};

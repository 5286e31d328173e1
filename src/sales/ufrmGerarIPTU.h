#pragma once
// The dialog "Gerar IPTU": value, due date and reference year of a new IPTU invoice.

#include "Dinheiro.h"
#include "ufrmSimples.h"

#include <QDate>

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

    // Closes with OK when every input is valid; otherwise shows why and stays open.
    void btnGravarClick();

    Dinheiro Valor() const;
    QDate Vencimento() const;
    QString Ano() const;

private:
    QDate m_dtServidor;
};

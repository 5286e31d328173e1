#pragma once
// The cash report ("Caixa Analítico"): the invoices settled in a period, optionally for one branch,
// settling user or contract, with summaries by user, branch, invoice type and payment type.

#include "Baixas.h"
#include "Consulta.h"
#include "ufrmSimples.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TIntegerEdt;
class TRelatorio;

class TfrmBaixa : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmBaixa(QWidget *parent = nullptr);
    ~TfrmBaixa() override;

    QLineEdit *dtIni;
    QLineEdit *dtFin;
    TIntegerEdt *edtContrato;
    QComboBox *cbbFilial;
    QComboBox *cbbUsuario;
    QPushButton *btnVisualizar;
    TConsulta qryDados;
    Baixas::TDadosCaixa Dados; // the list and the four summaries

    void FormShow() override;
    // A form of filters: opened at its own size, never maximized.
    bool TamanhoProprio() const override { return true; }
    void btnVisualizarClick();
    // Checks the dates, builds the five datasets, loads "Baixas.fr3" and sets its variables; false
    // (after the message) when a date is refused.
    bool Prepara(TRelatorio &rel);

private:
    void MontaFiliais();
    void MontaUsuarios();
};

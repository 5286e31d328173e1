#pragma once
// The filter of the period reports by contract: "Data Inicial", "Data Final", "Contrato" and
// "Visualizar", laid out once for every such window.

class QLineEdit;
class QPushButton;
class QWidget;

struct TFiltroPeriodo {
    QLineEdit *dtIni;
    QLineEdit *dtFin;
    QLineEdit *edtContrato;
    QPushButton *btnVisualizar;
};

// Builds the filter as the layout of `janela`, which owns its widgets.
TFiltroPeriodo montaFiltroPeriodo(QWidget *janela);

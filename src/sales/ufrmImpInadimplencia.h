#pragma once
// The delinquency report ("Inadimplência"): the overdue, unpaid invoices of a period, optionally of
// one contract, with the late charges a settlement made now would add, grouped by client and
// contract in "Inadimplencia.fr3".

#include "DadosRelatorio.h"
#include "ufrmSimples.h"

#include <memory>

class QLineEdit;
class QPushButton;
class TDialogosRelatorio;
class TRelatorio;

class TfrmImpInadimplencia : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmImpInadimplencia(QWidget *parent = nullptr);
    ~TfrmImpInadimplencia() override;

    QLineEdit *dtIni;
    QLineEdit *dtFin;
    QLineEdit *edtContrato;
    QPushButton *btnVisualizar;
    // "ListaBaixas": the invoices with their charges and debt, read as the report's pages need them;
    // empty again once the preview closes.
    TDadosRelatorio Dados;

    void FormShow() override;
    // A form of filters: opened at its own size, never maximized.
    bool TamanhoProprio() const override { return true; }
    void btnVisualizarClick();
    // Checks the typed values, builds the dataset, loads "Inadimplencia.fr3" and sets its variables;
    // false (after the message) when a value is refused.
    bool Prepara(TRelatorio &rel);
    void setDialogosRelatorio(std::shared_ptr<TDialogosRelatorio> d) { m_dialogos = std::move(d); }

private:
    std::shared_ptr<TDialogosRelatorio> m_dialogos; // none: the real preview
    // False (after the message) for a contract text that is not a whole number.
    bool MontaRelatorio();
};

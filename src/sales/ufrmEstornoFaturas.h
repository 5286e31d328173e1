#pragma once
// The reversal report ("Estorno de Faturas"): the invoice reversals recorded in a period,
// optionally of one contract, with the reason of each and the payment each one undid.

#include "Consulta.h"
#include "ufrmSimples.h"

#include <memory>

class QLineEdit;
class QPushButton;
class TDialogosRelatorio;
class TRelatorio;

class TfrmEstornoFaturas : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmEstornoFaturas(QWidget *parent = nullptr);
    ~TfrmEstornoFaturas() override;

    QLineEdit *dtIni;
    QLineEdit *dtFin;
    QLineEdit *edtContrato;
    QPushButton *btnVisualizar;
    TConsulta qryDados; // "ListaBaixas"

    void FormShow() override;
    // A form of filters: opened at its own size, never maximized.
    bool TamanhoProprio() const override { return true; }
    void btnVisualizarClick();
    // Checks the filters, opens the query, loads "EstornoFatura.fr3" and sets its variables; false
    // (after the message) when a filter is refused.
    bool Prepara(TRelatorio &rel);
    void setDialogosRelatorio(std::shared_ptr<TDialogosRelatorio> d) { m_dialogos = std::move(d); }

private:
    void MontaRelatorio(const QDate &inicio, const QDate &fim, int contrato);
    std::shared_ptr<TDialogosRelatorio> m_dialogos;
};

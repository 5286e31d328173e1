#pragma once
// The advance of instalments: a contract picked with the finder, the LAST n open invoices settled at
// face value in one transaction (with or without payment documents), and the advance receipt.

#include "Adiantamentos.h"
#include "Relatorio.h"
#include "ufrmSimples.h"

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class TFloatEdt;
class TIntegerEdt;

class TfrmAdiantamentoParcelas : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmAdiantamentoParcelas(QWidget *parent = nullptr);
    ~TfrmAdiantamentoParcelas() override;

    int idContrato = 0;
    int nnQtdMinima = 0;
    // The last advance made here for the contract on display: keys and trimmed references joined
    // with "," in settlement order; empty until one is made.
    QString idFaturasRecibo;
    QString cdReferenciaRecibo;

    QLabel *lblContrato, *lblAssociado, *lblAdesao;
    TIntegerEdt *edtQtdReceber;
    TFloatEdt *edtTotalPagar;
    TFloatEdt *edtTotalRecebido;
    TFloatEdt *edtTroco;
    QCheckBox *chkRegistro;
    QPushButton *btnBixar;
    QPushButton *btnOutroContrato;
    QPushButton *btnRecibo;
    TRelatorio frxReport1; // "ReciboAdiantamento.fr3", dataset "Recibo"

    void FormShow() override;
    void btnOutroContratoClick();
    void edtQtdReceberExit();
    void edtTotalRecebidoChange();
    void btnBixarClick();
    void btnReciboClick();

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void MontaContrato();
    void CalculaTotalPagar();
    void LimpaCampos();
    void BaixarAdiantamento();
    void ImprimeRecibo();
    // The receipt after the commit: a failure says the advance stands and "Recibo" can print it.
    void ImprimeReciboAposBaixa();
    void PintaTroco(const QColor &cor);

    // The invoices whose sum "Total a Pagar" shows, as the total query chose them.
    QVector<Adiantamentos::TFaturaAdiantada> m_faturas;
    std::optional<Baixas::TDocumentosDigitados> m_documentosDigitados;
};

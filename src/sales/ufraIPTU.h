#pragma once
// The IPTU tab of the contract window: the contract's yearly property-tax invoices, created through
// the dialog "Gerar IPTU", deleted and printed.

#include "ufraFaturasContrato.h"

#include <functional>

class QPushButton;
class QTreeWidget;
class TfrmGerarIPTU;

class TfraIPTU : public TfraFaturasContrato {
    Q_OBJECT
public:
    // `contrato` is the contract window (ChaveID, ContratoCancelado, contratoMostrado, contratoLimpo).
    template <class TContrato> explicit TfraIPTU(TContrato *contrato) : TfraFaturasContrato(contrato) {
        monta();
    }

    QPushButton *btnGerarIpTu;
    QPushButton *btnExcluirIPTU;
    QPushButton *btnImprimirPitu;
    QTreeWidget *lvIptu;

    void btnGerarIpTuClick();
    void btnExcluirIPTUClick();
    void btnImprimirPituClick();

    void MontaIPTU();

protected:
    void recarrega() override { MontaIPTU(); }
    void limpa() override;

private:
    void monta();
};

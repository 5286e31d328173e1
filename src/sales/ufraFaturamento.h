#pragma once
// The billing tab ("Faturamento") of the contract window: the contract's entry and lot instalments,
// their generation, selection by due date, value and due-date changes, deletion and the booklet.

#include "ufraFaturasContrato.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TFloatEdt;

class TfraFaturamento : public TfraFaturasContrato {
    Q_OBJECT
public:
    // `contrato` is the contract window (ChaveID, ContratoCancelado, contratoMostrado, contratoLimpo).
    template <class TContrato> explicit TfraFaturamento(TContrato *contrato) : TfraFaturasContrato(contrato) {
        monta();
    }

    QToolButton *btnMarcarDesmarcar;
    QToolButton *tbGerarFaturas;
    QToolButton *tbImprimirFaturas;
    QToolButton *tbExcluirFaturas;
    QLineEdit *edtVencIni;
    QLineEdit *edtVencFim;
    QPushButton *btnSelecionar;
    TFloatEdt *edtVlFatura;
    QPushButton *btnAlteraValor;
    QLineEdit *edtDtVencFatura;
    QCheckBox *chkIncrementaVencimento;
    QPushButton *btnAlterarVencimentoFatura;
    QTreeWidget *lsvFaturas;

    void tbGerarFaturasClick();
    void btnMarcarDesmarcarClick();
    void btnSelecionarClick();
    void btnAlteraValorClick();
    void btnAlterarVencimentoFaturaClick();
    void tbExcluirFaturasClick();
    void tbImprimirFaturasClick();

    void MontaFaturas();

protected:
    void recarrega() override { MontaFaturas(); }
    void limpa() override;

private:
    void monta();
    // Runs `altera(i)` for each of `itens` in one transaction, the invoices locked first and compared
    // with what the items show (a difference saves nothing and lists again); an invoice whose procedure
    // refuses is left out with its reason in `recusas`, the others' positions go to `alteradas`. False
    // when nothing was saved (the user was told why).
    bool alteraMarcadas(const QList<QTreeWidgetItem *> &itens, const std::function<void(int)> &altera,
                        QList<int> &alteradas, QStringList &recusas);
    // Reads the list again, the unpaid invoices of `marcadas` checked.
    void relista(const QList<int> &marcadas);
};

#pragma once
// What the billing and IPTU tabs of the contract window share: the contract on display, the
// invoice procedures, the invoice list and the booklet print.

#include "Faturas.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class TDialogosRelatorio;

// The window that shows a contract, as the tabs see it.
struct TContratoExibido {
    QPointer<QWidget> janela;
    std::function<int()> ChaveID;
    std::function<bool()> ContratoCancelado;

    template <class TContrato> static TContratoExibido de(TContrato *c) {
        return {c, [c] { return c->ChaveID(); }, [c] { return c->ContratoCancelado(); }};
    }
};

class TfraFaturasContrato : public QWidget {
    Q_OBJECT
public:
    // Item data of the lists, beside the key in Qt::UserRole.
    static constexpr int PapelVencimento = Qt::UserRole + 1; // QDate
    static constexpr int PapelPago = Qt::UserRole + 2;       // bool
    static constexpr int PapelValor = Qt::UserRole + 3;      // Dinheiro

    // What the delete and print buttons of a tab say: each tab words them for its own invoices.
    struct TTextosLista {
        QString listaVazia;    // delete with nothing listed
        QString pagasMarcadas; // a paid invoice among those checked
        QString pergunta;      // %1: how many are deleted
        QString nadaAImprimir; // print with nothing listed
    };

    // Tests show the booklet through their own dialogs.
    void setDialogosRelatorio(std::shared_ptr<TDialogosRelatorio> d) { m_dialogos = std::move(d); }

    static int chave(const QTreeWidgetItem *item);
    static bool pago(const QTreeWidgetItem *item);
    // The invoice as the item shows it, for the write to compare.
    static Faturas::TFaturaListada listada(const QTreeWidgetItem *item);
    // Keys of the checked items in list order.
    static QList<int> chavesMarcadas(const QTreeWidget *lista);

protected:
    template <class TContrato>
    explicit TfraFaturasContrato(TContrato *contrato)
        : TfraFaturasContrato(TContratoExibido::de(contrato), static_cast<QWidget *>(contrato)) {
        connect(contrato, &TContrato::contratoMostrado, this, [this](int) { contratoMudou(); });
        connect(contrato, &TContrato::contratoLimpo, this, [this] { limpa(); });
    }
    TfraFaturasContrato(TContratoExibido contrato, QWidget *pai);

    // Reloads the list from the database.
    virtual void recarrega() = 0;
    virtual void limpa() = 0;

    int ChaveID() const { return m_contrato.ChaveID ? m_contrato.ChaveID() : 0; }
    // Shows the refusal and returns true when the contract on display is cancelled.
    bool recusaCancelado() const;

    // Fills `lista` from an open billing or IPTU query.
    void preencheLista(QTreeWidget *lista, TConsulta &qry, bool comCodigoBarras) const;
    // Loads `arquivo` from the reports folder with the booklet rows of `chaves` and previews it.
    void imprimeCarne(const QList<int> &chaves, const QString &arquivo);

    // Deletes the checked invoices of `lista` after the user confirms; the list is read again after.
    void excluiMarcadas(const QTreeWidget *lista, const TTextosLista &textos);
    // Previews `arquivo` for the checked invoices of `lista`.
    void imprimeMarcadas(const QTreeWidget *lista, const TTextosLista &textos, const QString &arquivo);

    void showEvent(QShowEvent *e) override;

    TFaturamento &faturamento() { return *m_faturamento; }

private:
    void contratoMudou();

    TContratoExibido m_contrato;
    std::unique_ptr<TFaturamento> m_faturamento;
    std::shared_ptr<TDialogosRelatorio> m_dialogos;
};

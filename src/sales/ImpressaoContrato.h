#pragma once
// The data of the two contract documents (the purchase contract and the cancellation agreement):
// one row over the contract, its lot, both addresses and the buyers' professions and marital
// statuses, with the amounts in figures and words and, for the agreement, the refund.

#include "Consulta.h"
#include "Dinheiro.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

class TConexaoBD;

namespace ImpressaoContrato {

// Paid, live invoices of a contract (every type, IPTU included) and the refund they give.
struct TRestituicao {
    int quantidade = 0;
    Dinheiro pago;
    Dinheiro valor;
};

// Half of what was paid, to the cent half away from zero, once 13 or more invoices were paid.
Dinheiro valorRestituicao(int quantidade, Dinheiro pago);
TRestituicao restituicao(TConexaoBD &conexao, int idContrato);

// The row the documents read under the alias "contrato".
class TDadosContrato {
public:
    explicit TDadosContrato(TConexaoBD *conexao);
    // `distrato` adds the cancellation columns: the stored cancellation date with the month's
    // name, the refund as currency and in words. No row for an unknown contract.
    void monta(int idContrato, bool distrato);

    TConsulta qryImpressao;
    QStringList campos;
    QVector<QVector<QVariant>> linhas;
    TRestituicao devolucao;

    // A field of the row by name (invalid when absent or without a row).
    QVariant valor(const QString &campo) const;
};

} // namespace ImpressaoContrato

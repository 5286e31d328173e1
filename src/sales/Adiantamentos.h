#pragma once
// The advance of instalments without its window: the last n open invoices of a contract (one query,
// one order, for the total shown and for the settlement), their settlement at face value through the
// payment procedures, and the rows of the advance receipt.

#include "Baixas.h"
#include "Dinheiro.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TConexaoBD;

namespace Adiantamentos {

struct TFaturaAdiantada {
    int idFatura = 0;
    Dinheiro valor;
    QString cdReferencia;
    bool operator==(const TFaturaAdiantada &) const = default;
};

// The n open invoices of the contract with the latest due dates (ties: the latest key first), of
// every type; fewer when the contract has fewer. `trava`, inside the transaction that settles them:
// locked as read, so that another workstation settling any of them meanwhile changes the set.
QVector<TFaturaAdiantada> ultimasAbertas(TConexaoBD &conexao, int idContrato, int n, bool trava = false);
Dinheiro total(const QVector<TFaturaAdiantada> &faturas);

// Settles the invoices at face value with SPUBaixaFatura (no charges, no discount), paid at the
// server's time of the write (read once, inside the caller's transaction).
class TGravaAdiantamento : public Baixas::TGravaBaixa {
public:
    explicit TGravaAdiantamento(TConexaoBD *conexao);

protected:
    void baixa(const Baixas::TLinhaBaixa &linha, const Baixas::TDestinoBaixa &destino) override;

private:
    TConexaoBD *m_conexao;
    QDateTime m_dtPago;
    TProcedimento spuFaturas;
};

// The dataset "Recibo": one row per payment day, buyer, receiving user and contract of the given
// invoices, with the amount in figures and in words from the same cents and the references in
// due-date order.
struct TDadosRecibo {
    QStringList campos;
    QVector<QVector<QVariant>> linhas;
};
TDadosRecibo recibo(TConexaoBD &conexao, const QList<int> &idFaturas);

} // namespace Adiantamentos

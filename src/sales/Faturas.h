#pragma once
// Invoices of a contract: the bar-code reference, the instalment plan in cents, the generation of a
// contract's series in one transaction, the single-invoice procedures and the lists and booklet
// rows the billing and IPTU tabs show.

#include "Dinheiro.h"
#include "Erros.h"
#include "Procedimento.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

class TConexaoBD;
class TConsulta;

namespace Faturas {
enum TTipoFatura { Entrada = 1, Lote = 2, IPTU = 3 };

// "13" + the contract key to 7 digits + the invoice key to 8 digits; nothing when a key is negative
// or too long for its width (a shortened key would be another invoice's code).
std::optional<QString> cdBarras(qint64 idContrato, qint64 idFatura);
// The same reference for a shop's sale ("13") or duplicate ("02") and its code.
std::optional<QString> cdBarras(const QString &prefixo, qint64 codigo, qint64 idFatura);

// `total` in `quantidade` instalments: each the share rounded to the cent, the last the remainder,
// so the series always sums to the total (1000,00 in 3: 333,33 + 333,33 + 333,34).
QVector<Dinheiro> divideEmParcelas(Dinheiro total, int quantidade);

// An open invoice as a list showed it.
struct TFaturaListada {
    int idFatura = 0;
    Dinheiro valor;
    QDate vencimento;
};

// The first words of a write's refusal when another workstation changed its invoices after its list.
inline const QString AlteradasDepoisDaLista =
    u"Outra estação alterou estas faturas depois que a lista foi lida."_s;

// Inside the caller's transaction, before anything is written: the listed invoices are locked in key
// order (the order every write on a contract takes them in) and compared with what the list showed.
// One line for each invoice no longer open or holding another value or due date; none when the list
// still holds. The contracts of the invoices still open go to `contratos`, in key order.
QStringList mudancasDesdeALista(TConexaoBD &conexao, const QVector<TFaturaListada> &listadas,
                                QList<qint64> *contratos = nullptr);

} // namespace Faturas

// A refusal the window shows as a message; nothing was written.
class ERecusaFatura : public Exception {
public:
    using Exception::Exception;
};

// What a contract bills: its entry and lot terms as stored.
struct TTermosFaturamento {
    Dinheiro vlEntrada;
    int qtdParcelasEntrada = 0;
    QDate dtVencimentoEntrada;
    int qtdParcelas = 0;
    Dinheiro vlParcela;
    QDate dtPrimeiroVencimento;
};

struct TFaturaPlanejada {
    int idTipoFatura = 0;
    QString cdReferencia;
    QString cdParcela;
    Dinheiro vlFatura;
    QDate dtVencimento;
};

class TFaturamento {
public:
    explicit TFaturamento(TConexaoBD &conexao);

    // The entry series, then the lot series. Every input is checked here, before anything is
    // written; ERecusaFatura names the first one that is wrong.
    static QVector<TFaturaPlanejada> planeja(const TTermosFaturamento &termos);

    // Live instalment invoices (entry or lot) of the contract; IPTU invoices do not count.
    bool ExistemFaturas(int idContrato);

    // Generates the contract's series from its stored terms in one transaction: the contract and
    // the existing-series check are read inside it, and a failure leaves no invoice. Returns the
    // number of invoices created. ERecusaFatura for a refusal; database errors are raised as they come.
    int GeraFaturas(int idContrato);

    // One procedure call each; they raise when the invoice is paid, deleted or its contract cancelled.
    int insere(int idContrato, const TFaturaPlanejada &fatura);
    void exclui(int idFatura);
    // All of them in one transaction, or none.
    void exclui(const QList<int> &idFaturas);
    void alteraValor(int idFatura, Dinheiro valor);
    void alteraVencimento(int idFatura, const QDate &vencimento);
    // Inside the caller's transaction, before any of `listadas` is changed: locks them in key order and
    // refuses the whole write (ERecusaFatura, naming each invoice and what changed) when one is no
    // longer as the list showed it.
    void confereComALista(const QVector<Faturas::TFaturaListada> &listadas);
    // Inside the caller's transaction, before any invoice of `idFaturas` is changed: locks them in key
    // order (a server only), the order every path takes invoices in.
    void travaFaturas(QList<int> idFaturas);

    // A live IPTU invoice of that reference year exists.
    bool existeIPTU(int idContrato, const QString &ano);

    // The billing list (types 1 and 2, by type and due date) or the IPTU list (by due date).
    void MontaFaturas(TConsulta &qry, int idContrato, bool iptu);
    // The same query, not yet opened (a window opens it through Geral->AbreConexao).
    static void consultaFaturas(TConsulta &qry, int idContrato, bool iptu);

    // The booklet rows of the given invoices (by type and due date) with their `cdBarras`.
    // ERecusaFatura when an invoice's keys do not fit its bar-code reference.
    struct TParcelas {
        QStringList campos;
        QVector<QVector<QVariant>> linhas;
    };
    TParcelas MontaParcelasImpressao(const QList<int> &chaves);

private:
    // PostgreSQL: the whole series through SPIFaturaSerie, one statement instead of a round trip per
    // invoice.
    void insereSerie(int idContrato, const QVector<TFaturaPlanejada> &plano);

    TConexaoBD &m_conexao;
    TProcedimento m_spi;
    TProcedimento m_spiSerie;
    TProcedimento m_spd;
    TProcedimento m_spuValor;
    TProcedimento m_spuVencimento;
};

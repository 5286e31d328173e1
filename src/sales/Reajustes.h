#pragma once
// The yearly adjustment without its window: the contracts due for an anniversary month and the run
// that raises their open instalments and records itself, inside the caller's transaction.

#include "Procedimento.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantHash>
#include <QVector>

class TConexaoBD;

namespace Reajustes {

// Which contracts are listed for an anniversary month.
struct TFiltroReajuste {
    QDate dtFinal;    // the last day of the anniversary month
    int status = 0;   // 0 active, 1 cancelled, 2 every contract
    QList<int> tipos; // contract types; empty: every type
};

// Registered in dtFinal's month of an earlier year (so at least one whole year old at dtFinal; one
// registered on 29/02 is on 28/02 of a common year), not yet adjusted for the anniversary year of dtFinal
// or a later one, nor by a run made in the server's current year; by key: idContrato, nmCliente,
// dtCadastro. The condition on the contract's own columns is the one the run compares again at the
// write (Procedimentos::CondicaoReajuste).
QString sqlContratos(bool postgresql = false);
QVariantHash parametros(const TFiltroReajuste &f);

// The paid-of-total count of live invoices (every type) of the contracts in :contratos, a JSON array of
// keys: idContrato, qtPaga, qtTotal; a contract without live invoices has no row. Counted only for the
// rows the clerk has in sight: some 120 index entries a contract made the whole list five times slower.
QString sqlContagens(bool postgresql = false);

// Keys as the JSON array the statements and procedures take ("[1,2,3]").
QString chavesJson(const QList<int> &chaves);

// While it lives, PostgreSQL plans each reading of the list for its own values. A plan kept from the
// readings before a run took the links as empty (they were) and, once the run added thousands of them,
// read them all again for every contract: the list after "Atualizar" took minutes.
class TListaSemPlanoGuardado {
public:
    explicit TListaSemPlanoGuardado(TConexaoBD &conexao);
    ~TListaSemPlanoGuardado();
    TListaSemPlanoGuardado(const TListaSemPlanoGuardado &) = delete;
    TListaSemPlanoGuardado &operator=(const TListaSemPlanoGuardado &) = delete;

private:
    TConexaoBD *m_conexao = nullptr;
};

struct TRodadaReajuste {
    int idUsuario = 0;
    qint64 centesimos = 0;  // the percentage in hundredths (7,5 % = 750)
    QDate dtVencimento;     // the first due date raised
    TFiltroReajuste filtro; // the list's: the run's anniversary month, and compared again at the write
};

class TReajusteAnual {
public:
    explicit TReajusteAnual(TConexaoBD *conexao);
    // The run, then the listed contracts' instalments raised and their links written, each in one
    // statement for the whole list: the instalments locked in key order and the contracts after them,
    // as every write on a contract takes them, so two workstations wait for each other and never
    // deadlock. A contract that no longer passes the list's condition (another workstation cancelled
    // it, changed its type or its registration date since the list was read), or that was adjusted
    // meanwhile, or an instalment the raise would take past the largest amount, refuses the whole run.
    // Returns the run's key.
    int aplica(const TRodadaReajuste &rodada, const QVector<int> &contratos);

private:
    TProcedimento SPIAtualizacao, SPUFatura, SPIAtualizacao_Contrato;
};

} // namespace Reajustes

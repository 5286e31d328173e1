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

// Registered in dtFinal's month up to dtFinal, not yet adjusted for the anniversary year of dtFinal or a
// later one, nor by a run made in the server's current year; by key. Only the rows `completouAno` accepts are
// listed.
QString sqlContratos(const TFiltroReajuste &f, bool postgresql = false);
QVariantHash parametros(const TFiltroReajuste &f);
// At least one whole year old at dtFinal (registered on 29/02: on 28/02 of a common year). Decided in
// C++ after the fetch, so the rule is written once and the query is the same on both servers.
bool completouAno(const QDate &dtCadastro, const QDate &dtFinal);

struct TRodadaReajuste {
    int idUsuario = 0;
    QString cdMesAnoAniversario; // "mm/yyyy"
    qint64 centesimos = 0;       // the percentage in hundredths (7,5 % = 750)
    QDate dtVencimento;          // the first due date raised
    int status = 2;              // the list's filter (TFiltroReajuste::status), checked again per contract
};

class TReajusteAnual {
public:
    explicit TReajusteAnual(TConexaoBD *conexao);
    // The run, then each contract's instalments and its link, in list order (the list is by key, so two
    // workstations take the contracts' locks in the same order). A contract that no longer
    // passes the list's filter (cancelled by another workstation since the list was read) refuses the
    // whole run. Returns the run's key.
    int aplica(const TRodadaReajuste &rodada, const QVector<int> &contratos);

private:
    TProcedimento SPIAtualizacao, SPUFatura, SPIAtualizacao_Contrato;
};

} // namespace Reajustes

#pragma once
// Late charges of an open invoice (fine, IGPM, interest per calendar month and collection
// expenses), computed in whole cents. The settlement list and the delinquency report call this code
// after their fetch, with the server's clock; the SQL functions registered here call it too.
//
// Percentages are whole hundredths of a percent (2 % is 200). An empty percentage (NULL, which is
// also how a configured 0 is stored) is std::nullopt and counts as the rules say.

#include "Dinheiro.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>

#include <optional>

struct sqlite3;
class TServidorLocal;

namespace Encargos {

using Percentual = std::optional<std::int64_t>;

// The charge type of a contract. A contract without one is TTipoCobranca{} (everything empty).
struct TTipoCobranca {
    Percentual prMulta;
    Percentual prJuros;
    bool flUtilizarIGPM = false;
    Percentual prIGPM;
    Percentual despesaAdministrativa;
    Percentual despesaExtraJudicial;
    Percentual despesaJudicial;
    bool operator==(const TTipoCobranca &) const = default;
};

struct TEncargos {
    Dinheiro multa, igpm, juros, despesas;
    Dinheiro soma() const { return multa + igpm + juros + despesas; }
};

// Calendar-month boundaries from the due date to the moment (SQL Server's DATEDIFF in months).
int meses(const QDate &vencimento, const QDateTime &agora);
// Days from the due date to the moment's date (DATEDIFF in days).
qint64 dias(const QDate &vencimento, const QDateTime &agora);

// Each charge of an invoice of value `valor` due on `vencimento`, at the moment `agora`.
Dinheiro multa(Dinheiro valor, const QDate &vencimento, const QDateTime &agora, Percentual prMulta);
Dinheiro igpm(Dinheiro valor, const QDate &vencimento, const QDateTime &agora, bool flUtilizarIGPM,
              Percentual prIGPM);
Dinheiro juros(Dinheiro valor, const QDate &vencimento, const QDateTime &agora, Percentual prJuros);
Dinheiro despesas(Dinheiro valor, const QDate &vencimento, const QDateTime &agora, const TTipoCobranca &tipo);

TEncargos calcula(Dinheiro valor, const QDate &vencimento, const QDateTime &agora, const TTipoCobranca &tipo);

// A percentage as stored (percent: 2, 0.5) in hundredths; NULL is empty.
Percentual percentualArmazenado(const QVariant &armazenado);
// A charge type from its stored columns (NULL percentages empty; a NULL flag is off).
TTipoCobranca tipoArmazenado(const QVariant &prMulta, const QVariant &prJuros, const QVariant &flUtilizarIGPM,
                             const QVariant &prIGPM, const QVariant &administrativa,
                             const QVariant &extrajudicial, const QVariant &judicial);

// Late charge of a shop's invoice: once `qtDiasJuros` days past the due date are over (that day's
// midnight before the moment), `vlJuros` per calendar-month boundary from then to the moment, plus one.
Dinheiro multaLoja(const QDate &vencimento, int qtDiasJuros, Dinheiro vlJuros, const QDateTime &agora);

// Registers on a connection, reading the server's clock:
//   vz_multa_atraso(valor, vencimento, prMulta)
//   vz_igpm_atraso(valor, vencimento, flUtilizarIGPM, prIGPM)
//   vz_juros_atraso(valor, vencimento, prJuros)
//   vz_despesas_atraso(valor, vencimento, prMulta, prJuros, administrativa, extrajudicial, judicial)
// Amounts and percentages as stored (reais, percent); results in reais. A NULL value or due date
// gives NULL.
void registraFuncoesSQL(sqlite3 *db, TServidorLocal *servidor);

} // namespace Encargos

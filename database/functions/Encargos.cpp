/*
 * Computes the late charges of an invoice in whole cents, from its value, due date, percentages
 * and a given moment. The charge functions keep no state and are shared by two ways in: C++
 * callers, who convert stored columns with tipoArmazenado and call calcula, and SQL functions,
 * which convert their arguments here and take the moment from the server's clock. Both ways turn
 * percentages into hundredths by the same rule, so they must be changed together or their results
 * would drift apart.
 */
#include "Encargos.h"

#include "ServidorLocal.h"

#include <sqlite3.h>

#include <cmath>

namespace Encargos {

// Numbers each month as year * 12 + month and subtracts, so the day plays no part: January 31 to
// February 1 is 1, January 1 to January 31 is 0. The result is negative for a due date in a later
// month.
int meses(const QDate &vencimento, const QDateTime &agora) {
    const QDate hoje = agora.date();
    return (hoje.year() * 12 + hoje.month()) - (vencimento.year() * 12 + vencimento.month());
}

qint64 dias(const QDate &vencimento, const QDateTime &agora) {
    return vencimento.daysTo(agora.date());
}

namespace {

// Strict comparison of dates: an invoice is not yet overdue on its due date, whatever the hour.
bool vencida(const QDate &vencimento, const QDateTime &agora) {
    return vencimento < agora.date();
}

Dinheiro pct(Dinheiro valor, Percentual p) {
    return p ? valor.porcentagem(*p) : Dinheiro();
}

} // namespace

Dinheiro multa(Dinheiro valor, const QDate &vencimento, const QDateTime &agora, Percentual prMulta) {
    return vencida(vencimento, agora) ? pct(valor, prMulta) : Dinheiro();
}

Dinheiro igpm(Dinheiro valor, const QDate &vencimento, const QDateTime &agora, bool flUtilizarIGPM,
              Percentual prIGPM) {
    return vencida(vencimento, agora) && flUtilizarIGPM ? pct(valor, prIGPM) : Dinheiro();
}

// At 1 % a month, 1000.00 overdue across three month boundaries gives 10.00 * 3 = 30.00. An
// invoice overdue within its own month has zero months, hence no interest yet.
Dinheiro juros(Dinheiro valor, const QDate &vencimento, const QDateTime &agora, Percentual prJuros) {
    if (!vencida(vencimento, agora))
        return {};
    // One month's interest is rounded once, then multiplied (never rounded again).
    return Dinheiro::centavos(pct(valor, prJuros).emCentavos() * meses(vencimento, agora));
}

Dinheiro despesas(Dinheiro valor, const QDate &vencimento, const QDateTime &agora,
                  const TTipoCobranca &tipo) {
    // Charged from the 31st day on. The fine and interest percentages must both be present, even
    // when expense percentages are set; this test also makes the dereferences below valid.
    if (dias(vencimento, agora) <= 30 || !tipo.prMulta || !tipo.prJuros)
        return {};
    // The base is value plus fine plus interest, without IGPM. With 1000.00, 2 % fine, 1 %
    // interest and two months it is 20.00 + 20.00 + 1000.00 = 1040.00, so a 10 % administrative
    // expense is 104.00. The three expenses each apply to this same base and do not compound.
    const Dinheiro base =
        valor.porcentagem(*tipo.prMulta) +
        Dinheiro::centavos(valor.porcentagem(*tipo.prJuros).emCentavos() * meses(vencimento, agora)) + valor;
    return pct(base, tipo.despesaAdministrativa) + pct(base, tipo.despesaExtraJudicial) +
           pct(base, tipo.despesaJudicial);
}

TEncargos calcula(Dinheiro valor, const QDate &vencimento, const QDateTime &agora,
                  const TTipoCobranca &tipo) {
    // Positional: the order must match the fields of TEncargos. All four are Dinheiro, so a swap
    // would still compile.
    return {multa(valor, vencimento, agora, tipo.prMulta),
            igpm(valor, vencimento, agora, tipo.flUtilizarIGPM, tipo.prIGPM),
            juros(valor, vencimento, agora, tipo.prJuros), despesas(valor, vencimento, agora, tipo)};
}

// Integers are scaled exactly (2 becomes 200). Other types go through double and are rounded,
// because a product such as 0.29 * 100.0 can fall just below 29 and truncation would lose a
// hundredth. A stored 0 gives a present percentage of 0, not an empty one.
Percentual percentualArmazenado(const QVariant &armazenado) {
    if (armazenado.isNull() || !armazenado.isValid())
        return std::nullopt;
    switch (armazenado.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return armazenado.toLongLong() * 100;
    default:
        return std::llround(armazenado.toDouble() * 100.0);
    }
}

TTipoCobranca tipoArmazenado(const QVariant &prMulta, const QVariant &prJuros, const QVariant &flUtilizarIGPM,
                             const QVariant &prIGPM, const QVariant &administrativa,
                             const QVariant &extrajudicial, const QVariant &judicial) {
    TTipoCobranca t;
    t.prMulta = percentualArmazenado(prMulta);
    t.prJuros = percentualArmazenado(prJuros);
    t.flUtilizarIGPM = !flUtilizarIGPM.isNull() && flUtilizarIGPM.toLongLong() != 0;
    t.prIGPM = percentualArmazenado(prIGPM);
    t.despesaAdministrativa = percentualArmazenado(administrativa);
    t.despesaExtraJudicial = percentualArmazenado(extrajudicial);
    t.despesaJudicial = percentualArmazenado(judicial);
    return t;
}

// Due January 10 with 5 days, the limit is January 15 at midnight: nothing is owed at that
// instant, one vlJuros from just after it, two from February 1. An invalid due date gives zero.
Dinheiro multaLoja(const QDate &vencimento, int qtDiasJuros, Dinheiro vlJuros, const QDateTime &agora) {
    const QDate limite = vencimento.addDays(qtDiasJuros);
    if (!limite.isValid() || !(QDateTime(limite, QTime(0, 0)) < agora))
        return {};
    return Dinheiro::centavos(vlJuros.emCentavos() * (meses(limite, agora) + 1));
}

// ---- SQL functions

namespace {

bool nulo(sqlite3_value *v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// Cents of a stored amount (reais, REAL or INTEGER).
Dinheiro dinheiro(sqlite3_value *v) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return Dinheiro::centavos(sqlite3_value_int64(v) * 100);
    return Dinheiro::deReais(sqlite3_value_double(v));
}

// Hundredths of a stored percentage; NULL is empty.
Percentual percentual(sqlite3_value *v) {
    // Same rule as percentualArmazenado, applied to an SQLite value.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v) * 100;
    default:
        return std::llround(sqlite3_value_double(v) * 100.0);
    }
}

// The date of a stored "yyyy-MM-dd[ HH:mm:ss]" text, read without building strings: the query runs
// it once per invoice.
QDate data(sqlite3_value *v) {
    // The text is fetched before its byte count, so that the count refers to the UTF-8 form. At
    // least 10 bytes are required before fixed positions are read; whatever follows the date, such
    // as a time, is ignored.
    const auto *p = sqlite3_value_text(v);
    if (!p || sqlite3_value_bytes(v) < 10 || p[4] != '-' || p[7] != '-')
        return {};
    auto num = [p](int i, int n) {
        int r = 0;
        for (int k = i; k < i + n; ++k) {
            if (p[k] < '0' || p[k] > '9')
                return -1;
            r = r * 10 + (p[k] - '0');
        }
        return r;
    };
    return QDate(num(0, 4), num(5, 2), num(8, 2));
}

// The user data is the server given to registraUma. Without a server the system clock is used.
QDateTime agora(sqlite3_context *ctx) {
    const auto *s = static_cast<const TServidorLocal *>(sqlite3_user_data(ctx));
    return s ? s->agora() : QDateTime::currentDateTime();
}

void resulta(sqlite3_context *ctx, Dinheiro d) {
    sqlite3_result_double(ctx, d.emReais());
}

// The invoice's value and due date, the first two arguments; false (result NULL) when missing.
bool fatura(sqlite3_context *ctx, sqlite3_value **argv, Dinheiro &valor, QDate &vencimento) {
    // On false the NULL result is already set, so the caller must simply return. A due date that
    // cannot be read also gives NULL, while an invoice that is merely not overdue gives 0.
    if (nulo(argv[0]) || nulo(argv[1])) {
        sqlite3_result_null(ctx);
        return false;
    }
    valor = dinheiro(argv[0]);
    vencimento = data(argv[1]);
    if (!vencimento.isValid()) {
        sqlite3_result_null(ctx);
        return false;
    }
    return true;
}

void fnMulta(sqlite3_context *ctx, int, sqlite3_value **argv) {
    Dinheiro v;
    QDate d;
    if (fatura(ctx, argv, v, d))
        resulta(ctx, multa(v, d, agora(ctx), percentual(argv[2])));
}

void fnIGPM(sqlite3_context *ctx, int, sqlite3_value **argv) {
    Dinheiro v;
    QDate d;
    if (fatura(ctx, argv, v, d))
        resulta(ctx, igpm(v, d, agora(ctx), !nulo(argv[2]) && sqlite3_value_int(argv[2]) != 0,
                          percentual(argv[3])));
}

void fnJuros(sqlite3_context *ctx, int, sqlite3_value **argv) {
    Dinheiro v;
    QDate d;
    if (fatura(ctx, argv, v, d))
        resulta(ctx, juros(v, d, agora(ctx), percentual(argv[2])));
}

void fnDespesas(sqlite3_context *ctx, int, sqlite3_value **argv) {
    Dinheiro v;
    QDate d;
    if (!fatura(ctx, argv, v, d))
        return;
    // The IGPM fields keep their defaults, since despesas does not read them.
    TTipoCobranca t;
    t.prMulta = percentual(argv[2]);
    t.prJuros = percentual(argv[3]);
    t.despesaAdministrativa = percentual(argv[4]);
    t.despesaExtraJudicial = percentual(argv[5]);
    t.despesaJudicial = percentual(argv[6]);
    resulta(ctx, despesas(v, d, agora(ctx), t));
}

// SQLite accepts only calls with exactly n arguments, which lets the functions index argv
// unchecked. The server pointer is kept without a destructor, so the server must outlive the
// connection's use of these functions.
void registraUma(sqlite3 *db, const char *nome, int n, void (*f)(sqlite3_context *, int, sqlite3_value **),
                 TServidorLocal *servidor) {
    // Not deterministic: the result depends on the server's clock.
    sqlite3_create_function_v2(db, nome, n, SQLITE_UTF8, servidor, f, nullptr, nullptr, nullptr);
}

} // namespace

// Each count must cover the highest argv index its function reads: fnDespesas reads up to argv[6],
// hence 7.
void registraFuncoesSQL(sqlite3 *db, TServidorLocal *servidor) {
    registraUma(db, "vz_multa_atraso", 3, fnMulta, servidor);
    registraUma(db, "vz_igpm_atraso", 4, fnIGPM, servidor);
    registraUma(db, "vz_juros_atraso", 3, fnJuros, servidor);
    registraUma(db, "vz_despesas_atraso", 7, fnDespesas, servidor);
}

} // namespace Encargos

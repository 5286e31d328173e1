/*
 * Gives an SQLite connection the scalar functions and the PTBR collation that queries use.
 * registra attaches them all; SQLite then calls each one per evaluation, and it reads its
 * arguments, answers NULL if one is NULL, computes through the shared C++ code or in whole cents,
 * and sets the result. The functions hold no state between calls. GETDATE alone in this code reads
 * the server pointer, which must stay valid for as long as the connection can run queries.
 */
#include "FuncoesSQL.h"

#include "Consulta.h"
#include "Dinheiro.h"
#include "Encargos.h"
#include "Extenso.h"
#include "Formatacao.h"
#include "ServidorLocal.h"

#include <sqlite3.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString texto(sqlite3_value *v) {
    // sqlite3_value_text has to run before sqlite3_value_bytes: it may convert the value to UTF-8,
    // and the length must be that of the converted text.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultaTexto(sqlite3_context *ctx, const QString &s) {
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because `b` is destroyed on return.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

bool algumNulo(int argc, sqlite3_value **argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// Cents of a stored amount (REAL or text).
std::int64_t centavos(sqlite3_value *v) {
    // An integer is whole reais and is multiplied exactly, without passing through double: 12
    // gives 1200.
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return sqlite3_value_int64(v) * 100;
    return std::llround(sqlite3_value_double(v) * 100.0);
}

// A rate with up to four decimals, as ten-thousandths (2,5 -> 25000).
std::int64_t decimosMilesimos(sqlite3_value *v) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return sqlite3_value_int64(v) * 10000;
    return std::llround(sqlite3_value_double(v) * 10000.0);
}

// Divides rounding half away from zero; d must not be 0. The 128 bits hold products of cents and
// scaled rates that could exceed 64, but the quotient itself must fit in 64.
std::int64_t divArredonda128(__int128 n, __int128 d) {
    if (d < 0) {
        n = -n;
        d = -d;
    }
    __int128 q = n / d;
    const __int128 r = n % d;
    const __int128 ar = r < 0 ? -r : r;
    // The direction comes from n because q may already be 0: -1 / 2 has q = 0 and r = -1, and must
    // give -1.
    if (2 * ar >= d)
        q += n < 0 ? -1 : 1;
    return std::int64_t(q);
}

void resultaCentavos(sqlite3_context *ctx, std::int64_t c) {
    sqlite3_result_double(ctx, double(c) / 100.0);
}

void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **) {
    const auto *s = static_cast<const TServidorLocal *>(sqlite3_user_data(ctx));
    // Without a server the machine's clock is used.
    const QDateTime agora = s ? s->agora() : QDateTime::currentDateTime();
    resultaTexto(ctx, agora.toString(u"yyyy-MM-dd HH:mm:ss"_s));
}

// vz_arred(x): x rounded to the cent, half away from zero.
void fnArred(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (algumNulo(argc, argv))
        return sqlite3_result_null(ctx);
    const double x = sqlite3_value_double(argv[0]);
    // A value computed in double may sit a hair under the half cent; decide on 6 decimals first.
    const std::int64_t micro = std::llround(x * 1000000.0);
    // Example: 1.005 is stored slightly below its value, yet micro is 1005000. Divided by 10000
    // that is 100 with half left over, so the result is 1.01.
    resultaCentavos(ctx, divArredonda128(micro, 10000));
}

// vz_pct(valor, percentual): valor × percentual / 100 rounded to the cent, computed in integers.
void fnPct(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (algumNulo(argc, argv))
        return sqlite3_result_null(ctx);
    const __int128 c = centavos(argv[0]);
    const __int128 p = decimosMilesimos(argv[1]);
    // The divisor undoes the rate's scale of 10000 and the percentage's 100. Example: 150.00 at
    // 2.5 % is 15000 × 25000 / 1000000 = 375 cents, or 3.75.
    resultaCentavos(ctx, divArredonda128(c * p, 1000000));
}

// vz_mult(valor, fator): valor × fator (fator with up to six decimals) rounded to the cent. A result past
// the largest amount accepted is an error, as PostgreSQL's numeric(15,2) overflows.
void fnMult(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (algumNulo(argc, argv))
        return sqlite3_result_null(ctx);
    const __int128 c = centavos(argv[0]);
    // The factor is held in millionths, which the division below cancels: 10.00 × 0.333333 is 1000
    // × 333333 / 1000000, rounded to 333 cents.
    const __int128 f = std::llround(sqlite3_value_double(argv[1]) * 1000000.0);
    const __int128 r = divArredonda128(c * f, 1000000);
    if (r > Dinheiro::MaximoCentavos || r < -Dinheiro::MaximoCentavos)
        return sqlite3_result_error(ctx, "vz_mult: resultado acima do valor máximo aceito", -1);
    resultaCentavos(ctx, std::int64_t(r));
}

void fnFormatarCPF(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (algumNulo(argc, argv))
        return sqlite3_result_null(ctx);
    // A CPF stored as a number reaches here as text without its leading zeros. It then has fewer
    // than 11 digits and is returned unformatted.
    resultaTexto(ctx, Formatacao::formatarCPF(texto(argv[0])));
}

void fnNorm(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (algumNulo(argc, argv))
        return sqlite3_result_null(ctx);
    // The same folding is the first key of the PTBR collation, so a search through norm and a sort
    // by PTBR treat accents and case alike.
    resultaTexto(ctx, Formatacao::normaliza(texto(argv[0])));
}

void fnFormatarCNPJ(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (algumNulo(argc, argv))
        return sqlite3_result_null(ctx);
    resultaTexto(ctx, Formatacao::formatarCNPJ(texto(argv[0])));
}

void fnFormatarCelular(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (algumNulo(argc, argv))
        return sqlite3_result_null(ctx);
    resultaTexto(ctx, Formatacao::formatarCelular(texto(argv[0])));
}

void fnFormatarTelefoneFixo(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (algumNulo(argc, argv))
        return sqlite3_result_null(ctx);
    resultaTexto(ctx, Formatacao::formatarTelefoneFixo(texto(argv[0])));
}

// Cents of an amount given to the words functions, rounded on its decimal form.
qint64 centavosExtenso(sqlite3_value *v) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return sqlite3_value_int64(v) * 100;
    // Rounds on the decimal digits, not on the product of the double as centavos does. An amount
    // that does not fit gives 0, so callers send large values elsewhere first.
    return Formatacao::centavosDe(sqlite3_value_double(v));
}

void fnNExtenso(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (algumNulo(argc, argv))
        return sqlite3_result_null(ctx);
    // From 10^15 reais the value goes to the overload that takes reais, before centavosExtenso
    // could turn one that does not fit into 0.
    if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER && std::fabs(sqlite3_value_double(argv[0])) >= 1e15)
        return resultaTexto(ctx, Extenso::valorPorExtenso(sqlite3_value_double(argv[0])));
    resultaTexto(ctx, Extenso::valorPorExtenso(centavosExtenso(argv[0])));
}

// Extenso(valor) in reais with currency; Extenso(valor, moeda, tipo) as the program's writer.
void fnExtenso(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    if (algumNulo(argc, argv))
        return sqlite3_result_null(ctx);
    // Registered with one or three arguments; with one, the currency is written and it is reais.
    const bool moeda = argc < 2 || sqlite3_value_int(argv[1]) != 0;
    const int tipo = argc < 3 ? 0 : sqlite3_value_int(argv[2]);
    // The switch to the overload in reais happens earlier here than in fnNExtenso, from 10^12.
    if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER && std::fabs(sqlite3_value_double(argv[0])) >= 1e12)
        return resultaTexto(ctx, Extenso::extenso(sqlite3_value_double(argv[0]), moeda, tipo));
    resultaTexto(ctx, Extenso::extenso(centavosExtenso(argv[0]), moeda, tipo));
}

QDate dataDe(sqlite3_value *v) {
    return DadosSQL::dataHora(texto(v)).date();
}

void fnDataComNomeDoMes(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    // An invalid date stands both for NULL and for a text that gives no date, so one test below
    // answers NULL for either.
    const QDate d = algumNulo(argc, argv) ? QDate() : dataDe(argv[0]);
    if (!d.isValid())
        return sqlite3_result_null(ctx);
    resultaTexto(ctx, Formatacao::dataComNomeDoMes(d));
}

void fnCalculaIdade(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    const QDate a = algumNulo(argc, argv) ? QDate() : dataDe(argv[0]);
    const QDate b = algumNulo(argc, argv) ? QDate() : dataDe(argv[1]);
    if (!a.isValid() || !b.isValid())
        return sqlite3_result_null(ctx);
    // Counts by anniversary and not by idadeEmAnos: 29/02/2020 to 28/02/2021 is 1. Swapped dates
    // give the same number, not a negative one.
    sqlite3_result_int(ctx, Formatacao::aniversariosCompletos(a, b));
}

void fnCalculaTempo(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    const QDate a = algumNulo(argc, argv) ? QDate() : dataDe(argv[0]);
    const QDate b = algumNulo(argc, argv) ? QDate() : dataDe(argv[1]);
    if (!a.isValid() || !b.isValid())
        return sqlite3_result_null(ctx);
    resultaTexto(ctx, Formatacao::tempoDecorrido(a, b));
}

// Orders first by the text without accents or case. SQLite passes lengths and the bytes need not
// end in NUL. Indexes built with PTBR depend on this order, so a change here or in normaliza
// requires rebuilding them.
int colacaoPtBr(void *, int n1, const void *p1, int n2, const void *p2) {
    const QString a = QString::fromUtf8(static_cast<const char *>(p1), n1);
    const QString b = QString::fromUtf8(static_cast<const char *>(p2), n2);
    const int c = Formatacao::normaliza(a).compare(Formatacao::normaliza(b));
    if (c != 0)
        return c < 0 ? -1 : 1;
    // Breaks the tie by the original text: "José" and "jose" sort together but are not equal, so
    // an equality or a unique index under PTBR still tells them apart.
    const int d = a.compare(b);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

void registraUma(sqlite3 *db, const char *nome, int n, void (*f)(sqlite3_context *, int, sqlite3_value **),
                 void *dados = nullptr, bool deterministica = true) {
    // The deterministic flag lets SQLite reuse a result for equal arguments and accept the
    // function in an index. It must be left off for anything that depends on the clock, as GETDATE
    // does.
    const int flags = SQLITE_UTF8 | (deterministica ? SQLITE_DETERMINISTIC : 0);
    // `dados` is handed over without a destructor, so SQLite does not free it and its owner
    // remains the caller.
    sqlite3_create_function_v2(db, nome, n, flags, dados, f, nullptr, nullptr, nullptr);
}

} // namespace

namespace FuncoesSQL {

void registra(sqlite3 *db, TServidorLocal *servidor) {
    registraUma(db, "GETDATE", 0, fnGetDate, servidor, false);
    registraUma(db, "vz_arred", 1, fnArred);
    registraUma(db, "vz_pct", 2, fnPct);
    registraUma(db, "vz_mult", 2, fnMult);
    registraUma(db, "formatarCPF", 1, fnFormatarCPF);
    registraUma(db, "norm", 1, fnNorm);
    registraUma(db, "formatarCNPJ", 1, fnFormatarCNPJ);
    registraUma(db, "formatarCelular", 1, fnFormatarCelular);
    registraUma(db, "formatarTelefoneFixo", 1, fnFormatarTelefoneFixo);
    registraUma(db, "NExtenso", 1, fnNExtenso);
    // One implementation under two argument counts; SQLite refuses a call with any other count.
    registraUma(db, "Extenso", 1, fnExtenso);
    registraUma(db, "Extenso", 3, fnExtenso);
    registraUma(db, "fnRetornaDataComNomeDoMes", 1, fnDataComNomeDoMes);
    registraUma(db, "fnCalculaIdade", 2, fnCalculaIdade);
    registraUma(db, "fnCalculaTempo", 2, fnCalculaTempo);
    Encargos::registraFuncoesSQL(db, servidor);
    sqlite3_create_collation_v2(db, "PTBR", SQLITE_UTF8, nullptr, colacaoPtBr, nullptr);
}

} // namespace FuncoesSQL

// Cost of 10,000 stored-procedure calls through the data-access layer (TProcedimento: its savepoint,
// its declared-length check, the INSERT and the new key) against the same INSERT written directly:
// prepared once, then bound and stepped 10,000 times, both inside one transaction. On the embedded
// server the direct side is plain sqlite3 on the same connection (so both share its settings), and a
// second comparison, for information, puts each direct INSERT in a savepoint as a procedure is; when
// VZ_PG_TESTE names a throwaway PostgreSQL server, the same on PostgreSQL against plain libpq. The
// ratio is the larger of the two servers' against the plain INSERTs. On PostgreSQL both sides pay one
// round trip per call: that is the floor this compares with, not the cost of a series, which is
// written in one statement (bench_fatura), and the output says so.
// Usage: bench_proc [rounds]

#include "BaseBench.h"
#include "Conexao.h"
#include "Medicao.h"
#include "Procedimento.h"
#include "ServidorLocal.h"
#include "database/AmbientePG.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int N = 10000;
const char *const Insercao = "INSERT INTO dbCorporativo.tbgPessoa (nmPessoa) VALUES ";

// The program's path: one transaction, N calls of the procedure.
void chamaProcedimentos(TConexaoBD &con) {
    con.BeginTrans();
    TProcedimento sp(&con, u"SPIbenchPessoa"_s);
    for (int i = 0; i < N; ++i) {
        sp.set(u"@nmPessoa"_s, u"Pessoa %1"_s.arg(i));
        sp.ExecProc();
        if (sp.get(u"@idPessoa"_s).toLongLong() <= 0)
            qFatal("procedimento sem chave");
    }
    con.CommitTrans();
}

double mediEmbutido(TServidorLocal &srv, int rodadas, QTextStream &out) {
    QTemporaryDir dir;
    const QString pasta = dir.path() + u"/srv"_s;
    TServidorLocal::criaBancos(pasta);
    TConexaoBD con(&srv);
    con.setServidor(pasta);
    con.setDatabase(u"dbCorporativo"_s);
    con.Open();
    sqlite3 *h = *static_cast<sqlite3 *const *>(con.db().driver()->handle().constData());
    auto prepara = [h](const QByteArray &sql) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(h));
        return st;
    };
    sqlite3_stmt *ins = prepara(QByteArray(Insercao) + "(?)");
    sqlite3_stmt *abre = prepara("SAVEPOINT direto"), *libera = prepara("RELEASE direto");
    auto passo = [h](sqlite3_stmt *st) {
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("%s", sqlite3_errmsg(h));
        sqlite3_reset(st);
    };
    auto exec = [h](const char *s) {
        if (sqlite3_exec(h, s, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(h));
    };
    // With `savepoint`, each INSERT inside a savepoint of its own, as a procedure runs: what SQLite
    // itself charges for a procedure's atomicity, the floor of the program's path.
    auto direto = [&](bool savepoint) {
        exec("BEGIN IMMEDIATE");
        for (int i = 0; i < N; ++i) {
            if (savepoint)
                passo(abre);
            const QByteArray nome = u"Pessoa %1"_s.arg(i).toUtf8();
            sqlite3_bind_text(ins, 1, nome.constData(), int(nome.size()), SQLITE_TRANSIENT);
            passo(ins);
            if (sqlite3_last_insert_rowid(h) <= 0)
                qFatal("INSERT sem chave");
            if (savepoint)
                passo(libera);
        }
        exec("COMMIT");
    };
    const Medicao::TComparacao c = Medicao::compara(
        rodadas, [&] { chamaProcedimentos(con); }, [&] { direto(false); });
    const Medicao::TComparacao mesmas = Medicao::compara(
        rodadas, [&] { chamaProcedimentos(con); }, [&] { direto(true); });
    for (sqlite3_stmt *st : {ins, abre, libera})
        sqlite3_finalize(st);
    const double razao = Medicao::imprime(
        out, u"embutido: %1 chamadas de procedimento contra %1 INSERTs preparados (sqlite3)"_s.arg(N), c);
    Medicao::imprime(
        out,
        u"embutido, só para comparar: as mesmas chamadas contra os mesmos INSERTs, cada um no seu "
        "SAVEPOINT (SAVEPOINT, INSERT, RELEASE preparados uma vez)"_s,
        mesmas);
    return razao;
}

double mediPG(TServidorLocal &srv, int rodadas, QTextStream &out) {
    if (BaseBench::pastaPG().isEmpty()) {
        out << "PostgreSQL: VZ_PG_TESTE não definido, medição só no servidor embutido" << Qt::endl;
        return 0;
    }
    TAmbientePG pg;
    TConexaoBD con(&srv);
    con.setServidor(pg.servidor());
    con.setDatabase(u"dbCorporativo"_s);
    con.Open();
    BaseBench::TPG direta(pg.servidor());
    direta.prepara("ins", (QByteArray(Insercao) + "($1) RETURNING idPessoa").constData());
    auto direto = [&] {
        direta.exec("BEGIN");
        for (int i = 0; i < N; ++i) {
            const QByteArray nome = u"Pessoa %1"_s.arg(i).toUtf8();
            const char *valores[] = {nome.constData()};
            const BaseBench::TPG::Resultado r = direta.roda("ins", 1, valores);
            if (QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong() <= 0)
                qFatal("INSERT sem chave");
        }
        direta.exec("COMMIT");
    };
    const Medicao::TComparacao c = Medicao::compara(
        rodadas, [&] { chamaProcedimentos(con); }, direto);
    out << "  (piso: uma ida e volta ao servidor por chamada; uma série de muitas linhas se grava num "
           "comando só, como a geração de faturas faz, e isso o bench_fatura mede)"
        << Qt::endl;
    return Medicao::imprime(
        out, u"PostgreSQL: %1 chamadas de procedimento contra %1 INSERTs preparados (libpq)"_s.arg(N), c);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    TServidorLocal srv;
    srv.registra({u"SPIbenchPessoa"_s,
                  {{u"@idPessoa"_s, TTipoParam::Inteiro, TDirecao::Saida, 0},
                   {u"@nmPessoa"_s, TTipoParam::Texto, TDirecao::Entrada, 100},
                   {u"@Retorno"_s, TTipoParam::Inteiro, TDirecao::EntradaSaida, 0}},
                  [](TContextoProc &c) {
                      c.exec(u"INSERT INTO dbCorporativo.tbgPessoa (nmPessoa) VALUES (:n)"_s,
                             {{u"n"_s, c[u"@nmPessoa"_s]}});
                      c.define(u"@idPessoa"_s, c.ultimoId());
                      c.define(u"@Retorno"_s, 1);
                  }});
    out << "rodadas intercaladas: " << rodadas << " (mais uma de aquecimento, não contada)" << Qt::endl;
    const double embutido = mediEmbutido(srv, rodadas, out);
    const double pg = mediPG(srv, std::max(1, rodadas / 2), out);
    Medicao::imprimeRazaoFinal(out, std::max(embutido, pg));
    return 0;
}

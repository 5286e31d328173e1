// Cost of 10,000 stored-procedure calls through the data-access layer against 10,000 hand-written
// prepared INSERTs doing the same work, both inside one transaction; on the embedded server and, when
// VZ_PG_TESTE names a throwaway PostgreSQL server, on PostgreSQL against plain libpq.

#include "BaseBench.h"
#include "Conexao.h"
#include "Procedimento.h"
#include "ServidorLocal.h"
#include "database/AmbientePG.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// The same calls on a database of its own on the PostgreSQL server, against the same INSERTs as libpq
// prepared statements on a connection of their own. Returns the ratio (0: no server named).
double mediPG(TServidorLocal &srv, int n, QTextStream &out) {
    if (BaseBench::pastaPG().isEmpty()) {
        out << "PostgreSQL: VZ_PG_TESTE não definido, medição só no servidor embutido" << Qt::endl;
        return 0;
    }
    constexpr int Rodadas = 5;
    TAmbientePG pg;
    TConexaoBD con(&srv);
    con.setServidor(pg.servidor());
    con.setDatabase(u"dbCorporativo"_s);
    con.Open();
    BaseBench::TPG direta(pg.servidor());
    direta.prepara("ins", "INSERT INTO dbCorporativo.tbgPessoa (nmPessoa) VALUES ($1) RETURNING idPessoa");

    auto medeProc = [&] {
        QElapsedTimer t;
        t.start();
        con.BeginTrans();
        TProcedimento sp(&con, u"SPIbenchPessoa"_s);
        for (int i = 0; i < n; ++i) {
            sp.set(u"@nmPessoa"_s, u"Pessoa %1"_s.arg(i));
            sp.ExecProc();
        }
        con.CommitTrans();
        return t.nsecsElapsed();
    };
    auto medeDireto = [&] {
        QElapsedTimer t;
        t.start();
        direta.exec("BEGIN");
        for (int i = 0; i < n; ++i) {
            const QByteArray nome = u"Pessoa %1"_s.arg(i).toUtf8();
            const char *valores[] = {nome.constData()};
            const BaseBench::TPG::Resultado r = direta.roda("ins", 1, valores);
            volatile qlonglong k = QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
            (void)k;
        }
        direta.exec("COMMIT");
        return t.nsecsElapsed();
    };
    // Warm-up, then rounds alternating between the two sides; the best of each counts.
    medeProc();
    medeDireto();
    qint64 proc = std::numeric_limits<qint64>::max(), direto = proc;
    for (int r = 0; r < Rodadas; ++r) {
        proc = std::min(proc, medeProc());
        direto = std::min(direto, medeDireto());
    }
    const double razao = double(proc) / double(direto);
    out << "PostgreSQL: procedimentos " << QString::number(proc / 1e6, 'f', 1) << " ms, libpq "
        << QString::number(direto / 1e6, 'f', 1) << " ms, razão " << QString::number(razao, 'f', 3)
        << " (meta 2)" << Qt::endl;
    return razao;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    constexpr int N = 10000;
    QTemporaryDir dir;
    const QString pasta = dir.path() + "/srv";
    TServidorLocal::criaBancos(pasta);
    TServidorLocal srv;
    srv.registra(
        {"SPIbenchPessoa",
         {{"@idPessoa", TTipoParam::Inteiro, TDirecao::Saida, 0},
          {"@nmPessoa", TTipoParam::Texto, TDirecao::Entrada, 100},
          {"@Retorno", TTipoParam::Inteiro, TDirecao::EntradaSaida, 0}},
         [](TContextoProc &c) {
             c.exec("INSERT INTO dbCorporativo.tbgPessoa (nmPessoa) VALUES (:n)", {{"n", c["@nmPessoa"]}});
             c.define("@idPessoa", c.ultimoId());
             c.define("@Retorno", 1);
         }});
    TConexaoBD con(&srv);
    con.setServidor(pasta);
    con.setDatabase("dbCorporativo");
    con.Open();

    auto medeProc = [&] {
        QElapsedTimer t;
        t.start();
        con.BeginTrans();
        TProcedimento sp(&con, "SPIbenchPessoa");
        for (int i = 0; i < N; ++i) {
            sp.set("@nmPessoa", u"Pessoa %1"_s.arg(i));
            sp.ExecProc();
        }
        con.CommitTrans();
        return t.nsecsElapsed();
    };
    auto medeQt = [&] {
        // The same work as hand-written Qt SQL: a prepared INSERT and the new key.
        QElapsedTimer t;
        t.start();
        con.BeginTrans();
        QSqlQuery ins(con.db());
        ins.prepare("INSERT INTO dbCorporativo.tbgPessoa (nmPessoa) VALUES (?)");
        for (int i = 0; i < N; ++i) {
            ins.bindValue(0, u"Pessoa %1"_s.arg(i));
            if (!ins.exec())
                qFatal("INSERT falhou");
            volatile qlonglong k = ins.lastInsertId().toLongLong();
            (void)k;
        }
        ins.finish();
        con.CommitTrans();
        return t.nsecsElapsed();
    };
    auto medeDireto = [&] {
        // The same work through plain sqlite3 calls on the same connection.
        sqlite3 *h = *static_cast<sqlite3 *const *>(con.db().driver()->handle().constData());
        QElapsedTimer t;
        t.start();
        con.BeginTrans();
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO dbCorporativo.tbgPessoa (nmPessoa) VALUES (?)", -1, &ins, nullptr);
        for (int i = 0; i < N; ++i) {
            const QByteArray nome = u"Pessoa %1"_s.arg(i).toUtf8();
            sqlite3_bind_text(ins, 1, nome.constData(), int(nome.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(ins) != SQLITE_DONE)
                qFatal("INSERT falhou");
            sqlite3_reset(ins);
            volatile sqlite3_int64 k = sqlite3_last_insert_rowid(h);
            (void)k;
        }
        sqlite3_finalize(ins);
        con.CommitTrans();
        return t.nsecsElapsed();
    };
    // Warm-up, then the best of three runs of each.
    medeProc();
    medeQt();
    medeDireto();
    qint64 proc = std::numeric_limits<qint64>::max(), qt = proc, direto = proc;
    for (int r = 0; r < 3; ++r) {
        proc = std::min(proc, medeProc());
        qt = std::min(qt, medeQt());
        direto = std::min(direto, medeDireto());
    }
    out << "chamadas de procedimento:      " << N << " em " << proc / 1e6 << " ms\n";
    out << "INSERTs preparados (sqlite3):  " << N << " em " << direto / 1e6 << " ms  (razão "
        << double(proc) / double(direto) << ")\n";
    out << "INSERTs preparados (Qt SQL):   " << N << " em " << qt / 1e6 << " ms\n";
    // The target compares with the prepared INSERTs a Qt program writes by hand.
    const double razao = double(proc) / double(qt);
    out << "embutido:   procedimentos " << QString::number(proc / 1e6, 'f', 1) << " ms, Qt SQL "
        << QString::number(qt / 1e6, 'f', 1) << " ms, razão " << QString::number(razao, 'f', 3) << " (meta 2)"
        << Qt::endl;
    const double razaoPG = mediPG(srv, N, out);
    out << "ratio " << QString::number(std::max(razao, razaoPG), 'f', 3) << "\n";
    return 0;
}

// Cost of 10,000 stored-procedure calls through the data-access layer against 10,000 hand-written
// prepared INSERTs doing the same work, both inside one transaction.

#include "Conexao.h"
#include "Procedimento.h"
#include "ServidorLocal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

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
            sp.set("@nmPessoa", QStringLiteral("Pessoa %1").arg(i));
            sp.ExecProc();
        }
        con.CommitTrans();
        return t.nsecsElapsed();
    };
    auto medeDireto = [&] {
        QElapsedTimer t;
        t.start();
        con.BeginTrans();
        QSqlQuery ins(con.db());
        ins.prepare("INSERT INTO dbCorporativo.tbgPessoa (nmPessoa) VALUES (?)");
        QSqlQuery id(con.db());
        id.prepare("SELECT last_insert_rowid()");
        for (int i = 0; i < N; ++i) {
            ins.bindValue(0, QStringLiteral("Pessoa %1").arg(i));
            ins.exec();
            id.exec();
            id.next();
            volatile qlonglong k = id.value(0).toLongLong();
            (void)k;
            id.finish();
        }
        con.CommitTrans();
        return t.nsecsElapsed();
    };
    // Warm-up, then the best of three runs of each.
    medeProc();
    medeDireto();
    qint64 proc = std::numeric_limits<qint64>::max(), direto = proc;
    for (int r = 0; r < 3; ++r) {
        proc = std::min(proc, medeProc());
        direto = std::min(direto, medeDireto());
    }
    out << "chamadas de procedimento: " << N << " em " << proc / 1e6 << " ms\n";
    out << "INSERTs preparados:       " << N << " em " << direto / 1e6 << " ms\n";
    out << "ratio " << double(proc) / double(direto) << "\n";
    return 0;
}

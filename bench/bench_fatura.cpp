// A 360-instalment lot series generated through the billing tab's path (contract read, existing-series
// check, plan in cents, one SPIFatura call per invoice, one transaction) against the same 360 rows
// written with hand-written prepared INSERTs in one transaction.

#include "Conexao.h"
#include "Faturas.h"
#include "ServidorLocal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    constexpr int N = 360;
    constexpr int Rodadas = 30;
    QTemporaryDir dir;
    const QString pasta = dir.path() + "/srv";
    TServidorLocal::criaBancos(pasta);
    TServidorLocal::executaScript(pasta, "dbVarzelonte",
                                  "INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua A');"
                                  "INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');"
                                  "INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (1, '1', 1);"
                                  "INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, "
                                  "vlEntrada, qtdParcelasEntrada, qtdParcelas, "
                                  "vlParcela, dtPrimeiroVencimento, idLogradouro) VALUES (1, 'BENCH', "
                                  "'2025-01-01', 1, 0, 0, 360, 512.34, "
                                  "'2025-01-31', 1);");
    TServidorLocal srv;
    TConexaoBD con(&srv);
    con.setServidor(pasta);
    con.setDatabase("dbVarzelonte");
    con.Open();
    TFaturamento faturamento(con);

    auto limpa = [&] { con.Executar("DELETE FROM fatura"); };
    auto medeJanela = [&] {
        limpa();
        QElapsedTimer t;
        t.start();
        if (faturamento.GeraFaturas(1) != N)
            qFatal("série incompleta");
        return t.nsecsElapsed();
    };
    auto medeDireto = [&] {
        limpa();
        // The same rows through plain sqlite3 calls on the same connection.
        sqlite3 *h = *static_cast<sqlite3 *const *>(con.db().driver()->handle().constData());
        QElapsedTimer t;
        t.start();
        con.BeginTrans();
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(h,
                           "INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
                           "dtVencimento, flDeletado) VALUES (?, ?, ?, ?, ?, ?, 0)",
                           -1, &ins, nullptr);
        const QDate base(2025, 1, 31);
        for (int i = 0; i < N; ++i) {
            const QDate venc = base.addMonths(i);
            const QByteArray ref = venc.toString("MM/yyyy").toUtf8();
            const QByteArray parcela = u"%1/%2"_s.arg(i + 1).arg(N).toUtf8();
            const QByteArray data = venc.toString("yyyy-MM-dd").toUtf8();
            sqlite3_bind_int(ins, 1, 1);
            sqlite3_bind_int(ins, 2, 2);
            sqlite3_bind_text(ins, 3, ref.constData(), int(ref.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, parcela.constData(), int(parcela.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(ins, 5, 512.34);
            sqlite3_bind_text(ins, 6, data.constData(), int(data.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(ins) != SQLITE_DONE)
                qFatal("INSERT falhou");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        con.CommitTrans();
        return t.nsecsElapsed();
    };
    // Warm-up, then the best of the rounds of each.
    medeJanela();
    medeDireto();
    qint64 janela = std::numeric_limits<qint64>::max(), direto = janela;
    for (int r = 0; r < Rodadas; ++r) {
        janela = std::min(janela, medeJanela());
        direto = std::min(direto, medeDireto());
    }
    out << "geração pela aba (SPIFatura): " << N << " faturas em " << janela / 1e6 << " ms\n";
    out << "INSERTs preparados:           " << N << " faturas em " << direto / 1e6 << " ms\n";
    out << "ratio " << double(janela) / double(direto) << "\n";
    return 0;
}

// The yearly adjustment run over 1,000 contracts of 120 open instalments each, through the procedures
// as the window runs them (one transaction: the run, then per contract the raise and the link),
// against the same statements prepared once with plain sqlite3 in one transaction on a copy of the
// same files. Four runs each (four anniversary years); prints the times and the ratio last.

#include "Conexao.h"
#include "Consulta.h"
#include "Dinheiro.h"
#include "Reajustes.h"
#include "ServidorLocal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Contratos = 1000;
constexpr int Parcelas = 120;
constexpr int Rodadas = 4;
constexpr qint64 Centesimos = 455; // 4,55 %

QString programa() {
    return uR"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua A');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (1, '1', 1);
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1)
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro)
SELECT i, 'CLIENTE ' || i, '2023-12-10', 1, %2, 100, '2026-01-10', 1 FROM c;
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1),
               m(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM m WHERE k < %2 - 1)
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT (i - 1) * %2 + k + 1, i, 2, strftime('%m/%Y', date('2026-01-10', '+' || k || ' months')), (k + 1) || '/%2',
       100 + (i % 7) * 0.15 + k / 100.0, date('2026-01-10', '+' || k || ' months')
FROM c, m;
)"_s.arg(Contratos)
        .arg(Parcelas);
}

// The same statements as the procedures, prepared once, values bound, in one transaction.
class TBase {
public:
    explicit TBase(const QString &arquivo) {
        sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL");
        m_run = prepara("INSERT INTO AtualizacaoAnual (anoAtualizacao, anoAniversario, idUsuario, "
                        "cdMesAnoAniversario, prAliquota, dtRegistro) VALUES (2026, ?, 1, ?, 4.55, ?)");
        m_ja = prepara("SELECT A.cdMesAnoAniversario FROM AtualizacaoAnual_Contrato L "
                       "JOIN AtualizacaoAnual A ON A.idRegistro = L.idRegistro "
                       "WHERE L.idContrato = ? AND A.anoAniversario = "
                       "(SELECT anoAniversario FROM AtualizacaoAnual WHERE idRegistro = ?)");
        m_abertas = prepara("SELECT idFatura, vlFatura FROM fatura WHERE idContrato = ? AND flDeletado = 0 "
                            "AND dtPago IS NULL AND vlPago IS NULL AND idTipoFatura IN (1, 2) "
                            "AND dtVencimento >= ? ORDER BY idFatura");
        m_update = prepara("UPDATE fatura SET vlFatura = N.valor FROM (SELECT json_extract(value, '$[0]') AS "
                           "chave, json_extract(value, '$[1]') AS valor FROM json_each(?)) AS N "
                           "WHERE fatura.idFatura = N.chave");
        m_link = prepara("INSERT INTO AtualizacaoAnual_Contrato (idRegistro, idContrato) VALUES (?, ?)");
    }
    ~TBase() {
        for (sqlite3_stmt *s : {m_run, m_ja, m_abertas, m_update, m_link})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    void roda(int ano) {
        exec("BEGIN IMMEDIATE");
        const QByteArray mesAno = u"12/%1"_s.arg(ano).toUtf8();
        sqlite3_bind_int(m_run, 1, ano);
        sqlite3_bind_text(m_run, 2, mesAno.constData(), int(mesAno.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_run, 3, "2026-03-10 09:00:00", -1, SQLITE_STATIC);
        passo(m_run);
        const sqlite3_int64 idRegistro = sqlite3_last_insert_rowid(m_db);
        for (int c = 1; c <= Contratos; ++c) {
            sqlite3_bind_int(m_ja, 1, c);
            sqlite3_bind_int64(m_ja, 2, idRegistro);
            if (sqlite3_step(m_ja) == SQLITE_ROW)
                qFatal("contrato %d já reajustado", c);
            sqlite3_reset(m_ja);
            // The new values computed in C++ and written back in one statement, as the procedure does.
            sqlite3_bind_int(m_abertas, 1, c);
            sqlite3_bind_text(m_abertas, 2, "2025-01-01", -1, SQLITE_STATIC);
            QByteArray novos = "[";
            while (sqlite3_step(m_abertas) == SQLITE_ROW) {
                if (novos.size() > 1)
                    novos += ',';
                novos += '[' + QByteArray::number(sqlite3_column_int64(m_abertas, 0)) + ',' +
                         Dinheiro::deReais(sqlite3_column_double(m_abertas, 1))
                             .vezesRazao(1000000 + Centesimos * 100, 1000000)
                             .sql()
                             .toLatin1() +
                         ']';
            }
            sqlite3_reset(m_abertas);
            novos += ']';
            sqlite3_bind_text(m_update, 1, novos.constData(), int(novos.size()), SQLITE_TRANSIENT);
            passo(m_update);
            sqlite3_bind_int64(m_link, 1, idRegistro);
            sqlite3_bind_int(m_link, 2, c);
            passo(m_link);
        }
        exec("COMMIT");
    }

private:
    sqlite3_stmt *prepara(const char *sql) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(m_db));
        return s;
    }
    void passo(sqlite3_stmt *s) {
        if (sqlite3_step(s) != SQLITE_DONE)
            qFatal("%s", sqlite3_errmsg(m_db));
        sqlite3_reset(s);
    }
    void exec(const char *sql) {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(m_db));
    }
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_run = nullptr, *m_ja = nullptr, *m_abertas = nullptr, *m_update = nullptr,
                 *m_link = nullptr;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString pasta = dir.path() + u"/srv"_s;
    const QString copia = dir.path() + u"/base"_s;

    QElapsedTimer t;
    t.start();
    TServidorLocal::criaBancos(pasta);
    TServidorLocal::executaScript(pasta, u"dbVarzelonte"_s, programa());
    QDir().mkpath(copia);
    for (const QString &f : QDir(pasta).entryList({u"*.db"_s}, QDir::Files))
        QFile::copy(pasta + u"/"_s + f, copia + u"/"_s + f);
    out << "base: " << Contratos << " contratos, " << Contratos * Parcelas << " parcelas abertas, criada em "
        << t.elapsed() << " ms\n";

    TServidorLocal srv;
    srv.fixaRelogio(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    TConexaoBD con(&srv);
    con.setServidor(pasta);
    con.setDatabase(u"dbVarzelonte"_s);
    con.Open();
    QVector<int> contratos;
    for (int c = 1; c <= Contratos; ++c)
        contratos << c;
    TBase base(copia + u"/dbVarzelonte.db"_s);

    double nossa = 0, pura = 0;
    for (int r = 0; r < Rodadas; ++r) {
        const int ano = 2025 + r;
        Reajustes::TRodadaReajuste rodada;
        rodada.idUsuario = 1;
        rodada.cdMesAnoAniversario = u"12/%1"_s.arg(ano);
        rodada.centesimos = Centesimos;
        rodada.dtVencimento = QDate(2025, 1, 1);
        auto rodaNossa = [&] {
            t.restart();
            con.BeginTrans();
            Reajustes::TReajusteAnual(&con).aplica(rodada, contratos);
            con.CommitTrans();
            nossa += double(t.nsecsElapsed()) / 1e6;
        };
        auto rodaPura = [&] {
            t.restart();
            base.roda(ano);
            pura += double(t.nsecsElapsed()) / 1e6;
        };
        // Each side goes first in turn, so neither always meets the other's disk flushes.
        if (r % 2 == 0) {
            rodaNossa();
            rodaPura();
        } else {
            rodaPura();
            rodaNossa();
        }
    }
    con.Close();

    // Both sides must have written the same values.
    auto soma = [](const QString &arquivo) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, "SELECT SUM(CAST(round(vlFatura * 100) AS INTEGER)), COUNT(*) FROM fatura", -1,
                           &s, nullptr);
        sqlite3_step(s);
        const QString r = u"%1/%2"_s.arg(sqlite3_column_int64(s, 0)).arg(sqlite3_column_int64(s, 1));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return r;
    };
    const QString a = soma(pasta + u"/dbVarzelonte.db"_s), b = soma(copia + u"/dbVarzelonte.db"_s);
    if (a != b)
        qFatal("valores diferentes: %s contra %s", qPrintable(a), qPrintable(b));

    out << u"reajuste anual (%1 contratos x %2 parcelas, %3 rodadas): procedimentos %4 ms (%5 ms/rodada), "
           "sqlite3 %6 ms (%7 ms/rodada); soma final em centavos/parcelas %8\n"_s.arg(Contratos)
               .arg(Parcelas)
               .arg(Rodadas)
               .arg(nossa, 0, 'f', 1)
               .arg(nossa / Rodadas, 0, 'f', 1)
               .arg(pura, 0, 'f', 1)
               .arg(pura / Rodadas, 0, 'f', 1)
               .arg(a);
    out << "ratio " << QString::number(nossa / pura, 'f', 3) << "\n";
    return 0;
}

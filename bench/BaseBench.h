#pragma once
// The large database of the benchmarks: 5,000 contracts (times the scale) with ten years of monthly
// instalments, those due before 12/2024 paid each with its payment, one document and one link; and a
// plain sqlite3 runner of the same SQL on the same files, the yardstick of the data layer. The same
// rows go to a PostgreSQL database when the benchmark also measures that server (VZ_PG_TESTE names
// the socket folder of a throwaway server, as for the tests), with a plain libpq connection beside.

#include "AlvoPG.h"
#include "Fixtures.h"
#include "FuncoesSQL.h"
#include "ServidorLocal.h"
#include "database/AmbientePG.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <QVariant>
#include <QVariantHash>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace BaseBench {

constexpr int FaturasPorContrato = 120;
constexpr int MesesMagros = 12;

inline const char *const Corporativo = R"(
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'VARZELONTE');
INSERT INTO tbgFilial (idFilial, nmFilial, idEmpresa) VALUES (1, 'MATRIZ', 1), (2, 'CENTRO', 1), (3, 'NORTE', 1);
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA'), (2, 'BRUNO'), (3, 'CARLA'), (4, 'DANIEL'), (5, 'EVA');
INSERT INTO segUsuario (idPessoa, nmLogin, idFilial)
VALUES (1, 'ana', 1), (2, 'bruno', 2), (3, 'carla', 3), (4, 'daniel', 1), (5, 'eva', 2);
)";

// Monthly instalments from 01/2020 for `contratos` contracts, each on a lot of its own, then `semFaturas`
// contracts of 360 instalments with no invoice yet (keys from contratos + 1); those due before 12/2024 are
// paid on their due day, each with its payment, one document and one link. The server generates the rows
// itself; the two dialects differ only in the date expressions and in how PostgreSQL loads them. With
// `primeiroMes`, only the instalments from that month on (60: the lean form, 2025 onwards).
inline QString programa(int contratos, int semFaturas, bool postgresql = false, int primeiroMes = 0) {
    // The k-th due date, its "MM/yyyy" reference and the time of day of its payment.
    const QString vencimento = postgresql ? u"(DATE '2020-01-10' + k * INTERVAL '1 month')::date"_s
                                          : u"date('2020-01-10', '+' || k || ' months')"_s;
    const QString referencia =
        postgresql ? u"to_char(venc, 'MM/YYYY')"_s : u"substr(venc, 6, 2) || '/' || substr(venc, 1, 4)"_s;
    const QString pago = postgresql ? u"venc + make_time(8 + i % 10, i % 60, 0)"_s
                                    : u"venc || printf(' %02d:%02d:00', 8 + i % 10, i % 60)"_s;
    // The invoices and payments are consistent by construction: PostgreSQL loads them without firing
    // a reference check per row (the throwaway server's account is its superuser).
    const QString carga = postgresql ? u"SET LOCAL session_replication_role = replica;"_s : QString();
    return uR"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua A');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1 + %3)
INSERT INTO lote (idLote, cdLote, idQuadra) SELECT i, CAST(i AS VARCHAR(10)), 1 FROM c;
INSERT INTO TipoCobranca (idTipoCobranca, nmTipoCobranca, prMulta, prJuros, vlDespesaAdministrativa,
                          vlDespesaJudicial, vlDespesaExtraJudicial, flUtilizarIGPM, prIGPM)
VALUES (1, 'PADRAO', 2, 1, 10, NULL, 5, 1, 0.5);
INSERT INTO finTipoPagamento (idTipoPagamento, nmTipoPagamento) VALUES (2, 'PIX');
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1)
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro, idTipoCobranca)
SELECT i, 'CLIENTE ' || i, '2019-12-01', i, %2, 100, '2020-01-10', 1, CASE WHEN i % 10 = 0 THEN NULL ELSE 1 END FROM c;
WITH RECURSIVE c(i) AS (SELECT %1 + 1 WHERE %3 > 0 UNION ALL SELECT i + 1 FROM c WHERE i < %1 + %3)
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, vlEntrada, qtdParcelasEntrada, qtdParcelas, vlParcela,
                      dtPrimeiroVencimento, idLogradouro, idTipoCobranca)
SELECT i, 'NOVO ' || i, '2025-01-01', i, 0, 0, 360, 512.34, '2025-01-31', 1, 1 FROM c;
%7
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1),
               m(k) AS (SELECT $primeiroMes UNION ALL SELECT k + 1 FROM m WHERE k < $ultimoMes),
               f AS (SELECT i, k, %4 AS venc, 100 + (i % 7) * 0.15 AS vl FROM c, m)
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento, vlPago,
                    dtPago, idUsuarioBaixa, idFilialBaixa, flDeletado)
SELECT (i - 1) * %2 + k + 1, i, 2, %5, (k + 1) || '/%2', vl, venc,
       CASE WHEN venc < '2024-12-01' THEN vl END,
       CASE WHEN venc < '2024-12-01' THEN %6 END,
       CASE WHEN venc < '2024-12-01' THEN 1 + i % 5 END,
       CASE WHEN venc < '2024-12-01' THEN 1 + i % 3 END, 0
FROM f;
INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento)
SELECT idFatura, idUsuarioBaixa, vlPago, dtPago FROM fatura WHERE dtPago IS NOT NULL;
INSERT INTO finPagamentoDoc (idPagamentoDoc, idPagamento, vlPagamento, idTipoPagamento)
SELECT idFatura, idFatura, vlPago, 1 + idFatura % 2 FROM fatura WHERE dtPago IS NOT NULL;
INSERT INTO finFaturaPagamento (idFaturaPagamento, idPagamento, idFatura)
SELECT idFatura, idFatura, idFatura FROM fatura WHERE dtPago IS NOT NULL;
ANALYZE;
)"_s.replace(u"$primeiroMes"_s, QString::number(primeiroMes))
        .replace(u"$ultimoMes"_s,
                 QString::number(primeiroMes ? primeiroMes + MesesMagros - 1 : FaturasPorContrato - 1))
        .arg(contratos)
        .arg(FaturasPorContrato)
        .arg(semFaturas)
        .arg(vencimento, referencia, pago, carga);
}

// The data sets are kept between runs when scripts/bench names where (VZ_BENCH_DADOS) and the hash of
// the schema files and of this generator (VZ_BENCH_CHAVE): a data set is built once per key and copied
// after that (the embedded server's files; a template database on PostgreSQL, whose cluster the script
// keeps). Empty: built every time.
inline QString chaveDados() {
    return qEnvironmentVariable("VZ_BENCH_CHAVE");
}
// The name of one data set of the current key.
inline QString nomeDados(int contratos, int semFaturas, int primeiroMes) {
    return u"vzb_%1_%2_%3_%4"_s.arg(chaveDados()).arg(contratos).arg(semFaturas).arg(primeiroMes);
}

// Copies the embedded server's database files of `de` into `para`, replacing those there.
inline void copiaBancos(const QString &de, const QString &para) {
    const QDir origem(de);
    for (const QString &arquivo : origem.entryList({u"*.db"_s, u"*.db-wal"_s}, QDir::Files)) {
        QFile::remove(para + u'/' + arquivo);
        if (!QFile::copy(origem.filePath(arquivo), para + u'/' + arquivo))
            qFatal("não foi possível copiar %s para %s", qPrintable(arquivo), qPrintable(para));
    }
}

inline void preencheNovo(const QString &pasta, int contratos, int semFaturas, int primeiroMes) {
    TServidorLocal::executaScript(pasta, u"dbCorporativo"_s, QString::fromLatin1(Corporativo));
    TServidorLocal::executaScript(pasta, u"dbVarzelonte"_s,
                                  programa(contratos, semFaturas, false, primeiroMes));
}

// Fills the databases already created in the server folder `pasta`: from the kept copy when there is
// one for the current key, else built and then kept.
inline void preenche(const QString &pasta, int contratos, int semFaturas = 0, int primeiroMes = 0) {
    const QString raiz = qEnvironmentVariable("VZ_BENCH_DADOS");
    if (raiz.isEmpty() || chaveDados().isEmpty()) {
        preencheNovo(pasta, contratos, semFaturas, primeiroMes);
        return;
    }
    const QString guardada = raiz + u"/sqlite/"_s + nomeDados(contratos, semFaturas, primeiroMes);
    if (!QDir(guardada).exists()) {
        preencheNovo(pasta, contratos, semFaturas, primeiroMes);
        // Older keys' copies go: the schema or the generator changed since.
        QDir pai(raiz + u"/sqlite"_s);
        for (const QString &d : pai.entryList({u"vzb_*"_s}, QDir::Dirs))
            if (!d.startsWith(u"vzb_"_s + chaveDados() + u'_'))
                QDir(pai.filePath(d)).removeRecursively();
        const QString temporaria = guardada + u".parcial"_s;
        QDir(temporaria).removeRecursively();
        QDir().mkpath(temporaria);
        copiaBancos(pasta, temporaria);
        QDir().rename(temporaria, guardada);
        return;
    }
    copiaBancos(guardada, pasta);
}

// A plain libpq connection to a PostgreSQL server text ("postgresql://<socket folder>/<database>"), names
// resolved as the program's connections resolve them: dbVarzelonte first, then the other two.
class TPG {
public:
    struct Libera {
        void operator()(PGresult *r) const { PQclear(r); }
    };
    using Resultado = std::unique_ptr<PGresult, Libera>;

    explicit TPG(const QString &servidor) {
        const auto alvo = TAlvoPG::de(servidor, TAlvoPG::BancoPadrao);
        if (!alvo)
            qFatal("%s não é um servidor PostgreSQL", qPrintable(servidor));
        const TAlvoPG::Parametros p =
            alvo->parametros(QString(), QString(), u"bench"_s,
                             "-c search_path=dbvarzelonte,dbcorporativo,dbfolha -c DateStyle=ISO,YMD");
        m_c = PQconnectdbParams(p.chavesC.constData(), p.valoresC.constData(), 0);
        if (PQstatus(m_c) != CONNECTION_OK)
            qFatal("PostgreSQL: %s", PQerrorMessage(m_c));
        PQsetNoticeProcessor(
            m_c, [](void *, const char *) {}, nullptr);
    }
    ~TPG() { PQfinish(m_c); }
    TPG(const TPG &) = delete;
    TPG &operator=(const TPG &) = delete;
    PGconn *c() const { return m_c; }

    // A statement without parameters (several allowed); fails the run on an error.
    void exec(const char *sql) {
        const Resultado r(PQexec(m_c, sql));
        confere(r.get(), sql);
    }
    // Prepares `sql` once under `nome`; parameter types are inferred by the server.
    void prepara(const char *nome, const char *sql) {
        const Resultado r(PQprepare(m_c, nome, sql, 0, nullptr));
        confere(r.get(), sql);
    }
    // Runs a prepared statement with text parameters (nullptr: Null); results in text.
    Resultado roda(const char *nome, int n, const char *const *valores) {
        Resultado r(PQexecPrepared(m_c, nome, n, valores, nullptr, nullptr, 0));
        confere(r.get(), nome);
        return r;
    }

private:
    void confere(const PGresult *r, const char *onde) {
        const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            qFatal("PostgreSQL (%s): %s", onde, PQerrorMessage(m_c));
    }
    PGconn *m_c = nullptr;
};

// The socket folder of the throwaway PostgreSQL server to measure on; empty: the embedded server only.
inline QString pastaPG() {
    return qEnvironmentVariable("VZ_PG_TESTE");
}

// A benchmark of the windows as a process: the offscreen platform unless one is named, its settings
// and data in a folder of its own (never the user's), then the application.
class TProcesso {
    struct TPreparo {
        QTemporaryDir casa;
        TPreparo() {
            if (qgetenv("QT_QPA_PLATFORM").isEmpty())
                qputenv("QT_QPA_PLATFORM", "offscreen");
            prepararAmbienteDoProcesso(casa.path());
        }
    } m_preparo;
    QApplication m_app;

public:
    TProcesso(int &argc, char *argv[]) : m_app(argc, argv) {}
    QTextStream out{stdout};
};

// The scales named on the command line; 1× and 10× when none is.
inline QList<int> escalas(int argc, char *argv[]) {
    QList<int> lista;
    for (int i = 1; i < argc; ++i)
        lista << QString::fromLocal8Bit(argv[i]).toInt();
    return lista.isEmpty() ? QList<int>{1, 10} : lista;
}

// The servers to measure on, the embedded one first; PostgreSQL when VZ_PG_TESTE names one, and the
// output says when it does not.
inline QList<bool> servidores(QTextStream &out) {
    if (!pastaPG().isEmpty())
        return {false, true};
    out << "PostgreSQL: VZ_PG_TESTE não definido, medição só no servidor embutido" << Qt::endl;
    return {false};
}

// The server's name in a summary line, the two of the same width.
inline QString nomeNoResumo(bool postgresql) {
    return postgresql ? u"PostgreSQL"_s : u"embutido  "_s;
}

// A test environment on the embedded server or, with `postgresql`, on a database of its own on the
// server of VZ_PG_TESTE.
inline std::unique_ptr<TAmbienteTeste> ambiente(bool postgresql) {
    const QByteArray antes = qgetenv("VZ_SERVIDOR_TESTE");
    qputenv("VZ_SERVIDOR_TESTE", postgresql ? "postgresql" : "");
    auto amb = std::make_unique<TAmbienteTeste>();
    qputenv("VZ_SERVIDOR_TESTE", antes);
    return amb;
}

// PostgreSQL: the test database `pg` becomes a copy of the kept template of this data set, or is
// filled by `enche` and then kept as that template. False when nothing is kept (no key).
inline bool doModelo(const TAmbientePG &pg, int contratos, int semFaturas, int primeiroMes,
                     const std::function<void()> &enche) {
    if (chaveDados().isEmpty() || qEnvironmentVariable("VZ_BENCH_DADOS").isEmpty())
        return false;
    const QString modelo = nomeDados(contratos, semFaturas, primeiroMes);
    TPG adm(u"postgresql://%1/postgres"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(pg.pasta()))));
    const QByteArray existe = "SELECT datname FROM pg_database WHERE datname LIKE 'vzb\\_%'";
    const TPG::Resultado r(PQexec(adm.c(), existe.constData()));
    bool tem = false;
    for (int l = 0, n = PQntuples(r.get()); l < n; ++l) {
        const QString nome = QString::fromUtf8(PQgetvalue(r.get(), l, 0));
        if (nome == modelo)
            tem = true;
        else if (!nome.startsWith(u"vzb_"_s + chaveDados() + u'_'))
            adm.exec(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(nome).toUtf8().constData());
    }
    if (tem) {
        adm.exec(u"DROP DATABASE %1 WITH (FORCE)"_s.arg(pg.banco()).toUtf8().constData());
        adm.exec(u"CREATE DATABASE %1 TEMPLATE %2"_s.arg(pg.banco(), modelo).toUtf8().constData());
        return true;
    }
    enche();
    // The sessions that filled it may still be on their way out.
    adm.exec(u"SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE datname = '%1' "
             "AND pid <> pg_backend_pid()"_s.arg(pg.banco())
                 .toUtf8()
                 .constData());
    adm.exec(u"CREATE DATABASE %1 TEMPLATE %2"_s.arg(modelo, pg.banco()).toUtf8().constData());
    return true;
}

inline void criaNoPG(TAmbienteTeste &amb, int contratos, int semFaturas, int primeiroMes) {
    amb.script(u"dbCorporativo"_s, QString::fromLatin1(Corporativo));
    amb.script(u"dbVarzelonte"_s, programa(contratos, semFaturas, true, primeiroMes));
    TPG pg(amb.pasta());
    // Rows inserted with their keys leave the identities behind; the program's next key follows them.
    pg.exec("DO $$ DECLARE r record; BEGIN "
            "FOR r IN SELECT table_schema, table_name, column_name FROM information_schema.columns "
            "WHERE is_identity = 'YES' AND table_schema IN ('dbvarzelonte', 'dbcorporativo') LOOP "
            "EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, %L), "
            "COALESCE((SELECT max(%I) FROM %I.%I), 0) + 1, false)', "
            "r.table_schema || '.' || r.table_name, r.column_name, r.column_name, r.table_schema, "
            "r.table_name); END LOOP; END $$");
    // A server's data after its nightly maintenance: the visibility map set, so an index holding
    // every column a query reads answers it alone, as on the embedded server.
    pg.exec("VACUUM (ANALYZE)");
}

inline void cria(TAmbienteTeste &amb, int contratos, int semFaturas = 0, int primeiroMes = 0) {
    if (!amb.postgresql()) {
        preenche(amb.pasta(), contratos, semFaturas, primeiroMes);
        return;
    }
    if (doModelo(*amb.pg(), contratos, semFaturas, primeiroMes,
                 [&] { criaNoPG(amb, contratos, semFaturas, primeiroMes); }))
        return;
    criaNoPG(amb, contratos, semFaturas, primeiroMes);
}

// The same rows in a database of its own on the PostgreSQL server, for a direct side that writes and
// so cannot share the program's database.
inline void cria(TAmbientePG &pg, int contratos, int semFaturas = 0) {
    const auto enche = [&] {
        pg.script(u"dbCorporativo"_s, QString::fromLatin1(Corporativo));
        pg.script(u"dbVarzelonte"_s, programa(contratos, semFaturas, true));
        TPG(pg.servidor()).exec("VACUUM (ANALYZE)");
    };
    if (!doModelo(pg, contratos, semFaturas, 0, enche))
        enche();
}

// A new server folder `pasta` with the database, for benchmarks that open it without the test fixtures.
inline void cria(const QString &pasta, int contratos, int semFaturas = 0) {
    TServidorLocal::criaBancos(pasta);
    preenche(pasta, contratos, semFaturas);
}

// The same SQL with plain sqlite3: the program's database as main, the corporate one attached,
// the same SQL functions; every row read into values, as the layer does.
class TBase {
public:
    TBase(const QString &pasta, TServidorLocal *srv) {
        sqlite3_open_v2(QFile::encodeName(pasta + u"/dbVarzelonte.db"_s).constData(), &m_db,
                        SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray anexa =
            "ATTACH DATABASE '" + QFile::encodeName(pasta + u"/dbCorporativo.db"_s) + "' AS dbCorporativo";
        sqlite3_exec(m_db, anexa.constData(), nullptr, nullptr, nullptr);
        FuncoesSQL::registra(m_db, srv);
    }
    ~TBase() {
        for (auto &p : m_prep)
            sqlite3_finalize(p.second);
        sqlite3_close(m_db);
    }
    // Rows read.
    qint64 roda(const QString &sql, const QVariantHash &params) {
        sqlite3_stmt *st = prepara(sql);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        for (auto it = params.begin(); it != params.end(); ++it) {
            const int i = sqlite3_bind_parameter_index(st, (u":"_s + it.key()).toUtf8().constData());
            if (i == 0)
                continue;
            const QVariant &v = it.value();
            if (v.typeId() == QMetaType::QDate) {
                const QByteArray t = v.toDate().toString(u"yyyy-MM-dd"_s).toUtf8();
                sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::QDateTime) {
                const QByteArray t = v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8();
                sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(st, i, v.toLongLong());
            }
        }
        qint64 linhas = 0;
        const int n = sqlite3_column_count(st);
        std::vector<QVariant> linha(n);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    linha[c] = QVariant(qint64(sqlite3_column_int64(st, c)));
                    break;
                case SQLITE_FLOAT:
                    linha[c] = QVariant(sqlite3_column_double(st, c));
                    break;
                case SQLITE_TEXT:
                    linha[c] =
                        QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                                   sqlite3_column_bytes(st, c)));
                    break;
                default:
                    linha[c] = QVariant();
                }
            }
            ++linhas;
        }
        return linhas;
    }

private:
    sqlite3_stmt *prepara(const QString &sql) {
        for (auto &p : m_prep)
            if (p.first == sql)
                return p.second;
        sqlite3_stmt *st = nullptr;
        const QByteArray b = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, b.constData(), int(b.size()), &st, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(m_db));
        m_prep.emplace_back(sql, st);
        return st;
    }
    sqlite3 *m_db = nullptr;
    std::vector<std::pair<QString, sqlite3_stmt *>> m_prep;
};

} // namespace BaseBench

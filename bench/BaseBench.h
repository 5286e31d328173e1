#pragma once
// The large database of the benchmarks: 5,000 contracts (times the scale) with ten years of monthly
// instalments, those due before 12/2024 paid each with its payment, one document and one link; and a
// plain sqlite3 runner of the same SQL on the same files, the yardstick of the data layer.

#include "Fixtures.h"
#include "FuncoesSQL.h"
#include "ServidorLocal.h"

#include <QFile>
#include <QString>
#include <QVariant>
#include <QVariantHash>

#include <sqlite3.h>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace BaseBench {

constexpr int FaturasPorContrato = 120;

inline const char *const Corporativo = R"(
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'VARZELONTE');
INSERT INTO tbgFilial (idFilial, nmFilial, idEmpresa) VALUES (1, 'MATRIZ', 1), (2, 'CENTRO', 1), (3, 'NORTE', 1);
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA'), (2, 'BRUNO'), (3, 'CARLA'), (4, 'DANIEL'), (5, 'EVA');
INSERT INTO segUsuario (idPessoa, nmLogin, idFilial)
VALUES (1, 'ana', 1), (2, 'bruno', 2), (3, 'carla', 3), (4, 'daniel', 1), (5, 'eva', 2);
)";

// Monthly instalments from 01/2020 for `contratos` contracts, then `semFaturas` contracts of 360
// instalments with no invoice yet (keys from contratos + 1); those due before 12/2024 are paid on their due
// day, each with its payment, one document and one link.
inline QString programa(int contratos, int semFaturas) {
    return uR"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua A');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (1, '1', 1);
INSERT INTO TipoCobranca (idTipoCobranca, nmTipoCobranca, prMulta, prJuros, vlDespesaAdministrativa,
                          vlDespesaJudicial, vlDespesaExtraJudicial, flUtilizarIGPM, prIGPM)
VALUES (1, 'PADRAO', 2, 1, 10, NULL, 5, 1, 0.5);
INSERT INTO finTipoPagamento (idTipoPagamento, nmTipoPagamento) VALUES (2, 'PIX');
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1)
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro, idTipoCobranca)
SELECT i, 'CLIENTE ' || i, '2019-12-01', 1, %2, 100, '2020-01-10', 1, CASE WHEN i % 10 = 0 THEN NULL ELSE 1 END FROM c;
WITH RECURSIVE c(i) AS (SELECT %1 + 1 WHERE %3 > 0 UNION ALL SELECT i + 1 FROM c WHERE i < %1 + %3)
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, vlEntrada, qtdParcelasEntrada, qtdParcelas, vlParcela,
                      dtPrimeiroVencimento, idLogradouro, idTipoCobranca)
SELECT i, 'NOVO ' || i, '2025-01-01', 1, 0, 0, 360, 512.34, '2025-01-31', 1, 1 FROM c;
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1),
               m(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM m WHERE k < %2 - 1),
               f AS (SELECT i, k, date('2020-01-10', '+' || k || ' months') AS venc, 100 + (i % 7) * 0.15 AS vl
                     FROM c, m)
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento, vlPago,
                    dtPago, idUsuarioBaixa, idFilialBaixa, flDeletado)
SELECT (i - 1) * %2 + k + 1, i, 2, substr(venc, 6, 2) || '/' || substr(venc, 1, 4), (k + 1) || '/%2', vl, venc,
       CASE WHEN venc < '2024-12-01' THEN vl END,
       CASE WHEN venc < '2024-12-01' THEN venc || printf(' %02d:%02d:00', 8 + i % 10, i % 60) END,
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
)"_s.arg(contratos)
        .arg(FaturasPorContrato)
        .arg(semFaturas);
}

// Fills the databases already created in the server folder `pasta`.
inline void preenche(const QString &pasta, int contratos, int semFaturas = 0) {
    TServidorLocal::executaScript(pasta, u"dbCorporativo"_s, QString::fromLatin1(Corporativo));
    TServidorLocal::executaScript(pasta, u"dbVarzelonte"_s, programa(contratos, semFaturas));
}

inline void cria(TAmbienteTeste &amb, int contratos, int semFaturas = 0) {
    preenche(amb.pasta(), contratos, semFaturas);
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

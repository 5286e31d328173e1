// What keeps the windows fast on a large portfolio, checked on a small one: the cash report reads
// the period once through an index that holds its columns, the connection keeps a page cache of its
// size, and the name searches compare a stored normalised name instead of normalising every row.

#include "Consulta.h"
#include "Fixtures.h"
#include "Formatacao.h"
#include "Relatorio.h"
#include "ServidorLocal.h"
#include "uDM.h"
#include "ufrmBaixa.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmCadContrato.h"
#include "ufrmLocalizaContrato.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlDriver>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

const char *const Corporativo = R"(
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'VARZELONTE');
INSERT INTO tbgFilial (idFilial, nmFilial, idEmpresa, idRamoDeAtividade, flDesativada) VALUES (1, 'MATRIZ', 1, 1, 0);
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA CAIXA');
INSERT INTO segUsuario (idPessoa, nmLogin, idFilial, flPagamento) VALUES (1, 'ana', 1, 0);
)";

// 301 contracts, two with accented names, and one whose name holds the characters a search pattern
// or a trigram query could take for its own; one paid invoice each on 01/04/2025.
const char *const Programa = R"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua A');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 301)
INSERT INTO lote (idLote, cdLote, idQuadra) SELECT i, CAST(i AS VARCHAR(10)), 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 298)
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro)
SELECT i, 'CLIENTE ' || i, '2024-01-01', i, 10, 100, '2024-02-01', 1 FROM n;
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro)
VALUES (299, 'JOSÉ ÁVILA', '2024-01-01', 299, 10, 100, '2024-02-01', 1),
       (300, 'João 50% Conceição', '2024-01-01', 300, 10, 100, '2024-02-01', 1),
       (301, 'MARIA_CLARA "CLARINHA" SÁ\FILHO', '2024-01-01', 301, 10, 100, '2024-02-01', 1);
INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento, vlPago, dtPago,
                    idUsuarioBaixa, idFilialBaixa)
SELECT idContrato, 2, '04/2025', '1/10', 100, '2025-04-01', 100, '2025-04-01 10:00:00', 1, 1 FROM contrato;
)";

sqlite3 *handle(TConexaoBD &c) {
    return *static_cast<sqlite3 *const *>(c.db().driver()->handle().constData());
}

// Replaces norm() on the connection by the same function counting its calls.
int chamadasNorm = 0;
void normContado(sqlite3_context *ctx, int, sqlite3_value **argv) {
    ++chamadasNorm;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray r =
        Formatacao::normaliza(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0]))))
            .toUtf8();
    sqlite3_result_text(ctx, r.constData(), int(r.size()), SQLITE_TRANSIENT);
}

// Replaces GETDATE() on the connection by a fixed clock counting its calls.
int chamadasRelogio = 0;
void relogioContado(sqlite3_context *ctx, int, sqlite3_value **) {
    ++chamadasRelogio;
    sqlite3_result_text(ctx, "2025-04-01 08:00:00", -1, SQLITE_STATIC);
}

int instrucoes = 0;
int contaInstrucao(unsigned, void *, void *, void *) {
    ++instrucoes;
    return 0;
}

} // namespace

class TstEscala : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;

    QList<int> ids(const TConsulta &q) {
        QList<int> r;
        for (int i = 0; i < q.RecordCount(); ++i)
            r << q.valor(i, q.indiceCampo(u"idContrato"_s)).toInt();
        std::sort(r.begin(), r.end());
        return r;
    }

    // The contracts the finder lists for a name search.
    QList<int> localiza(const QString &texto) {
        TfrmLocalizaContrato f;
        f.show();
        f.cmbLocalizaPor->setCurrentIndex(1);
        f.EdtLocaliza->setText(texto);
        if (!f.Montaqry())
            return {-1};
        return ids(f.qry);
    }

    // The plan of a query as the window opened it. A table this small is read whole when the server may
    // choose: on PostgreSQL the plan is asked with sequential scans off, to show the index is usable.
    QString plano(const TConsulta &q) {
        TConexaoBD &c = DM->ADOConnectionVarzelonte;
        if (amb->postgresql())
            c.Executar(u"SET enable_seqscan = off"_s);
        TConsulta plano(&c, (amb->postgresql() ? u"EXPLAIN "_s : u"EXPLAIN QUERY PLAN "_s) + q.SQL());
        const QVariantHash p = q.parametros();
        for (auto it = p.begin(); it != p.end(); ++it)
            plano.setParam(it.key(), it.value());
        plano.Open();
        if (amb->postgresql())
            c.Executar(u"RESET enable_seqscan"_s);
        QStringList linhas;
        for (const auto &l : plano.Linhas())
            linhas << l.last().toString();
        return linhas.join(u'\n');
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        amb->script(u"dbCorporativo"_s, QString::fromLatin1(Corporativo));
        amb->script(u"dbVarzelonte"_s, QString::fromUtf8(Programa));
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.dtServidor = QDateTime(QDate(2025, 4, 1), QTime(8, 0));
        amb->fakes.relogio->atual = g.dtServidor;
    }
    void cleanup() { amb.reset(); }

    // The list and the four summaries come from one statement over the period and one per small table
    // of names, however many invoices the period has.
    void caixaNumaSoConsulta() {
        TfrmBaixa f;
        f.show();
        f.dtIni->setText(u"01/04/2025"_s);
        f.dtFin->setText(u"01/04/2025"_s);
        // Statements are counted on the embedded server; the figures below hold on both.
        sqlite3 *h = amb->postgresql() ? nullptr : handle(DM->ADOConnectionVarzelonte);
        instrucoes = 0;
        if (h)
            sqlite3_trace_v2(h, SQLITE_TRACE_STMT, contaInstrucao, nullptr);
        TRelatorio rel;
        const bool ok = f.Prepara(rel);
        if (h)
            sqlite3_trace_v2(h, 0, nullptr, nullptr);
        QVERIFY(ok);
        if (h)
            QCOMPARE(instrucoes, 5);
        QCOMPARE(f.Dados.lista.quantidade(), 301);
        QCOMPARE(f.Dados.resumoUsuario.quantidade(), 1);
        QCOMPARE(f.Dados.resumoUsuario.valor(0, 1).toLongLong(), 301);
        QCOMPARE(f.Dados.resumoUsuario.valor(0, 2).toDouble(), 30100.0);
    }

    // The period is read from the payment-date index alone, never from a scan of the invoices.
    void caixaPeloIndice() {
        if (amb->postgresql())
            QSKIP("plano de consulta do servidor embutido");
        Baixas::TFiltroCaixa filtro;
        filtro.inicio = filtro.fim = QDate(2025, 4, 1);
        for (int filial : {0, 1}) {
            filtro.idFilial = filial;
            TConsulta q(&DM->ADOConnectionVarzelonte,
                        u"EXPLAIN QUERY PLAN "_s + Baixas::sqlListaBaixas(filtro));
            const QVariantHash p = Baixas::parametros(filtro);
            for (auto it = p.begin(); it != p.end(); ++it)
                q.setParam(it.key(), it.value());
            q.Open();
            QStringList plano;
            for (const auto &l : q.Linhas())
                plano << l.last().toString();
            QVERIFY2(plano.join(u'\n').contains(u"SEARCH F USING COVERING INDEX ixFaturaPago"_s),
                     qPrintable(plano.join(u'\n')));
        }
    }

    // The open-invoice list reads the server's clock once, however many invoices the contract has.
    void relogioUmaVezPorLista() {
        if (amb->postgresql())
            QSKIP("contagem de chamadas no servidor embutido");
        amb->script(
            u"dbVarzelonte"_s,
            u"INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento) "
            "VALUES (7, 2, '05/2025', '2/10', 100, '2025-03-05'), (7, 2, '06/2025', '3/10', 100, "
            "'2025-04-05'), (7, 2, '07/2025', '4/10', 100, '2025-05-05'), (7, 2, '08/2025', '5/10', 100, "
            "'2025-06-05')"_s);
        chamadasRelogio = 0;
        QCOMPARE(sqlite3_create_function_v2(handle(DM->ADOConnectionVarzelonte), "GETDATE", 0, SQLITE_UTF8,
                                            nullptr, relogioContado, nullptr, nullptr, nullptr),
                 SQLITE_OK);
        TfrmBaixaFaturas f;
        f.show();
        f.edtCodigo->setText(u"7"_s);
        f.edtCodigoKeyDown();
        QCOMPARE(f.lsvFaturas->topLevelItemCount(), 4);
        QCOMPARE(f.lsvFaturas->topLevelItem(0)->text(TfrmBaixaFaturas::colReferencia), u"05/2025"_s);
        QCOMPARE(chamadasRelogio, 1);
    }

    void cacheDePaginas() {
        if (amb->postgresql())
            QSKIP("cache de páginas do servidor embutido");
        for (const QString &banco : TServidorLocal::Bancos())
            QCOMPARE(amb->primeiroValor(u"PRAGMA %1.cache_size"_s.arg(banco)).toInt(),
                     TServidorLocal::TamanhoCache);
    }

    // Every writer keeps the stored name: rows written by SQL, renamed, and a direct write of the
    // stored column itself.
    void nomeNormalizadoGuardado() {
        QCOMPARE(
            amb->primeiroValor(u"SELECT nmClienteBusca FROM contrato WHERE idContrato = 299"_s).toString(),
            u"jose avila"_s);
        amb->script(u"dbVarzelonte"_s, u"UPDATE contrato SET nmCliente = 'ÍRIS' WHERE idContrato = 1"_s);
        QCOMPARE(amb->primeiroValor(u"SELECT nmClienteBusca FROM contrato WHERE idContrato = 1"_s).toString(),
                 u"iris"_s);
        amb->script(u"dbVarzelonte"_s, u"UPDATE contrato SET nmClienteBusca = 'x' WHERE idContrato = 1"_s);
        QCOMPARE(amb->primeiroValor(u"SELECT nmClienteBusca FROM contrato WHERE idContrato = 1"_s).toString(),
                 u"iris"_s);
        // The trigram index follows: the new name is found, the old one and a deleted contract are not.
        amb->script(u"dbVarzelonte"_s,
                    u"DELETE FROM fatura WHERE idContrato = 2; DELETE FROM contrato WHERE "
                    "idContrato = 2; INSERT INTO contrato (idContrato, nmCliente, dtCadastro, "
                    "idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento, idLogradouro) VALUES "
                    "(302, 'ÍRISVALDO', '2024-01-01', 2, 10, 100, '2024-02-01', 1)"_s);
        QCOMPARE(localiza(u"íris"_s), QList<int>({1, 302}));
        QCOMPARE(localiza(u"cliente 1"_s).contains(1), false);
        QCOMPARE(localiza(u"cliente 2"_s).contains(2), false);
        QCOMPARE(localiza(u"cliente 3"_s).contains(3), true);
        if (!amb->postgresql())
            amb->script(u"dbVarzelonte"_s,
                        u"INSERT INTO contratoTrigrama (contratoTrigrama) VALUES ('integrity-check')"_s);
    }

    // A search for a text inside the name reads the contracts its trigrams lead to, not every contract.
    void localizadorPeloIndiceDeTrigramas() {
        TfrmLocalizaContrato f;
        f.show();
        f.cmbLocalizaPor->setCurrentIndex(1);
        f.EdtLocaliza->setText(u"avila"_s);
        QVERIFY(f.Montaqry());
        const QString texto = plano(f.qry);
        QVERIFY2(texto.contains(amb->postgresql() ? u"ixcontratotrigrama"_s
                                                  : u"SCAN contratoTrigrama VIRTUAL TABLE INDEX"_s),
                 qPrintable(texto));
    }

    // The registration window's search from the start of the name reads the name's index.
    void cadastroPeloIndiceDoNome() {
        TfrmCadContrato f;
        f.show();
        f.cmbLocalizaPor->setCurrentIndex(1);
        f.EdtTextoLocaliza->setText(u"jos"_s);
        f.btnLocalizaClick();
        QCOMPARE(ids(f.QRY), QList<int>{299});
        const QString texto = plano(f.QRY);
        // PostgreSQL may read either index of the stored name.
        const bool peloNome = amb->postgresql() ? texto.contains(u"ixcontratobusca"_s) ||
                                                      texto.contains(u"ixcontratotrigrama"_s)
                                                : texto.contains(u"USING INDEX ixContratoBusca"_s);
        QVERIFY2(peloNome, qPrintable(texto));
    }

    void buscaPorNome_data() {
        QTest::addColumn<bool>("finder");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QList<int>>("esperado");
        // The finder looks inside the name; the registration window from its start.
        QTest::newRow("localizador, sem acento") << true << u"avila"_s << QList<int>{299};
        QTest::newRow("localizador, com acento") << true << u"Conceição"_s << QList<int>{300};
        QTest::newRow("localizador, % literal") << true << u"50%"_s << QList<int>{300};
        QTest::newRow("localizador, muitos")
            << true << u"cliente 29"_s << QList<int>{29, 290, 291, 292, 293, 294, 295, 296, 297, 298};
        QTest::newRow("localizador, maiúsculas") << true << u"ÁVILA"_s << QList<int>{299};
        // The index is asked for the words; the whole text, in its order, decides.
        QTest::newRow("localizador, palavras") << true << u"50% conc"_s << QList<int>{300};
        QTest::newRow("localizador, palavras separadas") << true << u"joão conceição"_s << QList<int>{};
        QTest::newRow("localizador, palavra curta no fim") << true << u"josé á"_s << QList<int>{299};
        QTest::newRow("localizador, nenhum") << true << u"xyz"_s << QList<int>{};
        // One or two characters hold no trigram: still found, anywhere in the name.
        QTest::newRow("localizador, dois") << true << u"jo"_s << QList<int>{299, 300};
        QTest::newRow("localizador, dois com acento") << true << u"ÃO"_s << QList<int>{300};
        QTest::newRow("localizador, um") << true << u"v"_s << QList<int>{299};
        // What the user types is literal, in the pattern and in the trigram query.
        QTest::newRow("localizador, só %") << true << u"%"_s << QList<int>{300};
        QTest::newRow("localizador, só _") << true << u"_"_s << QList<int>{301};
        QTest::newRow("localizador, _ no meio") << true << u"a_c"_s << QList<int>{301};
        QTest::newRow("localizador, _ não é curinga") << true << u"a_i"_s << QList<int>{};
        QTest::newRow("localizador, % não é curinga") << true << u"jo%o"_s << QList<int>{};
        QTest::newRow("localizador, só \\") << true << u"\\"_s << QList<int>{301};
        QTest::newRow("localizador, \\ no meio") << true << u"sá\\f"_s << QList<int>{301};
        QTest::newRow("localizador, aspas") << true << u"\"clarinha\""_s << QList<int>{301};
        QTest::newRow("localizador, aspas abertas") << true << u"a \"c"_s << QList<int>{301};
        QTest::newRow("cadastro, início") << false << u"jose"_s << QList<int>{299};
        QTest::newRow("cadastro, meio não") << false << u"avila"_s << QList<int>{};
        QTest::newRow("cadastro, _ literal") << false << u"jo_o"_s << QList<int>{};
    }
    // The right contracts, and norm() is not run once per contract.
    void buscaPorNome() {
        QFETCH(bool, finder);
        QFETCH(QString, texto);
        QFETCH(QList<int>, esperado);
        chamadasNorm = 0;
        if (!amb->postgresql())
            QCOMPARE(sqlite3_create_function_v2(handle(DM->ADOConnectionVarzelonte), "norm", 1,
                                                SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, normContado,
                                                nullptr, nullptr, nullptr),
                     SQLITE_OK);
        QList<int> achados;
        if (finder) {
            TfrmLocalizaContrato f;
            f.show();
            f.cmbLocalizaPor->setCurrentIndex(1);
            f.EdtLocaliza->setText(texto);
            QVERIFY(f.Montaqry());
            achados = ids(f.qry);
        } else {
            TfrmCadContrato f;
            f.show();
            f.cmbLocalizaPor->setCurrentIndex(1);
            f.EdtTextoLocaliza->setText(texto);
            f.btnLocalizaClick();
            achados = ids(f.QRY);
        }
        QCOMPARE(achados, esperado);
        QVERIFY2(chamadasNorm < 10, qPrintable(QString::number(chamadasNorm)));
    }
};

VZ_TEST_MAIN(TstEscala)
#include "tst_escala.moc"

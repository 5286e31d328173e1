// The schema upgrade on both servers, on databases of version 1 built from the history's schema
// files: rows a new key refuses stop it with a message naming them and leave the database as it
// was; a database newer than the program is refused; an upgrade interrupted (the process killed,
// and on PostgreSQL the server stopped at once on a durable cluster of the test's own) leaves
// version 1 whole and runs again afterwards; only one workstation upgrades at a time; the
// administrator is told what is done.

#include "AmbientePG.h"
#include "BancoVersao1.h"
#include "Esquema.h"
#include "LinhasServidor.h"
#include "ServidorLocal.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <list>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString ArgumentoFilho = u"--atualiza-e-para"_s;

// The child process: upgrades and stops just before the commit, saying so, until it is killed.
class TParaAntesDoCommit : public Esquema::IProgresso {
public:
    void informa(const QString &texto) override {
        if (texto != Esquema::GravandoAtualizacao)
            return;
        std::cout << "PARADO" << std::endl;
        std::string linha;
        std::getline(std::cin, linha); // the parent never writes: it kills
    }
    void avanca(int, int) override {}
};

class TRegistroProgresso : public Esquema::IProgresso {
public:
    void informa(const QString &texto) override { textos << texto; }
    void avanca(int feito, int total) override { ultimo = {feito, total}; }
    void resolvido(const QStringList &t) override { resolvidos << t; }
    QStringList textos, resolvidos;
    QPair<int, int> ultimo{-1, -1};
};

// Lines that tell a database's state: every object's SQL and every table's row count (embedded
// server), or the catalogue's columns, indexes, triggers, versions and counts (PostgreSQL).
QStringList estado(const QString &servidor) {
    QStringList r;
    if (!servidor.startsWith(u"postgresql://"_s)) {
        for (const QString &b : TServidorLocal::Bancos()) {
            sqlite3 *db = nullptr;
            sqlite3_open_v2((servidor + u"/"_s + b + u".db"_s).toUtf8().constData(), &db,
                            SQLITE_OPEN_READONLY, nullptr);
            std::unique_ptr<sqlite3, decltype(&sqlite3_close)> dono(db, &sqlite3_close);
            const auto linhas = [&](const QString &sql) {
                QStringList l;
                sqlite3_stmt *st = nullptr;
                if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
                    throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
                while (sqlite3_step(st) == SQLITE_ROW) {
                    QStringList c;
                    for (int i = 0; i < sqlite3_column_count(st); ++i)
                        c << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
                    l << c.join(u" | "_s);
                }
                sqlite3_finalize(st);
                return l;
            };
            r << b + u" versão "_s + linhas(u"PRAGMA user_version"_s).join(QString());
            for (const QString &o : linhas(u"SELECT type || ' ' || name || ': ' || coalesce(sql, '') FROM "
                                           "sqlite_master ORDER BY type, name"_s))
                r << b + u" "_s + o;
            for (const QString &t : linhas(u"SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT "
                                           "LIKE 'CREATE VIRTUAL%' ORDER BY name"_s))
                r << u"%1.%2: %3 linhas"_s.arg(
                    b, t, linhas(u"SELECT COUNT(*) FROM \"%1\""_s.arg(t)).join(QString()));
        }
        return r;
    }
    const QString host = QUrl::fromPercentEncoding(servidor.section(u'/', 2, 2).toUtf8());
    const QString banco = servidor.section(u'/', 3, 3);
    const QByteArray h = host.toUtf8(), n = banco.toUtf8();
    const char *chaves[] = {"host", "dbname", nullptr};
    const char *valores[] = {h.constData(), n.constData(), nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdbParams(chaves, valores, 0), &PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw Exception(QString::fromUtf8(PQerrorMessage(c.get())));
    const QString esquemas = u"('dbvarzelonte', 'dbcorporativo', 'dbfolha')"_s;
    for (
        const QString &sql :
        {u"SELECT table_schema || '.' || table_name || '.' || column_name || ' ' || data_type || ' ' || "
         u"is_nullable "
         "FROM information_schema.columns WHERE table_schema IN %1 ORDER BY 1"_s,
         u"SELECT schemaname || ' ' || indexdef FROM pg_indexes WHERE schemaname IN %1 ORDER BY 1"_s,
         u"SELECT pg_get_triggerdef(t.oid) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN "
         "pg_namespace s ON s.oid = c.relnamespace WHERE NOT t.tgisinternal AND s.nspname IN %1 ORDER BY 1"_s,
         u"SELECT nspname || ' ' || coalesce(obj_description(oid, 'pg_namespace'), 'sem versão') FROM "
         "pg_namespace WHERE nspname IN %1 ORDER BY 1"_s,
         u"SELECT table_schema || '.' || table_name || ': ' || (xpath('/row/c/text()', query_to_xml(format("
         "'SELECT COUNT(*) AS c FROM %I.%I', table_schema, table_name), false, true, '')))[1]::text || ' "
         "linhas' "
         "FROM information_schema.tables WHERE table_type = 'BASE TABLE' AND table_schema IN %1 ORDER BY 1"_s}) {
        std::unique_ptr<PGresult, decltype(&PQclear)> res(
            PQexec(c.get(), sql.arg(esquemas).toUtf8().constData()), &PQclear);
        if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
            throw Exception(QString::fromUtf8(PQerrorMessage(c.get())));
        for (int i = 0; i < PQntuples(res.get()); ++i)
            r << QString::fromUtf8(PQgetvalue(res.get(), i, 0));
    }
    return r;
}

using LinhasServidor::linhas;

QMap<QString, int> versoes(const QString &servidor) {
    return Esquema::versoes(servidor, {}, {}, {});
}

QMap<QString, int> todas(int v) {
    QMap<QString, int> r;
    for (const QString &b : TServidorLocal::Bancos())
        r[b] = v;
    return r;
}

} // namespace

class TstAtualizaEsquema : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::list<std::unique_ptr<TAmbientePG>> m_pgs;
    int m_pastas = 0;

    // A database of version 1 (with the conflicts named) on the case's server; its server text.
    QString versao1(bool pg, const QStringList &conflitos = {}) {
        if (pg) {
            m_pgs.push_back(std::make_unique<TAmbientePG>(TAmbientePG::TVazio{}));
            BancoVersao1::criaPG(*m_pgs.back(), conflitos);
            return m_pgs.back()->servidor();
        }
        const QString pasta = m_dir.filePath(u"s%1"_s.arg(++m_pastas));
        BancoVersao1::criaEmbutido(pasta, conflitos);
        return pasta;
    }

    // scripts/pg-teste <acao> <pasta>.
    static bool pgTeste(const QString &acao, const QString &pasta) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(qEnvironmentVariable("VZ_SOURCE_DIR") + u"/scripts/pg-teste"_s, {acao, pasta});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // This test program again, upgrading `servidor` and stopping before the commit.
    std::unique_ptr<QProcess> filhoParado(const QString &servidor) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {ArgumentoFilho, servidor});
        while (!p->readAllStandardOutput().contains("PARADO")) {
            if (!p->waitForReadyRead(120000))
                return nullptr;
        }
        return p;
    }

private slots:
    void initTestCase_data() {
        QTest::addColumn<bool>("pg");
        QTest::newRow("embutido") << false;
        QTest::newRow("postgresql") << true;
    }
    void cleanupTestCase() { m_pgs.clear(); }

    // The administrator is told what is done; every row stays, with what the step computed.
    void atualizaContando() {
        QFETCH_GLOBAL(bool, pg);
        const QString s = versao1(pg);
        QCOMPARE(versoes(s), todas(1));
        const QStringList antes = estado(s);
        // The fixture holds rows in every table of version 1.
        for (const QString &x : antes)
            QVERIFY2(!x.endsWith(u": 0 linhas"_s), qPrintable(x));
        TRegistroProgresso progresso;
        QVERIFY(Esquema::atualiza(s, {}, {}, {}, &progresso));
        QCOMPARE(versoes(s), todas(Esquema::versaoDoPrograma()));
        QVERIFY(!progresso.textos.isEmpty());
        const QString &primeiro = progresso.textos.first();
        QVERIFY2(primeiro.startsWith(u"Atualizando o banco de dados para a versão %1 do esquema: "_s.arg(
                     Esquema::versaoDoPrograma())) &&
                     primeiro.contains(u"dbVarzelonte (versão 1)"_s) &&
                     primeiro.contains(u"Não feche o programa"_s),
                 qPrintable(primeiro));
        QCOMPARE(progresso.textos.last(), Esquema::GravandoAtualizacao);
        QCOMPARE(progresso.ultimo, qMakePair(1000, 1000));
        // Every table of before has its rows still (the new ones, such as the trigrams', add to them),
        // but for the cash document that an old partial reversal gives back whole (step 7).
        const QStringList depois = estado(s);
        static const QRegularExpression documentos(u"^(dbvarzelonte\\.finpagamentodoc: )(\\d+)( linhas)$"_s,
                                                   QRegularExpression::CaseInsensitiveOption);
        for (QString x : antes) {
            if (!x.endsWith(u" linhas"_s))
                continue;
            if (const QRegularExpressionMatch m = documentos.match(x); m.hasMatch())
                x = m.captured(1) + QString::number(m.captured(2).toInt() - 1) + m.captured(3);
            QVERIFY2(depois.contains(x), qPrintable(x));
        }
        // A second run has nothing to do.
        TRegistroProgresso nada;
        QVERIFY(!Esquema::atualiza(s, {}, {}, {}, &nada));
        QVERIFY(nada.textos.isEmpty());
    }

    // Rows a new key refuses: the message names each of them and what to do; nothing changed.
    void conflitos_data() {
        QTest::addColumn<QString>("conflito");
        QTest::addColumn<QStringList>("trechos");
        QTest::newRow("quadra") << u"quadra"_s
                                << QStringList{u"Quadras com o mesmo código"_s, u"1 (\"A\"), 901 (\"a \")"_s,
                                               u"Dê a cada quadra um código próprio"_s};
        QTest::newRow("contrato") << u"contrato"_s
                                  << QStringList{
                                         u"O lote \"1\" da quadra \"A\" tem mais de um contrato ativo"_s,
                                         u"1 (JOÃO DA SILVA), 3 (ANA PAULA OLIVEIRA)"_s,
                                         u"Cancele (distrato)"_s};
        QTest::newRow("reajuste") << u"reajuste"_s
                                  << QStringList{
                                         u"O contrato 552 foi reajustado mais de uma vez no aniversário de"_s,
                                         u"reajustes anuais 1, 2"_s, u"procure o suporte"_s};
        QTest::newRow("usuário")
            << u"usuario"_s
            << QStringList{u"Usuários cujos logins se confundem"_s,
                           u"8 (RITA STRASSER, login \"straße\"), 9 (RENATO STRASSE, login \"STRASSE\")"_s,
                           u"Altere o login de um deles"_s};
    }
    void conflitos() {
        QFETCH_GLOBAL(bool, pg);
        QFETCH(QString, conflito);
        QFETCH(QStringList, trechos);
        const QString s = versao1(pg, {conflito});
        const QStringList antes = estado(s);
        try {
            Esquema::atualiza(s, {}, {}, {}, nullptr);
            QFAIL("a atualização passou por cima dos registros em conflito");
        } catch (const EOleException &e) {
            QVERIFY(e.paraOUsuario());
            QVERIFY2(
                e.Message().startsWith(u"O banco de dados não foi atualizado para a versão 2 do esquema"_s),
                qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(u"Nada foi alterado nem excluído."_s), qPrintable(e.Message()));
            for (const QString &t : std::as_const(trechos))
                QVERIFY2(e.Message().contains(t), qPrintable(e.Message()));
        }
        QCOMPARE(estado(s), antes);
    }

    // One invoice reversed twice under one payment key. On the embedded server the key was given
    // again before step 3 (settle, reverse, settle again, reverse again): both reversals are carried,
    // the earlier one no longer naming the key. PostgreSQL never gave a key again: two reversals
    // whose copies of the settlement differ are no settlement undone twice at once, and support is
    // asked to look.
    void estornoRepetido() {
        QFETCH_GLOBAL(bool, pg);
        const QString s = versao1(pg, {u"estorno"_s});
        const QStringList antes = estado(s);
        if (pg) {
            try {
                Esquema::atualiza(s, {}, {}, {}, nullptr);
                QFAIL("a atualização passou por cima de dois estornos do mesmo pagamento");
            } catch (const EOleException &e) {
                QVERIFY2(
                    e.Message().contains(u"A fatura 5110 tem mais de um estorno do pagamento 9201: estornos "
                                         "5006, 5007. Procure o suporte"_s),
                    qPrintable(e.Message()));
            }
            QCOMPARE(estado(s), antes);
            return;
        }
        try {
            QVERIFY(Esquema::atualiza(s, {}, {}, {}, nullptr));
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        QCOMPARE(linhas(s, u"SELECT idEstorno, idFatura, CAST(ROUND(vlPagoEstornado * 100) AS BIGINT), "
                           "COALESCE(idPagamentoEstornado, 0), dsComentario FROM estornoFatura "
                           "WHERE idEstorno IN (5006, 5007) ORDER BY idEstorno"_s),
                 (QStringList{u"5006|5110|38000|0|Baixa lançada na parcela errada."_s,
                              u"5007|5110|39520|9201|Cheque devolvido pelo banco."_s}));
    }

    // A payment whose figures fit no run of the reversals naming it (it holds more than its invoice
    // and both reversals gave back) is left as it is by step 7: nothing is guessed.
    void estornoQueNaoFechaFicaComoEsta() {
        QFETCH_GLOBAL(bool, pg);
        const QString s = versao1(pg);
        const QString ajuste = u"UPDATE finPagamento SET vlPagamento = 1200 WHERE idPagamento = 9101; "
                               "UPDATE finPagamentoDoc SET vlPagamento = 200 WHERE idPagamentoDoc = 9102"_s;
        if (pg)
            m_pgs.back()->script(u"dbVarzelonte"_s, ajuste);
        else
            TServidorLocal::executaScript(s, u"dbVarzelonte"_s, ajuste);
        QVERIFY(Esquema::atualiza(s, {}, {}, {}, nullptr));
        QCOMPARE(linhas(s, u"SELECT CAST(ROUND(vlPagamento * 100) AS BIGINT) FROM finPagamento "
                           "WHERE idPagamento = 9101"_s),
                 QStringList{u"120000"_s});
        QCOMPARE(
            linhas(s, u"SELECT idPagamentoDoc, CAST(ROUND(vlPagamento * 100) AS BIGINT) FROM finPagamentoDoc "
                      "WHERE idPagamento = 9101 ORDER BY idPagamentoDoc"_s),
            (QStringList{u"9101|100000"_s, u"9102|20000"_s}));
        QCOMPARE(
            linhas(s, u"SELECT idEstorno, idPagamentoEstornado, (SELECT COUNT(*) FROM estornoFaturaDoc D "
                      "WHERE D.idEstorno = E.idEstorno) FROM estornoFatura E WHERE idEstorno IN (5004, 5005) "
                      "ORDER BY idEstorno"_s),
            (QStringList{u"5004|9101|0"_s, u"5005|9101|0"_s}));
    }

    // A database that took steps 7 and 8 before they carried a payment the first program left
    // settling nothing (a window reversed, from a list read before, the invoice another workstation
    // had reversed and settled again, and removed the key it had listed): step 12 records what the
    // reversal gave back, from the last document entered first, and removes the payment; the
    // administrator is told which.
    void pagamentoSemFaturaDepoisDoPasso8() {
        QFETCH_GLOBAL(bool, pg);
        const QString s = versao1(pg);
        QVERIFY(Esquema::atualiza(s, {}, {}, {}, nullptr));
        const QString sobra =
            u"INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento) "
            "VALUES (9301, 1, 380, '2025-12-22 10:00:00'); "
            "INSERT INTO finPagamentoDoc (idPagamentoDoc, idPagamento, vlPagamento, idTipoPagamento, "
            "dsObservacao) "
            "VALUES (9301, 9301, 200, 2, 'PIX do cliente'), (9302, 9301, 180, 1, NULL); "
            "INSERT INTO estornoFatura (idEstorno, dtEstorno, dsComentario, idUsuarioEstorno, idFatura, "
            "vlPagoEstornado, dtPagoEstornado, idUsuarioBaixaEstornado, idFilialBaixaEstornado, "
            "idPagamentoEstornado) VALUES (5008, '2025-12-22 10:15:00', 'Baixa lançada na parcela errada.', "
            "1, "
            "5110, 380, '2025-12-22 10:00:00', 1, 1, 9301)"_s;
        if (pg) {
            m_pgs.back()->script(u"dbVarzelonte"_s, sobra + u";\n"_s + Esquema::sqlVersaoPG(11));
        } else {
            TServidorLocal::executaScript(s, u"dbVarzelonte"_s, sobra);
            for (const QString &b : TServidorLocal::Bancos())
                Esquema::gravaVersaoEmbutido(s + u"/"_s + b + u".db"_s, 11);
        }
        TRegistroProgresso progresso;
        QVERIFY(Esquema::atualiza(s, {}, {}, {}, &progresso));
        QCOMPARE(versoes(s), todas(Esquema::versaoDoPrograma()));
        QCOMPARE(linhas(s, u"SELECT idPagamento FROM finPagamento WHERE idPagamento = 9301 UNION ALL "
                           "SELECT idPagamentoDoc FROM finPagamentoDoc WHERE idPagamento = 9301"_s),
                 QStringList());
        QCOMPARE(linhas(s,
                        u"SELECT idPagamentoDoc, idTipoPagamento, CAST(ROUND(vlEstornado * 100) AS BIGINT), "
                        "COALESCE(dsObservacao, '') FROM estornoFaturaDoc WHERE idEstorno = 5008 "
                        "ORDER BY idEstornoDoc"_s),
                 (QStringList{u"9302|1|18000|"_s, u"9301|2|20000|PIX do cliente"_s}));
        QCOMPARE(linhas(s, u"SELECT CAST(ROUND(vlPagoEstornado * 100) AS BIGINT), idPagamentoEstornado "
                           "FROM estornoFatura WHERE idEstorno = 5008"_s),
                 QStringList{u"38000|9301"_s});
        QCOMPARE(progresso.resolvidos,
                 QStringList{
                     u"O pagamento 9301 não quitava mais nenhuma fatura: a fatura 5110 (estorno 5008) foi "
                     "estornada sem que ele fosse excluído, e ele ainda guardava R$ 380,00 em documentos. "
                     "O que o estorno devolveu ficou registrado nele, por forma de pagamento, e o pagamento "
                     "foi excluído."_s});
    }

    // No version recorded: the first shape reads as version 1, an upgraded one as the last step that
    // leaves objects (the steps after it change only data and run again); the databases no step
    // changes read as the version the others' shape is, never 1.
    void semVersaoGravada() {
        QFETCH_GLOBAL(bool, pg);
        const QString s = versao1(pg);
        QCOMPARE(versoes(s), todas(1));
        QVERIFY(Esquema::atualiza(s, {}, {}, {}, nullptr));
        if (pg) {
            m_pgs.back()->script(u"dbVarzelonte"_s,
                                 u"COMMENT ON SCHEMA dbVarzelonte IS NULL; COMMENT ON SCHEMA "
                                 "dbCorporativo IS NULL; COMMENT ON SCHEMA dbFolha IS NULL"_s);
        } else {
            for (const QString &b : TServidorLocal::Bancos())
                Esquema::gravaVersaoEmbutido(s + u"/"_s + b + u".db"_s, 0);
        }
        QMap<QString, int> esperado = todas(Esquema::versaoDoPrograma());
        for (const Esquema::TPasso &p : Esquema::passos(pg, u"dbVarzelonte"_s))
            if (!Esquema::declaracao(p.numero, u"dbVarzelonte"_s).marcas.isEmpty())
                esperado[u"dbVarzelonte"_s] = p.numero;
        QCOMPARE(versoes(s), esperado);
    }

    // A database newer than the program is refused; nothing is written into it.
    void maisNovoRecusado() {
        QFETCH_GLOBAL(bool, pg);
        const int futura = Esquema::versaoDoPrograma() + 1;
        QString s;
        if (pg) {
            m_pgs.push_back(std::make_unique<TAmbientePG>());
            m_pgs.back()->script(
                u"dbFolha"_s,
                u"COMMENT ON SCHEMA dbFolha IS 'Varzelonte: versão %1 do esquema'"_s.arg(futura));
            s = m_pgs.back()->servidor();
        } else {
            s = m_dir.filePath(u"s%1"_s.arg(++m_pastas));
            TServidorLocal::criaBancos(s);
            Esquema::gravaVersaoEmbutido(s + u"/dbFolha.db"_s, futura);
        }
        const QStringList antes = estado(s);
        try {
            Esquema::atualiza(s, {}, {}, {}, nullptr);
            QFAIL("um banco mais novo que o programa foi aceito");
        } catch (const EOleException &e) {
            QCOMPARE(
                e.Message(),
                u"O banco de dados dbFolha está na versão %1 do esquema, mais nova que a versão %2 que este "
                "programa conhece: ele foi atualizado por um programa mais novo. Atualize o programa nesta "
                "estação antes de usá-lo; nada foi alterado."_s.arg(futura)
                    .arg(Esquema::versaoDoPrograma()));
        }
        QCOMPARE(estado(s), antes);
    }

    // The process killed with every step run but the commit not made: version 1 whole, and the
    // next start upgrades it.
    void processoMortoNoMeio() {
        QFETCH_GLOBAL(bool, pg);
        const QString s = versao1(pg);
        const QStringList antes = estado(s);
        auto filho = filhoParado(s);
        QVERIFY(filho);
        filho->kill(); // SIGKILL
        QVERIFY(filho->waitForFinished(60000));
        QCOMPARE(versoes(s), todas(1));
        QCOMPARE(estado(s), antes);
        QVERIFY(Esquema::atualiza(s, {}, {}, {}, nullptr));
        QCOMPARE(versoes(s), todas(Esquema::versaoDoPrograma()));
    }

    // The server stopped at once (as by a power cut) while the upgrade waits for its commit, on a
    // durable cluster of this test's own: after its recovery, version 1 whole.
    void servidorParadoNoMeio() {
        QFETCH_GLOBAL(bool, pg);
        if (!pg)
            QSKIP("O servidor embutido é o próprio processo: processoMortoNoMeio o interrompe.");
        const QString pasta = u"/tmp/vz-pgd-%1"_s.arg(QCoreApplication::applicationPid());
        const QByteArray compartilhado = qgetenv("VZ_PG_TESTE");
        QVERIFY(pgTeste(u"inicia-duravel"_s, pasta));
        qputenv("VZ_PG_TESTE", pasta.toUtf8());
        const auto volta = qScopeGuard([&] {
            qputenv("VZ_PG_TESTE", compartilhado);
            pgTeste(u"para"_s, pasta);
        });
        TAmbientePG amb(TAmbientePG::TVazio{});
        BancoVersao1::criaPG(amb);
        const QStringList antes = estado(amb.servidor());
        auto filho = filhoParado(amb.servidor());
        QVERIFY(filho);
        QVERIFY(pgTeste(u"derruba"_s, pasta));
        filho->kill();
        filho->waitForFinished(60000);
        QVERIFY(pgTeste(u"liga"_s, pasta));
        QCOMPARE(versoes(amb.servidor()), todas(1));
        QCOMPARE(estado(amb.servidor()), antes);
        QVERIFY(Esquema::atualiza(amb.servidor(), {}, {}, {}, nullptr));
        QCOMPARE(versoes(amb.servidor()), todas(Esquema::versaoDoPrograma()));
    }

    // While one workstation upgrades (its lock held), another is told to wait and changes nothing.
    void umaEstacaoPorVez() {
        QFETCH_GLOBAL(bool, pg);
        if (!pg)
            QSKIP("No servidor embutido a escrita já é de uma estação por vez (BEGIN IMMEDIATE).");
        const QString s = versao1(true);
        const QStringList antes = estado(s);
        const QByteArray host = m_pgs.back()->pasta().toUtf8(), banco = m_pgs.back()->banco().toUtf8();
        const char *chaves[] = {"host", "dbname", nullptr};
        const char *valores[] = {host.constData(), banco.constData(), nullptr};
        std::unique_ptr<PGconn, decltype(&PQfinish)> outra(PQconnectdbParams(chaves, valores, 0), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(
            PQexec(outra.get(),
                   u"SELECT pg_advisory_lock(%1)"_s.arg(Esquema::ChaveTravaPG).toUtf8().constData()),
            &PQclear);
        QCOMPARE(PQresultStatus(r.get()), PGRES_TUPLES_OK);
        try {
            Esquema::atualiza(s, {}, {}, {}, nullptr);
            QFAIL("duas estações atualizaram ao mesmo tempo");
        } catch (const EOleException &e) {
            QCOMPARE(e.Message(), u"Outra estação está atualizando o banco de dados agora. Aguarde o fim da "
                                  "atualização e abra o programa de novo."_s);
        }
        QCOMPARE(estado(s), antes);
        outra.reset();
        QVERIFY(Esquema::atualiza(s, {}, {}, {}, nullptr));
    }
};

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == ArgumentoFilho) {
        TParaAntesDoCommit progresso;
        try {
            Esquema::atualiza(QString::fromLocal8Bit(argv[2]), {}, {}, {}, &progresso);
        } catch (const Exception &e) {
            std::cerr << e.Message().toStdString() << std::endl;
            return 1;
        }
        return 0;
    }
    TstAtualizaEsquema t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_atualizaesquema.moc"

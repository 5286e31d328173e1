// The administrator's command that creates the schemas in a PostgreSQL database: demo rows whose
// keys the identities follow, and a database that already holds any schema refused untouched.

#include "AmbientePG.h"
#include "Conexao.h"
#include "Consulta.h"
#include "CriaPG.h"
#include "ServidorLocal.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TstCriaPG : public QObject {
    Q_OBJECT
    std::unique_ptr<TServidorLocal> m_srv;

    std::unique_ptr<TConexaoBD> abre(const TAmbientePG &pg, const QString &catalogo = u"dbVarzelonte"_s) {
        auto c = std::make_unique<TConexaoBD>(m_srv.get());
        c->setServidor(pg.servidor());
        c->setDatabase(catalogo);
        c->Open();
        return c;
    }
    static int conta(TConexaoBD &c, const QString &tabela) {
        TConsulta q(&c, u"SELECT COUNT(*) AS n FROM "_s + tabela);
        q.Open();
        return q.FieldByName(u"n"_s).AsInteger();
    }
    static QString erroDe(const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    }

private slots:
    void initTestCase() { m_srv = std::make_unique<TServidorLocal>(); }

    void demoComChavesSeguintes() {
        std::unique_ptr<TAmbientePG> pg;
        try {
            pg = std::make_unique<TAmbientePG>(true);
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        auto c = abre(*pg);
        QCOMPARE(conta(*c, u"fatura"_s), 476);
        QVERIFY(conta(*c, u"dbCorporativo.segUsuario"_s) > 0);
        // A row inserted without its key gets the next one after the demo rows.
        c->Executar(
            u"INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento) "
            "VALUES (3, 2, '01/2030', '1/1', 10, :d)"_s,
            {{u"d"_s, QDate(2030, 1, 10)}});
        // The highest demo invoice is the adjustment contract 552's last one (552 * 100 + 59).
        QCOMPARE(c->ultimoId(), 55260);
        TConsulta q(c.get(), u"SELECT dtVencimento FROM fatura WHERE idFatura = 55260"_s);
        q.Open();
        QCOMPARE(q.FieldByName(u"dtVencimento"_s).AsString(), u"2030-01-10"_s);

        // Created twice: refused, and the rows stay.
        const QString m =
            erroDe([&] { CriaPG::cria(pg->servidor(), {}, QString(), QString(), true, u"x"_s); });
        QVERIFY2(m.contains(u"já contém o esquema"_s), qPrintable(m));
        QCOMPARE(conta(*c, u"fatura"_s), 477);
    }

    void qualquerEsquemaPresenteRecusa() {
        std::unique_ptr<TAmbientePG> pg;
        try {
            pg = std::make_unique<TAmbientePG>();
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        {
            auto c = abre(*pg, u"dbFolha"_s);
            c->Executar(u"DROP SCHEMA dbVarzelonte CASCADE"_s);
            c->Executar(u"DROP SCHEMA dbCorporativo CASCADE"_s);
        }
        const QString m = erroDe([&] { CriaPG::cria(pg->servidor(), {}, QString(), QString(), false); });
        QVERIFY2(m.contains(u"dbfolha"_s) && m.contains(u"nada foi alterado"_s), qPrintable(m));
        // Nothing half-made stays behind.
        QVERIFY(erroDe([&] { abre(*pg); }).contains(u"login failed"_s, Qt::CaseInsensitive));
    }

    void servidorQueNaoEhPostgreSQL() {
        const QString m = erroDe([] { CriaPG::cria(u"/uma/pasta"_s, {}, QString(), QString(), false); });
        QVERIFY2(m.contains(u"não é um servidor PostgreSQL"_s), qPrintable(m));
    }
};

QTEST_GUILESS_MAIN(TstCriaPG)
#include "tst_criapg.moc"

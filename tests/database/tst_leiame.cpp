// The README's commands, run as written: the workstations' rights, the backup, the restore and the
// check of each database's version, on a PostgreSQL cluster of the test's own (its socket in
// PGHOST, its accounts "varzelonte" and "estacao" as the README names them) and on an embedded
// server's folder (the README's "/srv" is a temporary folder). The copies are private; the restore
// brings back every row, the workstations' rights and the versions; the check prints the versions.

#include "AmbientePG.h"
#include "BancoVersao1.h"
#include "CriaPG.h"
#include "Esquema.h"
#include "EstadoBancos.h"
#include "Leiame.h"
#include "ServidorLocal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

class TstLeiame : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_cluster;

    static bool pgTeste(const QString &acao, const QString &pasta) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(qEnvironmentVariable("VZ_SOURCE_DIR") + u"/scripts/pg-teste"_s, {acao, pasta});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A block run by bash in `pasta`, on the test's cluster; its output. Fails the test when the
    // commands fail.
    QString roda(const QString &comandos, const QString &pasta) {
        QProcess p;
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(u"PGHOST"_s, m_cluster);
        amb.insert(u"PGPASSFILE"_s, m_dir.filePath(u"sem-pgpass"_s));
        amb.remove(u"PGUSER"_s);
        amb.remove(u"PGDATABASE"_s);
        p.setProcessEnvironment(amb);
        p.setWorkingDirectory(pasta);
        p.start(u"bash"_s, {u"-eu"_s, u"-c"_s, comandos});
        p.waitForFinished(120000);
        const QString saida = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString erros = QString::fromLocal8Bit(p.readAllStandardError());
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw Exception(u"Os comandos\n%1\nfalharam:\n%2%3"_s.arg(comandos, saida, erros));
        return saida;
    }

    // A statement as an account of the test's cluster; the first value.
    QString comoConta(const QString &conta, const QString &sql) {
        const QByteArray h = m_cluster.toUtf8(), u = conta.toUtf8();
        const char *chaves[] = {"host", "user", "dbname", nullptr};
        const char *valores[] = {h.constData(), u.constData(), "varzelonte", nullptr};
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdbParams(chaves, valores, 0), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw Exception(QString::fromUtf8(PQerrorMessage(c.get())));
        return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
    }
    // The tables of the three schemas on which the workstations' account lacks one of its rights.
    QString semDireitos() {
        return comoConta(
            u"estacao"_s,
            u"SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
            "c.relkind = 'r' AND n.nspname IN ('dbvarzelonte', 'dbcorporativo', 'dbfolha') AND NOT "
            "has_table_privilege('estacao', c.oid, 'SELECT, INSERT, UPDATE, DELETE')"_s);
    }

    static bool privado(const QString &arquivo) {
        const QFileInfo fi(arquivo);
        return fi.exists() && (fi.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser)) ==
                                  (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("VZ_SOURCE_DIR").isEmpty(), "VZ_SOURCE_DIR: rode pelo ctest");
        m_cluster = u"/tmp/vz-upg-leia-%1"_s.arg(QCoreApplication::applicationPid());
        QVERIFY(pgTeste(u"inicia"_s, m_cluster));
    }
    void cleanupTestCase() { pgTeste(u"para"_s, m_cluster); }

    // The README and the settings document give the same commands for the rights.
    void direitosIguaisNosDoisTextos() {
        QCOMPARE(Leiame::bloco(u"direitos"_s, u"docs/settings.md"_s), Leiame::bloco(u"direitos"_s));
    }

    void postgresql() {
        const QString trabalho = m_dir.filePath(u"pg"_s);
        QDir().mkpath(trabalho);
        try {
            // Step 1 of the README, passwords aside (the test's cluster trusts its socket).
            roda(u"createuser varzelonte\ncreateuser estacao\ncreatedb -O varzelonte varzelonte\n"_s,
                 trabalho);
            const QString servidor =
                u"postgresql://%1/varzelonte"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(m_cluster)));
            CriaPG::cria(servidor, {}, u"varzelonte"_s, QString(), true, u"senha123"_s);
            roda(Leiame::bloco(u"direitos"_s), trabalho);
            QCOMPARE(semDireitos(), u"0"_s);
            const QStringList antes = EstadoBancos::postgresql(servidor);

            roda(Leiame::bloco(u"copia-pg"_s), trabalho);
            QVERIFY(privado(trabalho + u"/varzelonte.dump"_s));
            roda(u"dropdb varzelonte\n"_s, trabalho);
            roda(Leiame::bloco(u"restaura-pg"_s), trabalho);
            QCOMPARE(EstadoBancos::postgresql(servidor), antes);
            QCOMPARE(semDireitos(), u"0"_s);

            const QString v = QString::number(Esquema::versaoDoPrograma());
            QCOMPARE(
                roda(Leiame::bloco(u"versao-pg"_s), trabalho),
                u"dbcorporativo|Varzelonte: versão %1 do esquema\ndbfolha|Varzelonte: versão %1 do esquema\n"
                "dbvarzelonte|Varzelonte: versão %1 do esquema\n"_s.arg(v));
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }

    void embutido() {
        const QString raiz = m_dir.filePath(u"srv"_s);
        const QString pasta = raiz + u"/varzelonte"_s;
        QDir().mkpath(raiz + u"/copias"_s);
        const auto noTeste = [&](const QString &bloco) {
            return QString(bloco)
                .replace(u"/srv/"_s, raiz + u"/"_s)
                .replace(u"-C /srv "_s, u"-C "_s + raiz + u" "_s);
        };
        try {
            BancoVersao1::criaEmbutido(pasta);
            QVERIFY(Esquema::atualiza(pasta, {}, {}, {}, nullptr));
            const QStringList antes = EstadoBancos::embutido(pasta);

            roda(noTeste(Leiame::bloco(u"copia-embutido"_s)), raiz);
            QVERIFY(privado(raiz + u"/copias/varzelonte.tar.gz"_s));
            // What happened after the copy is undone by the restore.
            TServidorLocal::executaScript(pasta, u"dbVarzelonte"_s, u"DELETE FROM estornoFaturaDoc"_s);
            QVERIFY(EstadoBancos::embutido(pasta) != antes);
            roda(noTeste(Leiame::bloco(u"restaura-embutido"_s)), raiz);
            QCOMPARE(EstadoBancos::embutido(pasta), antes);
            QVERIFY(QFileInfo::exists(raiz + u"/varzelonte.anterior/dbVarzelonte.db"_s));

            const QString v = QString::number(Esquema::versaoDoPrograma());
            QCOMPARE(roda(noTeste(Leiame::bloco(u"versao-embutido"_s)), raiz),
                     u"dbVarzelonte: versão %1\ndbCorporativo: versão %1\ndbFolha: versão %1\n"_s.arg(v));
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }
};

QTEST_GUILESS_MAIN(TstLeiame)
#include "tst_leiame.moc"

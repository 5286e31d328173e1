// The README's commands, run as written: the workstations' rights, the backup, the restore and the
// check of each database's version, on a PostgreSQL cluster of the test's own and on an embedded
// server's folder (the README's "/srv" is a temporary folder). The copies are private; the restore
// brings back every row, the workstations' rights and the versions; the check prints the versions.
// The cluster is as Debian's package makes it (scripts/pg-teste inicia-debian): local connections by
// peer authentication, 127.0.0.1 by password. Its socket folder and port stand for Debian's
// (PGHOST, PGPORT), the test's password file for the administrator's ~/.pgpass (PGPASSFILE). The
// blocks run as the administrator's own login, root here: neither "postgres" nor "varzelonte", so
// peer authentication refuses both to it, as to any administrator; "sudo -u postgres", root's own
// way to run a command as the server's superuser, is runuser.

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
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

class TstLeiame : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_cluster;
    quint16 m_porta = 0;
    const QString m_senhaDono = u"dono-senha-1"_s;
    const QString m_senhaEstacao = u"estacao-senha-2"_s;

    static bool pgTeste(const QStringList &argumentos) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(qEnvironmentVariable("VZ_SOURCE_DIR") + u"/scripts/pg-teste"_s, argumentos);
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A block run by bash in `pasta` as the administrator, on the test's cluster; its output. Fails
    // the test when the commands fail.
    QString roda(const QString &comandos, const QString &pasta) {
        QProcess p;
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(u"PGHOST"_s, m_cluster);
        amb.insert(u"PGPORT"_s, QString::number(m_porta));
        amb.insert(u"PGPASSFILE"_s, m_dir.filePath(u"pgpass"_s));
        amb.remove(u"PGUSER"_s);
        amb.remove(u"PGPASSWORD"_s);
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

    // A block as the README gives it, with root's way of running a command as the server's superuser.
    static QString noServidor(const QString &bloco) {
        return QString(bloco).replace(u"sudo -u postgres "_s, u"runuser -u postgres -- "_s);
    }

    // A statement as an account of the test's cluster, over the loopback with its password; the
    // first value.
    QString comoConta(const QString &conta, const QString &sql) {
        const QByteArray p = QByteArray::number(m_porta), u = conta.toUtf8(),
                         s = (conta == u"estacao"_s ? m_senhaEstacao : m_senhaDono).toUtf8();
        const char *chaves[] = {"host", "port", "user", "password", "dbname", nullptr};
        const char *valores[] = {"localhost",   p.constData(), u.constData(),
                                 s.constData(), "varzelonte",  nullptr};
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
    }
    void cleanupTestCase() {
        if (m_porta)
            pgTeste({u"para"_s, m_cluster});
    }

    // The README and the settings document give the same commands for the rights.
    void direitosIguaisNosDoisTextos() {
        QCOMPARE(Leiame::bloco(u"direitos"_s, u"docs/settings.md"_s), Leiame::bloco(u"direitos"_s));
    }

    void postgresql() {
        if (::geteuid() != 0)
            QSKIP("O cluster com a autenticação padrão do Debian precisa de root (a conta postgres roda os "
                  "comandos do superusuário).");
        {
            QTcpServer livre;
            QVERIFY(livre.listen(QHostAddress::LocalHost));
            m_porta = livre.serverPort();
        }
        m_cluster = u"/tmp/vz-upg-leia-%1"_s.arg(QCoreApplication::applicationPid());
        QVERIFY(pgTeste({u"inicia-debian"_s, m_cluster, QString::number(m_porta)}));
        // The administrator's ~/.pgpass, with the owner's password (the README's other way is to type it).
        QFile pgpass(m_dir.filePath(u"pgpass"_s));
        QVERIFY(pgpass.open(QIODevice::WriteOnly));
        pgpass.write(u"localhost:%1:varzelonte:varzelonte:%2\n"_s.arg(m_porta).arg(m_senhaDono).toUtf8());
        pgpass.close();
        QVERIFY(pgpass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // In this process too, for the catalogue read as the owner below.
        qputenv("PGPORT", QByteArray::number(m_porta));
        qputenv("PGUSER", "varzelonte");
        qputenv("PGPASSFILE", QFile::encodeName(pgpass.fileName()));

        const QString trabalho = m_dir.filePath(u"pg"_s);
        QDir().mkpath(trabalho);
        try {
            // Step 1 of the README as the server's superuser, the passwords given without a prompt.
            roda(noServidor(u"sudo -u postgres psql -v ON_ERROR_STOP=1 -c \"CREATE ROLE varzelonte LOGIN "
                            "PASSWORD '%1'\" -c \"CREATE ROLE estacao LOGIN PASSWORD '%2'\"\n"
                            "sudo -u postgres createdb -O varzelonte varzelonte\n"_s.arg(m_senhaDono,
                                                                                         m_senhaEstacao)),
                 trabalho);
            // Step 3, as the owner over the loopback.
            CriaPG::cria(u"postgresql://localhost:%1/varzelonte"_s.arg(m_porta), {}, u"varzelonte"_s,
                         m_senhaDono, true, u"senha123"_s);
            const QString servidor = u"postgresql://localhost/varzelonte"_s;
            roda(Leiame::bloco(u"direitos"_s), trabalho);
            QCOMPARE(semDireitos(), u"0"_s);
            const QStringList antes = EstadoBancos::postgresql(servidor);

            roda(Leiame::bloco(u"copia-pg"_s), trabalho);
            QVERIFY(privado(trabalho + u"/varzelonte.dump"_s));
            roda(noServidor(u"sudo -u postgres dropdb varzelonte\n"_s), trabalho);
            roda(noServidor(Leiame::bloco(u"restaura-pg"_s)), trabalho);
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

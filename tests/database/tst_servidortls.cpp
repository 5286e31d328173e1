// A PostgreSQL server reached over the network as the company's is: TLS with a certificate signed
// by the company's authority, and password accounts. A cluster of this test's own on 127.0.0.1
// (scripts/pg-teste inicia-tls). The administrator's varzelonte-pg verifies the server with
// AutoridadePostgreSQL exactly as a workstation does, and every failure to connect keeps the
// provider's text and says why on a second line.

#include "Conexao.h"
#include "Erros.h"
#include "ServidorLocal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// The folder comes from the build as a macro; varzelonte-pg is started from it.
const QString Binarios = QString::fromUtf8(VZ_PASTA_BINARIOS);
const QString Usuario = u"varzelonte"_s;
// Pasted as it stands between the apostrophes of CREATE ROLE and into one line of the .ini, so it
// may contain neither an apostrophe nor a line break.
const QString Senha = u"segredo do banco"_s;

// Listening on port 0 lets the system choose a free port. The listener closes on return, which
// frees the port for the cluster or leaves it unattended for the case of a server that is off.
// Zero means that listening failed.
quint16 portaLivre() {
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}
} // namespace

// One cluster serves the whole class: initTestCase starts it and creates the account, the tests
// reach it by TCP with TLS through servidor(), and administra() goes round that path by the Unix
// socket to prepare and inspect databases. The folder and the port must therefore be set before
// any other helper is used, including the _data functions, which build addresses and certificate
// paths from them.
class TstServidorTls : public QObject {
    Q_OBJECT

    QString m_pasta;
    quint16 m_porta = 0;
    QTemporaryDir m_dir;
    TServidorLocal m_srv;
    int m_bancos = 0;

    // True only when the script ended by itself with code 0 within 120000 ms, two minutes. A
    // script that cannot start also gives false, and its output goes straight to the test's own.
    bool pgTeste(const QStringList &argumentos) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(qEnvironmentVariable("VZ_SOURCE_DIR") + u"/scripts/pg-teste"_s, argumentos);
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // A statement through the server's socket, as its administrator.
    QString administra(const QString &sql, const QString &banco = u"postgres"_s) {
        // The socket is named after the port the server listens on.
        const QByteArray host = m_pasta.toUtf8(), nome = banco.toUtf8(), porta = QByteArray::number(m_porta);
        // Parallel arrays that libpq reads up to the null key. A host beginning with a slash is
        // taken as a socket folder, not a network name. The byte arrays above have names because
        // these pointers must stay valid during the call.
        const char *chaves[] = {"host", "port", "dbname", nullptr};
        const char *valores[] = {host.constData(), porta.constData(), nome.constData(), nullptr};
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdbParams(chaves, valores, 0), &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        // A failed connection needs no check of its own: PQexec then returns null, PQresultStatus
        // reads null as PGRES_FATAL_ERROR, and the throw below follows.
        const ExecStatusType st = PQresultStatus(r.get());
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            throw Exception(QString::fromUtf8(PQerrorMessage(c.get())));
        // Only the first column of the first row is returned, as text. A command without rows,
        // such as CREATE ROLE, gives an empty string.
        return PQntuples(r.get()) > 0 ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) : QString();
    }
    // Each call gives a new name, vz_tls_1, then vz_tls_2, so no row sees what another left. The
    // account owns the database, which lets varzelonte-pg create schemas there.
    QString novoBanco() {
        const QString nome = u"vz_tls_%1"_s.arg(++m_bancos);
        administra(u"CREATE DATABASE %1 OWNER %2"_s.arg(nome, Usuario));
        return nome;
    }
    QString servidor(const QString &banco, quint16 porta = 0) const {
        return u"postgresql://127.0.0.1:%1/%2"_s.arg(porta ? porta : m_porta).arg(banco);
    }
    // Turns the word of a test row into a path. Any other word, such as "nenhuma", gives an empty
    // path, meaning no authority configured; "ausente" names a file that nothing here creates.
    QString autoridade(const QString &qual) const {
        if (qual == u"certa"_s)
            return m_pasta + u"/ca.crt"_s;
        if (qual == u"intrusa"_s)
            return m_pasta + u"/intrusa.crt"_s;
        if (qual == u"ausente"_s)
            return m_dir.filePath(u"nao-existe.pem"_s);
        return QString();
    }
    // The error of opening a workstation's connection, empty when it opened.
    QString abre(const QString &alvo, const QString &usuario, const QString &senha, const QString &ca) {
        TConexaoBD c(&m_srv);
        c.setServidor(alvo);
        c.setDatabase(u"dbVarzelonte"_s);
        c.setCredenciais(usuario, senha);
        c.setPadroesPG({QString(), ca});
        try {
            c.Open();
        } catch (const Exception &e) {
            return e.Message();
        }
        // An Open that returns without throwing but leaves the connection closed counts as an
        // error too, so an empty result does mean connected.
        return c.Connected() ? QString() : u"não conectou"_s;
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("VZ_SOURCE_DIR").isEmpty(), "VZ_SOURCE_DIR: rode pelo ctest");
        // No password file of whoever runs the tests may answer for the account.
        qputenv("PGPASSFILE", m_dir.filePath(u"sem-pgpass"_s).toUtf8());
        // The process number keeps simultaneous runs apart. The server's socket lives in this
        // folder, and a Unix socket path may have only about a hundred bytes, so the name has to
        // stay short.
        m_pasta = u"/tmp/vz-pgt-%1"_s.arg(QCoreApplication::applicationPid());
        m_porta = portaLivre();
        QVERIFY(m_porta);
        QVERIFY(pgTeste({u"inicia-tls"_s, m_pasta, QString::number(m_porta)}));
        try {
            administra(u"CREATE ROLE %1 LOGIN PASSWORD '%2'"_s.arg(Usuario, Senha));
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }
    void cleanupTestCase() {
        // The folder is still empty when initTestCase stopped before choosing it, and then there
        // is no cluster to stop.
        if (!m_pasta.isEmpty())
            pgTeste({u"para"_s, m_pasta});
    }

    // The authority of the settings decides for varzelonte-pg as for the workstation: the server
    // its authority signed is reached, another is refused before the account's password goes.
    void autoridadeComoNasEstacoes_data() {
        QTest::addColumn<QString>("qual");
        QTest::addColumn<bool>("conecta");
        // Only the beginning of the reason: the full line goes on with the path of the authority's
        // file, so the test looks for it with contains and startsWith.
        QTest::addColumn<QString>("motivo");
        QTest::newRow("autoridade da empresa") << u"certa"_s << true << QString();
        QTest::newRow("sem autoridade: TLS sem verificação") << u"nenhuma"_s << true << QString();
        QTest::newRow("autoridade que não assinou o servidor")
            << u"intrusa"_s << false << u"O certificado do servidor não é assinado pela autoridade"_s;
        QTest::newRow("arquivo da autoridade ausente")
            << u"ausente"_s << false
            << u"O arquivo da autoridade certificadora (AutoridadePostgreSQL) não existe"_s;
    }
    void autoridadeComoNasEstacoes() {
        QFETCH(QString, qual);
        QFETCH(bool, conecta);
        QFETCH(QString, motivo);
        const QString banco = novoBanco();
        const QString ini = m_dir.filePath(banco + u".ini"_s);
        {
            // The inner block closes the file, which writes out its buffer before the other
            // process reads it.
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(u"[Varzelonte]\nUsuarioBanco=%1\nSenhaBanco=%2\nAutoridadePostgreSQL=%3\n"_s
                        .arg(Usuario, Senha, autoridade(qual))
                        .toUtf8());
        }
        QProcess pg;
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        // The child gets its settings from this file through its own environment; the test's
        // environment is left alone.
        amb.insert(u"VARZELONTE_CONFIG"_s, ini);
        pg.setProcessEnvironment(amb);
        pg.setProcessChannelMode(QProcess::MergedChannels);
        pg.start(Binarios + u"/varzelonte-pg"_s, {servidor(banco)});
        QVERIFY(pg.waitForFinished(120000));
        const QString saida = QString::fromUtf8(pg.readAll());
        QVERIFY2(pg.exitCode() == (conecta ? 0 : 1), qPrintable(saida));
        QVERIFY2(saida.contains(conecta ? u"Bancos criados em "_s + servidor(banco) : motivo),
                 qPrintable(saida));
        // Counted through the socket, so the answer does not depend on the TLS settings under
        // test. Success leaves three schemas whose names begin with db; a refusal must leave the
        // new database with none.
        QCOMPARE(administra(u"SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'db%'"_s, banco),
                 conecta ? u"3"_s : u"0"_s);

        // The workstation with the same settings: the same outcome, for the same reason.
        const QString erro = abre(servidor(banco), Usuario, Senha, autoridade(qual));
        if (conecta) {
            QCOMPARE(erro, QString());
        } else {
            QVERIFY2(erro.startsWith(TextosBD::SemConexao + u"\n"_s + motivo), qPrintable(erro));
        }
    }

    // One provider text for every failure to connect (the reconnection keys on it), and the cause
    // on the line after it.
    void cadaFalhaDizPorQue_data() {
        QTest::addColumn<QString>("alvo");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QString>("motivo");
        const QString ca = autoridade(u"certa"_s);
        // Nothing listens on this port once portaLivre returns, so a connection to it is refused
        // at once.
        const quint16 desligada = portaLivre();
        QTest::newRow("senha errada")
            << servidor(u"postgres"_s) << Usuario << u"outra"_s << ca
            << u"O servidor recusou a senha do usuário varzelonte (UsuarioBanco e SenhaBanco, ou ~/.pgpass)."_s;
        QTest::newRow("sem senha")
            << servidor(u"postgres"_s) << Usuario << QString() << ca
            << u"O servidor pede a senha do usuário varzelonte e nenhuma foi informada "
               "(SenhaBanco ou ~/.pgpass)."_s;
        // With the account empty libpq tries the login of the operating system.
        const QString login =
            qEnvironmentVariable("PGUSER", QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
        // The expected name follows libpq's own order: PGUSER when it is set, otherwise the login
        // of the effective user.
        QTest::newRow("conta vazia")
            << servidor(u"postgres"_s) << QString() << QString() << ca
            << u"O servidor pede a senha do usuário %1 (o login deste computador, pois "
               "UsuarioBanco está vazio) e nenhuma foi informada (SenhaBanco ou "
               "~/.pgpass)."_s.arg(login);
        QTest::newRow("servidor desligado")
            << servidor(u"postgres"_s, desligada) << Usuario << Senha << ca
            << u"Nenhum servidor atende em 127.0.0.1, porta %1: ele está desligado ou o endereço está "
               "errado."_s.arg(desligada);
        // The folder is percent-encoded so that its slashes do not end the host part of the
        // address: /tmp/x becomes %2Ftmp%2Fx. With no port in the address, the message reports
        // 5432.
        QTest::newRow("socket sem servidor")
            << u"postgresql://%1/x"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(m_dir.path())))
            << Usuario << Senha << ca
            << u"Nenhum servidor atende no socket da pasta %1 (porta 5432): ele está desligado ou o endereço "
               "está errado."_s.arg(m_dir.path());
        // Account and password are right here, so the authority alone can cause the failure.
        QTest::newRow("autoridade errada")
            << servidor(u"postgres"_s) << Usuario << Senha << autoridade(u"intrusa"_s)
            << u"O certificado do servidor não é assinado pela autoridade de AutoridadePostgreSQL (%1): este "
               "pode não ser o servidor da empresa."_s.arg(autoridade(u"intrusa"_s));
        QTest::newRow("arquivo da autoridade ausente")
            << servidor(u"postgres"_s) << Usuario << Senha << autoridade(u"ausente"_s)
            << u"O arquivo da autoridade certificadora (AutoridadePostgreSQL) não existe ou não pode ser "
               u"lido: "
               "%1."_s.arg(autoridade(u"ausente"_s));
        // The credentials must be valid: PostgreSQL authenticates first and only then reports that
        // the database does not exist.
        QTest::newRow("banco inexistente") << servidor(u"nao_existe"_s) << Usuario << Senha << ca
                                           << u"O banco nao_existe não existe no servidor."_s;
    }
    void cadaFalhaDizPorQue() {
        QFETCH(QString, alvo);
        QFETCH(QString, usuario);
        QFETCH(QString, senha);
        QFETCH(QString, ca);
        QFETCH(QString, motivo);
        // The whole text is compared, so a change to the wording, the line break or the final full
        // stop fails here.
        QCOMPARE(abre(alvo, usuario, senha, ca), TextosBD::SemConexao + u"\n"_s + motivo);
    }
};

QTEST_GUILESS_MAIN(TstServidorTls)
#include "tst_servidortls.moc"

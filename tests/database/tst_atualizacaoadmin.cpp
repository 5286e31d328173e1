// What the administrator meets when an upgrade fails, as he meets it: a full disk (a small tmpfs
// of the test's own, in a user namespace), a file another program holds (sqlite3 reading or
// writing), a server folder the account may not write, the PostgreSQL server closing the TLS
// connection in the middle of a step, varzelonte-pg --atualiza run with a workstation's settings or
// by the owner over objects an earlier update left to the superuser. Each failure says its cause in
// Portuguese and the version each database is at, and that version is what the files hold: all three as
// before. The progress's share follows the rows a step goes through, not the size of its file. What an update
// creates gets, role by role, the rights the roles hold on the program's own tables and on a table's other
// columns.

#include "AmbientePG.h"
#include "AtualizaPG.h"
#include "BancoVersao1.h"
#include "Esquema.h"
#include "EstadoBancos.h"
#include "ServidorLocal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString ArgumentoDisco = u"--disco-cheio"_s;
const QString ArgumentoAtualiza = u"--atualiza-e-diz"_s;
const QString Binarios = QString::fromUtf8(VZ_PASTA_BINARIOS);

QMap<QString, int> todas(int v) {
    QMap<QString, int> r;
    for (const QString &b : TServidorLocal::Bancos())
        r[b] = v;
    return r;
}

QString resumo(const QStringList &estado) {
    return QString::fromLatin1(
        QCryptographicHash::hash(estado.join(u'\n').toUtf8(), QCryptographicHash::Md5).toHex());
}

// What the administrator is told, kept.
class TRegistro : public Esquema::IProgresso {
public:
    void informa(const QString &t) override { textos << t; }
    void etapa(const QString &t) override { etapas << qMakePair(t, ultimo); }
    void avanca(int feito, int) override { ultimo = feito; }
    void aguarda(const QString &t) override {
        if (!t.isEmpty())
            esperas << t;
    }
    void continua() override {
        if (aoContinuar)
            aoContinuar();
    }
    int esperaMaximaMs() const override { return espera; }
    QStringList textos, esperas;
    QList<QPair<QString, int>> etapas;
    int ultimo = 0;
    int espera = Esquema::IProgresso::EsperaPadraoMs;
    std::function<void()> aoContinuar;
};

QString executa(const QString &programa, const QStringList &argumentos, int *codigo = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    p.waitForFinished(300000);
    if (codigo)
        *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

bool pgTeste(const QStringList &argumentos) {
    int codigo = -1;
    const QString saida =
        executa(qEnvironmentVariable("VZ_SOURCE_DIR") + u"/scripts/pg-teste"_s, argumentos, &codigo);
    if (codigo != 0)
        qWarning("%s", qPrintable(saida));
    return codigo == 0;
}

quint16 portaLivre() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    quint16 porta = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) == 0)
        porta = ntohs(a.sin_port);
    ::close(s);
    return porta;
}

// A statement on a server through its socket, outside the program; the first value.
QString consulta(const QString &pasta, const QString &banco, const QString &sql) {
    const QByteArray h = pasta.toUtf8(), n = banco.toUtf8();
    const char *chaves[] = {"host", "dbname", nullptr};
    const char *valores[] = {h.constData(), n.constData(), nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdbParams(chaves, valores, 0), &PQfinish);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw Exception(QString::fromUtf8(PQerrorMessage(c.get())));
    return PQntuples(r.get()) > 0 ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) : QString();
}

// The child in its own user and mount namespace: a tmpfs at `montagem`; for each amount of free
// space, from none up, a fresh copy of `modelo` upgraded there. One line per attempt: the free
// bytes, whether it was committed, the versions, whether the files hold what they held before,
// and the message.
int discoCheioNoFilho(const QString &modelo, const QString &montagem) {
    if (::mount("tmpfs", QFile::encodeName(montagem).constData(), "tmpfs", 0, "size=32m") != 0) {
        std::cout << "SEM-TMPFS " << errno << std::endl;
        return 3;
    }
    const QString pasta = montagem + u"/servidor"_s;
    const QString enchimento = montagem + u"/enchimento"_s;
    const QString antes = resumo(EstadoBancos::embutido(modelo));
    for (qint64 livre = 0; livre < 16 * 1024 * 1024; livre += 4096) {
        QDir(pasta).removeRecursively();
        QFile::remove(enchimento);
        QDir().mkpath(pasta);
        for (const QString &a : TServidorLocal::Arquivos())
            QFile::copy(modelo + u"/"_s + a, pasta + u"/"_s + a);
        struct statvfs v {};
        ::statvfs(QFile::encodeName(montagem).constData(), &v);
        qint64 encher = qint64(v.f_bavail) * qint64(v.f_frsize) - livre;
        QFile f(enchimento);
        f.open(QIODevice::WriteOnly);
        const QByteArray bloco(64 * 1024, '\0');
        while (encher > 0) {
            const qint64 n = f.write(bloco.constData(), qMin<qint64>(encher, bloco.size()));
            if (n <= 0)
                break;
            encher -= n;
        }
        f.close();
        QString mensagem;
        bool gravou = false;
        try {
            gravou = Esquema::atualiza(pasta, {}, {}, {}, nullptr);
        } catch (const Exception &e) {
            mensagem = e.Message();
        }
        QFile::remove(enchimento);
        QStringList versoes;
        for (int x : Esquema::versoes(pasta, {}, {}, {}))
            versoes << QString::number(x);
        const bool igual = resumo(EstadoBancos::embutido(pasta)) == antes;
        std::cout << livre << '\t' << (gravou ? "gravou" : "falhou") << '\t'
                  << versoes.join(u',').toStdString() << '\t' << (igual ? "igual" : "mudou") << '\t'
                  << mensagem.simplified().toStdString() << std::endl;
        if (gravou)
            return 0;
    }
    return 4;
}

int atualizaEDiz(const QString &pasta) {
    try {
        Esquema::atualiza(pasta, {}, {}, {}, nullptr);
    } catch (const Exception &e) {
        std::cout << e.Message().toStdString() << std::endl;
        return 1;
    }
    std::cout << "GRAVOU" << std::endl;
    return 0;
}

} // namespace

class TstAtualizacaoAdmin : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_pastas = 0;

    QString versao1Embutido() {
        const QString pasta = m_dir.filePath(u"s%1"_s.arg(++m_pastas));
        BancoVersao1::criaEmbutido(pasta);
        return pasta;
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qEnvironmentVariable("VZ_SOURCE_DIR").isEmpty(), "VZ_SOURCE_DIR: rode pelo ctest");
        qputenv("PGPASSFILE", m_dir.filePath(u"sem-pgpass"_s).toUtf8());
    }

    // The disk fills at every point of the upgrade in turn, the commit included: each attempt either
    // commits all three files or leaves all three as they were, and says that the disk is full and
    // what version each database is at. Before, with one handle per file, the first file could be
    // committed when the second failed.
    void discoCheio() {
        int codigo = -1;
        executa(u"unshare"_s, {u"-rm"_s, u"true"_s}, &codigo);
        if (codigo != 0)
            QSKIP("Sem namespaces de usuário (unshare -rm) não há onde montar um disco pequeno.");
        const QString modelo = versao1Embutido();
        const QString montagem = m_dir.filePath(u"montagem"_s);
        QDir().mkpath(montagem);
        const QString saida = executa(
            u"unshare"_s,
            {u"-rm"_s, QCoreApplication::applicationFilePath(), ArgumentoDisco, modelo, montagem}, &codigo);
        QCOMPARE(codigo, 0);
        const QStringList linhas = saida.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(linhas.size() > 1, qPrintable(saida));
        const QString versao1 = u"1,1,1"_s;
        const QString programa = u"%1,%1,%1"_s.arg(Esquema::versaoDoPrograma());
        int naGravacao = 0;
        for (const QString &l : linhas) {
            const QStringList c = l.split(u'\t');
            QCOMPARE(c.size(), 5);
            if (c[1] == u"gravou"_s) {
                QVERIFY2(l == linhas.last(), qPrintable(l));
                QCOMPARE(c[2], programa);
                continue;
            }
            QVERIFY2(c[2] == versao1 && c[3] == u"igual"_s, qPrintable(l));
            QVERIFY2(c[4].contains(u"está cheio"_s) &&
                         c[4].contains(u"dbVarzelonte na versão 1, dbCorporativo na versão 1 e dbFolha na "
                                       "versão 1"_s),
                     qPrintable(l));
            if (c[4].contains(u"(ao gravá-la)"_s))
                ++naGravacao;
        }
        QVERIFY2(naGravacao > 0, qPrintable(saida));
    }

    // sqlite3 holds dbCorporativo.db: the administrator is told at once which program holds which
    // file, and when it does not let go the upgrade gives up saying so, every file as it was. Once
    // it lets go, the upgrade goes through.
    void arquivoEmUso_data() {
        QTest::addColumn<QByteArray>("comando");
        QTest::addColumn<QString>("onde");
        QTest::newRow("lendo") << QByteArray("BEGIN;\nSELECT 'pronto' FROM sqlite_master LIMIT 1;\n")
                               << u"(ao gravá-la)"_s;
        QTest::newRow("gravando") << QByteArray("BEGIN IMMEDIATE;\nSELECT 'pronto';\n")
                                  << u"(ao reservar os bancos)"_s;
    }
    void arquivoEmUso() {
        QFETCH(QByteArray, comando);
        QFETCH(QString, onde);
        const QString pasta = versao1Embutido();
        const QStringList antes = EstadoBancos::embutido(pasta);
        QProcess outro;
        outro.start(u"stdbuf"_s, {u"-oL"_s, u"sqlite3"_s, pasta + u"/dbCorporativo.db"_s});
        QVERIFY(outro.waitForStarted());
        const auto encerra = qScopeGuard([&] {
            outro.closeWriteChannel();
            outro.waitForFinished();
        });
        outro.write(comando);
        while (!outro.readAllStandardOutput().contains("pronto"))
            QVERIFY(outro.waitForReadyRead(30000));

        TRegistro progresso;
        progresso.espera = 300;
        QString mensagem;
        try {
            Esquema::atualiza(pasta, {}, {}, {}, &progresso);
        } catch (const EOleException &e) {
            QVERIFY(e.paraOUsuario());
            mensagem = e.Message();
        }
        const QString quem =
            u"o arquivo dbCorporativo.db está em uso por outro programa (sqlite3, processo %1)"_s.arg(
                outro.processId());
        QVERIFY2(!progresso.esperas.isEmpty() &&
                     progresso.esperas.first().contains(quem, Qt::CaseInsensitive),
                 qPrintable(progresso.esperas.join(u'\n')));
        QVERIFY2(mensagem.contains(quem) && mensagem.contains(onde) &&
                     mensagem.contains(
                         u"dbVarzelonte na versão 1, dbCorporativo na versão 1 e dbFolha na versão 1"_s),
                 qPrintable(mensagem));
        QCOMPARE(EstadoBancos::embutido(pasta), antes);

        outro.closeWriteChannel();
        QVERIFY(outro.waitForFinished());
        QVERIFY(Esquema::atualiza(pasta, {}, {}, {}, &progresso));
        QCOMPARE(Esquema::versoes(pasta, {}, {}, {}), todas(Esquema::versaoDoPrograma()));
    }

    // The account may write the files but not their folder, where SQLite puts each journal: the
    // message names the folder, the account and the folder's permissions, and nothing changed.
    void pastaSemGravacao() {
        const bool root = ::geteuid() == 0;
        const passwd *nobody = ::getpwnam("nobody");
        if (root && (!nobody || QStandardPaths::findExecutable(u"runuser"_s).isEmpty()))
            QSKIP("Como root, o caso precisa do runuser e da conta nobody.");
        // A folder every account may reach, as a company's server folder is.
        const QString base = u"/tmp/vz-upg-ro-%1"_s.arg(QCoreApplication::applicationPid());
        const QString pasta = base + u"/servidor"_s;
        QDir(base).removeRecursively();
        const auto limpa = qScopeGuard([&] {
            QFile(pasta).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
            QDir(base).removeRecursively();
        });
        BancoVersao1::criaEmbutido(pasta);
        const QStringList antes = EstadoBancos::embutido(pasta);
        const auto leitura = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                             QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile(base).setPermissions(leitura | QFileDevice::WriteOwner));
        QString saida, conta;
        if (root) {
            for (const QString &a : TServidorLocal::Arquivos())
                QCOMPARE(::chown(QFile::encodeName(pasta + u"/"_s + a).constData(), nobody->pw_uid,
                                 nobody->pw_gid),
                         0);
            QVERIFY(QFile(pasta).setPermissions(leitura | QFileDevice::WriteOwner));
            saida =
                executa(u"runuser"_s, {u"-u"_s, u"nobody"_s, u"--"_s, QCoreApplication::applicationFilePath(),
                                       ArgumentoAtualiza, pasta});
            conta = u"nobody"_s;
        } else {
            QVERIFY(QFile(pasta).setPermissions(leitura));
            saida = executa(QCoreApplication::applicationFilePath(), {ArgumentoAtualiza, pasta});
            conta = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
        }
        QVERIFY2(saida.contains(u"a pasta do servidor %1 não permite gravação à conta %2 (%3"_s.arg(
                     pasta, conta, root ? u"rwxr-xr-x"_s : u"r-xr-xr-x"_s)) &&
                     saida.contains(u"diário da transação"_s) &&
                     saida.contains(
                         u"dbVarzelonte na versão 1, dbCorporativo na versão 1 e dbFolha na versão 1"_s),
                 qPrintable(saida));
        QCOMPARE(EstadoBancos::embutido(pasta), antes);
    }

    // The server dies under the upgrade's TLS connection while a step waits for a lock (libpq: "SSL
    // SYSCALL error: EOF detected"): the message says the server closed the connection and that no
    // database changed, and after the server's recovery every database is at version 1 as before.
    void servidorFechaAConexao() {
        const QString pasta = u"/tmp/vz-upg-tls-%1"_s.arg(QCoreApplication::applicationPid());
        const quint16 porta = portaLivre();
        QVERIFY(porta);
        QVERIFY(pgTeste({u"inicia-tls"_s, pasta, QString::number(porta)}));
        const QByteArray compartilhado = qgetenv("VZ_PG_TESTE");
        qputenv("VZ_PG_TESTE", pasta.toUtf8());
        // The server's socket is named after its port.
        qputenv("PGPORT", QByteArray::number(porta));
        const auto volta = qScopeGuard([&] {
            qunsetenv("PGPORT");
            qputenv("VZ_PG_TESTE", compartilhado);
            pgTeste({u"para"_s, pasta});
        });
        TAmbientePG amb(TAmbientePG::TVazio{});
        BancoVersao1::criaPG(amb);
        const QStringList antes = EstadoBancos::de(amb.servidor());
        const QString usuario = consulta(pasta, amb.banco(), u"SELECT current_user"_s);
        amb.administra(u"ALTER ROLE CURRENT_USER PASSWORD 'segredo do teste'"_s);

        // Another session reads the invoices: step 2 waits to drop an index of theirs.
        const QByteArray h = pasta.toUtf8(), n = amb.banco().toUtf8();
        const char *chaves[] = {"host", "dbname", nullptr};
        const char *valores[] = {h.constData(), n.constData(), nullptr};
        std::unique_ptr<PGconn, decltype(&PQfinish)> leitora(PQconnectdbParams(chaves, valores, 0),
                                                             &PQfinish);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(
            PQexec(leitora.get(), "BEGIN; SELECT 1 FROM dbvarzelonte.fatura LIMIT 1"), &PQclear);
        QCOMPARE(PQresultStatus(r.get()), PGRES_TUPLES_OK);

        const QString tls = u"postgresql://localhost:%1/%2"_s.arg(porta).arg(amb.banco());
        TRegistro progresso;
        qint64 morto = 0;
        progresso.aoContinuar = [&] {
            if (morto)
                return;
            const QString pid = consulta(pasta, amb.banco(),
                                         u"SELECT pid FROM pg_stat_activity WHERE application_name = "
                                         "'varzelonte-atualizacao' AND wait_event_type = 'Lock'"_s);
            if (!pid.isEmpty() && ::kill(pid_t(pid.toLongLong()), SIGKILL) == 0)
                morto = pid.toLongLong();
        };
        QString mensagem;
        try {
            Esquema::atualiza(tls, {QString(), pasta + u"/ca.crt"_s}, usuario, u"segredo do teste"_s,
                              &progresso);
        } catch (const EOleException &e) {
            QVERIFY(e.paraOUsuario());
            mensagem = e.Message();
        }
        QVERIFY(morto);
        QVERIFY2(mensagem.contains(u"(etapa 0002_chaves_login_trigramas.sql de dbVarzelonte)"_s) &&
                     mensagem.contains(
                         u"o servidor PostgreSQL fechou a conexão (SSL SYSCALL error: EOF detected)"_s) &&
                     mensagem.contains(u"Nenhum banco foi alterado"_s),
                 qPrintable(mensagem));
        const auto versoes = [&] {
            try {
                return Esquema::versoes(tls, {QString(), pasta + u"/ca.crt"_s}, usuario,
                                        u"segredo do teste"_s);
            } catch (const Exception &) {
                return QMap<QString, int>();
            }
        };
        QTRY_VERIFY_WITH_TIMEOUT(!versoes().isEmpty(), 60000);
        QCOMPARE(versoes(), todas(1));
        QCOMPARE(EstadoBancos::de(amb.servidor()), antes);
    }

    // varzelonte-pg --atualiza with a workstation's settings: the account is named, and so are the
    // schemas' owner and how to run the command with it; nothing changed.
    void atualizaComAContaDaEstacao() {
        TAmbientePG pg(TAmbientePG::TVazio{});
        BancoVersao1::criaPG(pg);
        const QString papel = u"vz_estacao_%1"_s.arg(QCoreApplication::applicationPid());
        const QString dono = consulta(pg.pasta(), pg.banco(), u"SELECT current_user"_s);
        pg.administra(u"CREATE ROLE %1 LOGIN"_s.arg(papel));
        const auto semPapel = qScopeGuard([&] {
            try {
                pg.executa(pg.banco(), u"DROP OWNED BY %1"_s.arg(papel));
                pg.administra(u"DROP ROLE %1"_s.arg(papel));
            } catch (const Exception &) {
                // The run's server goes away with it.
            }
        });
        pg.executa(
            pg.banco(),
            u"GRANT USAGE ON SCHEMA dbvarzelonte, dbcorporativo, dbfolha TO %1; GRANT SELECT, INSERT, "
            "UPDATE, DELETE ON ALL TABLES IN SCHEMA dbvarzelonte, dbcorporativo, dbfolha TO %1"_s.arg(papel));
        const QStringList antes = EstadoBancos::de(pg.servidor());
        const AtualizaPG::TSaida s = AtualizaPG::comConta(pg.servidor(), papel);
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.texto.contains(u"a conta %1 não pode alterar o esquema"_s.arg(papel)) &&
                     s.texto.contains(u"conta dona dos esquemas (%1)"_s.arg(dono)) &&
                     s.texto.contains(u"ponha essa conta em UsuarioBanco"_s) &&
                     s.texto.contains(u"VARZELONTE_CONFIG=/caminho/desse/arquivo.ini varzelonte-pg "_s) &&
                     s.texto.contains(u"Nenhum banco foi alterado"_s),
                 qPrintable(s.texto));
        // The command as written names this server, socket folder and all, ready to be run.
        const QRegularExpression comando(u"varzelonte-pg postgresql://%1:\\d+/%2 --atualiza"_s.arg(
            QRegularExpression::escape(QString::fromLatin1(QUrl::toPercentEncoding(pg.pasta()))),
            QRegularExpression::escape(pg.banco())));
        QVERIFY2(comando.match(s.texto).hasMatch(), qPrintable(s.texto));
        QCOMPARE(EstadoBancos::de(pg.servidor()), antes);
    }

    // What the update's new table, function and columns grant, role by role, after the owner's
    // update of a database whose roles hold different rights: a right held on every one of the
    // program's tables (PUBLIC's too) is given, with the grant option only where held; one missing on a
    // single table is not; a column gets what a role holds on every other column of its table.
    void direitosPapelAPapel() {
        TAmbientePG pg(TAmbientePG::TVazio{});
        BancoVersao1::criaPG(pg);
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString dono = u"vz_dono_"_s + pid, a = u"vz_a_"_s + pid, b = u"vz_b_"_s + pid,
                      c = u"vz_c_"_s + pid, d = u"vz_d_"_s + pid, e = u"vz_e_"_s + pid;
        pg.administra(u"CREATE ROLE %1; CREATE ROLE %2; CREATE ROLE %3; CREATE ROLE %4; CREATE ROLE %5; "
                      "CREATE ROLE %6 LOGIN"_s.arg(a, b, c, d, e, dono));
        const auto semPapeis = qScopeGuard([&] {
            try {
                pg.administra(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(pg.banco()));
                pg.administra(u"DROP ROLE %1, %2, %3, %4, %5, %6"_s.arg(a, b, c, d, e, dono));
            } catch (const Exception &) {
                // The run's server goes away with it.
            }
        });
        pg.entregaA(dono);
        const QString colunas =
            pg.valor(u"SELECT string_agg(attname, ', ') FROM pg_attribute WHERE attrelid = "
                     "'dbvarzelonte.contrato'::regclass AND attnum > 0 AND NOT attisdropped"_s);
        pg.executa(pg.banco(), u"SET ROLE %6; "
                               "GRANT USAGE ON SCHEMA dbvarzelonte TO %1, %2, %3, %4, %5; "
                               "GRANT SELECT ON ALL TABLES IN SCHEMA dbvarzelonte TO %1 WITH GRANT OPTION; "
                               "GRANT INSERT ON ALL TABLES IN SCHEMA dbvarzelonte TO %1; "
                               "GRANT SELECT ON ALL TABLES IN SCHEMA dbvarzelonte TO PUBLIC; "
                               "GRANT UPDATE ON ALL TABLES IN SCHEMA dbvarzelonte TO %2; "
                               "REVOKE UPDATE ON dbvarzelonte.quadra FROM %2; "
                               "GRANT SELECT (%7) ON dbvarzelonte.contrato TO %3; "
                               "GRANT UPDATE (idContrato, nmCliente) ON dbvarzelonte.contrato TO %4; "
                               "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA dbvarzelonte TO %5"_s.arg(
                                   a, b, c, d, e, dono, colunas));
        const AtualizaPG::TSaida s = AtualizaPG::comConta(pg.servidor(), dono);
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));

        // The rights given to others than the owner, as "role:PRIVILEGE" ("*": with grant option).
        const auto dados = [&](const QString &acl, const QString &dono) {
            return pg.valor(
                u"SELECT coalesce(string_agg(x, ' ' ORDER BY x), '') FROM (SELECT CASE WHEN grantee = 0 "
                "THEN 'PUBLIC' ELSE pg_get_userbyid(grantee) END || ':' || privilege_type || CASE WHEN "
                "is_grantable THEN '*' ELSE '' END AS x FROM aclexplode((%1)) WHERE grantee <> (%2)) t"_s.arg(
                    acl, dono));
        };
        QCOMPARE(
            dados(u"SELECT relacl FROM pg_class WHERE oid = 'dbvarzelonte.estornofaturadoc'::regclass"_s,
                  u"SELECT relowner FROM pg_class WHERE oid = 'dbvarzelonte.estornofaturadoc'::regclass"_s),
            u"PUBLIC:SELECT %1:INSERT %1:SELECT*"_s.arg(a));
        for (const QString &coluna : {u"nrversao"_s, u"dtversao"_s})
            QCOMPARE(
                dados(u"SELECT attacl FROM pg_attribute WHERE attrelid = 'dbvarzelonte.contrato'::regclass "
                      "AND attname = '%1'"_s.arg(coluna),
                      u"SELECT relowner FROM pg_class WHERE oid = 'dbvarzelonte.contrato'::regclass"_s),
                u"%1:SELECT"_s.arg(c));
        QCOMPARE(dados(u"SELECT proacl FROM pg_proc WHERE oid = 'dbvarzelonte.trnovaversao'::regproc"_s,
                       u"SELECT proowner FROM pg_proc WHERE oid = 'dbvarzelonte.trnovaversao'::regproc"_s),
                 u"PUBLIC:EXECUTE %1:EXECUTE"_s.arg(e));
    }

    // An earlier release, updated by the server's superuser, left what its steps created to that
    // account: the owner cannot take it back, so the owner's update is refused before anything
    // changes, naming the objects and the account to run it with; the superuser's update gives them to
    // the owner, with the workstations' rights.
    void objetosDeixadosAoSuperusuario() {
        TAmbientePG pg(TAmbientePG::TVazio{});
        BancoVersao1::criaPG(pg);
        const QString su = pg.valor(u"SELECT current_user"_s);
        const QString dono = u"vz_dono_%1"_s.arg(QCoreApplication::applicationPid());
        const QString papel = u"vz_estacao_antiga_%1"_s.arg(QCoreApplication::applicationPid());
        pg.administra(u"CREATE ROLE %1 LOGIN; CREATE ROLE %2 LOGIN"_s.arg(dono, papel));
        const auto semPapeis = qScopeGuard([&] {
            try {
                pg.administra(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(pg.banco()));
                pg.administra(u"DROP ROLE %1; DROP ROLE %2"_s.arg(dono, papel));
            } catch (const Exception &) {
                // The run's server goes away with it.
            }
        });
        pg.entregaA(dono);
        pg.executa(pg.banco(),
                   u"SET ROLE %1; GRANT USAGE ON SCHEMA dbvarzelonte, dbcorporativo, dbfolha TO %2; "
                   "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA dbvarzelonte, "
                   "dbcorporativo, dbfolha TO %2"_s.arg(dono, papel));
        QVERIFY(Esquema::atualiza(pg.servidor(), {}, {}, {}, nullptr));
        // As that release left them: at version 7, its steps' table and functions the superuser's,
        // the table granting nothing.
        pg.executa(pg.banco(), u"ALTER TABLE dbvarzelonte.estornoFaturaDoc OWNER TO %1; "
                               "ALTER FUNCTION dbvarzelonte.trNovaVersao() OWNER TO %1; "
                               "ALTER FUNCTION dbvarzelonte.trAtualizacaoAnualContratoAno() OWNER TO %1; "
                               "REVOKE ALL ON dbvarzelonte.estornoFaturaDoc FROM %2; "_s.arg(su, papel) +
                                   Esquema::sqlVersaoPG(7));
        const QString acesso =
            u"SELECT has_table_privilege('%1', 'dbvarzelonte.estornofaturadoc', 'INSERT')"_s.arg(papel);
        QCOMPARE(pg.valor(acesso), u"f"_s);
        const QStringList antes = EstadoBancos::de(pg.servidor());

        const AtualizaPG::TSaida s = AtualizaPG::comConta(pg.servidor(), dono);
        QCOMPARE(s.codigo, 1);
        QVERIFY2(
            s.texto.contains(
                u"os objetos dbvarzelonte.estornofaturadoc, dbvarzelonte.tratualizacaoanualcontratoano, "
                "dbvarzelonte.trnovaversao, que uma atualização anterior criou, pertencem à conta "
                "%1, e a conta %2 não pode entregá-los à dona dos esquemas (%2)"_s.arg(su, dono)) &&
                s.texto.contains(u"Atualize o banco com um superusuário do servidor (como %1)"_s.arg(su)) &&
                s.texto.contains(u"Nenhum banco foi alterado"_s),
            qPrintable(s.texto));
        QCOMPARE(EstadoBancos::de(pg.servidor()), antes);

        const AtualizaPG::TSaida s2 = AtualizaPG::comConta(pg.servidor(), su);
        QVERIFY2(s2.codigo == 0, qPrintable(s2.texto));
        QCOMPARE(pg.alheiosA(dono), QString());
        QCOMPARE(pg.valor(acesso), u"t"_s);
    }

    // 30.000 invoices more: the steps that go through them (2, and 11 building an index over them)
    // take the bar, step 4 (the longest file: columns with a default and triggers, no row read) next
    // to nothing. Each step is named as it
    // begins, and the bar ends full.
    void parteSegueOTrabalho_data() {
        QTest::addColumn<bool>("pg");
        QTest::newRow("embutido") << false;
        QTest::newRow("postgresql") << true;
    }
    void parteSegueOTrabalho() {
        QFETCH(bool, pg);
        std::unique_ptr<TAmbientePG> amb;
        QString s;
        const QString faturas =
            u"INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
            "dtVencimento) SELECT 2, 3, 'X' || i, i || '/X', 10, '2030-01-10' FROM %1"_s;
        if (pg) {
            amb = std::make_unique<TAmbientePG>(TAmbientePG::TVazio{});
            BancoVersao1::criaPG(*amb);
            amb->script(u"dbVarzelonte"_s, faturas.arg(u"generate_series(1, 30000) i"_s));
            s = amb->servidor();
        } else {
            s = versao1Embutido();
            TServidorLocal::executaScript(
                s, u"dbVarzelonte"_s,
                u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "_s +
                    faturas.arg(u"n"_s));
        }
        qint64 bytes4 = 0, bytes = 0;
        for (const Esquema::TPasso &p : Esquema::passos(pg, u"dbVarzelonte"_s)) {
            bytes += p.sql.toUtf8().size();
            if (p.numero == 4)
                bytes4 = p.sql.toUtf8().size();
        }
        // A share by the files' bytes would give step 4 at least three times the 20 it may take below.
        QVERIFY2(bytes4 * 50 > bytes, "a etapa 4 deixou de ser um arquivo grande: o caso perdeu o sentido");

        TRegistro progresso;
        QVERIFY(Esquema::atualiza(s, {}, {}, {}, &progresso));
        QCOMPARE(progresso.ultimo, 1000);
        QMap<int, int> parte;
        for (int i = 0; i < progresso.etapas.size(); ++i) {
            const int fim = i + 1 < progresso.etapas.size() ? progresso.etapas.at(i + 1).second : 1000;
            const int numero = progresso.etapas.at(i).first.section(u"etapa "_s, 1).left(4).toInt();
            parte[numero] = fim - progresso.etapas.at(i).second;
        }
        const auto passos = Esquema::passos(pg, u"dbVarzelonte"_s);
        QCOMPARE(parte.size(), passos.size());
        const QString partes = QDebug::toString(parte);
        QVERIFY2(parte.value(2) >= 300 && parte.value(11) >= 300 && parte.value(2) + parte.value(11) >= 900 &&
                     parte.value(4) <= 20,
                 qPrintable(partes));
    }
};

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 4 && a.at(1) == ArgumentoDisco)
        return discoCheioNoFilho(a.at(2), a.at(3));
    if (a.size() == 3 && a.at(1) == ArgumentoAtualiza)
        return atualizaEDiz(a.at(2));
    TstAtualizacaoAdmin t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_atualizacaoadmin.moc"

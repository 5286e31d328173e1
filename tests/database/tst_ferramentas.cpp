// The commands an administrator runs, as built: varzelonte-demo with settings that name a
// PostgreSQL server, scripts/run (with stand-ins for cmake and the package check, so that nothing is
// installed or built, and for the program, so that nothing is shown) and the stand-in attachments
// page with its port taken.

#include "AmbientePG.h"
#include "BancoVersao1.h"
#include "Esquema.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// The top folder of the build: the tools are started from here by name, and
// alvoDoProgramaSemTestes looks for build.ninja here too.
const QString Binarios = QString::fromUtf8(VZ_PASTA_BINARIOS);

// What one run left behind. A crash, a timeout and a program that could not be started all leave
// codigo at -1, which no comparison with 0, 1 or 2 accepts; a test that only asks for a code other
// than 0 must therefore check the text as well.
struct TSaida {
    int codigo = -1; // -1: did not end by itself
    QString texto;   // standard output and error together
};

// Runs a program to its end and blocks meanwhile. The environment given replaces the test's own
// entirely, so callers start from a copy of the system environment and change only the variables
// that matter.
TSaida roda(const QString &programa, const QStringList &argumentos, const QProcessEnvironment &ambiente,
            const QString &pasta) {
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.setWorkingDirectory(pasta);
    // The tests look for messages without caring which stream carries them, so both go into one
    // channel.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    TSaida s;
    // False after two minutes, and also when the program never started. The kill is followed by a
    // second wait so that the process is gone, and its last output collected, before the text is
    // read.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() == QProcess::NormalExit) {
        s.codigo = p.exitCode();
    }
    s.texto = QString::fromUtf8(p.readAll());
    return s;
}

// Creates or overwrites a file, and returns false when it can't be opened or takes fewer bytes
// than given. The executable bit is needed by the small shell scripts that scripts/run finds in
// place of the real commands.
bool grava(const QString &arquivo, const QByteArray &conteudo, bool executavel = false) {
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        return false;
    f.close();
    return !executavel || f.setPermissions(f.permissions() | QFile::ExeOwner);
}

// A missing or unreadable file gives an empty array, the same as an empty file. Two missing files
// would thus compare as equal, so callers first check that the content they keep for comparison
// isn't empty.
QByteArray le(const QString &arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The paths of everything below a folder, at any depth. Hidden entries count because a tool may
// write under .local/share of the home folder; an empty list thus means that nothing at all was
// created.
QStringList conteudo(const QString &pasta) {
    QStringList r;
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        r << it.next();
    return r;
}
} // namespace

// Most tests here follow one path: a temporary folder receives a settings file, VARZELONTE_CONFIG
// points the tool at it, roda() runs the built binary or script, and the exit code, the text and
// the folders left behind are checked. Settings and home folders of the machine are kept out where
// they could change the result. The tests share only m_fontes, so they can run alone or in any
// order.
class TstFerramentas : public QObject {
    Q_OBJECT

    QString m_fontes;

private slots:
    // scripts/run is taken from the source folder, which only the environment tells. When this
    // check fails, Qt Test runs none of the tests, so starting the binary by hand needs the
    // variable too.
    void initTestCase() {
        m_fontes = qEnvironmentVariable("VZ_SOURCE_DIR");
        QVERIFY2(!m_fontes.isEmpty(), "VZ_SOURCE_DIR: rode pelo ctest");
    }

    // The demo tool never makes a folder of the embedded server out of a PostgreSQL address, and
    // says where that server's databases come from.
    void demoComServidorPostgreSQL_data() {
        QTest::addColumn<QString>("servidor");
        QTest::newRow("endereço postgresql://") << u"postgresql://127.0.0.1:1/varzelonte"_s;
        QTest::newRow("servidor:porta") << u"servidor-da-empresa:5432"_s;
    }
    void demoComServidorPostgreSQL() {
        QFETCH(QString, servidor);
        QTemporaryDir dir;
        // The working folder and the home folder are the two places watched for stray databases.
        // The settings file lies beside them, not inside, so that both must still be empty at the
        // end.
        const QString trabalho = dir.filePath(u"trabalho"_s), casa = dir.filePath(u"casa"_s);
        QVERIFY(QDir().mkpath(trabalho) && QDir().mkpath(casa));
        QVERIFY(grava(dir.filePath(u"varzelonte.ini"_s),
                      "[Varzelonte]\nServidorPadrao=" + servidor.toUtf8() + "\n"));
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(u"VARZELONTE_CONFIG"_s, dir.filePath(u"varzelonte.ini"_s));
        amb.insert(u"HOME"_s, casa);
        // A password inherited from the developer's environment could keep the tool from asking
        // for one; without it, the later check that "Senha" never appears says something.
        amb.remove(u"VARZELONTE_DEMO_PASSWORD"_s);

        const TSaida s = roda(Binarios + u"/varzelonte-demo"_s, {}, amb, trabalho);
        // Settings that name a PostgreSQL server are no error for the demo tool. scripts/run
        // depends on this code: it goes on to start the program in the PostgreSQL row of run().
        QCOMPARE(s.codigo, 0);
        QVERIFY2(s.texto.contains(u"servidor PostgreSQL "_s + servidor) &&
                     s.texto.contains(u"varzelonte-pg"_s) && s.texto.contains(u"nada foi criado"_s),
                 qPrintable(s.texto));
        QVERIFY2(!s.texto.contains(u"Senha"_s), qPrintable(s.texto));
        QCOMPARE(conteudo(trabalho), QStringList());
        QCOMPARE(conteudo(casa), QStringList());
    }

    // The administrator's upgrade of a PostgreSQL database of version 1: what is done on the console,
    // the versions after it, nothing to do the second time; rows a new key refuses stop it, named.
    void pgAtualiza() {
        QTemporaryDir dir;
        // A readable file with no keys: the server comes from the argument alone, and settings
        // installed on the machine can't interfere.
        QVERIFY(grava(dir.filePath(u"varzelonte.ini"_s), "[Varzelonte]\n"));
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(u"VARZELONTE_CONFIG"_s, dir.filePath(u"varzelonte.ini"_s));
        TAmbientePG pg(TAmbientePG::TVazio{});
        BancoVersao1::criaPG(pg);
        // Asked of the program instead of written here, so the expected messages follow when the
        // schema gains a version.
        const QString versao = QString::number(Esquema::versaoDoPrograma());

        TSaida s = roda(Binarios + u"/varzelonte-pg"_s, {pg.servidor(), u"--atualiza"_s}, amb, dir.path());
        QCOMPARE(s.codigo, 0);
        QVERIFY2(s.texto.contains(u"Atualizando o banco de dados para a versão "_s + versao) &&
                     s.texto.contains(u"  100%"_s) &&
                     s.texto.contains(u"Bancos atualizados para a versão "_s + versao + u" do esquema."_s),
                 qPrintable(s.texto));
        // The versions are read back from the server itself, since the message on the console
        // alone doesn't prove that the databases changed.
        for (int v : Esquema::versoes(pg.servidor(), {}, {}, {}))
            QCOMPARE(v, Esquema::versaoDoPrograma());
        // Running the upgrade again must succeed, not just be refused politely: the exit code is 0
        // here as well, so an administrator's script may repeat it.
        s = roda(Binarios + u"/varzelonte-pg"_s, {pg.servidor(), u"--atualiza"_s}, amb, dir.path());
        QCOMPARE(s.codigo, 0);
        QVERIFY2(s.texto.contains(u"nada a fazer"_s), qPrintable(s.texto));

        // A second environment, because the first is already upgraded. The message must name both
        // rows that clash: 1 with "A" and 901 with "a ", which differ only in letter case and a
        // trailing space.
        TAmbientePG conflito(TAmbientePG::TVazio{});
        BancoVersao1::criaPG(conflito, {u"quadra"_s});
        s = roda(Binarios + u"/varzelonte-pg"_s, {conflito.servidor(), u"--atualiza"_s}, amb, dir.path());
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.texto.contains(
                     u"Não foi possível atualizar os bancos: O banco de dados não foi atualizado"_s) &&
                     s.texto.contains(u"1 (\"A\"), 901 (\"a \")"_s),
                 qPrintable(s.texto));
        // A refused upgrade leaves the databases at version 1, so it can be tried again once the
        // rows are corrected.
        for (int v : Esquema::versoes(conflito.servidor(), {}, {}, {}))
            QCOMPARE(v, 1);
    }

    // Settings that cannot be read stop each tool with the file's name and the reason: taken as
    // absent they made demo databases in the home folder (the user believing to be on the company's
    // server) or connected without the account and the authority.
    void configuracaoIlegivel_data() {
        QTest::addColumn<QString>("ferramenta"); // varzelonte-demo, varzelonte-pg or scripts/run
        QTest::addColumn<QString>("caso");       // ausente, pasta or permissao
        QTest::addColumn<QString>("motivo");
        // Two cases for all three tools and the permission case for the two binaries alone: 3 x 2
        // + 2 = 8 rows. The reason in the last column must appear word for word in the tool's
        // message.
        for (const QString &f : {u"varzelonte-demo"_s, u"varzelonte-pg"_s, u"scripts/run"_s}) {
            QTest::addRow("%s: arquivo nomeado ausente", qPrintable(f))
                << f << u"ausente"_s << u"o arquivo ou a pasta não existe"_s;
            QTest::addRow("%s: pasta no lugar do arquivo", qPrintable(f))
                << f << u"pasta"_s << u"é uma pasta, não um arquivo"_s;
            if (f != u"scripts/run"_s)
                QTest::addRow("%s: modo 0640 de outro grupo", qPrintable(f))
                    << f << u"permissao"_s << u"o usuário não tem permissão de acesso"_s;
        }
    }
    void configuracaoIlegivel() {
        QFETCH(QString, ferramenta);
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        const QString trabalho = dir.filePath(u"trabalho"_s), casa = dir.filePath(u"casa"_s);
        // These two folders serve only the scripts/run rows: bin holds the commands that shadow
        // the system's, build takes the place of the build folder.
        const QString bin = dir.filePath(u"bin"_s), build = dir.filePath(u"build"_s);
        for (const QString &p : {trabalho, casa, bin, build})
            QVERIFY(QDir().mkpath(p));
        const QString ini = dir.filePath(u"varzelonte.ini"_s);
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(u"VARZELONTE_CONFIG"_s, ini);
        amb.insert(u"HOME"_s, casa);
        // On Linux Qt prefers this variable to HOME when it looks for the data folder. A value
        // inherited from the session would send databases outside casa, where the check at the end
        // would not see them.
        amb.insert(u"XDG_DATA_HOME"_s, casa + u"/.local/share"_s);
        // With the password supplied, the demo tool has no question left that could stop it, so
        // the settings remain as the cause.
        amb.insert(u"VARZELONTE_DEMO_PASSWORD"_s, u"segredo"_s);
        QString programa =
            ferramenta == u"scripts/run"_s ? m_fontes + u"/scripts/run"_s : Binarios + u"/"_s + ferramenta;
        QStringList argumentos;
        // The server address is given so that a missing argument can't be what makes varzelonte-pg
        // fail.
        if (ferramenta == u"varzelonte-pg"_s)
            argumentos << u"postgresql://127.0.0.1:1/varzelonte"_s;
        if (ferramenta == u"scripts/run"_s) {
            QVERIFY(grava(bin + u"/cmake"_s, "#!/bin/sh\nexit 0\n", true));
            QVERIFY(grava(bin + u"/dpkg-query"_s, "#!/bin/sh\necho 'install ok installed'\n", true));
            // The demo tool is the real one, reached through a link, because it is the one whose
            // refusal the script must respect. The program beside it only leaves the file
            // iniciado, which shows whether the script went on regardless.
            QVERIFY(QFile::link(Binarios + u"/varzelonte-demo"_s, build + u"/varzelonte-demo"_s));
            QVERIFY(grava(build + u"/varzelonte"_s,
                          "#!/bin/sh\ntouch '" + dir.path().toUtf8() + "/iniciado'\n", true));
            // bin comes first so that its cmake and dpkg-query win, while the rest of PATH still
            // provides the ordinary commands the script needs.
            amb.insert(u"PATH"_s, bin + u":"_s + amb.value(u"PATH"_s));
            amb.insert(u"VZ_BUILD_DIR"_s, build);
        }
        // The case "ausente" enters neither branch: the variable names a file that is never
        // created.
        if (caso == u"pasta"_s) {
            QVERIFY(QDir().mkpath(ini));
        } else if (caso == u"permissao"_s) {
            // The administrator's file, mode 0640, for a user outside its group. Root reads any file,
            // so as root the tool runs as another account.
            QVERIFY(grava(ini, "[Varzelonte]\nServidorPadrao=" + dir.filePath(u"Servidor"_s).toUtf8() +
                                   "\nUsuarioBanco=varzelonte\nSenhaBanco=segredo\n"));
            QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
            if (::geteuid() == 0) {
                // Changing the account takes both the runuser command and an entry for nobody;
                // where either is missing the row is skipped, since root would simply read the
                // file.
                if (QStandardPaths::findExecutable(u"runuser"_s).isEmpty() || !::getpwnam("nobody"))
                    QSKIP("Como root, o caso do modo 0640 precisa do runuser e da conta nobody.");
                // The other account reaches the folders and may write where a demo would go.
                for (const QString &p : {dir.path(), trabalho, casa})
                    QVERIFY(QFile::setPermissions(p, QFile::Permissions(0x7777)));
                // The program moves into the arguments before the prefix is added, giving "runuser
                // -u nobody -- program arguments"; the "--" keeps runuser from taking the
                // program's arguments as its own options.
                argumentos.prepend(programa);
                argumentos = QStringList{u"-u"_s, u"nobody"_s, u"--"_s} + argumentos;
                programa = u"runuser"_s;
            } else {
                // Without root the test's account owns the file and mode 0640 would let it read.
                // Leaving only the owner's write bit (0200) makes opening it for reading fail in
                // the same way.
                QVERIFY(QFile::setPermissions(ini, QFile::WriteOwner)); // the owner is outside too
            }
        }

        const TSaida s = roda(programa, argumentos, amb, trabalho);
        // The tools need not agree on a code, so any failure will do. A crash or timeout also
        // passes here as -1, and is caught by the message required next.
        QVERIFY2(s.codigo != 0, qPrintable(s.texto));
        QVERIFY2(s.texto.contains(
                     u"Não foi possível ler as configurações de instalação %1: %2."_s.arg(ini, motivo)),
                 qPrintable(s.texto));
        QVERIFY2(!s.texto.contains(u"Bancos"_s), qPrintable(s.texto));
        QCOMPARE(conteudo(trabalho), QStringList());
        QCOMPARE(conteudo(casa), QStringList());
        QVERIFY(!QFileInfo::exists(dir.filePath(u"iniciado"_s)));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"Servidor"_s)));
    }

    // scripts/run builds the program and its tools, not the tests, and starts the program after
    // the demo tool, on the embedded demo databases or on the PostgreSQL server of the settings.
    void run_data() {
        QTest::addColumn<bool>("postgresql");
        QTest::newRow("servidor embutido") << false;
        QTest::newRow("servidor PostgreSQL") << true;
    }
    // Runs the real script with a cmake that only records its arguments, the real demo tool and a
    // program that only records how it was started; the two records are then compared with what
    // the script should have asked for.
    void run() {
        QFETCH(bool, postgresql);
        QTemporaryDir dir;
        const QString bin = dir.filePath(u"bin"_s), build = dir.filePath(u"build"_s);
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(build) && QDir().mkpath(dir.filePath(u"casa"_s)));
        const QByteArray registro = dir.path().toUtf8();
        // Each call adds one line holding its arguments joined by blanks, so several calls remain
        // apart in cmake.txt.
        QVERIFY(grava(bin + u"/cmake"_s, "#!/bin/sh\necho \"$*\" >>'" + registro + "/cmake.txt'\n", true));
        QVERIFY(grava(bin + u"/dpkg-query"_s, "#!/bin/sh\necho 'install ok installed'\n", true));
        QVERIFY(QFile::link(Binarios + u"/varzelonte-demo"_s, build + u"/varzelonte-demo"_s));
        QVERIFY(grava(build + u"/varzelonte"_s, "#!/bin/sh\necho \"$*\" >'" + registro + "/programa.txt'\n",
                      true));
        // The embedded row names a folder that doesn't exist yet, so that its presence afterwards
        // shows that the demo tool created it. The same text is then expected in the tool's
        // output.
        const QString servidor =
            postgresql ? u"postgresql://127.0.0.1:1/varzelonte"_s : dir.filePath(u"Servidor"_s);
        QVERIFY(grava(dir.filePath(u"varzelonte.ini"_s),
                      "[Varzelonte]\nServidorPadrao=" + servidor.toUtf8() + "\n"));
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(u"PATH"_s, bin + u":"_s + amb.value(u"PATH"_s));
        amb.insert(u"VZ_BUILD_DIR"_s, build);
        amb.insert(u"VARZELONTE_CONFIG"_s, dir.filePath(u"varzelonte.ini"_s));
        amb.insert(u"HOME"_s, dir.filePath(u"casa"_s));
        amb.insert(u"VARZELONTE_DEMO_PASSWORD"_s, u"segredo"_s);

        const TSaida s = roda(m_fontes + u"/scripts/run"_s, {u"Login=demo"_s}, amb, dir.path());
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        QFile cmake(dir.filePath(u"cmake.txt"_s));
        QVERIFY(cmake.open(QIODevice::ReadOnly));
        QStringList construcoes;
        // Other calls of cmake, such as configuring, are recorded too and are passed over. Exactly
        // one build is allowed, and its line must end in the target, so no second target can
        // follow it.
        for (const QByteArray &l : cmake.readAll().split('\n'))
            if (l.startsWith("--build"))
                construcoes << QString::fromUtf8(l);
        QCOMPARE(construcoes.size(), 1);
        QVERIFY2(construcoes.first().endsWith(u" --target programa"_s), qPrintable(construcoes.first()));
        QVERIFY2(s.texto.contains(postgresql ? u"nada foi criado"_s : u"criados em "_s + servidor),
                 qPrintable(s.texto));
        QCOMPARE(QFileInfo::exists(servidor), !postgresql);
        QFile programa(dir.filePath(u"programa.txt"_s));
        QVERIFY2(programa.open(QIODevice::ReadOnly), "o programa não foi iniciado");
        // The argument given to the script reaches the program unchanged and with nothing added;
        // the line break comes from echo.
        QCOMPARE(programa.readAll(), QByteArray("Login=demo\n"));
    }

    // What that target builds: the program, its tools and the report definitions, no test and no
    // benchmark.
    void alvoDoProgramaSemTestes() {
        if (!QFileInfo::exists(Binarios + u"/build.ninja"_s))
            QSKIP("A pasta de construção não usa o Ninja.");
        QProcess ninja;
        // With "-t commands" ninja lists the commands that the target needs without running them,
        // so the test builds nothing. The target is the one run() expects scripts/run to ask for.
        ninja.start(u"ninja"_s, {u"-C"_s, Binarios, u"-t"_s, u"commands"_s, u"programa"_s});
        if (!ninja.waitForStarted())
            QSKIP("ninja não está no PATH.");
        QVERIFY(ninja.waitForFinished(60000));
        QCOMPARE(ninja.exitCode(), 0);
        const QString comandos = QString::fromUtf8(ninja.readAllStandardOutput());
        // The blank after each name matters: without it "-o varzelonte" would also be found in "-o
        // varzelonte-demo" and the program itself could be missing unnoticed.
        for (const QString &alvo : {u"-o varzelonte "_s, u"-o varzelonte-demo "_s, u"-o varzelonte-pg "_s,
                                    u"-o varzelonte-pagina-anexos "_s, u"/Relatorios"_s})
            QVERIFY2(comandos.contains(alvo), qPrintable(alvo));
        for (const QString &fora : {u"tst_"_s, u"bench_"_s})
            QVERIFY2(!comandos.contains(fora), qPrintable(fora));
    }

    void paginaDeAnexos_data() {
        QTest::addColumn<bool>("ocupada");
        QTest::addColumn<QString>("porta"); // empty: the port the test holds
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QStringList>("diz");
        // In the expected texts %1 stands for the port and %2 for the folder, both known only when
        // the test runs. A port that can't be opened ends with 1, an argument that is no number
        // with 2 and the usage text.
        QTest::newRow("porta ocupada")
            << true << QString() << 1
            << QStringList{
                   u"Não foi possível escutar na porta %1 de 127.0.0.1"_s,
                   u"segundo argumento: varzelonte-pagina-anexos %2 <porta> (0 escolhe uma porta livre)."_s};
        QTest::newRow("porta que não é número")
            << false << u"84a3"_s << 2
            << QStringList{u"Porta inválida: 84a3."_s, u"Uso: varzelonte-pagina-anexos <pasta> [porta]"_s};
    }
    void paginaDeAnexos() {
        QFETCH(bool, ocupada);
        QFETCH(QString, porta);
        QFETCH(int, codigo);
        QFETCH(QStringList, diz);
        QTcpServer outro;
        if (ocupada) {
            // Port 0 lets the system choose a free one. The listening socket lives until the end
            // of the test, so the port is still held while the tool tries it.
            QVERIFY(outro.listen(QHostAddress::LocalHost, 0));
            porta = QString::number(outro.serverPort());
        }
        QTemporaryDir dir;
        const QString pasta = dir.filePath(u"pagina"_s);
        const TSaida s = roda(Binarios + u"/varzelonte-pagina-anexos"_s, {pasta, porta},
                              QProcessEnvironment::systemEnvironment(), dir.path());
        QCOMPARE(s.codigo, codigo);
        // Each marker is replaced by name because arg() fills the lowest number present: in a text
        // that has only %2 it would put the port where the folder belongs.
        for (const QString &d : diz)
            QVERIFY2(s.texto.contains(QString(d).replace(u"%1"_s, porta).replace(u"%2"_s, pasta)),
                     qPrintable(s.texto));
    }

    // A second page started on the folder of a running one finds the port taken before it touches
    // the folder: the running page's certificate and the settings that trust it stay as they were. A
    // page started again on the folder keeps the certificate.
    void segundaPaginaNaMesmaPasta() {
        QTemporaryDir dir;
        const QString pasta = dir.filePath(u"pagina"_s);
        // Starts a page on a free port and waits until it has printed its settings. Returns an
        // empty text and sets porta on success, otherwise returns the output so far as the error
        // message. The process is left running, and the caller has to end it.
        const auto inicia = [&](QProcess &p, QString &porta) {
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(Binarios + u"/varzelonte-pagina-anexos"_s, {pasta, u"0"_s});
            QByteArray saida;
            QDeadlineTimer prazo(60000);
            // Output arrives in pieces, so it is gathered until the marker is complete. The loop
            // also ends after 60 seconds in all, not per read, or when the page stops by itself.
            while (!saida.contains("AutoridadesCertificado=") && !prazo.hasExpired() &&
                   p.state() != QProcess::NotRunning) {
                p.waitForReadyRead(int(prazo.remainingTime()));
                saida += p.readAll();
            }
            const QString texto = QString::fromUtf8(saida);
            static const QRegularExpression base(u"https://127\\.0\\.0\\.1:(\\d+)"_s);
            porta = base.match(texto).captured(1);
            return !porta.isEmpty() ? QString() : texto;
        };
        QProcess primeira;
        QString porta;
        QString erro = inicia(primeira, porta);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        const QByteArray certificado = le(pasta + u"/certificado.pem"_s), chave = le(pasta + u"/chave.pem"_s),
                         ini = le(pasta + u"/varzelonte.ini"_s);
        // Needed for the comparisons below, where missing files would otherwise equal each other.
        // The port in the settings ties them to the page now running.
        QVERIFY(!certificado.isEmpty() && !chave.isEmpty() && ini.contains(porta.toUtf8()));

        // The port of the running page is given outright; with 0 the second page would get another
        // port and never meet the conflict.
        const TSaida s = roda(Binarios + u"/varzelonte-pagina-anexos"_s, {pasta, porta},
                              QProcessEnvironment::systemEnvironment(), dir.path());
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.texto.contains(u"Não foi possível escutar na porta %1"_s.arg(porta)), qPrintable(s.texto));
        QVERIFY(le(pasta + u"/certificado.pem"_s) == certificado);
        QVERIFY(le(pasta + u"/chave.pem"_s) == chave);
        QVERIFY(le(pasta + u"/varzelonte.ini"_s) == ini);
        QCOMPARE(primeira.state(), QProcess::Running);
        // A page serves until it is stopped. The wait makes sure that the process is gone before
        // the next one uses the folder.
        primeira.kill();
        primeira.waitForFinished();

        QProcess outraVez;
        // This start chooses its port anew, so the settings may differ and aren't compared; the
        // certificate and its key must be the same.
        erro = inicia(outraVez, porta);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QVERIFY(le(pasta + u"/certificado.pem"_s) == certificado);
        QVERIFY(le(pasta + u"/chave.pem"_s) == chave);
        outraVez.kill();
        outraVez.waitForFinished();
    }
};

// Needs no display: the tests start other processes and open no window of their own.
QTEST_GUILESS_MAIN(TstFerramentas)
#include "tst_ferramentas.moc"

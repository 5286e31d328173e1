// The folder helpers of the shared object and its FTP operations against a throwaway FTP server on
// the loopback address (pyftpdlib, TLS required, a certificate made here).

#include "CertificadoTeste.h"
#include "ClienteFtp.h"
#include "DialogosArquivo.h"
#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Stands in for the folder dialog: escolhePasta returns whatever resposta holds and records the
// request as "titulo|raiz", so a test can set the answer and read what was asked. An empty
// resposta, the initial state, plays the part of a cancelled dialog.
class TPastaTeste : public IDialogosArquivo {
public:
    QString abreArquivo(const QString &, const QString &) override { return QString(); }
    QString escolhePasta(const QString &titulo, const QString &raiz) override {
        pedidos << titulo + u'|' + raiz;
        return resposta;
    }
    QString resposta;
    QStringList pedidos;
};

// Replaces any earlier content, since WriteOnly truncates. QVERIFY returns only from the function
// it stands in, so a failed open marks the test as failed but the calling test goes on running.
void grava(const QString &arquivo, const QByteArray &conteudo) {
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

// A file that can't be opened and an empty file both give an empty array, so a caller that cares
// about the difference must check existence itself.
QByteArray le(const QString &arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString Usuario = u"anexos"_s;
const QString Senha = u"S3nh@-secreta"_s;

// One FTP server process for a test; ended when the object goes.
class TServidorFtp {
public:
    // Starts the script and learns its port. The arguments are positional: folder, user, password,
    // then certificate and key only when cert is given; a null cert is how the tests get a server
    // without TLS.
    bool inicia(const QString &raiz, const TCertificadoTeste *cert) {
        QStringList args{QString::fromLocal8Bit(qgetenv("VZ_SOURCE_DIR")) + u"/tests/frame/servidor_ftp.py"_s,
                         raiz, Usuario, Senha};
        if (cert)
            args << cert->certificado << cert->chave;
        // Debian's interpreter: the server library comes from its package.
        m_processo.start(u"/usr/bin/python3"_s, args);
        if (!m_processo.waitForStarted(10000))
            return false;
        // The script's first output line is its port number. The loop also ends when the process
        // dies; readLine is then empty, toInt gives 0 and the method answers false.
        while (!m_processo.canReadLine() && m_processo.state() == QProcess::Running)
            m_processo.waitForReadyRead(10000);
        porta = m_processo.readLine().trimmed().toInt();
        return porta > 0;
    }
    // Waiting after the kill lets the process end before QProcess is destroyed, which would
    // otherwise complain about a process still running.
    ~TServidorFtp() {
        m_processo.kill();
        m_processo.waitForFinished(5000);
    }
    // Meaningful only after inicia returned true; until then the port is 0.
    QString endereco() const { return u"127.0.0.1:%1"_s.arg(porta); }
    int porta = 0;

private:
    QProcess m_processo;
};

} // namespace

// Each FTP test runs the same course: preparaGeral builds the shared object, iniciaFtp starts a
// server over an empty folder tree, the operation runs, and the result is read from the server's
// folder on disk and from the recorded messages. cleanup then takes everything down.
class TstPastasFtp : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    TCertificadoTeste cert;
    std::unique_ptr<TAmbienteTeste> amb;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TServidorFtp> ftp;
    QString raiz;

    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    TGeral &g() { return *Geral; }

    // The order matters: the environment supplies the folder for the configuration, and DM must
    // point to the new object before criaGeral runs. With confiaNoCertificado the test certificate
    // itself is listed as an authority; without it the setting keeps its default.
    void preparaGeral(bool confiaNoCertificado = true) {
        amb = std::make_unique<TAmbienteTeste>();
        TConfiguracao c;
        c.ServidorPadrao = amb->pasta();
        if (confiaNoCertificado)
            c.AutoridadesCertificado = cert.certificado;
        dm = std::make_unique<TDM>(c);
        DM = dm.get();
        amb->criaGeral();
    }
    // Empties the server's root first, so files left by an earlier test can't make a later check
    // pass. It returns the outcome rather than asserting it, because a QVERIFY in here would not
    // stop the calling test.
    bool iniciaFtp(bool comTls = true) {
        raiz = tmp.filePath(u"ftp"_s);
        QDir(raiz).removeRecursively();
        QDir().mkpath(raiz + u"/uploads"_s);
        ftp = std::make_unique<TServidorFtp>();
        return ftp->inicia(raiz, comTls ? &cert : nullptr);
    }
    // No message ever carries the password.
    void semSenhaNasMensagens() {
        for (const auto &r : msgs().registros)
            QVERIFY2(!r.texto.contains(Senha), qPrintable(r.texto));
    }

private slots:
    void initTestCase() {
        // One certificate serves the whole run. If it can't be made, Qt Test skips the test
        // functions, as a failure in initTestCase does.
        QString erro;
        QVERIFY2(cert.gera(tmp.path(), &erro), qPrintable(erro));
    }
    // Runs after failed tests too. It goes backwards through the setup: server, data module, then
    // the environment, with DM cleared so that it doesn't point to a destroyed object.
    void cleanup() {
        ftp.reset();
        dm.reset();
        DM = nullptr;
        amb.reset();
    }

    // ---- Folders
    void pastaEspecial_data() {
        QTest::addColumn<int>("numero");
        QTest::addColumn<bool>("dadosLocais");
        QTest::newRow("28: dados locais") << 28 << true;
        QTest::newRow("desconhecido") << 9999 << false;
        QTest::newRow("área de trabalho não é mapeada") << 0 << false;
        QTest::newRow("negativo") << -1 << false;
    }
    void pastaEspecial() {
        QFETCH(int, numero);
        QFETCH(bool, dadosLocais);
        preparaGeral();
        // The expected folder comes from the environment of the run, not from a fixed path. For
        // the unmapped numbers an empty string is expected; QCOMPARE treats null and empty QString
        // as equal.
        const QString esperado = dadosLocais ? QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) : QString();
        QCOMPARE(g().RetornaPastaEspecialDoWindows(numero), esperado);
        QVERIFY(!g().RetornaPastaEspecialDoWindows(numero).endsWith(u'/'));
    }
    void areaDeTrabalho() {
        preparaGeral();
        const QByteArray casa = qgetenv("HOME");
        // Points HOME to a folder under tmp, so the result doesn't depend on the account running
        // the test. The first call finds no Desktop there and returns a text in place of a path,
        // which callers must be ready for.
        qputenv("HOME", QFile::encodeName(tmp.filePath(u"casa"_s)));
        QDir(tmp.filePath(u"casa"_s)).removeRecursively();
        QCOMPARE(g().GetDesktopFolder(), u"Desktop não encontrado."_s);
        QDir().mkpath(tmp.filePath(u"casa/Desktop"_s));
        const QString achada = g().GetDesktopFolder();
        // HOME goes back before achada is compared, because a failing QCOMPARE returns at once and
        // would leave the changed value to the tests that follow.
        qputenv("HOME", casa);
        QCOMPARE(achada, tmp.filePath(u"casa/Desktop"_s));
    }
    void criaDiretorio() {
        preparaGeral();
        const QString nova = tmp.filePath(u"nova"_s);
        QDir(nova).removeRecursively();
        g().CriaDiretorio(nova);
        QVERIFY(QFileInfo(nova).isDir());
        g().CriaDiretorio(nova); // existing: nothing happens
        QVERIFY(QFileInfo(nova).isDir());
        // Only one level is created: with "sem-pai" missing, neither it nor "filha" appears, and
        // the failure shows no message.
        g().CriaDiretorio(tmp.filePath(u"sem-pai/filha"_s));
        QVERIFY(!QFileInfo::exists(tmp.filePath(u"sem-pai"_s)));
        QVERIFY(msgs().registros.isEmpty());
    }
    void selecionaPasta() {
        preparaGeral();
        // The test keeps its own shared pointer after handing the dialog over, so it can change
        // resposta between calls and read pedidos afterwards.
        auto d = std::make_shared<TPastaTeste>();
        g().setDialogosArquivo(d);
        QString dir = u"/anterior"_s;
        QVERIFY(!g().SelectDirectory(u"Título"_s, QString(), dir)); // cancelled
        QCOMPARE(dir, u"/anterior"_s);
        d->resposta = tmp.filePath(u"nao-existe"_s);
        // A folder that doesn't exist counts like a cancelled dialog: the answer is false and dir
        // keeps its earlier value. Only a true answer changes dir.
        QVERIFY(!g().SelectDirectory(u"Título"_s, QString(), dir));
        QCOMPARE(dir, u"/anterior"_s);
        d->resposta = tmp.path();
        QVERIFY(g().SelectDirectory(u"Título"_s, u"/raiz"_s, dir));
        QCOMPARE(dir, tmp.path());
        QCOMPARE(d->pedidos.last(), u"Título|/raiz"_s);
    }

    // ---- FTP
    void anexaVariosArquivos() {
        preparaGeral();
        QVERIFY(iniciaFtp());
        QStringList arquivos;
        for (const QString &n : {u"um.txt"_s, u"dois.pdf"_s, u"três.jpg"_s}) {
            arquivos << tmp.filePath(n);
            // Each file carries its own name in its content, as in "um.txt conteúdo", so two
            // uploads that got swapped would show in the comparison.
            grava(arquivos.last(), n.toUtf8() + " conteúdo");
        }
        // With several files the single remote name has no effect: each file arrives under its own
        // name and no "ignorado.txt" appears. The name "três.jpg" also checks that accents survive
        // the transfer.
        QVERIFY2(g().FTPAnexar(arquivos, u"ignorado.txt"_s, ftp->endereco(), Usuario, Senha, u"uploads"_s),
                 qPrintable(msgs().ultimo()));
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        QStringList remotos = QDir(raiz + u"/uploads"_s).entryList(QDir::Files);
        remotos.sort();
        QCOMPARE(remotos, (QStringList{u"dois.pdf"_s, u"três.jpg"_s, u"um.txt"_s}));
        for (const QString &a : arquivos)
            QCOMPARE(le(raiz + u"/uploads/"_s + QFileInfo(a).fileName()), le(a));

        // One file goes under the final component of the name given.
        QVERIFY(g().FTPAnexar({arquivos[0]}, u"c:\\pasta\\remoto.txt"_s, ftp->endereco(), Usuario, Senha,
                              u"uploads"_s));
        // The backslash counts as a separator on this platform too: "c:\pasta\remoto.txt" is
        // stored as "remoto.txt" inside uploads.
        QCOMPARE(le(raiz + u"/uploads/remoto.txt"_s), le(arquivos[0]));
    }

    void baixaEApaga() {
        preparaGeral();
        QVERIFY(iniciaFtp());
        // The 300000 bytes replace a local file of six, so the comparison shows both that the
        // download is complete and that nothing of the old content remains.
        grava(raiz + u"/uploads/remoto.bin"_s, QByteArray(300000, 'r'));
        const QString local = tmp.filePath(u"local.bin"_s);
        grava(local, "antigo");
        QVERIFY2(g().FTPBaixar(u"remoto.bin"_s, local, ftp->endereco(), Usuario, Senha, u"uploads"_s),
                 qPrintable(msgs().ultimo()));
        QCOMPARE(le(local), QByteArray(300000, 'r'));

        // A file missing on the server: the message, false, and the local file as it was.
        grava(local, "antigo");
        QVERIFY(!g().FTPBaixar(u"falta.bin"_s, local, ftp->endereco(), Usuario, Senha, u"uploads"_s));
        // The message gives the error class first and then the server's own reply, which for a
        // missing file begins with 550.
        QVERIFY2(msgs().ultimo().startsWith(u"Erro: CURLE_REMOTE_FILE_NOT_FOUND!\rMensagem: 550"_s),
                 qPrintable(msgs().ultimo()));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Informacao);
        // A failed download must not truncate or remove the target, so the old content has to be
        // there still.
        QCOMPARE(le(local), QByteArray("antigo"));

        // An absolute folder works from the server's root (here the user's).
        QVERIFY(g().FTPDeletar(ftp->endereco(), Usuario, Senha, u"/uploads"_s, u"remoto.bin"_s));
        QVERIFY(!QFileInfo::exists(raiz + u"/uploads/remoto.bin"_s));
        semSenhaNasMensagens();
    }

    // A refused login: FTPDeletar shows the server's refusal and answers false; FTPBaixar lets the
    // connection error reach its caller. The password is in no message.
    void senhaErrada() {
        preparaGeral();
        QVERIFY(iniciaFtp());
        grava(raiz + u"/uploads/fica.txt"_s, "x");
        const QString errada = u"errada-123"_s;
        QVERIFY(!g().FTPDeletar(ftp->endereco(), Usuario, errada, u"uploads"_s, u"fica.txt"_s));
        QVERIFY2(msgs().ultimo().startsWith(u"Erro: CURLE_LOGIN_DENIED!\rMensagem: 530"_s),
                 qPrintable(msgs().ultimo()));
        QVERIFY(!msgs().ultimo().contains(errada));
        QVERIFY(QFileInfo::exists(raiz + u"/uploads/fica.txt"_s));

        // Stays false if nothing is thrown and also if the exception has another class or carries
        // the password, so the one check after the try block covers all three cases.
        bool escapou = false;
        try {
            g().FTPBaixar(u"fica.txt"_s, tmp.filePath(u"x.txt"_s), ftp->endereco(), Usuario, errada,
                          u"uploads"_s);
        } catch (const EErroFTP &e) {
            escapou = e.ClassName() == u"CURLE_LOGIN_DENIED"_s && !e.Message().contains(errada);
        }
        QVERIFY(escapou);
        // The refused download leaves no empty file behind.
        QVERIFY(!QFileInfo::exists(tmp.filePath(u"x.txt"_s)));

        // An upload handles the refusal itself, as FTPDeletar does, but its text differs: the
        // class name is followed by a full stop, not by an exclamation mark and the reply.
        QVERIFY(!g().FTPAnexar({raiz + u"/uploads/fica.txt"_s}, u"y.txt"_s, ftp->endereco(), Usuario, errada,
                               u"uploads"_s));
        QVERIFY2(msgs().ultimo().startsWith(u"Erro: CURLE_LOGIN_DENIED."_s), qPrintable(msgs().ultimo()));
        for (const auto &r : msgs().registros)
            QVERIFY(!r.texto.contains(errada));
    }

    // Without TLS, or with a certificate nobody vouches for, nothing is sent.
    void semTlsConfiavel_data() {
        QTest::addColumn<bool>("comTls");
        QTest::addColumn<bool>("confia");
        QTest::addColumn<QString>("classe");
        // Each row breaks one condition only. In the first the authority is known but the server
        // offers no TLS; in the second TLS is there but the certificate is not among the
        // authorities.
        QTest::newRow("servidor sem TLS") << false << true << u"CURLE_USE_SSL_FAILED"_s;
        QTest::newRow("certificado desconhecido") << true << false << u"CURLE_PEER_FAILED_VERIFICATION"_s;
    }
    void semTlsConfiavel() {
        QFETCH(bool, comTls);
        QFETCH(bool, confia);
        QFETCH(QString, classe);
        preparaGeral(confia);
        QVERIFY(iniciaFtp(comTls));
        grava(raiz + u"/uploads/fica.txt"_s, "x");
        QVERIFY(!g().FTPDeletar(ftp->endereco(), Usuario, Senha, u"uploads"_s, u"fica.txt"_s));
        QVERIFY2(msgs().ultimo().startsWith(u"Erro: "_s + classe + u"!\rMensagem: "_s),
                 qPrintable(msgs().ultimo()));
        QVERIFY(QFileInfo::exists(raiz + u"/uploads/fica.txt"_s));
        semSenhaNasMensagens();
    }

    // Names from the caller never leave the folder or smuggle a command.
    void nomesRecusados_data() {
        QTest::addColumn<QString>("pasta");
        QTest::addColumn<QString>("nome");
        QTest::newRow("subida na pasta") << u"uploads/.."_s << u"fica.txt"_s;
        // CR LF ends a command in FTP, so if this name were sent as it stands, the server would
        // read a delete of "fica.txt" followed by a second command, RMD.
        QTest::newRow("comando no nome") << u"uploads"_s << u"fica.txt\r\nRMD uploads"_s;
        QTest::newRow("ponto-ponto") << u"uploads"_s << u".."_s;
    }
    void nomesRecusados() {
        QFETCH(QString, pasta);
        QFETCH(QString, nome);
        preparaGeral();
        QVERIFY(iniciaFtp());
        grava(raiz + u"/uploads/fica.txt"_s, "x");
        // Only the false answer and the surviving file are required here; the wording of the
        // refusal is left open.
        QVERIFY(!g().FTPDeletar(ftp->endereco(), Usuario, Senha, pasta, nome));
        QVERIFY(QFileInfo::exists(raiz + u"/uploads/fica.txt"_s));
    }
};

VZ_TEST_MAIN(TstPastasFtp)
#include "tst_pastasftp.moc"

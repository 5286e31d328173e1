// Updates from the version catalogue: the check at login with its outcomes, the periodic check and
// its new-version window, "Instalar Última Versão", against real HTTPS servers on the loopback
// address: one trusted through Qt's default configuration, one (the company's page) whose
// certificate a test authority signed, trusted only through the installation's authorities file.
// Installers are signed by a test key; the process starter is the tests' fake.

#include "common/ServidorHttpsTeste.h"

#include "ApoioLogin.h"
#include "ClickableLabel.h"
#include "Fixtures.h"
#include "Instalador.h"
#include "Local.h"
#include "ufrmLogin.h"
#include "ufrmNovasAtualizacoes.h"
#include "ufrmPrincipal.h"

#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>

using namespace ApoioLogin;
using namespace TesteHttps;

namespace {
// Written to the configuration by novoAmbiente and expected back at the end of the failure
// messages.
const QString Suporte = u"https://suporte.example.com.br/varzelonte"_s;

// Refuses to start anything but records the request, so a test can tell "tried and refused" from
// "never tried".
class TProcessosQueRecusam : public IIniciadorProcesso {
public:
    bool inicia(const QString &programa, const QStringList &argumentos) override {
        chamadas.append({programa, argumentos});
        return false;
    }
    QList<QPair<QString, QStringList>> chamadas;
};

// The id is part of the content, so the file found on disk tells which catalogue version it came
// from. Both addresses of a version serve the same bytes.
QByteArray instalador(int id) {
    return "#!/bin/sh\n# instalador da versao " + QByteArray::number(id) + "\n";
}

// Also the mark by which falha() recognises a failure message among the recorded ones, so a change
// of wording in the program has to be repeated here.
const QString PrimeiraLinha = u"Não foi possível baixar o arquivo de instalação.\n"_s;
const QString Manual = u"Baixe da internet e faça a instalação manualmente."_s;
const QString TlsRecusado =
    u"Falha na conexão segura com 127.0.0.1: o certificado do servidor não é de uma autoridade confiável."_s;

// The failure message with these reasons and the support page.
QString falhaCom(const QStringList &motivos) {
    // For the reasons "a" and "b" this gives the first line, a blank line, "- a", "- b", a blank
    // line, the manual instruction, another blank line and the address. The order of the reasons
    // counts, because the tests compare the whole text.
    return PrimeiraLinha + u"\n- "_s + motivos.join(u"\n- "_s) + u"\n\n"_s + Manual + u"\n\nEndereço: "_s +
           Suporte;
}

// Files of this process may not grow past `bytes` while it lives, as on a disk that refuses more.
class LimiteDeArquivo {
public:
    explicit LimiteDeArquivo(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_antes);
        // Past the limit the system sends SIGXFSZ, whose default action ends the process. With the
        // signal ignored the write fails with an error instead, which is the case under test, so
        // this comes before the limit is lowered.
        m_sinal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_antes;
        // Only the soft limit goes down. The hard limit stays, which is what lets the destructor
        // raise the soft one again without privileges.
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LimiteDeArquivo() {
        // The limit is lifted before the signal handler returns, so no write can meet the low
        // limit with the default action back in force.
        setrlimit(RLIMIT_FSIZE, &m_antes);
        std::signal(SIGXFSZ, m_sinal);
    }
    // A copy would put the limit and the handler back while the first object still needs them.
    LimiteDeArquivo(const LimiteDeArquivo &) = delete;
    LimiteDeArquivo &operator=(const LimiteDeArquivo &) = delete;

private:
    rlimit m_antes{};
    void (*m_sinal)(int) = SIG_DFL;
};
} // namespace

// Puts versions in the catalogue, lets the login window, the periodic check or the menu find them,
// and then judges by three traces: the messages recorded, the processes requested and whether the
// program was told to end. The HTTPS servers and keys live through the whole run; the environment
// and the main window are made anew for each test, and whatever a test leaves on disk is removed
// by the next novoAmbiente().
class TstAtualizacoes : public QObject {
    Q_OBJECT
    std::unique_ptr<Servidor> srv;
    // Declared before `empresa`, which receives its address: members are destroyed in reverse
    // order, so the authority outlives the server that uses it.
    Autoridade autoridade;
    std::unique_ptr<Servidor> empresa; // its certificate is signed by `autoridade`
    // `editora` is the key whose public half the configuration names. `intrusa` makes well-formed
    // signatures too, but with a key the configuration does not know.
    ChaveAssinatura editora, intrusa;
    // Holds the PEM files that the configuration names by path, so it has to last for the whole
    // run.
    QTemporaryDir chaves;
    std::unique_ptr<TAmbienteTeste> amb;
    // Built on the services of `amb`, so it must go first. The declaration order sees to that at
    // the end, and cleanup() and novoAmbiente() do it by hand.
    std::unique_ptr<TfrmPrincipal> principal;
    // How many pauses the login window asked for; the callback counts them and does not sleep.
    int esperas = 0;
    // The first version gets 101 and no id is used twice. The servers survive from test to test,
    // so paths such as /v101/a must be new each time for their answers and request counts not to
    // mix.
    int proximoId = 100;
    QString enderecoA, enderecoB; // the addresses of the last catalogue row

    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    TProcessosTeste &processos() { return *amb->fakes.processos; }

    void configura(bool comChave, const QString &suporte, const QByteArray &outras) {
        // The whole file is replaced, so nothing of an earlier test's configuration is carried
        // over.
        QFile f(QString::fromLocal8Bit(qgetenv("VARZELONTE_CONFIG")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // `outras` is inserted as it is and another key may follow it, so each of its lines must
        // end with a line break.
        QByteArray ini = "[Varzelonte]\nPaginaDeSuporte=" + suporte.toUtf8() + "\n" + outras;
        if (comChave)
            ini += "ChavePublicaAtualizacoes=" + chaves.filePath(u"editora.pem"_s).toUtf8() + "\n";
        f.write(ini);
    }
    void novoAmbiente(bool comDemo, bool comChave = true, const QString &suporte = Suporte,
                      const QByteArray &outrasConfiguracoes = {}) {
        // The window goes before the environment it uses.
        principal.reset();
        amb.reset();
        limpaConfigIni();
        const QString dados = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                              u"/Corporativo/Varzelonte/"_s;
        // Installers and data left by an earlier test would spoil the checks that nothing stays
        // behind, so these places are emptied before the new environment exists.
        QDir(dados + u"Instaladores"_s).removeRecursively();
        QDir(dados + u"Atualizações"_s).removeRecursively();
        QDir(dados + u"Servidor"_s).removeRecursively();
        QFile::remove(dados + u"inst.run"_s);
        // Written before the environment is built, so that whatever reads the configuration finds
        // this test's values.
        configura(comChave, suporte, outrasConfiguracoes);
        amb = std::make_unique<TAmbienteTeste>(comDemo);
        // The reference for release dates: a version released at 2026-06-10 09:30:00 is due at
        // this very moment, one of 2026-06-11 is not.
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2026, 6, 10), QTime(9, 30)));
        // The "terminated" mark sits in the application object, which survives the environment; a
        // mark left by an earlier test would be taken for this one's result.
        TAplicacao::instancia()->limpaTerminado();
        esperas = 0;
    }
    void versaoEmExecucao(const QString &v) {
        // Needs four parts, as p[3] is read without a check, and a Geral that already exists.
        const QStringList p = v.split(u'.');
        Geral->nnVersao1 = p[0];
        Geral->nnVersao2 = p[1];
        Geral->nnVersao3 = p[2];
        Geral->nnVersao4 = p[3];
        Geral->Versao = v;
    }
    // How each of a version's two addresses answers: ok, 404, sigruim (signed by another key),
    // semsig (no ".sig"), grande (signed, 1 MB + 1 byte); "ac:" before it puts the file on the
    // company's page; vazio leaves the address blank.
    QString publica(const QString &caminho, QString modo, int id) {
        // A blank address publishes nothing and returns an empty string, which goes into the
        // catalogue as it is.
        if (modo == u"vazio"_s)
            return QString();
        // "ac:ok" selects the company's server and leaves "ok" as the mode for the branches below.
        // A mode none of them knows, such as "404", defines nothing, and the server then answers
        // 404 for that path.
        const bool daEmpresa = modo.startsWith(u"ac:"_s);
        Servidor &s = daEmpresa ? *empresa : *srv;
        if (daEmpresa)
            modo = modo.mid(3);
        if (modo == u"ok"_s) {
            s.publica(caminho, instalador(id), editora);
        } else if (modo == u"sigruim"_s) {
            s.define(caminho, {200, instalador(id)});
            // The signature is made over the right bytes with the wrong key, so nothing but the
            // comparison with the configured key can refuse it.
            s.define(caminho + u".sig"_s, {200, intrusa.assina(instalador(id))});
        } else if (modo == u"semsig"_s) {
            s.define(caminho, {200, instalador(id)});
        } else if (modo == u"grande"_s) {
            // 1048577 is 1024 x 1024 + 1. It is properly signed, so under a limit of 1 MB the size
            // is the only reason to refuse it.
            s.publica(caminho, QByteArray(1048577, 'g'), editora);
        }
        return s.url(caminho);
    }
    // A catalogue row "a.b.c.d:ativa:minima" whose addresses answer as `modos` says ("ok/404").
    int insereVersao(const QString &linha, const QString &modos, const QString &destino,
                     const QString &lancamento = u"2026-01-01 00:00:00"_s) {
        const QStringList c = linha.split(u':');
        const QStringList n = c[0].split(u'.');
        const int id = ++proximoId;
        // "404/ok" makes the first address fail and the second deliver. Only the slash separates
        // them, so an "ac:" prefix stays with its own half.
        enderecoA = publica(u"/v%1/a"_s.arg(id), modos.section(u'/', 0, 0), id);
        enderecoB = publica(u"/v%1/b"_s.arg(id), modos.section(u'/', 1, 1), id);
        // The first arg() fills %1 and the second fills %2 to %12 in one pass, so a percent sign
        // inside a value is not taken for a marker. The first address, the destination and the
        // parameters are stored with blanks around them, while the tests expect messages, paths
        // and arguments without these, so the program has to trim them. Quotes in the destination
        // are doubled for SQL.
        amb->script(
            u"dbCorporativo"_s,
            u"INSERT INTO segVersaoSistema (idVersaoSistema, idSistema, nnVersao1, nnVersao2, nnVersao3, "
            "nnVersao4, dsVersao, dtLancamento, flAtiva, flVersaoMinima, dsArquivoOrigem1, dsArquivoOrigem2, "
            "dsArquivoDestino, dsParametros) VALUES (%1, 1, %2, %3, %4, %5, 'Notas %6', '%7', %8, %9, "
            "' %10 ', '%11', ' %12 ', ' --modo \"sem perguntas\" /D=x ')"_s.arg(id)
                .arg(n[0], n[1], n[2], n[3], c[0], lancamento, c[1], c[2], enderecoA, enderecoB,
                     QString(destino).replace(u"'"_s, u"''"_s)));
        // The same number appears in the paths /v<id>/a and /v<id>/b and in the installer's
        // content.
        return id;
    }
    // For environments made without the demo data; the tests that use the demo data update the
    // segSistema row they find there.
    void programaNoCatalogo(const QString &dsURL = QString(), const QString &dsURLLocal = QString()) {
        amb->script(u"dbCorporativo"_s,
                    u"INSERT INTO segSistema (idSistema, nmSistema, flAtiva, dsURL, dsURLLocal) "
                    "VALUES (1, 'Varzelonte', 1, '%1', '%2')"_s.arg(dsURL, dsURLLocal));
    }
    // Asked of the program itself. It ends with a slash, since callers append names to it
    // directly.
    QString pasta() const { return TInstalador::PastaInstaladores(); }
    static QString pastaDeDados() {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               u"/Corporativo/Varzelonte/"_s;
    }
    // The download-failure message shown, empty when none was.
    QString falha() const {
        // Takes the first error that begins with the known line, so questions and other notices
        // recorded around it do not disturb the comparison.
        for (const auto &r : amb->fakes.mensagens->registros)
            if (r.texto.startsWith(PrimeiraLinha) && r.icone == TIconeMsg::Erro)
                return r.texto;
        return QString();
    }
    bool mostrouFalha() const { return !falha().isEmpty(); }
    // The periodic check finds the new version and the user answers "Atualizar".
    bool aceitaAtualizacao() {
        auto roteiro = std::make_shared<TRoteiroModal>();
        // Armed before the check, because VerificaNovaVersao() does not return while the window is
        // open.
        quandoModal(roteiro, [](QWidget *m) {
            auto *frm = m->findChild<TfrmNovasAtualizacoes *>();
            if (!frm)
                return false;
            QTest::mouseClick(frm->BtnAtualizar, Qt::LeftButton);
            return true;
        });
        principal->VerificaNovaVersao();
        // False when the window never appeared, so callers must verify the result before looking
        // at the download.
        return roteiro->executado;
    }
    // The installation's authorities file: the test authority's, one that does not exist, or none.
    QByteArray autoridades(const QString &qual) const {
        // Returns a complete configuration line, ready for `outras` of configura(). A name other
        // than these two gives nothing, and the setting is then absent.
        if (qual == u"arquivo"_s)
            return "AutoridadesCertificado=" + chaves.filePath(u"autoridade.pem"_s).toUtf8() + "\n";
        if (qual == u"ilegível"_s)
            return "AutoridadesCertificado=" + chaves.filePath(u"nao-existe.pem"_s).toUtf8() + "\n";
        return {};
    }
    // Only the question about updating has Yes and No buttons in these tests; failures and notices
    // are not counted.
    bool perguntou() const {
        for (const auto &r : amb->fakes.mensagens->registros)
            if (r.botoes == TBotoesMsg::SimNao)
                return true;
        return false;
    }
    // The main window after an automatic login of the demo user.
    void abrePrincipal() {
        TfrmPrincipalPai::TDependencias dep;
        dep.servicos = amb->fakes.servicos();
        // These arguments log the demo user in without a window, and they are the source of the
        // "Login=demo" and "Filial=1" expected later among the installer's arguments.
        dep.argumentos = {u"varzelonte"_s, u"Login=demo"_s, u"Senha=senha123"_s, u"Filial=1"_s};
        dep.criaGeral = [](TServicos s) { return std::make_unique<TLocal>(std::move(s)); };
        principal = std::make_unique<TfrmPrincipal>(std::move(dep));
        // Set before FormCreate(), where the login takes place; otherwise the test would really
        // wait.
        principal->EsperaLogin = [](int) {};
        principal->FormCreate();
        // A failed check only leaves this helper, and the calling test goes on; Qt Test still
        // counts that test as failed.
        QVERIFY(Geral && Geral->Logado);
    }

private slots:
    void initTestCase() {
        srv = std::make_unique<Servidor>();
        // Only this server's certificate enters Qt's default configuration. The company's server
        // is left out, so its certificate is accepted solely when AutoridadesCertificado names the
        // file written below.
        srv->confia();
        empresa = std::make_unique<Servidor>(&autoridade);
        autoridade.gravaPem(chaves.filePath(u"autoridade.pem"_s));
        editora.gravaPublica(chaves.filePath(u"editora.pem"_s));
    }
    void cleanup() {
        // Same order as in novoAmbiente(): the window, then the application's handler and mark,
        // and the environment last. The servers stay for the next test.
        principal.reset();
        TAplicacao::instancia()->setOnException({});
        TAplicacao::instancia()->limpaTerminado();
        amb.reset();
    }

    // ---- At login

    void login_data() {
        QTest::addColumn<QString>("emExecucao");
        QTest::addColumn<QStringList>("versoes"); // "a.b.c.d:ativa:minima", the first one offered
        QTest::addColumn<QString>("modos");
        QTest::addColumn<QString>("destino");
        // 0 means that no answer is prepared, because no question is expected in that row.
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("recusaIniciar");
        QTest::addColumn<bool>("pergunta");
        QTest::addColumn<bool>("obrigatoria");
        QTest::addColumn<bool>("inicia");
        QTest::addColumn<bool>("falha");
        QTest::addColumn<bool>("encerra");
        const QString d = u"Instaladores/varzelonte.run"_s;
        const int S = Resultado::Sim, N = Resultado::Nao;
        // clang-format off
        QTest::newRow("nenhuma versão nova") << u"1.0.5.6"_s << QStringList{u"1.0.5.6:1:1"_s, u"1.0.4.0:1:0"_s} << u"ok/ok"_s << d << 0 << false << false << false << false << false << false;
        QTest::newRow("opcional, usuário diz Não") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:0"_s} << u"ok/ok"_s << d << N << false << true << false << false << false << false;
        QTest::newRow("opcional, download falhou") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:0"_s} << u"404/404"_s << d << S << false << true << false << false << true << false;
        QTest::newRow("opcional, instalador iniciado") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:0"_s} << u"ok/ok"_s << d << S << false << true << false << true << false << true;
        QTest::newRow("obrigatória, iniciada sem perguntar") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:1"_s} << u"ok/ok"_s << d << 0 << false << false << true << true << false << true;
        QTest::newRow("obrigatória, download falhou") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:1"_s} << u"404/404"_s << d << 0 << false << false << true << false << true << true;
        QTest::newRow("abaixo da obrigatória 1.0.5.9") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:0"_s, u"1.0.5.9:1:1"_s} << u"ok/ok"_s << d << 0 << false << false << true << true << false << true;
        QTest::newRow("obrigatória inativa ainda conta") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:0"_s, u"1.0.5.9:0:1"_s} << u"ok/ok"_s << d << 0 << false << false << true << true << false << true;
        QTest::newRow("obrigatória mais nova é 1.0.4.0: pergunta") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:0"_s, u"1.0.4.0:1:1"_s} << u"ok/ok"_s << d << N << false << true << false << false << false << false;
        // The parts are compared as numbers: 10 is greater than 5, although the text "10" sorts
        // before "5".
        QTest::newRow("1.0.10.0 é mais nova que 1.0.5.6") << u"1.0.5.6"_s << QStringList{u"1.0.10.0:1:0"_s} << u"ok/ok"_s << d << N << false << true << false << false << false << false;
        QTest::newRow("parte 123 não é cortada em 12") << u"1.0.123.0"_s << QStringList{u"1.0.99.0:1:1"_s} << u"ok/ok"_s << d << 0 << false << false << false << false << false << false;
        // Here the only newer version is inactive, so there is nothing to install and its minimum
        // mark forces nothing.
        QTest::newRow("versão inativa nunca é oferecida") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:0:1"_s} << u"ok/ok"_s << d << 0 << false << false << false << false << false << false;
        QTest::newRow("404 no primeiro, arquivo do segundo") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:1"_s} << u"404/ok"_s << d << 0 << false << false << true << true << false << true;
        // The program ends although nothing was installed: it may not go on below a mandatory
        // version.
        QTest::newRow("assinatura de outra chave nos dois") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:1"_s} << u"sigruim/sigruim"_s << d << 0 << false << false << true << false << true << true;
        QTest::newRow("sem .sig no primeiro, certo no segundo") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:0"_s} << u"semsig/ok"_s << d << S << false << true << false << true << false << true;
        QTest::newRow("sem .sig nos dois") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:0"_s} << u"semsig/semsig"_s << d << S << false << true << false << false << true << false;
        // The path goes down one folder and up two, which ends one level above the installers'
        // folder.
        QTest::newRow("destino com ..") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:1"_s} << u"ok/ok"_s << u"Instaladores/../../fora.run"_s << 0 << false << false << true << false << true << true;
        QTest::newRow("destino absoluto") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:0"_s} << u"ok/ok"_s << u"/tmp/varzelonte-fora.run"_s << S << false << true << false << false << true << false;
        // The file arrives and passes its check, but the system does not start it. The user sees a
        // failure and, as the version is optional, the login continues.
        QTest::newRow("falha ao iniciar, opcional") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:0"_s} << u"ok/ok"_s << d << S << true << true << false << false << true << false;
        QTest::newRow("falha ao iniciar, obrigatória") << u"1.0.5.6"_s << QStringList{u"1.0.6.0:1:1"_s} << u"ok/ok"_s << d << 0 << true << false << true << false << true << true;
        // clang-format on
    }
    void login() {
        QFETCH(QString, emExecucao);
        QFETCH(QStringList, versoes);
        QFETCH(QString, modos);
        QFETCH(QString, destino);
        QFETCH(int, resposta);
        QFETCH(bool, recusaIniciar);
        QFETCH(bool, pergunta);
        QFETCH(bool, obrigatoria);
        QFETCH(bool, inicia);
        QFETCH(bool, falha);
        QFETCH(bool, encerra);

        novoAmbiente(false);
        amb->criaGeral();
        versaoEmExecucao(emExecucao);
        // The values of a previous login of this run; a blank inside stays inside one argument.
        Geral->nmLogin = u"joão silva"_s;
        // The login name set above and this branch must come out as the last two arguments of the
        // installer.
        Geral->idFilialUsuario = 3;
        // Replaced after criaGeral(), as the services are reached through Geral. The calls then
        // land in this object and not in the environment's fake, which is why the checks below
        // choose between the two.
        auto recusa = std::make_shared<TProcessosQueRecusam>();
        if (recusaIniciar)
            Geral->Servicos().so.processos = recusa;
        programaNoCatalogo();
        int oferecida = 0;
        for (const QString &v : versoes) {
            const int id = insereVersao(v, modos, destino);
            // The list puts the version to be offered first; its id later identifies the installed
            // bytes.
            if (!oferecida)
                oferecida = id;
        }
        // Prepared before the window opens, since the question is asked and answered while the
        // window comes up.
        if (resposta)
            msgs().responde(resposta);

        TfrmLogin frm([this](int) { ++esperas; });
        frm.show();
        // Runs what the window left for the event loop; the checks below rely on the whole update
        // attempt being over.
        QCoreApplication::processEvents();

        QCOMPARE(perguntou(), pergunta);
        if (pergunta)
            QVERIFY(msgs().registros.first().texto.startsWith(u"Existe uma nova versão deste programa: "_s +
                                                              versoes.first().section(u':', 0, 0) +
                                                              u"\n\nDESEJA ATUALIZAR?"_s));
        QCOMPARE(esperas, obrigatoria ? 2 : 1); // the connection's pause, then the mandatory notice
        QCOMPARE(mostrouFalha(), falha);
        QVERIFY(msgs().ultimo().isEmpty() || !falha || msgs().ultimo().endsWith(u"Endereço: "_s + Suporte));
        const QString arquivo = pasta() + destino;
        const auto &chamadas = recusaIniciar ? recusa->chamadas : processos().chamadas;
        // A refused start counts as a request too: the program must have come as far as asking.
        QCOMPARE(!chamadas.isEmpty(), inicia || recusaIniciar);
        if (!chamadas.isEmpty()) {
            QCOMPARE(chamadas.size(), 1);
            QCOMPARE(chamadas.first().first, QDir::cleanPath(arquivo));
            // The catalogue's parameters come first, with "sem perguntas" kept as one argument
            // without its quotes, followed by the login and the branch.
            QCOMPARE(chamadas.first().second, (QStringList{u"--modo"_s, u"sem perguntas"_s, u"/D=x"_s,
                                                           u"Login=joão silva"_s, u"Filial=3"_s}));
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The content must be that of the version offered, even when other rows were inserted
            // or the first address failed.
            QCOMPARE(f.readAll(), instalador(oferecida));
            QVERIFY(f.permissions() & QFile::ExeOwner);
            // The folder that holds the installer must be closed to the group and to other users.
            const QFile::Permissions outros = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
            QVERIFY(!(QFileInfo(QFileInfo(arquivo).absolutePath()).permissions() & outros));
        } else {
            // Nothing that failed its check or its download stays behind.
            QVERIFY(!QFile::exists(arquivo));
            QVERIFY(!QFile::exists(u"/tmp/varzelonte-fora.run"_s));
            // This is where "Instaladores/../../fora.run" would have ended up.
            QVERIFY(!QFile::exists(QDir::cleanPath(pasta() + u"../fora.run"_s)));
        }
        QCOMPARE(TAplicacao::instancia()->Terminated(), encerra);
        // Neither outcome of the update may count as a confirmed login.
        QCOMPARE(frm.FecharComOK, false);
        // The login goes on: the inputs are shown, enabled, and the bar is gone.
        QCOMPARE(frm.edtLogin->isVisible(), !encerra);
        QVERIFY(frm.edtLogin->isEnabled());
        QVERIFY(frm.ProgressBar1->isHidden());
    }

    // The failure message gives each address's reason below the system's first line, and names the
    // support page only when there is one.
    void mensagemDeFalha_data() {
        QTest::addColumn<QString>("suporte");
        QTest::newRow("com página de suporte") << Suporte;
        QTest::newRow("sem página de suporte") << QString();
    }
    void mensagemDeFalha() {
        QFETCH(QString, suporte);
        novoAmbiente(false, true, suporte);
        amb->criaGeral();
        versaoEmExecucao(u"1.0.5.6"_s);
        programaNoCatalogo();
        // Mandatory, so no question comes first, and with 404 at both addresses the message must
        // list two reasons in the catalogue's order.
        insereVersao(u"1.0.6.0:1:1"_s, u"404/404"_s, u"inst.run"_s);
        TfrmLogin frm([](int) {});
        frm.show();
        QCoreApplication::processEvents();
        const QString mensagem =
            PrimeiraLinha +
            u"\n- %1: HTTP 404 Não encontrado.\n- %2: HTTP 404 Não encontrado.\n\n"_s.arg(enderecoA,
                                                                                          enderecoB) +
            Manual;
        // Without a support page the text ends at the manual instruction, with no empty
        // "Endereço:" line.
        QCOMPARE(msgs().ultimo(), suporte.isEmpty() ? mensagem : mensagem + u"\n\nEndereço: "_s + suporte);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
    }

    // Why the install failed, address by address, as the user reads it at login. Both addresses
    // are listed: they are often different servers, and the first one's reason (a certificate, the
    // size limit) is the one to mend even when the second only answered 404.
    void motivosDaFalha_data() {
        QTest::addColumn<QString>("modos");
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QByteArray>("configuracao");
        QTest::addColumn<bool>("recusaIniciar");
        // %1, %2: the two addresses; %3: the installer; %4: the installers' folder. None: it started.
        QTest::addColumn<QStringList>("motivos");
        const QString d = u"inst.run"_s;
        // The 1 MB comes from TamanhoMaximoInstalador=1 in the rows that expect this message.
        const QString limite =
            u"O arquivo passa do tamanho máximo aceito (1 MB): a transferência foi interrompida."_s;
        const QString ilegivel =
            u"Não foi possível ler os certificados de %1."_s.arg(chaves.filePath(u"nao-existe.pem"_s));
        // The list is empty because the installer started: a failure at the first address is not
        // reported once the second one delivers.
        QTest::newRow("certificado no primeiro, arquivo do segundo")
            << u"ac:ok/ok"_s << d << QByteArray() << false << QStringList();
        QTest::newRow("certificado no primeiro, 404 no segundo")
            << u"ac:ok/404"_s << d << QByteArray() << false
            << QStringList{u"%1: "_s + TlsRecusado, u"%2: HTTP 404 Não encontrado."_s};
        QTest::newRow("acima de TamanhoMaximoInstalador nos dois")
            << u"grande/grande"_s << d << QByteArray("TamanhoMaximoInstalador=1\n") << false
            << QStringList{u"%1: "_s + limite, u"%2: "_s + limite};
        // The certificates file is needed before either connection, so both addresses carry the
        // same reason, and it names the file and not the server.
        QTest::newRow("arquivo de autoridades ilegível")
            << u"ac:ok/ok"_s << d << autoridades(u"ilegível"_s) << false
            << QStringList{u"%1: "_s + ilegivel, u"%2: "_s + ilegivel};
        // A signature that does not match and one that cannot be fetched are told apart; the
        // second case carries the HTTP answer to the request for the ".sig".
        QTest::newRow("assinatura de outra chave; sem assinatura")
            << u"sigruim/semsig"_s << d << QByteArray() << false
            << QStringList{u"%1: A assinatura do instalador não confere."_s,
                           u"%2: Assinatura do instalador não encontrada: HTTP 404 Não encontrado."_s};
        // An unused second address is no reason; only when no address is given is that one.
        QTest::newRow("segundo endereço em branco")
            << u"404/vazio"_s << d << QByteArray() << false << QStringList{u"%1: HTTP 404 Não encontrado."_s};
        QTest::newRow("os dois endereços em branco")
            << u"vazio/vazio"_s << d << QByteArray() << false
            << QStringList{u"O catálogo de versões não informa o endereço de download do instalador."_s};
        // The destination is judged before any address is tried, so there is a single reason and
        // it names no address.
        QTest::newRow("destino fora da pasta")
            << u"ok/ok"_s << u"a/../../x"_s << QByteArray() << false
            << QStringList{u"Destino do instalador recusado: \"a/../../x\" não fica dentro da pasta %4."_s};
        // Download and signature were in order, so the reason speaks of the installer's path and
        // not of an address.
        QTest::newRow("o sistema não inicia o instalador")
            << u"ok/ok"_s << d << QByteArray() << true
            << QStringList{
                   u"O instalador %3 foi baixado e conferido, mas o sistema não conseguiu iniciá-lo."_s};
    }
    void motivosDaFalha() {
        QFETCH(QString, modos);
        QFETCH(QString, destino);
        QFETCH(QByteArray, configuracao);
        QFETCH(bool, recusaIniciar);
        QFETCH(QStringList, motivos);
        novoAmbiente(false, true, Suporte, configuracao);
        amb->criaGeral();
        versaoEmExecucao(u"1.0.5.6"_s);
        auto recusa = std::make_shared<TProcessosQueRecusam>();
        if (recusaIniciar)
            Geral->Servicos().so.processos = recusa;
        programaNoCatalogo();
        insereVersao(u"1.0.6.0:1:1"_s, modos, destino);
        TfrmLogin frm([](int) {});
        frm.show();
        QCoreApplication::processEvents();
        // The markers are filled only now, because the addresses exist only after insereVersao()
        // and the folder depends on the environment.
        for (QString &m : motivos)
            m.replace(u"%1"_s, enderecoA)
                .replace(u"%2"_s, enderecoB)
                .replace(u"%3"_s, QDir::cleanPath(pasta() + destino))
                .replace(u"%4"_s, QDir::cleanPath(pasta()));
        QCOMPARE(falha(), motivos.isEmpty() ? QString() : falhaCom(motivos));
        // With the refusing starter in place this fake receives no call, so 0 is right for that
        // row too.
        QCOMPARE(processos().chamadas.size(), motivos.isEmpty() ? 1 : 0);
        // The version is mandatory, so the program ends in both cases: to let the installer work,
        // or because it may not go on.
        QVERIFY(TAplicacao::instancia()->Terminated());
    }

    // The update page carries a certificate the company's authority signed: each install path
    // trusts it through AutoridadesCertificado, and without it says why it was refused.
    void autoridadeDaEmpresa_data() {
        QTest::addColumn<QString>("caminho"); // login, menu ("Instalar Última Versão"), janela (new version)
        QTest::addColumn<QString>("autoridades");
        QTest::addColumn<QString>("motivo"); // empty: the installer started
        // Three ways to install, each with and without the company's authority, which gives six
        // rows.
        for (const QString &c : {u"login"_s, u"menu"_s, u"janela"_s}) {
            QTest::addRow("%s, autoridade da empresa", qPrintable(c)) << c << u"arquivo"_s << QString();
            QTest::addRow("%s, sem a autoridade", qPrintable(c)) << c << u"nenhum"_s << TlsRecusado;
        }
    }
    void autoridadeDaEmpresa() {
        QFETCH(QString, caminho);
        QFETCH(QString, autoridades);
        QFETCH(QString, motivo);
        const bool login = caminho == u"login"_s;
        // `this->` reaches the method hidden by the fetched column. Only the login path does
        // without the demo data: the others need its user to log in.
        novoAmbiente(!login, true, Suporte, this->autoridades(autoridades));
        if (login) {
            amb->criaGeral();
            versaoEmExecucao(u"1.0.5.6"_s);
            programaNoCatalogo();
            insereVersao(u"1.0.6.0:1:1"_s, u"ac:ok/ac:ok"_s, u"inst.run"_s);
            TfrmLogin frm([](int) {});
            frm.show();
            QCoreApplication::processEvents();
        } else if (caminho == u"menu"_s) {
            abrePrincipal();
            amb->script(u"dbCorporativo"_s, u"DELETE FROM segVersaoSistema"_s);
            versaoEmExecucao(u"1.0.6.0"_s);
            insereVersao(u"1.0.6.0:1:0"_s, u"ac:ok/ac:ok"_s, u"inst.run"_s);
            // The menu asks first, so the answer has to be waiting before the action is triggered.
            msgs().responde(Resultado::Sim);
            principal->InstalarltimaVerso2->trigger();
        } else {
            abrePrincipal();
            // The periodic check takes its addresses from segSistema, not from the version's row:
            // the base address plus "_1_0_6_0.exe" for version 1.0.6.0.
            amb->script(u"dbCorporativo"_s,
                        u"UPDATE segSistema SET dsURL = '%1', dsURLLocal = '%2'"_s.arg(
                            empresa->url(u"/empresa/A"_s), empresa->url(u"/empresa/B"_s)));
            versaoEmExecucao(u"1.0.5.6"_s);
            insereVersao(u"1.0.6.0:1:1"_s, u"ok/ok"_s, u"x"_s, u"2026-06-10 09:30:00"_s);
            // insereVersao() left the catalogue row's addresses here; the failure message will
            // name the ones built from segSistema.
            enderecoA = empresa->url(u"/empresa/A_1_0_6_0.exe"_s);
            enderecoB = empresa->url(u"/empresa/B_1_0_6_0.exe"_s);
            empresa->publica(u"/empresa/A_1_0_6_0.exe"_s, instalador(1060), editora);
            empresa->publica(u"/empresa/B_1_0_6_0.exe"_s, instalador(1060), editora);
            QVERIFY(aceitaAtualizacao());
        }
        QCOMPARE(falha(), motivo.isEmpty()
                              ? QString()
                              : falhaCom({enderecoA + u": "_s + motivo, enderecoB + u": "_s + motivo}));
        QCOMPARE(processos().chamadas.size(), motivo.isEmpty() ? 1 : 0);
        // A mandatory version that could not be installed at login ends the program, too.
        QCOMPARE(TAplicacao::instancia()->Terminated(), motivo.isEmpty() || login);
    }

    // The address climbing out of the folder or naming another one is never even requested.
    void destinoRecusadoNaoBaixa() {
        novoAmbiente(false);
        amb->criaGeral();
        versaoEmExecucao(u"1.0.5.6"_s);
        programaNoCatalogo();
        const int id = insereVersao(u"1.0.6.0:1:1"_s, u"ok/ok"_s, u"a/../../x"_s);
        TfrmLogin frm([](int) {});
        frm.show();
        QCoreApplication::processEvents();
        // Counts the requests the server received for that path. Zero shows that the destination
        // is judged before any connection is made.
        QCOMPARE(srv->pedidos(u"/v%1/a"_s.arg(id)), 0);
        QCOMPARE(srv->pedidos(u"/v%1/b"_s.arg(id)), 0);
        QVERIFY(mostrouFalha());
    }

    // The data folder holds the user's settings and the default server: a catalogue row naming one
    // of them gets its installer in the installers' folder, and the file itself is never replaced
    // nor removed, whatever the download gives.
    void nadaForaDaPastaDosInstaladores_data() {
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QString>("modos");
        QTest::addColumn<bool>("pastaLigada"); // Atualizações/Instaladores links to the data folder
        QTest::addColumn<bool>("inicia");
        QTest::newRow("Config.ini, sem .sig") << u"Config.ini"_s << u"semsig/semsig"_s << false << false;
        // Signed and accepted, the installer is still saved as Config.ini inside the installers'
        // folder, beside no settings of the user.
        QTest::newRow("Config.ini, assinado") << u"Config.ini"_s << u"ok/ok"_s << false << true;
        QTest::newRow("banco do servidor, sem .sig")
            << u"Servidor/dbVarzelonte.db"_s << u"semsig/semsig"_s << false << false;
        QTest::newRow("banco do servidor, outra chave")
            << u"Servidor/dbVarzelonte.db"_s << u"sigruim/sigruim"_s << false << false;
        QTest::newRow("banco do servidor, assinado")
            << u"Servidor/dbVarzelonte.db"_s << u"ok/ok"_s << false << true;
        // As text the path stays inside the folder, but through the link it would reach the user's
        // real Config.ini, so it has to be refused even with a valid signature.
        QTest::newRow("subpasta que é um link")
            << u"Instaladores/Config.ini"_s << u"ok/ok"_s << true << false;
    }
    void nadaForaDaPastaDosInstaladores() {
        QFETCH(QString, destino);
        QFETCH(QString, modos);
        QFETCH(bool, pastaLigada);
        QFETCH(bool, inicia);
        novoAmbiente(false);
        const QString dados = pastaDeDados();
        {
            // Before the settings object reads the file, which the login window writes back.
            QFile ini(dados + u"Config.ini"_s);
            // Appended, so that what the file already contains stays in place.
            QVERIFY(ini.open(QIODevice::Append));
            ini.write("\n[Marca]\nchave=do usuario\n");
        }
        amb->criaGeral();
        versaoEmExecucao(u"1.0.5.6"_s);
        programaNoCatalogo();
        QVERIFY(QDir().mkpath(dados + u"Servidor"_s));
        // Known content, compared byte by byte at the end.
        const QByteArray banco = "SQLite format 3 - dados reais";
        {
            QFile f(dados + u"Servidor/dbVarzelonte.db"_s);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(banco);
        }
        if (pastaLigada) {
            QVERIFY(QDir().mkpath(pasta()));
            // The link bears the very name of the subfolder in the destination.
            QVERIFY(QFile::link(dados, pasta() + u"Instaladores"_s));
        }
        const int id = insereVersao(u"1.0.6.0:1:1"_s, modos, destino);

        TfrmLogin frm([](int) {});
        frm.show();
        QCoreApplication::processEvents();

        QFile ini(dados + u"Config.ini"_s);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Looks for the user's section and not for an identical file, since the login window
        // writes its own values to it.
        QVERIFY(ini.readAll().contains("[Marca]\nchave=do usuario"));
        QFile f(dados + u"Servidor/dbVarzelonte.db"_s);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), banco);
        QCOMPARE(processos().chamadas.size(), inicia ? 1 : 0);
        QCOMPARE(mostrouFalha(), !inicia);
        if (inicia) {
            const QString arquivo = pasta() + destino;
            // Same relative name, but under the installers' folder.
            QCOMPARE(processos().chamadas.first().first, arquivo);
            QFile instalado(arquivo);
            QVERIFY(instalado.open(QIODevice::ReadOnly));
            QCOMPARE(instalado.readAll(), instalador(id));
        }
        // The link is found out before the download, so the first address gets no request.
        if (pastaLigada)
            QCOMPARE(srv->pedidos(u"/v%1/a"_s.arg(id)), 0);
        // No temporary download is left behind.
        QDirIterator it(pasta(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY2(!it.next().endsWith(u".baixando"_s), qPrintable(it.filePath()));
    }

    // A failed check keeps the installer a previous download verified.
    void falhaMantemInstaladorAnterior() {
        novoAmbiente(false);
        amb->criaGeral();
        versaoEmExecucao(u"1.0.5.6"_s);
        programaNoCatalogo();
        QVERIFY(QDir().mkpath(pasta() + u"Instaladores"_s));
        {
            QFile f(pasta() + u"Instaladores/inst.run"_s);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Content that no server delivers, so any replacement would show.
            f.write("anterior");
        }
        // Both addresses deliver a file that fails its check, one for a wrong signature and one
        // for a missing one. A program that wrote straight to the destination would have lost the
        // earlier installer by then.
        insereVersao(u"1.0.6.0:1:1"_s, u"sigruim/semsig"_s, u"Instaladores/inst.run"_s);
        TfrmLogin frm([](int) {});
        frm.show();
        QCoreApplication::processEvents();
        QVERIFY(mostrouFalha());
        QFile f(pasta() + u"Instaladores/inst.run"_s);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("anterior"));
        // The earlier installer alone, hidden files included: no partial download remains beside
        // it.
        QCOMPARE(QDir(pasta() + u"Instaladores"_s).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Why a download failed, in Portuguese, and the administrator's limit on an installer's size.
    void baixaComMotivo_data() {
        QTest::addColumn<qint64>("tamanho");
        QTest::addColumn<bool>("destinoEPasta");
        QTest::addColumn<int>("discoAceita");  // bytes a file may grow to (0: no limit)
        QTest::addColumn<QString>("mensagem"); // empty: the installer is in place
        // 1048576 bytes are exactly 1 MB: the limit itself is still accepted, and one byte more,
        // in the next row, is not.
        QTest::newRow("no limite") << qint64(1048576) << false << 0 << QString();
        QTest::newRow("um byte acima do limite")
            << qint64(1048577) << false << 0
            << u"O arquivo passa do tamanho máximo aceito (1 MB): a transferência foi interrompida."_s;
        QTest::newRow("destino que é uma pasta")
            << qint64(100) << true << 0
            << u"Não foi possível gravar o instalador %1: é uma pasta, não um arquivo."_s;
        // The size is within the administrator's limit, so the refusal can only come from the
        // 65536 bytes a file may grow to.
        QTest::newRow("o disco recusa a gravação")
            << qint64(1048576) << false << 65536
            << u"Não foi possível gravar o arquivo: o arquivo passou do tamanho máximo permitido."_s;
    }
    void baixaComMotivo() {
        QFETCH(qint64, tamanho);
        QFETCH(bool, destinoEPasta);
        QFETCH(int, discoAceita);
        QFETCH(QString, mensagem);
        novoAmbiente(false, true, Suporte, "TamanhoMaximoInstalador=1\n");
        amb->criaGeral();
        const QString arquivo = pasta() + u"Instaladores/inst.run"_s;
        // A folder with the installer's own name already stands at the destination.
        if (destinoEPasta)
            QVERIFY(QDir().mkpath(arquivo));
        const QByteArray corpo(tamanho, 'i');
        srv->publica(u"/limite/inst.run"_s, corpo, editora);
        TInstalador instalador;
        TResultadoHttp r;
        {
            // The limit holds for the download alone. It ends with this block, before the test
            // opens files again or a failure has to be written to a log.
            std::optional<LimiteDeArquivo> disco;
            if (discoAceita)
                disco.emplace(rlim_t(discoAceita));
            r = instalador.BaixaVerificado(srv->url(u"/limite/inst.run"_s), arquivo);
        }
        // Only one row has a marker; calling arg() on text without one makes Qt print a warning.
        if (mensagem.contains(u"%1"_s))
            mensagem = mensagem.arg(arquivo);
        QCOMPARE(r.mensagem, mensagem);
        QCOMPARE(r.ok, mensagem.isEmpty());
        // The reason the user will read, with its address.
        QCOMPARE(instalador.Motivos(),
                 mensagem.isEmpty() ? QStringList()
                                    : QStringList{srv->url(u"/limite/inst.run"_s) + u": "_s + mensagem});
        // In the folder row the path does exist, so the question is whether it is a file and not
        // whether it is there.
        QCOMPARE(QFileInfo(arquivo).isFile(), mensagem.isEmpty());
        if (r.ok) {
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() == corpo);
        }
        QDirIterator it(pasta(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY2(!it.next().endsWith(u".baixando"_s), qPrintable(it.filePath()));
    }

    void destinos_data() {
        QTest::addColumn<QString>("relativo");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("nome simples") << u"inst.run"_s << true;
        QTest::newRow("subpasta") << u"Instaladores/2026/inst.run"_s << true;
        // Blanks around the name are dropped, as the catalogue may carry them.
        QTest::newRow("com brancos em volta") << u"  inst.run "_s << true;
        QTest::newRow("..") << u"../inst.run"_s << false;
        // "a" is entered once and left twice, so the result lies above the base folder.
        QTest::newRow(".. no meio") << u"a/../../inst.run"_s << false;
        // The backslash counts as a separator too; otherwise this would pass for one odd file
        // name.
        QTest::newRow(".. com barra invertida") << u"a\\..\\..\\inst.run"_s << false;
        QTest::newRow("absoluto") << u"/etc/cron.d/x"_s << false;
        QTest::newRow("pasta pessoal") << u"~/x"_s << false;
        QTest::newRow("vazio") << u""_s << false;
    }
    void destinos() {
        QFETCH(QString, relativo);
        QFETCH(bool, aceito);
        const QString r =
            TInstalador::ArquivoSob(u"/home/u/.local/share/Corporativo/Varzelonte/"_s, relativo);
        // An empty result is how ArquivoSob refuses a destination.
        QCOMPARE(!r.isEmpty(), aceito);
        if (aceito)
            QVERIFY(r.startsWith(u"/home/u/.local/share/Corporativo/Varzelonte/"_s));
    }

    // Without the administrator's key no installer is accepted, however well signed.
    void semChaveConfiguradaNadaEAceito() {
        // The second `false` leaves ChavePublicaAtualizacoes out of the configuration.
        novoAmbiente(false, false);
        amb->criaGeral();
        versaoEmExecucao(u"1.0.5.6"_s);
        programaNoCatalogo();
        const int id = insereVersao(u"1.0.6.0:1:1"_s, u"ok/ok"_s, u"inst.run"_s);
        TfrmLogin frm([](int) {});
        frm.show();
        QCoreApplication::processEvents();
        // The refusal at the first address still leads to the second, which is asked once and
        // refused for the same reason.
        QCOMPARE(srv->pedidos(u"/v%1/b"_s.arg(id)), 1);
        QVERIFY(processos().chamadas.isEmpty());
        QVERIFY(mostrouFalha());
        QVERIFY(!QFile::exists(pasta() + u"inst.run"_s));
        QVERIFY(TAplicacao::instancia()->Terminated());
    }

    void progressoDaJanelaDeLogin() {
        novoAmbiente(false);
        amb->criaGeral();
        TfrmLogin frm([](int) {});
        frm.ProgressBar1->hide();
        // A total of 0 means that the size is not known, and without a size the bar stays hidden.
        frm.IdHTTP1WorkBegin(0);
        QVERIFY(frm.ProgressBar1->isHidden());
        frm.IdHTTP1WorkBegin(8000);
        QVERIFY(!frm.ProgressBar1->isHidden());
        QCOMPARE(frm.ProgressBar1->maximum(), 8000);
        frm.IdHTTP1Work(2000, 8000);
        frm.IdHTTP1Work(3000, 8000); // cumulative: set, not added
        QCOMPARE(frm.ProgressBar1->value(), 3000);
        // 3000 of 8000 is 37.5%, written with two decimals and a comma.
        QCOMPARE(frm.lblMensagens->text(), u"Baixando o arquivo de instalação...  37,50%"_s);
    }

    // ---- The periodic check

    void periodicaNaoOferece_data() {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QString>("lancamento");
        // The clock stands at 10 June 2026, so this one is not released yet. Each row breaks one
        // condition of the periodic offer: released, mandatory, active, newer.
        QTest::newRow("lançada amanhã") << u"1.0.6.0:1:1"_s << u"2026-06-11 00:00:00"_s;
        QTest::newRow("opcional") << u"1.0.6.0:1:0"_s << u"2026-01-01 00:00:00"_s;
        QTest::newRow("inativa") << u"1.0.6.0:0:1"_s << u"2026-01-01 00:00:00"_s;
        QTest::newRow("mais antiga") << u"0.9.9.9:1:1"_s << u"2026-01-01 00:00:00"_s;
    }
    void periodicaNaoOferece() {
        QFETCH(QString, versao);
        QFETCH(QString, lancamento);
        novoAmbiente(true);
        abrePrincipal();
        // The demo data's own versions could be offered in place of the one under test.
        amb->script(u"dbCorporativo"_s, u"DELETE FROM segVersaoSistema WHERE nnVersao1 >= 1"_s);
        versaoEmExecucao(u"1.0.5.6"_s);
        insereVersao(versao, u"ok/ok"_s, u"x"_s, lancamento);
        auto roteiro = std::make_shared<TRoteiroModal>();
        quandoModal(
            roteiro,
            [](QWidget *m) {
                auto *frm = m->findChild<TfrmNovasAtualizacoes *>();
                // Should the window appear after all, it is closed here, so the test fails at its
                // check and does not hang on an open dialog.
                if (frm)
                    QTest::mouseClick(frm->btnNaoAtualizar, Qt::LeftButton);
                return frm != nullptr;
            },
            20);
        principal->VerificaNovaVersao();
        // With nothing to offer the check returns at once; the loop gives the script the time to
        // find a window or to give up.
        while (!roteiro->executado && !roteiro->falhou)
            QCoreApplication::processEvents();
        QVERIFY(!roteiro->executado);
        QVERIFY(processos().chamadas.isEmpty());
    }

    void periodicaInstalarDepoisEAtualizar() {
        novoAmbiente(true);
        abrePrincipal();
        // Nothing answers at the first address, so the file has to come from the second, the local
        // one.
        amb->script(u"dbCorporativo"_s,
                    u"UPDATE segSistema SET dsURL = '%1', dsURLLocal = '%2'"_s.arg(
                        u"https://127.0.0.1:1/fora-do-ar/Varzelonte"_s, srv->url(u"/local/Varzelonte"_s)));
        versaoEmExecucao(u"1.0.5.6"_s);
        // Released at exactly the time of the test's clock, which already counts as released.
        insereVersao(u"1.0.6.0:1:1"_s, u"ok/ok"_s, u"x"_s, u"2026-06-10 09:30:00"_s);
        // Stored under the name the program has to build: the base address plus the version's
        // parts joined by underscores.
        srv->publica(u"/local/Varzelonte_1_0_6_0.exe"_s, "instalador 1060", editora);
        // Started here so that its stop while the window is open, and its return afterwards, can
        // be observed.
        principal->tmrVersoes->start();

        // "Instalar Depois" closes; the next check offers the version again.
        for (int vez = 0; vez < 2; ++vez) {
            // What is seen inside the modal window is kept here and checked after it closes: a
            // failing check makes a bare return, which the script, having to return a bool, could
            // not do. The starting values are the failing ones.
            struct {
                bool timerAtivo = true, fechouSozinha = true;
                QString titulo, texto;
                Qt::WindowFlags flags;
            } visto;
            auto roteiro = std::make_shared<TRoteiroModal>();
            quandoModal(roteiro, [this, &visto](QWidget *m) {
                auto *frm = m->findChild<TfrmNovasAtualizacoes *>();
                if (!frm)
                    return false;
                visto.timerAtivo = principal->tmrVersoes->isActive();
                visto.titulo = m->windowTitle();
                visto.flags = m->windowFlags();
                visto.texto = frm->mmoDescricaoAtualizacao->toPlainText();
                // Esc and the window manager's close leave it open.
                QTest::keyClick(frm->BtnAtualizar, Qt::Key_Escape);
                // Must have no effect; the click on "Instalar Depois" that follows is what closes
                // the window and lets the check return.
                m->close();
                visto.fechouSozinha = !m->isVisible();
                QTest::mouseClick(frm->btnNaoAtualizar, Qt::LeftButton);
                return true;
            });
            principal->VerificaNovaVersao();
            QVERIFY(roteiro->executado);
            QVERIFY(!visto.timerAtivo);
            QCOMPARE(visto.titulo, u"Nova Versão"_s);
            QVERIFY(!(visto.flags & Qt::WindowCloseButtonHint));
            QVERIFY(!visto.fechouSozinha);
            QCOMPARE(visto.texto,
                     u"Uma atualização do sistema está disponível (1.0.6.0):\nPara instalar, clique em "
                     "\"Atualizar\"."_s);
            QVERIFY(principal->tmrVersoes->isActive());
            QVERIFY(!TAplicacao::instancia()->Terminated());
        }
        QVERIFY(processos().chamadas.isEmpty());

        // "Atualizar": the first server is down, the second one gives the file.
        QVERIFY(aceitaAtualizacao());
        // Asked for once: the two rounds answered with "Instalar Depois" downloaded nothing.
        QCOMPARE(srv->pedidos(u"/local/Varzelonte_1_0_6_0.exe"_s), 1);
        QCOMPARE(processos().chamadas.size(), 1);
        const QString arquivo = pasta() + u"Qen1060.exe"_s;
        QCOMPARE(processos().chamadas.first().first, arquivo);
        // This way of installing has its own arguments; the parameters stored in the catalogue row
        // are not used, nor is the branch passed on.
        QCOMPARE(processos().chamadas.first().second, (QStringList{u"/SILENT"_s, u"Login=demo"_s}));
        QVERIFY(TAplicacao::instancia()->Terminated());
        QVERIFY(!principal->tmrVersoes->isActive());
        QVERIFY(mostrouFalha() == false);
    }

    // Each address that was tried says why it failed; a blank local address was not tried.
    void periodicaFalhaNosDois_data() {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QStringList>("motivos"); // %1: the first address
        // An http address is turned down without a connection, and its reason repeats the full
        // address built for the version.
        QTest::newRow("segundo só por http")
            << u"http://127.0.0.1:1/B"_s
            << QStringList{u"%1: HTTP 404 Não encontrado."_s,
                           u"http://127.0.0.1:1/B_1_0_6_0.exe: Endereço recusado (somente https é aceito): "
                           "http://127.0.0.1:1/B_1_0_6_0.exe."_s};
        QTest::newRow("segundo em branco") << QString() << QStringList{u"%1: HTTP 404 Não encontrado."_s};
    }
    void periodicaFalhaNosDois() {
        QFETCH(QString, local);
        QFETCH(QStringList, motivos);
        novoAmbiente(true);
        abrePrincipal();
        // Nothing is published under /nada, so the first address answers 404.
        amb->script(u"dbCorporativo"_s, u"UPDATE segSistema SET dsURL = '%1', dsURLLocal = '%2'"_s.arg(
                                            srv->url(u"/nada/A"_s), local));
        versaoEmExecucao(u"1.0.5.6"_s);
        insereVersao(u"1.0.6.0:1:1"_s, u"ok/ok"_s, u"x"_s);
        QVERIFY(aceitaAtualizacao());
        for (QString &m : motivos)
            m.replace(u"%1"_s, srv->url(u"/nada/A_1_0_6_0.exe"_s));
        QCOMPARE(falha(), falhaCom(motivos));
        QVERIFY(processos().chamadas.isEmpty());
        // Unlike the login, a failure here does not end the program even for a mandatory version,
        // and the timer goes on so that the offer is repeated.
        QVERIFY(!TAplicacao::instancia()->Terminated());
        QVERIFY(principal->tmrVersoes->isActive());
    }

    // The first server sends part of the installer and then nothing more: the window shows what
    // arrived, and "Cancelar" ends the download at once. No part of the file stays, the other
    // address is not tried, no failure is reported, and the window offers the version again.
    void periodicaDownloadParadoCancelado() {
        novoAmbiente(true);
        abrePrincipal();
        amb->script(u"dbCorporativo"_s,
                    u"UPDATE segSistema SET dsURL = '%1', dsURLLocal = '%2'"_s.arg(
                        srv->url(u"/parado/Varzelonte"_s), srv->url(u"/reserva/Varzelonte"_s)));
        versaoEmExecucao(u"1.0.5.6"_s);
        insereVersao(u"1.0.6.0:1:1"_s, u"ok/ok"_s, u"x"_s);
        // Announces 200000 bytes, sends 65536 and then falls silent with the connection open.
        srv->define(u"/parado/Varzelonte_1_0_6_0.exe"_s, Resposta{200, QByteArray(200000, 'p'), {}, 65536});
        // Ready to deliver: if cancelling were treated as a failure, the program would come here,
        // and the request count would show it.
        srv->publica(u"/reserva/Varzelonte_1_0_6_0.exe"_s, "instalador 1060", editora);
        struct {
            QString progresso;
            // -1 means never seen, so a download that was not observed cannot pass the checks
            // below.
            int valor = -1, maximo = -1;
            bool cancelarVisivel = false, ofereceDeNovo = false;
            qint64 msAteVer = -1, msAposCancelar = -1;
        } visto;
        auto roteiro = std::make_shared<TRoteiroModal>();
        quandoModal(roteiro, [&visto](QWidget *m) {
            auto *frm = m->findChild<TfrmNovasAtualizacoes *>();
            if (!frm)
                return false;
            // Looks while the download waits on the server, then cancels.
            QElapsedTimer desdeOAtualizar, desdeOCancelar;
            QTimer vigia;
            vigia.setInterval(10);
            // The click on "Atualizar" does not return until the download is over, so only a timer
            // served by the event loop meanwhile can look at the window and press "Cancelar".
            QObject::connect(&vigia, &QTimer::timeout, frm, [&] {
                // Waits until everything the server will ever send has arrived, so the figures
                // compared later are exact.
                if (frm->ProgressBar1->value() < 65536)
                    return;
                // Stopped first, so that the values are taken and "Cancelar" is pressed only once.
                vigia.stop();
                visto.msAteVer = desdeOAtualizar.elapsed();
                visto.progresso = frm->LblProgresso->isVisible() ? frm->LblProgresso->text() : QString();
                visto.valor = frm->ProgressBar1->isVisible() ? frm->ProgressBar1->value() : -1;
                visto.maximo = frm->ProgressBar1->maximum();
                visto.cancelarVisivel = frm->BtnCancelar->isVisible() && frm->BtnCancelar->isEnabled();
                desdeOCancelar.start();
                QTest::mouseClick(frm->BtnCancelar, Qt::LeftButton);
            });
            vigia.start();
            // Started before the click, because the timer's function reads it while the click is
            // still being handled.
            desdeOAtualizar.start();
            QTest::mouseClick(frm->BtnAtualizar, Qt::LeftButton);
            // Reached when the download has ended. If "Cancelar" was never pressed the clock is
            // not valid and the -1 makes the test fail.
            visto.msAposCancelar = desdeOCancelar.isValid() ? desdeOCancelar.elapsed() : -1;
            visto.ofereceDeNovo = frm->BtnAtualizar->isEnabled() && frm->btnNaoAtualizar->isEnabled() &&
                                  frm->BtnCancelar->isHidden() && frm->ProgressBar1->isHidden();
            // The window stayed open after the cancelling; without this click VerificaNovaVersao()
            // would not return.
            QTest::mouseClick(frm->btnNaoAtualizar, Qt::LeftButton);
            return true;
        });
        principal->VerificaNovaVersao();
        QVERIFY(roteiro->executado);
        QCOMPARE(visto.valor, 65536);
        QCOMPARE(visto.maximo, 200000);
        // 65536 / 1024 is 64.0 and 200000 / 1024 is 195.3. The share is 32.77%, shown without its
        // decimals and not rounded up.
        QCOMPARE(visto.progresso, u"Baixando o instalador: 64,0 kB de 195,3 kB (32%)"_s);
        QVERIFY(visto.cancelarVisivel);
        // Both far below the 30 s after which a stalled transfer ends by itself: the progress is
        // seen while the server stalls, and the download ends when "Cancelar" is clicked.
        QVERIFY2(visto.msAteVer >= 0 && visto.msAteVer < 10000, qPrintable(QString::number(visto.msAteVer)));
        QVERIFY2(visto.msAposCancelar >= 0 && visto.msAposCancelar < 10000,
                 qPrintable(QString::number(visto.msAposCancelar)));
        QVERIFY(visto.ofereceDeNovo);
        QCOMPARE(srv->pedidos(u"/reserva/Varzelonte_1_0_6_0.exe"_s), 0);
        QVERIFY(!mostrouFalha());
        QVERIFY(processos().chamadas.isEmpty());
        QVERIFY(!TAplicacao::instancia()->Terminated());
        QDirIterator it(pasta(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // Stricter than in the other tests: no file of any name may be in the folder.
        QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
    }

    // Not over another dialog: ending the program there would throw its work away.
    void periodicaEsperaOutroDialogo() {
        novoAmbiente(true);
        abrePrincipal();
        versaoEmExecucao(u"1.0.5.6"_s);
        insereVersao(u"1.0.6.0:1:1"_s, u"ok/ok"_s, u"x"_s);
        QDialog outro(principal.get());
        int abertas = 0;
        // Runs inside outro.exec(), when that dialog is already the active modal one. The windows
        // are counted before it closes, while the check still has to hold back.
        QTimer::singleShot(0, &outro, [&] {
            principal->VerificaNovaVersao();
            abertas = principal->findChildren<TfrmNovasAtualizacoes *>().size();
            outro.reject();
        });
        outro.exec();
        QCOMPARE(abertas, 0);
    }

    // ---- "Instalar Última Versão"

    void instalarUltimaVersao_data() {
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QString>("modos");
        QTest::addColumn<bool>("inicia");
        QTest::addColumn<bool>("erroHttp");
        QTest::newRow("Não") << int(Resultado::Nao) << u"ok/ok"_s << false << false;
        QTest::newRow("Sim") << int(Resultado::Sim) << u"ok/ok"_s << true << false;
        // The first address's HTTP error is shown on its own even though the second one delivers
        // and the installer starts.
        QTest::newRow("404 no primeiro") << int(Resultado::Sim) << u"404/ok"_s << true << true;
        // Both files and signatures arrive, so there is no HTTP error to show, only the final
        // failure message.
        QTest::newRow("assinatura ruim nos dois")
            << int(Resultado::Sim) << u"sigruim/sigruim"_s << false << false;
    }
    void instalarUltimaVersao() {
        QFETCH(int, resposta);
        QFETCH(QString, modos);
        QFETCH(bool, inicia);
        QFETCH(bool, erroHttp);
        novoAmbiente(true);
        abrePrincipal();
        // The newest published version is the running one: it is offered all the same.
        amb->script(u"dbCorporativo"_s, u"DELETE FROM segVersaoSistema"_s);
        versaoEmExecucao(u"1.0.6.0"_s);
        insereVersao(u"1.0.6.0:1:0"_s, modos, u"Instaladores/ultima.run"_s);
        // Higher but inactive: it must not be taken for the newest version, and the question below
        // has to name 1.0.6.0.
        insereVersao(u"1.0.7.0:0:0"_s, u"ok/ok"_s, u"Instaladores/ultima.run"_s);
        msgs().responde(resposta);
        principal->InstalarltimaVerso2->trigger();
        QCOMPARE(msgs().registros.first().texto,
                 u"A versão mais nova deste programa é: 1.0.6.0\n\nDESEJA ATUALIZAR?"_s);
        // Searched in all the messages, since the question comes before it and a failure may come
        // after.
        const bool mostrouErroHttp =
            std::any_of(msgs().registros.begin(), msgs().registros.end(),
                        [](const auto &r) { return r.texto.startsWith(u"ERRO: \n\n"_s); });
        QCOMPARE(mostrouErroHttp, erroHttp);
        QCOMPARE(processos().chamadas.size(), inicia ? 1 : 0);
        QCOMPARE(TAplicacao::instancia()->Terminated(), inicia);
        // Declining is no failure: the message belongs only to a "Sim" that started nothing.
        QCOMPARE(mostrouFalha(), resposta == Resultado::Sim && !inicia);
        if (inicia)
            QCOMPARE(
                processos().chamadas.first().second,
                (QStringList{u"--modo"_s, u"sem perguntas"_s, u"/D=x"_s, u"Login=demo"_s, u"Filial=1"_s}));
        // The main window itself was opened with a "Senha=" argument; it must not be handed on to
        // the installer.
        for (const auto &c : processos().chamadas)
            for (const QString &a : c.second)
                QVERIFY(!a.startsWith(u"Senha="_s));
    }
};

// As the class stands in a .cpp, the moc output has to be included after it, in this same file.
VZ_TEST_MAIN(TstAtualizacoes)
#include "tst_atualizacoes.moc"

// The start-up spine: the shared object, query helpers, error handling and reconnection, and the
// generic main window.

#include "Fixtures.h"
#include "ModalTeste.h"
#include "database/AmbientePG.h"

#include "Consulta.h"
#include "Erros.h"
#include "Local.h"
#include "Procedimento.h"
#include "uDM.h"
#include "ufrmErro.h"
#include "ufrmPrincipalPai.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

namespace {
using TVigiaErro = TVigiaJanela<TfrmErro>;

// Turns a throw into text so that one comparison checks both class and message, as in
// "Exception|Invalid column name 'semColuna'.". The catch is by reference, so ClassName() answers
// for the class really thrown. If f throws nothing the result is a null string; a throw that does
// not derive from Exception passes through to the caller.
QString classeEMensagem(const std::function<void()> &f) {
    try {
        f();
    } catch (const Exception &e) {
        return e.ClassName() + "|" + e.Message();
    }
    return QString();
}

// A main window whose login window is replaced by a scripted one.
class TPrincipalTeste : public TfrmPrincipalPai {
public:
    using TfrmPrincipalPai::TfrmPrincipalPai;
    // Read inside MostraLogin, so a test that wants a refusal sets it before FormCreate().
    bool aceitaLogin = true;
    int boasVindas = 0;
    int logins = 0;

protected:
    // Counts the attempt and keeps the branch number before deciding, so a refused login still
    // leaves both behind. An accepted one fills the global Geral, which must already exist, and
    // sets Servidor before ConectaBD because the connection is made to that server.
    bool MostraLogin(const QImage &, int filial) override {
        ++logins;
        filialRecebida = filial;
        if (!aceitaLogin)
            return false;
        Geral->Logado = true;
        Geral->nmLogin = "demo";
        Geral->Nome = "Usuário de Demonstração";
        Geral->nmFilial = "MATRIZ - CENTRO";
        Geral->idUsuario = 1;
        Geral->Servidor = DM->ADOConnection1.Servidor();
        Geral->DataBase = "dbCorporativo";
        QString erro;
        Geral->ConectaBD(erro);
        return true;
    }
    void MostraBoasVindas() override { ++boasVindas; }

public:
    // -1 means that MostraLogin has not run; it differs from 0, which is what an empty "Filial="
    // delivers.
    int filialRecebida = -1;
};
} // namespace

// Each test function, and each data row, runs between its own init() and cleanup(), so databases,
// fakes and connections are not carried from one to the next. What outlives them is the single
// TAplicacao object, which is why its state is reset by hand.
class TstFundacao : public QObject {
    Q_OBJECT
    std::unique_ptr<TAmbienteTeste> amb;

    // Builds the window on the fake services but does not start it: callers run FormCreate()
    // themselves, after setting what start-up will read, such as aceitaLogin or the server's
    // clock. The default argument list holds just a program name, so no login parameter is given.
    std::unique_ptr<TPrincipalTeste> criaPrincipal(const QStringList &args = {"varzelonte"}) {
        TfrmPrincipalPai::TDependencias dep;
        dep.servicos = amb->fakes.servicos();
        dep.argumentos = args;
        dep.criaGeral = [](TServicos s) { return std::make_unique<TLocal>(std::move(s)); };
        auto p = std::make_unique<TPrincipalTeste>(std::move(dep));
        return p;
    }

    // Ends the sessions of the test database that match `filtro` (waiting until they are gone).
    void encerraSessoes(const QString &filtro) {
        // The 5000 is a limit in milliseconds: with it the call waits for each session to end
        // instead of returning right after the signal. The pid test spares the session that runs
        // this very statement. `filtro` goes into the WHERE clause as raw SQL, so it must be a
        // complete condition.
        amb->script(u"dbVarzelonte"_s, u"SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                                       "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                                       "AND %1"_s.arg(filtro));
    }
    // The test database refuses new sessions (a server that is down or restarting).
    void aceitaSessoes(bool aceita) {
        // ALLOW_CONNECTIONS false turns away new sessions but leaves the open ones working, so an
        // outage also needs encerraSessoes(). The statement goes through administra() because it
        // changes the database as a whole.
        amb->pg()->administra(u"ALTER DATABASE %1 ALLOW_CONNECTIONS %2"_s.arg(
            amb->pg()->banco(), aceita ? u"true"_s : u"false"_s));
    }

    // A server that ends every session of the program and refuses new ones for a while: the next
    // query meets the lost connection, the window tries until the server is back, and the query is
    // opened again on the connection's own database.
    void reconexaoEsperaOServidorPG(TGeral &g) {
        TConexaoBD &c = amb->dm().ADOConnectionVarzelonte;
        encerraSessoes(u"application_name = 'Varzelonte'"_s); // the program's sessions, by its name
        // Comes after encerraSessoes(), whose SQL works on current_database() and so has to run
        // while this database still takes sessions.
        aceitaSessoes(false);
        int tentativas = 0;
        QString titulo;
        TVigiaErro vigia([&](TfrmErro *e) { titulo = e->Label2->text(); });
        // Must be set before AbreConexao(), which does not return while the reconnection window is
        // open; everything that happens during the outage is therefore driven from this callback.
        naProximaModal([&](QWidget *w) {
            auto *e = w->findChild<TfrmErro *>();
            // A short retry interval leaves room for at least one failed attempt before the timer
            // below brings the server back.
            e->setIntervalo(10);
            QTest::keyClick(w, Qt::Key_Escape); // refused while reconnecting
            QVERIFY(w->isVisible());
            // Runs from the modal window's own event loop. The attempts are read before the server
            // returns, so those counted were made during the outage. `e` is captured by copy
            // because it is a local of the outer callback, which has already returned when the
            // timer fires.
            QTimer::singleShot(50, [&, e] {
                tentativas = e->tentativas();
                aceitaSessoes(true);
            });
        });
        // current_schema() shows whether the new session got its working schema back, which a
        // plain row count would not: the table is written with its schema and would be found
        // either way.
        TConsulta q(&c, u"SELECT current_schema() AS esquema, COUNT(*) AS n FROM dbCorporativo.segUsuario"_s);
        g.AbreConexao(q);
        QCOMPARE(titulo, QString("Sem Conexão"));
        QVERIFY(tentativas >= 1);
        QVERIFY(q.Active());
        QVERIFY(q.FieldByName(u"n"_s).AsInteger() >= 1);
        // The server reports the name in lower case, as PostgreSQL folds unquoted identifiers,
        // while Database() below keeps the program's spelling, "dbVarzelonte".
        QCOMPARE(q.FieldByName(u"esquema"_s).AsString(), QString("dbvarzelonte"));
        QVERIFY(c.Connected());
        QCOMPARE(c.Database(), QString("dbVarzelonte"));
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>(true);
        // The flag lives in the application object, so a test that ends the program, such as
        // loginRecusadoEncerra, would otherwise leave Terminated() true for the next one.
        TAplicacao::instancia()->limpaTerminado();
    }
    void cleanup() {
        // The handler goes before the environment. It may refer to things that ended with the
        // test, such as the local list captured in excecaoSemManipuladorVaiParaAReserva, and must
        // not be called after them.
        TAplicacao::instancia()->setOnException({});
        amb.reset();
    }

    // Zero, empty text and text made only of blanks count as "no value" and become null. Other
    // text is trimmed, "  ab  " giving "ab", and other numbers come back unchanged.
    void retornaNulo_data() {
        QTest::addColumn<QVariant>("entrada");
        QTest::addColumn<QVariant>("esperado");
        QTest::addColumn<bool>("nulo");
        QTest::newRow("inteiro 0") << QVariant(0) << QVariant() << true;
        QTest::newRow("real 0.0") << QVariant(0.0) << QVariant() << true;
        QTest::newRow("texto vazio") << QVariant(QString()) << QVariant() << true;
        QTest::newRow("brancos") << QVariant(QString("   ")) << QVariant() << true;
        QTest::newRow("aparado") << QVariant(QString("  ab  ")) << QVariant(QString("ab")) << false;
        QTest::newRow("sete") << QVariant(7) << QVariant(7) << false;
        QTest::newRow("real") << QVariant(2.5) << QVariant(2.5) << false;
    }
    void retornaNulo() {
        QFETCH(QVariant, entrada);
        QFETCH(QVariant, esperado);
        QFETCH(bool, nulo);
        // isNull() is true both for a typed null and for an invalid QVariant, so the null rows
        // also check isValid() to tell the two apart.
        const QVariant r = TGeral::RetornaNulo(entrada);
        QCOMPARE(r.isNull(), nulo);
        if (nulo)
            QVERIFY(r.isValid()); // Null, not unassigned
        else
            QCOMPARE(r, esperado);
        // A date is not converted at all: the result is an invalid QVariant, unlike the valid null
        // given for zero or blanks.
        QVERIFY(!TGeral::RetornaNulo(QVariant(QDate(2024, 1, 1))).isValid());
    }

    // Person 1 exists and person 99 does not. Without a default, a query with no rows gives null;
    // the overload with a default in third place returns that default instead, and ignores it when
    // a row is found.
    void volteComESemLinhas() {
        TGeral &g = amb->conecta(u"dbCorporativo"_s);
        const QString sql = "SELECT nmPessoa FROM dbCorporativo.tbgPessoa WHERE idPessoa = :id";
        QCOMPARE(g.Volte(sql, "nmPessoa", {{"id", 1}}).toString(), QString("Usuário de Demonstração"));
        QVERIFY(g.Volte(sql, "nmPessoa", {{"id", 99}}).isNull());
        QCOMPARE(g.Volte(sql, "nmPessoa", QVariant(0), {{"id", 99}}).toInt(), 0);
        QCOMPARE(g.Volte(sql, "nmPessoa", QVariant(0), {{"id", 1}}).toString(),
                 QString("Usuário de Demonstração"));
    }

    void dataServidorVemDoRelogioDoServidor() {
        TGeral &g = amb->criaGeral();
        QString erro;
        QVERIFY(g.ConectaBD(erro));
        // The clock is fixed at a moment far from the real one, down to the second, so a
        // DataServidor() that read the local clock could not pass.
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2025, 3, 31), QTime(8, 9, 10)));
        QCOMPARE(g.DataServidor(), QDateTime(QDate(2025, 3, 31), QTime(8, 9, 10)));
    }

    void conectaBDServidorAusente() {
        TGeral &g = amb->criaGeral();
        // The server is replaced before ConectaBD(), which reads it. `erro` starts as "x" so that
        // the comparison proves it was overwritten; on failure it receives the exception's class
        // name, not its message.
        g.Servidor = amb->raiz() + "/nao-existe";
        QString erro = "x";
        QVERIFY(!g.ConectaBD(erro));
        QCOMPARE(erro, QString("EOleException"));
        QVERIFY(!amb->dm().ADOConnectionVarzelonte.Connected());
    }

    void abreConexaoColunaInvalidaViraExcecaoGeral() {
        TGeral &g = amb->criaGeral();
        QString erro;
        QVERIFY(g.ConectaBD(erro));
        TConsulta q(&amb->dm().ADOConnectionVarzelonte, "SELECT semColuna FROM dbCorporativo.tbgPessoa");
        // AbreConexao() changes the class: the caller gets a plain Exception with the provider's
        // text. It shows no message box itself, as the empty list below checks, so telling the
        // user is left to whoever catches the exception.
        const QString r = classeEMensagem([&] { g.AbreConexao(q); });
        QCOMPARE(r, QString("Exception|Invalid column name 'semColuna'."));
        QVERIFY(amb->fakes.mensagens->registros.isEmpty());
    }

    void abreConexaoReconectaEReabre() {
        TGeral &g = amb->criaGeral();
        QString erro;
        QVERIFY(g.ConectaBD(erro));
        // The connection drops: the next open meets "[DBNETLIB]", the window reconnects, the query opens.
        amb->perdeConexao(amb->dm().ADOConnectionVarzelonte);
        QString titulo;
        // The watcher has to exist before AbreConexao(), since the reconnection window opens and
        // closes inside that call and its title could not be read afterwards.
        TVigiaErro vigia([&](TfrmErro *e) { titulo = e->Label2->text(); });
        TConsulta q(&amb->dm().ADOConnectionVarzelonte, "SELECT COUNT(*) AS n FROM dbCorporativo.segUsuario");
        g.AbreConexao(q);
        QVERIFY(q.Active());
        QVERIFY(q.FieldByName("n").AsInteger() >= 1);
        QCOMPARE(titulo, QString("Sem Conexão"));
        QVERIFY(amb->dm().ADOConnectionVarzelonte.Connected());
    }

    // The connection opens on the login's dbCorporativo and MetodosAposLogin() moves it to
    // dbVarzelonte. The two differ so that the last check can tell a return to the database in use
    // from a return to the one first opened.
    void reconexaoRestauraOBancoDaConexaoEEsperaOServidor() {
        TGeral &g = amb->criaGeral();
        g.DataBase = "dbCorporativo"; // the login entry's database
        QString erro;
        QVERIFY(g.ConectaBD(erro));
        g.Logado = true;
        g.MetodosAposLogin(); // now on dbVarzelonte
        QCOMPARE(amb->dm().ADOConnectionVarzelonte.Database(), QString("dbVarzelonte"));
        // On PostgreSQL there is no server folder to move away, so the outage is made by ending
        // sessions and refusing new ones.
        if (amb->postgresql()) {
            reconexaoEsperaOServidorPG(g);
            return;
        }
        // The server folder is away for a while: attempts fail until it is back.
        const QString longe = amb->raiz() + "/longe";
        // Renaming keeps the files whole while making their path disappear, so the same data is
        // there again once the name is restored.
        QVERIFY(QDir().rename(amb->pasta(), longe));
        int tentativas = 0;
        naProximaModal([&](QWidget *w) {
            auto *e = w->findChild<TfrmErro *>();
            e->setIntervalo(10);
            QTest::keyClick(w, Qt::Key_Escape); // refused while reconnecting
            QVERIFY(w->isVisible());
            QTimer::singleShot(50, [&, e] {
                tentativas = e->tentativas();
                QDir().rename(longe, amb->pasta());
            });
        });
        // Blocks in the modal window until an attempt succeeds. The timer that puts the folder
        // back runs inside this call, so without it the attempts would go on failing.
        g.ReestabeleceConexao();
        QVERIFY(tentativas >= 1);
        QVERIFY(amb->dm().ADOConnectionVarzelonte.Connected());
        QCOMPARE(amb->dm().ADOConnectionVarzelonte.Database(), QString("dbVarzelonte"));
    }

    // A silent reconnection here would be harmful: the new session knows nothing of the 'PERDIDA'
    // row, so the rest of the work could be committed without its first half. AbreConexao() must
    // therefore pass the error on, leave the query closed and open no window.
    void dentroDeTransacaoNaoReparaNoLugar() {
        TGeral &g = amb->criaGeral();
        QString erro;
        QVERIFY(g.ConectaBD(erro));
        TConexaoBD &c = amb->dm().ADOConnectionVarzelonte;
        c.BeginTrans();
        c.Executar(u"INSERT INTO quadra (cdQuadra) VALUES ('PERDIDA')"_s);
        amb->perdeConexao(c); // lost inside the transaction
        QString titulo;
        TVigiaErro vigia([&](TfrmErro *e) { titulo = e->Label2->text(); });
        TConsulta q(&c, "SELECT 1 AS um");
        const QString r = classeEMensagem([&] { g.AbreConexao(q); });
        QVERIFY2(r.startsWith("Exception|[DBNETLIB]"), qPrintable(r));
        QVERIFY(!q.Active());
        QVERIFY2(titulo.isEmpty(), qPrintable(titulo)); // no reconnection in the middle of the work
        // The lost transaction cannot be committed on a new connection; the rollback clears it.
        QVERIFY(c.InTransaction());
        // Opening again gives a working session but does not end the old transaction: the
        // connection still remembers it, so that the commit below can be refused.
        c.Open();
        QVERIFY(c.Connected());
        // The refused commit throws and also clears the transaction: InTransaction() is true
        // before it and false after it. The BeginTrans() and RollbackTrans() that follow show that
        // the connection can be used for new work.
        QVERIFY(classeEMensagem([&] { c.CommitTrans(); }).contains("[DBNETLIB]"));
        QVERIFY(!c.InTransaction());
        c.BeginTrans();
        c.RollbackTrans();
        QCOMPARE(amb->primeiroValor(u"SELECT COUNT(*) FROM quadra WHERE cdQuadra = 'PERDIDA'"_s).toInt(), 0);
    }

    // The marks are found by case-sensitive search inside the text: "xx [DBNETLIB] yy" matches in
    // the middle, while "banco de dados indisponível" fails for its small b. A change to the
    // wording of a connection message can therefore stop it from being recognised.
    void erroNaRede_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("rede");
        QTest::newRow("dbnetlib") << "xx [DBNETLIB] yy" << true;
        QTest::newRow("falha") << "Falha de conexão com o servidor" << true;
        QTest::newRow("banco") << "Banco de dados indisponível" << true;
        QTest::newRow("login") << "Login failed for user" << true;
        QTest::newRow("minúsculas") << "banco de dados indisponível" << false;
        QTest::newRow("outro") << "Invalid column name 'x'." << false;
    }
    void erroNaRede() {
        QFETCH(QString, texto);
        QFETCH(bool, rede);
        QCOMPARE(TGeral::ErroNaRede(texto), rede);
    }

    void msgErroEVersao() {
        TGeral &g = amb->criaGeral();
        g.MSG_ERRO(EConvertError("'1a' is not a valid integer value"));
        // The whole text is compared, spelling and bare carriage return included, so a change to
        // the message in the program has to be made here as well.
        QCOMPARE(amb->fakes.mensagens->ultimo(),
                 QString("Erro: EConvertError.\rMenssagem: '1a' is not a valid integer value"));
        QCOMPARE(amb->fakes.mensagens->registros.last().icone, TIconeMsg::Erro);
        QCOMPARE(amb->fakes.mensagens->registros.last().titulo, QString("Varzelonte"));
        // The answer is given before the question, because the fake returns it at once instead of
        // waiting for a click.
        amb->fakes.mensagens->responde(Resultado::Nao);
        QCOMPARE(g.MSG_SIM_NAO("Pergunta?"), Resultado::Nao);
    }

    void versao_data() {
        QTest::addColumn<QList<int>>("partes");
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QStringList>("nn");
        QTest::newRow("1.0.5.6") << QList<int>{1, 0, 5, 6} << "1.0.5.6" << QStringList{"1", "0", "5", "6"};
        // A two-digit part shows that the version is split by parts and not by characters: 10
        // stays "10" in nnVersao3.
        QTest::newRow("1.0.10.2") << QList<int>{1, 0, 10, 2} << "1.0.10.2"
                                  << QStringList{"1", "0", "10", "2"};
    }
    void versao() {
        QFETCH(QList<int>, partes);
        QFETCH(QString, versao);
        QFETCH(QStringList, nn);
        TVersaoPrograma v;
        for (int i = 0; i < 4; ++i)
            v.partes[i] = partes.at(i);
        // Built directly, with no window or login, so the values checked below come from
        // construction alone. The temporary folder must keep its final slash.
        TLocal g(amb->fakes.servicos(), v);
        QCOMPARE(g.Versao, versao);
        QCOMPARE((QStringList{g.nnVersao1, g.nnVersao2, g.nnVersao3, g.nnVersao4}), nn);
        QCOMPARE(g.nmSistema, QString("Varzelonte"));
        QCOMPARE(g.dsSistema, QString("Sistemas de vendas de terrenos"));
        QCOMPARE(g.CorSistema, QColor(139, 125, 96));
        QCOMPARE(g.DataBase, QString("dbVarzelonte"));
        QVERIFY(g.PastaTemporaria.endsWith("/Corporativo/Varzelonte/"));
    }

    // Names are matched with their capital letter, a repeated one takes its last value, and an
    // empty value equals an absent one. The first argument is read like the others: {"Login=a",
    // "prog", "Login=b"} gives "b", and a lone "Filial=3" gives "3".
    void linhaDeComando_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("esperado"); // login, senha, filial, servidor
        QTest::newRow("todos") << QStringList{"prog", "Login=ana", "Senha=x y", "Filial=2", "Servidor=s1"}
                               << QStringList{"ana", "x y", "2", "s1"};
        QTest::newRow("minúscula ignorada")
            << QStringList{"prog", "login=ana"} << QStringList{"", "", "", ""};
        QTest::newRow("vazio") << QStringList{"prog", "Login="} << QStringList{"", "", "", ""};
        QTest::newRow("último vale") << QStringList{"Login=a", "prog", "Login=b"}
                                     << QStringList{"b", "", "", ""};
        QTest::newRow("argv0") << QStringList{"Filial=3"} << QStringList{"", "", "3", ""};
    }
    void linhaDeComando() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, esperado);
        const auto p = TParametrosLinhaComando::le(args);
        QCOMPARE((QStringList{p.Login, p.Senha, p.Filial, p.Servidor}), esperado);
    }

    // An empty branch still reaches the login, as 0. "1a" is not a number, so start-up stops
    // before any login is shown: logins stays 0, the user sees the error and the program is marked
    // as terminated.
    void filialVaziaEhZeroEComLetraEncerra() {
        auto p = criaPrincipal({"prog", "Filial="});
        p->FormCreate();
        QCOMPARE(p->filialRecebida, 0);
        QVERIFY(!TAplicacao::instancia()->Terminated());
        p.reset();
        auto q = criaPrincipal({"prog", "Filial=1a"});
        q->FormCreate();
        QCOMPARE(q->logins, 0);
        QVERIFY(TAplicacao::instancia()->Terminated());
        QVERIFY(amb->fakes.mensagens->ultimo().startsWith("ACONTECEU UM ERRO: \r"));
    }

    void loginRecusadoEncerra() {
        auto p = criaPrincipal();
        p->aceitaLogin = false;
        p->FormCreate();
        QVERIFY(TAplicacao::instancia()->Terminated());
        QVERIFY(!p->isVisible());
    }

    void aposLoginRotulosStatusRelogioEBoasVindas() {
        auto p = criaPrincipal({"prog", "Login=demo", "Senha=segredo"});
        // Fixed before FormCreate(), because the login inside it reads the server's time to set
        // the local clock.
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
        p->FormCreate();
        QVERIFY(!TAplicacao::instancia()->Terminated());
        QCOMPARE(p->lblUsuario->text(), QString("DEMO"));
        QCOMPARE(p->lblNomeUsuario->text(), QString("Usuário de Demonstração"));
        QCOMPARE(p->Painel[1]->text(), QString("Versão: ") + Geral->Versao);
        QCOMPARE(p->Painel[2]->text(), QString("Servidor de Testes"));
        // The password from the command line must not stay in the window once the login has used
        // it.
        QVERIFY(p->ParametroSenha.isEmpty());
        // The clock takes the server's time with the local milliseconds.
        QCOMPARE(amb->fakes.relogio->definidos.size(), 1);
        // The server supplies 07:08:09 and the fake local clock the 678 milliseconds, giving
        // 07:08:09.678.
        QCOMPARE(amb->fakes.relogio->definidos.first(), QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 678)));
        QCOMPARE(p->boasVindas, 1);
        // After login the main connection serves the program database.
        QCOMPARE(amb->dm().ADOConnectionVarzelonte.Database(), QString("dbVarzelonte"));
        // The same version noted in the settings suppresses the release notes.
        Geral->Ini->WriteString("Varzelonte", "MensagemUltimaVersao", Geral->Versao);
        // Logs in again with the version already noted, so boasVindas stays at the 1 left by the
        // first login.
        p->FazerLoginClick();
        QCOMPARE(p->boasVindas, 1);
        QCOMPARE(p->Painel[2]->text(), QString("Servidor de Testes")); // a second login, the same text
        p->show();
        QCOMPARE(p->windowTitle(), QString("Varzelonte - Versão ") + Geral->Versao);
        QCOMPARE(p->Painel[2]->text(), QString("Servidor de Testes"));
    }

    void fecharPerguntaERecusaComJanelasAbertas() {
        auto p = criaPrincipal();
        p->FormCreate();
        p->show();
        auto *filha = new TfrmSimples;
        filha->setWindowTitle("Filha");
        filha->ShowChild(p->Area());
        // With a child open, closing is refused outright, before the question about leaving is
        // asked.
        QVERIFY(!p->Close());
        QCOMPARE(amb->fakes.mensagens->ultimo(), QString("Feche todas as janelas primeiro."));
        QTest::keyClick(p.get(), Qt::Key_F2);
        QCOMPARE(amb->fakes.mensagens->ultimo(), QString("Feche todas as janelas antes de Fazer Login."));
        // Still the single login made by FormCreate(): F2 was refused before reaching MostraLogin.
        QCOMPARE(p->logins, 1);
        p->FecharTodasClick();
        QCOMPARE(p->QtdJanelasFilhas(), 0);
        // The answer matters only now that no child is left, since only then does Close() ask. No
        // keeps the window open and Yes, further down, lets it go.
        amb->fakes.mensagens->responde(Resultado::Nao);
        QVERIFY(!p->Close());
        QCOMPARE(amb->fakes.mensagens->ultimo(), QString("Deseja realmente sair do programa?"));
        QVERIFY(p->isVisible());
        QTest::keyClick(p.get(), Qt::Key_Escape); // Esc does not close the main window
        QVERIFY(p->isVisible());
        amb->fakes.mensagens->responde(Resultado::Sim);
        QVERIFY(p->Close());
    }

    void reiniciarNaoPassaSenha() {
        auto p = criaPrincipal({"prog", "Login=demo", "Senha=segredo", "Filial=1"});
        p->FormCreate();
        amb->fakes.mensagens->responde(Resultado::Sim);
        p->ReiniciarProgra2Click();
        QCOMPARE(amb->fakes.processos->chamadas.size(), 1);
        // Only the login name is handed to the new process. The password would be readable in its
        // command line, and the branch is left out too. The list is compared whole, so any extra
        // argument fails the test.
        QCOMPARE(amb->fakes.processos->chamadas.first().second, QStringList{"Login=demo"});
        QVERIFY(TAplicacao::instancia()->Terminated());
    }

    // A refusal with its reason (a procedure's, a key's) reaches the user as it stands, never as the
    // "Chave Externa" support form.
    void recusaComMotivoNaoEhChaveExterna() {
        amb->conecta(u"dbVarzelonte"_s);
        // Both start with an empty text and are filled by the catches below, so they can be
        // handled once the window exists. If either statement failed to throw, the empty text
        // would not match the expected message and the test would fail.
        EOleException procedimento{QString()}, chave{QString()};
        try {
            TProcedimento sp(&DM->ADOConnectionVarzelonte, u"SPDtbgFatura2"_s);
            sp.set(u"@idFatura"_s, 999999);
            sp.ExecProc();
        } catch (const EOleException &e) {
            procedimento = e;
        }
        try {
            // No quadra has the number 999999, so the foreign key refuses the row. The message
            // expected later names that number, which shows that the refusal was turned into words
            // for the user.
            DM->ADOConnectionVarzelonte.Executar(
                u"INSERT INTO lote (cdLote, idQuadra) VALUES (:cdLote, :idQuadra)"_s,
                {{u"cdLote"_s, u"x"_s}, {u"idQuadra"_s, 999999}});
        } catch (const EOleException &e) {
            chave = e;
        }
        auto p = criaPrincipal();
        p->FormCreate();
        bool formulario = false;
        // Notes any error form that opens during the two AppException() calls. Checking the
        // message box alone would not show that a form had appeared as well.
        TVigiaErro vigia([&](TfrmErro *) { formulario = true; });
        p->AppException(procedimento);
        QCOMPARE(amb->fakes.mensagens->ultimo(), QString("Fatura 999999 não encontrada."));
        p->AppException(chave);
        QCOMPARE(amb->fakes.mensagens->ultimo(),
                 QString("A quadra (nº 999999) não existe mais: outro usuário a excluiu. Nada foi gravado."));
        QVERIFY(!formulario);
    }

    void appExceptionQuatroDestinos() {
        auto p = criaPrincipal();
        p->FormCreate();
        // A provider error with "Invalid column": the query error window, closable with Esc.
        QString titulo, texto;
        // Each call to naProximaModal serves one window, so it is repeated before every
        // AppException() that opens a form. It must also close the form, or AppException() would
        // not return.
        naProximaModal([&](QWidget *w) {
            auto *e = w->findChild<TfrmErro *>();
            titulo = e->Label2->text();
            texto = e->Label1->text();
            QTest::keyClick(e, Qt::Key_Escape);
        });
        // Class and text decide together: a provider error that speaks of an invalid column is a
        // query error, and the REFERENCE conflict further down, of the same class, goes to "Chave
        // Externa".
        p->AppException(EOleException("Invalid column name 'x'."));
        QCOMPARE(titulo, QString("Erro na Consulta"));
        QCOMPARE(texto, QString("Entre em contato com o suporte!"));
        // Another provider error: "Chave Externa".
        naProximaModal([&](QWidget *w) {
            titulo = w->findChild<TfrmErro *>()->Label2->text();
            QTest::keyClick(w->findChild<TfrmErro *>(), Qt::Key_Escape);
        });
        p->AppException(EOleException("The statement conflicted with the REFERENCE constraint."));
        QCOMPARE(titulo, QString("Chave Externa"));
        // Not a provider error: a message box.
        p->AppException(EConvertError("'x' is not a valid integer value"));
        QCOMPARE(amb->fakes.mensagens->ultimo(),
                 QString("ACONTECEU UM ERRO: \r'x' is not a valid integer value"));
        QCOMPARE(amb->fakes.mensagens->registros.last().icone, TIconeMsg::Erro);
        // A lost connection, whatever the class: the reconnection window, then the user learns that
        // the operation did not finish.
        TVigiaErro vigia([&](TfrmErro *e) { titulo = e->Label2->text(); });
        const qsizetype antes = amb->fakes.mensagens->registros.size();
        // A plain Exception, so only the "[DBNETLIB]" in its text marks it as a lost connection.
        // That test has to come before the choice by class, or this would end as an ordinary
        // message box.
        p->AppException(Exception("x [DBNETLIB] y"));
        QCOMPARE(titulo, QString("Sem Conexão"));
        // The main window must take input again once the reconnection is over.
        QVERIFY(p->isEnabled());
        QCOMPARE(amb->fakes.mensagens->registros.size(), antes + 1);
        QCOMPARE(amb->fakes.mensagens->ultimo(), TGeral::MsgConexaoPerdidaNaOperacao);
    }

    // The handler repairs the connection that was lost: the corporate one, not the main one.
    void manipuladorReconectaAConexaoPerdida() {
        auto p = criaPrincipal();
        p->FormCreate();
        TConexaoBD &corporativa = amb->dm().ADOConnection1;
        TConexaoBD &principal = amb->dm().ADOConnectionVarzelonte;
        QVERIFY(principal.Connected());
        amb->perdeConexao(corporativa);
        // Connected() alone would still be true if the main connection had been closed and opened
        // again; counting its disconnections rules that out.
        QSignalSpy principalCaiu(&principal, &TConexaoBD::desconectada);
        QString titulo;
        TVigiaErro vigia([&](TfrmErro *e) { titulo = e->Label2->text(); });
        try {
            TConsulta q(&corporativa, "SELECT COUNT(*) AS n FROM dbCorporativo.segUsuario");
            // Opened directly and not through AbreConexao(), which would repair the connection
            // itself and leave nothing for the handler to do.
            q.Open();
            QFAIL("a consulta numa conexão fechada abriu");
        } catch (const Exception &e) {
            p->AppException(e);
        }
        QCOMPARE(titulo, QString("Sem Conexão"));
        QVERIFY(corporativa.Connected());
        QVERIFY(principal.Connected());
        QCOMPARE(principalCaiu.count(), 0);
    }

    // A condition the user can act on (a full disk, a damaged file) is shown in its own words.
    void errosParaOUsuarioMostradosComoSao() {
        auto p = criaPrincipal();
        p->FormCreate();
        TConexaoBD &c = amb->dm().ADOConnectionVarzelonte;
        const bool pg = amb->postgresql();
        c.Executar(pg ? u"SET default_transaction_read_only = on"_s : u"PRAGMA query_only = 1"_s);
        try {
            c.Executar("INSERT INTO quadra (cdQuadra) VALUES ('Z')");
            QFAIL("gravou num banco somente leitura");
        } catch (const Exception &e) {
            p->AppException(e);
        }
        // Undone before the checks, because the second half needs a writable session: otherwise
        // its INSERT would fail as read-only and never reach the trigger.
        c.Executar(pg ? u"SET default_transaction_read_only = off"_s : u"PRAGMA query_only = 0"_s);
        QVERIFY2(amb->fakes.mensagens->ultimo().startsWith(
                     pg ? u"O servidor de banco de dados não aceita gravação"_s
                        : u"Os arquivos do servidor não aceitam gravação"_s),
                 qPrintable(amb->fakes.mensagens->ultimo()));
        QCOMPARE(amb->fakes.mensagens->registros.last().icone, TIconeMsg::Erro);
        QCOMPARE(amb->primeiroValor(u"SELECT COUNT(*) FROM quadra WHERE cdQuadra = 'Z'"_s).toInt(), 0);
        // What follows depends on a PL/pgSQL trigger, so the embedded server is done here.
        if (!pg)
            return;
        // A full disk on the server, in the server's own code for it.
        amb->script(u"dbVarzelonte"_s,
                    u"CREATE FUNCTION fnTesteDisco() RETURNS trigger LANGUAGE plpgsql AS "
                    "$$ BEGIN RAISE EXCEPTION 'could not extend file' USING ERRCODE = 'disk_full'; END $$; "
                    "CREATE TRIGGER trTesteDisco BEFORE INSERT ON quadra "
                    "FOR EACH ROW EXECUTE FUNCTION fnTesteDisco()"_s);
        try {
            // The trigger's own text, 'could not extend file', is not what the user is expected to
            // see. The message checked below can thus only come from the error code, so it does
            // not depend on the server's wording or language.
            c.Executar("INSERT INTO quadra (cdQuadra) VALUES ('Z')");
            QFAIL("gravou num disco cheio");
        } catch (const Exception &e) {
            p->AppException(e);
        }
        QVERIFY2(amb->fakes.mensagens->ultimo().startsWith(u"O disco do servidor está cheio"_s),
                 qPrintable(amb->fakes.mensagens->ultimo()));
        QCOMPARE(amb->fakes.mensagens->registros.last().icone, TIconeMsg::Erro);
    }

    void excecaoDeUmEventoChegaAoManipulador() {
        auto p = criaPrincipal();
        p->FormCreate();
        class TBotaoQueFalha : public QWidget {
        protected:
            void mousePressEvent(QMouseEvent *) override { throw EConvertError("falhou no clique"); }
        } botao;
        botao.show();
        // The throw happens inside Qt's event delivery and this test has no try block, so the
        // program must catch it on the way and pass it to the window's handler; an exception that
        // escaped would end the test here.
        QTest::mouseClick(&botao, Qt::LeftButton);
        QCOMPARE(amb->fakes.mensagens->ultimo(), QString("ACONTECEU UM ERRO: \rfalhou no clique"));
        // The silent abort shows nothing.
        const int antes = amb->fakes.mensagens->registros.size();
        Guard([] { throw EAbort(); });
        QCOMPARE(amb->fakes.mensagens->registros.size(), antes);
    }

    // Before a window takes the handler, an error goes to the reserve (in the tests: a failure of the
    // test, never a box that waits offscreen for an answer); the window's handler, once set, comes first.
    void excecaoSemManipuladorVaiParaAReserva() {
        TAplicacao *app = TAplicacao::instancia();
        QStringList vistas;
        app->setReserva([&](const Exception &e) { vistas << u"reserva: "_s + e.Message(); });
        // The reserve set above holds a reference to the local `vistas`. The guard puts the tests'
        // own reserve back on every way out, including a failed comparison, so it is not called
        // after the list is gone. The window handler set below is cleared by cleanup().
        const auto restaura = qScopeGuard([app] { app->setReserva(falhaPorExcecaoNaoTratada); });
        Guard([] { throw EConvertError(u"sem janela"_s); });
        Guard([] { throw EAbort(); });
        app->setOnException([&](const Exception &e) { vistas << u"janela: "_s + e.Message(); });
        Guard([] { throw EConvertError(u"com janela"_s); });
        // Four calls leave two entries: both EAbort and the reserve's share of the last error are
        // absent, since the handler replaces the reserve instead of adding to it.
        QCOMPARE(vistas, (QStringList{u"reserva: sem janela"_s, u"janela: com janela"_s}));
    }

    // The start-up failure dialog: the server's reason right under its first line, not after the
    // provider's text about a SQL Server.
    void falhaAoIniciarDizOMotivo_data() {
        QTest::addColumn<QString>("servidor"); // %1: a port nobody listens on, %2: a missing folder
        QTest::addColumn<QString>("motivo");
        QTest::newRow("servidor embutido: pasta ausente")
            << u"%2"_s << u"A pasta do servidor %2 não existe."_s;
        QTest::newRow("PostgreSQL desligado")
            << u"postgresql://127.0.0.1:%1/varzelonte"_s
            << u"Nenhum servidor atende em 127.0.0.1, porta %1: ele está desligado ou o endereço está errado."_s;
    }
    void falhaAoIniciarDizOMotivo() {
        QFETCH(QString, servidor);
        QFETCH(QString, motivo);
        quint16 porta = 0;
        {
            QTcpServer livre;
            // Port 0 asks the system for any free port. The inner block then closes the listener,
            // leaving a number that was free a moment ago and where nobody answers.
            QVERIFY(livre.listen(QHostAddress::LocalHost, 0));
            porta = livre.serverPort();
        }
        QTemporaryDir dir;
        // The temporary folder exists but this entry in it is never created, so only the last part
        // of the path is missing.
        const QString ausente = dir.filePath(u"Servidor"_s);
        // Takes the text by value because replace() changes it in place. The same function fills
        // both the server address and the expected reason, which keeps port and folder equal in
        // the two.
        const auto preenche = [&](QString t) {
            return t.replace(u"%1"_s, QString::number(porta)).replace(u"%2"_s, ausente);
        };
        TConfiguracao c;
        c.ServidorPadrao = preenche(servidor);
        QString texto;
        try {
            // The constructor itself connects, so the failure arrives as an exception. If it
            // succeeded, `texto` would stay empty and the comparison would fail.
            TDM dm(c);
        } catch (const Exception &e) {
            texto = TDM::TextoFalhaConexao(u"Não foi possível conectar ao banco de dados corporativo."_s,
                                           e.Message());
        }
        // Compared whole: after the first line and one line break comes the reason and nothing
        // else, so any provider text left over would fail the test.
        QCOMPARE(texto, u"Não foi possível conectar ao banco de dados corporativo.\n"_s + preenche(motivo));
    }
};

VZ_TEST_MAIN(TstFundacao)
#include "tst_fundacao.moc"

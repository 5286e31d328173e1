// The login: password hash, the verification with its messages and database effects, and the login
// window (connection entries, branches, pictures, keyboard, automatic login).

#include "ApoioLogin.h"
#include "Criptografia.h"
#include "Erros.h"
#include "Fixtures.h"
#include "Local.h"
#include "ufrmAlteraSenha.h"
#include "ufrmLogin.h"
#include "ufrmPrincipal.h"

#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace ApoioLogin;

namespace {
// The instant every test runs at: init fixes the server clock to it. The literals "2025-06-10
// 09:30:00", the dates just before and after that day and the one-year password expiry are worked
// out from it, so changing it means changing them too.
const QDateTime Agora(QDate(2025, 6, 10), QTime(9, 30, 0));

// Encodes a solid 8x8 picture in memory. PNG is lossless, so a test can decode it again and
// compare a single pixel with the exact colour passed in. The buffer writes straight into the byte
// array, which is therefore declared before it.
QByteArray png(const QColor &cor) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(cor);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// Counts how often a named widget is shown.
class TContaExibicao : public QObject {
public:
    // The filter sits on the application object, so it sees events for widgets that do not exist
    // yet. Create the counter before the window under test, or its first showing is missed. Qt
    // drops the filter when this object is destroyed.
    explicit TContaExibicao(QString nome) : m_nome(std::move(nome)) { qApp->installEventFilter(this); }
    // Show events seen so far for the watched name; a widget hidden and shown again counts twice.
    int vezes = 0;

protected:
    // Compares by object name because the test has no pointer to a widget created deep inside the
    // program.
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Show && o->objectName() == m_nome)
            ++vezes;
        // False lets the event go on to its receiver; true would swallow it and change the
        // behaviour being watched.
        return false;
    }

private:
    QString m_nome;
};
} // namespace

// Tests at three levels: Fazer_Login called directly, the login window driven on its own, and the
// main window starting the login from its arguments. Each test gets a fresh environment from init,
// changes the tables by script where its case needs it, and only then connects or opens a window.
// Afterwards it checks the state in Geral, the messages recorded by the fakes and the rows read
// back from the database.
class TstLogin : public QObject {
    Q_OBJECT
    std::unique_ptr<TAmbienteTeste> amb;
    // How often the wait callback ran. The window calls it when it connects, so the count also
    // shows how many connection attempts were made.
    int esperas = 0;

    // The reference points into the current environment and dies with it in cleanup, so do not
    // keep it beyond one test.
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    // Stands in for the window's wait: it ignores the duration and only counts, so no test sleeps.
    // It captures the test object, which outlives the windows that hold the callback.
    TfrmLogin::TEspera espera() {
        return [this](int) { ++esperas; };
    }
    // A login window shown on its own (not modal) after its activation ran.
    std::unique_ptr<TfrmLogin> abreJanela() {
        auto frm = std::make_unique<TfrmLogin>(espera());
        frm->show();
        // Activation arrives through the event loop. Without this turn the caller would look at a
        // window that has not yet connected or shown its login fields.
        QCoreApplication::processEvents();
        return frm;
    }
    // Types a login and leaves the field, as a user does.
    void digitaLogin(TfrmLogin &frm, const QString &login) {
        // The enter and exit handlers are called directly because focus changes are not reliable
        // while the window is inactive. Enter must come before the text changes: leaving the field
        // with the same text it was entered with does not reload the branches, as
        // saidaDoLoginSemMudanca checks.
        frm.edtLogin->setFocus();
        frm.edtLoginEnter();
        frm.edtLogin->setText(login);
        frm.edtLoginExit();
    }

private slots:
    // Runs before every test and every data row. The ini is cleared first so that no connection
    // entry of an earlier test is read, then the environment and Geral are built, and the clock is
    // fixed before anything can ask for the time.
    void init() {
        limpaConfigIni();
        amb = std::make_unique<TAmbienteTeste>(true);
        amb->criaGeral();
        amb->dm().Servidor().fixaRelogio(Agora);
        // The terminated flag belongs to the one application object and survives a test; left set,
        // it would spoil the next check of Terminated().
        TAplicacao::instancia()->limpaTerminado();
        esperas = 0;
    }
    void cleanup() {
        // The exception handler and the terminated flag live in the application object, which
        // outlasts the environment. They are reset while the environment still exists, so nothing
        // of this test is left behind when it is destroyed.
        TAplicacao::instancia()->setOnException({});
        TAplicacao::instancia()->limpaTerminado();
        amb.reset();
    }

    // ---- Hash

    void hash_data() {
        // The first two rows hold literal digests and pin the algorithm. The rows after them
        // compare with the hash of an ASCII text, so they check only how characters are converted
        // before hashing.
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("vazia") << ""
                               << "D41D8CD98F00B204E9800998ECF8427E";
        QTest::newRow("abc") << "abc"
                             << "900150983CD24FB0D6963F7D28E17F72";
        // Every character above 127 is one "?", a character outside the BMP two.
        QTest::newRow("acentos") << "sénhã" << GerarHashMD5("s?nh?");
        QTest::newRow("fora do BMP") << QString::fromUtf8("a\xF0\x9F\x98\x80") << GerarHashMD5("a??");
    }
    void hash() {
        QFETCH(QString, senha);
        QFETCH(QString, esperado);
        const QString h = GerarHashMD5(senha);
        QCOMPARE(h, esperado);
        // An MD5 digest has 16 bytes, written as two hexadecimal digits each.
        QCOMPARE(h.size(), 32);
        // Upper case is part of the result: the hash is stored and compared as text elsewhere in
        // these tests.
        QCOMPARE(h, h.toUpper());
    }

    // ---- Verification

    void fazerLogin_data() {
        // "corp" and "folha" are scripts run on dbCorporativo and dbFolha before the login; an
        // empty one is skipped. A message ending in two carriage returns is compared as a prefix,
        // since the text after it comes from the database engine. The icon is not looked at when
        // no message is expected, hence the -1.
        QTest::addColumn<QString>("corp");
        QTest::addColumn<QString>("folha");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<bool>("admitido");
        QTest::addColumn<QString>("mensagem"); // last message; empty = none
        QTest::addColumn<int>("icone");
        const int info = int(TIconeMsg::Informacao), erro = int(TIconeMsg::Erro);
        // The %1 takes the date on which the user was deactivated, as day/month/year. The text is
        // compared whole, so it has to match the program's message character by character.
        const QString desativado =
            "USUÁRIO 'DEMO' DESATIVADO A PARTIR DO DIA %1\r\rSem premissão para acessar o programa.";
        // An empty login or an empty password is refused silently here; the prompts for them
        // belong to the window, see entrarRecusas.
        QTest::newRow("login vazio") << ""
                                     << ""
                                     << ""
                                     << "senha123" << false << "" << -1;
        QTest::newRow("senha vazia") << ""
                                     << ""
                                     << "demo"
                                     << "" << false << "" << -1;
        // The user table is emptied last, after the tables that go with it, an order that also
        // holds where foreign keys point at it. This is the one row after which the application
        // must be marked as terminated.
        QTest::newRow("sem usuários")
            << "DELETE FROM segUsuarioZavur; DELETE FROM segVisibilidadeFilial; DELETE FROM segUsuario;"
            << ""
            << "demo"
            << "senha123" << false
            << "AINDA NÃO EXISTEM USUÁRIOS CADASTRADOS NO SISTEMA!\r\rO programa será encerrado." << info;
        QTest::newRow("não cadastrado")
            << ""
            << ""
            << "fulano"
            << "x" << false << "USUÁRIO 'FULANO' NÃO CADASTRADO NO SISTEMA DE SEGURANÇA!" << erro;
        // The message raises only a to z, so the "ã" stays as typed: "joão" becomes "JOãO". The
        // search itself folds accented letters as well, as the row "acentuado em outra caixa"
        // shows.
        QTest::newRow("maiúsculas só a-z")
            << ""
            << ""
            << "joão"
            << "x" << false << "USUÁRIO 'JOãO' NÃO CADASTRADO NO SISTEMA DE SEGURANÇA!" << erro;
        // The user row still exists, but without its person row the login counts as unknown and
        // gets the same message.
        QTest::newRow("sem pessoa física")
            << "DELETE FROM tbgPessoaFisica WHERE idPessoa = 1"
            << ""
            << "demo"
            << "senha123" << false << "USUÁRIO 'DEMO' NÃO CADASTRADO NO SISTEMA DE SEGURANÇA!" << erro;
        QTest::newRow("senha errada") << ""
                                      << ""
                                      << "demo"
                                      << "senha124" << false << "Senha incorreta! Tente novamente." << erro;
        // A NULL password matches nothing. It is reported like a wrong one and does not let the
        // user in.
        QTest::newRow("sem senha gravada")
            << "UPDATE segUsuario SET dsSenha = NULL WHERE idPessoa = 1"
            << ""
            << "demo"
            << "senha123" << false << "Senha incorreta! Tente novamente." << erro;
        // The deactivation time equals the clock to the second, and the user is already refused:
        // the limit is inclusive.
        QTest::newRow("desativado neste segundo")
            << "UPDATE segUsuario SET dtInativo = '2025-06-10 09:30:00' WHERE idPessoa = 1"
            << ""
            << "demo"
            << "senha123" << false << desativado.arg("10/06/2025") << erro;
        // A deactivation date still in the future does not block the login.
        QTest::newRow("desativado amanhã")
            << "UPDATE segUsuario SET dtInativo = '2025-06-11 00:00:00' WHERE idPessoa = 1"
            << ""
            << "demo"
            << "senha123" << true << "" << -1;
        // An open vacation (flInativo 0) of employee 1; %1 is its last day. Used with a user
        // deactivated on the day the vacation began.
        const QString ferias =
            "INSERT INTO folFerias (idFerias, idFuncionario, dtInicioFerias, dtFimFerias, flInativo) "
            "VALUES (7, 1, '2025-05-01', '%1', 0)";
        // The last day counts as over: with the clock on 10 June and the end on 10 June, the
        // deactivated user is admitted. One day more, in the next row, and the login is refused.
        QTest::newRow("férias terminam hoje")
            << "UPDATE segUsuario SET dtInativo = '2025-05-01 00:00:00' WHERE idPessoa = 1"
            << ferias.arg("2025-06-10") << "demo"
            << "senha123" << true << "" << -1;
        // The message carries the user's deactivation date, 01/05/2025, and not the end of the
        // vacation.
        QTest::newRow("férias terminam amanhã")
            << "UPDATE segUsuario SET dtInativo = '2025-05-01 00:00:00' WHERE idPessoa = 1"
            << ferias.arg("2025-06-11") << "demo"
            << "senha123" << false << desativado.arg("01/05/2025") << erro;
        // Hashes are compared without regard to case, although GerarHashMD5 returns upper case.
        QTest::newRow("hash gravado em minúsculas")
            << "UPDATE segUsuario SET dsSenha = lower(dsSenha) WHERE idPessoa = 1"
            << ""
            << "demo"
            << "senha123" << true << "" << -1;
        // Case and trailing blanks are ignored in the login; a later row has a leading blank as
        // well.
        QTest::newRow("login sem caixa e brancos") << ""
                                                   << ""
                                                   << "DeMo  "
                                                   << "senha123" << true << "" << -1;
        // The login key decides on both servers: case folded for every letter, accents kept.
        QTest::newRow("acentuado em outra caixa")
            << "UPDATE segUsuario SET nmLogin = 'joão' WHERE idPessoa = 1"
            << ""
            << " JOÃO"
            << "senha123" << true << "" << -1;
        QTest::newRow("sem o acento é outro login")
            << "UPDATE segUsuario SET nmLogin = 'joão' WHERE idPessoa = 1"
            << ""
            << "joao"
            << "senha123" << false << "USUÁRIO 'JOAO' NÃO CADASTRADO NO SISTEMA DE SEGURANÇA!" << erro;
        // The missing table makes the user query fail. The login must turn that into a message and
        // a refusal instead of letting the exception out.
        QTest::newRow("erro inesperado")
            << "DROP TABLE tbgPessoaFisica"
            << ""
            << "demo"
            << "senha123" << false << "ACONTECEU UM ERRO INESPERADO. Mensagem de erro:\r\r" << erro;
    }
    // Runs one row: applies the scripts, connects, logs in, then compares the return value,
    // Logado, the message with its icon, and the terminated flag.
    void fazerLogin() {
        QFETCH(QString, corp);
        QFETCH(QString, folha);
        QFETCH(QString, login);
        QFETCH(QString, senha);
        QFETCH(bool, admitido);
        QFETCH(QString, mensagem);
        QFETCH(int, icone);
        // The server keeps the views that read a table; the case wants the table gone all the same.
        if (amb->postgresql() && corp.startsWith("DROP TABLE"))
            corp += " CASCADE";
        if (!corp.isEmpty())
            amb->script("dbCorporativo", corp);
        if (!folha.isEmpty())
            amb->script("dbFolha", folha);
        // Connects only after the scripts, so the login meets the tables in the state the row
        // describes.
        conectaPrincipal(*amb);
        QCOMPARE(Geral->Fazer_Login(login, senha), admitido);
        // The return value and the state kept in Geral must agree; the rest of the program reads
        // the second.
        QCOMPARE(Geral->Logado, admitido);
        if (mensagem.isEmpty()) {
            QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        } else {
            // Exactly one message: a refusal must not be reported twice.
            QCOMPARE(msgs().registros.size(), 1);
            // Besides the fixed beginning, something must follow it, so an error message without
            // its detail fails.
            if (mensagem.endsWith("\r\r"))
                QVERIFY2(msgs().ultimo().startsWith(mensagem) && msgs().ultimo().size() > mensagem.size(),
                         qPrintable(msgs().ultimo()));
            else
                QCOMPARE(msgs().ultimo(), mensagem);
            QCOMPARE(int(msgs().registros.last().icone), icone);
        }
        // Only an empty user table ends the program. After the other refusals the user can try
        // again.
        QCOMPARE(TAplicacao::instancia()->Terminated(), mensagem.startsWith("AINDA"));
    }

    // A successful login fills the session fields in Geral from the tables. The values are those
    // of the demonstration user in the test data.
    void fazerLoginPreencheCampos() {
        conectaPrincipal(*amb);
        QVERIFY(Geral->Fazer_Login("demo", "senha123"));
        QCOMPARE(Geral->nmLogin, QString("demo"));
        QCOMPARE(Geral->dsSenha, GerarHashMD5("senha123")); // the hash, never the password
        QCOMPARE(Geral->idUsuario, 1);
        QCOMPARE(Geral->idUsuarioCorporativo, 1);
        QCOMPARE(Geral->Nome, QString("Usuário de Demonstração"));
        QCOMPARE(Geral->idFilialUsuario, 1);
        QCOMPARE(Geral->idLocal, 1);
        QCOMPARE(Geral->nmFilial, QString("MATRIZ - CENTRO"));
        QCOMPARE(Geral->CPF, QString("529.982.247-25"));
        QCOMPARE(Geral->idFuncionarioLogado, 1);
        QCOMPARE(Geral->cdCNPJL, QString("00.000.000/0000-00"));
        // The session takes its time from the server clock fixed in init and not from the machine,
        // otherwise this equality could not hold.
        QCOMPARE(Geral->dtServidor, Agora);
        // Success stamps the last access and leaves the failed-attempt column NULL;
        // tentativaFalhaRegistrada checks the reverse.
        QCOMPARE(valor(*amb, "SELECT dtUltimoAcesso FROM segUsuario WHERE idPessoa = 1").toString(),
                 QString("2025-06-10 09:30:00"));
        QVERIFY(valor(*amb, "SELECT dtTentativaLogin FROM segUsuario WHERE idPessoa = 1").isNull());
    }

    // Two ways to fail with a known user: a wrong password, and the right password on a
    // deactivated account. Both must leave the same trace.
    void tentativaFalhaRegistrada_data() {
        QTest::addColumn<QString>("corp");
        QTest::addColumn<QString>("senha");
        QTest::newRow("senha errada") << ""
                                      << "outra";
        QTest::newRow("desativado")
            << "UPDATE segUsuario SET dtInativo = '2025-01-01 00:00:00' WHERE idPessoa = 1"
            << "senha123";
    }
    void tentativaFalhaRegistrada() {
        QFETCH(QString, corp);
        QFETCH(QString, senha);
        if (!corp.isEmpty())
            amb->script("dbCorporativo", corp);
        conectaPrincipal(*amb);
        QVERIFY(!Geral->Fazer_Login("demo", senha));
        // The failed attempt is stamped with the server time, while the last access stays NULL, so
        // the two columns never both change in one attempt here.
        QCOMPARE(valor(*amb, "SELECT dtTentativaLogin FROM segUsuario WHERE idPessoa = 1").toString(),
                 QString("2025-06-10 09:30:00"));
        QVERIFY(valor(*amb, "SELECT dtUltimoAcesso FROM segUsuario WHERE idPessoa = 1").isNull());
    }

    // The limit from both sides with the clock on 10 June: an end on the 9th or 10th reactivates
    // the user, an end on the 11th does not.
    void feriasReativacao_data() {
        QTest::addColumn<QString>("fim");
        QTest::addColumn<bool>("reativado");
        QTest::newRow("terminou hoje") << "2025-06-10" << true;
        QTest::newRow("terminou ontem") << "2025-06-09" << true;
        QTest::newRow("termina amanhã") << "2025-06-11" << false;
    }
    // Reactivation touches two databases: it clears dtInativo of the user and sets flInativo of
    // the vacation. With the vacation still running, both stay as the scripts left them and the
    // login is refused.
    void feriasReativacao() {
        QFETCH(QString, fim);
        QFETCH(bool, reativado);
        amb->script("dbCorporativo",
                    "UPDATE segUsuario SET dtInativo = '2025-05-01 00:00:00' WHERE idPessoa = 1");
        amb->script("dbFolha",
                    "INSERT INTO folFerias (idFerias, idFuncionario, dtInicioFerias, dtFimFerias, flInativo) "
                    "VALUES (7, 1, '2025-05-01', '" +
                        fim + "', 0)");
        conectaPrincipal(*amb);
        QCOMPARE(Geral->Fazer_Login("demo", "senha123"), reativado);
        QCOMPARE(valor(*amb, "SELECT dtInativo FROM segUsuario WHERE idPessoa = 1").isNull(), reativado);
        // Reads the payroll table over the corporate connection, so the database name has to be
        // written in front of the table.
        TConsulta f(&amb->dm().ADOConnection1, "SELECT flInativo FROM dbFolha.folFerias WHERE idFerias = 7");
        f.Open();
        QCOMPARE(f.FieldByName("flInativo").AsInteger(), reativado ? 1 : 0);
    }

    // The end of a vacation is written whole or not at all: a failure on either row leaves both.
    void feriasReativacaoTudoOuNada_data() {
        // One row for each of the two updates. Whichever update runs first, one of the cases fails
        // after the other write was already made, and that is where a missing rollback would show.
        QTest::addColumn<QString>("banco");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("coluna");
        QTest::newRow("férias") << "dbFolha"
                                << "folFerias"
                                << "flInativo";
        QTest::newRow("usuário") << "dbCorporativo"
                                 << "segUsuario"
                                 << "dtInativo";
    }
    // The vacation ended the day before the clock, so the login does try to reactivate the user. A
    // trigger on the column under test then raises an error, and both rows are read back to see
    // that neither has changed.
    void feriasReativacaoTudoOuNada() {
        QFETCH(QString, banco);
        QFETCH(QString, tabela);
        QFETCH(QString, coluna);
        amb->script("dbCorporativo",
                    "UPDATE segUsuario SET dtInativo = '2025-05-01 00:00:00' WHERE idPessoa = 1");
        amb->script("dbFolha", "INSERT INTO folFerias (idFerias, idFuncionario, dtInicioFerias, dtFimFerias, "
                               "flInativo) VALUES (7, 1, '2025-05-01', '2025-06-09', 0)");
        // The row refuses the change (a trigger, in each engine's own words).
        amb->script(banco, amb->postgresql()
                               ? QString("CREATE FUNCTION recusa() RETURNS trigger LANGUAGE plpgsql AS "
                                         "$$ BEGIN RAISE EXCEPTION 'recusado'; END $$; "
                                         "CREATE TRIGGER trRecusa BEFORE UPDATE OF %2 ON %1 "
                                         "FOR EACH ROW EXECUTE FUNCTION recusa()")
                                     .arg(tabela, coluna)
                               : QString("CREATE TRIGGER %3.trRecusa BEFORE UPDATE OF %2 ON %1 "
                                         "BEGIN SELECT RAISE(ABORT, 'recusado'); END")
                                     .arg(tabela, coluna, banco));
        conectaPrincipal(*amb);
        QVERIFY(!Geral->Fazer_Login("demo", "senha123"));
        // The trigger's error must reach the user as a message; without this check the login could
        // have been refused for some other reason and the untouched rows would prove nothing.
        QVERIFY2(msgs().ultimo().startsWith("ACONTECEU UM ERRO INESPERADO."), qPrintable(msgs().ultimo()));
        QCOMPARE(valor(*amb, "SELECT dtInativo FROM segUsuario WHERE idPessoa = 1").toString(),
                 QString("2025-05-01 00:00:00"));
        TConsulta f(&amb->dm().ADOConnection1, "SELECT flInativo FROM dbFolha.folFerias WHERE idFerias = 7");
        f.Open();
        QCOMPARE(f.FieldByName("flInativo").AsInteger(), 0);
    }

    // The chosen branch is stored only once the password matches.
    void filialSoComSenhaCerta() {
        // The third argument is the branch asked for. The demonstration user starts with branch 1
        // and each attempt asks for 2, so a write made too early shows up as a 2.
        conectaPrincipal(*amb);
        QVERIFY(!Geral->Fazer_Login("demo", "errada", 2));
        QCOMPARE(valor(*amb, "SELECT idFilial FROM segUsuario WHERE idPessoa = 1").toInt(), 1);
        // An unknown login must not move the branch of another user either.
        QVERIFY(!Geral->Fazer_Login("fulano", "x", 2));
        QCOMPARE(valor(*amb, "SELECT idFilial FROM segUsuario WHERE idPessoa = 1").toInt(), 1);

        QVERIFY(Geral->Fazer_Login("demo", "senha123", 2));
        QCOMPARE(valor(*amb, "SELECT idFilial FROM segUsuario WHERE idPessoa = 1").toInt(), 2);
        // The session must show the new branch with its name, not the one read before the change.
        QCOMPARE(Geral->idFilialUsuario, 2);
        QCOMPARE(Geral->nmFilial, QString("FILIAL - JARDIM DAS ACÁCIAS"));
    }

    // An expired password still has to be the right one; after that the login opens the change
    // dialog itself and succeeds only when the change is made.
    void senhaVencidaTrocada() {
        amb->script("dbCorporativo",
                    "UPDATE segUsuario SET dtVencimentoSenha = '2025-06-01 00:00:00' WHERE idPessoa = 1");
        conectaPrincipal(*amb);
        auto r = std::make_shared<TRoteiroModal>();
        // The script is registered before the login because Fazer_Login blocks while the dialog is
        // open. It answers false for a window that is not the expected one and true once it has
        // done its work.
        quandoModal(r, [](QWidget *m) {
            auto *frm = m->findChild<TfrmAlteraSenha *>();
            // The dialog must know that the change is mandatory; an ordinary password change would
            // not satisfy this test.
            if (!frm || !frm->AlteracaoObrigatoria)
                return false;
            frm->EdtSenhaAtual->setText("senha123");
            frm->EdtSenhaNova->setText("nova!2025");
            frm->EdtSenhaNova2->setText("nova!2025");
            frm->btnOK->click();
            return true;
        });
        QVERIFY(Geral->Fazer_Login("demo", "senha123"));
        QVERIFY(r->executado && !r->falhou);
        // Looks at the first message, since the dialog may add its own after the expiry notice.
        QCOMPARE(
            msgs().registros.first().texto,
            QString("ATENÇÃO! SUA SENHA EXPIROU!\r\rPara poder acessar o programa é OBRIGATÓRIO alterar a "
                    "senha.\r\rEsta é apenas uma medida de segurança."));
        // The session must hold the hash of the new password. With the one typed at the login,
        // Geral and the table would disagree.
        QCOMPARE(Geral->dsSenha, GerarHashMD5("nova!2025"));
        QCOMPARE(valor(*amb, "SELECT dsSenha FROM segUsuario WHERE idPessoa = 1").toString(),
                 GerarHashMD5("nova!2025"));
        // The next expiry is one year after the clock: 2025-06-10 09:30:00 becomes 2026-06-10
        // 09:30:00.
        QCOMPARE(valor(*amb, "SELECT dtVencimentoSenha FROM segUsuario WHERE idPessoa = 1").toString(),
                 QString("2026-06-10 09:30:00"));
    }

    // The expiry equals the clock to the second and already counts as expired. Cancelling the
    // dialog then refuses a login whose password was correct.
    void senhaVencidaRecusada() {
        amb->script("dbCorporativo",
                    "UPDATE segUsuario SET dtVencimentoSenha = '2025-06-10 09:30:00' WHERE idPessoa = 1");
        conectaPrincipal(*amb);
        auto r = std::make_shared<TRoteiroModal>();
        quandoModal(r, [](QWidget *m) {
            auto *frm = m->findChild<TfrmAlteraSenha *>();
            if (!frm)
                return false;
            frm->btnCancelar->click();
            return true;
        });
        QVERIFY(!Geral->Fazer_Login("demo", "senha123"));
        QVERIFY(r->executado);
        // First the expiry notice as information, then the refusal as an error; the order is
        // checked by the icons.
        QCOMPARE(msgs().registros.size(), 2);
        QCOMPARE(int(msgs().registros.first().icone), int(TIconeMsg::Informacao));
        QCOMPARE(msgs().ultimo(),
                 QString("Como a senha não foi alterada, o acesso ao sistema não será permitido."));
        QCOMPARE(int(msgs().registros.last().icone), int(TIconeMsg::Erro));
        QVERIFY(!Geral->Logado);
        // The access was recorded before the change was asked for.
        QCOMPARE(valor(*amb, "SELECT dtUltimoAcesso FROM segUsuario WHERE idPessoa = 1").toString(),
                 QString("2025-06-10 09:30:00"));
        // Cancelling leaves the old hash in place, so the user can log in with the same password
        // next time and is asked again.
        QCOMPARE(valor(*amb, "SELECT dsSenha FROM segUsuario WHERE idPessoa = 1").toString(),
                 GerarHashMD5("senha123"));
    }

    // ---- Login window

    void entradasDeConexao() {
        // Neither section becomes an entry: the prefix "Conexao." is matched with its capital
        // letter and its dot.
        Geral->Ini->WriteString("conexao.Minusculas", "Servidor", "/x");
        Geral->Ini->WriteString("ConexaoSemPonto", "Servidor", "/x");
        {
            // The inner block destroys the window before the check that follows it.
            auto frm = abreJanela();
            QCOMPARE(frm->cmbConexao->count(), 1);
            QCOMPARE(frm->cmbConexao->itemText(0), QString("Principal"));
            // With a single entry there is nothing to choose, so the list and its label stay
            // hidden.
            QVERIFY(!frm->cmbConexao->isVisible());
            QVERIFY(!frm->lblConexao->isVisible());
            // Opening the window wrote the main entry into the ini, with the server folder and
            // database of the environment.
            QCOMPARE(Geral->Ini->ReadString("Conexao.Principal", "Servidor"), amb->pasta());
            QCOMPARE(Geral->Ini->ReadString("Conexao.Principal", "Database"), QString("dbCorporativo"));
            QVERIFY(frm->edtLogin->isVisible());
            // Geral only points at an entry owned by the window. That is why the pointer must be
            // null once the window is gone: left as it was, it would point at freed memory.
            QCOMPARE(Geral->Conexao, frm->Conexoes().front().get());
        }
        QVERIFY(Geral->Conexao == nullptr); // nobody took the entries
        Geral->Ini->WriteString("Conexao.Outro", "Servidor", amb->pasta());
        Geral->Ini->WriteString("Conexao.Outro", "Database", "dbCorporativo");
        auto frm = abreJanela();
        // The main entry is listed first and the added one second; two entries are enough to show
        // the list.
        QCOMPARE(frm->cmbConexao->count(), 2);
        QCOMPARE(frm->cmbConexao->itemText(1), QString("Outro"));
        QVERIFY(frm->cmbConexao->isVisible());
        QVERIFY(frm->lblConexao->isVisible());
    }

    void trocaDeConexao() {
        // Opening the window overwrites this value with the real server. If it did not, the first
        // connection would already fail.
        Geral->Ini->WriteString("Conexao.Principal", "Servidor", "rescrito ao abrir");
        Geral->Ini->WriteString("Conexao.Ruim", "Servidor", amb->raiz() + "/nao-existe");
        auto frm = abreJanela();
        QVERIFY(frm->edtLogin->isVisible());
        QCOMPARE(esperas, 1);
        frm->cmbConexao->setCurrentIndex(1);
        // Setting the index from code does not run the handler, so it is called here. The wait
        // count going from 1 to exactly 2 confirms a single new attempt.
        frm->cmbConexaoChange();
        QCOMPARE(esperas, 2);
        QCOMPARE(Geral->Servidor, amb->raiz() + "/nao-existe");
        QCOMPARE(msgs().ultimo(), QString("Não foi possível conectar! Escolha outro servidor."));
        // Two messages per failure: the exception class first, the advice to the user last.
        QCOMPARE(msgs().registros.at(msgs().registros.size() - 2).texto, QString("Erro: EOleException"));
        QVERIFY(frm->isVisible());
        QVERIFY(frm->edtLogin->isVisible());
        // "Entrar" on the dead connection does nothing.
        frm->edtLogin->setText("demo");
        frm->edtSenha->setText("senha123");
        // Counts the messages before the click, because the failed connection has already left
        // some; the click must add none.
        const int antes = int(msgs().registros.size());
        frm->lblEntrarClick();
        QCOMPARE(int(msgs().registros.size()), antes);
        QVERIFY(!frm->FecharComOK);
    }

    // A server given as a parameter leaves nothing to choose from, so a failed connection closes
    // the window with mrCancel. In trocaDeConexao the same failure keeps it open for another
    // choice.
    void falhaAoConectarFecha() {
        Geral->Ini->WriteString("Conexao.Ruim", "Servidor", amb->raiz() + "/nao-existe");
        TfrmLogin frm(espera());
        // Must be set before ShowModal, since the window connects while it is being activated.
        frm.ParametroServidor = amb->raiz() + "/nao-existe";
        QCOMPARE(frm.ShowModal(), int(ModalResult::mrCancel));
        QVERIFY(!frm.FecharComOK);
        QCOMPARE(msgs().ultimo(), QString("ERRO: Não foi possível conectar ao banco de dados."));
        QCOMPARE(msgs().registros.first().texto, QString("Erro: EOleException"));
    }

    void ativacaoUmaVez() {
        auto frm = abreJanela();
        QCOMPARE(esperas, 1);
        // Text that a second run of the activation would put at risk; it has to be there unchanged
        // at the end.
        frm->edtLogin->setText("demo");
        // Message boxes and window switches activate the window again.
        QEvent ativa(QEvent::WindowActivate);
        // Tries both routes, the Qt event and the handler itself. Neither may connect again, so
        // the wait count stays at 1.
        QApplication::sendEvent(frm.get(), &ativa);
        frm->FormActivate();
        QCOMPARE(esperas, 1);
        QCOMPARE(frm->edtLogin->text(), QString("demo"));
    }

    // An idFilial of 0 asks for the user's own branch, another value for that branch. Index 0 is
    // the placeholder and the branches follow by name, so branch 2 (FILIAL) comes before branch 1
    // (MATRIZ). For "demo", whose branch is 1, the selected index is therefore 2.
    void filiais_data() {
        QTest::addColumn<QString>("corp");
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("idFilial");
        QTest::addColumn<QStringList>("itens");
        QTest::addColumn<int>("selecionado");
        const QString ph = "-- Selecione sua filial --", jardim = "FILIAL - JARDIM DAS ACÁCIAS",
                      matriz = "MATRIZ - CENTRO";
        QTest::newRow("várias: a atual") << ""
                                         << "demo" << 0 << QStringList{ph, jardim, matriz} << 2;
        QTest::newRow("várias: outra atual") << "UPDATE segUsuario SET idFilial = 2 WHERE idPessoa = 1"
                                             << "demo" << 0 << QStringList{ph, jardim, matriz} << 1;
        // The user's branch is 3, but it is not among the branches they may see. It is not added
        // to the list, and the placeholder is selected.
        QTest::newRow("atual não visível") << "INSERT INTO tbgFilial (idFilial, nmFilial, "
                                              "idFilialAdministrativa, idEmpresa) VALUES (3, 'OUTRA', 1, 1);"
                                              "UPDATE segUsuario SET idFilial = 3 WHERE idPessoa = 1"
                                           << "demo" << 0 << QStringList{ph, jardim, matriz} << 0;
        // A single visible branch is selected without being asked for.
        QTest::newRow("uma só") << ""
                                << "atendente" << 0 << QStringList{ph, jardim} << 1;
        QTest::newRow("pedida") << ""
                                << "demo" << 2 << QStringList{ph, jardim, matriz} << 1;
        // A requested branch that is not in the list leaves the placeholder selected and does not
        // fall back to the user's own branch.
        QTest::newRow("pedida não visível") << ""
                                            << "demo" << 9 << QStringList{ph, jardim, matriz} << 0;
        // With branch 2 gone from the list, the user's own branch moves up from index 2 to index
        // 1.
        QTest::newRow("desativada fora") << "UPDATE tbgFilial SET flDesativada = 1 WHERE idFilial = 2"
                                         << "demo" << 0 << QStringList{ph, matriz} << 1;
        QTest::newRow("login sem caixa") << ""
                                         << "DEMO " << 0 << QStringList{ph, jardim, matriz} << 2;
        // An unknown login gives no message at this point, just a list without branches.
        QTest::newRow("login desconhecido") << ""
                                            << "ninguem" << 0 << QStringList{ph} << 0;
    }
    void filiais() {
        QFETCH(QString, corp);
        QFETCH(QString, login);
        QFETCH(int, idFilial);
        QFETCH(QStringList, itens);
        QFETCH(int, selecionado);
        if (!corp.isEmpty())
            amb->script("dbCorporativo", corp);
        auto frm = abreJanela();
        frm->MontaFiliais(login, idFilial);
        QStringList obtidos;
        for (int i = 0; i < frm->cmbFilial->count(); ++i)
            obtidos << frm->cmbFilial->itemText(i);
        QCOMPARE(obtidos, itens);
        // The placeholder carries the value 0, which tells it apart from the real branch numbers.
        QCOMPARE(frm->cmbFilial->itemData(0).toInt(), 0);
        QCOMPARE(frm->cmbFilial->currentIndex(), selecionado);
    }

    void saidaDoLoginSemMudanca() {
        auto frm = abreJanela();
        digitaLogin(*frm, "demo");
        QCOMPARE(frm->cmbFilial->count(), 3);
        // Index 1 is deliberately not the one the list selects for "demo" (index 2). If leaving
        // the field reloaded the list, the choice would jump back and the next check would fail.
        frm->cmbFilial->setCurrentIndex(1);
        frm->edtLoginEnter();
        frm->edtLoginExit(); // same text: the list and the choice stay
        QCOMPARE(frm->cmbFilial->currentIndex(), 1);
        digitaLogin(*frm, "atendente");
        // A different login does reload: the placeholder and the one branch of "atendente".
        QCOMPARE(frm->cmbFilial->count(), 2);
    }

    // Pictures are found by the company name of the selected branch, then under the name for all
    // companies, and last comes the design picture. Red, blue and the design picture make the
    // three sources easy to tell apart.
    void imagens() {
        const QByteArray vermelho = png(Qt::red), azul = png(Qt::blue);
        TConsulta ins(
            &amb->dm().ADOConnection1,
            "INSERT INTO segImagemSistemas (idImagem, nmFantasiaEmpresa, imgLogin) VALUES (:i, :n, :b)");
        ins.setParam("i", 1).setParam("n", "Varzelonte Loteamentos").setParam("b", vermelho);
        ins.ExecSQL();
        auto frm = abreJanela();
        QCOMPARE(frm->DicionarioImagens.size(), 1);
        // Keeps the design picture as the reference for the case in which nothing matches.
        const QImage padrao = frm->ImagemPadrao;
        QVERIFY(!padrao.isNull());
        digitaLogin(*frm, "demo");
        QCOMPARE(frm->imgPrincipal->imagem().pixelColor(1, 1), QColor(Qt::red));
        digitaLogin(*frm, "ninguem"); // no company, no all-companies picture: the design picture
        QVERIFY(TfrmLogin::ImagensIguais(frm->imgPrincipal->imagem(), padrao));

        ins.setParam("i", 2).setParam("n", "-- TODAS AS EMPRESAS --").setParam("b", azul);
        ins.ExecSQL();
        // A new window is needed because the pictures were loaded when the earlier one opened; it
        // would not know the row just inserted.
        frm = abreJanela();
        digitaLogin(*frm, "ninguem");
        QCOMPARE(frm->imgPrincipal->imagem().pixelColor(1, 1), QColor(Qt::blue));
        digitaLogin(*frm, "demo");
        QCOMPARE(frm->imgPrincipal->imagem().pixelColor(1, 1), QColor(Qt::red));
        // With the placeholder selected there is no company, so the picture must change from red
        // back to the one for all companies. The click handler is called because setting the index
        // does not do that.
        frm->cmbFilial->setCurrentIndex(0);
        frm->cmbFilialClick();
        QCOMPARE(frm->imgPrincipal->imagem().pixelColor(1, 1), QColor(Qt::blue));

        // A null picture must count as different whichever side it is on.
        QVERIFY(!TfrmLogin::ImagensIguais(QImage(), padrao));
        QVERIFY(!TfrmLogin::ImagensIguais(padrao, QImage()));
    }

    // "filial" is a switch and not a branch number: 0 leaves the placeholder selected, 1 selects
    // branch 2. An empty "foco" means that the focus is not checked in that row.
    void entrarRecusas_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<int>("filial");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        QTest::newRow("sem login") << ""
                                   << "senha123" << 1 << "Digite o login do usuário."
                                   << "edtLogin";
        QTest::newRow("sem senha") << "demo"
                                   << "" << 1 << "Digite a senha do usuário."
                                   << "edtSenha";
        QTest::newRow("sem filial") << "demo"
                                    << "senha123" << 0 << "Selecione uma filial."
                                    << "";
        QTest::newRow("login inválido") << "fulano"
                                        << "senha123" << 1 << "Login ínválido!"
                                        << "";
        QTest::newRow("senha errada") << "demo"
                                      << "errada" << 1 << "Senha incorreta! Tente novamente."
                                      << "edtLogin";
    }
    void entrarRecusas() {
        QFETCH(QString, login);
        QFETCH(QString, senha);
        QFETCH(int, filial);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        auto frm = abreJanela();
        // Qt reports a focus widget only for an active window, so the test waits for it before
        // relying on the focus.
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
        // Starts from a field that no row expects, so that finding the focus in the login or
        // password field proves the refusal moved it.
        frm->cmbFilial->setFocus();
        // The list is filled for "demo" whatever login the row types. That way a row with an
        // unknown login still has a branch selected and gets past the branch check.
        frm->MontaFiliais("demo", 0);
        frm->cmbFilial->setCurrentIndex(filial == 0 ? 0 : frm->cmbFilial->findData(2));
        frm->edtLogin->setText(login);
        frm->edtSenha->setText(senha);
        frm->lblEntrarClick();
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(int(msgs().registros.last().icone), int(TIconeMsg::Erro));
        if (!foco.isEmpty())
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                     foco);
        QVERIFY(!frm->FecharComOK);
        // A refusal keeps the window open and does not mark it for closing with OK, so the user
        // can correct the entry.
        QVERIFY(frm->isVisible());
        // Nothing stored for a refused entry: neither the branch nor a failed attempt before the hash check.
        QCOMPARE(valor(*amb, "SELECT idFilial FROM segUsuario WHERE idPessoa = 1").toInt(), 1);
        // Only the wrong password reaches the hash check and leaves an attempt behind. Its message
        // is the only one here that starts with "Senha".
        QCOMPARE(valor(*amb, "SELECT dtTentativaLogin FROM segUsuario WHERE idPessoa = 1").isNull(),
                 !mensagem.startsWith("Senha"));
    }

    // Uses real key events in an active window, so the focus itself has to trigger the handlers
    // that the other tests call by hand.
    void entrarPeloTeclado() {
        auto frm = abreJanela();
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
        QCOMPARE(QApplication::focusWidget(), frm->edtLogin);
        QTest::keyClicks(frm->edtLogin, "demo");
        QTest::keyClick(frm->edtLogin, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), frm->edtSenha);
        QCOMPARE(frm->cmbFilial->count(), 3); // leaving the login loaded the branches
        QTest::keyClicks(frm->edtSenha, "senha123");
        // The Enter of the keypad is a different key code from Return; both must move on to the
        // next field.
        QTest::keyClick(frm->edtSenha, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), frm->cmbFilial);
        // Chooses a branch other than the stored one, so that the check on the table at the end
        // can tell whether the choice was saved.
        frm->cmbFilial->setCurrentIndex(frm->cmbFilial->findData(2));
        QTest::keyClick(frm->cmbFilial, Qt::Key_Return);
        QVERIFY2(frm->FecharComOK, qPrintable(msgs().ultimo()));
        QVERIFY(Geral->Logado);
        QCOMPARE(Geral->idFilialUsuario, 2);
        // After entering, the typed password is gone from the field and the login fields are
        // hidden.
        QVERIFY(frm->edtSenha->text().isEmpty());
        QVERIFY(!frm->edtLogin->isVisible());
        QCOMPARE(valor(*amb, "SELECT idFilial FROM segUsuario WHERE idPessoa = 1").toInt(), 2);
    }

    void escFechaCancelando() {
        TfrmLogin frm(espera());
        auto r = std::make_shared<TRoteiroModal>();
        quandoModal(r, [&frm](QWidget *) {
            // Waits until the fields are visible, which happens after the connection; before that
            // there would be nothing to cancel from.
            if (!frm.edtSenha->isVisible())
                return false;
            frm.edtSenha->setFocus();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            bool tratada = false;
            frm.FormKeyDown(&esc, tratada);
            // Returns what the handler reported, so the script counts as done only if the key was
            // really taken.
            return tratada;
        });
        QCOMPARE(frm.ShowModal(), int(ModalResult::mrCancel));
        QVERIFY(r->executado);
        QVERIFY(!frm.FecharComOK);
    }

    // The button switches between hidden and visible text, and its image follows: 1 while the
    // password is hidden, 0 while it can be read. The second click must restore both.
    void botaoDaSenha() {
        auto frm = abreJanela();
        QCOMPARE(frm->edtSenha->echoMode(), QLineEdit::Password);
        QCOMPARE(frm->edtSenhaBotao->property("ImageIndex").toInt(), 1);
        frm->edtSenhaBotao->trigger();
        QCOMPARE(frm->edtSenha->echoMode(), QLineEdit::Normal);
        QCOMPARE(frm->edtSenhaBotao->property("ImageIndex").toInt(), 0);
        frm->edtSenhaBotao->trigger();
        QCOMPARE(frm->edtSenha->echoMode(), QLineEdit::Password);
        QCOMPARE(frm->edtSenhaBotao->property("ImageIndex").toInt(), 1);
        QVERIFY(frm->edtSenha->styleSheet().contains("8226"));
    }

    // Each channel is multiplied by 1 + factor and rounded, with halves going to the even number:
    // 139 x 1.3 = 180.7 gives 181, 125 x 1.3 = 162.5 gives 162, 96 x 1.3 = 124.8 gives 125.
    // Ordinary rounding would make the middle one 163.
    void ajustaCor_data() {
        QTest::addColumn<QColor>("cor");
        QTest::addColumn<double>("fator");
        QTest::addColumn<QColor>("esperado");
        QTest::newRow("entra: 162,5 vai ao par") << QColor(139, 125, 96) << 0.3 << QColor(181, 162, 125);
        QTest::newRow("sai") << QColor(139, 125, 96) << 0.2 << QColor(167, 150, 115);
        // Channels stop at 255: 250 x 1.3 = 325 and 200 x 1.3 = 260 are both cut, and 0 stays 0.
        QTest::newRow("satura") << QColor(250, 200, 0) << 0.3 << QColor(255, 255, 0);
    }
    void ajustaCor() {
        QFETCH(QColor, cor);
        QFETCH(double, fator);
        QFETCH(QColor, esperado);
        QCOMPARE(TfrmLogin::AjustaCor(cor, fator), esperado);
    }

    // The fill starts as the system colour, turns into the 0.3 shade when the pointer enters and
    // into the 0.2 shade when it leaves. It does not return to the starting colour, and the border
    // keeps the system colour.
    void passagemDoPonteiro() {
        auto frm = abreJanela();
        QCOMPARE(frm->shpEntrar->corPreenchimento(), Geral->CorSistema);
        // The events are sent straight to the label, so the result does not depend on where the
        // real pointer is.
        QEnterEvent entra(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(frm->lblEntrar, &entra);
        QCOMPARE(frm->shpEntrar->corPreenchimento(), QColor(181, 162, 125));
        QEvent sai(QEvent::Leave);
        QApplication::sendEvent(frm->lblEntrar, &sai);
        QCOMPARE(frm->shpEntrar->corPreenchimento(), QColor(167, 150, 115));
        QCOMPARE(frm->shpEntrar->corBorda(), Geral->CorSistema);
    }

    // ---- Through the main window

    void loginAutomatico_data() {
        // Branch 2 is expected in all rows. For "demo" it differs from the stored branch 1, so a
        // login that ignored the argument would show.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("filial");
        QTest::newRow("filial pedida") << QStringList{"Login=demo", "Senha=senha123", "Filial=2"} << 2;
        // Unlike MontaFiliais, which leaves the placeholder selected, the automatic login falls
        // back to the first branch in the list, and by name that is branch 2.
        QTest::newRow("filial não visível: a primeira")
            << QStringList{"Login=demo", "Senha=senha123", "Filial=99"} << 2;
        QTest::newRow("uma só filial") << QStringList{"Login=atendente", "Senha=senha123", "Filial=2"} << 2;
    }
    void loginAutomatico() {
        QFETCH(QStringList, args);
        QFETCH(int, filial);
        // Created before the main window so that no showing of the login field escapes it.
        TContaExibicao exibicoes("edtLogin");
        TfrmPrincipal frm(dependencias(args));
        // Set before FormCreate, because the whole login runs inside that call.
        frm.EsperaLogin = espera();
        frm.FormCreate();
        QVERIFY2(Geral->Logado, qPrintable(msgs().ultimo()));
        QVERIFY(!TAplicacao::instancia()->Terminated());
        // An accepted automatic login must not show the login field even for a moment.
        QCOMPARE(exibicoes.vezes, 0);
        QCOMPARE(Geral->idFilialUsuario, filial);
        // The connection entry has to outlive the login: here it stays set in Geral, while a
        // window that is simply closed leaves it null.
        QVERIFY(Geral->Conexao != nullptr);
        QCOMPARE(Geral->Conexao->NomeDaConexao, QString("Principal"));
        // The password from the arguments is wiped once it has been used.
        QVERIFY(frm.ParametroSenha.isEmpty());
    }

    void loginAutomaticoRecusado_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("login");
        QTest::newRow("senha errada")
            << QStringList{"Login=demo", "Senha=errada", "Filial=1"} << "Senha incorreta! Tente novamente."
            << "demo";
        // An unknown login has no branches, so the attempt stops at the branch check and never
        // gets as far as the password.
        QTest::newRow("sem filial") << QStringList{"Login=ninguem", "Senha=x", "Filial=1"}
                                    << "Selecione uma filial."
                                    << "ninguem";
        // Without a password there is no automatic attempt: no message appears, and the login
        // field opens empty.
        QTest::newRow("só o login") << QStringList{"Login=demo"} << ""
                                    << "";
    }
    // After a refused automatic login the window must appear and still be usable. The script notes
    // what it shows, then types valid values and enters.
    void loginAutomaticoRecusado() {
        QFETCH(QStringList, args);
        QFETCH(QString, mensagem);
        QFETCH(QString, login);
        TfrmPrincipal frm(dependencias(args));
        frm.EsperaLogin = espera();
        auto r = std::make_shared<TRoteiroModal>();
        // Filled by the script through references while FormCreate is running, and compared after
        // it returns.
        QString loginMostrado, foco;
        quandoModal(r, [&](QWidget *m) {
            auto *lg = m->findChild<TfrmLogin *>();
            if (!lg || !lg->edtLogin->isVisible())
                return false;
            loginMostrado = lg->edtLogin->text();
            // Asks the window for its own focus widget, which also works when the window is not
            // the active one.
            foco = lg->focusWidget() ? lg->focusWidget()->objectName() : QString();
            // The user now types the right values.
            lg->edtLogin->setText("demo");
            lg->edtSenha->setText("senha123");
            lg->MontaFiliais("demo", 1);
            lg->lblEntrarClick();
            return true;
        });
        frm.FormCreate();
        QVERIFY(r->executado && !r->falhou);
        QCOMPARE(msgs().registros.isEmpty() ? QString() : msgs().registros.first().texto, mensagem);
        QCOMPARE(loginMostrado, login);
        // With the login already filled in, the user only has the password left to type; otherwise
        // the focus starts at the login.
        QCOMPARE(foco, login.isEmpty() ? QString("edtLogin") : QString("edtSenha"));
        QVERIFY(Geral->Logado);
        QVERIFY(!TAplicacao::instancia()->Terminated());
    }

    // Closing the login window without entering must end the program, since the main window has no
    // user to work for.
    void loginCanceladoEncerra() {
        TfrmPrincipal frm(dependencias({"varzelonte"}));
        frm.EsperaLogin = espera();
        auto r = std::make_shared<TRoteiroModal>();
        quandoModal(r, [](QWidget *m) {
            auto *lg = m->findChild<TfrmLogin *>();
            if (!lg || !lg->edtLogin->isVisible())
                return false;
            // Called from inside the modal loop; closing the window is what lets FormCreate
            // return.
            lg->Close();
            return true;
        });
        frm.FormCreate();
        QVERIFY(r->executado);
        QVERIFY(!Geral->Logado);
        QVERIFY(TAplicacao::instancia()->Terminated());
    }

private:
    // Builds what the main window needs from outside: the fake services of the current
    // environment, so that its messages land in msgs(), the arguments, and a factory for Geral.
    // The program name goes in front because the arguments follow the usual command line order.
    // The list is taken by value, so the caller's copy is not changed.
    TfrmPrincipalPai::TDependencias dependencias(QStringList args) {
        args.prepend("varzelonte");
        TfrmPrincipalPai::TDependencias dep;
        dep.servicos = amb->fakes.servicos();
        dep.argumentos = args;
        // Here the main window creates Geral itself, as the derived type TLocal.
        dep.criaGeral = [](TServicos s) { return std::make_unique<TLocal>(std::move(s)); };
        return dep;
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the code that moc generates for it has to be
// included after its definition; without it the test would not link.
VZ_TEST_MAIN(TstLogin)
#include "tst_login.moc"

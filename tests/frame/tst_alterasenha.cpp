// The password change: complexity rating and bars, the ordered checks, the change on request and the
// forced change with its new expiry.

#include "ApoioLogin.h"
#include "Criptografia.h"
#include "Fixtures.h"
#include "ufrmAlteraSenha.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace ApoioLogin;

// Runs the password dialog against a new environment per test, logged in as "demo" with
// "senha123". The tests drive the dialog's own widgets and then look in two places, the segUsuario
// row of idPessoa 1 and Geral->dsSenha, because a change has to reach both the database and the
// running session, and a refusal neither.
class TstAlteraSenha : public QObject {
    Q_OBJECT
    std::unique_ptr<TAmbienteTeste> amb;

    // The fake belongs to amb, so the reference is good only until cleanup() resets it.
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    // A NULL expiry comes back as an empty string, which is what the "sem vencimento" row compares
    // with.
    QString vencimento() {
        return valor(*amb, "SELECT dtVencimentoSenha FROM segUsuario WHERE idPessoa = 1").toString();
    }
    QString hashGravado() {
        return valor(*amb, "SELECT dsSenha FROM segUsuario WHERE idPessoa = 1").toString();
    }
    QColor cor(QLabel *l) { return l->palette().color(QPalette::Window); }

    // Fills the dialog and presses "Alterar Senha".
    static void preenche(TfrmAlteraSenha &d, const QString &atual, const QString &nova,
                         const QString &nova2) {
        // Only the three fields are set here; the callers click btnOK themselves, which lets a
        // test act between typing and confirming. setText replaces earlier text, so the same
        // dialog can be filled twice.
        d.EdtSenhaAtual->setText(atual);
        d.EdtSenhaNova->setText(nova);
        d.EdtSenhaNova2->setText(nova2);
    }

    // Answers the next password dialog (the forced one when `obrigatoria`) with the current password
    // and `nova` twice, then confirms it.
    static std::shared_ptr<TRoteiroModal> respondeDialogo(const QString &nova, bool obrigatoria = false) {
        auto r = std::make_shared<TRoteiroModal>();
        // Has to be armed before the dialog opens, since the modal call blocks the test until the
        // window closes. The script is shared, so the caller can read afterwards whether it ran.
        quandoModal(r, [nova, obrigatoria](QWidget *m) {
            auto *d = m->findChild<TfrmAlteraSenha *>();
            // findChild searches below m and not m itself, so the form is expected as a child of
            // the modal window. With `obrigatoria`, a dialog opened as a voluntary change is
            // turned down as well.
            if (!d || (obrigatoria && !d->AlteracaoObrigatoria))
                return false;
            // The current password is fixed here, so this helper fits only the first change after
            // init().
            preenche(*d, "senha123", nova, nova);
            d->btnOK->click();
            return true;
        });
        return r;
    }

private slots:
    void init() {
        limpaConfigIni();
        amb = std::make_unique<TAmbienteTeste>(true);
        amb->criaGeral();
        // The clock is set before the login and the change. Twelve months from this moment is
        // 2025-03-31 14:15:16, so the forced change has an exact expiry to compare with.
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2024, 3, 31), QTime(14, 15, 16)));
        conectaPrincipal(*amb);
        QVERIFY(Geral->Fazer_Login("demo", "senha123"));
    }
    void cleanup() {
        // The application object outlives each test, so its exception handler is removed before
        // the environment goes away.
        TAplicacao::instancia()->setOnException({});
        amb.reset();
    }

    void complexidade_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("nivel");
        QTest::newRow("vazio") << "" << 0;
        QTest::newRow("letras") << "abcdef" << 1;
        QTest::newRow("dígitos") << "123456" << 1;
        QTest::newRow("letras e dígitos") << "abc123" << 2;
        QTest::newRow("três classes") << "abc12!" << 3;
        // The level is the number of character classes present: a and í are letters, ç is special,
        // 1 and 2 are digits, which makes 3. Length plays no part in it.
        QTest::newRow("ç é especial, í é letra") << "açaí12" << 3;
        QTest::newRow("è não é letra") << "èèèèèè" << 1;
        // If one of these six were taken for a special character, the level would be 2.
        QTest::newRow("maiúsculas acentuadas") << "ÁÉÍÓÚÜ" << 1;
        // Ç and the blank both fall in the special class and 1 is a digit, so three characters
        // give 2. With Ç as a letter it would be 3.
        QTest::newRow("Ç e branco") << "Ç 1" << 2;
    }
    void complexidade() {
        QFETCH(QString, texto);
        QFETCH(int, nivel);
        QCOMPARE(TfrmAlteraSenha::VerificaComplexidade(texto), nivel);
    }

    void barrasAoDigitar() {
        TfrmAlteraSenha d;
        d.show();
        QCOMPARE(d.lblNome->text(), QString("DEMO - Usuário de Demonstração"));
        const QColor branco(Qt::white);
        QCOMPARE(cor(d.lblFacil), branco);
        // Real key events, and the text accumulates: "abc" is level 1, "abc1" level 2 and "abc1#"
        // level 3. At each step just one bar is lit and the previous one must return to white.
        QTest::keyClicks(d.EdtSenhaNova, "abc");
        QCOMPARE(d.lblNivel->text(), QString("FÁCIL"));
        QCOMPARE(cor(d.lblFacil), QColor(Qt::red));
        QCOMPARE(cor(d.lblMedio), branco);
        QTest::keyClicks(d.EdtSenhaNova, "1");
        QCOMPARE(d.lblNivel->text(), QString("MÉDIO"));
        QCOMPARE(cor(d.lblFacil), branco);
        QCOMPARE(cor(d.lblMedio), QColor(Qt::yellow));
        QTest::keyClicks(d.EdtSenhaNova, "#");
        QCOMPARE(d.lblNivel->text(), QString("DIFÍCIL"));
        QCOMPARE(cor(d.lblDificil), QColor(Qt::green));
        QCOMPARE(cor(d.lblMedio), branco);
        // A clear made by code must reset the bars as typing does, so the rating has to follow the
        // text and not the keys. Level 0 has no name and no lit bar.
        d.EdtSenhaNova->clear();
        QCOMPARE(d.lblNivel->text(), QString());
        QCOMPARE(d.NivelComplexidadeDigitado, 0);
        for (QLabel *l : {d.lblFacil, d.lblMedio, d.lblDificil})
            QCOMPARE(cor(l), branco);
    }

    void recusas_data() {
        QTest::addColumn<QString>("atual");
        QTest::addColumn<QString>("nova");
        QTest::addColumn<QString>("nova2");
        QTest::addColumn<int>("exigido");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        // The new password is empty and differs from its repetition too, so getting this message
        // shows that the current password is checked first. Each later row passes the checks of
        // the rows before it and fails the next one.
        QTest::newRow("sem atual, antes de tudo") << ""
                                                  << ""
                                                  << "x" << 1 << "Você deve digitar a senha atual!"
                                                  << "EdtSenhaAtual";
        QTest::newRow("atual errada") << "senha12"
                                      << "abcdef"
                                      << "abcdef" << 1 << "A senha atual está incorreta!"
                                      << "EdtSenhaAtual";
        QTest::newRow("sem nova") << "senha123"
                                  << ""
                                  << "" << 1 << "Você deve digitar a nova senha!"
                                  << "EdtSenhaNova";
        QTest::newRow("novas diferentes")
            << "senha123"
            << "abcdef"
            << "abcdeg" << 1 << "As Novas Senhas que foram digitadas estão diferentes!"
            << "EdtSenhaNova";
        // "senha123" has 8 characters and two classes, so with level 1 demanded only the equality
        // check can refuse it.
        QTest::newRow("nova igual à atual")
            << "senha123"
            << "senha123"
            << "senha123" << 1 << "A Nova Senha não pode ser igual à senha atual."
            << "EdtSenhaNova";
        // Five letters meet the demanded level 1, which leaves the length as the only reason.
        QTest::newRow("curta") << "senha123"
                               << "abcde"
                               << "abcde" << 1 << "ERRO: A senha deve conter no mínimo 6 caracteres."
                               << "EdtSenhaNova";
        // Six letters pass the length check but rate 1 where 3 is demanded; the message names both
        // levels.
        QTest::newRow("fraca")
            << "senha123"
            << "abcdef"
            << "abcdef" << 3
            << "A senha deve ter no mínimo o nível DIFÍCIL de complexidade. Foi digitada uma senha "
               "de nível FÁCIL."
            << "EdtSenhaNova";
    }
    void recusas() {
        QFETCH(QString, atual);
        QFETCH(QString, nova);
        QFETCH(QString, nova2);
        QFETCH(int, exigido);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        const QString antes = hashGravado();
        TfrmAlteraSenha d;
        d.show();
        d.NivelComplexidadeExigido = exigido;
        preenche(d, atual, nova, nova2);
        d.btnOK->click();
        // One message only: the checks stop at the first failure.
        QCOMPARE(msgs().registros.size(), 1);
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(int(msgs().registros.last().icone), int(TIconeMsg::Erro));
        // The dialog's own focusWidget() is asked, not the application's, because it answers even
        // when the window is not the active one.
        QCOMPARE(d.focusWidget() ? d.focusWidget()->objectName() : QString(), foco);
        QCOMPARE(hashGravado(), antes);
        QCOMPARE(Geral->dsSenha, GerarHashMD5("senha123"));
    }

    void aPedidoMantemVencimento_data() {
        QTest::addColumn<QString>("vencimento");
        QTest::newRow("com vencimento") << "2099-12-31 00:00:00";
        QTest::newRow("sem vencimento") << "";
    }
    void aPedidoMantemVencimento() {
        QFETCH(QString, vencimento);
        if (vencimento.isEmpty())
            amb->script("dbCorporativo", "UPDATE segUsuario SET dtVencimentoSenha = NULL WHERE idPessoa = 1");
        auto r = respondeDialogo("abcdef");
        TfrmAlteraSenha d;
        QCOMPARE(d.ShowModal(), int(ModalResult::mrOk));
        QCOMPARE(msgs().ultimo(), QString("A sua senha foi alterada com sucesso!"));
        QCOMPARE(int(msgs().registros.last().icone), int(TIconeMsg::Informacao));
        QCOMPARE(hashGravado(), GerarHashMD5("abcdef"));
        // `this->` is needed because the fetched column hides the method of the same name. A
        // voluntary change leaves the expiry as it was, be it a date or NULL.
        QCOMPARE(this->vencimento(), vencimento);
        QCOMPARE(Geral->dsSenha, GerarHashMD5("abcdef"));

        // A second change needs the password set by the first.
        TfrmAlteraSenha d2;
        // Shown without blocking, so the test clicks the button itself and can try twice in the
        // same window: first with the replaced password, then with the current one.
        d2.show();
        preenche(d2, "senha123", "xyz789", "xyz789");
        d2.btnOK->click();
        QCOMPARE(msgs().ultimo(), QString("A senha atual está incorreta!"));
        preenche(d2, "abcdef", "xyz789", "xyz789");
        d2.btnOK->click();
        QCOMPARE(msgs().ultimo(), QString("A sua senha foi alterada com sucesso!"));
        QCOMPARE(hashGravado(), GerarHashMD5("xyz789"));
    }

    void enterPercorreOsCampos() {
        TfrmAlteraSenha d;
        d.show();
        d.activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus checks below need this wait.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(QApplication::focusWidget(), d.EdtSenhaAtual);
        QTest::keyClicks(d.EdtSenhaAtual, "senha123");
        QTest::keyClick(d.EdtSenhaAtual, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.EdtSenhaNova);
        QTest::keyClicks(d.EdtSenhaNova, "nova12");
        QTest::keyClick(d.EdtSenhaNova, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), d.EdtSenhaNova2);
        QTest::keyClicks(d.EdtSenhaNova2, "nova12");
        // On the last field Enter confirms the dialog: btnOK is not clicked in this test, yet the
        // password is changed.
        QTest::keyClick(d.EdtSenhaNova2, Qt::Key_Return);
        QCOMPARE(msgs().ultimo(), QString("A sua senha foi alterada com sucesso!"));
        QCOMPARE(hashGravado(), GerarHashMD5("nova12"));
    }

    // The forced change: twelve months from the change, whatever the stored expiry was.
    void obrigatoria_data() {
        QTest::addColumn<QDateTime>("agora");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("31/03") << QDateTime(QDate(2024, 3, 31), QTime(14, 15, 16)) << "2024-03-31 00:00:00"
                               << "2025-03-31 14:15:16";
        // 2025 has no 29 February, so twelve months later falls on the 28th, at the same time of
        // day.
        QTest::newRow("29/02") << QDateTime(QDate(2024, 2, 29), QTime(8, 0, 0)) << "2024-02-29 00:00:00"
                               << "2025-02-28 08:00:00";
        // Counting from the stored date would give 2023-01-10, already past, and the user would be
        // forced to change again. The count starts at the moment of the change.
        QTest::newRow("vencida há dois anos")
            << QDateTime(QDate(2024, 3, 31), QTime(14, 15, 16)) << "2022-01-10 00:00:00"
            << "2025-03-31 14:15:16";
    }
    void obrigatoria() {
        QFETCH(QDateTime, agora);
        QFETCH(QString, gravado);
        QFETCH(QString, esperado);
        amb->dm().Servidor().fixaRelogio(agora);
        amb->script("dbCorporativo",
                    "UPDATE segUsuario SET dtVencimentoSenha = '" + gravado + "' WHERE idPessoa = 1");
        auto r = respondeDialogo("nova#2024", true);
        // Starts with junk to show that AlteraSenha overwrites it: with the new password on
        // success, with an empty string when the user cancels.
        QString nova = "lixo";
        QVERIFY(Geral->AlteraSenha(nova));
        QVERIFY(r->executado && !r->falhou);
        QCOMPARE(nova, QString("nova#2024"));
        QCOMPARE(vencimento(), esperado);
        QVERIFY(QDateTime::fromString(vencimento(), "yyyy-MM-dd HH:mm:ss") > agora);
        QCOMPARE(hashGravado(), GerarHashMD5("nova#2024"));
    }

    void obrigatoriaCancelada() {
        auto r = std::make_shared<TRoteiroModal>();
        quandoModal(r, [](QWidget *m) {
            auto *d = m->findChild<TfrmAlteraSenha *>();
            if (!d)
                return false;
            d->btnCancelar->click();
            return true;
        });
        QString nova = "lixo";
        QVERIFY(!Geral->AlteraSenha(nova));
        QVERIFY(nova.isEmpty());
        QCOMPARE(hashGravado(), GerarHashMD5("senha123"));
    }

    // The connection is lost before "OK": nothing is saved, the connection comes back, the user is told
    // so in Portuguese, and the window stays open with what was typed; OK again changes the password.
    void conexaoPerdidaMantemODigitado() {
        TfrmAlteraSenha d;
        d.show();
        preenche(d, "senha123", "abc#987", "abc#987");
        // The connection drops after the fields are filled, so the loss is first met while saving.
        amb->perdeConexao(amb->dm().ADOConnectionVarzelonte);
        d.btnOK->click();
        QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
        QCOMPARE(msgs().registros.size(), 1);
        QVERIFY(d.isVisible());
        QVERIFY(amb->dm().ADOConnectionVarzelonte.Connected());
        QCOMPARE(hashGravado(), GerarHashMD5("senha123"));
        QCOMPARE(d.EdtSenhaNova->text(), QString("abc#987"));
        // Nothing is typed again: this second click works with what the window kept and the
        // connection that came back.
        d.btnOK->click();
        QCOMPARE(msgs().ultimo(), QString("A sua senha foi alterada com sucesso!"));
        QCOMPARE(hashGravado(), GerarHashMD5("abc#987"));
    }

    void falhaNoBanco() {
        Geral->idUsuario = 99; // a user row that is not there
        auto r = respondeDialogo("abcdef");
        TfrmAlteraSenha d;
        QCOMPARE(d.ShowModal(), int(ModalResult::mrCancel));
        // Two messages, in order: the database error, then the plain statement that the password
        // was not changed. The dialog ends as cancelled, and the session must keep the old hash.
        QCOMPARE(msgs().registros.size(), 2);
        QVERIFY(msgs().registros.first().texto.startsWith("Houve um erro: "));
        QCOMPARE(msgs().ultimo(), QString("Não foi possível alterar a sua senha!"));
        QCOMPARE(int(msgs().registros.last().icone), int(TIconeMsg::Erro));
        QCOMPARE(Geral->dsSenha, GerarHashMD5("senha123"));
    }
};

// A Q_OBJECT class declared in a .cpp needs its moc output included after it in the same file;
// without that the meta-object is undefined at link time.
VZ_TEST_MAIN(TstAlteraSenha)
#include "tst_alterasenha.moc"

// The user registration driven through the real window over a real database: the checks of Aceitar in
// their order, the password filler, logins without regard to case or blanks, the inactive date on
// insert and update, the list limit, and the procedures' own guards.

#include "Consulta.h"
#include "Criptografia.h"
#include "Fixtures.h"
#include "Formatacao.h"
#include "ModeloConsulta.h"
#include "Procedimento.h"
#include "ufrmCadUsuario.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {
// Deletes first, so that the table holds exactly these two users whatever the environment put
// there; the tests count from 2. cdLoginChave is the normalised form of the login, the column that
// decides whether two logins are the same. MARIA already has an inactive date, which the date
// tests start from.
const char *const Usuarios = R"(
DELETE FROM usuario;
INSERT INTO usuario (idUsuario, nmUsuario, cdLogin, dsSenha, dtInativo, cdLoginChave)
VALUES (1, 'ADMINISTRADOR', 'ADMIN', '0192023A7BBD73250516F069DF18B500', NULL, 'admin'),
       (2, 'MARIA DA SILVA', 'MARIA', 'C4CA4238A0B923820DCC509A6F75849B', '2025-06-30', 'maria');
)";
} // namespace

// Each test gets its own environment, connection and window. Actions go through the form's click
// handlers, messages land in a fake that records them, and results are mostly read back from the
// table by SQL, so a test sees what was stored and not just what the form displays.
class TstCadUsuario : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    // Declared after the environment so that it is destroyed first, while its connection still
    // exists.
    std::unique_ptr<TfrmCadUsuario> frm;
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    // Gives the first value of the result. It is null both for a NULL column and for a query
    // without rows, which the deletion test relies on.
    QVariant volte(const QString &sql) { return amb->primeiroValor(sql); }
    int quantos() { return volte("SELECT COUNT(*) FROM usuario").toInt(); }

    // Fills the form but does not save, so the caller decides when. setText puts the text in as
    // given, whereas typing turns a login into upper case; that is how lower-case and padded
    // logins reach the checks.
    void novo(const QString &nome, const QString &login, const QString &senha, const QString &inativo = {}) {
        frm->tbtIncluiClick();
        QCOMPARE(frm->GetOp(), TOperacao::i);
        frm->bedtNome->setText(nome);
        frm->edtLogin->setText(login);
        frm->edtSenha->setText(senha);
        frm->edtDtInativo->setText(inativo);
    }
    // Opens the user for editing, as the user does: search by login, double click, Alterar.
    void altera(const QString &login) {
        // Index 1 searches by login, as the window test confirms.
        frm->cmbLocalizaPor->setCurrentIndex(1);
        frm->EdtTextoLocaliza->setText(login);
        frm->btnLocalizaClick();
        QVERIFY(frm->TemRegistros());
        // Opens the current row of the search result, so the login passed in should match one user
        // only.
        frm->dbgDblClick();
        frm->tbtAlteraClick();
        QCOMPARE(frm->GetOp(), TOperacao::u);
        // Confirms that the intended user was loaded. A failure in this helper does not stop the
        // test that called it.
        QCOMPARE(frm->edtLogin->text(), login);
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>(true);
        // Connects before the script and the form, which both need the database.
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        // The session acts as user 1, so MARIA, whom the tests edit and delete, is not the one
        // logged in.
        g.idUsuario = 1;
        // Run before the form is created, so that its list opens on these two users.
        amb->script("dbVarzelonte", Usuarios);
        frm = std::make_unique<TfrmCadUsuario>();
        frm->show();
    }
    void cleanup() {
        // The form is released before the environment whose connection it uses.
        frm.reset();
        amb.reset();
    }

    void janela() {
        QCOMPARE(frm->windowTitle(), QString("Cadastro de Usuários"));
        QCOMPARE(frm->cmbLocalizaPor->count(), 2);
        QCOMPARE(frm->cmbLocalizaPor->itemText(0), QString("Usuário"));
        QCOMPARE(frm->cmbLocalizaPor->itemText(1), QString("Login"));
        QCOMPARE(frm->QtdAbasFixas, 1);
        QCOMPARE(frm->edtSenha->echoMode(), QLineEdit::Password);
        QStringList titulos;
        // Hidden columns are skipped, so the titles compared are just the ones on screen, in model
        // order.
        for (int c = 0; c < frm->DTS->columnCount(); ++c)
            if (!frm->dbg->isColumnHidden(c))
                titulos << frm->DTS->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titulos, (QStringList{"ID Usuario", "Usuário", "Login", "Inativo"}));
        QCOMPARE(frm->DTS->rowCount(), 2);
        // Typed name and login become upper case.
        frm->tbtIncluiClick();
        // Sends real key events, because the change to upper case happens on typing; elsewhere
        // setText leaves lower case as it is.
        QTest::keyClicks(frm->edtLogin, "jose");
        QCOMPARE(frm->edtLogin->text(), QString("JOSE"));
    }

    void verificacoesEmOrdem_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("inativo");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        // The login goes into the message with outer blanks removed but in the case typed: "
        // maria " is reported as 'maria'.
        const QString repetido = "Já existe um usuário com o login '%1'. Não é possível gravar.";
        QTest::newRow("login repetido") << "OUTRA MARIA"
                                        << "MARIA"
                                        << "x"
                                        << "" << repetido.arg("MARIA") << "edtLogin";
        QTest::newRow("repetido sem caixa nem brancos") << "OUTRA MARIA"
                                                        << "  maria "
                                                        << "x"
                                                        << "" << repetido.arg("maria") << "edtLogin";
        // Name and password are empty too, yet the repeated login is the one reported, which fixes
        // its place ahead of those checks.
        QTest::newRow("repetido antes do nome") << ""
                                                << "ADMIN"
                                                << ""
                                                << "" << repetido.arg("ADMIN") << "edtLogin";
        // Blanks alone count as empty, for the name here and for the login and password in the
        // next two rows.
        QTest::newRow("nome") << "   "
                              << "NOVO"
                              << "x"
                              << ""
                              << "Digite o nome do usuário!"
                              << "bedtNome";
        QTest::newRow("login") << "NOVO"
                               << "  "
                               << "x"
                               << ""
                               << "Digite o login do usuário!"
                               << "edtLogin";
        QTest::newRow("senha") << "NOVO"
                               << "NOVO"
                               << "  "
                               << ""
                               << "Digite a senha do usuário!"
                               << "edtSenha";
        // Well formed, but February has no 31st, so the check has to consult the calendar and not
        // just the shape. The next row has a day that no month has.
        QTest::newRow("data inválida") << "NOVO"
                                       << "NOVO"
                                       << "x"
                                       << "31/02/2025"
                                       << "Digite uma data de inativação válida!"
                                       << "edtDtInativo";
        QTest::newRow("dia 32") << "NOVO"
                                << "NOVO"
                                << "x"
                                << "32/01/2025"
                                << "Digite uma data de inativação válida!"
                                << "edtDtInativo";
    }
    void verificacoesEmOrdem() {
        QFETCH(QString, nome);
        QFETCH(QString, login);
        QFETCH(QString, senha);
        QFETCH(QString, inativo);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // focus check below needs the window activated first.
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
        novo(nome, login, senha, inativo);
        frm->tbtGravaClick();
        // Exactly one message: the checks stop at the first failure.
        QCOMPARE(msgs().registros.size(), 1);
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(msgs().registros[0].icone, TIconeMsg::Erro);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);
        // Nothing written, and what was typed is still there.
        QCOMPARE(quantos(), 2);
        QCOMPARE(frm->GetOp(), TOperacao::i);
        // The text is unchanged, outer blanks included, so trimming does not touch the edits when
        // a save is refused.
        QCOMPARE(frm->bedtNome->text(), nome);
    }

    void incluiGuardaSoOHash() {
        // Name and login carry outer blanks, which must be gone once stored. The blank inside the
        // password must be kept, since it is part of what gets hashed.
        novo("  JOSÉ CARLOS ", " JCARLOS ", "segredo 1");
        frm->tbtGravaClick();
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        QCOMPARE(frm->GetOp(), TOperacao::b);
        const int id = frm->ChaveID;
        // Ids 1 and 2 are taken by the starting users, so a new one has to be higher.
        QVERIFY(id > 2);
        // Reads the row back by its new id straight from the table, independently of what the form
        // shows.
        TConsulta q(&amb->dm().ADOConnectionVarzelonte,
                    "SELECT nmUsuario, cdLogin, dsSenha, dtInativo FROM usuario WHERE idUsuario = :id");
        q.setParam("id", id);
        q.Open();
        QCOMPARE(q.FieldByName("nmUsuario").AsString(), QString("JOSÉ CARLOS"));
        QCOMPARE(q.FieldByName("cdLogin").AsString(), QString("JCARLOS"));
        QCOMPARE(q.FieldByName("dsSenha").AsString(), GerarHashMD5("segredo 1"));
        QVERIFY(q.FieldByName("dtInativo").IsNull());
        // The edit now holds the filler of the stored hash, never the password.
        QCOMPARE(frm->dsSenhaAtual, GerarHashMD5("segredo 1"));
        // With H as the stored hash, the edit shows the hash of H. The two differ, so the stored
        // value itself is not in the edit either.
        QCOMPARE(frm->edtSenha->text(), GerarHashMD5(GerarHashMD5("segredo 1")));
    }

    void incluiComDataDeInativacao() {
        // A day and month that could be swapped: 1 July must be stored as 2025-07-01, and a mix-up
        // would give 2025-01-07.
        novo("PEDRO", "PEDRO", "abc", "01/07/2025");
        frm->tbtGravaClick();
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        QCOMPARE(volte("SELECT dtInativo FROM usuario WHERE cdLogin = 'PEDRO'").toString(),
                 QString("2025-07-01"));
        QCOMPARE(frm->edtDtInativo->text(), QString("01/07/2025"));
    }

    // The date is set after the insert; when that fails, the insert goes too.
    void falhaAoGravarDataDesfazInclusao() {
        // The trigger fires on an update of dtInativo alone, so the insert succeeds and the step
        // after it fails. The two servers need different syntax: PostgreSQL wants a separate
        // trigger function, while the other branch raises the error inside the trigger.
        if (amb->postgresql())
            amb->script("dbVarzelonte", "CREATE FUNCTION fnTeste() RETURNS trigger LANGUAGE plpgsql AS "
                                        "$$ BEGIN RAISE EXCEPTION 'data recusada'; END $$; "
                                        "CREATE TRIGGER trTeste BEFORE UPDATE OF dtInativo ON usuario "
                                        "FOR EACH ROW EXECUTE FUNCTION fnTeste()");
        else
            amb->script("dbVarzelonte",
                        "CREATE TRIGGER dbVarzelonte.trTeste BEFORE UPDATE OF dtInativo ON usuario "
                        "BEGIN SELECT RAISE(ABORT, 'data recusada'); END;");
        novo("PEDRO", "PEDRO", "abc", "01/07/2025");
        frm->tbtGravaClick();
        QCOMPARE(msgs().registros.size(), 1);
        QVERIFY2(msgs().ultimo().contains("data recusada"), qPrintable(msgs().ultimo()));
        // Still the two starting users: the insert was rolled back with the failed update.
        QCOMPARE(quantos(), 2);
        // A transaction left open would affect the second attempt below.
        QVERIFY(!amb->dm().ADOConnectionVarzelonte.InTransaction());
        QCOMPARE(frm->GetOp(), TOperacao::i);
        QCOMPARE(frm->edtDtInativo->text(), QString("01/07/2025"));
        // Without the date the same user is saved.
        msgs().registros.clear();
        // With the date empty the trigger does not stop the save, so the same form contents now go
        // in.
        frm->edtDtInativo->clear();
        frm->tbtGravaClick();
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        QCOMPARE(quantos(), 3);
    }

    void alteraSemTocarNaSenha() {
        altera("MARIA");
        // The filler is derived from the stored hash, so the form can tell an untouched password
        // from a new one.
        QCOMPARE(frm->edtSenha->text(), GerarHashMD5("C4CA4238A0B923820DCC509A6F75849B"));
        frm->bedtNome->setText("MARIA DA SILVA SOUZA");
        frm->tbtGravaClick();
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        // The hash is the same as before. Had the filler been taken for a typed password, it would
        // have been hashed again and the user locked out.
        QCOMPARE(volte("SELECT dsSenha FROM usuario WHERE idUsuario = 2").toString(),
                 QString("C4CA4238A0B923820DCC509A6F75849B"));
        QCOMPARE(volte("SELECT nmUsuario FROM usuario WHERE idUsuario = 2").toString(),
                 QString("MARIA DA SILVA SOUZA"));
    }

    void alteraSenha() {
        altera("MARIA");
        // Text other than the filler counts as a new password, and its hash replaces the stored
        // one.
        frm->edtSenha->setText("nova senha");
        frm->tbtGravaClick();
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        QCOMPARE(volte("SELECT dsSenha FROM usuario WHERE idUsuario = 2").toString(),
                 GerarHashMD5("nova senha"));
    }

    void alteraLogin_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<QString>("mensagem");
        // Saving a user under the login it already has is not a repeat: the check leaves out the
        // user's own row.
        QTest::newRow("o mesmo") << "MARIA"
                                 << "MARIA"
                                 << "";
        // The case is stored as given, even though the comparison ignores it.
        QTest::newRow("só a caixa") << "maria"
                                    << "maria"
                                    << "";
        QTest::newRow("com brancos") << " MARIA  "
                                     << "MARIA"
                                     << "";
        // On a refusal the table keeps the old login, hence MARIA as the expected stored value.
        QTest::newRow("de outro") << "ADMIN"
                                  << "MARIA"
                                  << "Já existe um usuário com o login 'ADMIN'. Não é possível gravar.";
        QTest::newRow("de outro em minúsculas")
            << "admin "
            << "MARIA"
            << "Já existe um usuário com o login 'admin'. Não é possível gravar.";
        // MARIAS starts with an existing login but is free, so whole logins are compared and not
        // beginnings.
        QTest::newRow("livre") << "MARIAS"
                               << "MARIAS"
                               << "";
    }
    void alteraLogin() {
        QFETCH(QString, login);
        QFETCH(QString, gravado);
        QFETCH(QString, mensagem);
        altera("MARIA");
        frm->edtLogin->setText(login);
        frm->tbtGravaClick();
        // The expected text is empty for a successful save, which works because the last message
        // is empty when none was recorded.
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(frm->GetOp(), mensagem.isEmpty() ? TOperacao::b : TOperacao::u);
        QCOMPARE(volte("SELECT cdLogin FROM usuario WHERE idUsuario = 2").toString(), gravado);
    }

    void dataDeInativacao_data() {
        QTest::addColumn<QString>("digitada");
        QTest::addColumn<QVariant>("gravada");
        // A null variant stands for a NULL column, that is, a user made active again.
        QTest::newRow("limpa") << "" << QVariant();
        QTest::newRow("outra") << "15/01/2026" << QVariant("2026-01-15");
        QTest::newRow("mantida") << "30/06/2025" << QVariant("2025-06-30");
    }
    void dataDeInativacao() {
        QFETCH(QString, digitada);
        QFETCH(QVariant, gravada);
        altera("MARIA");
        QCOMPARE(frm->edtDtInativo->text(), QString("30/06/2025"));
        frm->edtDtInativo->clear();
        // Typed as key events without the slashes, so 15/01/2026 goes in as 15012026 and the edit
        // has to supply the separators. For the empty row no key is sent and the edit stays
        // cleared.
        QTest::keyClicks(frm->edtDtInativo, QString(digitada).remove('/'));
        frm->tbtGravaClick();
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        const QVariant v = volte("SELECT dtInativo FROM usuario WHERE idUsuario = 2");
        // Whether the value is null is compared first; the values are then compared as text, so a
        // driver may return either a date or a string.
        QCOMPARE(v.isNull(), gravada.isNull());
        if (!gravada.isNull())
            QCOMPARE(v.toString(), gravada.toString());
    }

    void cemLinhasAteUmaBusca() {
        QString sql = "INSERT INTO usuario (nmUsuario, cdLogin, cdLoginChave, dsSenha) VALUES ";
        QStringList linhas;
        // arg replaces all three %1 markers at once and pads to three digits: 7 gives 'USUÁRIO
        // 007', 'U007' and 'u007'. With the two starting users the table then holds 122 rows, more
        // than the list shows.
        for (int i = 1; i <= 120; ++i)
            linhas << QString("('USUÁRIO %1', 'U%1', 'u%1', 'X')").arg(i, 3, 10, QChar('0'));
        amb->script("dbVarzelonte", sql + linhas.join(", ") + ";");
        // Leaves any operation in progress, then FormShow loads the opening list again so that it
        // includes the new rows.
        frm->tbtCancelaClick();
        frm->FormShow();
        QCOMPARE(frm->DTS->rowCount(), 100);
        // A search has no limit, by name (accents and case ignored) or by login.
        frm->cmbLocalizaPor->setCurrentIndex(0);
        frm->EdtTextoLocaliza->setText("usuario 1");
        frm->btnLocalizaClick();
        QCOMPARE(frm->DTS->rowCount(), 21); // "USUÁRIO 100" to "USUÁRIO 120"
        frm->cmbLocalizaPor->setCurrentIndex(1);
        frm->EdtTextoLocaliza->setText("U11");
        frm->btnLocalizaClick();
        // Matches by beginning: U110 to U119, ten logins.
        QCOMPARE(frm->DTS->rowCount(), 10);
        // The percent sign is searched for as an ordinary character. As a wildcard it would have
        // returned all 122 rows.
        frm->EdtTextoLocaliza->setText("%");
        frm->btnLocalizaClick();
        QCOMPARE(frm->DTS->rowCount(), 0);
    }

    // Two workstations cannot hold the same login: the table and the procedures refuse it too.
    void loginUnicoNoBanco() {
        // The plain insert skips both the form and the procedure. Its login ' maria ' differs from
        // 'MARIA' as text, so it is the normalised key that collides in the table.
        TConexaoBD &con = amb->dm().ADOConnectionVarzelonte;
        QVERIFY_THROWS_EXCEPTION(
            Exception, con.Executar("INSERT INTO usuario (nmUsuario, cdLogin, cdLoginChave, dsSenha) "
                                    "VALUES ('X', ' maria ', :chave, 'X')",
                                    {{"chave", Formatacao::chaveLogin(" maria ")}}));
        TProcedimento sp(&con, "dbo.SPItbgUsuario");
        sp.set("@nmUsuario", "OUTRA");
        sp.set("@cdLogin", "Admin ");
        sp.set("@dsSenha", GerarHashMD5("x"));
        try {
            sp.ExecProc();
            // QFAIL returns from the test and does not throw, so the catch below does not swallow
            // it.
            QFAIL("a repeated login was accepted");
        } catch (const Exception &e) {
            // The procedure words the refusal itself, trimming "Admin " but keeping its case.
            QVERIFY2(e.Message().contains("Já existe um usuário com o login 'Admin'."),
                     qPrintable(e.Message()));
        }
        QCOMPARE(quantos(), 2);
    }

    // Letters beyond ASCII in any case (composed or not, with their special forms) are one login on
    // both servers: in the window's check, in the procedures and in the table's unique index.
    void loginsComLetrasAcentuadas_data() {
        QTest::addColumn<QString>("existente");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<bool>("repetido");
        QTest::newRow("joão e JOÃO") << u"joão"_s << u"JOÃO"_s << true;
        // The second login writes ã as a plain a followed by a combining tilde, with a blank in
        // front. It looks the same on screen but has different code points, so the key has to
        // normalise composition as well as case.
        QTest::newRow("composto e decomposto") << u"JOÃO"_s << u" joa\u0303o"_s << true;
        // Plain lower-casing would not make these equal: ß has to fold to ss. The ligature ﬁ
        // likewise has to become the two letters f and i, and the final sigma ς has to match the
        // other sigma.
        QTest::newRow("ß e SS") << u"STRASSE"_s << u"straße"_s << true;
        QTest::newRow("ẞ e ß") << u"straße"_s << u"STRAẞE"_s << true;
        QTest::newRow("ligadura") << u"ﬁNANCEIRO"_s << u"FINANCEIRO"_s << true;
        QTest::newRow("sigma final") << u"ΟΔΥΣΣΕΥΣ"_s << u"οδυσσευς"_s << true;
        // Accents do count in a login, unlike in the search by name, so JOAO is a different user
        // from JOÃO.
        QTest::newRow("outro acento") << u"JOÃO"_s << u"JOAO"_s << false;
    }
    void loginsComLetrasAcentuadas() {
        QFETCH(QString, existente);
        QFETCH(QString, digitado);
        QFETCH(bool, repetido);
        TConexaoBD &con = amb->dm().ADOConnectionVarzelonte;
        // Adds a user through the procedure, without the form. It creates the existing login first
        // and later tries the repeated one.
        auto insere = [&con](const QString &login) {
            TProcedimento sp(&con, "dbo.SPItbgUsuario");
            sp.set("@nmUsuario", "OUTRO").set("@cdLogin", login).set("@dsSenha", GerarHashMD5("x"));
            sp.ExecProc();
        };
        insere(existente);
        QCOMPARE(quantos(), 3);

        novo(u"NOVO USUÁRIO"_s, digitado, u"x"_s);
        frm->tbtGravaClick();
        // A login that is really different must be accepted, giving two starting users, the one
        // inserted and the new one: 4.
        if (!repetido) {
            QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
            QCOMPARE(quantos(), 4);
            return;
        }
        QVERIFY2(msgs().ultimo().startsWith(u"Já existe um usuário com o login"_s),
                 qPrintable(msgs().ultimo()));
        QCOMPARE(frm->GetOp(), TOperacao::i);
        // Past the window: the procedure and the index refuse it too.
        QVERIFY_THROWS_EXCEPTION(Exception, insere(digitado));
        // Goes around the procedure as well, so the unique index on the key is all that is left to
        // refuse the row.
        QVERIFY_THROWS_EXCEPTION(
            Exception,
            con.Executar("INSERT INTO usuario (nmUsuario, cdLogin, cdLoginChave, dsSenha) "
                         "VALUES ('X', :login, :chave, 'X')",
                         {{"login", digitado.trimmed()}, {"chave", Formatacao::chaveLogin(digitado)}}));
        // None of the three refused attempts left a row behind.
        QCOMPARE(quantos(), 3);
    }

    void exclui() {
        altera("MARIA");
        // Cancelling leaves the edit while MARIA stays the current user, the one the deletion then
        // acts on.
        frm->tbtCancelaClick();
        // Queued before the click because the confirmation is asked, and answered, while the click
        // handler runs.
        msgs().responde(Resultado::Sim);
        frm->tbtExcluiClick();
        QCOMPARE(quantos(), 1);
        // No row matches, so the value is null. Together with the count it shows that MARIA was
        // deleted and not the other user.
        QVERIFY(volte("SELECT 1 FROM usuario WHERE idUsuario = 2").isNull());
    }

    void captura() {
        // Names the folder for the screenshots. Without it the test is skipped, so a normal run
        // writes no pictures; it checks nothing about the form beyond what `altera` does.
        const QString capturas = qEnvironmentVariable("VZ_CAPTURAS");
        if (capturas.isEmpty())
            QSKIP("VZ_CAPTURAS not set");
        frm->resize(700, 460);
        frm->grab().save(capturas + "/usuarios_lista.png");
        altera("MARIA");
        frm->grab().save(capturas + "/usuarios_dados.png");
    }
};

// The class with Q_OBJECT lives in this .cpp, so its moc output is included right after.
VZ_TEST_MAIN(TstCadUsuario)
#include "tst_cadusuario.moc"

// The welcome dialog (release notes of the running version, the "do not show again" choice per
// user) and the about dialog (identity, version history, the hidden "tag" export).

#include "ApoioLogin.h"
#include "Fixtures.h"
#include "Local.h"
#include "ufrmBoasVindas.h"
#include "ufrmPrincipal.h"
#include "ufrmSobre.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using namespace ApoioLogin;

namespace {
// These are the notes the tests expect for the running version. The adjacent literals join into
// one string before the suffix applies, so the text has to match the catalogue's character for
// character, with line breaks between items and none after the last. The dialog shows it followed
// by a newline and a space, which the comparisons add themselves.
const QString NotasDemo =
    u"Novidades desta versão:\n"
    "- Verificação de novas versões ao entrar no sistema e enquanto ele está aberto.\n"
    "- Instaladores baixados somente por conexão segura e conferidos pela assinatura digital.\n"
    "- Janela \"Sobre o Programa\" com o histórico das versões."_s;
} // namespace

// Qt Test calls init and cleanup around every test function and every data row, so no window or
// environment is carried over. The tests either log in through a real main window or create just
// the session and open a dialog on it. A modal dialog blocks its caller, so the steps to run on it
// are registered before it opens, and what they see is copied into locals that the test checks
// after the dialog has closed.
class TstBoasVindas : public QObject {
    Q_OBJECT
    std::unique_ptr<TAmbienteTeste> amb;
    // Declared after the environment so that it is destroyed first: the window runs on services
    // taken from there.
    std::unique_ptr<TfrmPrincipal> principal;

    // Reads through the current Geral, so a session must already exist. An empty string means no
    // version is stored.
    QString valorIni() const { return Geral->Ini->ReadString(u"Varzelonte"_s, u"MensagemUltimaVersao"_s); }

    // The main window after an automatic login of the demo user; `boasVindas` runs on the welcome
    // dialog when the login shows it.
    void abrePrincipal(std::function<void(TfrmBoasVindas &)> boasVindas = {}, bool *mostrou = nullptr) {
        // Shared between this function and the callback, so the wait below can read the outcome
        // while the callback may still be pending.
        auto roteiro = std::make_shared<TRoteiroModal>();
        quandoModal(
            roteiro,
            [boasVindas](QWidget *m) {
                // The form is looked up among the descendants of the modal widget. A modal without
                // one yields false, so some other dialog is not taken for the welcome dialog.
                auto *frm = m->findChild<TfrmBoasVindas *>();
                if (!frm)
                    return false;
                // The step is optional, and calling an empty std::function would throw.
                if (boasVindas)
                    boasVindas(*frm);
                // Closed here so that callers need only inspect or click; left open, the dialog
                // would stay modal and the login could not go on.
                frm->Close();
                return true;
            },
            200);
        // The window gets the environment's fake services, and a factory that builds the session
        // object from whatever services it is handed. Both have to be set before the move into the
        // constructor.
        TfrmPrincipalPai::TDependencias dep;
        dep.servicos = amb->fakes.servicos();
        // Laid out like a command line: the program name first, then key=value entries, which let
        // the login complete without typing.
        dep.argumentos = {u"varzelonte"_s, u"Login=demo"_s, u"Senha=senha123"_s, u"Filial=1"_s};
        dep.criaGeral = [](TServicos s) { return std::make_unique<TLocal>(std::move(s)); };
        principal = std::make_unique<TfrmPrincipal>(std::move(dep));
        // Replaced before FormCreate, so that the login does no real waiting through this hook.
        principal->EsperaLogin = [](int) {};
        principal->FormCreate();
        // The login may go on after FormCreate returns, so events are pumped until the script has
        // either run or given up. Giving up is the normal outcome when the welcome dialog is not
        // due.
        while (!roteiro->executado && !roteiro->falhou)
            QCoreApplication::processEvents();
        // False here means that no welcome dialog came up, which is how a test proves that it was
        // skipped.
        if (mostrou)
            *mostrou = roteiro->executado;
        // A failed QVERIFY marks the test as failed but returns from this helper only; the calling
        // test carries on with its next statement.
        QVERIFY(Geral && Geral->Logado);
    }

    // Runs `passo` on the modal dialog of class T that `abre` shows.
    template <class T>
    bool noDialogo(const std::function<void()> &abre, const std::function<void(T &)> &passo) {
        // The script is registered before `abre` runs because `abre` blocks inside the dialog.
        // Unlike the login helper, this one does not close the form: `passo` must do so itself, or
        // `abre` does not return.
        auto roteiro = std::make_shared<TRoteiroModal>();
        quandoModal(roteiro, [passo](QWidget *m) {
            auto *frm = m->findChild<T *>();
            if (!frm)
                return false;
            passo(*frm);
            return true;
        });
        // Returns once the dialog has closed, so the flag read next is final. Callers verify it,
        // because otherwise a dialog that never opened would leave their locals at their starting
        // values.
        abre();
        return roteiro->executado;
    }

private slots:
    void init() {
        // Done before the environment is built, since these tests depend on a stored setting that
        // the previous one may have changed.
        limpaConfigIni();
        amb = std::make_unique<TAmbienteTeste>(true);
        // The application object is a singleton that outlives each test, so its state has to be
        // reset by hand.
        TAplicacao::instancia()->limpaTerminado();
    }
    void cleanup() {
        // The window goes first, while the services it uses still exist. The exception handler on
        // the singleton is then emptied, so nothing set during the test is called later, and the
        // environment goes last.
        principal.reset();
        TAplicacao::instancia()->setOnException({});
        amb.reset();
    }

    // Shown after a login until ticked; ticked, the next login of the same version skips it, and
    // "Novidades" shows it all the same.
    void boasVindasNoLogin() {
        // Creates a session just to have an Ini to write to; the login below builds its own
        // through the factory.
        amb->criaGeral();
        // A value other than the running version, so the notes are due at login.
        Geral->Ini->WriteString(u"Varzelonte"_s, u"MensagemUltimaVersao"_s, u"0.9.0.0"_s);
        QString notas, versao, titulo;
        bool marcadaAoAbrir = true, mostrou = false;
        abrePrincipal(
            [&](TfrmBoasVindas &frm) {
                // Copied out here because the form is gone by the time the values are compared.
                // The state of the check box is read before the click that changes it.
                notas = frm.redVersoes->toPlainText();
                versao = frm.lblVersao->text();
                titulo = frm.windowTitle();
                marcadaAoAbrir = frm.chbNaoExibir->isChecked();
                frm.chbNaoExibir->click();
            },
            &mostrou);
        QVERIFY(mostrou);
        // The newline and the space come from the dialog, not from the catalogue.
        QCOMPARE(notas, NotasDemo + u"\n "_s);
        QCOMPARE(versao, Geral->Versao);
        QCOMPARE(titulo, u"Varzelonte"_s);
        QVERIFY(!marcadaAoAbrir);
        // What is stored is the version itself rather than a yes or no, so the choice holds for
        // this version and a different one shows its notes again.
        QCOMPARE(valorIni(), Geral->Versao);

        // Needed before the second login: assigning a new window would construct it while the old
        // one was still alive.
        principal.reset();
        abrePrincipal({}, &mostrou);
        QVERIFY(!mostrou);

        // Opened from the menu, the dialog ignores the stored choice when deciding whether to
        // show, yet still presents it as a ticked box.
        bool marcada = false;
        QVERIFY(noDialogo<TfrmBoasVindas>([this] { principal->Novidades2->trigger(); },
                                          [&](TfrmBoasVindas &frm) {
                                              marcada = frm.chbNaoExibir->isChecked();
                                              frm.btnFechar->click();
                                          }));
        QVERIFY(marcada);
        QVERIFY(noDialogo<TfrmBoasVindas>([this] { principal->Novidades1Click(); },
                                          [](TfrmBoasVindas &frm) { frm.btnFechar->click(); }));
    }

    // Another activation (after a message box or a window switch) neither repeats the notes nor
    // undoes a tick the user just made; unticking clears the stored value whatever way it closes.
    void ativacaoDeNovoEDesmarcar() {
        amb->criaGeral();
        // Storing the running version makes the box open ticked, so the click below unticks it.
        Geral->Ini->WriteString(u"Varzelonte"_s, u"MensagemUltimaVersao"_s, Geral->Versao);
        QString antes, depois;
        bool marcadaDepois = true;
        QVERIFY(noDialogo<TfrmBoasVindas>([] { TfrmBoasVindas().ShowModal(); },
                                          [&](TfrmBoasVindas &frm) {
                                              antes = frm.redVersoes->toPlainText();
                                              QVERIFY(frm.chbNaoExibir->isChecked());
                                              frm.chbNaoExibir->click();
                                              // The event goes both to the form and to its
                                              // top-level window, so the check holds whichever of
                                              // them reacts to activation. sendEvent delivers it
                                              // at once, so the reads that follow already see any
                                              // effect.
                                              QEvent ativa(QEvent::WindowActivate);
                                              QApplication::sendEvent(&frm, &ativa);
                                              QApplication::sendEvent(frm.window(), &ativa);
                                              depois = frm.redVersoes->toPlainText();
                                              marcadaDepois = frm.chbNaoExibir->isChecked();
                                              // Leaves by Escape instead of a click on the button,
                                              // to show that the untick is saved on that path too.
                                              QTest::keyClick(frm.btnFechar, Qt::Key_Escape);
                                          }));
        QCOMPARE(antes, NotasDemo + u"\n "_s);
        // Were the notes loaded again on activation, the text would come out longer here.
        QCOMPARE(depois, antes);
        QVERIFY(!marcadaDepois);
        QCOMPARE(valorIni(), QString());
    }

    void versaoSemLinhaNoCatalogo() {
        amb->criaGeral();
        // Changing one of the four numbers is enough to leave the running version without a
        // catalogue row.
        Geral->nnVersao3 = u"7"_s;
        // Starts non-empty, so an empty result can only have come from the dialog. With no row
        // even the trailing newline and space are absent.
        QString notas = u"x"_s;
        QVERIFY(noDialogo<TfrmBoasVindas>([] { TfrmBoasVindas().ShowModal(); },
                                          [&](TfrmBoasVindas &frm) {
                                              notas = frm.redVersoes->toPlainText();
                                              frm.btnFechar->click();
                                          }));
        QVERIFY(notas.isEmpty());
    }

    // Release notes are shown as written: a text that looks like markup is not interpreted.
    void notasComoTextoSimples_data() {
        QTest::addColumn<QString>("notas");
        // If read as rich text, the tags would vanish and leave just the words between them. The
        // second row would turn &amp; into & and <br> into a line break, next to a real newline
        // that has to survive.
        QTest::newRow("marcação") << u"<b>Corrigido</b> valor < 0 & <i>x</i>"_s;
        QTest::newRow("entidade e quebra") << u"a &amp; b<br>c\n- d &lt;e&gt;"_s;
    }
    void notasComoTextoSimples() {
        QFETCH(QString, notas);
        amb->criaGeral();
        Geral->nnVersao1 = Geral->nnVersao2 = Geral->nnVersao3 = Geral->nnVersao4 = u"7"_s;
        // Quotes are doubled on a copy of the text, because replace changes the string in place
        // and the original is still needed for the comparison.
        amb->script(
            u"dbCorporativo"_s,
            u"INSERT INTO segVersaoSistema (idVersaoSistema, idSistema, nnVersao1, nnVersao2, nnVersao3, "
            "nnVersao4, dsVersao, flAtiva, flVersaoMinima) VALUES (77, 1, 7, 7, 7, 7, '%1', 1, 0)"_s.arg(
                QString(notas).replace(u"'"_s, u"''"_s)));
        QString visto;
        QVERIFY(noDialogo<TfrmBoasVindas>([] { TfrmBoasVindas().ShowModal(); },
                                          [&](TfrmBoasVindas &frm) {
                                              visto = frm.redVersoes->toPlainText();
                                              frm.btnFechar->click();
                                          }));
        QCOMPARE(visto, notas + u"\n "_s);
    }

    // ---- About

    void sobreHistorico() {
        abrePrincipal();
        amb->script(
            u"dbCorporativo"_s,
            u"INSERT INTO segVersaoSistema (idVersaoSistema, idSistema, nnVersao1, nnVersao2, nnVersao3, "
            "nnVersao4, dsVersao, flAtiva, flVersaoMinima) VALUES (50, 1, 1, 0, 10, 0, 'não publicada', 0, "
            "0),"
            " (51, 1, 0, 10, 0, 0, 'Dez', 1, 0)"_s);
        QStringList linhas;
        QList<bool> negrito;
        QList<double> tamanhos;
        QString versao, titulo;
        QVERIFY(noDialogo<TfrmSobre>([this] { principal->Sobre1Click(); },
                                     [&](TfrmSobre &frm) {
                                         titulo = frm.window()->windowTitle();
                                         versao = frm.lblVersao->text();
                                         // Each text block is one displayed line. The three lists
                                         // grow together, so the same index gives a line's text,
                                         // weight and size; the format is that of the first
                                         // fragment.
                                         for (QTextBlock b = frm.redVersoes->document()->begin(); b.isValid();
                                              b = b.next()) {
                                             linhas << b.text();
                                             const QTextCharFormat f = b.begin().fragment().charFormat();
                                             negrito << (f.fontWeight() == QFont::Bold);
                                             tamanhos << f.fontPointSize();
                                         }
                                         frm.Button1->click();
                                     }));
        QCOMPARE(titulo, u"Sobre o Programa"_s);
        QCOMPARE(versao, u"Versão: "_s + Geral->Versao);
        // Published versions only, newest first; 0.10.0.0 is above 0.9.0.0.
        const QStringList esperadas = {u"Versão 1.0.0.1"_s, u"Versão 1.0.0.0"_s, u"Versão 0.10.0.0"_s,
                                       u"Versão 0.9.0.0"_s};
        QStringList titulos;
        // A heading is bold at 11 points, and the line right after it, the start of its notes, is
        // plain at 10. The check therefore needs a line after each heading.
        for (int i = 0; i < linhas.size(); ++i)
            if (linhas[i].startsWith(u"Versão "_s)) {
                titulos << linhas[i];
                QVERIFY(negrito[i]);
                QCOMPARE(tamanhos[i], 11.0);
                QVERIFY(!negrito[i + 1]);
                QCOMPARE(tamanhos[i + 1], 10.0);
            }
        QCOMPARE(titulos, esperadas);
        QVERIFY(!linhas.join(u"\n"_s).contains(u"não publicada"_s));
    }

    void sobreExportaTags_data() {
        // The keys count from the first one typed and are case-sensitive: "tagarela" passes
        // through "tag" on its way, while "xtag" merely ends in it.
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<bool>("exporta");
        QTest::newRow("tag") << u"tag"_s << true;
        QTest::newRow("tag e mais") << u"tagarela"_s << true;
        QTest::newRow("x antes") << u"xtag"_s << false;
        QTest::newRow("Tag") << u"Tag"_s << false;
        QTest::newRow("ta") << u"ta"_s << false;
    }
    void sobreExportaTags() {
        QFETCH(QString, teclas);
        QFETCH(bool, exporta);
        abrePrincipal();
        // Placed under the environment's own folder, so that the existence check is not met by a
        // file from elsewhere.
        const QString arquivo = amb->raiz() + u"/tags.TXT"_s;
        int perguntas = 0;
        QString tituloSD, filtroSD;
        QVERIFY(noDialogo<TfrmSobre>([this] { principal->Sobre1Click(); },
                                     [&](TfrmSobre &frm) {
                                         // Stands in for the save dialog: it counts the calls,
                                         // keeps the title and the filter, and answers with the
                                         // chosen path.
                                         frm.SD = [&](QWidget *, const QString &t, const QString &f) {
                                             ++perguntas;
                                             tituloSD = t;
                                             filtroSD = f;
                                             return arquivo;
                                         };
                                         QTest::keyClicks(frm.Button1, teclas);
                                         // Closes the dialog, which ends the modal call; the typed
                                         // keys do not close it.
                                         frm.Button1->click();
                                     }));
        // At most one question, even for "tagarela", where five more letters follow the "tag" that
        // triggered the export.
        QCOMPARE(perguntas, exporta ? 1 : 0);
        QCOMPARE(QFile::exists(arquivo), exporta);
        if (!exporta)
            return;
        QCOMPARE(tituloSD, u"Salvar Arquivo de Tags"_s);
        QVERIFY(filtroSD.startsWith(u"Arquivo de Texto (*.TXT"_s));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Opened without text translation, so a carriage return would stay at the end of a line
        // and break the exact comparisons below.
        const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
        QCOMPARE(linhas.at(0), u"LISTA DE TAGS DA JANELA PRINCIPAL"_s);
        QCOMPARE(linhas.at(1), QString());
        // Hidden and disabled items too, each with its code (0 when it has none).
        QVERIFY(linhas.contains(u"Tipo de Contrato - \t28000000"_s));
        QVERIFY(linhas.contains(u"Usuário - \t0"_s));
        QVERIFY(linhas.contains(u"Sobre... - \t0"_s));
        QVERIFY(linhas.contains(u"Novidades - \t0"_s));
        QVERIFY(linhas.contains(u"Propriedades do Sistema - \t100000037"_s));
        QVERIFY(linhas.contains(u"Visualizar Acordo - \t100000050"_s));
        // Menu order: the bar's items before the pop-ups', a submenu's items after it.
        QVERIFY(linhas.indexOf(u"Dados Gerais - \t0"_s) < linhas.indexOf(u"Tipo de Contrato - \t28000000"_s));
        // Both lines were found above, so these are real positions and not the -1 of a missing
        // one.
        QVERIFY(linhas.indexOf(u"Tipo de Contrato - \t28000000"_s) <
                linhas.indexOf(u"Propriedades do Sistema - \t100000037"_s));
    }

    void sobreExportaCanceladoNadaGrava() {
        abrePrincipal();
        int perguntas = 0;
        QVERIFY(noDialogo<TfrmSobre>([this] { principal->Sobre1Click(); },
                                     [&](TfrmSobre &frm) {
                                         // An empty path is the answer of a cancelled save dialog.
                                         frm.SD = [&](QWidget *, const QString &, const QString &) {
                                             ++perguntas;
                                             return QString();
                                         };
                                         QTest::keyClicks(frm.Button1, u"tag"_s);
                                         QTest::keyClick(frm.Button1, Qt::Key_Escape);
                                     }));
        QCOMPARE(perguntas, 1);
        // Cancelling is silent: neither a success nor an error message is recorded.
        QVERIFY(amb->fakes.mensagens->registros.isEmpty());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp and
// not in a header.
VZ_TEST_MAIN(TstBoasVindas)
#include "tst_boasvindas.moc"

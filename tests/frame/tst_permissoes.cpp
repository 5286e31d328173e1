// Permissions: loading the user's codes, enabling a window's tagged items by them (with both
// settings), the store list, and the main window after a login of each demo user.

#include "ApoioLogin.h"
#include "Fixtures.h"
#include "Local.h"
#include "ufrmPrincipal.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace ApoioLogin;

namespace {
// A window with tagged and untagged menu items and controls.
class TJanelaTags : public TfrmSimples {
public:
    // The bar, the menu and the pop-up get Tag 5, which no test puts in Permissoes. Treated like
    // ordinary items they would be switched off, so their staying enabled shows that they are
    // passed over.
    TJanelaTags() {
        auto *lay = new QVBoxLayout(this);
        barra = new QMenuBar(this);
        barra->setObjectName("barra");
        TGeral::setTag(barra, 5);
        menu = barra->addMenu("Menu");
        menu->setObjectName("menu");
        TGeral::setTag(menu, 5);
        permitido = acao("permitido", 28000001);
        proibido = acao("proibido", 28000000);
        negado = acao("negado", 28000011);
        livre = acao("livre", 0);
        livreDesligado = acao("livreDesligado", 0);
        // This item and btnLivre start disabled. That tells an untagged item that was switched on
        // from one that was left alone; livre, which starts enabled, can't show the difference.
        livreDesligado->setEnabled(false);
        popup = new QMenu(this);
        popup->setObjectName("popup");
        TGeral::setTag(popup, 5);
        btnPermitido = botao("btnPermitido", 28000001);
        btnProibido = botao("btnProibido", 28000000);
        btnLivre = botao("btnLivre", 0);
        btnLivre->setEnabled(false);
        lay->setMenuBar(barra);
    }
    // Tag 0 means no permission code. The object name is set as well as the text.
    QAction *acao(const char *nome, int tag) {
        QAction *a = menu->addAction(nome);
        a->setObjectName(nome);
        TGeral::setTag(a, tag);
        return a;
    }
    // Uses layout(), so the constructor has to create the window's layout before the first call.
    // The button belongs to the window, which deletes it.
    QPushButton *botao(const char *nome, int tag) {
        auto *b = new QPushButton(nome, this);
        b->setObjectName(nome);
        TGeral::setTag(b, tag);
        layout()->addWidget(b);
        return b;
    }
    QMenuBar *barra;
    QMenu *menu, *popup;
    QAction *permitido, *proibido, *negado, *livre, *livreDesligado;
    QPushButton *btnPermitido, *btnProibido, *btnLivre;
};
} // namespace

// The tests go from the inside out: first the code lists and the rule that reads them, then the
// rule applied to a small window, and last the real main window after a login. Each test gets a
// fresh environment from init.
class TstPermissoes : public QObject {
    Q_OBJECT
    std::unique_ptr<TAmbienteTeste> amb;

private slots:
    void init() {
        limpaConfigIni();
        amb = std::make_unique<TAmbienteTeste>(true);
        // The application object is shared by the tests in this process, so the mark left by an
        // earlier one is cleared before the next starts.
        TAplicacao::instancia()->limpaTerminado();
    }
    void cleanup() {
        // The handler sits on the shared application object, which outlives this test, so it is
        // removed before the environment goes.
        TAplicacao::instancia()->setOnException({});
        amb.reset();
    }

    void selecionaOperacoes_data() {
        QTest::addColumn<int>("idUsuario");
        QTest::addColumn<QStringList>("codigos");
        QTest::newRow("demo: todos") << 1 << QStringList{"28000000",  "28000001",  "28000002",  "28000003",
                                                         "28000004",  "28000011",  "100000037", "100000049",
                                                         "100000050", "100000061", "28000005",  "28000006",
                                                         "28000007",  "28000008",  "28000009",  "28000010",
                                                         "102011000", "102012000"};
        QTest::newRow("atendente") << 2 << QStringList{"28000001", "28000011", "100000061"};
        QTest::newRow("sem grupo") << 3 << QStringList{};
    }
    void selecionaOperacoes() {
        QFETCH(int, idUsuario);
        QFETCH(QStringList, codigos);
        amb->criaGeral();
        conectaPrincipal(*amb);
        // Both lists start with leftovers. Loading must replace them, not add to them: "1" has to
        // be gone from Permissoes, and Negacoes has to end up empty.
        Geral->Negacoes = QStringList{"28000001"};
        Geral->Permissoes = QStringList{"1"};
        Geral->idUsuario = idUsuario;
        Geral->SelecionaOperacoes();
        QStringList obtidos = Geral->Permissoes;
        // Sorting both sides makes the test independent of the order in which codes are loaded. A
        // code loaded twice would still fail, since sorting keeps duplicates.
        obtidos.sort();
        codigos.sort();
        QCOMPARE(obtidos, codigos);
        QVERIFY(Geral->Negacoes.isEmpty());
    }

    void selecionaOperacoesSemUsuario() {
        amb->criaGeral();
        conectaPrincipal(*amb);
        Geral->Permissoes = QStringList{"7"};
        Geral->Negacoes = QStringList{"8"};
        // With user 0 the call leaves both lists as they were. It doesn't clear them, so codes
        // already there stay in force.
        Geral->idUsuario = 0;
        Geral->SelecionaOperacoes();
        QCOMPARE(Geral->Permissoes, QStringList{"7"});
        QCOMPARE(Geral->Negacoes, QStringList{"8"});
    }

    // Permitido works from the two lists alone, so no connection is opened. A denial wins over a
    // permission: 28000011 is in both lists and is refused. Code 0 is granted, and 28000000, found
    // in neither list, is refused.
    void codigoEmDuasListas() {
        amb->criaGeral();
        Geral->Permissoes = {"28000001", "28000011"};
        Geral->Negacoes = {"28000011"};
        QVERIFY(Geral->Permitido(0));
        QVERIFY(Geral->Permitido(28000001));
        QVERIFY(!Geral->Permitido(28000011));
        QVERIFY(!Geral->Permitido(28000000));
    }

    // Outcomes by user and settings. Columns give the expected state of: permitted, forbidden,
    // denied (in both lists), untagged, untagged disabled before, and the same for buttons.
    void desabilitaOperacoes_data() {
        QTest::addColumn<int>("idUsuario");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("semLiberacao");
        QTest::addColumn<QString>("fragmento");
        QTest::addColumn<QString>("estados"); // P proibido N negado L livre D livreDesligado / buttons
        // Each letter: 1 enabled, 0 disabled. Order: permitido proibido negado livre livreDesligado
        // btnPermitido btnProibido btnLivre.
        QTest::newRow("usuário normal") << 1 << "Ana"
                                        << ""
                                        << ""
                                        << "10011101";
        // Without a user the tagged items go off, although the lists hold codes, and untagged ones
        // keep their state. Only livre is on, because it was on before.
        QTest::newRow("sem login") << 0 << "Ana"
                                   << ""
                                   << ""
                                   << "00010000";
        // When Nome equals the configured name the result is the same as without a login: even
        // 28000001, which is in the user's Permissoes, stays off.
        QTest::newRow("usuário sem liberação") << 1 << "Ana"
                                               << "Ana"
                                               << ""
                                               << "00010000";
        QTest::newRow("outro nome sem liberação") << 1 << "Ana"
                                                  << "Bia"
                                                  << ""
                                                  << "10011101";
        // The fragment "teste" occurs in "srv-teste-01", and everything comes on, including the
        // code listed in Negacoes.
        QTest::newRow("fragmento casa") << 1 << "Ana"
                                        << ""
                                        << "teste"
                                        << "11111111";
        // With both settings matching, tagged items come on but untagged ones are left alone. The
        // fifth and eighth digits are therefore 0: livreDesligado and btnLivre were disabled by
        // the constructor.
        QTest::newRow("fragmento e sem liberação") << 1 << "Ana"
                                                   << "Ana"
                                                   << "teste"
                                                   << "11110110";
        // "producao" doesn't occur in the connection's names, so the ordinary rule applies and the
        // digits equal those of the first row.
        QTest::newRow("fragmento não casa") << 1 << "Ana"
                                            << ""
                                            << "producao"
                                            << "10011101";
    }
    void desabilitaOperacoes() {
        QFETCH(int, idUsuario);
        QFETCH(QString, nome);
        QFETCH(QString, semLiberacao);
        QFETCH(QString, fragmento);
        QFETCH(QString, estados);
        TConfiguracao c;
        c.ServidorPadrao = amb->pasta();
        c.UsuarioSemLiberacao = semLiberacao;
        c.FragmentoServidorLiberado = fragmento;
        // The settings under test are given when the data module is built, so each row needs its
        // own. DM is switched to it before criaGeral and goes back to the earlier pointer at the
        // end, before this local object is destroyed.
        TDM dm(c);
        TDM *anterior = DM;
        DM = &dm;
        amb->criaGeral();
        // Geral stores only the address of this local object, so the pointer is set back to null
        // before the function ends.
        const TConexao conexao{"Testes", "srv-teste-01", "dbCorporativo"};
        Geral->Conexao = &conexao;
        Geral->idUsuario = idUsuario;
        Geral->Nome = nome;
        // 28000001 is only permitted, 28000011 is in both lists and 28000000 in neither, which
        // gives the three tagged cases of the window.
        Geral->Permissoes = {"28000001", "28000011"};
        Geral->Negacoes = {"28000011"};
        {
            // A new window for each row, because DesabilitaOperacoes changes the state it finds.
            // The inner block destroys it while the connection and DM are still in place.
            TJanelaTags j;
            Geral->DesabilitaOperacoes(&j);
            // The order here must stay the same as that of the digits in the data rows.
            const QList<bool> obtidos{j.permitido->isEnabled(),      j.proibido->isEnabled(),
                                      j.negado->isEnabled(),         j.livre->isEnabled(),
                                      j.livreDesligado->isEnabled(), j.btnPermitido->isEnabled(),
                                      j.btnProibido->isEnabled(),    j.btnLivre->isEnabled()};
            QString texto;
            // One string for the eight states lets a failure show all of them at once, not just
            // the first that differs.
            for (bool b : obtidos)
                texto += b ? '1' : '0';
            QCOMPARE(texto, estados);
            // Menu bar and pop-up objects are never touched, whatever their Tag.
            QVERIFY(j.barra->isEnabled());
            QVERIFY(j.menu->isEnabled());
            QVERIFY(j.popup->isEnabled());
        }
        Geral->Conexao = nullptr;
        DM = anterior;
    }

    void visibilidadeLoja_data() {
        QTest::addColumn<QString>("lojas");
        QTest::addColumn<QString>("esperado");
        // User 1 has stores 3 and 7 and user 2 has store 5. The result for user 1 is "3, 7",
        // joined by a comma and a space, without the other user's store.
        QTest::newRow("duas") << "INSERT INTO segUsuarioLoja (idPessoa, idLoja) VALUES (1, 3), (1, 7), (2, 5)"
                              << "3, 7";
        QTest::newRow("nenhuma") << "INSERT INTO segUsuarioLoja (idPessoa, idLoja) VALUES (2, 5)"
                                 << "";
    }
    void visibilidadeLoja() {
        QFETCH(QString, lojas);
        QFETCH(QString, esperado);
        amb->script("dbCorporativo", lojas);
        amb->criaGeral();
        conectaPrincipal(*amb);
        // The leftover value shows that a user without stores gets an empty text, and not whatever
        // the list held before.
        Geral->VisibilidadeLoja = "x";
        Geral->idUsuario = 1;
        Geral->ListaVisibilidadeLoja();
        QCOMPARE(Geral->VisibilidadeLoja, esperado);
    }

    // The main window after a login of each demo user.
    void menuPorUsuario_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("habilitados");
        QTest::addColumn<QStringList>("desabilitados");
        // These items are expected to be enabled for both users, whatever codes they hold.
        const QStringList livres{
            "Logradouro1", "Estado1",    "CadastrodeLote1",  "EstornodeFaturas1",
            "Baixa1",      "FazerLogin", "ReiniciarProgra2", "PortalZavurTavessimdeQuarnel1"};
        QTest::newRow("demo") << "demo"
                              << livres + QStringList{"ipodeContrato1",
                                                      "ipodeCobrana1",
                                                      "ReajusteAnualParcelas1",
                                                      "AdiantamentoParcela1",
                                                      "HonorriosImobiliria1",
                                                      "Lotes1",
                                                      "PropriedadesdoSistema1",
                                                      "MenuItem1",
                                                      "MenuItem2"}
                              << QStringList{"Sobre1"};
        // Of the nine further items that demo gets, this user keeps two, ipodeCobrana1 and Lotes1;
        // the other seven are expected off. Sobre1 is off for both users.
        QTest::newRow("atendente") << "atendente" << livres + QStringList{"ipodeCobrana1", "Lotes1"}
                                   << QStringList{"Sobre1",
                                                  "ipodeContrato1",
                                                  "ReajusteAnualParcelas1",
                                                  "AdiantamentoParcela1",
                                                  "HonorriosImobiliria1",
                                                  "PropriedadesdoSistema1",
                                                  "MenuItem1",
                                                  "MenuItem2"};
    }
    void menuPorUsuario() {
        QFETCH(QString, login);
        QFETCH(QStringList, habilitados);
        QFETCH(QStringList, desabilitados);
        TfrmPrincipalPai::TDependencias dep;
        dep.servicos = amb->fakes.servicos();
        // The login data arrive as program arguments, after the program name, so FormCreate can
        // log in without anyone typing.
        dep.argumentos = {"varzelonte", "Login=" + login, "Senha=senha123", "Filial=2"};
        // The window creates the shared object through this function, so the test doesn't call
        // criaGeral of the environment; Geral is used only after FormCreate.
        dep.criaGeral = [](TServicos s) { return std::make_unique<TLocal>(std::move(s)); };
        TfrmPrincipal frm(std::move(dep));
        // Replaces the wait around the login with nothing, so the test doesn't pause.
        frm.EsperaLogin = [](int) {};
        // Before any login "Sobre..." is off too.
        QVERIFY(!frm.Sobre1->isEnabled());
        frm.FormCreate();
        // The menu checks mean nothing without a login, so the test stops here if it failed and
        // shows the last message as the reason.
        QVERIFY2(Geral->Logado, qPrintable(amb->fakes.mensagens->ultimo()));
        for (const QString &n : habilitados) {
            // Items are found by object name. The null check comes first, so a renamed item is
            // reported by name instead of crashing the test.
            auto *a = frm.findChild<QAction *>(n);
            QVERIFY2(a, qPrintable(n));
            QVERIFY2(a->isEnabled(), qPrintable(n));
        }
        for (const QString &n : desabilitados) {
            auto *a = frm.findChild<QAction *>(n);
            QVERIFY2(a, qPrintable(n));
            QVERIFY2(!a->isEnabled(), qPrintable(n));
        }
        // The image and the menu bar must remain enabled for either user; a disabled bar would
        // make the enabled items unreachable.
        QVERIFY(frm.ImgPrincipal->isEnabled());
        QVERIFY(frm.MNU->isEnabled());
    }
};

VZ_TEST_MAIN(TstPermissoes)
#include "tst_permissoes.moc"

// The main window: its menus, toolbar and hidden items, window opening by exact class, the version
// timer's rules, F1 help and the password change from the menu.

#include "ApoioLogin.h"
#include "Erros.h"
#include "Fixtures.h"
#include "Local.h"
#include "ModalTeste.h"
#include "TituloTeste.h"
#include "ufrmAdiantamentoParcela.h"
#include "ufrmAlteraSenha.h"
#include "ufrmCad_SPBase.h"
#include "ufrmLocalizaContrato.h"
#include "ufrmPrincipal.h"
#include "ufrmReajustesParcelas.h"

#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace ApoioLogin;

namespace {
class TJanelaA : public TfrmSimples {
    Q_OBJECT
public:
    TJanelaA() { setWindowTitle("A"); }
};
class TJanelaFilhaDeA : public TJanelaA {
    Q_OBJECT
};
// Derived without its own meta-object: still a class of its own.
class TJanelaSemMeta : public TJanelaA {};
class TJanelaB : public TfrmSimples {
    Q_OBJECT
};
class TJanelaQueFalha : public TfrmSimples {
    Q_OBJECT
public:
    TJanelaQueFalha() { throw Exception("falhou"); }
};
class TDialogo : public TfrmSimples {
    Q_OBJECT
public:
    TDialogo() { ++vivas; }
    ~TDialogo() override { --vivas; }
    static inline int vivas = 0;
};

QStringList legendas(const QList<QAction *> &acoes, bool soVisiveis) {
    QStringList r;
    for (QAction *a : acoes)
        if (!soVisiveis || a->isVisible())
            r << (a->isSeparator() ? QString("-") : a->text());
    return r;
}
} // namespace

class TstMenu : public QObject {
    Q_OBJECT
    std::unique_ptr<TAmbienteTeste> amb;
    std::unique_ptr<TfrmPrincipal> frm;

    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    // A key as the user presses it: to the control that has the focus.
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget *foco = QApplication::focusWidget();
        QTest::keyClick(foco && frm->isAncestorOf(foco) ? foco : frm.get(), k, m);
    }

    // The main window after an automatic login of the demo user.
    void abrePrincipal() {
        TfrmPrincipalPai::TDependencias dep;
        dep.servicos = amb->fakes.servicos();
        dep.argumentos = {"varzelonte", "Login=demo", "Senha=senha123", "Filial=1"};
        dep.criaGeral = [](TServicos s) { return std::make_unique<TLocal>(std::move(s)); };
        frm = std::make_unique<TfrmPrincipal>(std::move(dep));
        frm->EsperaLogin = [](int) {};
        frm->FormCreate();
        QVERIFY(Geral && Geral->Logado);
    }
    // Shown and active, as the user sees it.
    void mostra() {
        frm->show();
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
    }

private slots:
    void init() {
        limpaConfigIni();
        amb = std::make_unique<TAmbienteTeste>(true);
        TAplicacao::instancia()->limpaTerminado();
        abrePrincipal();
    }
    void cleanup() {
        if (frm)
            frm->FecharTodasClick();
        frm.reset();
        TAplicacao::instancia()->setOnException({});
        TAplicacao::instancia()->limpaTerminado();
        amb.reset();
    }

    void menus() {
        QCOMPARE(legendas(frm->MNU->actions(), false),
                 (QStringList{"&Programa", "&Cadastro", "&Ferramentas", "&Auditoria", "&Impressão", "&Janela",
                              "Aj&uda"}));
        // Every menu of the bar opens with Alt and a letter of its own.
        QSet<QKeySequence> teclas;
        for (QAction *a : frm->MNU->actions()) {
            const QKeySequence tecla = QKeySequence::mnemonic(a->text());
            QVERIFY2(!tecla.isEmpty(), qPrintable(a->text()));
            QVERIFY2(!teclas.contains(tecla), qPrintable(a->text()));
            teclas.insert(tecla);
        }
        QVERIFY(!frm->Janela1->menuAction()->isVisible());
        QCOMPARE(TGeral::TagDe(frm->MNU), -1);
        QCOMPARE(legendas(frm->Cadastro1->actions(), false),
                 (QStringList{"&Locais", "&Usuário", "Cadastro de &Quadra", "Cadastro de L&ote",
                              "&Dados Gerais"}));
        QVERIFY(!frm->Usurio1->isVisible());
        QCOMPARE(legendas(frm->Locais1->actions(), false),
                 (QStringList{"&Logradouro", "&Bairro", "&Cidade", "&Estado"}));
        QCOMPARE(legendas(frm->abelasGerais1->actions(), false),
                 (QStringList{"Tipo de &Contrato", "Tipo de Co&brança"}));
        QCOMPARE(legendas(frm->fsd1->actions(), false),
                 (QStringList{"&Reajuste Anual das Parcelas", "&Adiantamento Parcela"}));
        QCOMPARE(legendas(frm->Auditoria1->actions(), false), QStringList{"&Estorno de Faturas"});
        QCOMPARE(legendas(frm->Impresso1->actions(), false),
                 (QStringList{"&Caixa Analítico", "&Inadimplência", "&Estorno de Fatura", "&Financeiro"}));
        QCOMPARE(legendas(frm->Financeiro1->actions(), false),
                 (QStringList{"&Honorários Imobiliária", "-", "&Lotes"}));
        QCOMPARE(legendas(frm->Programa1->actions(), true),
                 (QStringList{"Fazer &Login", "-", "&Reiniciar programa", "&Instalar Última Versão",
                              "&Fechar programa"}));
        QCOMPARE(legendas(frm->Ajuda1->actions(), true),
                 (QStringList{"&Portal Zavur Tavessim de Quarnel", "-", "&Sobre..."}));
        QCOMPARE(legendas(frm->popFazerLogin->actions(), true),
                 (QStringList{"&Reiniciar Programa", "&Fechar Programa", "-", "&Propriedades do Sistema"}));
        QCOMPARE(legendas(frm->pmAcordos->actions(), false),
                 (QStringList{"&Cadastrar Novo Acordo", "&Visualizar Acordo"}));
    }

    // Every item of every menu, hidden ones too, opens with a letter of its own within its menu.
    void cadaMenuComLetrasProprias() {
        const QList<QMenu *> menus = frm->findChildren<QMenu *>();
        QVERIFY(menus.size() >= 10);
        for (QMenu *m : menus) {
            if (m == frm->Janela1)
                continue; // its window list is numbered when it opens
            QSet<QKeySequence> letras;
            for (QAction *a : m->actions()) {
                if (a->isSeparator())
                    continue;
                const QKeySequence letra = QKeySequence::mnemonic(a->text());
                const QString onde = m->objectName() + " > " + a->text();
                QVERIFY2(!letra.isEmpty(), qPrintable(onde));
                QVERIFY2(!letras.contains(letra), qPrintable(onde));
                letras.insert(letra);
            }
        }
    }

    // Alt and a letter of the record toolbar, pressed as the keyboard delivers it to the main window
    // with a registration child active: the window's button answers, no menu of the bar opens.
    void letrasDaBarraDoCadastro_data() {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<int>("letra");
        QTest::addColumn<bool>("gravou");
        QTest::newRow("Alt+A aceita") << "Q-ALT" << int(Qt::Key_A) << true;
        QTest::newRow("Alt+C cancela") << "Q-CANCELADA" << int(Qt::Key_C) << false;
    }
    void letrasDaBarraDoCadastro() {
        QFETCH(QString, codigo);
        QFETCH(int, letra);
        QFETCH(bool, gravou);
        mostra();
        frm->CadastrodeQuadra1->trigger();
        QMdiSubWindow *sub = frm->Area()->activeSubWindow();
        auto *cad = sub ? qobject_cast<TfrmCadSPBase *>(sub->widget()) : nullptr;
        QVERIFY(cad);
        const auto quadras = [this, &codigo] {
            return amb->primeiroValor("SELECT COUNT(*) FROM quadra WHERE cdQuadra = '" + codigo + "'")
                .toInt();
        };
        // Alt+I, the letter of "Incluir" and of the menu "Impressão".
        QTest::keyClick(frm->windowHandle(), Qt::Key_I, Qt::AltModifier);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(cad->GetOp(), TOperacao::i);
        QTest::keyClicks(QApplication::focusWidget(), codigo);
        QTest::keyClick(frm->windowHandle(), Qt::Key(letra), Qt::AltModifier);
        QVERIFY2(!QApplication::activePopupWidget(),
                 qPrintable(QApplication::activePopupWidget()
                                ? QApplication::activePopupWidget()->objectName()
                                : QString()));
        QCOMPARE(cad->GetOp(), TOperacao::b);
        QCOMPARE(quadras(), gravou ? 1 : 0);
        QVERIFY(msgs().registros.isEmpty());
        // With the edit that had the focus disabled, Alt+A still goes to the window: "Alterar" now.
        QTest::keyClick(frm->windowHandle(), Qt::Key_A, Qt::AltModifier);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(cad->GetOp(), TOperacao::u);
        QTest::keyClick(frm->windowHandle(), Qt::Key_C, Qt::AltModifier);
        QCOMPARE(cad->GetOp(), TOperacao::b);
        // A letter the window does not use still opens its menu.
        QTest::keyClick(frm->windowHandle(), Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), frm->Programa1);
        frm->Programa1->close();
    }

    void tags_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("tag");
        QTest::newRow("Tipo de Contrato") << "ipodeContrato1" << 28000000;
        QTest::newRow("Tipo de Cobrança") << "ipodeCobrana1" << 28000001;
        QTest::newRow("Reajuste") << "ReajusteAnualParcelas1" << 28000002;
        QTest::newRow("Adiantamento") << "AdiantamentoParcela1" << 28000003;
        QTest::newRow("Honorários") << "HonorriosImobiliria1" << 28000004;
        QTest::newRow("Lotes") << "Lotes1" << 28000011;
        QTest::newRow("Propriedades") << "PropriedadesdoSistema1" << 100000037;
        QTest::newRow("Novo acordo") << "MenuItem1" << 100000049;
        QTest::newRow("Ver acordo") << "MenuItem2" << 100000050;
        QTest::newRow("Logradouro sem código") << "Logradouro1" << 0;
        QTest::newRow("Estorno sem código") << "EstornodeFaturas1" << 0;
    }
    void tags() {
        QFETCH(QString, nome);
        QFETCH(int, tag);
        auto *a = frm->findChild<QAction *>(nome);
        QVERIFY(a);
        QCOMPARE(TGeral::TagDe(a), tag);
    }

    // Tools: the yearly adjustment, and the advance with its contract finder at once.
    void ferramentasAbremAsJanelas() {
        mostra();
        frm->ReajusteAnualParcelas1->trigger();
        QMdiSubWindow *sub = frm->Area()->activeSubWindow();
        QVERIFY(sub && qobject_cast<TfrmReajustesParcelas *>(sub->widget()));
        QCOMPARE(sub->windowTitle(), QString("REAJUSTE ANUAL DAS PARCELAS"));
        bool localizador = false;
        naModal([&localizador](QWidget *m) {
            auto *l = formDe<TfrmLocalizaContrato>(m);
            localizador = l != nullptr;
            if (l)
                l->setModalResult(ModalResult::mrCancel);
        });
        frm->AdiantamentoParcela1->trigger();
        QVERIFY(localizador);
        sub = frm->Area()->activeSubWindow();
        QVERIFY(sub && qobject_cast<TfrmAdiantamentoParcelas *>(sub->widget()));
        QCOMPARE(sub->windowTitle(), QString("Adiantamento de Parcelas"));
    }

    // Saving disables the edit that had the keyboard and nothing inside the child window keeps
    // it: the key goes to the main window, itself one of ours, and Esc still closes the child.
    void escFechaARegistracaoLogoAposAceitar_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("digitado"); // into the data page's first edits, in order
        QTest::newRow("Quadra") << "CadastrodeQuadra1" << QStringList{"Q9"};
        QTest::newRow("Usuário") << "Usurio1" << QStringList{"NOVO USUÁRIO", "NOVO", "senha1"};
    }
    void escFechaARegistracaoLogoAposAceitar() {
        QFETCH(QString, item);
        QFETCH(QStringList, digitado);
        mostra();
        frm->findChild<QAction *>(item)->trigger();
        QMdiSubWindow *sub = frm->Area()->activeSubWindow();
        auto *cad = sub ? qobject_cast<TfrmCadSPBase *>(sub->widget()) : nullptr;
        QVERIFY(cad);
        const QPointer<TfrmCadSPBase> vivo(cad);
        QTest::mouseClick(cad->tbtInclui, Qt::LeftButton);
        for (int i = 0; i < digitado.size(); ++i) {
            if (i > 0)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), digitado[i]);
        }
        QTest::mouseClick(cad->tbtGrava, Qt::LeftButton);
        QCOMPARE(cad->GetOp(), TOperacao::b);
        QVERIFY(msgs().registros.isEmpty());
        // As the keyboard delivers it: to whatever has the focus in the active window.
        QTest::keyClick(frm->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!vivo);
        QVERIFY(frm->isVisible());
    }

    // A window opened from the menu (or the toolbar) while the contract window is being worked in
    // comes to the front: it is the active child, on top of the others, what the clerk clicks at its
    // middle is it and what the clerk types goes to it, not to the contract behind. So it stays after
    // a lost connection (the reconnection window disables the main window meanwhile), met while it
    // opens or afterwards. Opened again while behind another, the same.
    void janelaAbertaVemParaFrente_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("localizador"); // the window asks for a contract as it opens
        QTest::addColumn<bool>("queda");       // the server dropped the connection before the click
        for (const char *item :
             {"Logradouro1", "Bairro1", "Cidade1", "Estado1", "CadastrodeQuadra1", "CadastrodeLote1",
              "ipodeContrato1", "ipodeCobrana1", "ReajusteAnualParcelas1", "Baixa1", "Inad1",
              "EstornodeFatura1", "HonorriosImobiliria1", "Lotes1", "tbBaixaFaturas"})
            QTest::newRow(item) << QString(item) << false << false;
        for (const char *item : {"CadastrodeLote1", "Baixa1", "tbBaixaFaturas"})
            QTest::addRow("%s após a queda", item) << QString(item) << false << true;
        QTest::newRow("AdiantamentoParcela1") << QString("AdiantamentoParcela1") << true << false;
        QTest::newRow("EstornodeFaturas1") << QString("EstornodeFaturas1") << true << false;
    }
    void janelaAbertaVemParaFrente() {
        QFETCH(QString, item);
        QFETCH(bool, localizador);
        QFETCH(bool, queda);
        Geral->Permissoes << "28000000"
                          << "28000001"
                          << "28000002"
                          << "28000003"
                          << "28000004"
                          << "28000011";
        Geral->DesabilitaOperacoes(frm.get());
        mostra();
        // The main window active again once a dialog is gone, as a window manager makes it.
        const auto reativa = [this] {
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            frm->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frm.get()));
            QCoreApplication::processEvents();
        };
        const auto abre = [&] {
            if (localizador)
                naProximaModal([](QWidget *m) {
                    if (auto *l = formDe<TfrmLocalizaContrato>(m))
                        l->setModalResult(ModalResult::mrCancel);
                    else
                        encerraModal(m);
                });
            if (auto *a = frm->findChild<QAction *>(item))
                a->trigger();
            else
                QTest::mouseClick(frm->findChild<QToolButton *>(item), Qt::LeftButton);
            reativa();
        };
        const auto naFrente = [&](QMdiSubWindow *contrato) {
            QMdiSubWindow *nova = frm->Area()->activeSubWindow();
            QVERIFY(nova && nova != contrato);
            QCOMPARE(frm->Area()->subWindowList(QMdiArea::StackingOrder).last(), nova);
            const QPoint meio = nova->mapToGlobal(nova->rect().center());
            QWidget *clicado = QApplication::widgetAt(meio);
            QVERIFY2(clicado && (clicado == nova || nova->isAncestorOf(clicado)),
                     qPrintable(clicado ? clicado->objectName() : QString("nada")));
            QWidget *foco = QApplication::focusWidget();
            QVERIFY2(foco && nova->isAncestorOf(foco),
                     qPrintable(foco ? foco->objectName() : QString("nada")));
        };
        frm->tbCadContrato->click();
        QMdiSubWindow *contrato = frm->Area()->activeSubWindow();
        QVERIFY(contrato && contrato->widget()->objectName() == "frmCadContrato");
        auto *busca = contrato->widget()->findChild<QLineEdit *>("EdtTextoLocaliza");
        QVERIFY(busca);
        QTest::mouseClick(busca, Qt::LeftButton);
        QVERIFY(busca->hasFocus());
        if (queda)
            amb->perdeConexao(DM->ADOConnectionVarzelonte);
        abre();
        naFrente(contrato);
        // The connection lost once the window is open: the first statement to meet it reconnects.
        amb->perdeConexao(DM->ADOConnectionVarzelonte);
        Geral->ReestabeleceConexao(&DM->ADOConnectionVarzelonte);
        QVERIFY(DM->ADOConnectionVarzelonte.Connected());
        reativa();
        naFrente(contrato);
        // Back to the contract, then the same item again: the window already open comes back.
        frm->Area()->setActiveSubWindow(contrato);
        QTest::mouseClick(busca, Qt::LeftButton);
        QCOMPARE(frm->Area()->subWindowList(QMdiArea::StackingOrder).last(), contrato);
        const int abertas = frm->QtdJanelasFilhas();
        abre();
        QCOMPARE(frm->QtdJanelasFilhas(), abertas);
        naFrente(contrato);
    }

    // A small report window opens at its own size even while the contract window is maximized, in
    // front of it; the contract stays maximized behind. Activated again later, still its own size.
    void relatorioPequenoNoProprioTamanho_data() {
        QTest::addColumn<QString>("item");
        for (const char *item : {"Baixa1", "Inad1", "EstornodeFatura1", "HonorriosImobiliria1", "Lotes1"})
            QTest::newRow(item) << QString(item);
    }
    void relatorioPequenoNoProprioTamanho() {
        QFETCH(QString, item);
        Geral->Permissoes << "28000004"
                          << "28000011";
        Geral->DesabilitaOperacoes(frm.get());
        mostra();
        frm->tbCadContrato->click();
        QMdiSubWindow *contrato = frm->Area()->activeSubWindow();
        QVERIFY(contrato);
        contrato->showMaximized();
        frm->findChild<QAction *>(item)->trigger();
        QMdiSubWindow *relatorio = frm->Area()->activeSubWindow();
        QVERIFY(relatorio && relatorio != contrato);
        const QSize vp = frm->Area()->viewport()->size();
        const auto noProprioTamanho = [&] {
            QVERIFY(!relatorio->isMaximized());
            QVERIFY2(relatorio->width() < vp.width() && relatorio->height() < vp.height(),
                     qPrintable(QString("%1x%2 em %3x%4")
                                    .arg(relatorio->width())
                                    .arg(relatorio->height())
                                    .arg(vp.width())
                                    .arg(vp.height())));
            // Its content at its own size: nothing stretched over the area.
            QVERIFY(relatorio->widget()->height() <= relatorio->widget()->sizeHint().height() + 40);
            QCOMPARE(frm->Area()->subWindowList(QMdiArea::StackingOrder).last(), relatorio);
            QVERIFY(contrato->isMaximized());
        };
        noProprioTamanho();
        frm->Area()->setActiveSubWindow(contrato);
        QVERIFY(contrato->isMaximized());
        frm->Area()->setActiveSubWindow(relatorio);
        noProprioTamanho();
        // Its title whole in its title bar.
        QVERIFY2(tituloCortado(*relatorio).isEmpty(), qPrintable(tituloCortado(*relatorio)));
    }

    void barraDeFerramentas() {
        QCOMPARE(frm->ToolButton2->text(), QString("Opções"));
        QCOMPARE(frm->ToolButton2->menu(), frm->popFazerLogin);
        QCOMPARE(frm->tbCadContrato->text(), QString("Cadastro de Contrato"));
        QCOMPARE(frm->tbCadContrato->toolTip(), QString("Cadastro de Contrato"));
        QCOMPARE(frm->tbBaixaFaturas->text(), QString("Baixa Faturas"));
        QCOMPARE(frm->tbCadContrato->minimumSize(), QSize(96, 66));
        QStringList ordem;
        for (QAction *a : frm->TLB->actions())
            ordem << (a->isSeparator() ? QString("-") : frm->TLB->widgetForAction(a)->objectName());
        QCOMPARE(ordem, (QStringList{"ToolButton2", "tbCadContrato", "-", "tbBaixaFaturas", "-"}));
        QVERIFY(frm->btnAjuda->autoRaise());
        QCOMPARE(frm->tmrVersoes->interval(), 2000000);
    }

    // ---- Window opening

    void criaFormReusaClasseExata() {
        mostra();
        TJanelaA *a = nullptr;
        Geral->CriaForm(a, false);
        QVERIFY(a);
        QCOMPARE(frm->QtdJanelasFilhas(), 1);
        a->subJanela()->showMinimized();
        TJanelaA *a2 = nullptr;
        Geral->CriaForm(a2, false);
        QVERIFY(a2 == nullptr); // reused: the reference is left as it was
        QCOMPARE(frm->QtdJanelasFilhas(), 1);
        QVERIFY(!a->subJanela()->isMinimized());
        QVERIFY(!a->subJanela()->isMaximized());
        QCOMPARE(frm->Area()->activeSubWindow(), a->subJanela());

        Geral->CriaForm<TJanelaB>();
        QCOMPARE(frm->QtdJanelasFilhas(), 2);
        Geral->CriaForm<TJanelaA>();
        QCOMPARE(frm->QtdJanelasFilhas(), 2);
        QCOMPARE(frm->Area()->activeSubWindow(), a->subJanela());
    }

    void criaFormNaoReusaSubclasse() {
        mostra();
        Geral->CriaForm<TJanelaFilhaDeA>();
        Geral->CriaForm<TJanelaSemMeta>();
        QCOMPARE(frm->QtdJanelasFilhas(), 2);
        TJanelaA *a = nullptr;
        Geral->CriaForm(a, false);
        QVERIFY(a);
        QCOMPARE(frm->QtdJanelasFilhas(), 3);
        Geral->CriaForm<TJanelaFilhaDeA>();
        QCOMPARE(frm->QtdJanelasFilhas(), 3);
    }

    void criaFormConstrutorFalha() {
        TJanelaQueFalha *f = reinterpret_cast<TJanelaQueFalha *>(this);
        bool levantou = false;
        try {
            Geral->CriaForm(f, false);
        } catch (const Exception &e) {
            levantou = e.Message() == "falhou";
        }
        QVERIFY(levantou);
        QVERIFY(f == nullptr);
        QCOMPARE(frm->QtdJanelasFilhas(), 0);
    }

    void criaFormModal() {
        auto r = std::make_shared<TRoteiroModal>();
        int vivasDurante = 0;
        quandoModal(r, [&](QWidget *m) {
            auto *d = m->findChild<TDialogo *>();
            if (!d)
                return false;
            vivasDurante = TDialogo::vivas;
            d->setModalResult(ModalResult::mrOk);
            return true;
        });
        TDialogo *d = nullptr;
        Geral->CriaForm(d, true);
        QVERIFY(r->executado);
        QCOMPARE(vivasDurante, 1);
        QCOMPARE(TDialogo::vivas, 0); // freed when it closed
        QVERIFY(d == nullptr);
        QCOMPARE(frm->QtdJanelasFilhas(), 0);
    }

    // ---- Version timer

    void timerLigadoPelaAtivacao() {
        QVERIFY(!frm->tmrVersoes->isActive()); // the start-up login leaves it to the activation
        mostra();
        QVERIFY(frm->tmrVersoes->isActive());
    }

    void reiniciarRespondidoNao() {
        frm->FormActivate();
        msgs().responde(Resultado::Nao);
        frm->ReiniciarPrograma1->trigger();
        QCOMPARE(msgs().ultimo(), QString("Deseja reiniciar o aplicativo?"));
        QVERIFY(!frm->tmrVersoes->isActive());
        QVERIFY(amb->fakes.processos->chamadas.isEmpty());
        QVERIFY(!TAplicacao::instancia()->Terminated());
        frm->FormActivate();
        QVERIFY(frm->tmrVersoes->isActive());
    }

    void reiniciarRespondidoSim() {
        msgs().responde(Resultado::Sim);
        frm->ReiniciarProgra2->trigger();
        QCOMPARE(amb->fakes.processos->chamadas.size(), 1);
        QCOMPARE(amb->fakes.processos->chamadas.first().second, QStringList{"Login=demo"});
        QVERIFY(TAplicacao::instancia()->Terminated());
        QVERIFY(!frm->tmrVersoes->isActive());
    }

    // A message box closing, or a switch back from another program, gives the activation back; only
    // a return from one of the program's own windows is an activation of its own.
    void ativacaoAposMensagemNaoLiga() {
        mostra();
        QMessageBox caixa(QMessageBox::Information, "Varzelonte", "x", QMessageBox::Ok, frm.get());
        QDialog dialogo(frm.get());
        auto passa = [&](QWidget *outra) {
            frm->tmrVersoes->stop();
            QApplication::setActiveWindow(outra);
            if (outra)
                QCOMPARE(QApplication::activeWindow(), outra);
            else {
                QEvent saiu(QEvent::ApplicationDeactivate);
                QCoreApplication::sendEvent(qApp, &saiu);
            }
            QApplication::setActiveWindow(frm.get());
        };
        caixa.show();
        passa(&caixa);
        QVERIFY(!frm->tmrVersoes->isActive());
        dialogo.show();
        passa(&dialogo);
        QVERIFY(frm->tmrVersoes->isActive());
        passa(nullptr);
        QVERIFY(!frm->tmrVersoes->isActive());
    }

    void fazerLoginPeloMenu() {
        frm->FormActivate();
        auto r = std::make_shared<TRoteiroModal>();
        bool ligadoDurante = true;
        quandoModal(r, [&](QWidget *m) {
            auto *lg = m->findChild<TfrmLogin *>();
            if (!lg || !lg->edtLogin->isVisible())
                return false;
            ligadoDurante = frm->tmrVersoes->isActive();
            lg->edtLogin->setText("atendente");
            lg->edtSenha->setText("senha123");
            lg->MontaFiliais("atendente", 0);
            lg->lblEntrarClick();
            return true;
        });
        frm->FazerLogin->trigger();
        QVERIFY(r->executado && !r->falhou);
        QVERIFY(!ligadoDurante);
        QVERIFY(frm->tmrVersoes->isActive());
        QCOMPARE(Geral->nmLogin, QString("atendente"));
        QCOMPARE(frm->lblUsuario->text(), QString("ATENDENTE"));
        QVERIFY(!frm->ipodeContrato1->isEnabled()); // the new user's rights
        QVERIFY(!TAplicacao::instancia()->Terminated());
    }

    void f2NaoMexeNoTimer() {
        mostra();
        Geral->CriaForm<TJanelaA>();
        frm->tmrVersoes->stop();
        tecla(Qt::Key_F2);
        QCOMPARE(msgs().ultimo(), QString("Feche todas as janelas antes de Fazer Login."));
        QVERIFY(!frm->tmrVersoes->isActive());
        // From the menu the same refusal turns the timer on again.
        frm->FazerLogin->trigger();
        QVERIFY(frm->tmrVersoes->isActive());
    }

    void f1AbreAjuda_data() {
        QTest::addColumn<int>("modificadores");
        QTest::newRow("sem") << int(Qt::NoModifier);
        QTest::newRow("shift") << int(Qt::ShiftModifier);
        QTest::newRow("ctrl alt") << int(Qt::ControlModifier | Qt::AltModifier);
    }
    void f1AbreAjuda() {
        mostra();
        QFETCH(int, modificadores);
        tecla(Qt::Key_F1, Qt::KeyboardModifiers(modificadores));
        QCOMPARE(amb->fakes.urls->arquivos,
                 QStringList{QCoreApplication::applicationDirPath() + "/Manual do usuário.chm"});
        frm->btnAjuda->click();
        QCOMPARE(amb->fakes.urls->arquivos.size(), 2);
    }

    void alterarMinhaSenha() {
        frm->FormActivate();
        auto r = std::make_shared<TRoteiroModal>();
        bool ligadoDurante = true, obrigatoria = true;
        quandoModal(r, [&](QWidget *m) {
            auto *d = m->findChild<TfrmAlteraSenha *>();
            if (!d)
                return false;
            ligadoDurante = frm->tmrVersoes->isActive();
            obrigatoria = d->AlteracaoObrigatoria;
            d->btnCancelar->click();
            return true;
        });
        frm->AlterarMinhaSenhaClick();
        QVERIFY(r->executado && !r->falhou);
        QVERIFY(!ligadoDurante);
        QVERIFY(!obrigatoria);
        QVERIFY(frm->tmrVersoes->isActive());
    }
};

VZ_TEST_MAIN(TstMenu)
#include "tst_menu.moc"

// The main window: its menus, toolbar and hidden items, window opening by exact class, the version
// timer's rules, F1 help and the password change from the menu.

#include "ApoioLogin.h"
#include "Erros.h"
#include "Fixtures.h"
#include "Local.h"
#include "ModalTeste.h"
#include "ufrmAdiantamentoParcela.h"
#include "ufrmAlteraSenha.h"
#include "ufrmCad_SPBase.h"
#include "ufrmLocalizaContrato.h"
#include "ufrmPrincipal.h"
#include "ufrmReajustesParcelas.h"

#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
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
        QCOMPARE(
            legendas(frm->Cadastro1->actions(), false),
            (QStringList{"Locais", "Usuário", "Cadastro de Quadra", "Cadastro de Lote", "Dados Gerais"}));
        QVERIFY(!frm->Usurio1->isVisible());
        QCOMPARE(legendas(frm->Locais1->actions(), false),
                 (QStringList{"Logradouro", "Bairro", "Cidade", "Estado"}));
        QCOMPARE(legendas(frm->abelasGerais1->actions(), false),
                 (QStringList{"Tipo de Contrato", "Tipo de Cobrança"}));
        QCOMPARE(legendas(frm->fsd1->actions(), false),
                 (QStringList{"Reajuste Anual das Parcelas", "Adiantamento Parcela"}));
        QCOMPARE(legendas(frm->Auditoria1->actions(), false), QStringList{"Estorno de Faturas"});
        QCOMPARE(legendas(frm->Impresso1->actions(), false),
                 (QStringList{"Caixa Analítico", "Inadimplência", "Estorno de Fatura", "Financeiro"}));
        QCOMPARE(legendas(frm->Financeiro1->actions(), false),
                 (QStringList{"Honorários Imobiliária", "-", "Lotes"}));
        QCOMPARE(legendas(frm->Programa1->actions(), true),
                 (QStringList{"Fazer Login", "-", "&Reiniciar programa", "&Instalar Última Versão",
                              "&Fechar programa"}));
        QCOMPARE(legendas(frm->Ajuda1->actions(), true),
                 (QStringList{"Portal Zavur Tavessim de Quarnel", "-", "Sobre..."}));
        QCOMPARE(legendas(frm->popFazerLogin->actions(), true),
                 (QStringList{"&Reiniciar Programa", "&Fechar Programa", "-", "Propriedades do Sistema"}));
        QCOMPARE(legendas(frm->pmAcordos->actions(), false),
                 (QStringList{"Cadastrar Novo Acordo", "Visualizar Acordo"}));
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

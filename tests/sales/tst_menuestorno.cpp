// The two menu items of the reversals open their windows as child windows of the main window: the
// reversal window with the contract finder at once, placed at the top left of the area.

#include "Fixtures.h"
#include "Local.h"
#include "ModalTeste.h"
#include "frame/ApoioLogin.h"
#include "ufrmEstornarFaturas.h"
#include "ufrmEstornoFaturas.h"
#include "ufrmLocalizaContrato.h"
#include "ufrmPrincipal.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

// Opens the main window on demo data with a login passed in as arguments, then triggers the two
// reversal actions and looks for the resulting windows among the MDI children. The environment is
// built before the window and torn down after it, because the window works on services taken from
// it. The reversal window brings up a modal finder, which a callback must answer while events are
// processed.
class TstMenuEstorno : public QObject {
    Q_OBJECT
    std::unique_ptr<TAmbienteTeste> amb;
    std::unique_ptr<TfrmPrincipal> frm;

    template <class T> T *aberta() {
        for (QMdiSubWindow *s : frm->Area()->subWindowList())
            if (auto *w = qobject_cast<T *>(s->widget()))
                return w;
        return nullptr;
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>(true);
        ApoioLogin::limpaConfigIni();
        TfrmPrincipalPai::TDependencias dep;
        dep.servicos = amb->fakes.servicos();
        dep.argumentos = {"varzelonte", "Login=demo", "Senha=senha123", "Filial=1"};
        dep.criaGeral = [](TServicos s) { return std::make_unique<TLocal>(std::move(s)); };
        frm = std::make_unique<TfrmPrincipal>(std::move(dep));
        frm->EsperaLogin = [](int) {};
        frm->FormCreate();
        QVERIFY(Geral && Geral->Logado);
        frm->show();
    }
    void cleanup() {
        frm->FecharTodasClick();
        frm.reset();
        amb.reset();
    }

    void abreAsJanelas() {
        frm->EstornodeFaturas1->trigger();
        bool finder = false;
        // The callback is handed over before processEvents, so the modal finder has something to
        // close it: it searches for 51, and mrOk ends it. The flag is captured by reference and
        // proves that the finder did appear.
        naModal([&finder](QWidget *m) {
            if (auto *l = formDe<TfrmLocalizaContrato>(m)) {
                finder = true;
                l->EdtLocaliza->setText("51");
                l->Montaqry();
                l->setModalResult(ModalResult::mrOk);
            }
        });
        QCoreApplication::processEvents();
        QVERIFY(finder);
        auto *estornar = aberta<TfrmEstornarFaturas>();
        QVERIFY(estornar);
        QCOMPARE(estornar->idContrato, 51);
        QCOMPARE(estornar->subJanela()->pos(), QPoint(0, 0));

        // The two actions differ by one letter: EstornodeFaturas1 opened TfrmEstornarFaturas
        // above, while this one opens TfrmEstornoFaturas.
        frm->EstornodeFatura1->trigger();
        QVERIFY(aberta<TfrmEstornoFaturas>());
    }
};

VZ_TEST_MAIN(TstMenuEstorno)
#include "tst_menuestorno.moc"

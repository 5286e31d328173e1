// The three reports from the main window's menu, as a user of the demo data opens them: each item
// opens its window as a child window, once, with its defaults filled in.

#include "Fixtures.h"
#include "Local.h"
#include "frame/ApoioLogin.h"
#include "ufrmImpDespesasImobiliaria.h"
#include "ufrmImpInadimplencia.h"
#include "ufrmImpLote.h"
#include "ufrmPrincipal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

class TstMenuRelatorios : public QObject {
    Q_OBJECT
    std::unique_ptr<TAmbienteTeste> amb;
    std::unique_ptr<TfrmPrincipal> frm;

    template <class T> T *aberta() {
        T *r = nullptr;
        int n = 0;
        for (QMdiSubWindow *s : frm->Area()->subWindowList())
            if (auto *w = qobject_cast<T *>(s->widget())) {
                r = w;
                ++n;
            }
        return n == 1 ? r : nullptr;
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>(true);
        ApoioLogin::limpaConfigIni();
        TAplicacao::instancia()->limpaTerminado();
        // The login sets the workstation's clock from the server's.
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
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
        if (frm)
            frm->FecharTodasClick();
        frm.reset();
        TAplicacao::instancia()->limpaTerminado();
        amb.reset();
    }

    void abreOsTresRelatorios() {
        QVERIFY(frm->Inad1->isVisible() && frm->Inad1->isEnabled());
        frm->Inad1->trigger();
        auto *inad = aberta<TfrmImpInadimplencia>();
        QVERIFY(inad);
        QCOMPARE(inad->dtIni->text(), QString("20/05/2026"));

        QVERIFY(frm->Lotes1->isVisible() && frm->Lotes1->isEnabled());
        frm->Lotes1->trigger();
        auto *lotes = aberta<TfrmImpLote>();
        QVERIFY(lotes);
        QCOMPARE(lotes->cbQuadra->count(), 5); // the demo's four blocks after "- TODAS AS QUADRAS"

        QVERIFY(frm->HonorriosImobiliria1->isVisible() && frm->HonorriosImobiliria1->isEnabled());
        frm->HonorriosImobiliria1->trigger();
        auto *honorarios = aberta<TfrmImpDespesasImobiliaria>();
        QVERIFY(honorarios);
        QCOMPARE(honorarios->dtIni->text(), QString("01/05/2026"));
        QCOMPARE(honorarios->dtFim->text(), QString("20/05/2026"));

        // A second click brings the same window back instead of a new one.
        frm->Inad1->trigger();
        QCOMPARE(aberta<TfrmImpInadimplencia>(), inad);
    }
};

VZ_TEST_MAIN(TstMenuRelatorios)
#include "tst_menurelatorios.moc"

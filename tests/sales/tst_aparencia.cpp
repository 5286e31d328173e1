// What a clerk sees of the registration windows over the demo data, inside a main window of a
// 1600×1000 screen: every grid column as wide as its title, a child window opening at a size that
// shows its grid's columns within the main window's area, and the CPF formatted in the contract grid.

#include "Fixtures.h"
#include "ModeloConsulta.h"
#include "ufrmCadBairro.h"
#include "ufrmCadContrato.h"
#include "ufrmCadLogradouro.h"
#include "ufrmCadTipoCobranca.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

using TFabrica = std::function<TfrmCadSPBase *()>;
Q_DECLARE_METATYPE(TFabrica)

class TstAparencia : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>(true);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
    }
    void cleanup() { amb.reset(); }

    void janelaFilha_data() {
        QTest::addColumn<TFabrica>("fabrica");
        QTest::newRow("Contrato") << TFabrica([] { return new TfrmCadContrato; });
        QTest::newRow("Bairro") << TFabrica([] { return new TfrmCadBairro; });
        QTest::newRow("Logradouro") << TFabrica([] { return new TfrmCadLogradouro; });
        QTest::newRow("Tipo de Cobrança") << TFabrica([] { return new TfrmCadTipoCobranca; });
    }
    void janelaFilha() {
        QFETCH(TFabrica, fabrica);
        QWidget principal;
        principal.resize(1600, 1000);
        auto *area = new QMdiArea(&principal);
        area->resize(1580, 900);
        principal.show();
        TfrmCadSPBase *f = fabrica();
        QMdiSubWindow *sub = f->ShowChild(area);
        QVERIFY(QTest::qWaitForWindowExposed(sub));
        QCoreApplication::processEvents();

        QTableView *grade = f->dbg;
        const QHeaderView *cab = grade->horizontalHeader();
        for (int i = 0; i < cab->count(); ++i) {
            if (grade->isColumnHidden(i))
                continue;
            const QString titulo = grade->model()->headerData(i, Qt::Horizontal).toString();
            QVERIFY2(grade->columnWidth(i) >= cab->fontMetrics().horizontalAdvance(titulo),
                     qPrintable(titulo));
        }
        QVERIFY2(
            area->viewport()->rect().contains(sub->geometry()),
            qPrintable(u"%1,%2 %3x%4"_s.arg(sub->x()).arg(sub->y()).arg(sub->width()).arg(sub->height())));
        // Every column in view unless the area is too narrow for them, and more than a handful of rows.
        if (sub->width() < area->viewport()->width())
            QCOMPARE(grade->horizontalScrollBar()->maximum(), 0);
        QVERIFY(grade->viewport()->height() >= 15 * grade->verticalHeader()->defaultSectionSize());
        delete sub;
    }

    void cpfFormatadoNaGradeDoContrato() {
        TfrmCadContrato f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *modelo = qobject_cast<TModeloConsulta *>(f.dbg->model());
        QVERIFY(modelo);
        const int coluna = modelo->colunaDoCampo(u"cdCPFF"_s);
        QVERIFY(coluna >= 0);
        int vistos = 0;
        for (int l = 0; l < modelo->rowCount(); ++l) {
            const QString cpf = modelo->data(modelo->index(l, coluna)).toString();
            if (cpf.isEmpty())
                continue;
            ++vistos;
            QVERIFY2(QRegularExpression(u"^\\d{3}\\.\\d{3}\\.\\d{3}-\\d{2}$"_s).match(cpf).hasMatch(),
                     qPrintable(cpf));
        }
        QVERIFY(vistos > 0);
    }
};

VZ_TEST_MAIN(TstAparencia)
#include "tst_aparencia.moc"

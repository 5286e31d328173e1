// The preview's page view: a long report shows its pages on demand, goes to any page, and keeps the
// page in sight when the zoom changes.

#include "PaginasPreview.h"
#include "Relatorio.h"

#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One row per sheet, so the page count is the row count.
const char *const Definicao = R"(<relatorio nome="Longo">
  <pagina papel="A4" margens="10 10 10 10">
    <dados alias="Linhas">
      <banda tipo="registro" altura="250" novaPagina="sim">
        <texto x="0" y="0" largura="190" altura="10" tamanho="20">Linha [Linhas."n"]</texto>
      </banda>
    </dados>
  </pagina>
</relatorio>)";

// A line per sheet with the page count in its footer.
const char *const DefinicaoComTotal = R"(<relatorio nome="Contadas">
  <pagina papel="A4" margens="10 10 10 10">
    <dados alias="Linhas">
      <banda tipo="registro" altura="250" novaPagina="sim">
        <texto x="0" y="0" largura="190" altura="10" tamanho="20">Linha [Linhas."n"]</texto>
      </banda>
    </dados>
    <banda tipo="rodapePagina" altura="20">
      <texto x="0" y="0" largura="190" altura="15" tamanho="30">Página [Page#] de [TotalPages#]</texto>
    </banda>
  </pagina>
</relatorio>)";

} // namespace

class TstPaginasPreview : public QObject {
    Q_OBJECT
    TDocumentoPronto doc;

private slots:
    void initTestCase() {
        TRelatorio r;
        r.carregaTexto(QString::fromUtf8(Definicao));
        QVector<QVector<QVariant>> linhas;
        for (int i = 1; i <= 400; ++i)
            linhas.append(QVector<QVariant>{QVariant(i)});
        r.setDataset(u"Linhas"_s, {u"n"_s}, linhas);
        doc = r.prepara();
        QCOMPARE(doc.total(), 400);
    }

    void navegacaoEZoom() {
        TPaginasPreview v(doc);
        v.resize(600, 500);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QCOMPARE(v.pageCount(), 400);
        QCOMPARE(v.currentPage(), 1);
        QSignalSpy mudou(&v, &TPaginasPreview::previewChanged);

        v.setCurrentPage(250);
        QCOMPARE(v.currentPage(), 250);
        QVERIFY(!mudou.isEmpty());
        v.setCurrentPage(999);
        QCOMPARE(v.currentPage(), 400);
        v.setCurrentPage(0);
        QCOMPARE(v.currentPage(), 1);

        // Scrolling by hand follows the page in sight.
        v.verticalScrollBar()->setValue(v.verticalScrollBar()->maximum() / 2);
        QVERIFY(std::abs(v.currentPage() - 200) <= 2);

        v.setCurrentPage(120);
        const double antes = v.zoom();
        v.zoomIn();
        QVERIFY(v.zoom() > antes);
        QCOMPARE(v.currentPage(), 120);
        v.fitInView();
        QCOMPARE(v.currentPage(), 120);
        // A whole page fits: one page per screen, so the scroll range is the pages' stack.
        QVERIFY(v.verticalScrollBar()->pageStep() >= v.verticalScrollBar()->maximum() / 400);
    }

    // What is drawn is the page in sight: its text differs from page to page.
    void desenhaAPaginaEmVista() {
        TPaginasPreview v(doc);
        v.resize(600, 500);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.setCurrentPage(3);
        const QImage tres = v.viewport()->grab().toImage();
        v.setCurrentPage(4);
        const QImage quatro = v.viewport()->grab().toImage();
        v.setCurrentPage(3);
        QCOMPARE(v.viewport()->grab().toImage(), tres);
        QVERIFY(tres != quatro);
    }

    // A document still being laid out: its new pages join the view, and once it is complete the
    // pages already drawn are drawn again with the page count.
    void documentoQueCresce() {
        TRelatorio r;
        r.carregaTexto(QString::fromUtf8(DefinicaoComTotal));
        QVector<QVector<QVariant>> linhas;
        for (int i = 1; i <= 30; ++i)
            linhas.append(QVector<QVariant>{QVariant(i)});
        r.setDataset(u"Linhas"_s, {u"n"_s}, linhas);
        TDocumentoSobDemanda doc(r.paginador());
        doc.avanca();
        doc.avanca();
        TPaginasPreview v(doc);
        v.resize(600, 500);
        v.fitInView();
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QCOMPARE(v.pageCount(), 2);
        const int alturaAntes = v.verticalScrollBar()->maximum();
        const QImage incompleta = v.viewport()->grab().toImage();

        while (doc.avanca()) {
        }
        QVERIFY(doc.completo());
        v.acompanhaDocumento();
        QCOMPARE(v.pageCount(), 30);
        QVERIFY(v.verticalScrollBar()->maximum() > alturaAntes * 10);
        QCOMPARE(v.currentPage(), 1);
        const QImage completa = v.viewport()->grab().toImage();
        QVERIFY(completa != incompleta);
        v.setCurrentPage(30);
        QCOMPARE(v.currentPage(), 30);
        v.setCurrentPage(1);
        QCOMPARE(v.viewport()->grab().toImage(), completa);
    }
};

QTEST_MAIN(TstPaginasPreview)
#include "tst_paginaspreview.moc"

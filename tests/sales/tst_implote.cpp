// The lots report through its window over a real database: the sold list (contracts not cancelled,
// optionally by registration date) and the unsold list (by the lot's flag), the block filter, the
// date checks, the pages shown by position, and "Lotes.fr3" rendered to PDF.

#include "Fixtures.h"
#include "Relatorio.h"
#include "TextoPdf.h"
#include "ufrmImpLote.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Lot A-1 sold (10); A-2 only under a cancelled contract, released; A-3 sold, cancelled and sold
// again (12 cancelled, 13 active); A-4 only under a cancelled contract but still flagged sold;
// B-2 sold (14) with a registration stamped late on 31/03; B-1 and C-1 never sold.
const char *const Programa = R"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua das Acácias');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A'), (2, 'B'), (3, 'C');
INSERT INTO lote (idLote, cdLote, idQuadra, cdMatricula, cdImovel, flVendido)
VALUES (1, '1', 1, '45.101', 'IM-1', 1), (2, '2', 1, '45.102', 'IM-2', 0), (3, '3', 1, '45.103', 'IM-3', 1),
       (4, '1', 2, '45.201', NULL, 0), (5, '2', 2, '45.202', 'IM-5', 1), (6, '1', 3, NULL, NULL, 0),
       (7, '4', 1, '45.104', 'IM-7', 1);
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro, flCancelado, dtCancelado)
VALUES (10, 'ANA <b>PRIMEIRA</b>', '2025-01-10', 1, 10, 100, '2025-02-10', 1, 0, NULL),
       (11, 'BRUNO DESISTIU', '2025-02-01', 2, 10, 100, '2025-03-01', 1, 1, '2025-02-20'),
       (12, 'CARLA ANTIGA', '2024-06-01', 3, 10, 100, '2024-07-01', 1, 1, '2024-12-01'),
       (13, 'DANIEL NOVO', '2025-03-01', 3, 10, 100, '2025-04-01', 1, 0, NULL),
       (14, 'EVA TARDE', '2025-03-31 23:59:59', 5, 10, 100, '2025-04-30', 1, 0, NULL),
       (15, 'FABIO CANCELADO', '2025-01-20', 7, 10, 100, '2025-02-20', 1, 1, '2025-03-20');
)";

} // namespace

// Drives the lots report window against a freshly built database and checks which rows, pages and
// messages a call of Prepara yields. init() builds the environment, loads the rows, connects and
// only then opens the window; cleanup() takes this down in reverse. Qt runs that pair around each
// data row too, so one case leaves nothing behind for the next. escolhe() sets the filters,
// Prepara(rel) checks them and opens the queries for the pages to be shown, and vendidos() and
// naoVendidos() turn the query rows into short lists to compare. The PDF test carries the same
// path on to the exported text.
class TstImpLote : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    // Owned by the test and deleted by hand in cleanup(); a test that replaces the window must
    // store the new one here.
    TfrmImpLote *frm = nullptr;

    // Dereferences amb, so it can be used only between init() and cleanup().
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }

    // Contract keys in query order, read from column 0 by position; camposDosVendidos() pins
    // idContrato to that place.
    QList<int> vendidos() {
        QList<int> r;
        for (const auto &l : frm->qryVendidos.Linhas())
            r << l.at(0).toInt();
        return r;
    }
    // Joins columns 0 and 1, block and lot code, into one label: block A with lot 2 gives "A-2".
    // The order of the rows is kept, which ordemNatural() relies on.
    QStringList naoVendidos() {
        QStringList r;
        for (const auto &l : frm->qryNaoVendidos.Linhas())
            r << l.at(0).toString() + "-" + l.at(1).toString();
        return r;
    }
    // quadra is a position in the combo box, not a block key: 0 is all the blocks and 1 is the
    // first one listed. tipo is 0 for both lists, 1 for sold only and 2 for unsold only. The texts
    // go in even when the box is off, because setText works on a disabled edit; that is how the
    // cases with ignored dates are built.
    void escolhe(int quadra, int tipo, bool comData, const QString &ini, const QString &fim) {
        frm->cbQuadra->setCurrentIndex(quadra);
        frm->setItemIndex(tipo);
        frm->chkdata->setChecked(comData);
        frm->dtIni->setText(ini);
        frm->dtFin->setText(fim);
    }

private slots:
    // Runs once, before the first init(). It installs the project's own Lotes.fr3, so a change to
    // that definition's pages or texts shows up in these tests.
    void initTestCase() { QVERIFY(instalaRelatorio(QFINDTESTDATA("../../reports/Lotes.fr3"))); }
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        // Must come before the window is created, since the block combo box is filled as the
        // window opens.
        amb->script("dbVarzelonte", Programa);
        amb->conectaParaRelatorios();
        // A fixed clock makes the printed stamp predictable; relatorioEmPDF() looks for exactly
        // 01/04/2025 18:30:05.
        amb->fakes.relogio->atual = QDateTime(QDate(2025, 4, 1), QTime(18, 30, 5));
        frm = new TfrmImpLote;
        frm->show();
        QApplication::setActiveWindow(frm);
    }
    // The window goes first, while the environment its queries were opened on still exists.
    void cleanup() {
        delete frm;
        frm = nullptr;
        amb.reset();
    }

    void estadoInicial() {
        QCOMPARE(frm->windowTitle(), QString("Lotes Cadastrados"));
        QStringList itens;
        for (int i = 0; i < frm->cbQuadra->count(); ++i)
            itens << frm->cbQuadra->itemText(i);
        QCOMPARE(itens, QStringList({"- TODAS AS QUADRAS", "A", "B", "C"}));
        QCOMPARE(frm->cbQuadra->currentIndex(), 0);
        QCOMPARE(frm->ItemIndex(), int(TfrmImpLote::Todos));
        QVERIFY(!frm->chkdata->isChecked());
        QVERIFY(!frm->dtIni->isEnabled());
        QVERIFY(!frm->dtFin->isEnabled());
        // Slashes and blanks are stripped before the test, so a field showing only its date
        // separators counts as empty.
        QVERIFY(frm->dtIni->text().remove('/').trimmed().isEmpty());
    }

    // The box enables and colours both edits; unchecking keeps their text.
    void caixaDeData() {
        // Both expected colours come from the window's own palette, so the test holds under any
        // theme: Base for an enabled edit, Button for a disabled one.
        const QColor janela = frm->palette().color(QPalette::Base);
        const QColor botao = frm->palette().color(QPalette::Button);
        QCOMPARE(frm->dtIni->palette().color(QPalette::Base), botao);
        frm->chkdata->setChecked(true);
        QVERIFY(frm->dtIni->isEnabled() && frm->dtFin->isEnabled());
        QCOMPARE(frm->dtFin->palette().color(QPalette::Base), janela);
        frm->dtIni->setText("01/03/2025");
        frm->chkdata->setChecked(false);
        QVERIFY(!frm->dtIni->isEnabled() && !frm->dtFin->isEnabled());
        QCOMPARE(frm->dtFin->palette().color(QPalette::Base), botao);
        QCOMPARE(frm->dtIni->text(), QString("01/03/2025"));
    }

    void listas_data() {
        QTest::addColumn<int>("quadra");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("comData");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QList<int>>("vendidos");
        QTest::addColumn<QStringList>("naoVendidos");
        // Lot A-4 belongs to neither expected list: its flag still says sold, which keeps it out
        // of this one, and its only contract, 15, is cancelled, which keeps it out of the other.
        const QStringList todosNao{"A-2", "B-1", "C-1"};
        const QList<int> todosVend{10, 13, 14};
        QTest::newRow("todos") << 0 << 0 << false << ""
                               << "" << todosVend << todosNao;
        QTest::newRow("quadra A nas duas listas") << 1 << 0 << false << ""
                                                  << "" << QList<int>({10, 13}) << QStringList({"A-2"});
        QTest::newRow("quadra C") << 3 << 0 << false << ""
                                  << "" << QList<int>() << QStringList({"C-1"});
        // A ticked box with both dates blank is valid and filters nothing.
        QTest::newRow("caixa sem datas") << 0 << 0 << true << ""
                                         << "" << todosVend << todosNao;
        // If the dates were applied, only contract 13 would remain; all three show that the box
        // decides.
        QTest::newRow("caixa desmarcada ignora datas") << 0 << 0 << false << "01/03/2025"
                                                       << "01/03/2025" << todosVend << todosNao;
        // The start day is included: contract 13 is registered on 01/03 itself and stays, while
        // 10, from 10/01, drops out.
        QTest::newRow("só início") << 0 << 1 << true << "01/03/2025"
                                   << "" << QList<int>({13, 14}) << QStringList();
        // Contract 14 is stamped 23:59:59 on 31/03, so comparing with that day's midnight would
        // lose it. The next row ends a day earlier and must drop it, which proves the end date
        // really filters.
        QTest::newRow("só fim: o dia inteiro") << 0 << 1 << true << ""
                                               << "31/03/2025" << QList<int>({10, 13, 14}) << QStringList();
        QTest::newRow("só fim: véspera") << 0 << 1 << true << ""
                                         << "30/03/2025" << QList<int>({10, 13}) << QStringList();
        QTest::newRow("um dia") << 0 << 1 << true << "01/03/2025"
                                << "01/03/2025" << QList<int>({13}) << QStringList();
        // The period in 2030 matches no contract, yet B-1 is still listed, because the dates apply
        // to the sold list alone.
        QTest::newRow("não vendidos ignoram datas") << 2 << 2 << true << "01/01/2030"
                                                    << "31/12/2030" << QList<int>() << QStringList({"B-1"});
    }
    // For a list that was not asked for, the expected column is not compared; the test requires
    // instead that its page is hidden and its query was never opened.
    void listas() {
        QFETCH(int, quadra);
        QFETCH(int, tipo);
        QFETCH(bool, comData);
        QFETCH(QString, ini);
        QFETCH(QString, fim);
        QFETCH(QList<int>, vendidos);
        QFETCH(QStringList, naoVendidos);
        escolhe(quadra, tipo, comData, ini, fim);
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        QVERIFY(msgs().registros.isEmpty());
        QCOMPARE(rel.paginaVisivel(TfrmImpLote::PaginaVendidos), tipo != TfrmImpLote::SomenteNaoVendidos);
        QCOMPARE(rel.paginaVisivel(TfrmImpLote::PaginaNaoVendidos), tipo != TfrmImpLote::SomenteVendidos);
        // The fetched local hides the method of the same name, so this-> is needed to reach the
        // method.
        if (tipo != TfrmImpLote::SomenteNaoVendidos)
            QCOMPARE(this->vendidos(), vendidos);
        else
            QVERIFY(!frm->qryVendidos.Active());
        if (tipo != TfrmImpLote::SomenteVendidos)
            QCOMPARE(this->naoVendidos(), naoVendidos);
        else
            QVERIFY(!frm->qryNaoVendidos.Active());
    }

    // Lots by block, then by the number in their code taken as a number ("A 2" before "A 10"),
    // codes without a number last; the same on both servers.
    void ordemNatural() {
        // The numbers taken from block D's codes are L1=1, 2=2, 2A=2, L2=2, 007=7 and L10=10, with
        // none in ESQUINA. The three codes worth 2 come out in text order, not in key order (25,
        // 22, 23). Plain text order would put 007 first and L10 before L2. Lot A-20 does the same
        // job for the sold list: as text it would come before A-3.
        amb->script("dbVarzelonte", R"(
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (4, 'D');
INSERT INTO lote (idLote, cdLote, idQuadra, flVendido)
VALUES (20, 'L10', 4, 0), (21, 'ESQUINA', 4, 0), (22, '2A', 4, 0), (23, 'L2', 4, 0), (24, '007', 4, 0),
       (25, '2', 4, 0), (26, 'L1', 4, 0), (27, '10', 1, 0), (28, '20', 1, 1);
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro, flCancelado)
VALUES (20, 'GUSTAVO', '2025-01-05', 28, 10, 100, '2025-02-05', 1, 0);
)");
        // The window lists the blocks as it opens.
        delete frm;
        // The window from init() was filled before block D existed, so its combo box has no index
        // 4 for the filter used below.
        frm = new TfrmImpLote;
        frm->show();
        escolhe(0, 0, false, "", "");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        QCOMPARE(naoVendidos(), (QStringList{"A-2", "A-10", "B-1", "C-1", "D-L1", "D-2", "D-2A", "D-L2",
                                             "D-007", "D-L10", "D-ESQUINA"}));
        QCOMPARE(vendidos(), (QList<int>{10, 13, 20, 14})); // A-1, A-3, A-20, B-2
        // The block filter keeps the order.
        escolhe(4, 2, false, "", "");
        QVERIFY(frm->Prepara(rel));
        QCOMPARE(naoVendidos(), (QStringList{"D-L1", "D-2", "D-2A", "D-L2", "D-007", "D-L10", "D-ESQUINA"}));
    }

    // Fixes the field names and their order, which the helpers above depend on because they read
    // by position.
    void camposDosVendidos() {
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        QCOMPARE(frm->qryVendidos.Campos(),
                 QStringList({"idContrato", "dtCadastro", "dtCancelado", "nmCliente", "cdQuadra", "cdLote",
                              "cdImovel", "cdMatricula"}));
        // Row 2 is contract 14, the last of 10, 13 and 14. Its stamp of 23:59:59 must come out as
        // the bare day, and its missing cancellation date as a null rather than an empty text.
        const auto &l = frm->qryVendidos.Linhas().at(2);
        QCOMPARE(l.at(1).toString(), QString("31/03/2025"));
        QVERIFY(l.at(2).isNull());
        QCOMPARE(frm->qryNaoVendidos.Campos(),
                 QStringList({"cdQuadra", "cdLote", "cdImovel", "cdMatricula"}));
    }

    void datasInvalidas_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("comData");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("início incompleto") << 0 << true << "12"
                                           << ""
                                           << "Informe uma data Inicial Válida";
        // The unsold list does not use the dates, but a bad one still stops the report while the
        // box is ticked.
        QTest::newRow("início incompleto, só não vendidos") << 2 << true << "12"
                                                            << ""
                                                            << "Informe uma data Inicial Válida";
        // 31/02/2025 is complete in form but is no real day; the start date is valid so that the
        // check gets as far as the end date.
        QTest::newRow("fim inexistente") << 1 << true << "01/03/2025"
                                         << "31/02/2025"
                                         << "Informe uma data Final Válida";
        QTest::newRow("caixa desmarcada") << 0 << false << "12"
                                          << "31/02/2025"
                                          << "";
    }
    void datasInvalidas() {
        QFETCH(int, tipo);
        QFETCH(bool, comData);
        QFETCH(QString, ini);
        QFETCH(QString, fim);
        QFETCH(QString, mensagem);
        escolhe(0, tipo, comData, ini, fim);
        TRelatorio rel;
        // An empty expected message doubles as the sign that Prepara must succeed.
        QCOMPARE(frm->Prepara(rel), mensagem.isEmpty());
        if (mensagem.isEmpty()) {
            QVERIFY(msgs().registros.isEmpty());
            return;
        }
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        // A refused date leaves both queries closed, so no rows are read for a report that will
        // not be made.
        QVERIFY(!frm->qryVendidos.Active() && !frm->qryNaoVendidos.Active());
    }

    // Every run starts from the definition as loaded: a page hidden before is shown again.
    void definicaoRecarregada() {
        // One report object has to serve both runs, since a new one would have no hidden page to
        // restore.
        TRelatorio rel;
        frm->setItemIndex(TfrmImpLote::SomenteVendidos);
        QVERIFY(frm->Prepara(rel));
        QVERIFY(!rel.paginaVisivel(TfrmImpLote::PaginaNaoVendidos));
        frm->setItemIndex(TfrmImpLote::Todos);
        QVERIFY(frm->Prepara(rel));
        QVERIFY(rel.paginaVisivel(TfrmImpLote::PaginaVendidos));
        QVERIFY(rel.paginaVisivel(TfrmImpLote::PaginaNaoVendidos));
    }

    void relatorioEmPDF() {
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        const QString pdf = amb->raiz() + "/lotes.pdf";
        rel.exportaPDF(pdf);
        QStringList paginas = textoPdf(pdf);
        // Each list has three rows and fits on one page, so the sold list is page 0 and the unsold
        // list page 1.
        QCOMPARE(paginas.size(), 2);
        const QString v = paginas.at(0);
        // The client's name must be printed with its tags as plain characters, not taken as
        // formatting. The total of 3 counts contracts 10, 13 and 14.
        for (const char *t : {"LOTES VENDIDOS", "Contrato", "Data", "Cliente", "Quadra", "Lote", "Matricula",
                              "ANA <b>PRIMEIRA</b>", "DANIEL NOVO", "31/03/2025", "45.202", "TOTAL : 3",
                              "Impresso em 01/04/2025 18:30:05 por ANA CAIXA", "Varzelonte - Versão 1.0.0.1",
                              "© Varzelonte Empreendimentos", "Página 1"})
            QVERIFY2(v.contains(QString::fromUtf8(t)), t);
        // Her cancelled contract is on lot A-3, the same lot as DANIEL NOVO's active one, so the
        // lot must appear once, under him.
        QVERIFY(!v.contains("CARLA ANTIGA"));
        QVERIFY(!v.contains("LOTES NÃO VENDIDOS"));
        const QString n = paginas.at(1);
        for (const char *t : {"LOTES NÃO VENDIDOS", "45.102", "45.201", "TOTAL : 3", "Página 2"})
            QVERIFY2(n.contains(QString::fromUtf8(t)), t);

        frm->setItemIndex(TfrmImpLote::SomenteNaoVendidos);
        // Index 2 is block B, where only B-1 is unsold, hence the total of 1 below.
        frm->cbQuadra->setCurrentIndex(2);
        TRelatorio so;
        QVERIFY(frm->Prepara(so));
        // Writes over the first PDF, so the text has to be extracted again. A hidden page must
        // leave no blank sheet, which the page count of 1 confirms.
        so.exportaPDF(pdf);
        paginas = textoPdf(pdf);
        QCOMPARE(paginas.size(), 1);
        QVERIFY(paginas.at(0).contains("LOTES NÃO VENDIDOS"));
        QVERIFY(paginas.at(0).contains("TOTAL : 1"));
        // This title is not contained in "LOTES NÃO VENDIDOS", so the check cannot be tripped by
        // the page that is present.
        QVERIFY(!paginas.at(0).contains("LOTES VENDIDOS"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in this .cpp and
// not in a header.
VZ_TEST_MAIN(TstImpLote)
#include "tst_implote.moc"

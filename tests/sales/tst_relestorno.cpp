// The reversal report through its window over a real database: the period with its bounds, the
// contract filter, an invoice reversed twice, a deleted invoice, the parcel text, the payment that
// each reversal undid, and "EstornoFatura.fr3" rendered to PDF.

#include "Consulta.h"
#include "Fixtures.h"
#include "Relatorio.h"
#include "ufrmEstornoFaturas.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

// Person 1 signs in as ana and person 2 as bruno. linhas() tells by these logins who had settled
// each undone payment, so the keys must match idUsuarioBaixaEstornado in the reversals.
const char *const Corporativo = R"(
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'VARZELONTE');
INSERT INTO tbgFilial (idFilial, nmFilial, idEmpresa, idRamoDeAtividade, flDesativada) VALUES (1, 'MATRIZ', 1, 1, 0);
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA CAIXA'), (2, 'BRUNO BALCAO');
INSERT INTO segUsuario (idPessoa, nmLogin, idFilial, dtInativo, flPagamento) VALUES (1, 'ana', 1, NULL, 0), (2, 'bruno', 1, NULL, 0);
)";

// Contract 7: twelve lot instalments (keys 101 to 112). Contract 8: one invoice reversed twice and
// settled again since. The reversals sit around the day 01/04/2025.
const char *const Programa = R"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua das Acácias');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (1, '7', 1), (2, '8', 1);
INSERT INTO contrato (idContrato, nmCliente, cdCPF, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro)
VALUES (7, 'FULANO DE TAL', '52998224725', '2024-12-20', 1, 12, 100, '2025-01-10', 1),
       (8, 'BELTRANO <b>&amp;</b>', '11144477735', '2024-12-20', 2, 1, 250.5, '2025-02-10', 1);
)";
// After contract 7's instalments: contract 8's invoice, the deleted instalment and the reversals.
const char *const Estornos = R"(
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento, vlPago,
                    dtPago, idUsuarioBaixa, idFilialBaixa)
VALUES (201, 8, 2, '02/2025', '1/1', 250.5, '2025-02-10', 999, '2025-05-01 10:00:00', 2, 1);
UPDATE fatura SET flDeletado = 1 WHERE idFatura = 104;
INSERT INTO estornoFatura (idEstorno, dtEstorno, dsComentario, idUsuarioEstorno, idFatura, vlPagoEstornado,
                           dtPagoEstornado, idUsuarioBaixaEstornado, idFilialBaixaEstornado)
VALUES (1, '2025-03-31 23:59:59', 'Véspera do período', 1, 102, 100, '2025-02-09 10:00:00', 1, 1),
       (2, '2025-04-01 23:59:59', 'Último segundo do dia', 1, 103, 100, '2025-03-09 10:00:00', 1, 1),
       (3, '2025-04-02 00:00:00', 'Meia-noite seguinte', 1, 105, 100, '2025-05-09 10:00:00', 1, 1),
       (4, '2025-04-02 00:00:01', 'Depois da meia-noite', 1, 106, 100, '2025-06-09 10:00:00', 1, 1),
       (5, '2025-04-01 10:00:00', 'Fatura excluída depois', 1, 104, 100, '2025-04-09 10:00:00', 1, 1),
       (6, '2025-04-01 09:00:00', 'Primeiro estorno <i>itálico</i>', 2, 201, 250.5, '2025-02-08 08:30:00', 1, 1),
       (7, '2025-04-01 11:00:00', 'Segundo estorno', 1, 201, 260.75, '2025-03-20 16:45:00', 2, 1);
)";

// The twelve monthly instalments of contract 7, due on the 10th from January 2025.
QString parcelasDoContrato7() {
    // For i = 2 the row is (103, 7, 2, '03/2025', '3/12', 100, '2025-03-10'); the last, i = 11,
    // has key 112 and falls due on 2025-12-10.
    QStringList linhas;
    for (int i = 0; i < 12; ++i) {
        const QDate vencimento = QDate(2025, 1, 10).addMonths(i);
        // Each arg() fills the lowest marker still left, so the calls must follow the order %1 to
        // %4.
        linhas << u"(%1, 7, 2, '%2', '%3/12', 100, '%4')"_s.arg(101 + i)
                      .arg(vencimento.toString(u"MM/yyyy"_s))
                      .arg(i + 1)
                      .arg(vencimento.toString(Qt::ISODate));
    }
    // The statement comes back without its semicolon; init() adds it before appending the
    // reversals.
    return u"INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
           "dtVencimento) VALUES "_s +
           linhas.join(u", "_s);
}

// Runs the external pdftotext and returns one string per page. The final "-" sends the text to
// standard output, and -layout keeps the words of a printed line together on one line.
QStringList textoPdf(const QString &pdf) {
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    // A tool that does not start, takes more than a minute or exits with an error gives an empty
    // list, which the callers' comparisons then report as a failure.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // pdftotext ends every page with a form feed, so a one-page report splits into its text and an
    // empty tail. Dropping that tail makes the size of the list the number of pages.
    QStringList paginas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    return paginas;
}

} // namespace

// Each test, and each row of a data-driven one, gets a new database and window from init(). The
// tests fill the window's edits, then either call Prepara() to read the rows in qryDados and the
// variables in the report, or click the button to see a refusal.
class TstRelEstorno : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    // Owned here through a plain pointer: init() creates it and cleanup() deletes it.
    TfrmEstornoFaturas *frm = nullptr;

    // (idEstorno) of the listed rows, in report order.
    QList<int> estornos() {
        QList<int> r;
        // The column is looked up by name, so the order of the SELECT matters only to the check of
        // the field list in linhas().
        const int c = frm->qryDados.indiceCampo("idEstorno");
        for (const auto &l : frm->qryDados.Linhas())
            r << l.at(c).toInt();
        return r;
    }
    // The row counts from 0 in report order: with the default period, row 0 is reversal 6 and row
    // 3 is reversal 3.
    QVariant campo(int linha, const char *nome) {
        return frm->qryDados.valor(linha, frm->qryDados.indiceCampo(QString::fromLatin1(nome)));
    }

private slots:
    // Qt Test calls this before every test function and every data row, so the contracts one test
    // adds are not seen by another.
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        amb->script("dbCorporativo", Corporativo);
        // The order matters: the reversal script marks invoice 104 as deleted, and that UPDATE
        // would match nothing if the instalments were not there yet.
        amb->script("dbVarzelonte", QString::fromUtf8(Programa) + parcelasDoContrato7() + u";\n"_s +
                                        QString::fromUtf8(Estornos));
        TGeral &g = amb->conectaParaRelatorios();
        // The server's day is set before the window is created, because linhas() expects both
        // dates to open on it.
        g.dtServidor = QDateTime(QDate(2025, 4, 1), QTime(8, 0));
        g.nmFilial = "MATRIZ";
        // The clock stands on the day after dtServidor, so a default date taken from the wrong
        // source shows up in linhas(). The PDF test finds this time in the "Impresso em" line.
        amb->fakes.relogio->atual = QDateTime(QDate(2025, 4, 2), QTime(18, 30, 5));
        frm = new TfrmEstornoFaturas;
        frm->show();
        // Without an active window QApplication::focusWidget() can be null, and recusas()
        // dereferences it.
        QApplication::setActiveWindow(frm);
    }
    // The window goes first, while the environment it was opened in still exists. This also runs
    // after a failed test.
    void cleanup() {
        delete frm;
        frm = nullptr;
        amb.reset();
    }

    // Reversal 5 lies inside the first period but is expected in no row, because its invoice 104
    // is deleted. Reversal 4, one second after midnight, marks where a period ending on 01/04
    // stops.
    void filtros_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("contrato");
        QTest::addColumn<QList<int>>("esperados");
        // By client name (BELTRANO before FULANO), CPF and contract, then invoice, then reversal.
        QTest::newRow("o dia inteiro e a meia-noite seguinte") << "01/04/2025"
                                                               << "01/04/2025"
                                                               << "" << QList<int>{6, 7, 2, 3};
        // Moving the start back one day admits reversal 1, of 31/03 at 23:59:59. It comes before
        // reversal 2 because its invoice is 102 and the other's is 103.
        QTest::newRow("desde a véspera") << "31/03/2025"
                                         << "01/04/2025"
                                         << "" << QList<int>{6, 7, 1, 2, 3};
        // Reversal 3, at exactly 00:00:00 on 02/04, belongs to this period as well as to the one
        // ending on 01/04: both bounds are inclusive.
        QTest::newRow("dia seguinte") << "02/04/2025"
                                      << "02/04/2025"
                                      << "" << QList<int>{3, 4};
        // Blanks around the number are ignored, so this selects the same contract as a plain 7.
        QTest::newRow("contrato com brancos") << "01/04/2025"
                                              << "01/04/2025"
                                              << " 7 " << QList<int>{2, 3};
        QTest::newRow("outro contrato") << "01/04/2025"
                                        << "01/04/2025"
                                        << "8" << QList<int>{6, 7};
        // A start after the end is no refusal: filtros() still requires Prepara() to succeed, with
        // an empty list.
        QTest::newRow("início depois do fim") << "03/04/2025"
                                              << "01/04/2025"
                                              << "" << QList<int>{};
    }
    void filtros() {
        QFETCH(QString, ini);
        QFETCH(QString, fim);
        QFETCH(QString, contrato);
        QFETCH(QList<int>, esperados);
        frm->dtIni->setText(ini);
        frm->dtFin->setText(fim);
        frm->edtContrato->setText(contrato);
        TRelatorio rel;
        // QVERIFY leaves the test when it fails, so the rows are read only after a successful
        // Prepara().
        QVERIFY(frm->Prepara(rel));
        QCOMPARE(estornos(), esperados);
    }

    // Defaults, the fields of a row, the parcel text and the payment each reversal undid.
    void linhas() {
        QCOMPARE(frm->dtIni->text(), QString("01/04/2025"));
        QCOMPARE(frm->dtFin->text(), QString("01/04/2025"));
        QVERIFY(frm->edtContrato->text().isEmpty());
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        // Only the first 21 fields are fixed, by name and order; further columns may follow them.
        QCOMPARE(frm->qryDados.Campos().mid(0, 21),
                 QStringList({"idFatura",     "cdReferencia", "vlFatura",    "dtVencimento",   "dtCadastro",
                              "nmCliente",    "cdRG",         "cdCPF",       "idContrato",     "dsLogradouro",
                              "nnResidencia", "dsObservacao", "qtdParcelas", "cdLote",         "cdQuadra",
                              "dsComentario", "vlPago",       "dtPago",      "idUsuarioBaixa", "cdLogin",
                              "Parcelas"}));
        // Invoice 201 was settled again for 999,00 since: each row shows what its reversal undid.
        QCOMPARE(campo(0, "dsComentario").toString(), QString("Primeiro estorno <i>itálico</i>"));
        // Reversal 6 was made by bruno but undid a payment taken by ana, and reversal 7 is the
        // other way round. Showing the user of the reversal in cdLogin would therefore fail on
        // both rows.
        QCOMPARE(campo(0, "vlPago").toDouble(), 250.5);
        QCOMPARE(campo(0, "cdLogin").toString(), QString("ana"));
        QCOMPARE(campo(1, "dsComentario").toString(), QString("Segundo estorno"));
        QCOMPARE(campo(1, "vlPago").toDouble(), 260.75);
        // The invoice itself now holds 2025-05-01 10:00:00, so this value can only come from the
        // reversal.
        QCOMPARE(campo(1, "dtPago").toString(), QString("2025-03-20 16:45:00"));
        QCOMPARE(campo(1, "cdLogin").toString(), QString("bruno"));
        // The third invoice by key of a twelve-instalment contract.
        QCOMPARE(campo(2, "idFatura").toInt(), 103);
        QCOMPARE(campo(2, "Parcelas").toString(), QString("3/12"));
        QCOMPARE(campo(3, "idFatura").toInt(), 105);
        // The number is a position among the contract's invoices that are not deleted: 101, 102,
        // 103, 105 makes 105 the fourth, although its own cdParcela says 5/12.
        QCOMPARE(campo(3, "Parcelas").toString(), QString("4/12")); // 104 is deleted

        QCOMPARE(rel.variavel("Filial"), QString("MATRIZ"));
        QCOMPARE(rel.variavel("Usuario"), QString("ANA CAIXA"));
        QCOMPARE(rel.variavel("Copyright"), QString("© Varzelonte Empreendimentos"));
        QCOMPARE(rel.variavel("Aplicacao"), QString("Varzelonte - Versão 1.0.0.1"));
    }

    // Each row names the message expected and the object name of the edit that must receive the
    // focus.
    void recusas_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("contrato");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        QTest::newRow("inicial vazia") << ""
                                       << "01/04/2025"
                                       << ""
                                       << "Digite a data inicial!"
                                       << "dtIni";
        // Well formed, but February has no day 31: it is answered like an empty date.
        QTest::newRow("inicial inválida") << "31/02/2025"
                                          << "01/04/2025"
                                          << ""
                                          << "Digite a data inicial!"
                                          << "dtIni";
        QTest::newRow("final vazia") << "01/04/2025"
                                     << ""
                                     << ""
                                     << "Digite a data final!"
                                     << "dtFin";
        // The leading digit is not enough; the whole text must be a number.
        QTest::newRow("contrato com letras") << "01/04/2025"
                                             << "01/04/2025"
                                             << "7a"
                                             << "Digite apenas números no contrato!"
                                             << "edtContrato";
        QTest::newRow("contrato com aspas") << "01/04/2025"
                                            << "01/04/2025"
                                            << "7' OR 1=1"
                                            << "Digite apenas números no contrato!"
                                            << "edtContrato";
    }
    void recusas() {
        QFETCH(QString, ini);
        QFETCH(QString, fim);
        QFETCH(QString, contrato);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        frm->dtIni->setText(ini);
        frm->dtFin->setText(fim);
        frm->edtContrato->setText(contrato);
        // The button is used instead of Prepara() because the message and the focus are what the
        // user gets from it.
        frm->btnVisualizar->click();
        QCOMPARE(amb->fakes.mensagens->ultimo(), mensagem);
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);
        // The refusal must come before the query is opened. The window is new for each row, so an
        // open query could not be left over from an earlier one.
        QVERIFY(!frm->qryDados.Active());
    }

    // A client's contracts stay together, each printed once with its whole total, even when their
    // invoice keys interleave; two clients of the same name stay apart by their CPF.
    void contratosDoClienteJuntos() {
        // Contract 9 has the CPF of contract 7, and its invoices 100 and 300 enclose 103 and 105.
        // Ordering by invoice alone would give contracts 9, 7, 7, 9 and break contract 9 into two
        // groups.
        amb->script("dbVarzelonte", R"(
INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (3, '9', 1), (4, '10', 1);
INSERT INTO contrato (idContrato, nmCliente, cdCPF, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro)
VALUES (9, 'FULANO DE TAL', '52998224725', '2024-12-20', 3, 2, 100, '2025-01-10', 1),
       (10, 'FULANO DE TAL', '39053344705', '2024-12-20', 4, 1, 100, '2025-01-10', 1);
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
VALUES (100, 9, 2, '01/2025', '1/2', 100, '2025-01-10'), (300, 9, 2, '02/2025', '2/2', 100, '2025-02-10'),
       (250, 10, 2, '01/2025', '1/1', 100, '2025-01-10');
INSERT INTO estornoFatura (idEstorno, dtEstorno, dsComentario, idUsuarioEstorno, idFatura, vlPagoEstornado,
                           dtPagoEstornado, idUsuarioBaixaEstornado, idFilialBaixaEstornado)
VALUES (8, '2025-04-01 12:00:00', 'Contrato 9, primeira', 1, 100, 100, '2025-01-09 10:00:00', 1, 1),
       (9, '2025-04-01 12:00:00', 'Contrato 9, segunda', 1, 300, 100, '2025-02-09 10:00:00', 1, 1),
       (10, '2025-04-01 12:00:00', 'Outro FULANO', 1, 250, 100, '2025-01-09 10:00:00', 1, 1);
)");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        // After BELTRANO's 6 and 7 comes contract 10, whose CPF starting with 390 sorts before
        // 529. Then contract 7 gives 2 and 3, and contract 9 gives 8 and 9.
        QCOMPARE(estornos(), (QList<int>{6, 7, 10, 2, 3, 8, 9}));
        const QString pdf = amb->raiz() + "/clientes.pdf";
        rel.exportaPDF(pdf);
        // The layout pads columns with runs of blanks; simplified() reduces them and the line
        // breaks to single spaces, so a label and its amount can be searched as one phrase.
        const QString t = textoPdf(pdf).join(QLatin1Char('\n')).simplified();
        QCOMPARE(t.count("Contrato: 7"), 1);
        QCOMPARE(t.count("Contrato: 9"), 1);
        // One heading for each CPF: contracts 7 and 9 share theirs, and contract 10 has its own.
        QCOMPARE(t.count("Cliente: FULANO DE TAL"), 2);
        // Contracts 7 and 9 each with both of their reversals, and the client with all four.
        QCOMPARE(t.count("Total à Receber: 200,00 Total Recebido: 200,00"), 2);
        QVERIFY(t.contains("Total à Receber Cliente: 400,00 Total Recebido Cliente: 400,00"));
    }

    void relatorioEmPDF() {
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        const QString pdf = amb->raiz() + "/estornos.pdf";
        rel.exportaPDF(pdf);
        const QStringList paginas = textoPdf(pdf);
        // Also guards first() below, since a failed conversion returns no pages.
        QCOMPARE(paginas.size(), 1);
        const QString t = paginas.first();
        // The client's name and the reason contain markup characters that must be printed as
        // stored, not interpreted as formatting. The CPF and the payment time are stored plain and
        // expected formatted.
        for (const char *s : {"Estorno de Faturas",
                              "Filial: MATRIZ",
                              "Cliente: BELTRANO <b>&amp;</b>",
                              "Cliente: FULANO DE TAL",
                              "CPF: 529.982.247-25",
                              "Contrato: 7",
                              "Contrato: 8",
                              "ID Fatura",
                              "Referência",
                              "Parcela",
                              "Vencimento",
                              "Valor Pago",
                              "Pagamento",
                              "Usuário",
                              "3/12",
                              "20/03/2025 16:45",
                              "Motivo: Primeiro estorno <i>itálico</i>",
                              "Motivo: Segundo estorno",
                              "Motivo: Meia-noite seguinte",
                              "Impresso em 02/04/2025 18:30:05 por ANA CAIXA",
                              "Varzelonte - Versão 1.0.0.1",
                              "© Varzelonte Empreendimentos"})
            QVERIFY2(t.contains(QString::fromUtf8(s)), s);
        QVERIFY(t.simplified().contains("Total Recebido: 511,25"));  // contract 8: 250,50 + 260,75
        QVERIFY(t.simplified().contains("Total à Receber: 501,00")); // 250,50 twice
        // FULANO's reversals 2 and 3, at 100,00 each.
        QVERIFY(t.simplified().contains("Total Recebido Cliente: 200,00"));
        // Reversals are counted, not invoices: the four belong to invoices 201, 103 and 105.
        QVERIFY(t.simplified().contains("Estornos: 4"));
        // The reasons of reversals 5 and 4 serve as markers: neither may reach the page, the first
        // for its deleted invoice and the second for its time.
        QVERIFY(!t.contains("Fatura excluída depois"));
        QVERIFY(!t.contains("Depois da meia-noite"));
    }
};

VZ_TEST_MAIN(TstRelEstorno)
#include "tst_relestorno.moc"

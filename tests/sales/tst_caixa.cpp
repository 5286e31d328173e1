// The cash report through its window over a real database: the five datasets for a period and its
// filters, the summaries against the list, the variables, and "Baixas.fr3" rendered to PDF.

#include "Baixas.h"
#include "Consulta.h"
#include "Fixtures.h"
#include "IntegerEdt.h"
#include "Razao.h"
#include "Relatorio.h"
#include "ufrmBaixa.h"
#include "ufrmEstornarFaturas.h"
#include "ufrmEstornoFaturas.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Branches 3 and 4 and people 3 and 4 are here to be left out of the filter lists: a deactivated
// branch, one with another idRamoDeAtividade, a user with dtInativo set and one with flPagamento
// 1. filtrosIniciais fails if any of them shows up, so keep exactly one disqualifying value per
// row.
const char *const Corporativo = R"(
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'VARZELONTE');
INSERT INTO tbgFilial (idFilial, nmFilial, idEmpresa, idRamoDeAtividade, flDesativada)
VALUES (1, 'MATRIZ', 1, 1, 0), (2, 'LOJA CENTRO', 1, 1, 0), (3, 'LOJA FECHADA', 1, 1, 1), (4, 'POSTO', 1, 2, 0);
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA CAIXA'), (2, 'BRUNO BALCAO'), (3, 'SAIU'), (4, 'PAGADOR');
INSERT INTO segUsuario (idPessoa, nmLogin, idFilial, dtInativo, flPagamento)
VALUES (1, 'ana', 1, NULL, 0), (2, 'bruno', 1, NULL, 0), (3, 'saiu', 1, '2024-01-01', 0), (4, 'pagador', 1, NULL, 1);
)";

// One PIX document pays invoices 1 to 3; invoices 4 to 6 have a 0,10 cash payment each. Invoices 7
// to 10 are out of the day: the next day, the day before, deleted, settled by an unknown user.
const char *const Programa = R"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua das Acácias');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (1, '7', 1), (2, '8', 1);
INSERT INTO contrato (idContrato, nmCliente, nmCliente2, dtCadastro, idLote, qtdParcelas, vlParcela,
                      dtPrimeiroVencimento, idLogradouro)
VALUES (10, 'FULANO DE TAL', 'BELTRANA', '2024-12-20', 1, 5, 100, '2025-03-01', 1),
       (11, 'CICLANO <b>&amp;</b>', NULL, '2024-12-20', 2, 5, 100, '2025-03-01', 1);
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento,
                    vlPago, dtPago, idUsuarioBaixa, idFilialBaixa, flDeletado)
VALUES (1, 10, 2, '03/2025', '1/5', 100, '2025-03-01', 100, '2025-04-01 00:00:00', 1, 1, 0),
       (2, 10, 2, '04/2025', '2/5', 150.7, '2025-04-01', 150.7, '2025-04-01 12:00:00', 1, 1, 0),
       (3, 10, 3, '2025', '1/1', 100.1, '2025-02-10', 100.1, '2025-04-01 23:59:59', 2, 2, 0),
       (4, 11, 1, 'E01/2025', '1/3', 0.1, '2025-01-10', 0.1, '2025-04-01 09:00:00', 2, 1, 0),
       (5, 11, 1, 'E02/2025', '2/3', 0.1, '2025-02-10', 0.1, '2025-04-01 09:00:00', 2, 1, 0),
       (6, 11, 1, 'E03/2025', '3/3', 0.1, '2025-03-10', 0.1, '2025-04-01 09:00:00', 2, 1, 0),
       (7, 10, 2, '05/2025', '3/5', 100, '2025-05-01', 100, '2025-04-02 00:00:00', 1, 1, 0),
       (8, 10, 2, '06/2025', '4/5', 100, '2025-06-01', 100, '2025-03-31 23:59:59', 1, 1, 0),
       (9, 10, 2, '07/2025', '5/5', 100, '2025-07-01', 100, '2025-04-01 10:00:00', 1, 1, 1),
       (10, 11, 2, '08/2025', '1/1', 100, '2025-08-01', 100, '2025-04-01 10:00:00', 99, 1, 0);
INSERT INTO finTipoPagamento (idTipoPagamento, nmTipoPagamento) VALUES (2, 'PIX');
INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento)
VALUES (1, 1, 350.8, '2025-04-01 12:00:00'), (2, 2, 0.1, '2025-04-01 09:00:00'),
       (3, 2, 0.1, '2025-04-01 09:00:00'), (4, 2, 0.1, '2025-04-01 09:00:00');
INSERT INTO finPagamentoDoc (idPagamento, vlPagamento, idTipoPagamento)
VALUES (1, 350.8, 2), (2, 0.1, 1), (3, 0.1, 1), (4, 0.1, 1);
INSERT INTO finFaturaPagamento (idPagamento, idFatura) VALUES (1, 1), (1, 2), (1, 3), (2, 4), (3, 5), (4, 6);
)";

// Gives one string per page. The -layout switch keeps a printed row's label and amounts side by
// side, which the "TOTAIS" patterns in the tests depend on, and "-" sends the text to standard
// output. If pdftotext can't start, runs past 60 seconds or exits with an error, the list is empty
// and the callers' page counts fail.
QStringList textoPdf(const QString &pdf) {
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, so splitting on it leaves a blank entry after the
    // last page. Without removing that entry a two-page report would count as three.
    QStringList paginas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    return paginas;
}

// (name, Qtd, total) of each row of a summary.
QStringList resumo(const TDadosRelatorio &q) {
    // The amount goes through Dinheiro, so comparisons are made on text rounded to the cent, such
    // as "250,70", and not on doubles. The three-argument arg() fills all the markers in one pass,
    // so a percent sign inside a name is not taken for a marker.
    QStringList r;
    for (const auto &l : q.linhas())
        r << u"%1|%2|%3"_s.arg(l.at(0).toString(), l.at(1).toString(),
                               Dinheiro::deReais(l.at(2).toDouble()).formatado());
    return r;
}

} // namespace

// Each test, and each data row of a test, runs against a freshly seeded environment and a new
// window. The usual path is to set the filters, call Prepara with a TRelatorio, check the datasets
// left in frm->Dados, and then export the same TRelatorio to PDF and read its text back. Tests may
// add rows or change filters freely, because nothing carries over to the next one.
class TstCaixa : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    // Owned by the class through init and cleanup. It works on the connections set up by amb, so
    // it must be deleted before amb is.
    TfrmBaixa *frm = nullptr;

    // Sets all five filters, so an argument left out is reset to 0 and not kept from an earlier
    // call. For the two combos, 0 picks the entry for all. An id that is not offered makes
    // findData return -1, which leaves the combo with no selection.
    void filtra(const QString &ini, const QString &fim, int filial = 0, int usuario = 0, int contrato = 0) {
        frm->dtIni->setText(ini);
        frm->dtFin->setText(fim);
        frm->cbbFilial->setCurrentIndex(frm->cbbFilial->findData(filial));
        frm->cbbUsuario->setCurrentIndex(frm->cbbUsuario->findData(usuario));
        frm->edtContrato->setValor(contrato);
    }
    // The list comes ordered by contract and payment time, so with the day before included invoice
    // 8 comes ahead of 1. Sorting the ids lets the tests state plain ascending lists, and an
    // invoice listed twice still shows up as a difference because duplicates are kept.
    QList<int> faturas() {
        QList<int> r;
        for (const auto &l : frm->Dados.lista.linhas())
            r << l.at(0).toInt();
        std::sort(r.begin(), r.end());
        return r;
    }

private slots:
    // Runs once before all the tests, and Qt Test skips the rest if it fails, so a definition that
    // can't be installed is reported here and not as a series of PDF failures.
    void initTestCase() {
        // The program's own definition, installed beside the test as beside the program.
        QVERIFY(instalaRelatorio(QFINDTESTDATA("../../reports/Baixas.fr3")));
    }

    // The order matters: both databases are seeded before the connection is made, and the clocks
    // are set before the window exists, since its date fields and combos are already filled when
    // filtrosIniciais looks at them.
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        amb->script("dbCorporativo", Corporativo);
        amb->script("dbVarzelonte", Programa);
        TGeral &g = amb->conectaParaRelatorios();
        g.dtServidor = QDateTime(QDate(2025, 4, 1), QTime(8, 0));
        // The time differs from dtServidor on purpose: the footer must print 18:30:05, which shows
        // that it takes this clock and not the 08:00 of the server date.
        amb->fakes.relogio->atual = QDateTime(QDate(2025, 4, 1), QTime(18, 30, 5));
        frm = new TfrmBaixa;
        frm->show();
        // QApplication::focusWidget() gives null while no window of the program is active, and
        // datasRecusadas reads the focused field through it.
        QApplication::setActiveWindow(frm);
    }
    void cleanup() {
        delete frm;
        frm = nullptr;
        amb.reset();
    }

    // Both lists open with the entry for all, followed by names in alphabetical order: LOJA CENTRO
    // has id 2 yet comes before MATRIZ, id 1.
    void filtrosIniciais() {
        QCOMPARE(frm->dtIni->text(), QString("01/04/2025"));
        QCOMPARE(frm->dtFin->text(), QString("01/04/2025"));
        QCOMPARE(frm->edtContrato->Valor(), 0);
        QStringList filiais, usuarios;
        for (int i = 0; i < frm->cbbFilial->count(); ++i)
            filiais << frm->cbbFilial->itemText(i);
        for (int i = 0; i < frm->cbbUsuario->count(); ++i)
            usuarios << frm->cbbUsuario->itemText(i);
        QCOMPARE(filiais, QStringList({"-- TODAS AS FILIAIS", "LOJA CENTRO", "MATRIZ"}));
        QCOMPARE(usuarios, QStringList({"-- TODOS OS USUARIOS", "ana - ANA CAIXA", "bruno - BRUNO BALCAO"}));
    }

    // The seeded times sit on the edges of the day. Invoice 1 is paid at 00:00:00 and invoice 3 at
    // 23:59:59 on 1 April, and both must be in; invoice 7, paid at 00:00:00 on 2 April, must stay
    // out until the final date reaches that day.
    void periodoEFiltros_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<int>("filial");
        QTest::addColumn<int>("usuario");
        QTest::addColumn<int>("contrato");
        QTest::addColumn<QList<int>>("esperadas");
        // Invoices 9 and 10 are also paid on this day but stay out, one for being deleted and the
        // other because its user, 99, does not exist.
        const QList<int> dia{1, 2, 3, 4, 5, 6};
        QTest::newRow("o dia inteiro") << "01/04/2025"
                                       << "01/04/2025" << 0 << 0 << 0 << dia;
        QTest::newRow("ate o dia seguinte") << "01/04/2025"
                                            << "02/04/2025" << 0 << 0 << 0 << QList<int>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("desde a vespera") << "31/03/2025"
                                         << "31/03/2025" << 0 << 0 << 0 << QList<int>{8};
        // A reversed period is not refused. Prepara still succeeds and the report is just empty.
        QTest::newRow("inicio depois do fim") << "02/04/2025"
                                              << "01/04/2025" << 0 << 0 << 0 << QList<int>{};
        QTest::newRow("filial") << "01/04/2025"
                                << "01/04/2025" << 2 << 0 << 0 << QList<int>{3};
        QTest::newRow("usuario") << "01/04/2025"
                                 << "01/04/2025" << 0 << 1 << 0 << QList<int>{1, 2};
        // Invoice 10 also belongs to contract 11 and is paid on this day, but its unknown user
        // keeps it out even when the contract is asked for.
        QTest::newRow("contrato") << "01/04/2025"
                                  << "01/04/2025" << 0 << 0 << 11 << QList<int>{4, 5, 6};
        // A negative number has the same result as 0, meaning no contract filter, and does not
        // give an empty list.
        QTest::newRow("contrato negativo") << "01/04/2025"
                                           << "01/04/2025" << 0 << 0 << -5 << dia;
        // Read as they were checked: no zeros, a two-digit year.
        QTest::newRow("datas curtas") << "31/3/25"
                                      << "1/4/2025" << 0 << 0 << 0 << QList<int>{1, 2, 3, 4, 5, 6, 8};
        // The filters narrow each other: branch 1 leaves 1, 2, 4, 5 and 6, user 2 then drops 1 and
        // 2, and what remains is all of contract 11.
        QTest::newRow("tudo junto") << "01/04/2025"
                                    << "01/04/2025" << 1 << 2 << 11 << QList<int>{4, 5, 6};
    }
    void periodoEFiltros() {
        QFETCH(QString, ini);
        QFETCH(QString, fim);
        QFETCH(int, filial);
        QFETCH(int, usuario);
        QFETCH(int, contrato);
        QFETCH(QList<int>, esperadas);
        filtra(ini, fim, filial, usuario, contrato);
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        QCOMPARE(faturas(), esperadas);
        // Every summary covers exactly the listed invoices.
        Dinheiro lista;
        // Column 7 is vlPago. Each value is turned into Dinheiro before being added, so binary
        // fractions don't pile up: 0.1 three times gives exactly 0,30.
        for (const auto &l : frm->Dados.lista.linhas())
            lista += Dinheiro::deReais(l.at(7).toDouble());
        // The summary by form of payment is left out because it counts documents and not invoices:
        // on the full day it has 4 documents against 6 invoices.
        for (const TDadosRelatorio *q :
             {&frm->Dados.resumoUsuario, &frm->Dados.resumoFilial, &frm->Dados.resumoTipoFatura}) {
            int qtd = 0;
            Dinheiro soma;
            for (const auto &l : q->linhas()) {
                qtd += l.at(1).toInt();
                soma += Dinheiro::deReais(l.at(2).toDouble());
            }
            QCOMPARE(qtd, esperadas.size());
            QCOMPARE(soma, lista);
        }
        if (esperadas.isEmpty())
            QCOMPARE(frm->Dados.resumoFormaPagamento.quantidade(), 0);
    }

    // Uses the window as it opens, without calling filtra, so it also proves that the initial
    // filters cover the whole of 1 April.
    void resumosDoDia() {
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        const TDadosRelatorio &l = frm->Dados.lista;
        // The order of the fields is part of what is checked: the helpers and tests here read the
        // list by position, 0 for idFatura and 7 for vlPago, and would silently read another field
        // if one were inserted.
        QCOMPARE(l.campos(), QStringList({"idFatura", "cdReferencia", "idContrato", "nmCliente", "nmCliente2",
                                          "vlFatura", "dtVencimento", "vlPago", "dtPagoF", "dtPago",
                                          "cdParcela", "nmFilial", "nmLogin", "Usuario", "nmTipoFatura"}));
        // Ordered by contract and payment time.
        QCOMPARE(l.valor(0, 0).toInt(), 1);
        // Row 2 is invoice 3, the last payment of contract 10. The due date and dtPagoF come as
        // text ready to print, while dtPago keeps the full time.
        QCOMPARE(l.valor(2, 6).toString(), QString("10/02/2025"));
        QCOMPARE(l.valor(2, 8).toString(), QString("01/04/2025"));
        QCOMPARE(l.valor(2, 9).toString(), QString("2025-04-01 23:59:59"));
        // The user ana settled invoices 1 and 2, 100,00 + 150,70 = 250,70, and bruno the other
        // four, 100,10 + 3 × 0,10 = 100,40. Together they make 351,10, and the branch and type
        // summaries below split the same total in other ways.
        QCOMPARE(resumo(frm->Dados.resumoUsuario),
                 QStringList({"ana - ANA CAIXA|2|250,70", "bruno - BRUNO BALCAO|4|100,40"}));
        QCOMPARE(resumo(frm->Dados.resumoFilial), QStringList({"LOJA CENTRO|1|100,10", "MATRIZ|5|251,00"}));
        QCOMPARE(resumo(frm->Dados.resumoTipoFatura),
                 QStringList({"IPTU|1|100,10", "PARCELA DA ENTRADA|3|0,30", "PARCELA DO LOTE|2|250,70"}));
        // The PIX document covering three listed invoices counts once; 0,10 three times is 0,30.
        QCOMPARE(resumo(frm->Dados.resumoFormaPagamento), QStringList({"DINHEIRO|3|0,30", "PIX|1|350,80"}));
        QCOMPARE(frm->Dados.resumoTipoFatura.valor(1, 2).toDouble(), 0.3);

        // "Filial" and "UsuarioBaixa" carry the text chosen in the combos, while "Usuario" is the
        // person logged in, who is printed in the footer.
        QCOMPARE(rel.variavel("Periodo"), QString("Periodo De 01/04/2025 Até 01/04/2025"));
        QCOMPARE(rel.variavel("Filial"), QString("Filial Baixa: -- TODAS AS FILIAIS"));
        QCOMPARE(rel.variavel("UsuarioBaixa"), QString("Usuário Baixa: -- TODOS OS USUARIOS"));
        QCOMPARE(rel.variavel("Usuario"), QString("ANA CAIXA"));
        QCOMPARE(rel.variavel("Copyright"), QString("© Varzelonte Empreendimentos"));
        QCOMPARE(rel.variavel("Aplicacao"), QString("Varzelonte - Versão 1.0.0.1"));

        frm->cbbFilial->setCurrentIndex(frm->cbbFilial->findData(2));
        frm->cbbUsuario->setCurrentIndex(frm->cbbUsuario->findData(2));
        // The same TRelatorio is prepared again, so this also checks that the new variables
        // replace the earlier ones.
        QVERIFY(frm->Prepara(rel));
        QCOMPARE(rel.variavel("Filial"), QString("Filial Baixa: LOJA CENTRO"));
        QCOMPARE(rel.variavel("UsuarioBaixa"), QString("Usuário Baixa: bruno - BRUNO BALCAO"));
    }

    // Amounts past 32 bits of cents, up to the largest the program accepts, are listed and summed
    // to the cent on both servers, in the datasets and on the printed report.
    void valoresAlemDe32Bits_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("texto");
        // This is 3,000,000,000 cents, above the 2,147,483,647 that a signed 32-bit integer can
        // hold.
        QTest::newRow("trinta milhões") << "30000000.00"
                                        << "30.000.000,00";
        // In cents this is 999,999,999,999,999, still below 2^53, about 9.007 × 10^15, so a double
        // can carry it and round back to the right cent.
        QTest::newRow("o maior aceito") << "9999999999999.99"
                                        << "9.999.999.999.999,99";
    }
    void valoresAlemDe32Bits() {
        QFETCH(QString, valor);
        QFETCH(QString, texto);
        // A single arg() replaces every %1, so the invoice, the payment, its document and both
        // paid fields get the same amount. The link row is needed too, since the form of payment
        // is reached from the invoice through finFaturaPagamento.
        amb->script(
            "dbVarzelonte",
            QString("INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, "
                    "vlFatura, dtVencimento, vlPago, dtPago, idUsuarioBaixa, idFilialBaixa, flDeletado) "
                    "VALUES (50, 10, 2, '09/2025', '1/1', %1, '2025-04-03', %1, '2025-04-03 10:00:00', 1, "
                    "1, 0); "
                    "INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento) "
                    "VALUES (50, 1, %1, '2025-04-03 10:00:00'); "
                    "INSERT INTO finPagamentoDoc (idPagamento, vlPagamento, idTipoPagamento) "
                    "VALUES (50, %1, 2); "
                    "INSERT INTO finFaturaPagamento (idPagamento, idFatura) VALUES (50, 50);")
                .arg(valor));
        // No seeded invoice is paid on 3 April, so each total must be the inserted amount itself.
        filtra("03/04/2025", "03/04/2025");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        QCOMPARE(faturas(), QList<int>{50});
        QCOMPARE(resumo(frm->Dados.resumoFormaPagamento), QStringList{"PIX|1|" + texto});
        QCOMPARE(resumo(frm->Dados.resumoUsuario), QStringList{"ana - ANA CAIXA|1|" + texto});
        const QString pdf = amb->raiz() + "/grande.pdf";
        rel.exportaPDF(pdf);
        const QStringList paginas = textoPdf(pdf);
        QCOMPARE(paginas.size(), 2);
        // The totals row prints two amounts, equal here because the invoice was paid at its face
        // value. The text is escaped because its dots would otherwise match any character.
        QVERIFY2(QRegularExpression("TOTAIS\\s+" + QRegularExpression::escape(texto) + "\\s+" +
                                    QRegularExpression::escape(texto))
                     .match(paginas.at(0))
                     .hasMatch(),
                 qPrintable(paginas.at(0)));
        QVERIFY2(paginas.at(1).contains(texto), qPrintable(paginas.at(1)));
    }

    // One payment of two documents (PIX 350,80 and cash 0,30) settles three invoices on 05/04; one is
    // reversed on 06/04 and another on 07/04 through the reversal window. After each, the cash report
    // of 05/04 lists what is still settled and its summaries say the same to the cent (the payment and
    // its documents gave back what was reversed, last document first); the reversal report shows what
    // went back; together they account for every cent received, once.
    void estornoDeParteDeUmPagamento() {
        Geral->idUsuario = 1;
        Geral->idFilialUsuario = 1;
        // The invoices start unpaid. Settling them through TGravaBaixa, and not with ready-made
        // rows as in the fixture, gives the reversal a payment recorded the way the program does
        // it.
        amb->script(
            "dbVarzelonte",
            "INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
            "dtVencimento, flDeletado) VALUES (60, 10, 2, '10/2025', '1/3', 100, '2025-10-01', 0), "
            "(61, 10, 2, '11/2025', '2/3', 150.7, '2025-11-01', 0), "
            "(62, 10, 2, '12/2025', '3/3', 100.4, '2025-12-01', 0)");
        TConexaoBD &con = DM->ADOConnectionVarzelonte;
        // The parse result is dereferenced unchecked, so pass well-formed amounts such as
        // "350,80".
        const auto din = [](const char *t) { return *Dinheiro::parse(QString::fromUtf8(t)); };
        DM->Servidor().fixaRelogio(QDateTime(QDate(2025, 4, 5), QTime(10, 0)));
        con.BeginTrans();
        QVector<Baixas::TLinhaBaixa> linhas;
        for (const auto &[id, valor] : {std::pair{60, "100,00"}, {61, "150,70"}, {62, "100,40"}}) {
            Baixas::TLinhaBaixa l;
            l.idFatura = id;
            l.valor = din(valor);
            linhas << l;
        }
        // The lines, 100,00 + 150,70 + 100,40, and the documents, 350,80 + 0,30, both come to
        // 351,10. Cash is placed last on purpose: reversals use up the last document first, so the
        // first one has to empty the cash and go on into the PIX. The caller opens and commits the
        // transaction around grava.
        Baixas::TGravaBaixa(&con).grava(
            linhas,
            QVector<Baixas::TDocumentoBaixa>{{2, "PIX", din("350,80"), {}}, {1, "DINHEIRO", din("0,30"), {}}},
            {QDate(2025, 4, 5), 1, 1}, 1);
        con.CommitTrans();
        // Taken before any reversal and kept, so the later checks look at the same payment row and
        // its documents.
        const int pagamento =
            amb->primeiroValor("SELECT idPagamento FROM finFaturaPagamento WHERE idFatura = 60").toInt();

        // Reverses one invoice through the window's own steps, without showing it. A QCOMPARE that
        // fails in here marks the test as failed but returns from the lambda only, so the calls
        // after it still run.
        const auto estorna = [&](int fatura, const QDate &dia) {
            // The clock is moved before the window is built, so that the reversal is dated on the
            // given day and the reversal report of that day can find it.
            DM->Servidor().fixaRelogio(QDateTime(dia, QTime(9, 0)));
            TfrmEstornarFaturas f;
            f.idContrato = 10;
            f.MontaQry();
            f.MontaFaturas();
            f.MontaLSVFaturas();
            for (int i = 0; i < f.LsvFaturas->topLevelItemCount(); ++i) {
                QTreeWidgetItem *it = f.LsvFaturas->topLevelItem(i);
                // Rows are found by the invoice id stored in them, not by position, and all the
                // others are unchecked so that exactly one invoice goes back.
                it->setCheckState(0, it->data(0, TfrmEstornarFaturas::PapelFatura).toInt() == fatura
                                         ? Qt::Checked
                                         : Qt::Unchecked);
            }
            f.mmoEstorno->setPlainText("Pagamento lançado em duplicidade");
            // The answer has to be queued before the click, because click() returns after the
            // confirmation has been asked and the reversal has finished.
            amb->fakes.mensagens->responde(Resultado::Sim);
            f.BtnExcluir->click();
            QCOMPARE(amb->fakes.mensagens->ultimo(), QString("Estorno de Parcelas Realizadas com Sucesso."));
        };
        // The cash report of 05/04: the list's total, each summary's total, and the printed summaries.
        const auto caixa = [&](const QString &lista, const QStringList &formas) {
            filtra("05/04/2025", "05/04/2025");
            TRelatorio rel;
            QVERIFY(frm->Prepara(rel));
            Dinheiro soma;
            for (const auto &l : frm->Dados.lista.linhas())
                soma += Dinheiro::deReais(l.at(7).toDouble());
            QCOMPARE(soma.formatado(), lista);
            // Here the form of payment is compared too: the payment's invoices all fall within the
            // period, so its documents must add up to the same total as the list.
            for (const TDadosRelatorio *r :
                 {&frm->Dados.resumoUsuario, &frm->Dados.resumoFilial, &frm->Dados.resumoTipoFatura,
                  &frm->Dados.resumoFormaPagamento}) {
                Dinheiro total;
                for (const auto &l : r->linhas())
                    total += Dinheiro::deReais(l.at(2).toDouble());
                QCOMPARE(total.formatado(), lista);
            }
            QCOMPARE(resumo(frm->Dados.resumoFormaPagamento), formas);
            const QString pdf = amb->raiz() + "/caixa-estorno.pdf";
            rel.exportaPDF(pdf);
            const QStringList paginas = textoPdf(pdf);
            QCOMPARE(paginas.size(), 2);
            QVERIFY2(QRegularExpression("TOTAIS\\s+" + QRegularExpression::escape(lista))
                         .match(paginas.at(0))
                         .hasMatch(),
                     qPrintable(paginas.at(0)));
            // Keeps just the text after this heading, so that a match can't come from the
            // summaries printed before it. If the heading is missing the text is empty and the
            // patterns below fail.
            const QString resumos = paginas.at(1).section("Resumo Por Forma de Pagamento", 1);
            for (const QString &forma : formas) {
                const QStringList partes = forma.split('|');
                QVERIFY2(QRegularExpression(QRegularExpression::escape(partes.at(0)) + "\\s+" + partes.at(1) +
                                            "\\s+" + QRegularExpression::escape(partes.at(2)))
                             .match(resumos)
                             .hasMatch(),
                         qPrintable(resumos));
            }
            // The loop above proves that the expected lines are printed but would not notice an
            // extra one. This catches a cash line that remains after the cash was given back in
            // full.
            QVERIFY2(resumos.contains("DINHEIRO") == formas.join(' ').contains("DINHEIRO"),
                     qPrintable(resumos));
            // The payment itself holds what its invoices still received, and its documents add up to it.
            QCOMPARE(
                Dinheiro::deReais(amb->primeiroValor(QString("SELECT vlPagamento FROM finPagamento WHERE "
                                                             "idPagamento = %1")
                                                         .arg(pagamento))
                                      .toDouble())
                    .formatado(),
                lista);
        };
        // What the reversal report of the period gave back.
        const auto estornado = [&](const QString &ini, const QString &fim) {
            // Returns the formatted total when the printed report agrees with its dataset.
            // Otherwise it returns the text of the PDF, or an empty string if Prepara refuses, so
            // the caller's QCOMPARE fails and shows what was printed.
            TfrmEstornoFaturas r;
            r.dtIni->setText(ini);
            r.dtFin->setText(fim);
            r.edtContrato->clear();
            TRelatorio rel;
            if (!r.Prepara(rel))
                return QString();
            Dinheiro soma;
            for (const auto &l : r.qryDados.Linhas())
                soma += Dinheiro::deReais(l.at(r.qryDados.indiceCampo("vlPago")).toDouble());
            const QString pdf = amb->raiz() + "/estornos.pdf";
            rel.exportaPDF(pdf);
            // simplified() turns each run of spaces and line breaks into one space, so the label
            // and its amount can be looked up as one phrase whatever the page layout.
            const QString texto = textoPdf(pdf).join('\n').simplified();
            return texto.contains("Total Recebido: " + soma.formatado()) ? soma.formatado() : texto;
        };
        // Lists the documents that an invoice's reversal gave back, in the order they were
        // recorded, so the first entry is the first document drawn on. Callers compare with
        // startsWith because the amount as text may have trailing zeros, as in 99.70.
        const auto devolvido = [&](int fatura) {
            return amb->primeiraColuna(
                QString("SELECT T.nmTipoPagamento || ' ' || CAST(D.vlEstornado AS TEXT) "
                        "FROM estornoFaturaDoc D JOIN estornoFatura E ON E.idEstorno = "
                        "D.idEstorno JOIN finTipoPagamento T ON T.idTipoPagamento = "
                        "D.idTipoPagamento WHERE E.idFatura = %1 ORDER BY D.idEstornoDoc")
                    .arg(fatura));
        };

        caixa("351,10", {"DINHEIRO|1|0,30", "PIX|1|350,80"});

        // The 100,00 takes all of the 0,30 in cash and then 99,70 of the PIX, which leaves 350,80
        // - 99,70 = 251,10 and no cash line in the report.
        estorna(60, QDate(2025, 4, 6));
        caixa("251,10", {"PIX|1|251,10"});
        QCOMPARE(estornado("06/04/2025", "06/04/2025"), QString("100,00"));
        QCOMPARE(devolvido(60).size(), 2);
        QVERIFY2(devolvido(60).at(0).startsWith("DINHEIRO 0.3"), qPrintable(devolvido(60).join(';')));
        QVERIFY2(devolvido(60).at(1).startsWith("PIX 99.7"), qPrintable(devolvido(60).join(';')));

        // With the cash gone, the whole 150,70 comes from the PIX: one document is given back and
        // 251,10 - 150,70 = 100,40 remains.
        estorna(61, QDate(2025, 4, 7));
        caixa("100,40", {"PIX|1|100,40"});
        QCOMPARE(estornado("07/04/2025", "07/04/2025"), QString("150,70"));
        // A period over both days adds the two reversals, 100,00 + 150,70.
        QCOMPARE(estornado("06/04/2025", "07/04/2025"), QString("250,70"));
        QCOMPARE(devolvido(61).size(), 1);
        QVERIFY2(devolvido(61).at(0).startsWith("PIX 150.7"), qPrintable(devolvido(61).join(';')));
        // Two days later: what the cash report still shows and what the reversals gave back add up
        // to what was received on 05/04.
        QCOMPARE((din("100,40") + din("250,70")).formatado(), QString("351,10"));
        // The emptied cash document is removed and not kept with a zero amount, so the PIX is the
        // one row left.
        QCOMPARE(amb->primeiroValor(
                        QString("SELECT COUNT(*) FROM finPagamentoDoc WHERE idPagamento = %1").arg(pagamento))
                     .toInt(),
                 1);
        VZ_VERIFICA_RAZAO(con);
    }

    // Each row spoils one of the two dates and leaves the other valid, so the message and the
    // focus must both point to the right field. Empty, impossible and out-of-range dates get the
    // same message.
    void datasRecusadas_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        QTest::newRow("inicial vazia") << ""
                                       << "01/04/2025"
                                       << "Digite a data inicial!"
                                       << "dtIni";
        QTest::newRow("inicial invalida") << "32/01/2025"
                                          << "01/04/2025"
                                          << "Digite a data inicial!"
                                          << "dtIni";
        QTest::newRow("inicial antes de 1900") << "01/04/1899"
                                               << "01/04/2025"
                                               << "Digite a data inicial!"
                                               << "dtIni";
        QTest::newRow("final depois de 2100") << "01/04/2025"
                                              << "01/01/2101"
                                              << "Digite a data final!"
                                              << "dtFin";
        QTest::newRow("final vazia") << "01/04/2025"
                                     << ""
                                     << "Digite a data final!"
                                     << "dtFin";
    }
    void datasRecusadas() {
        QFETCH(QString, ini);
        QFETCH(QString, fim);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        frm->dtIni->setText(ini);
        frm->dtFin->setText(fim);
        // Goes through the button and not Prepara, so the message and the focus are checked as the
        // user gets them.
        frm->btnVisualizar->click();
        QCOMPARE(amb->fakes.mensagens->ultimo(), mensagem);
        QCOMPARE(amb->fakes.mensagens->registros.last().icone, TIconeMsg::Informacao);
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);
        // A dataset without fields was never opened, which shows that the refusal comes before the
        // list is queried.
        QVERIFY(frm->Dados.lista.campos().isEmpty());
    }

    void relatorioEmPDF() {
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        const QString pdf = amb->raiz() + "/caixa.pdf";
        rel.exportaPDF(pdf);
        const QStringList paginas = textoPdf(pdf);
        // The list fits on the first page and the summaries start on a new one, so the checks
        // below look for each text on its own page.
        QCOMPARE(paginas.size(), 2);
        const QString lista = paginas.at(0);
        QVERIFY(lista.contains("Relatório de Conferência de Baixas"));
        QVERIFY(lista.contains("Periodo De 01/04/2025 Até 01/04/2025"));
        QVERIFY(lista.contains("FULANO DE TAL"));
        QVERIFY(lista.contains("CICLANO <b>&amp;</b>")); // data is printed as text
        QVERIFY(lista.contains("PARCELA DA ENTRADA"));
        // The six invoices come to 250,70 + 100,40 = 351,10, and each was paid at its face value,
        // so both totals are equal.
        QVERIFY(QRegularExpression("TOTAIS\\s+351,10\\s+351,10").match(lista).hasMatch());
        QVERIFY(lista.contains("Quantidade: 6"));
        const QString resumos = paginas.at(1);
        for (const char *t : {"Resumo Por Usuário", "Resumo Por Filial", "Resumo Por Tipo Fatura",
                              "Resumo Por Forma de Pagamento", "350,80", "Total Recebido"})
            QVERIFY2(resumos.contains(QString::fromUtf8(t)), t);
        for (int i = 0; i < paginas.size(); ++i) {
            QVERIFY(paginas.at(i).contains(QString("Página %1").arg(i + 1)));
            QVERIFY(paginas.at(i).contains("Impresso em 01/04/2025 18:30:05 por ANA CAIXA"));
            QVERIFY(paginas.at(i).contains("Varzelonte - Versão 1.0.0.1"));
            QVERIFY(paginas.at(i).contains("© Varzelonte Empreendimentos"));
        }
    }

    // A list longer than a sheet: the footer on every sheet, the header repeated, the totals once.
    void rodapeEmTodasAsPaginas() {
        // The recursion yields 100 to 189, that is 90 invoices of 10,00 on contract 10, referenced
        // R100 to R189. With the six already seeded the list has 96 rows.
        amb->script(
            "dbVarzelonte",
            "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 189) "
            "INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
            "dtVencimento, vlPago, dtPago, idUsuarioBaixa, idFilialBaixa, flDeletado) "
            "SELECT i, 10, 2, 'R' || i, i || '/189', 10, '2025-03-01', 10, '2025-04-01 15:00:00', 1, 1, 0 "
            "FROM n");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        QCOMPARE(frm->Dados.lista.quantidade(), 96);
        const QString pdf = amb->raiz() + "/caixa-longo.pdf";
        rel.exportaPDF(pdf);
        const QStringList paginas = textoPdf(pdf);
        QVERIFY2(paginas.size() >= 4, qPrintable(QString::number(paginas.size())));
        int totais = 0;
        for (int i = 0; i < paginas.size(); ++i) {
            QVERIFY(paginas.at(i).contains(QString("Página %1").arg(i + 1)));
            QVERIFY(paginas.at(i).contains("Impresso em"));
            // Adds up the appearances over all the sheets: the total must be exactly one, so
            // totals repeated at the foot of each sheet would fail as much as missing ones.
            totais += int(paginas.at(i).count("Quantidade: 96"));
            // The pattern matches R100 to R189, which marks a sheet as part of the list. Sheets
            // holding just the summaries have no such reference and are not asked for the column
            // header.
            if (paginas.at(i).contains(
                    QRegularExpression("\\bR1\\d\\d\\b"))) // a sheet of the list repeats its header
                QVERIFY(paginas.at(i).contains("Vencimento"));
        }
        QCOMPARE(totais, 1);
        QVERIFY(paginas.last().contains("1.251,10")); // 351,10 + 90 × 10,00 in the summaries
    }
};

VZ_TEST_MAIN(TstCaixa)
#include "tst_caixa.moc"

// The shop booklet window over the demo corporate data with the server clock fixed: the search over
// sales and duplicates, the invoice list with its late charge, and the booklet printed and previewed
// to PDF and read back with pdftotext.

#include "Consulta.h"
#include "Encargos.h"
#include "Fixtures.h"
#include "Local.h"
#include "ModeloConsulta.h"
#include "Relatorio.h"
#include "frame/ApoioLogin.h"
#include "ufrmCadUsuario.h"
#include "ufrmImpCarne.h"
#include "ufrmPrincipal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Fixed instant that the expected late charges rest on: at 17/12/2026 the invoice due 15/11/2026
// owes R$ 4,00 and the one due 15/12/2026 still owes nothing. Moving it changes the expected
// amounts and the date printed beside them.
const QDateTime AgoraServidor(QDate(2026, 12, 17), QTime(10, 0));

// Preview and printer both go to PDF files, one per output, so a test sees what each would show.
class TDialogosPDF : public TDialogosRelatorio {
public:
    explicit TDialogosPDF(QString pasta) : m_pasta(std::move(pasta)) {}
    void mostraPreview(TRelatorio &relatorio, QWidget *) override {
        relatorio.exportaPDF(proximo(u"preview"_s));
    }
    bool escolheImpressora(QPrinter &impressora, QWidget *) override {
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(proximo(u"impressora"_s));
        // True stands for the user accepting the printer dialog, with the printer already
        // redirected to a PDF file.
        return true;
    }
    QStringList arquivos;

private:
    QString proximo(const QString &tipo) {
        // The suffix is the list size before the append, and both kinds of output share that
        // counter: a preview followed by a print gives preview_0.pdf and impressora_1.pdf. A new
        // object starts again at 0, so a later test reuses names in the shared folder.
        arquivos << m_pasta + u"/%1_%2.pdf"_s.arg(tipo).arg(arquivos.size());
        return arquivos.last();
    }
    QString m_pasta;
};

// Runs pdftotext with its output sent to stdout ("-"). A missing program or a run over 30 seconds
// yields an empty string, so callers check for some expected text or count before they check that
// something is absent.
QString textoDoPDF(const QString &pdf) {
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TstImpCarne : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    // Declared after the environment so that it is destroyed before it, the same order cleanup()
    // uses.
    std::unique_ptr<TfrmImpCarne> frm;
    // Shared with the window, which writes the PDFs through it, while the tests read the file list
    // from it.
    std::shared_ptr<TDialogosPDF> dialogos;
    QTemporaryDir saida;
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }

    // Drives a search the way a user would. Setting the index from code does not emit activated,
    // so the signal is sent by hand; the text goes in afterwards because a change of type clears
    // the field. The type doubles as the combo box index.
    void pesquisa(int tipo, const QString &texto) {
        frm->cmbLocalizaPor->setCurrentIndex(tipo);
        emit frm->cmbLocalizaPor->activated(tipo);
        frm->bedtCodigo->setText(texto);
        frm->bedtCodigoRightButtonClick();
    }
    // Flattens the result rows to "TYPE code" strings such as "VENDA 67", in grid order, since a
    // code alone can belong to both a sale and a duplicate.
    QStringList resultados() {
        QStringList r;
        for (int i = 0; i < frm->DTS->rowCount(); ++i)
            r << frm->DTS->valor(i, "TIPO").toString() + " " + frm->DTS->valor(i, "CD").toString();
        return r;
    }
    // Chooses the result row of that type and code with a double click.
    void escolhe(const QString &tipoCodigo) {
        // Needs a search that has already returned the row; a missing one gives -1 and fails here.
        // A failed check leaves only this helper, so the calling test goes on running.
        const int linha = int(resultados().indexOf(tipoCodigo));
        QVERIFY2(linha >= 0, qPrintable(tipoCodigo));
        frm->dbg->setCurrentIndex(frm->DTS->index(linha, 0));
        frm->dbgDblClick();
        QCOMPARE(frm->PageControl1->currentWidget(), frm->TabSheet2);
    }
    // Reads one column of the invoice list from top to bottom: 0 is the reference, 1 the due date,
    // 2 the amount, 3 the late charge and 4 the status.
    QStringList lista(int coluna) {
        QStringList r;
        for (int i = 0; i < frm->lsvFaturas->topLevelItemCount(); ++i)
            r << frm->lsvFaturas->topLevelItem(i)->text(coluna);
        return r;
    }
    // Sets the checks to exactly the given references, unchecking the rest, so an empty list
    // leaves nothing marked.
    void marca(const QStringList &referencias) {
        for (int i = 0; i < frm->lsvFaturas->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = frm->lsvFaturas->topLevelItem(i);
            item->setCheckState(0, referencias.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
        }
    }
    QString visualiza() {
        // Comparing the count before and after the click tells a new preview from an old one. If
        // the window refused to print, the result is an empty string and not the text of an
        // earlier file.
        const qsizetype antes = dialogos->arquivos.size();
        frm->Button2->click();
        if (dialogos->arquivos.size() != antes + 1)
            return QString();
        return textoDoPDF(dialogos->arquivos.last());
    }

private slots:
    // Qt Test runs this before each test function and also before each data row, so database
    // changes made by one test start from a new environment in the next.
    void init() {
        amb = std::make_unique<TAmbienteTeste>(true);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
        g.nmLogin = "demo";
        g.Nome = "Usuário de Demonstração";
        // The clock is fixed before the window exists, so nothing the window computes can see the
        // real date.
        amb->dm().Servidor().fixaRelogio(AgoraServidor);
        frm = std::make_unique<TfrmImpCarne>();
        dialogos = std::make_shared<TDialogosPDF>(saida.path());
        frm->setDialogosRelatorio(dialogos);
        frm->show();
    }
    void cleanup() {
        // The window goes first because it works on the connection and services that the
        // environment owns.
        frm.reset();
        amb.reset();
    }

    void multaLoja_data() {
        QTest::addColumn<QDateTime>("agora");
        QTest::addColumn<qint64>("centavos");
        // With 5 days of grace on 10/03/2025 the limit is 15/03/2025. The 14th costs nothing,
        // while just after midnight on the 16th a whole month is already charged: 200 cents.
        QTest::newRow("na carência") << QDateTime(QDate(2025, 3, 14), QTime(23, 59)) << qint64(0);
        QTest::newRow("depois da carência") << QDateTime(QDate(2025, 3, 16), QTime(0, 1)) << qint64(200);
        QTest::newRow("um mês virado") << QDateTime(QDate(2025, 4, 20), QTime(9, 0)) << qint64(400);
        // March 2025 to January 2026, both counted, is 11 months: 11 x 200 = 2200 cents. Only nine
        // full months have passed since 10/03, so the expected value follows calendar months and
        // not elapsed ones, and the count must carry over the change of year.
        QTest::newRow("virada de ano") << QDateTime(QDate(2026, 1, 2), QTime(9, 0)) << qint64(2200);
    }
    void multaLoja() {
        QFETCH(QDateTime, agora);
        QFETCH(qint64, centavos);
        // Due 10/03/2025, 5 days of grace, 2,00 a month.
        QCOMPARE(Encargos::multaLoja(QDate(2025, 3, 10), 5, Dinheiro::centavos(200), agora).emCentavos(),
                 centavos);
    }

    void janela() {
        QCOMPARE(frm->windowTitle(), QString("Impressão do Carnê"));
        QCOMPARE(frm->cmbLocalizaPor->currentText(), QString("CLIENTE"));
        QCOMPARE(frm->PageControl1->tabText(0), QString("Resultados"));
        QCOMPARE(frm->PageControl1->tabText(1), QString("Faturas"));
        QCOMPARE(frm->PageControl1->currentWidget(), frm->TabSheet1);
        // No results: the invoice page cannot be reached.
        QVERIFY(!frm->PageControl1->isTabEnabled(1));
        // Any search that returns rows unlocks the invoice page.
        pesquisa(TCarneLoja::Cliente, "silva");
        QVERIFY(frm->PageControl1->isTabEnabled(1));
    }

    void pesquisa_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("esperados");
        // The name matches in the middle, and sales are expected before duplicates.
        QTest::newRow("nome: vendas e duplicatas")
            << int(TCarneLoja::Cliente) << "silva" << QStringList{"VENDA 67", "VENDA 68", "DUPLICATA 501"};
        QTest::newRow("nome sem acento e caixa")
            << int(TCarneLoja::Cliente) << "JOAO" << QStringList{"VENDA 67"};
        // The buyer's sale is fully paid and drops out, but the duplicate that still has open
        // invoices stays.
        QTest::newRow("venda toda paga fica de fora")
            << int(TCarneLoja::Cliente) << "oliveira" << QStringList{"DUPLICATA 68"};
        // As a LIKE wildcard this would match any name; taken literally it matches none.
        QTest::newRow("% literal") << int(TCarneLoja::Cliente) << "%" << QStringList{};
        QTest::newRow("venda pelo código") << int(TCarneLoja::Venda) << "68" << QStringList{"VENDA 68"};
        // Code 501 exists only as a duplicate, so a search by sale must not find it.
        QTest::newRow("código só de duplicata") << int(TCarneLoja::Venda) << "501" << QStringList{};
        QTest::newRow("venda paga") << int(TCarneLoja::Venda) << "69" << QStringList{};
        QTest::newRow("zeros à esquerda") << int(TCarneLoja::Venda) << "0067" << QStringList{"VENDA 67"};
        // The spaces around the code are trimmed. Code 68 is also a sale, so the chosen type alone
        // decides which of the two comes back.
        QTest::newRow("duplicata pelo código")
            << int(TCarneLoja::Duplicata) << " 68 " << QStringList{"DUPLICATA 68"};
    }
    // The test itself; the overload with arguments is the helper, which Qt Test does not run
    // because it is not a private slot.
    void pesquisa() {
        QFETCH(int, tipo);
        QFETCH(QString, texto);
        QFETCH(QStringList, esperados);
        pesquisa(tipo, texto);
        // An empty result is not an error: the rows that expect nothing must also show no message.
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        QCOMPARE(resultados(), esperados);
    }

    void codigoInvalido_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("vazio") << int(TCarneLoja::Cliente) << "   ";
        QTest::newRow("letras na venda") << int(TCarneLoja::Venda) << "6A";
        QTest::newRow("sql na duplicata") << int(TCarneLoja::Duplicata) << "1 OR 1=1";
        // 22 digits, more than a 64-bit integer can hold.
        QTest::newRow("longo demais") << int(TCarneLoja::Venda) << "1234567890123456789012";
    }
    void codigoInvalido() {
        QFETCH(int, tipo);
        QFETCH(QString, texto);
        pesquisa(tipo, texto);
        QCOMPARE(msgs().ultimo(), QString("Código inválido!"));
        // The text is refused before the query opens, so bad input does not reach the database.
        QVERIFY(!frm->QRY.Active());
    }

    void nadaEscolhido() {
        frm->Button2->click();
        QCOMPARE(msgs().ultimo(), QString("Selecione o carnê a ser impresso!"));
        // Code 501 is no sale, so the grid is empty after a valid search. Printing must then give
        // the same message as with no search at all.
        pesquisa(TCarneLoja::Venda, "501");
        QCOMPARE(frm->DTS->rowCount(), 0);
        frm->Button1->click();
        QCOMPARE(msgs().ultimo(), QString("Selecione o carnê a ser impresso!"));
        QVERIFY(dialogos->arquivos.isEmpty());
    }

    void listaDeFaturas() {
        pesquisa(TCarneLoja::Cliente, "silva");
        escolhe("VENDA 67");
        // The list starts at 2/4: the first instalment is not offered.
        QCOMPARE(lista(0), (QStringList{"2/4", "3/4", "4/4"}));
        QCOMPARE(lista(1), (QStringList{"15/11/2026", "15/12/2026", "15/01/2027"}));
        QCOMPARE(lista(2), (QStringList{"R$ 250,00", "R$ 250,00", "R$ 250,00"}));
        // At 2,00 a month, an invoice due 15/11 counts November and December by 17/12, which gives
        // 4,00. The one due 15/12 is only two days late and still within the grace days.
        QCOMPARE(lista(3), (QStringList{"R$ 4,00", "R$ 0,00", "R$ 0,00"}));
        QCOMPARE(lista(4), (QStringList{"Em Aberto", "Em Aberto", "Em Aberto"}));
        // Invoices start out checked, so printing without touching the list prints the whole set.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(frm->lsvFaturas->topLevelItem(i)->checkState(0), Qt::Checked);
        // Another shop's grace days and charge.
        frm->PageControl1->setCurrentWidget(frm->TabSheet1);
        escolhe("DUPLICATA 501");
        QCOMPARE(lista(0), (QStringList{"2/3", "3/3"}));
        QCOMPARE(lista(3), (QStringList{"R$ 10,50", "R$ 7,00"}));
        // Another type of search clears the list.
        frm->cmbLocalizaPor->setCurrentIndex(1);
        emit frm->cmbLocalizaPor->activated(1);
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 0);
        QVERIFY(frm->bedtCodigo->text().isEmpty());
    }

    void imprimeSoAsMarcadas() {
        pesquisa(TCarneLoja::Cliente, "silva");
        escolhe("VENDA 67");
        marca({"2/4", "4/4"});
        QString texto = visualiza();
        QVERIFY(!texto.isEmpty());
        // The heading appears once per invoice, which makes its count the number of invoices
        // printed.
        QCOMPARE(texto.count("RECIBO DO PAGADOR"), 2);
        // The long numbers carry the sale code and the invoice id padded with zeros:
        // 13000006700007452 holds 67 and then 7452. The discount is 3 % of 250,00, that is 7,50.
        for (const char *esperado :
             {"VARZELONTE MATERIAIS - CENTRO", "VARZELONTE COMÉRCIO DE MATERIAIS LTDA", "JOÃO DA SILVA",
              "529.982.247-25", "RUA DAS ORQUÍDEAS, 45 CASA 2", "(11) 4596-0011 | (11) 99111-2222", "67-1",
              "2/4", "4/4", "15/11/2026", "15/01/2027", "R$ 250,00", "13000006700007452", "13000006700007454",
              "Vendedor: demo", "Juros por atraso até 17/12/2026: R$ 4,00",
              "Desconto de R$ 7,50 (3,00 %) para pagamento à vista até o vencimento"})
            QVERIFY2(texto.contains(QString::fromUtf8(esperado)), esperado);
        QVERIFY(!texto.contains("13000006700007453"));
        QVERIFY(!texto.contains("15/12/2026"));
        // Of the two printed invoices only 2/4 is overdue; 4/4 falls due in January 2027.
        QCOMPARE(texto.count("Juros por atraso"), 1);
        // Case matters here: "PAGADOR" in the receipt heading does not contain "PAGO", so the
        // heading cannot trip this check.
        QVERIFY(!texto.contains("PAGO"));
        // The choice survives printing, and the printer gets the same invoices.
        QCOMPARE(frm->lsvFaturas->topLevelItem(1)->checkState(0), Qt::Unchecked);
        // The window keeps the ids of the checked invoices as a comma separated list, in list
        // order.
        QCOMPARE(frm->Faturas, QString("7452, 7454"));
        frm->Button1->click();
        QCOMPARE(dialogos->arquivos.size(), 2);
        texto = textoDoPDF(dialogos->arquivos.last());
        QCOMPARE(texto.count("RECIBO DO PAGADOR"), 2);
        QVERIFY(!texto.contains("13000006700007453"));
        // Nothing checked: nothing printed.
        marca({});
        frm->Button2->click();
        QCOMPARE(msgs().ultimo(), QString("Selecione as Faturas que Deseja Imprimir."));
        QCOMPARE(dialogos->arquivos.size(), 2);
    }

    // A sale and a duplicate may share a key: the row under the cursor decides.
    void outraLinhaComAMesmaChave() {
        pesquisa(TCarneLoja::Cliente, "silva");
        escolhe("VENDA 67");
        marca({"2/4"});
        frm->PageControl1->setCurrentWidget(frm->TabSheet1);
        // Only the cursor moves, with no double click, so the invoice list still belongs to sale
        // 67 when the preview is asked for.
        frm->dbg->setCurrentIndex(frm->DTS->index(int(resultados().indexOf("DUPLICATA 501")), 0));
        const QString texto = visualiza();
        // Two receipts show that the single check made on the sale was dropped and the duplicate's
        // own invoices were loaded, checked by default.
        QCOMPARE(texto.count("RECIBO DO PAGADOR"), 2);
        QVERIFY(texto.contains("501-2"));
        QVERIFY(!texto.contains("67-1"));
        QVERIFY(!frm->flVenda);
    }

    // An invoice paid after the list was built prints with the stamp.
    void pagaDepoisDaLista() {
        pesquisa(TCarneLoja::Venda, "67");
        escolhe("VENDA 67");
        marca({"2/4", "3/4"});
        // Written straight to the database behind the open window, so the stamp can only appear if
        // printing reads the invoices again.
        amb->script("dbCorporativo",
                    "UPDATE finFatura SET vlPago = 250, dtPago = '2026-12-16' WHERE idFatura = 7452;");
        const QString texto = visualiza();
        QCOMPARE(texto.count("RECIBO DO PAGADOR"), 2);
        QCOMPARE(texto.count("PAGO"), 2); // stub and coupon of the paid one
        // It owes no late charge any more.
        QVERIFY(!texto.contains("R$ 4,00"));
    }

    void semEscolherImprimeTodasDaLinha() {
        pesquisa(TCarneLoja::Venda, "68");
        const QString texto = visualiza();
        QCOMPARE(texto.count("RECIBO DO PAGADOR"), 3);
        // The key is the internal id, not the code shown to the user: sale 68 has key 2.
        QCOMPARE(frm->ChaveID, 2);
        // The preview loaded the invoice list by itself, without the row being opened first.
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 3);
    }

    void compradorPessoaJuridica() {
        pesquisa(TCarneLoja::Venda, "70");
        const QString texto = visualiza();
        // A company buyer is printed with the 14-digit CNPJ mask in place of the CPF one; on
        // failure the whole text is shown.
        QVERIFY2(texto.contains("11.222.333/0001-81"), qPrintable(texto));
        QVERIFY(texto.contains("CONSTRUTORA BOA OBRA LTDA"));
        QVERIFY(!texto.contains("Desconto de"));
        QCOMPARE(texto.count("Juros por atraso até 17/12/2026: R$ 2,00"), 1);
    }

    void duplicata() {
        pesquisa(TCarneLoja::Duplicata, "501");
        const QString texto = visualiza();
        QCOMPARE(texto.count("RECIBO DO PAGADOR"), 2);
        // Same layout as for a sale, with the duplicate's code and invoice id in the number: 501
        // and then 7463. The discount of 6,00 is 5 % of 120,00.
        for (const char *esperado :
             {"501-2", "02000050100007463", "02000050100007464", "MARIA APARECIDA SILVA SOUZA",
              "111.444.777-35", "(11) 99333-4444 | (11) 99555-6666",
              "Juros por atraso até 17/12/2026: R$ 10,50",
              "Desconto de R$ 6,00 (5,00 %) para pagamento à vista até o vencimento"})
            QVERIFY2(texto.contains(QString::fromUtf8(esperado)), esperado);
    }

    void codigoGrandeDemaisParaOCodigoDeBarras() {
        // The sale is inserted before the invoice that refers to it. Invoice id 9001 has four
        // digits like the others, so the eight-digit sale code is what does not fit.
        amb->script("dbCorporativo",
                    "INSERT INTO tbgVenda (idVenda, cdVenda, dtVenda, idPessoa, idLoja, idVendedor) "
                    "VALUES (90, 12345678, '2026-12-01', 7501, 1, 1);"
                    "INSERT INTO finFatura (idFatura, idVenda, cdReferencia, vlFatura, dtVencimento, "
                    "idFormaPagamento) "
                    "VALUES (9001, 90, '1/1', 10, '2027-01-10', 1);");
        pesquisa(TCarneLoja::Venda, "12345678");
        frm->Button2->click();
        // The message names the invoice by its id and the sale by its code, 12345678, not by its
        // key 90.
        QCOMPARE(msgs().ultimo(),
                 QString("Não é possível imprimir a fatura 9001 da venda 12345678: o número não "
                         "cabe no código de barras."));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QVERIFY(dialogos->arquivos.isEmpty());
    }

    // Neither window has a menu item; the main window's handlers open them as child windows.
    void abertasPelaJanelaPrincipal() {
        // The main window creates its own booklet window, so the one from init() is not needed
        // here.
        frm.reset();
        // Clears the saved login settings so that the arguments below decide the login.
        ApoioLogin::limpaConfigIni();
        TfrmPrincipalPai::TDependencias dep;
        dep.servicos = amb->fakes.servicos();
        dep.argumentos = {"varzelonte", "Login=demo", "Senha=senha123", "Filial=1"};
        dep.criaGeral = [](TServicos s) { return std::make_unique<TLocal>(std::move(s)); };
        TfrmPrincipal principal(std::move(dep));
        // Replaces the login wait with a function that does nothing, so the test does not pause.
        principal.EsperaLogin = [](int) {};
        principal.FormCreate();
        QVERIFY(Geral && Geral->Logado);
        principal.show();
        // Checked after show(), because a child of a hidden window counts as invisible anyway and
        // the check would prove nothing. The handlers are then called directly.
        QVERIFY(!principal.Usurio1->isVisible());
        principal.ImprimirCarn1Click();
        principal.Usurios1Click();
        QStringList abertas;
        for (QMdiSubWindow *s : principal.Area()->subWindowList())
            abertas << s->widget()->objectName();
        // Sorted so that the comparison does not depend on the order in which the windows are
        // listed.
        abertas.sort();
        QCOMPARE(abertas, (QStringList{"frmCadUsuario", "frmImpCarne"}));
        principal.FecharTodasClick();
    }

    void captura() {
        // Produces pictures for a person to look at and runs only when the variable names an
        // output folder; otherwise the test is skipped.
        const QString capturas = qEnvironmentVariable("VZ_CAPTURAS");
        if (capturas.isEmpty())
            QSKIP("VZ_CAPTURAS not set");
        frm->resize(700, 460);
        pesquisa(TCarneLoja::Cliente, "silva");
        frm->grab().save(capturas + "/carne_resultados.png");
        escolhe("VENDA 67");
        marca({"2/4", "4/4"});
        frm->grab().save(capturas + "/carne_faturas.png");
        visualiza();
        // Renders the latest preview to PNG at 70 dpi, with the last argument as the prefix of the
        // image names.
        QProcess::execute("pdftoppm",
                          {"-png", "-r", "70", dialogos->arquivos.last(), capturas + "/carne_loja"});
        // A duplicate, one invoice paid after the list was built.
        frm->PageControl1->setCurrentWidget(frm->TabSheet1);
        pesquisa(TCarneLoja::Duplicata, "501");
        escolhe("DUPLICATA 501");
        amb->script("dbCorporativo",
                    "UPDATE finFatura SET vlPago = 120, dtPago = '2026-12-16' WHERE idFatura = 7463;");
        visualiza();
        QProcess::execute("pdftoppm",
                          {"-png", "-r", "70", dialogos->arquivos.last(), capturas + "/carne_duplicata"});
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included below for its
// meta-object code to be compiled.
VZ_TEST_MAIN(TstImpCarne)
#include "tst_impcarne.moc"

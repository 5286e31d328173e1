// The billing and IPTU tabs driven through the real contract window over a real database, and the
// booklets rendered to PDF and read back with pdftotext.

#include "Consulta.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "ModalTeste.h"
#include "Razao.h"
#include "Relatorio.h"
#include "ufraFaturamento.h"
#include "ufraIPTU.h"
#include "ufrmCadContrato.h"
#include "ufrmGerarIPTU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Contract 67 is built to show rounding and short months. Its down payment of 1000 in 3 parts
// cannot divide evenly, and both of its series start on 31 January, a day that February and April
// lack. Its 4 instalments of 350.50 complete a series of seven. Contract 69 differs in being
// cancelled. No invoice is inserted here, so a test starts with an empty fatura table.
const char *const Fixture = R"(
INSERT INTO estado (idEstado, sgEstado) VALUES (1, 'SP');
INSERT INTO cidade (idCidade, nmCidade, idEstado) VALUES (1, 'Várzea Paulista', 1);
INSERT INTO bairro (idBairro, nmBairro, idCidade) VALUES (1, 'Centro', 1);
INSERT INTO logradouro (idLogradouro, dsLogradouro, idBairro, cdCEP) VALUES (1, 'Rua das Acácias', 1, '13224010');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra, idUF, idCidade, idBairro, idLogradouro, nnVarzelonte, cdMatricula,
                  flVendido)
VALUES (1, '7', 1, 1, 1, 1, 1, '70', '45.107', 1);
INSERT INTO contrato (idContrato, nmCliente, cdRG, cdCPF, dtCadastro, idLote, vlEntrada, qtdParcelasEntrada,
                      dtVencimentoEntrada, qtdParcelas, vlParcela, dtPrimeiroVencimento, idLogradouro, flCancelado,
                      dsObservacao)
VALUES (67, 'FULANO DE TAL', '12.345.678-9', '52998224725', '2025-01-10', 1, 1000, 3, '2025-01-31', 4, 350.5,
        '2025-01-31', 1, 0, 'Pagável em qualquer agência.'),
       (69, 'CANCELADO', NULL, NULL, '2025-01-10', 1, 0, NULL, NULL, 2, 100, '2025-05-10', 1, 1, NULL);
)";

// The booklet goes to a PDF instead of the preview.
class TDialogosPDF : public TDialogosRelatorio {
public:
    // The path is fixed for the object's life, so a second report would go to the same file name.
    explicit TDialogosPDF(QString arquivo) : m_arquivo(std::move(arquivo)) {}
    // Takes the place of the window that would wait for the user, so the print handlers run to
    // their end inside a test. The export happens before the count goes up.
    void mostraPreview(TRelatorio &relatorio, QWidget *) override {
        relatorio.exportaPDF(m_arquivo);
        ++mostrados;
    }
    // Lets a test tell one report from none or two, which the PDF on disk alone would not show.
    int mostrados = 0;

private:
    QString m_arquivo;
};

// Runs pdftotext, where "-" as the output name sends the text to standard output and -layout keeps
// the columns side by side. A tool that cannot start, or that needs more than 30 seconds, gives an
// empty string, so the callers' searches for expected text then fail.
QString textoDoPDF(const QString &pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and around each row of a _data
// table, so every row gets its own database and window. The tests act on the two tabs and then
// check three places: the list on screen, the fatura table read by separate queries, and the
// messages recorded by the fake message box.
class TstFaturamento : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    // Declared after amb, so it is also destroyed first if the fixture goes away without
    // cleanup(): the window works on the environment's database.
    std::unique_ptr<TfrmCadContrato> frm;
    // Borrowed from the window, as is iptu below: frm owns both tabs, so the pointers are valid
    // only from init() until frm.reset().
    TfraFaturamento *fat = nullptr;
    TfraIPTU *iptu = nullptr;

    // The same connection the window uses, so losing it here is losing it for the window.
    TConexaoBD &con() { return amb->dm().ADOConnectionVarzelonte; }
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    // Gives every recorded text in order. Comparing the whole list also proves that nothing else
    // was said, which ultimo() cannot show.
    QStringList textos() {
        QStringList r;
        for (const auto &m : msgs().registros)
            r << m.texto;
        return r;
    }

    // Opens a contract as the user does: choose the first search criterion, type the number,
    // search, double-click the row found. QVERIFY and QCOMPARE return only from the function they
    // stand in, so after a failure here the calling test still runs on, already marked as failed.
    void abre(int idContrato) {
        frm->cmbLocalizaPor->setCurrentIndex(0);
        frm->EdtTextoLocaliza->setText(QString::number(idContrato));
        frm->btnLocalizaClick();
        QVERIFY(frm->TemRegistros());
        frm->dbgDblClick();
        QCOMPARE(frm->ChaveID(), idContrato);
    }
    // isVisible() is true only when the window itself is shown as well, which is why init() calls
    // show().
    void mostra(QWidget *aba) {
        frm->pgcDados->setCurrentWidget(aba);
        QVERIFY(aba->isVisible());
    }
    // Reads one column from top to bottom as the user sees it, already formatted, so expected
    // amounts are written "333,33" and dates as dd/MM/yyyy.
    QStringList coluna(QTreeWidget *l, int c) {
        QStringList r;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            r << l->topLevelItem(i)->text(c);
        return r;
    }
    // Sets the state of every row, not just those listed: rows outside linhas are unchecked, so
    // marks of an earlier step do not carry over and an empty list clears them all.
    void marca(QTreeWidget *l, QList<int> linhas) {
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            l->topLevelItem(i)->setCheckState(0, linhas.contains(i) ? Qt::Checked : Qt::Unchecked);
    }
    // Reads contract 67's due dates from the table, past the window. Ordering by idFatura keeps
    // the order of creation even after the dates have been changed. Type 2 is the monthly
    // instalments and type 3 the IPTU.
    QStringList vencimentosNoBanco(int tipo) {
        TConsulta q(&con(), "SELECT dtVencimento FROM fatura WHERE idContrato = 67 AND idTipoFatura = :t "
                            "AND flDeletado = 0 ORDER BY idFatura");
        q.setParam("t", tipo);
        q.Open();
        QStringList r;
        for (q.First(); !q.Eof(); q.Next())
            r << q.FieldByName("dtVencimento").AsDate().toString("dd/MM/yyyy");
        return r;
    }
    // Counts the invoices not marked as deleted, over all contracts, so a row written to the wrong
    // contract would show up too.
    int vivas() {
        TConsulta q(&con(), "SELECT COUNT(*) AS n FROM fatura WHERE flDeletado = 0");
        q.Open();
        return q.FieldByName("n").AsInteger();
    }
    // Marks the row's invoice as paid directly in the table. The window is not told, so a test
    // that needs the list to know about the payment calls MontaFaturas() afterwards.
    void paga(QTreeWidget *l, int linha) {
        con().Executar(
            "UPDATE fatura SET dtPago = '2025-02-01 10:00:00', vlPago = vlFatura, idUsuarioBaixa = 1 "
            "WHERE idFatura = :id",
            {{"id", TfraFaturasContrato::chave(l->topLevelItem(linha))}});
    }
    // Generates contract 67's seven invoices through the window.
    void gera() {
        // Rows 0 to 2 are then the down payment (E01 to E03) and rows 3 to 6 the monthly
        // instalments (01 to 04). The row numbers used in the tests rest on this order. The
        // messages are cleared at the end so that a test counts only its own.
        abre(67);
        mostra(frm->tbsFaturamento);
        fat->tbGerarFaturas->click();
        QCOMPARE(fat->lsvFaturas->topLevelItemCount(), 7);
        msgs().registros.clear();
    }

private slots:
    // The data goes in before the connection is made, and the user, permissions and date are set
    // before the window is built, so the window finds them in place from its constructor on.
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        amb->script("dbVarzelonte", Fixture);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
        g.Logado = true;
        g.Copyright = "Varzelonte Loteamentos © 2025";
        // A fixed server date keeps whatever reads it from depending on the day the tests run.
        g.dtServidor = QDateTime(QDate(2025, 12, 31), QTime(9, 0));
        g.Permissoes = QStringList{"28000005", "28000006", "28000007", "28000008", "28000009", "28000010"};
        frm = std::make_unique<TfrmCadContrato>();
        frm->resize(1100, 650);
        frm->show();
        // The tabs are found by type below their own page. The check that follows stops here if
        // either is absent, before a test uses a null pointer.
        fat = frm->tbsFaturamento->findChild<TfraFaturamento *>();
        iptu = frm->tbsIPTU->findChild<TfraIPTU *>();
        QVERIFY(fat && iptu);
    }
    void cleanup() {
        // The ledger check needs the connection, so it comes before the resets. After a failed
        // test it is left out, since the data may have been abandoned halfway and a second failure
        // would hide the first.
        if (amb && DM && !QTest::currentTestFailed())
            VZ_VERIFICA_RAZAO(DM->ADOConnectionVarzelonte);
        // The window goes first, while the database it was built on still exists.
        frm.reset();
        amb.reset();
    }

    void geraPelaAbaELista() {
        abre(67);
        mostra(frm->tbsFaturamento);
        QVERIFY(fat->tbGerarFaturas->isEnabled());
        QCOMPARE(fat->lsvFaturas->topLevelItemCount(), 0);
        fat->tbGerarFaturas->click();
        QCOMPARE(coluna(fat->lsvFaturas, 0), QStringList({"E01/2025", "E02/2025", "E03/2025", "01/2025",
                                                          "02/2025", "03/2025", "04/2025"}));
        // 1000 / 3 is 333.33 to the cent; two parts of 333.33 leave 333.34 for the last, so the
        // three add up to exactly 1000.00.
        QCOMPARE(coluna(fat->lsvFaturas, 1),
                 QStringList({"333,33", "333,33", "333,34", "350,50", "350,50", "350,50", "350,50"}));
        // The day is counted from the first due date: 31 January gives 28 February, the last day
        // there is, and then 31 March again, not 28 March.
        QCOMPARE(coluna(fat->lsvFaturas, 2).mid(0, 3),
                 QStringList({"31/01/2025", "28/02/2025", "31/03/2025"}));
        QCOMPARE(coluna(fat->lsvFaturas, 4).mid(0, 3), QStringList({"1/3", "2/3", "3/3"}));
        // The database hands out the key, so the expected bar code is computed from the contract
        // and the key rather than written out.
        const int id = TfraFaturasContrato::chave(fat->lsvFaturas->topLevelItem(0));
        QCOMPARE(fat->lsvFaturas->topLevelItem(0)->text(3), *Faturas::cdBarras(67, id));
        QVERIFY(msgs().registros.isEmpty());
        // A second generation is refused and writes nothing.
        fat->tbGerarFaturas->click();
        QCOMPARE(msgs().ultimo(), QString("Já existem faturas para esse contrato."));
        QCOMPARE(vivas(), 7);
    }

    // The server ends the session right after the series was committed, as the list is read again: the
    // generation stands and the list shows it, read again once the connection is back; nothing says
    // the operation failed. (A server only: the embedded one commits in the program itself, and its
    // connection cannot go between the commit and the next statement.)
    void geracaoGravadaAntesDaQuedaNaRecarga() {
        if (!amb->postgresql())
            QSKIP("Só um servidor pode cair entre a confirmação e a leitura seguinte.");
        abre(67);
        mostra(frm->tbsFaturamento);
        // The tab has already been loaded at this point, so its opening read cannot use up the
        // single disconnection prepared below.
        QCOMPARE(fat->lsvFaturas->topLevelItemCount(), 0);
        // The list's first read of the user view ends the session once.
        amb->script(
            "dbCorporativo",
            "CREATE SEQUENCE sqTesteQueda; "
            "CREATE FUNCTION fnTesteVwUsuario() RETURNS TABLE (idUsuario integer, idPessoa integer, "
            "nmLogin varchar(20), nmUsuario varchar(100), nmPessoa varchar(100), idFilial integer, "
            "flPagamento integer, dtInativo timestamp(0)) LANGUAGE plpgsql AS $$ BEGIN "
            "IF nextval('dbCorporativo.sqTesteQueda') = 1 THEN "
            "PERFORM pg_terminate_backend(pg_backend_pid()); END IF; "
            "RETURN QUERY SELECT U.idPessoa, U.idPessoa, U.nmLogin, P.nmPessoa, P.nmPessoa, U.idFilial, "
            "U.flPagamento, U.dtInativo FROM dbCorporativo.segUsuario U "
            "JOIN dbCorporativo.tbgPessoa P ON P.idPessoa = U.idPessoa; END $$; "
            "CREATE OR REPLACE VIEW vwUsuario AS SELECT idUsuario, idPessoa, nmLogin::varchar(20) AS "
            "nmLogin, "
            "nmUsuario::varchar(100) AS nmUsuario, nmPessoa::varchar(100) AS nmPessoa, idFilial, "
            "flPagamento, dtInativo::timestamp(0) AS dtInativo FROM fnTesteVwUsuario()");
        // A sequence does the counting because nextval is not undone when a transaction or session
        // ends. The first read takes 1 and ends its own session; the repeated read takes 2 and
        // gets its rows.
        fat->tbGerarFaturasClick();
        // The value 2 proves both halves of the scenario: the view was read once and cut off, then
        // read once more. A 1 would mean that the list was never read again.
        QCOMPARE(amb->primeiraColuna("SELECT last_value FROM dbCorporativo.sqTesteQueda"), QStringList{"2"});
        QCOMPARE(msgs().registros.size(), 0);
        QVERIFY(con().Connected());
        QCOMPARE(vivas(), 7);
        QCOMPARE(fat->lsvFaturas->topLevelItemCount(), 7);
    }

    // The connection lost before "Gerar Faturas" (the server restarted while the contract was open):
    // the clerk reads what every other window says, nothing was saved and it can be done again now;
    // the same button then generates.
    void geraComConexaoPerdidaAntes() {
        abre(67);
        mostra(frm->tbsFaturamento);
        // Cleared so that the counts below cover only the two clicks.
        msgs().registros.clear();
        // The loss comes after the tab has loaded, so the button is the first to meet it.
        amb->perdeConexao(con());
        fat->tbGerarFaturas->click();
        QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
        QCOMPARE(msgs().registros.size(), 1);
        QVERIFY(con().Connected());
        QCOMPARE(vivas(), 0);
        QCOMPARE(fat->lsvFaturas->topLevelItemCount(), 0);
        fat->tbGerarFaturas->click();
        // Still the one message from the first click: the successful second click adds none.
        QCOMPARE(msgs().registros.size(), 1);
        QCOMPARE(vivas(), 7);
        QCOMPARE(fat->lsvFaturas->topLevelItemCount(), 7);
    }

    // An IPTU invoice on the contract is no instalment series. The "Já existem faturas" refusal
    // must not count it, and the billing list must not show it: seven rows, not eight.
    void iptuNaoImpedeGerarParcelas() {
        abre(67);
        con().Executar(
            "INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento) "
            "VALUES (67, 3, '2025', '1/1', 100, '2025-03-10')");
        mostra(frm->tbsFaturamento);
        fat->tbGerarFaturasClick();
        QVERIFY(msgs().registros.isEmpty());
        QCOMPARE(fat->lsvFaturas->topLevelItemCount(), 7);
    }

    // One row per operation, so each is tried on a fresh window and database. The upper bound has
    // to match the length of the ops array in the test, which is indexed with this number.
    void contratoCanceladoRecusaTudo_data() {
        QTest::addColumn<int>("operacao");
        for (int i = 0; i < 8; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i;
    }
    void contratoCanceladoRecusaTudo() {
        QFETCH(int, operacao);
        abre(69);
        mostra(frm->tbsFaturamento);
        // The handlers are called directly because click() does nothing on a disabled button; this
        // way the refusal itself is tested, whatever state the buttons are in.
        const std::function<void()> ops[] = {
            [&] { fat->tbGerarFaturasClick(); },
            [&] { fat->btnAlteraValorClick(); },
            [&] { fat->btnAlterarVencimentoFaturaClick(); },
            [&] { fat->tbExcluirFaturasClick(); },
            [&] { fat->tbImprimirFaturasClick(); },
            [&] { iptu->btnGerarIpTuClick(); },
            [&] { iptu->btnExcluirIPTUClick(); },
            [&] { iptu->btnImprimirPituClick(); },
        };
        ops[operacao]();
        // Exactly one message, so each handler stops at the refusal and goes on neither to its
        // other checks nor to a question.
        QCOMPARE(textos(), QStringList{"Operação não permitida. O contrato está cancelado."});
        QCOMPARE(vivas(), 0);
    }

    void selecionaPorVencimento_data() {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QList<int>>("marcadas");
        // 28/02/2025 is the due date of E02/2025 (row 1) and of 02/2025 (row 4). Both ends of the
        // interval are included, or a single day would find nothing.
        QTest::newRow("um dia") << "28/02/2025"
                                << "28/02/2025" << QList<int>{1, 4};
        // Rows 0 to 5 fall due by 31/03/2025, but rows 0 and 3 are paid by the test and stay out.
        // Row 6 is due on 30/04/2025.
        QTest::newRow("intervalo sem as pagas") << "01/01/2025"
                                                << "31/03/2025" << QList<int>{1, 2, 4, 5};
        // The end date is also typed without slashes: 280225 has to be read as 28/02/2025.
        QTest::newRow("ano com dois dígitos") << "28/02/25"
                                              << "280225" << QList<int>{1, 4};
        QTest::newRow("nenhuma") << "01/01/2030"
                                 << "31/12/2030" << QList<int>{};
    }
    void selecionaPorVencimento() {
        QFETCH(QString, inicio);
        QFETCH(QString, fim);
        QFETCH(QList<int>, marcadas);
        gera();
        paga(fat->lsvFaturas, 0); // E01/2025, 31/01
        paga(fat->lsvFaturas, 3); // 01/2025, 31/01
        fat->MontaFaturas();
        // Row 6 is marked beforehand and appears in none of the expected lists, so the selection
        // has to replace earlier marks, not add to them.
        marca(fat->lsvFaturas, {6});
        fat->edtVencIni->setText(inicio);
        fat->edtVencFim->setText(fim);
        fat->btnSelecionar->click();
        QList<int> r;
        for (int i = 0; i < fat->lsvFaturas->topLevelItemCount(); ++i)
            if (fat->lsvFaturas->topLevelItem(i)->checkState(0) == Qt::Checked)
                r << i;
        QCOMPARE(r, marcadas);
    }

    // The two dates are asked for one at a time, the initial one first. Filling it in moves the
    // refusal on to the final one.
    void selecaoPedeAsDatas() {
        gera();
        fat->btnSelecionarClick();
        QCOMPARE(msgs().ultimo(), QString("Informe a data Inicial"));
        fat->edtVencIni->setText("01/01/2025");
        fat->btnSelecionarClick();
        QCOMPARE(msgs().ultimo(), QString("Informe a data Final"));
    }

    void alteraVencimentoComIncremento_data() {
        QTest::addColumn<QString>("digitada");
        QTest::addColumn<bool>("incrementa");
        QTest::addColumn<QStringList>("esperadas");
        // Each date is the typed one plus whole months, not the previous result plus one: 30/01
        // gives 28/02 and then 30/03. Stepping from 28/02 would give 28/03.
        QTest::newRow("30/01") << "30/01/2025" << true
                               << QStringList{"30/01/2025", "28/02/2025", "30/03/2025", "30/04/2025"};
        QTest::newRow("31/01") << "31/01/2025" << true
                               << QStringList{"31/01/2025", "28/02/2025", "31/03/2025", "30/04/2025"};
        // The step after December has to carry into the next year.
        QTest::newRow("15/12") << "15/12/2025" << true
                               << QStringList{"15/12/2025", "15/01/2026", "15/02/2026", "15/03/2026"};
        QTest::newRow("ano com dois dígitos")
            << "15/12/25" << true << QStringList{"15/12/2025", "15/01/2026", "15/02/2026", "15/03/2026"};
        // Without the increment all checked invoices get the same typed date.
        QTest::newRow("sem incremento")
            << "10/10/2025" << false << QStringList{"10/10/2025", "10/10/2025", "10/10/2025", "10/10/2025"};
    }
    void alteraVencimentoComIncremento() {
        QFETCH(QString, digitada);
        QFETCH(bool, incrementa);
        QFETCH(QStringList, esperadas);
        gera();
        marca(fat->lsvFaturas, {3, 4, 5, 6});
        fat->edtDtVencFatura->setText(digitada);
        fat->chkIncrementaVencimento->setChecked(incrementa);
        fat->btnAlterarVencimentoFatura->click();
        // The new dates are checked in the table and then in the list, which the handler has to
        // refresh by itself: nothing reloads it here.
        QCOMPARE(vencimentosNoBanco(2), esperadas);
        QCOMPARE(coluna(fat->lsvFaturas, 2).mid(3), esperadas);
        QCOMPARE(msgs().ultimo(), QString("4 Parcelas Tiveram seu Vencimento de Fatura Atualizada"));
        // After a complete success the field is emptied, and an empty masked date reads "//". When
        // some invoice fails, the date stays, as the next test shows.
        QCOMPARE(fat->edtDtVencFatura->text(), QString("//"));
    }

    void alteraVencimentoFalhaEPagaNaoGastamMes() {
        gera();
        // The second call fails; the first checked invoice is paid and is skipped.
        paga(fat->lsvFaturas, 2);
        fat->MontaFaturas();
        TServidorLocal &s = amb->dm().Servidor();
        // The stored procedure's definition is copied, so its original body can run inside the
        // replacement and be registered again at the end.
        const TDefProcedimento original =
            *s.procedimento(TProcedimento::normalizaNome("SPUfatura_Vencimento"));
        TDefProcedimento falha = original;
        int chamadas = 0;
        // The counter is held by reference, so it counts across calls and can be read by the test.
        // The body is held by value and does not depend on the local copies.
        falha.corpo = [&chamadas, corpo = original.corpo](TContextoProc &c) {
            if (++chamadas == 2)
                c.erro("falha forçada");
            corpo(c);
        };
        s.registra(falha);
        auto *outra = new TfraFaturamento(frm.get()); // its procedures see the replaced one
        outra->MontaFaturas();
        // Row 2 is paid, so the calls are for rows 3, 4 and 5. Had the paid row used up a month,
        // row 3 would get 28/02/2025 instead of 31/01/2025. Had the failed row 4 not used one, row
        // 5 would get 28/02/2025 instead of 31/03/2025.
        marca(outra->lsvFaturas, {2, 3, 4, 5});
        outra->edtDtVencFatura->setText("31/01/2025");
        outra->btnAlterarVencimentoFaturaClick();
        s.registra(original);
        // Four checked, three calls: the paid invoice is left out before the procedure is reached,
        // and the failure does not stop the invoice after it.
        QCOMPARE(chamadas, 3);
        // The paid entry used no month; the failed second kept its date; the third got typed + 2 months.
        QCOMPARE(vencimentosNoBanco(2),
                 QStringList({"31/01/2025", "28/02/2025", "31/03/2025", "30/04/2025"}));
        // The count, each failure's reason, and what was saved.
        QCOMPARE(textos(), QStringList({"Faturas pagas não podem ser alteradas. Faturas pagas marcadas: 1.",
                                        "1 Parcelas Deram Erro ao Atualizar a Fatura\n\n"
                                        "Parcela 2/4 (02/2025): falha forçada\n\n"
                                        "2 Parcelas Tiveram seu Vencimento de Fatura Atualizada"}));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QCOMPARE(outra->edtDtVencFatura->text(), QString("31/01/2025"));
        // Deleting a child takes it off its parent's list, so the window does not delete it again.
        // If a check returns earlier, the window frees it in cleanup().
        delete outra;
    }

    void alteraValor() {
        gera();
        paga(fat->lsvFaturas, 0);
        fat->MontaFaturas();
        // Only the paid one checked: nothing is called.
        marca(fat->lsvFaturas, {0});
        // With only a paid invoice checked the answer is "0 Parcelas", not the "nothing selected"
        // refusal at the end of this test: something was checked, but none of it could be changed.
        fat->edtVlFatura->setValor(400);
        fat->btnAlteraValor->click();
        QCOMPARE(msgs().ultimo(), QString("0 Parcelas Tiveram seu Valor de Fatura Atualizada"));
        QCOMPARE(fat->lsvFaturas->topLevelItem(0)->text(1), QString("333,33"));
        marca(fat->lsvFaturas, {0, 3, 4});
        fat->edtVlFatura->setValor(400.1);
        fat->btnAlteraValorClick();
        QCOMPARE(msgs().ultimo(), QString("2 Parcelas Tiveram seu Valor de Fatura Atualizada"));
        QCOMPARE(coluna(fat->lsvFaturas, 1).mid(3, 2), QStringList({"400,10", "400,10"}));
        // The field goes back to zero after a success. The refusal for a missing value further
        // down depends on that.
        QCOMPARE(fat->edtVlFatura->Valor(), 0.0);
        TConsulta q(&con(), "SELECT SUM(vlFatura) AS s FROM fatura WHERE idTipoFatura = 2");
        q.Open();
        // Two instalments at 400.10 and two untouched at 350.50 make 1501.20. Summing in cents
        // shows that 400.1, entered as a floating-point number, was stored exactly.
        QCOMPARE(q.FieldByName("s").AsDinheiro(), Dinheiro::centavos(40010 * 2 + 35050 * 2));
        // Refusals before any call.
        fat->btnAlteraValorClick();
        QCOMPARE(msgs().ultimo(), QString("Informe o Valor da Fatura"));
        marca(fat->lsvFaturas, {});
        fat->edtVlFatura->setValor(1);
        fat->btnAlteraValorClick();
        QCOMPARE(msgs().ultimo(), QString("Não Foi Selecionado nenhuma parcela para Alteracao de Valor"));
    }

    // The connection is lost at the second of four invoices: nothing is saved (the changes go in one
    // transaction), the connection comes back, the user is told so, and the typed value, the marks and
    // the list stay for the same button.
    void alteraComConexaoPerdida_data() {
        // Both buttons go through the same scenario; the flag picks the procedure, the field and
        // the column to check.
        QTest::addColumn<bool>("valor");
        QTest::newRow("Alterar Valor") << true;
        QTest::newRow("Alterar Vencimento") << false;
    }
    void alteraComConexaoPerdida() {
        QFETCH(bool, valor);
        gera();
        const QString procedimento = valor ? "SPUfatura_Valor" : "SPUfatura_Vencimento";
        TServidorLocal &s = amb->dm().Servidor();
        const TDefProcedimento original = *s.procedimento(TProcedimento::normalizaNome(procedimento));
        TDefProcedimento queda = original;
        int chamadas = 0;
        // The connection goes inside the second call, before the real procedure runs. By then the
        // first invoice has been changed within the open transaction, so there is something to
        // undo.
        queda.corpo = [this, &chamadas, corpo = original.corpo](TContextoProc &c) {
            if (++chamadas == 2)
                amb->perdeConexao(con());
            corpo(c);
        };
        s.registra(queda);
        auto *outra = new TfraFaturamento(frm.get()); // its procedures see the replaced one
        outra->MontaFaturas();
        marca(outra->lsvFaturas, {3, 4, 5, 6});
        // Column 1 holds the amounts and column 2 the due dates.
        const QStringList antes = coluna(outra->lsvFaturas, valor ? 1 : 2);
        const auto clica = [&] {
            if (valor) {
                outra->edtVlFatura->setText("412,30");
                outra->btnAlteraValorClick();
            } else {
                outra->edtDtVencFatura->setText("10/06/2025");
                outra->btnAlterarVencimentoFaturaClick();
            }
        };
        clica();
        // The loop ends at the lost connection. An ordinary error in one invoice, as in
        // alteraVencimentoFalhaEPagaNaoGastamMes, lets the rest go on; here they have no
        // connection to go on with.
        QCOMPARE(chamadas, 2);
        QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
        // One message only: neither a count of changed invoices nor a list of failures may come
        // with it.
        QCOMPARE(msgs().registros.size(), 1);
        QVERIFY(con().Connected());
        // The transaction broken off must not stay open on the restored connection, or the next
        // click would start inside it.
        QVERIFY(!con().InTransaction());
        QCOMPARE(coluna(outra->lsvFaturas, valor ? 1 : 2), antes);
        if (valor) {
            QCOMPARE(outra->edtVlFatura->Dinheiro(), Dinheiro::centavos(41230));
            // The first invoice had already received 412.30 when the connection went, so a zero
            // here shows that its change was undone too.
            QCOMPARE(amb->primeiraColuna("SELECT COUNT(*) FROM fatura WHERE vlFatura = 412.30"),
                     QStringList{"0"});
        } else {
            QCOMPARE(outra->edtDtVencFatura->text(), QString("10/06/2025"));
            QCOMPARE(vencimentosNoBanco(2),
                     QStringList({"31/01/2025", "28/02/2025", "31/03/2025", "30/04/2025"}));
        }
        // The same button again, on the connection that came back.
        clica();
        // The replacement may stay registered during the second click, because the counter is
        // already past 2 and the connection is not cut again. The original goes back only
        // afterwards.
        s.registra(original);
        if (valor) {
            QCOMPARE(msgs().ultimo(), QString("4 Parcelas Tiveram seu Valor de Fatura Atualizada"));
            // QStringList(4, "412,30") is a list of four equal texts, one for each instalment.
            QCOMPARE(coluna(outra->lsvFaturas, 1).mid(3), QStringList(4, "412,30"));
        } else {
            QCOMPARE(msgs().ultimo(), QString("4 Parcelas Tiveram seu Vencimento de Fatura Atualizada"));
            QCOMPARE(vencimentosNoBanco(2),
                     QStringList({"10/06/2025", "10/07/2025", "10/08/2025", "10/09/2025"}));
        }
        delete outra;
    }

    void excluiFaturas() {
        gera();
        // Nothing checked: no message, nothing deleted.
        fat->tbExcluirFaturas->click();
        QVERIFY(msgs().registros.isEmpty());
        QCOMPARE(vivas(), 7);
        // A paid invoice among the checked ones: refused, nothing deleted.
        paga(fat->lsvFaturas, 1);
        // The payment was written behind the window, so the list is read again before the paid row
        // is checked.
        fat->MontaFaturas();
        marca(fat->lsvFaturas, {0, 1});
        fat->tbExcluirFaturasClick();
        QCOMPARE(textos(),
                 QStringList{"Foi Selecionado faturas pagas na exclusão, desmarque as que já estão pagas "
                             "para poder excluir!"});
        QCOMPARE(vivas(), 7);
        // The question answered No: nothing deleted.
        msgs().registros.clear();
        marca(fat->lsvFaturas, {0, 2});
        msgs().responde(Resultado::Nao);
        fat->tbExcluirFaturasClick();
        // The question is the only message: after No there is no word of success.
        QCOMPARE(msgs().registros.size(), 1);
        QCOMPARE(msgs().registros[0].botoes, TBotoesMsg::SimNao);
        QCOMPARE(vivas(), 7);
        // Yes: both deleted, the list reloaded.
        msgs().responde(Resultado::Sim);
        // The marks on rows 0 and 2 are not set again: answering No must leave them as they were.
        // Otherwise nothing would be deleted here.
        fat->tbExcluirFaturasClick();
        QCOMPARE(msgs().ultimo(), QString("Fatura(s) excluída(s) com sucesso!"));
        QCOMPARE(vivas(), 5);
        QCOMPARE(fat->lsvFaturas->topLevelItemCount(), 5);
    }

    void imprimeCarne() {
        gera();
        // The directory and the PDF in it are removed when the test returns, so everything is read
        // from the file before that.
        QTemporaryDir dir;
        const QString pdf = dir.filePath("carne.pdf");
        // Shared with the tab, so the test can still read the counter after handing the object
        // over.
        auto dialogos = std::make_shared<TDialogosPDF>(pdf);
        fat->setDialogosRelatorio(dialogos);
        fat->tbImprimirFaturasClick();
        QCOMPARE(msgs().ultimo(), QString("Selecione as Faturas que Deseja Imprimir."));
        // The first and last of each series, which cover both down payment amounts, the instalment
        // amount and the two kinds of reference.
        marca(fat->lsvFaturas, {0, 2, 3, 6});
        fat->tbImprimirFaturas->click();
        // One and not two: the click with nothing checked stopped at its message and showed no
        // report.
        QCOMPARE(dialogos->mostrados, 1);
        const QString texto = textoDoPDF(pdf);
        QCOMPARE(texto.count("CARNÊ DE PAGAMENTO"), 4);
        // Besides the invoice data, this checks formatting: the CPF is stored as bare digits and
        // printed with dots and a dash. The second argument of QVERIFY2 names the text that was
        // not found.
        for (const char *esperado :
             {"E01/2025", "E03/2025", "01/2025", "04/2025", "31/01/2025", "31/03/2025", "30/04/2025",
              "R$ 333,33", "R$ 333,34", "R$ 350,50", "FULANO DE TAL", "Pagável em qualquer agência.",
              "Varzelonte Loteamentos © 2025", "CPF: 529.982.247-25"})
            QVERIFY2(texto.contains(esperado), esperado);
        // The bar code number is also printed as text, so each chosen invoice can be recognised by
        // its own key.
        for (int linha : {0, 2, 3, 6}) {
            const int id = TfraFaturasContrato::chave(fat->lsvFaturas->topLevelItem(linha));
            QVERIFY(texto.contains(*Faturas::cdBarras(67, id)));
        }
        // Three coupons to a sheet.
        QProcess info;
        info.start("pdfinfo", {pdf});
        info.waitForFinished(30000);
        // Four coupons at three to a sheet need 2 pages. The \b keeps 2 from matching the start of
        // a number such as 20.
        QVERIFY(
            QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+2\\b")));
        // Only when VZ_CAPTURAS names a directory are pictures saved there for looking at. Nothing
        // is checked on them, so the result of the test does not depend on them.
        if (const QString capturas = qEnvironmentVariable("VZ_CAPTURAS"); !capturas.isEmpty()) {
            QProcess::execute("pdftoppm",
                              {"-png", "-r", "60", "-f", "1", "-l", "1", pdf, capturas + "/carne"});
            frm->grab().save(capturas + "/faturamento.png");
        }
    }

    // The IPTU invoice typed as a clerk types it: the value has the focus as the dialog opens ("0,00"
    // and 150 gave 0,01, which "Gravar" stored), Tab goes to the due date and the year, Enter saves. A
    // click into the value, which already has the focus, changes nothing. What was typed is stored.
    void iptuDigitadoComoOClerkDigita_data() {
        QTest::addColumn<bool>("clique");
        QTest::newRow("digitando ao abrir") << false;
        QTest::newRow("clicando no valor com foco") << true;
    }
    void iptuDigitadoComoOClerkDigita() {
        QFETCH(bool, clique);
        abre(67);
        mostra(frm->tbsIPTU);
        QString focoAoAbrir, digitado;
        // The steps are set up before the button is clicked, because the click returns only when
        // the dialog has closed. They run while it is open.
        naProximaModal([&](QWidget *w) {
            // Key presses go to the widget with the focus, and there is none until the window is
            // active.
            QVERIFY(QTest::qWaitForWindowActive(w));
            focoAoAbrir = nomeDoFoco();
            if (clique)
                cliqueNoFoco();
            digita("150");
            // Read before Tab leaves the field, so it shows the text exactly as typed, with no
            // formatting applied on leaving.
            digitado = w->findChild<TfrmGerarIPTU *>()->edtValor->text();
            tecla(Qt::Key_Tab);
            // Digits only: the date field's mask supplies the slashes, giving 10/03/2026.
            digita("10032026");
            tecla(Qt::Key_Tab);
            digita("2026");
            tecla(Qt::Key_Return);
        });
        iptu->btnGerarIpTu->click();
        // The values were collected inside the dialog and are compared out here, since a failed
        // check inside the steps would end them before Enter and leave the dialog open.
        QCOMPARE(focoAoAbrir, QString("edtValor"));
        QCOMPARE(digitado, QString("150"));
        QCOMPARE(textos(), QStringList());
        QCOMPARE(coluna(iptu->lvIptu, 0), QStringList{"2026"});
        QCOMPARE(coluna(iptu->lvIptu, 1), QStringList{"150,00"});
        TConsulta q(&con(),
                    "SELECT vlFatura, dtVencimento FROM fatura WHERE idContrato = 67 AND idTipoFatura = 3");
        q.Open();
        // Exactly one row, so Enter saved once and not twice.
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName("vlFatura").AsDinheiro(), Dinheiro::centavos(15000));
        QCOMPARE(q.FieldByName("dtVencimento").AsDate(), QDate(2026, 3, 10));
    }

    void iptuDialogoValida_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("vencimento");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QString>("mensagem"); // empty: accepted
        // 2027 is the last year accepted; the row for 2028 below is refused.
        QTest::newRow("ok, limite") << "120,50"
                                    << "10/03/2027"
                                    << "2027"
                                    << "";
        QTest::newRow("vencimento com ano de dois dígitos") << "120,50"
                                                            << "10/03/27"
                                                            << "2027"
                                                            << "";
        // The year 2027 is accepted elsewhere, so only the due date can be the cause of this
        // refusal.
        QTest::newRow("vencimento em 2101") << "120,50"
                                            << "10/03/2101"
                                            << "2027"
                                            << "O vencimento Informado é inválido!";
        QTest::newRow("ano alem do limite") << "120,50"
                                            << "10/03/2028"
                                            << "2028"
                                            << "Informe o Ano Referência Corretamente!";
        // Three digits are refused here and four zeros in the next row, so neither the length nor
        // the digits alone are enough.
        QTest::newRow("ano curto") << "120,50"
                                   << "10/03/2026"
                                   << "202"
                                   << "Informe o Ano Referência Corretamente!";
        QTest::newRow("ano zero") << "120,50"
                                  << "10/03/2026"
                                  << "0000"
                                  << "Informe o Ano Referência Corretamente!";
        QTest::newRow("valor zero") << "0"
                                    << "10/03/2026"
                                    << "2026"
                                    << "O Valor Não pode ser Negativo ou Vazio!";
        QTest::newRow("sem vencimento") << "120,50"
                                        << ""
                                        << "2026"
                                        << "O vencimento Informado é inválido!";
        // 31 February is complete but does not exist, so the date has to be checked against the
        // calendar and not just for missing digits.
        QTest::newRow("vencimento invalido") << "120,50"
                                             << "31/02/2026"
                                             << "2026"
                                             << "O vencimento Informado é inválido!";
    }
    void iptuDialogoValida() {
        QFETCH(QString, valor);
        QFETCH(QString, vencimento);
        QFETCH(QString, ano);
        QFETCH(QString, mensagem);
        abre(67);
        mostra(frm->tbsIPTU);
        naProximaModal([&](QWidget *w) {
            auto *d = w->findChild<TfrmGerarIPTU *>();
            QVERIFY(d);
            QCOMPARE(d->windowTitle(), QString("Gerar IPTU"));
            d->edtValor->setText(valor);
            d->edtVencimento->setText(vencimento);
            d->edtAno->setText(ano);
            d->btnGravar->click();
            // A refused "Gravar" leaves the dialog open, and it has to be cancelled or the click
            // that opened it would not return. An accepted one has already closed it.
            if (w->isVisible())
                d->btnCancelar->click();
        });
        iptu->btnGerarIpTu->click();
        // For the accepted rows this compares with an empty text: saving says nothing.
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(iptu->lvIptu->topLevelItemCount(), mensagem.isEmpty() ? 1 : 0);
        if (mensagem.isEmpty()) {
            QCOMPARE(coluna(iptu->lvIptu, 0), QStringList{"2027"});
            QCOMPARE(coluna(iptu->lvIptu, 1), QStringList{"120,50"});
            // The IPTU is billed as a single instalment, 1 of 1.
            QCOMPARE(coluna(iptu->lvIptu, 3), QStringList{"1/1"});
        }
    }

    void iptuAnoRepetido() {
        abre(67);
        // Inserted before the tab is shown, so the list loads them: 2025 paid and 2026 deleted,
        // the two states the year check has to tell apart.
        con().Executar(
            "INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento, "
            "dtPago, vlPago, flDeletado) VALUES (67, 3, '2025', '1/1', 100, '2025-03-10', "
            "'2025-03-01 10:00:00', 100, 0), (67, 3, '2026', '1/1', 100, '2026-03-10', NULL, NULL, 1)");
        mostra(frm->tbsIPTU);
        QCOMPARE(coluna(iptu->lvIptu, 0), QStringList{"2025"});
        // Fills in the dialog for one year with a valid value and date, so a refusal can only come
        // from the year.
        const auto gerar = [&](const QString &ano) {
            naProximaModal([ano](QWidget *w) {
                auto *d = w->findChild<TfrmGerarIPTU *>();
                d->edtValor->setText("99,90");
                d->edtVencimento->setText("10/03/" + ano);
                d->edtAno->setText(ano);
                d->btnGravar->click();
            });
            iptu->btnGerarIpTuClick();
        };
        // A paid year in the list blocks; a deleted one does not.
        gerar("2025");
        QCOMPARE(msgs().ultimo(), QString("Já existe uma Fatura de IPTU pro Ano Informado"));
        gerar("2026");
        QCOMPARE(coluna(iptu->lvIptu, 0), QStringList({"2025", "2026"}));
        // Another workstation bills 2027 after this list was loaded: the database still refuses.
        con().Executar(
            "INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento) "
            "VALUES (67, 3, '2027', '1/1', 100, '2027-03-10')");
        // The list does not know of 2027 yet, so a check against its rows finds nothing. The
        // refusal has to come from the database and reach the user in the same words.
        gerar("2027");
        QCOMPARE(msgs().ultimo(), QString("Já existe uma Fatura de IPTU pro Ano Informado"));
        TConsulta q(&con(),
                    "SELECT COUNT(*) AS n FROM fatura WHERE cdReferencia = '2027' AND flDeletado = 0");
        q.Open();
        // Still the one row inserted above: the refused attempt added none.
        QCOMPARE(q.FieldByName("n").AsInteger(), 1);
    }

    // The connection is lost before "Gravar": nothing is saved, the user is told so, and the dialog
    // stays open with the year, value and date typed; "Gravar" again writes them.
    void iptuConexaoPerdidaMantemODigitado() {
        abre(67);
        mostra(frm->tbsIPTU);
        QStringList digitado;
        bool aberta = false;
        naProximaModal([&](QWidget *w) {
            auto *d = w->findChild<TfrmGerarIPTU *>();
            QVERIFY(d);
            d->edtValor->setText("120,50");
            d->edtVencimento->setText("10/03/2026");
            d->edtAno->setText("2026");
            // Cut only once the dialog is filled in, so "Gravar" is the first to find the
            // connection gone.
            amb->perdeConexao(con());
            d->btnGravar->click();
            // Visibility and texts are read between the two clicks, because the second one saves
            // and closes the dialog.
            aberta = w->isVisible();
            digitado = QStringList{d->edtValor->text(), d->edtVencimento->text(), d->edtAno->text()};
            QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
            d->btnGravar->click();
        });
        iptu->btnGerarIpTuClick();
        QVERIFY(aberta);
        QCOMPARE(digitado, QStringList({"120,50", "10/03/2026", "2026"}));
        QVERIFY(con().Connected());
        // One message for two clicks: the loss was reported, and the save that followed was
        // silent.
        QCOMPARE(msgs().registros.size(), 1);
        QCOMPARE(coluna(iptu->lvIptu, 0), QStringList{"2026"});
        QCOMPARE(coluna(iptu->lvIptu, 1), QStringList{"120,50"});
    }

    void iptuExcluiEImprime() {
        abre(67);
        con().Executar(
            "INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento, "
            "dtPago, vlPago) VALUES (67, 3, '2025', '1/1', 412.37, '2025-03-20', '2025-03-01 10:00:00', "
            "412.37), (67, 3, '2026', '1/1', 436.12, '2026-03-20', NULL, NULL)");
        mostra(frm->tbsIPTU);
        // Column 4 is the payment date. It is empty for an open invoice, so row 0 is the paid one
        // and row 1 the open one.
        QCOMPARE(coluna(iptu->lvIptu, 4), QStringList({"01/03/2025", ""}));
        // One paid and one open checked: nothing is deleted.
        marca(iptu->lvIptu, {0, 1});
        iptu->btnExcluirIPTU->click();
        QCOMPARE(msgs().ultimo(),
                 QString("Foi Selecionado IPTUs pago na exclusão, desmarque os que já estão pago "
                         "para poder excluir!"));
        // The open invoice stays too: one paid row among the checked ones refuses the whole
        // deletion, not just its own part.
        QCOMPARE(vivas(), 2);

        QTemporaryDir dir;
        auto dialogos = std::make_shared<TDialogosPDF>(dir.filePath("iptu.pdf"));
        iptu->setDialogosRelatorio(dialogos);
        iptu->btnImprimirPitu->click();
        const QString texto = textoDoPDF(dir.filePath("iptu.pdf"));
        // Both years are printed, the paid one included, along with the lot's registration number,
        // street and district from the contract's data.
        for (const char *esperado : {"IPTU 2025", "IPTU 2026", "20/03/2026", "R$ 412,37", "R$ 436,12",
                                     "45.107", "Rua das Acácias", "Centro"})
            QVERIFY2(texto.contains(esperado), esperado);
        if (const QString capturas = qEnvironmentVariable("VZ_CAPTURAS"); !capturas.isEmpty()) {
            QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", dir.filePath("iptu.pdf"),
                                           capturas + "/carneiptu"});
            frm->grab().save(capturas + "/iptu.png");
        }

        // Only the open invoice is checked now, so the deletion gets past the refusal and reaches
        // the question answered with Sim.
        marca(iptu->lvIptu, {1});
        msgs().responde(Resultado::Sim);
        iptu->btnExcluirIPTUClick();
        QCOMPARE(msgs().ultimo(), QString("Fatura(s) excluída(s) com sucesso!"));
        QCOMPARE(coluna(iptu->lvIptu, 0), QStringList{"2025"});
    }
};

// The test class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included at the end, after the class is complete.
VZ_TEST_MAIN(TstFaturamento)
#include "tst_faturamento.moc"

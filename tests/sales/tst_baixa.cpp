// Settlement of invoices through the real windows over a real database: the list with its late
// charges, totals and change in cents, the charge commands, the confirm checks, the settlement in one
// transaction (with and without documents, failing, cancelled, repeated) and the two dialogs.

#include "ClickableLabel.h"
#include "Consulta.h"
#include "Erros.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "ModalTeste.h"
#include "Procedimento.h"
#include "Razao.h"
#include "ufrmBaixaDocumentoVarzelonte.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmEditarMultaJuros.h"
#include "ufrmMensagens.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Each test drives the settlement window as a clerk would and then reads the result back from
// three places: the window's widgets, the recorded messages and SQL counts on the database. The
// usual path is abre, carrega, marca, recebe and confirma, and these helpers share the window in
// frm and the connection reached through DM. A test whose action opens a modal dialog has to arm a
// watcher first, because the action does not return until that dialog closes. init loads the rows
// below for each run, so the expected amounts can be worked out by hand from them.
const char *const Corporativo = R"(
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'VARZELONTE');
INSERT INTO tbgFilial (idFilial, nmFilial, idEmpresa) VALUES (1, 'MATRIZ', 1), (2, 'LOJA CENTRO', 1);
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA CAIXA'), (2, 'BRUNO BALCAO'), (3, 'CARLA CENTRO');
INSERT INTO segUsuario (idPessoa, nmLogin, idFilial) VALUES (1, 'ana', 1), (2, 'bruno', 1), (3, 'carla', 2);
INSERT INTO segVisibilidadeFilial (idUsuario, idFilial) VALUES (1, 1), (1, 2), (2, 1);
)";

// Contract 10 (charge type 1): an overdue IPTU, an overdue instalment, one due today and two in the
// future; a deleted and a paid one that are never listed. Contract 11 has no charge type; contract
// 12 has five overdue instalments and only an inactive message; contract 13 has an active one.
const char *const Programa = R"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua das Acácias');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (1, '7', 1), (2, '8', 1), (3, '9', 1), (4, '10', 1);
INSERT INTO TipoCobranca (idTipoCobranca, nmTipoCobranca, prMulta, prJuros, vlDespesaAdministrativa,
                          vlDespesaJudicial, vlDespesaExtraJudicial, flUtilizarIGPM, prIGPM)
VALUES (1, 'PADRAO', 2, 1, 10, NULL, 5, 1, 0.5);
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro, idTipoCobranca)
VALUES (10, ' FULANO DE TAL ', '2024-12-20', 1, 5, 100, '2025-03-01', 1, 1),
       (11, 'SEM COBRANCA', '2024-12-20', 2, 1, 100, '2025-03-01', 1, NULL),
       (12, 'CINCO ATRASADAS', '2024-12-20', 3, 5, 100, '2025-01-10', 1, 1),
       (13, 'COM RECADO', '2024-12-20', 4, 1, 100, '2025-05-10', 1, 1);
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento,
                    vlPago, dtPago, idUsuarioBaixa, idFilialBaixa, flDeletado)
VALUES (1, 10, 2, '03/2025', '1/5', 100, '2025-03-01', NULL, NULL, NULL, NULL, 0),
       (2, 10, 2, '04/2025', '2/5', 100, '2025-04-01', NULL, NULL, NULL, NULL, 0),
       (3, 10, 2, '05/2025', '3/5', 150.7, '2025-05-01', NULL, NULL, NULL, NULL, 0),
       (4, 10, 2, '06/2025', '4/5', 200.1, '2025-06-01', NULL, NULL, NULL, NULL, 0),
       (5, 10, 3, '2025', '1/1', 100.5, '2025-02-10', NULL, NULL, NULL, NULL, 0),
       (6, 10, 2, '07/2025', '5/5', 100, '2025-01-01', NULL, NULL, NULL, NULL, 1),
       (7, 10, 1, 'E01/2025', '1/1', 500, '2025-01-05', 500, '2025-01-05 10:00:00', 1, 1, 0),
       (8, 11, 2, '01/2025', '1/1', 100, '2024-01-10', NULL, NULL, NULL, NULL, 0),
       (21, 12, 2, '01/2025', '1/5', 100, '2025-01-10', NULL, NULL, NULL, NULL, 0),
       (22, 12, 2, '02/2025', '2/5', 100, '2025-01-20', NULL, NULL, NULL, NULL, 0),
       (23, 12, 2, '03/2025', '3/5', 100, '2025-02-10', NULL, NULL, NULL, NULL, 0),
       (24, 12, 2, '04/2025', '4/5', 100, '2025-02-20', NULL, NULL, NULL, NULL, 0),
       (25, 12, 2, '05/2025', '5/5', 100, '2025-03-03', NULL, NULL, NULL, NULL, 0),
       (31, 13, 2, '05/2025', '1/1', 100, '2025-05-10', NULL, NULL, NULL, NULL, 0);
INSERT INTO tbgMensagem (dsTitulo, dsMensagem, flAtiva, dtCadastro, idUsuarioCadastro, idContrato)
VALUES ('Acordo', 'Cliente em acordo de pagamento.', 1, '2025-03-01 10:00:00', 1, 13),
       ('Antiga', 'Já resolvida.', 0, '2025-01-01 10:00:00', 1, 12);
INSERT INTO finTipoPagamento (idTipoPagamento, nmTipoPagamento, flDesativado) VALUES (2, 'PIX', 0), (6, 'CHEQUE', 1);
)";

// The three clocks share the day and differ in the hour: login at 8:00, server at 9:00,
// workstation at 10:00. Charges and due dates are counted against 1 April 2025, so moving the day
// changes nearly all the expected amounts below.
const QDateTime AgoraServidor(QDate(2025, 4, 1), QTime(9, 0));
const QDateTime Login(QDate(2025, 4, 1), QTime(8, 0));

// Runs `f` on the dialog of class T once it is shown modally (the test keeps running meanwhile).
template <class T> void quandoModal(std::function<void(T *)> f) {
    // The application owns the timer because this function returns long before the dialog opens.
    // The object name lets cleanup find and delete a watcher that is still waiting.
    auto *timer = new QTimer(qApp);
    timer->setObjectName(u"quandoModal"_s);
    // Generous: on a loaded machine the window may take seconds to open its dialog, and a dialog
    // opened after the watcher gave up would wait for a click forever.
    auto desde = std::make_shared<QElapsedTimer>();
    // The elapsed timer is shared through a pointer captured by value, since the lambda outlives
    // this call and each tick has to measure from the same start.
    desde->start();
    // The callback runs inside the event loop of the open dialog, so it has to close that dialog
    // itself; otherwise the call that opened it does not return and the test hangs. Locals
    // captured by reference stay valid because the test function is still waiting in that call.
    QObject::connect(timer, &QTimer::timeout, [timer, f, desde] {
        QWidget *m = QApplication::activeModalWidget();
        T *dlg = m ? m->findChild<T *>() : nullptr;
        // A modal window without a T inside does not end the wait; the next tick looks again.
        // After 60 seconds the watcher stops without calling f, so tests start their result
        // variables with a value that fails the comparison.
        if (!dlg && desde->elapsed() < 60000)
            return;
        // Stopped before f runs: f may start an event loop of its own, and a further tick there
        // would call it a second time on the same dialog. The deletion is deferred because the
        // timer is still delivering its own signal here.
        timer->stop();
        timer->deleteLater();
        if (dlg)
            f(dlg);
    });
    // Ticks every 5 ms, but the first one can come only once an event loop runs, which is normally
    // the loop of the dialog being awaited.
    timer->start(5);
}

} // namespace

// Qt Test calls init before and cleanup after each test function, and once per data row, so no
// test sees rows, messages or windows left by another. Row indexes in the tests follow the due
// date: for contract 10, rows 0 to 4 are invoices 5, 1, 2, 3 and 4.
class TstBaixa : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    std::unique_ptr<TDM> dm; // the data module with the installation's privileged users
    // Created by abre without a parent and deleted by cleanup. A test calls abre at most once,
    // because a second call would overwrite the pointer and leave the first window behind.
    TfrmBaixaFaturas *frm = nullptr;

    // The tests reach the data module's connection through DM, so InTransaction after a confirm
    // tells whether the settlement left a transaction open on it.
    TConexaoBD &con() { return DM->ADOConnectionVarzelonte; }
    // Messages are recorded by the test environment and can be read in order. Several tests clear
    // the records first, so that what they find afterwards comes from the step under test.
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }

    // The argument is whatever follows FROM, so it may carry joins and a WHERE clause. It is
    // pasted in as it stands and is meant for literals written in the tests.
    int conta(const QString &sql) {
        TConsulta q(&con(), "SELECT COUNT(*) AS n FROM " + sql);
        q.Open();
        return q.FieldByName("n").AsInteger();
    }
    // Gives the first column of the first row as text. No column, no row and a NULL all read as an
    // empty string, which dataDaBaixaComoFoiConferida uses to mean that the invoice is still
    // unpaid.
    QString valor(const QString &sql) {
        TConsulta q(&con(), sql);
        q.Open();
        return q.Campos().isEmpty() || q.IsEmpty() ? QString() : q.valor(0, 0).toString();
    }

    // Logs `login` in and opens the window; `login` = "ana" is a privileged user.
    void abre(int idUsuario = 2, const QString &login = "bruno", int idFilial = 1) {
        // The session has to be filled in before the window is built: the user decides whether
        // date, branch and user can be changed, and the branch decides which one comes selected.
        Geral->idUsuario = idUsuario;
        Geral->nmLogin = login;
        Geral->idFilialUsuario = idFilial;
        frm = new TfrmBaixaFaturas;
        frm->show();
        // Several tests check which widget has the focus, and Qt gives keyboard focus only within
        // the active window.
        QApplication::setActiveWindow(frm);
    }
    // Setting the text does not load anything by itself; the Return key in the code field does, as
    // for a clerk. Loading may open the message board, so a test with contract 13 arms its watcher
    // before calling this.
    void carrega(const QString &codigo) {
        frm->edtCodigo->setText(codigo);
        QTest::keyClick(frm->edtCodigo, Qt::Key_Return);
    }
    // The pointer belongs to the list and is good only until the list is loaded again, which
    // confirma can also cause. Fetch it anew after such a step. An index past the end gives null.
    QTreeWidgetItem *linha(int i) { return frm->lsvFaturas->topLevelItem(i); }
    // Leaves exactly the given rows ticked. Unticking the others matters because loading a
    // contract already ticks its first row: marca({3, 4}) must give 350,80 and not 471,51 with row
    // 0 included.
    void marca(std::initializer_list<int> linhas) {
        for (int i = 0; i < frm->lsvFaturas->topLevelItemCount(); ++i)
            linha(i)->setCheckState(
                0, std::find(linhas.begin(), linhas.end(), i) != linhas.end() ? Qt::Checked : Qt::Unchecked);
    }
    // Replaces the whole text at once, without key presses or focus. The tests about carets and
    // selection type real keys instead.
    void recebe(const QString &v) { frm->fedtRecebido->setText(v); }
    QString troco() { return frm->mmoTroco->toPlainText(); }
    QString total() { return frm->edtTotalFatura->Dinheiro().formatado(); }
    // One row as the clerk reads it: reference, due date, amount, instalment, then fine, interest,
    // IGPM and expenses in columns 4 to 7. Tests use mid(4) to compare the charges alone.
    QStringList textos(int i) {
        QStringList r;
        for (int c = 0; c < frm->lsvFaturas->columnCount(); ++c)
            r << linha(i)->text(c);
        return r;
    }
    // A real click, so a disabled button does nothing. Tests that need the checks behind a
    // disabled button call btnConfirmaClick directly.
    void confirma() { QTest::mouseClick(frm->btnConfirma, Qt::LeftButton); }
    // Adds up the rows of the three tables a settlement inserts into. The fixture puts nothing
    // there, so 0 means nothing was written, and an unchanged sum means a refused attempt left no
    // part behind.
    int gravados() { return conta("finPagamento") + conta("finPagamentoDoc") + conta("finFaturaPagamento"); }

private slots:
    // The order counts: the scripts fill the databases, the data module is built on that folder,
    // DM is pointed at it, and only then does conecta open the program's database through it.
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        amb->script("dbCorporativo", Corporativo);
        amb->script("dbVarzelonte", Programa);
        TConfiguracao c;
        c.ServidorPadrao = amb->pasta();
        // One privileged user is listed by login and one by key, so both ways of matching are
        // covered: ana by her login, and user 3, carla, by her number.
        c.UsuariosPrivilegiados = {"ana", "3"};
        dm = std::make_unique<TDM>(c);
        DM = dm.get();
        // The server clock is fixed so that dates and charges come out the same on whatever day
        // the tests run.
        DM->Servidor().fixaRelogio(AgoraServidor);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.dtServidor = Login;
        // The list colours overdue rows by this clock. At 10:00 the invoice due on 1 April, taken
        // from midnight, has already passed, so it is red although it bears no charges yet.
        amb->fakes.relogio->atual = QDateTime(QDate(2025, 4, 1), QTime(10, 0));
    }
    // Also runs after a failed test or a failed init, hence the checks for null. Watchers go
    // first, then the window, then the environment and the data module the window works on.
    void cleanup() {
        // After each passing test the ledger check runs over what the test left in the database.
        // It is skipped after a failure, where a half-done settlement would only add a second
        // error to the first.
        if (amb && DM && !QTest::currentTestFailed())
            VZ_VERIFICA_RAZAO(DM->ADOConnectionVarzelonte);
        // A watcher whose dialog never opened must not take the next test's dialog.
        qDeleteAll(qApp->findChildren<QTimer *>(u"quandoModal"_s));
        // Deleting null is harmless, so the dialog tests that never call abre need no case of
        // their own.
        delete frm;
        frm = nullptr;
        amb.reset();
        dm.reset();
    }

    // ---- The list

    void listaAsFaturasAbertasComEncargos() {
        // Follows one window through four loads: a contract with charges, one without a charge
        // type, one that does not exist and a code that is not a number. Each load must also clear
        // what the previous one showed.
        abre();
        // The second half accepts a platform on which no widget has the focus at all.
        QVERIFY(frm->edtCodigo->hasFocus() || !QApplication::focusWidget());
        QCOMPARE(frm->edtDataBaixa->text(), QString("01/04/2025"));
        carrega("10");
        QVERIFY(frm->grpFaturas->isEnabled());
        QCOMPARE(frm->edtNome->text(), QString("FULANO DE TAL"));
        QCOMPARE(frm->edtDataVenda->text(), QString("20/12/2024"));
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 5);
        // Every type, by due date; the IPTU is charged like the instalments.
        QCOMPARE(textos(0),
                 QStringList({"2025", "10/02/2025", "100,50", "1/1", "2,01", "2,02", "0,50", "15,68"}));
        // The figures fit the percentages of the charge type: fine 2% of 100,00, interest 1% for
        // one month, IGPM 0,5%, and expenses of 10% plus 5% on 103,00, which is 15,45. For the row
        // above, 1% of 100,50 rounds to 1,01 a month, so two months give 2,02.
        QCOMPARE(textos(1),
                 QStringList({"03/2025", "01/03/2025", "100,00", "1/5", "2,00", "1,00", "0,50", "15,45"}));
        // Due on the day of settlement, so not late for the charges: an invoice paid on its due
        // date costs its face value.
        QCOMPARE(textos(2),
                 QStringList({"04/2025", "01/04/2025", "100,00", "2/5", "0,00", "0,00", "0,00", "0,00"}));
        QCOMPARE(linha(0)->data(0, Qt::UserRole).toInt(), 5);
        // Overdue by the workstation's clock: the row due today too.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(linha(i)->foreground(0).color() == QColor(255, 0, 0), i <= 2);
        // Loading ticks the oldest invoice alone, so the total is that row: 100,50 + 2,01 + 2,02 +
        // 0,50 + 15,68 = 120,71.
        QCOMPARE(linha(0)->checkState(0), Qt::Checked);
        QCOMPARE(linha(1)->checkState(0), Qt::Unchecked);
        QCOMPARE(total(), QString("120,71"));
        QVERIFY(frm->fedtRecebido->hasFocus());
        QVERIFY(msgs().registros.isEmpty());

        // This invoice has been overdue since January 2024 and still bears no charges, because its
        // contract has no charge type to take percentages from.
        carrega("11");
        QCOMPARE(textos(0),
                 QStringList({"01/2025", "10/01/2024", "100,00", "1/1", "0,00", "0,00", "0,00", "0,00"}));

        // An unknown number is not an error: the window empties itself and disables the group
        // without a message.
        carrega("99");
        QVERIFY(!frm->grpFaturas->isEnabled());
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 0);
        QVERIFY(frm->edtNome->text().isEmpty());
        QVERIFY(frm->edtDataVenda->text().isEmpty());
        QVERIFY(msgs().registros.isEmpty());
        QCOMPARE(total(), QString("0,00"));

        // A code that is not made of digits is refused with a message, unlike an unknown number,
        // and the list stays empty.
        carrega("1 OR 1=1");
        QCOMPARE(msgs().ultimo(), QString("Código de contrato inválido: informe somente números."));
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 0);
    }

    // Contract 13 has one active message, so loading it opens the board before carrega returns.
    // The count starts at -1, a value no board can give, so a board that did not open fails the
    // comparison.
    void quadroDeMensagensAoCarregar() {
        abre();
        int cartoes = -1;
        quandoModal<TfrmMensagens>([&cartoes](TfrmMensagens *q) {
            cartoes = int(q->Cartoes().size());
            q->Close();
        });
        carrega("13");
        QCOMPARE(cartoes, 1);
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 1);
    }

    // A cancelled contract is said to be so as it loads, and nothing is ticked for settling.
    void contratoCanceladoAvisaAoCarregar() {
        // Changed before the window loads the contract, since the cancelled state is reported on
        // loading. Contract 11 has a single open invoice, which would otherwise come ticked.
        amb->script("dbVarzelonte", "UPDATE contrato SET flCancelado = 1 WHERE idContrato = 11");
        abre();
        carrega("11");
        QCOMPARE(msgs().ultimo(),
                 QString("O contrato 11 está cancelado: suas faturas não podem ser baixadas."));
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 1);
        QCOMPARE(linha(0)->checkState(0), Qt::Unchecked);
        QCOMPARE(total(), QString("0,00"));
        // A live contract loads without a word.
        msgs().registros.clear();
        carrega("10");
        QVERIFY(msgs().registros.isEmpty());
        QCOMPARE(linha(0)->checkState(0), Qt::Checked);
    }

    // The grid writes amounts as the total beside it does: grouped by thousands.
    void valoresDaListaAgrupados() {
        // The amount is chosen to carry the grouping into a charge column as well. Fine and two
        // months of interest are 125,00 each, and 15% of 6.500,00 is 975,00. An expense below a
        // thousand takes no separator, while the amount itself shows 6.250,00.
        amb->script("dbVarzelonte", "UPDATE fatura SET vlFatura = 6250 WHERE idFatura = 5");
        abre();
        carrega("10");
        QCOMPARE(textos(0).at(2), QString("6.250,00"));
        QCOMPARE(textos(0).at(7), QString("975,00"));
    }

    // ---- Totals and change, in cents

    void totalETroco_data() {
        QTest::addColumn<QString>("recebido");
        QTest::addColumn<QString>("troco");
        QTest::addColumn<bool>("habilitado");
        QTest::newRow("exato") << "350,80"
                               << "Valor exato!" << true;
        QTest::newRow("troco") << "400,00"
                               << "R$ 49,20 (quarenta e nove reais e vinte centavos)." << true;
        QTest::newRow("insuficiente") << "350,79"
                                      << "Valor insuficiente para quitar o débito!" << false;
        QTest::newRow("zero") << "0"
                              << "" << false;
    }
    // The four rows stand on both sides of the limit of 350,80: equal, above, one cent below, and
    // zero, which leaves the change box empty rather than calling the amount insufficient. The
    // button is enabled only in the first two.
    void totalETroco() {
        QFETCH(QString, recebido);
        QFETCH(QString, troco);
        QFETCH(bool, habilitado);
        abre();
        carrega("10");
        marca({3, 4}); // 150,70 + 200,10
        QCOMPARE(total(), QString("350,80"));
        // Going through 1 first makes the amount under test arrive as a change, also for zero,
        // which the box already holds after loading.
        recebe("1");
        recebe(recebido);
        QCOMPARE(this->troco(), troco);
        QCOMPARE(frm->btnConfirma->isEnabled(), habilitado);
    }

    // Two instalments at the largest amount each: their total passes what one settlement accepts, no
    // amount typed reaches it and "Confirmar" stays disabled; the change box says why. One of them
    // alone is settled as usual.
    void totalAcimaDoMaximoDizPorque() {
        // Each invoice is at the limit, so the two together come to 19.999.999.999.999,98. Both
        // are due in the future and bear no charges, so the one left ticked below equals the limit
        // exactly and matches the amount received.
        amb->script("dbVarzelonte", "UPDATE fatura SET vlFatura = 9999999999999.99 WHERE idFatura IN (3, 4)");
        abre();
        carrega("10");
        marca({3, 4});
        recebe("9999999999999,99");
        QCOMPARE(troco(),
                 QString("O total das faturas marcadas passa do máximo aceito numa baixa "
                         "(R$ 9.999.999.999.999,99): desmarque faturas e baixe-as em mais de uma vez."));
        QVERIFY(!frm->btnConfirma->isEnabled());
        marca({3});
        recebe("9999999999999,99");
        QCOMPARE(troco(), QString("Valor exato!"));
        QVERIFY(frm->btnConfirma->isEnabled());
    }

    // A click into RECEBIDO selects what it shows: the amount typed next replaces it, wherever the
    // click put the caret (at the left of "0,00" it went in front: 3000 gave 30000,00).
    void cliqueNoRecebidoSelecionaOValor_data() {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<bool>("comFoco");
        QTest::newRow("zero, com o foco após carregar") << "" << true;
        QTest::newRow("um valor, sem o foco") << "12,50" << false;
    }
    // Covers a box that already has the focus after loading and one that gains it by the click.
    // Both must end with the typed 400 alone, which gives a change of 400,00 - 350,80 = 49,20.
    void cliqueNoRecebidoSelecionaOValor() {
        QFETCH(QString, antes);
        QFETCH(bool, comFoco);
        abre();
        carrega("10");
        marca({3, 4}); // 150,70 + 200,10
        if (!antes.isEmpty())
            recebe(antes);
        if (!comFoco)
            frm->edtCodigo->setFocus();
        QCOMPARE(frm->fedtRecebido->hasFocus(), comFoco);
        // Three pixels from the left edge puts the caret before the first digit, the place where
        // typing would go in front of the old amount if the click did not select it.
        QTest::mouseClick(frm->fedtRecebido, Qt::LeftButton, {}, QPoint(3, frm->fedtRecebido->height() / 2));
        QVERIFY(frm->fedtRecebido->hasFocus());
        QTest::keyClicks(frm->fedtRecebido, "400");
        QCOMPARE(frm->fedtRecebido->Dinheiro().formatado(), QString("400,00"));
        QCOMPARE(troco(), QString("R$ 49,20 (quarenta e nove reais e vinte centavos)."));
        // Once typing, a click only moves the caret: 7 goes in front of 400.
        QTest::mouseClick(frm->fedtRecebido, Qt::LeftButton, {}, QPoint(3, frm->fedtRecebido->height() / 2));
        QTest::keyClick(frm->fedtRecebido, Qt::Key_7);
        QCOMPARE(frm->fedtRecebido->Dinheiro().formatado(), QString("7.400,00"));
    }

    // Another contract loaded after an amount received was typed for the first one: the amount is
    // cleared with the list it belonged to (it stayed, with the change of that amount, and a click
    // into RECEBIDO put the digits in front of it: 5000 gave 50005000,00). Typed straight away, or
    // after a click into RECEBIDO, which has the focus, the new amount is what was typed.
    void outroContratoZeraORecebido_data() {
        QTest::addColumn<QString>("outro");
        QTest::addColumn<bool>("clique");
        QTest::newRow("digitando") << "12" << false;
        QTest::newRow("clicando no recebido") << "12" << true;
        QTest::newRow("contrato sem faturas") << "99" << false;
    }
    // Types through the focused widget, as the clerk does, instead of setting texts, because the
    // focus after loading is part of what is tested. The first change is 5.000,00 - 120,71 =
    // 4.879,29.
    void outroContratoZeraORecebido() {
        QFETCH(QString, outro);
        QFETCH(bool, clique);
        abre();
        QCOMPARE(nomeDoFoco(), QString("edtCodigo"));
        digita("10");
        tecla(Qt::Key_Return);
        QCOMPARE(nomeDoFoco(), QString("fedtRecebido"));
        digita("5000");
        QCOMPARE(frm->fedtRecebido->Dinheiro(), Dinheiro::centavos(500000));
        QVERIFY2(troco().startsWith("R$ 4.879,29"), qPrintable(troco()));

        QTest::mouseClick(frm->edtCodigo, Qt::LeftButton);
        // The old code is selected so that typing replaces it; otherwise the digits would join the
        // 10 already there and ask for another contract.
        frm->edtCodigo->selectAll();
        digita(outro);
        tecla(Qt::Key_Return);
        QCOMPARE(frm->fedtRecebido->Dinheiro(), Dinheiro());
        QCOMPARE(frm->fedtRecebido->text(), QString("0,00"));
        QCOMPARE(troco(), QString());
        // Contract 99 lists nothing, so there is no focus to expect in the amount box and no total
        // to compute a change from. Clearing the amount is all there is to check.
        if (outro == u"99"_s)
            return;
        QVERIFY(!frm->btnConfirma->isEnabled());
        QCOMPARE(nomeDoFoco(), QString("fedtRecebido"));
        if (clique)
            cliqueNoFoco();
        digita("5000");
        QCOMPARE(frm->fedtRecebido->text(), QString("5000"));
        // Computed from the total on screen, so the check does not depend on the charges of the
        // second contract.
        const Dinheiro trocoEsperado = Dinheiro::centavos(500000) - frm->edtTotalFatura->Dinheiro();
        QVERIFY2(troco().startsWith(trocoEsperado.moeda() + " ("), qPrintable(troco()));
        QVERIFY(frm->btnConfirma->isEnabled());
    }

    // "Edição Juros / Multa" typed as a clerk types it: the interest has the focus as the dialog opens
    // (typed after 1,00 the digits were lost: 36,00 and 10 stayed 36,00), Tab goes to the fine. A click
    // into the interest, which already has the focus, changes nothing. The row shows what was typed.
    void edicaoDigitadaAoAbrir_data() {
        QTest::addColumn<bool>("clique");
        QTest::newRow("digitando ao abrir") << false;
        QTest::newRow("clicando nos juros com foco") << true;
    }
    // Interest comes before the fine in the dialog but after it in the list: 0,5 and then 1 typed
    // show as 1,00 and 0,50 in columns 4 and 5.
    void edicaoDigitadaAoAbrir() {
        QFETCH(bool, clique);
        abre();
        carrega("10");
        frm->lsvFaturas->setCurrentItem(linha(1));
        marca({1});
        QString focoAoAbrir;
        naProximaModal([&](QWidget *w) {
            // Typing before the window is active could lose the first keys, and the focus read
            // here would not yet be the one the clerk gets.
            QVERIFY(QTest::qWaitForWindowActive(w));
            focoAoAbrir = nomeDoFoco();
            if (clique)
                cliqueNoFoco();
            digita("0,5");
            tecla(Qt::Key_Tab);
            digita("1");
            QTest::mouseClick(formDe<TfrmEditarMultaJuros>(w)->Button1, Qt::LeftButton);
            // Refused, the dialog would wait for the clerk.
            encerraModal(w);
        });
        // Returns once the dialog has closed, so the focus name and the row are final on the lines
        // below.
        frm->EditarMultaJuros2->trigger();
        QCOMPARE(focoAoAbrir, QString("edtJuros"));
        QCOMPARE(textos(1).mid(4), QStringList({"1,00", "0,50", "0,50", "15,45"}));
        // 100,00 + 1,00 + 0,50 + 0,50 + 15,45. The expenses stay at 15,45 although fine and
        // interest went down: editing a charge does not recompute the others.
        QCOMPARE(total(), QString("117,45"));
    }

    // ---- Charge commands

    void removerSoDasMarcadas_data() {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<QList<int>>("colunas");
        QTest::newRow("multa") << "RemoverMulta2" << QList<int>{4};
        QTest::newRow("juros") << "RemoverJuros2" << QList<int>{5};
        QTest::newRow("igpm") << "RemoverIGPm1" << QList<int>{6};
        QTest::newRow("despesas") << "RemoverDespesas2" << QList<int>{7};
        QTest::newRow("tudo") << "RemoverTudo1" << QList<int>{4, 5, 6, 7};
    }
    // Runs each remove command on rows 1 and 3 of five overdue instalments, then compares each
    // cell with a copy taken before. This catches a command that touches an unticked row or a
    // neighbouring column.
    void removerSoDasMarcadas() {
        QFETCH(QString, acao);
        QFETCH(QList<int>, colunas);
        abre();
        carrega("12");
        marca({1, 3});
        QVector<QStringList> antes;
        for (int i = 0; i < 5; ++i)
            antes << textos(i);
        const Dinheiro totalAntes = frm->edtTotalFatura->Dinheiro();
        Dinheiro removido;
        for (int i : {1, 3})
            for (int c : colunas)
                removido += *Dinheiro::parse(textos(i).at(c));
        // Without this the test could pass on charges that were zero from the start, where
        // removing them changes nothing.
        QVERIFY(removido > Dinheiro());
        frm->findChild<QAction *>(acao)->trigger();
        for (int i = 0; i < 5; ++i)
            for (int c = 0; c < 8; ++c)
                QCOMPARE(textos(i).at(c),
                         (i == 1 || i == 3) && colunas.contains(c) ? QString("0,00") : antes[i][c]);
        // The total covers ticked rows alone, so it has to fall by exactly the amounts read from
        // the cells of rows 1 and 3.
        QCOMPARE(frm->edtTotalFatura->Dinheiro(), totalAntes - removido);
    }

    // The command works on the current row, not on the ticked ones, and with no current row it
    // gives a message instead of a dialog. Row 1 is also ticked here so that the edit shows up in
    // the total.
    void editarTodos() {
        abre();
        carrega("10");
        frm->EditarMultaJuros2->trigger();
        QCOMPARE(msgs().ultimo(), QString("Selecione a Fatura que Dejesa Editar a Multa e/ou Juros"));

        frm->lsvFaturas->setCurrentItem(linha(1));
        marca({1});
        QStringList mostrados;
        quandoModal<TfrmEditarMultaJuros>([&mostrados](TfrmEditarMultaJuros *d) {
            mostrados << d->edtMulta->text() << d->edtJuros->text() << d->edtIGPM->text()
                      << d->edtDespesas->text();
            d->edtJuros->setText("0,40");
            d->edtDespesas->setText("0");
            d->Button1->click();
        });
        frm->EditarMultaJuros2->trigger();
        QCOMPARE(mostrados, QStringList({"2,00", "1,00", "0,50", "15,45"}));
        QCOMPARE(textos(1).mid(4), QStringList({"2,00", "0,40", "0,50", "0,00"}));
        // 100,00 + 2,00 + 0,40 + 0,50 with the expenses at zero.
        QCOMPARE(total(), QString("102,90"));

        // Cancelling after changing a field must leave the row as the earlier edit left it, so the
        // fine stays at 2,00.
        quandoModal<TfrmEditarMultaJuros>([](TfrmEditarMultaJuros *d) {
            d->edtMulta->setText("0");
            d->btnCancelar->click();
        });
        frm->EditarMultaJuros2->trigger();
        QCOMPARE(textos(1).at(4), QString("2,00"));
    }

    // ---- Confirm checks

    void verificacoes_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        QTest::newRow("nenhuma marcada") << "nenhuma"
                                         << "Marque ao menos uma fatura para a baixa!"
                                         << "lsvFaturas";
        QTest::newRow("recebido zero") << "zero"
                                       << "O valor Recebido Não Pode ser Negativo ou Zero!"
                                       << "fedtRecebido";
        QTest::newRow("insuficiente") << "pouco"
                                      << "Valor recebido Insuficiente pra Quitar o Débito!"
                                      << "fedtRecebido";
        QTest::newRow("data vazia") << "data"
                                    << "informe uma data para a baixa!"
                                    << "edtDataBaixa";
        QTest::newRow("data invalida") << "data31"
                                       << "informe uma data para a baixa!"
                                       << "edtDataBaixa";
        QTest::newRow("sem usuario") << "usuario"
                                     << "selecione o usuário!"
                                     << "cbUsuario";
        QTest::newRow("sem filial") << "filial"
                                    << "selecione o Filial!"
                                    << "cbbFilial";
    }
    // Starts from a state that would settle, then spoils one thing per row, so the message can
    // come from that check alone. Each refusal gives one message and moves the focus to the
    // control to correct.
    void verificacoes() {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        abre(1, "ana"); // privileged: date, user and branch can be changed
        carrega("10");
        recebe("500");
        if (caso == "nenhuma")
            marca({});
        if (caso == "zero")
            recebe("0");
        // The ticked row costs 120,71, so this is one cent short.
        if (caso == "pouco")
            recebe("120,70");
        if (caso == "data")
            frm->edtDataBaixa->clear();
        if (caso == "data31")
            frm->edtDataBaixa->setText("31/02/2025");
        if (caso == "usuario")
            frm->cbUsuario->setCurrentIndex(-1);
        if (caso == "filial")
            frm->cbbFilial->setCurrentIndex(-1);
        msgs().registros.clear();
        // Called directly because the button is disabled while the amount is zero or too low, and
        // a click would not reach the checks.
        frm->btnConfirmaClick();
        QCOMPARE(msgs().registros.size(), 1);
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Informacao);
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), foco);
        QCOMPARE(gravados(), 0);
        // The one paid invoice is number 7, which the fixture inserts as paid.
        QCOMPARE(conta("fatura WHERE dtPago IS NOT NULL"), 1);
    }

    // ---- Settling

    void baixaSemDocumentos() {
        // Without the documents option each invoice gets a payment of its own, with one document
        // of type 1 and no note. The dialog route writes one payment for them together, as
        // baixaComDocumentos shows.
        abre();
        carrega("10");
        marca({0, 1, 2});
        QCOMPARE(total(), QString("339,66")); // 120,71 + 118,95 + 100,00
        // The received amount equals the total, so no change is involved. The expected charges
        // below are those of invoice 1: 100,00 + 2,00 + 1,00 + 0,50 + 15,45 = 118,95.
        recebe("339,66");
        confirma();
        QCOMPARE(msgs().ultimo(), QString("Baixa de faturas efetuada com sucesso!"));
        QCOMPARE(conta("finPagamento"), 3);
        QCOMPARE(conta("finPagamentoDoc WHERE idTipoPagamento = 1 AND dsObservacao IS NULL"), 3);
        QCOMPARE(conta("finFaturaPagamento"), 3);
        // Each payment has one document of its invoice's paid amount and one link to it.
        QCOMPARE(conta("fatura F JOIN finFaturaPagamento FP ON FP.idFatura = F.idFatura "
                       "JOIN finPagamento P ON P.idPagamento = FP.idPagamento "
                       "JOIN finPagamentoDoc D ON D.idPagamento = P.idPagamento "
                       "WHERE P.vlPagamento = F.vlPago AND D.vlPagamento = F.vlPago AND P.idUsuario = 2"),
                 3);
        TConsulta f(&con(), "SELECT * FROM fatura WHERE idFatura = 1");
        f.Open();
        QCOMPARE(f.FieldByName("vlPago").AsDinheiro().formatado(), QString("118,95"));
        QCOMPARE(f.FieldByName("vlMulta").AsDinheiro().formatado(), QString("2,00"));
        QCOMPARE(f.FieldByName("vlJuros").AsDinheiro().formatado(), QString("1,00"));
        QCOMPARE(f.FieldByName("vlIGPM").AsDinheiro().formatado(), QString("0,50"));
        QCOMPARE(f.FieldByName("vlDespesas").AsDinheiro().formatado(), QString("15,45"));
        QCOMPARE(f.FieldByName("vlDesconto").AsDinheiro().formatado(), QString("0,00"));
        QCOMPARE(f.FieldByName("dtPago").AsString(), QString("2025-04-01 00:00:00"));
        QCOMPARE(f.FieldByName("idUsuarioBaixa").AsInteger(), 2);
        QCOMPARE(f.FieldByName("idFilialBaixa").AsInteger(), 1);
        // The contract is listed again: only the two future invoices remain.
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 2);
        // The reload ticks the first remaining row again, which is invoice 3 at 150,70, and the
        // amount received goes back to zero, so the button is disabled until the next amount.
        QCOMPARE(total(), QString("150,70"));
        QCOMPARE(frm->fedtRecebido->Dinheiro(), Dinheiro());
        QVERIFY(!frm->btnConfirma->isEnabled());
    }

    // One payment of 339,66 with two documents, 300,00 and 39,66, and a link to each of the three
    // invoices. The dialog gets the total of the invoices and not the 400,00 received, so the
    // change is never recorded as paid.
    void baixaComDocumentos() {
        abre();
        carrega("10");
        marca({0, 1, 2});
        recebe("400");
        frm->chkRegistro->setChecked(true);
        Dinheiro totalDoDialogo;
        quandoModal<TfrmBaixaDocumentoVarzelonte>([&totalDoDialogo](TfrmBaixaDocumentoVarzelonte *d) {
            totalDoDialogo = d->vlTotal;
            d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText("PIX"));
            d->EdtValor->setText("300");
            d->EdtObservacoes->setText("remetente FULANO");
            d->btnAdicionar->click();
            d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText("DINHEIRO"));
            d->EdtValor->setText("39,66");
            d->btnAdicionar->click();
            d->btnGravar->click();
        });
        confirma();
        QCOMPARE(totalDoDialogo.formatado(), QString("339,66"));
        QCOMPARE(msgs().ultimo(), QString("Baixa de faturas efetuada com sucesso!"));
        QCOMPARE(conta("finPagamento WHERE vlPagamento = 339.66"), 1);
        QCOMPARE(conta("finPagamento"), 1);
        QCOMPARE(conta("finPagamentoDoc WHERE idTipoPagamento = 2 AND vlPagamento = 300 "
                       "AND dsObservacao = 'remetente FULANO'"),
                 1);
        QCOMPARE(conta("finPagamentoDoc WHERE idTipoPagamento = 1 AND vlPagamento = 39.66"), 1);
        QCOMPARE(conta("finFaturaPagamento"), 3);
        QCOMPARE(conta("fatura WHERE idFatura IN (5, 1, 2) AND dtPago IS NOT NULL"), 3);
    }

    // Rows of 150,70 and 200,10 make 350,80, and one document of 350,80 covers them.
    void centavosDePontaAPonta() {
        // Neither 150.7 nor 200.1 has an exact binary form, so amounts handled as floating point
        // could differ by a fraction of a cent and have the document refused as too high or too
        // low.
        abre();
        carrega("10");
        marca({3, 4});
        recebe("350,80");
        QCOMPARE(troco(), QString("Valor exato!"));
        frm->chkRegistro->setChecked(true);
        // The text stands until the watcher replaces it, so a dialog that never opened fails the
        // comparison with the empty string.
        QString recusa = "não abriu";
        quandoModal<TfrmBaixaDocumentoVarzelonte>([this, &recusa](TfrmBaixaDocumentoVarzelonte *d) {
            d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText("PIX"));
            d->EdtValor->setText("350,80");
            const int antes = int(msgs().registros.size());
            d->btnAdicionar->click();
            d->btnGravar->click();
            recusa = msgs().registros.size() > antes ? msgs().ultimo() : QString();
        });
        confirma();
        QCOMPARE(recusa, QString());
        QCOMPARE(conta("finPagamentoDoc WHERE vlPagamento = 350.8"), 1);
        QCOMPARE(conta("fatura WHERE idFatura IN (3, 4) AND vlPago IS NOT NULL"), 2);
    }

    // A document line has already been added when the dialog is cancelled, so the test shows that
    // such lines live in the dialog until the settlement is written. Ticks and total stay as they
    // were.
    void cancelarDocumentosNaoGravaNada() {
        abre();
        carrega("10");
        marca({0, 1, 2});
        recebe("400");
        frm->chkRegistro->setChecked(true);
        quandoModal<TfrmBaixaDocumentoVarzelonte>([](TfrmBaixaDocumentoVarzelonte *d) {
            d->cbbFormaPagamento->setCurrentIndex(1);
            d->EdtValor->setText("100");
            d->btnAdicionar->click();
            d->btnCancelar->click();
        });
        confirma();
        QVERIFY(!con().InTransaction());
        QCOMPARE(gravados(), 0);
        QCOMPARE(conta("fatura WHERE dtPago IS NOT NULL"), 1);
        QVERIFY(msgs().registros.isEmpty());
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 5);
        QCOMPARE(total(), QString("339,66"));
    }

    // While the cashier types the documents no transaction is open: another workstation saves at
    // once (its wait for the lock is cut short, so a regression fails fast instead of waiting).
    void outraEstacaoGravaComODialogoAberto() {
        abre();
        carrega("10");
        marca({0});
        recebe("200");
        frm->chkRegistro->setChecked(true);
        QString outra = "não abriu";
        // Starts at the failing value, so that the check below also fails if the dialog never
        // opened.
        bool emTransacao = true;
        quandoModal<TfrmBaixaDocumentoVarzelonte>([&](TfrmBaixaDocumentoVarzelonte *d) {
            emTransacao = con().InTransaction();
            // A second connection to the same folder plays the other workstation; its work is
            // independent of the window's connection.
            TConexaoBD estacao(&DM->Servidor());
            estacao.setServidor(amb->pasta());
            estacao.setDatabase("dbVarzelonte");
            estacao.Open();
            // Both settings are in milliseconds: PostgreSQL limits the wait for a lock, SQLite the
            // wait on a busy database.
            estacao.Executar(amb->postgresql() ? u"SET lock_timeout = 200"_s
                                               : u"PRAGMA busy_timeout = 200"_s);
            // Caught here because an exception must not leave a function called from Qt's event
            // loop. The text goes to the comparison after the dialog has closed.
            try {
                estacao.Executar("INSERT INTO quadra (cdQuadra) VALUES ('B')");
                outra.clear();
            } catch (const Exception &e) {
                outra = e.Message();
            }
            d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText("PIX"));
            d->EdtValor->setText("120,71");
            d->btnAdicionar->click();
            d->btnGravar->click();
        });
        confirma();
        QVERIFY(!emTransacao);
        QCOMPARE(outra, QString());
        QCOMPARE(msgs().ultimo(), QString("Baixa de faturas efetuada com sucesso!"));
        QCOMPARE(conta("quadra WHERE cdQuadra = 'B'"), 1);
        QCOMPARE(conta("finPagamentoDoc WHERE idTipoPagamento = 2"), 1);
    }

    // An invoice settled by another workstation while the documents were typed is refused inside
    // the transaction, and nothing of this settlement is written.
    void faturaBaixadaNoMeioDoDialogoEhRecusada() {
        abre();
        carrega("10");
        marca({0, 1});
        recebe("300");
        frm->chkRegistro->setChecked(true);
        quandoModal<TfrmBaixaDocumentoVarzelonte>([&](TfrmBaixaDocumentoVarzelonte *d) {
            // Settles invoice 1 behind the open dialog, with charges that add up to its paid
            // amount: 100 + 2 + 1 + 0.5 + 15.45 = 118.95. No payment rows are inserted, so the
            // count of written rows still stands at its start.
            amb->script("dbVarzelonte",
                        "UPDATE fatura SET vlPago = 118.95, vlMulta = 2, vlJuros = 1, vlIGPM = 0.5, "
                        "vlDespesas = 15.45, dtPago = '2025-04-01' WHERE idFatura = 1");
            d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText("PIX"));
            // The sum for both ticked rows as the window still lists them, 120,71 + 118,95, so the
            // dialog accepts it and the refusal comes from the settlement itself.
            d->EdtValor->setText("239,66");
            d->btnAdicionar->click();
            d->btnGravar->click();
        });
        const int antes = gravados();
        confirma();
        QVERIFY(!con().InTransaction());
        QVERIFY(msgs().ultimo() != QString("Baixa de faturas efetuada com sucesso!"));
        QCOMPARE(gravados(), antes);
        // Invoice 5 was ticked and still open, and comes before invoice 1 in the list. It must
        // stay unpaid too, because the refusal of one invoice undoes the others.
        QCOMPARE(conta("fatura WHERE idFatura = 5 AND dtPago IS NULL"), 1);
    }

    // The privileged date is read with the rules it was checked with.
    void dataDaBaixaComoFoiConferida_data() {
        QTest::addColumn<QString>("digitada");
        QTest::addColumn<QString>("dtPago");
        QTest::newRow("completa") << "15/03/2025"
                                  << "2025-03-15 00:00:00";
        QTest::newRow("sem zeros") << "15/3/2025"
                                   << "2025-03-15 00:00:00";
        QTest::newRow("ano com dois dígitos") << "15/03/25"
                                              << "2025-03-15 00:00:00";
        QTest::newRow("ano 1899") << "15/03/1899"
                                  << "";
        QTest::newRow("ano 2101") << "15/03/2101"
                                  << "";
    }
    // An empty expected date means the typed one is refused and the invoice stays unpaid. The
    // short forms must reach the database as the same day: 15/3/2025 and 15/03/25 both give
    // 2025-03-15.
    void dataDaBaixaComoFoiConferida() {
        QFETCH(QString, digitada);
        QFETCH(QString, dtPago);
        abre(1, "ana", 1);
        carrega("10");
        frm->edtDataBaixa->setText(digitada);
        frm->cbUsuario->setCurrentIndex(frm->cbUsuario->findData(1));
        recebe("200");
        confirma();
        QCOMPARE(valor("SELECT dtPago FROM fatura WHERE idFatura = 5"), dtPago);
        QCOMPARE(msgs().ultimo(), dtPago.isEmpty() ? QString("informe uma data para a baixa!")
                                                   : QString("Baixa de faturas efetuada com sucesso!"));
    }

    void falhaNaSegundaFaturaNaoDeixaNada() {
        const QString nome = TProcedimento::normalizaNome("SPUBaixaFatura2");
        // A copy of the registered definition is changed and registered again under the same name.
        // The original body is kept by value and still called, so the first invoice is really
        // written before the second one fails.
        TDefProcedimento def = *DM->Servidor().procedimento(nome);
        const TCorpoProc original = def.corpo;
        def.corpo = [original](TContextoProc &c) {
            // Row 0 is invoice 5 and row 1 is invoice 1, so the error comes after one successful
            // write and there is something to roll back.
            if (c["@idFatura"].toInt() == 1) // the second checked row
                c.erro("Falha forçada");
            original(c);
        };
        DM->Servidor().registra(def);
        abre();
        carrega("10");
        marca({0, 1, 2});
        recebe("400");
        confirma();
        QVERIFY(msgs().ultimo().contains("Falha forçada"));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QVERIFY(!con().InTransaction());
        QCOMPARE(gravados(), 0);
        // Counts either column, so an invoice with a date but no amount, or the reverse, would be
        // found too. The expected one is invoice 7 of the fixture.
        QCOMPARE(conta("fatura WHERE dtPago IS NOT NULL OR vlPago IS NOT NULL"), 1);
        // The window keeps its list and inputs.
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 5);
        QCOMPARE(total(), QString("339,66"));
        QCOMPARE(frm->fedtRecebido->Dinheiro().formatado(), QString("400,00"));
    }

    // Two workstations listed the same invoices; the second settlement of an invoice is refused.
    void segundaBaixaDaMesmaFaturaRecusada() {
        // Both windows run in this program on the same data module. The second keeps its old list
        // while the first settles, so the refusal has to come from the state of the invoice in the
        // database.
        abre();
        carrega("10");
        auto *outra = new TfrmBaixaFaturas;
        outra->show();
        outra->edtCodigo->setText("10");
        QTest::keyClick(outra->edtCodigo, Qt::Key_Return);
        recebe("200");
        confirma();
        QCOMPARE(msgs().ultimo(), QString("Baixa de faturas efetuada com sucesso!"));
        const int antes = gravados();
        outra->fedtRecebido->setText("200");
        QTest::mouseClick(outra->btnConfirma, Qt::LeftButton);
        QVERIFY2(msgs().ultimo().contains("não está em aberto"), qPrintable(msgs().ultimo()));
        QCOMPARE(gravados(), antes);
        QCOMPARE(conta("finFaturaPagamento WHERE idFatura = 5"), 1);
        delete outra;
    }

    // The connection was lost while the cashier worked (a server restart, a network failure): the
    // settlement is not written, the user is told so once the connection is back, and what was typed
    // (the list, the amount received, the documents) is there to press "Baixar Fatura" again.
    void conexaoPerdidaAvisaEGuardaODigitado() {
        abre();
        carrega("10");
        marca({0, 1, 2});
        frm->RemoverJuros2->trigger();
        QCOMPARE(total(), QString("336,64")); // 339,66 without the interest of 2,02 and 1,00
        recebe("400");
        frm->chkRegistro->setChecked(true);
        // Cut before the confirm, so the loss is met while the dialog or the settlement uses the
        // connection, with the ticks, the lowered charges and the amount already in place.
        amb->perdeConexao(con());
        quandoModal<TfrmBaixaDocumentoVarzelonte>([](TfrmBaixaDocumentoVarzelonte *d) {
            d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText("PIX"));
            d->EdtValor->setText("300");
            d->EdtObservacoes->setText("remetente FULANO");
            d->btnAdicionar->click();
            d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText("DINHEIRO"));
            // The dialog's own remainder after the first line, 336,64 - 300,00 = 36,64, so the
            // documents cover the total exactly.
            d->EdtValor->setText(d->vlRestate.formatado());
            d->btnAdicionar->click();
            d->btnGravar->click();
        });
        confirma();
        QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        // The window reconnects by itself; the counts below run on that new connection.
        QVERIFY(con().Connected());
        QVERIFY(!con().InTransaction());
        QCOMPARE(gravados(), 0);
        QCOMPARE(conta("fatura WHERE dtPago IS NOT NULL"), 1);
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 5);
        QCOMPARE(total(), QString("336,64"));
        QCOMPARE(frm->fedtRecebido->Dinheiro().formatado(), QString("400,00"));
        QCOMPARE(linha(1)->text(TfrmBaixaFaturas::colJuros), QString("0,00"));

        // Pressed again: the documents dialog opens with what was typed.
        QStringList linhas;
        quandoModal<TfrmBaixaDocumentoVarzelonte>([&linhas](TfrmBaixaDocumentoVarzelonte *d) {
            for (int i = 0; i < d->lvDocumentos->topLevelItemCount(); ++i)
                linhas << d->lvDocumentos->topLevelItem(i)->text(0) + "|" +
                              d->lvDocumentos->topLevelItem(i)->text(1) + "|" +
                              d->lvDocumentos->topLevelItem(i)->text(2);
            linhas << d->lblTotal->text();
            d->btnGravar->click();
        });
        confirma();
        // Both lines come back with their types, amounts and note, and nothing remains to be
        // entered, so the clerk can save at once.
        QCOMPARE(linhas, QStringList({"PIX|R$ 300,00|remetente FULANO", "DINHEIRO|R$ 36,64|",
                                      "TOTAL A LANÇAR \nR$ 0,00"}));
        QCOMPARE(msgs().ultimo(), QString("Baixa de faturas efetuada com sucesso!"));
        QCOMPARE(conta("finPagamento WHERE vlPagamento = 336.64"), 1);
        QCOMPARE(conta("finPagamentoDoc WHERE idTipoPagamento = 2 AND dsObservacao = 'remetente FULANO'"), 1);
        QCOMPARE(conta("finFaturaPagamento"), 3);
    }

    // The session ends while the server commits: the program cannot know whether the settlement was
    // saved and says so, instead of "nothing was saved", and reads the list again: another workstation
    // settled invoice 4 meanwhile, and it leaves the list. (A server only: the embedded one commits in
    // the program itself.)
    void conexaoPerdidaNaConfirmacao() {
        if (!amb->postgresql())
            QSKIP("Só um servidor confirma longe do programa.");
        // A deferred constraint trigger runs when the transaction commits, not at the insert. The
        // session therefore ends after the settlement's statements have succeeded, the moment at
        // which the program gets no answer about the commit.
        amb->script("dbVarzelonte",
                    "CREATE FUNCTION fnTesteCaiNaConfirmacao() RETURNS trigger LANGUAGE plpgsql AS "
                    "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$; "
                    "CREATE CONSTRAINT TRIGGER trTesteCaiNaConfirmacao AFTER INSERT ON finPagamento "
                    "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION fnTesteCaiNaConfirmacao()");
        // Opened beforehand as a session of its own: the trigger ends the window's session, and
        // what this one writes to invoice 4 stays.
        TConexaoBD estacao(&DM->Servidor());
        estacao.setServidor(amb->pasta());
        estacao.setDatabase("dbVarzelonte");
        estacao.Open();
        TDefProcedimento def = *DM->Servidor().procedimento(TProcedimento::normalizaNome("SPUBaixaFatura2"));
        const TCorpoProc original = def.corpo;
        // Settles invoice 4 right after the invoice of the window, while the window's transaction
        // is still open. The connection is captured by reference, so the procedure must not be
        // called once this test has returned.
        def.corpo = [original, &estacao](TContextoProc &c) {
            original(c);
            estacao.Executar(
                "UPDATE fatura SET vlPago = vlFatura, dtPago = '2025-04-01', idUsuarioBaixa = 1, "
                "idFilialBaixa = 1 WHERE idFatura = 4 AND dtPago IS NULL");
        };
        DM->Servidor().registra(def);
        abre();
        carrega("10");
        recebe("200");
        confirma();
        QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaConfirmacao);
        QVERIFY(con().Connected());
        QVERIFY(!con().InTransaction());
        // Five rows less invoice 4. Invoice 5 is still among them, since its settlement was not
        // committed.
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY(linha(i)->data(0, Qt::UserRole).toInt() != 4);
        // The row the cashier checked is still open (this commit did not take place): still checked.
        QCOMPARE(linha(0)->data(0, Qt::UserRole).toInt(), 5);
        QCOMPARE(linha(0)->checkState(0), Qt::Checked);
    }

    // Another workstation settled one of the checked invoices first: the refusal reloads the list, and
    // the invoices still open keep their check and the charges the user lowered.
    void baixaPerdidaParaOutraEstacaoAtualizaALista() {
        abre();
        carrega("10");
        marca({0, 1, 2});
        frm->RemoverJuros2->trigger();
        const Dinheiro antes = frm->edtTotalFatura->Dinheiro();
        // Read before the confirm, because the reload replaces the list items. Without its
        // interest invoice 1 costs 117,95, so the total must go from 336,64 to 218,69.
        const Dinheiro daOutra = TfrmBaixaFaturas::Linha(linha(1)).pago();
        amb->script("dbVarzelonte",
                    "UPDATE fatura SET vlPago = 118.95, vlMulta = 2, vlJuros = 1, vlIGPM = 0.5, "
                    "vlDespesas = 15.45, dtPago = '2025-04-01' WHERE idFatura = 1");
        recebe("400");
        confirma();
        QVERIFY2(msgs().ultimo().contains("A fatura 1 não está em aberto") &&
                     msgs().ultimo().contains("A lista de faturas foi atualizada"),
                 qPrintable(msgs().ultimo()));
        QCOMPARE(gravados(), 0);
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 4);
        QStringList estado;
        for (int i = 0; i < 4; ++i)
            estado << linha(i)->data(0, Qt::UserRole).toString() +
                          (linha(i)->checkState(0) == Qt::Checked ? "+" : "-") +
                          linha(i)->text(TfrmBaixaFaturas::colJuros);
        // Each entry is the invoice number, its tick and its interest. Invoice 5 keeps the zero
        // the user set; a plain reload would bring back 2,02 and lose the tick on invoice 2.
        QCOMPARE(estado, QStringList({"5+0,00", "2+0,00", "3-0,00", "4-0,00"}));
        QCOMPARE(frm->edtTotalFatura->Dinheiro(), antes - daOutra);
        QCOMPARE(frm->fedtRecebido->Dinheiro().formatado(), QString("400,00"));
        // What is left is settled at once, as the list shows it.
        confirma();
        QCOMPARE(msgs().ultimo(), QString("Baixa de faturas efetuada com sucesso!"));
        // Invoice 5 had interest of 2,02 before the user removed it, so a zero here shows that the
        // amounts kept in the list are the ones written.
        QCOMPARE(conta("fatura WHERE idFatura IN (5, 2) AND vlPago IS NOT NULL AND vlJuros = 0"), 2);
    }

    // Another workstation holds the rows while this one settles: after the (shortened) wait the user
    // reads why in Portuguese, nothing is written and the window keeps everything.
    void outraEstacaoGravandoNaoGravaNada() {
        abre();
        carrega("10");
        recebe("200");
        TConexaoBD estacao(&DM->Servidor());
        estacao.setServidor(amb->pasta());
        estacao.setDatabase("dbVarzelonte");
        estacao.Open();
        estacao.BeginTrans();
        // Changes no value but takes the write lock: PostgreSQL locks that row, SQLite the whole
        // database. The transaction stays open until after the confirm.
        estacao.Executar("UPDATE fatura SET cdParcela = cdParcela WHERE idFatura = 5");
        // Set on the window's own connection, the one that has to wait. Without it the test would
        // last as long as the program's normal wait.
        con().Executar(amb->postgresql() ? u"SET lock_timeout = 200"_s : u"PRAGMA busy_timeout = 200"_s);
        confirma();
        // Releases the lock before the checks and the second confirm, which succeeds with the
        // inputs the window kept.
        estacao.RollbackTrans();
        QCOMPARE(msgs().ultimo(), TextosBD::OutraEstacaoGravando);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QVERIFY(!con().InTransaction());
        QCOMPARE(gravados(), 0);
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 5);
        QCOMPARE(linha(0)->checkState(0), Qt::Checked);
        confirma();
        QCOMPARE(msgs().ultimo(), QString("Baixa de faturas efetuada com sucesso!"));
    }

    // The settlement writes the defaults for a user without the privilege, whatever the controls hold.
    void privilegioConferidoAoGravar_data() {
        QTest::addColumn<int>("idUsuario");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("privilegiado");
        QTest::addColumn<QString>("dtPago");
        QTest::addColumn<int>("usuarioBaixa");
        QTest::addColumn<int>("filialBaixa");
        QTest::newRow("sem privilegio") << 2 << "bruno" << false << "2025-04-01 00:00:00" << 2 << 1;
        QTest::newRow("privilegiado pelo login") << 1 << "ana" << true << "2025-03-15 00:00:00" << 3 << 2;
        QTest::newRow("privilegiado pela chave") << 3 << "carla" << true << "2025-03-15 00:00:00" << 3 << 2;
    }
    // Tries the same changes as three users. For bruno the values written are the defaults, 1
    // April, user 2 and branch 1; for the privileged ones they are those in the controls. The
    // payment itself always names the logged-in user, whoever is chosen in the combo.
    void privilegioConferidoAoGravar() {
        QFETCH(int, idUsuario);
        QFETCH(QString, login);
        QFETCH(bool, privilegiado);
        QFETCH(QString, dtPago);
        QFETCH(int, usuarioBaixa);
        QFETCH(int, filialBaixa);
        // Makes branch 2 visible to bruno and gives carla her branches, so that the combos hold
        // the entries chosen below for each of the three users.
        amb->script("dbCorporativo",
                    "INSERT INTO segVisibilidadeFilial (idUsuario, idFilial) VALUES (2, 2), (3, 1), (3, 2);");
        abre(idUsuario, login, 1);
        QCOMPARE(frm->edtDataBaixa->isEnabled(), privilegiado);
        QCOMPARE(frm->cbbFilial->isEnabled(), privilegiado);
        QCOMPARE(frm->cbUsuario->isEnabled(), privilegiado);
        carrega("10");
        // The controls are changed whatever their state (as a tampered workstation could).
        frm->edtDataBaixa->setText("15/03/2025");
        frm->cbbFilial->setCurrentIndex(frm->cbbFilial->findData(2));
        // The user combo lists the people of the selected branch, so it has to be refilled for
        // branch 2 before user 3 can be found in it.
        frm->cbbFilialChange();
        frm->cbUsuario->setCurrentIndex(frm->cbUsuario->findData(3));
        // A search that finds nothing would leave the combo empty, and the row for bruno would
        // then prove nothing about ignoring its value.
        QVERIFY(frm->cbUsuario->currentIndex() >= 0);
        recebe("200");
        confirma();
        QCOMPARE(msgs().ultimo(), QString("Baixa de faturas efetuada com sucesso!"));
        QCOMPARE(valor("SELECT dtPago FROM fatura WHERE idFatura = 5"), dtPago);
        QCOMPARE(valor("SELECT idUsuarioBaixa FROM fatura WHERE idFatura = 5").toInt(), usuarioBaixa);
        QCOMPARE(valor("SELECT idFilialBaixa FROM fatura WHERE idFatura = 5").toInt(), filialBaixa);
        QCOMPARE(valor("SELECT idUsuario FROM finPagamento").toInt(), idUsuario);
    }

    // Ana sees both branches and is logged in at branch 2, which comes selected. The user combo
    // starts empty because she is not in that branch's list, and picks her once branch 1 is
    // chosen.
    void combosDaFilialEDoUsuario() {
        abre(1, "ana", 2);
        QCOMPARE(frm->cbbFilial->count(), 2);
        QCOMPARE(frm->cbbFilial->itemText(0), QString("LOJA CENTRO"));
        QCOMPARE(frm->cbbFilial->currentText(), QString("LOJA CENTRO"));
        // Ana works at branch 1, so she is not among the users of branch 2.
        QCOMPARE(frm->cbUsuario->count(), 1);
        QCOMPARE(frm->cbUsuario->itemText(0), QString("carla - CARLA CENTRO"));
        QCOMPARE(frm->cbUsuario->currentIndex(), -1);
        QVERIFY(frm->cbUsuario->view()->minimumWidth() >= 400);
        frm->cbbFilial->setCurrentIndex(1);
        frm->cbbFilialChange();
        QCOMPARE(frm->cbUsuario->currentText(), QString("ana - ANA CAIXA"));
    }

    // ---- The documents dialog

    void documentos() {
        // The dialog is used alone, without the settlement window. The total is set before show,
        // as the label already has to display it when the dialog appears.
        TfrmBaixaDocumentoVarzelonte d;
        d.vlTotal = Dinheiro::centavos(10000);
        d.show();
        QStringList tipos;
        for (int i = 0; i < d.cbbFormaPagamento->count(); ++i)
            tipos << d.cbbFormaPagamento->itemText(i);
        QCOMPARE(tipos, QStringList({"--ESCOLHA UM TIPO", "DINHEIRO", "PIX"})); // CHEQUE is inactive
        QCOMPARE(d.lblTotal->text(), QString("TOTAL A LANÇAR \nR$ 100,00"));

        // Goes by combo position: 0 is the prompt line, 1 DINHEIRO and 2 PIX. Position 0 with an
        // amount must be refused for its type, and position 2 with zero for its amount.
        auto adiciona = [&d](int tipo, const QString &v) {
            d.cbbFormaPagamento->setCurrentIndex(tipo);
            d.EdtValor->setText(v);
            d.btnAdicionar->click();
        };
        adiciona(0, "10");
        QCOMPARE(msgs().ultimo(), QString("Informe o Tipo de Pagamento!"));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        adiciona(2, "0");
        QCOMPARE(msgs().ultimo(), QString("Informe o Valor do Tipo de Pagamento!"));
        adiciona(2, "60");
        // With 60,00 of 100,00 entered the dialog must stay open, so its result is still mrNone.
        d.btnGravar->click();
        QCOMPARE(msgs().ultimo(), QString("O total Informado Não foi Informado!"));
        QCOMPARE(d.modalResult(), ModalResult::mrNone);
        adiciona(1, "40");
        // The fields are emptied after each line.
        QCOMPARE(d.cbbFormaPagamento->currentIndex(), 0);
        QCOMPARE(d.EdtValor->Dinheiro(), Dinheiro());
        QCOMPARE(d.EdtValor->text(), QString("0,00")); // as a new edit shows it
        QCOMPARE(d.lblTotal->text(), QString("TOTAL A LANÇAR \nR$ 0,00"));
        QCOMPARE(d.lblRegistrado->text(), QString("TOTAL REGISTRADO \nR$ 100,00"));
        const int n = int(msgs().registros.size());
        // The lines already add up to 100,00, so even one cent more is refused and the list keeps
        // its two lines.
        adiciona(1, "0,01");
        QCOMPARE(msgs().registros.size(), n + 1);
        QCOMPARE(msgs().ultimo(),
                 QString("O Valor Informado somado com o já lançado fica maior que o Total!"));
        QCOMPARE(d.lvDocumentos->topLevelItemCount(), 2);
        QCOMPARE(d.lvDocumentos->topLevelItem(0)->text(1), QString("R$ 60,00")); // as the totals

        d.lvDocumentos->setCurrentItem(d.lvDocumentos->topLevelItem(1));
        d.lvDocumentos->setFocus();
        // Removes the line of 40,00, which goes back to the amount still to be entered. Adding it
        // again as another type then lets the dialog be saved.
        QTest::keyClick(d.lvDocumentos, Qt::Key_Delete);
        QCOMPARE(d.lblTotal->text(), QString("TOTAL A LANÇAR \nR$ 40,00"));
        QCOMPARE(d.lblRegistrado->text(), QString("TOTAL REGISTRADO \nR$ 60,00"));
        QCOMPARE(d.Documentos().size(), 1);
        QCOMPARE(d.Documentos().first().idTipoPagamento, 2);
        QCOMPARE(d.Documentos().first().valor, Dinheiro::centavos(6000));
        adiciona(2, "40");
        d.btnGravar->click();
        QCOMPARE(d.modalResult(), ModalResult::mrOk);
    }

    // Keys on an empty list: Down does nothing and gives no message, while Delete and the save
    // button each explain why they cannot act.
    void documentosListaVazia() {
        TfrmBaixaDocumentoVarzelonte d;
        d.vlTotal = Dinheiro::centavos(10000);
        d.show();
        d.lvDocumentos->setFocus();
        QTest::keyClick(d.lvDocumentos, Qt::Key_Down);
        QVERIFY(msgs().registros.isEmpty());
        QTest::keyClick(d.lvDocumentos, Qt::Key_Delete);
        QCOMPARE(msgs().ultimo(), QString("Selecione o Item que Deseja Remover"));
        d.btnGravar->click();
        QCOMPARE(msgs().ultimo(), QString("Não Foram Incluidos Documento!"));
        QCOMPARE(d.EdtObservacoes->maxLength(), 150);
    }

    // ---- The charge-edit dialog

    void edicaoDeEncargos_data() {
        QTest::addColumn<QString>("juros");
        QTest::addColumn<QString>("multa");
        QTest::addColumn<QString>("igpm");
        QTest::addColumn<QString>("despesas");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("sem mudanca") << "5,00"
                                     << "10,00"
                                     << "2,00"
                                     << "3,00"
                                     << "";
        QTest::newRow("zeros") << "0"
                               << "0"
                               << "0"
                               << "0"
                               << "";
        QTest::newRow("igpm acima") << "5,00"
                                    << "10,00"
                                    << "2,01"
                                    << "3,00"
                                    << "O Valor do IGPM Não pode Ser Maior que o Valor Original do IGPM";
        QTest::newRow("juros negativos antes da multa") << "-1"
                                                        << "-1"
                                                        << "2,00"
                                                        << "3,00"
                                                        << "O Valor do Juros Não pode Ser Negativo";
        QTest::newRow("multa negativa antes do limite dos juros") << "6"
                                                                  << "-1"
                                                                  << "2,00"
                                                                  << "3,00"
                                                                  << "O Valor da Multa Não pode Ser Negativo";
        QTest::newRow("juros acima") << "5,01"
                                     << "11"
                                     << "2,00"
                                     << "3,00"
                                     << "O Valor do Juros Não pode Ser Maior que o Valor Original dos Juros";
        QTest::newRow("multa acima") << "5,00"
                                     << "10,01"
                                     << "9"
                                     << "3,00"
                                     << "O Valor da Multa Não pode Ser Maior que o Valor Original da Multa";
        QTest::newRow("igpm negativo") << "5,00"
                                       << "10,00"
                                       << "-0,01"
                                       << "3,00"
                                       << "O Valor do IGPM Não pode Ser Negativo";
        QTest::newRow("despesas negativas") << "5,00"
                                            << "10,00"
                                            << "2,00"
                                            << "-3"
                                            << "O Valor da Despesa Não pode Ser Negativo";
        QTest::newRow("despesas acima")
            << "5,00"
            << "10,00"
            << "2,00"
            << "3,01"
            << "O Valor da Despesa Não pode Ser Maior que o Valor Original das Despesas";
    }
    // The originals are interest 5,00, fine 10,00, IGPM 2,00 and expenses 3,00; a value may equal
    // its original but not pass it. Rows with two wrong values fix the order of the checks:
    // interest 6 with fine -1 reports the fine, so that negative check comes before the interest
    // limit.
    void edicaoDeEncargos() {
        QFETCH(QString, juros);
        QFETCH(QString, multa);
        QFETCH(QString, igpm);
        QFETCH(QString, despesas);
        QFETCH(QString, mensagem);
        TfrmEditarMultaJuros d;
        d.vlMulta = Dinheiro::centavos(1000);
        d.vlJuros = Dinheiro::centavos(500);
        d.vlIGPM = Dinheiro::centavos(200);
        d.vlDespesas = Dinheiro::centavos(300);
        // Shows the two optional charges and must be called for them to be checked;
        // edicaoSemIGPMEDespesas covers the dialog without this call.
        d.MostraIGPMDespesas();
        d.show();
        QCOMPARE(d.edtMulta->Dinheiro(), d.vlMulta);
        QCOMPARE(d.edtDespesas->Dinheiro(), d.vlDespesas);
        d.edtJuros->setText(juros);
        d.edtMulta->setText(multa);
        d.edtIGPM->setText(igpm);
        d.edtDespesas->setText(despesas);
        d.Button1->click();
        // No message is expected exactly when the dialog is accepted, so the empty text in the
        // data rows also selects the expected result below.
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(d.modalResult(), mensagem.isEmpty() ? ModalResult::mrOk : ModalResult::mrNone);
    }

    void edicaoSemIGPMEDespesas() {
        TfrmEditarMultaJuros d;
        d.vlIGPM = Dinheiro::centavos(200);
        d.show();
        QVERIFY(d.edtIGPM->isHidden());
        QVERIFY(d.lblDespesas->isHidden());
        // Far above the original of 2,00, yet accepted: a hidden charge takes no part in the
        // checks.
        d.edtIGPM->setText("50");
        d.Button1->click();
        QCOMPARE(d.modalResult(), ModalResult::mrOk);
    }

    // Each label on the row of its edit, to its left; the buttons clear of the last edit.
    void edicaoLayout() {
        TfrmEditarMultaJuros d;
        d.MostraIGPMDespesas();
        d.show();
        // Positions are final only after the window is laid out and exposed, so the geometry is
        // not read before that.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QList<TFloatEdt *> edits{d.edtJuros, d.edtMulta, d.edtIGPM, d.edtDespesas};
        const QStringList titulos{"Valor Juros", "Valor Multa", "Valor IGPM", "Valor Despesas"};
        for (int i = 0; i < edits.size(); ++i) {
            // Labels are found by their text, so a changed caption fails here as a missing label
            // and not as a wrong position.
            QLabel *rotulo = nullptr;
            for (QLabel *l : d.findChildren<QLabel *>())
                if (l->text() == titulos.at(i))
                    rotulo = l;
            QVERIFY2(rotulo && rotulo->isVisible(), qPrintable(titulos.at(i)));
            const QRect e = edits.at(i)->geometry(), r = rotulo->geometry();
            QVERIFY2(r.center().y() >= e.top() && r.center().y() <= e.bottom(), qPrintable(titulos.at(i)));
            QVERIFY2(r.right() < e.left(), qPrintable(titulos.at(i)));
        }
        // bottom() is the last pixel row inside the edit, so this asks for at least five free rows
        // between the edit and the buttons.
        QVERIFY(d.Button1->geometry().top() >= d.edtDespesas->geometry().bottom() + 6);
    }
};

// The generated file included below is needed because the class with Q_OBJECT is defined in this
// source and not in a header.
VZ_TEST_MAIN(TstBaixa)
#include "tst_baixa.moc"

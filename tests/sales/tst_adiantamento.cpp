// Advance of instalments through the real window over a real database: the finder at once, the last n
// open invoices and their total, the change, the checks, the settlement in one transaction (with and
// without documents, cancelled, failing, or overtaken by another workstation), SPUBaixaFatura's
// refusals, and the receipt rendered to PDF.

#include "Conexao.h"
#include "Consulta.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "IntegerEdt.h"
#include "ModalTeste.h"
#include "Procedimento.h"
#include "Razao.h"
#include "ServidorLocal.h"
#include "ufrmAdiantamentoParcela.h"
#include "ufrmBaixaDocumentoVarzelonte.h"
#include "ufrmLocalizaContrato.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

// Corporate side of the fixture: user 1 in branch 1, whose names the receipt later prints, and
// parameter 8962 with the value 3. The window shows that value as nnQtdMinima, so tests that
// settle fewer than three instalments must delete this row or overwrite the field.
const char *const Corporativo = R"(
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'VARZELONTE');
INSERT INTO tbgFilial (idFilial, nmFilial, idEmpresa) VALUES (1, 'MATRIZ', 1);
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA CAIXA');
INSERT INTO segUsuario (idPessoa, nmLogin, idFilial) VALUES (1, 'ana', 1);
INSERT INTO cntParametro (idParametro, dsParametro, vlInteger) VALUES (8962, 'Mínimo do adiantamento', 3);
)";

// Contract 10: instalments due January to December 2026 (January and February paid, one deleted
// in between), values 350,00 + month cents. Contract 11: a lot instalment and an IPTU due on the
// same day. Contract 12 is cancelled. Contract 13 has nothing open.
const char *const Programa = R"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua das Acácias');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (1, '7', 1), (2, '8', 1), (3, '9', 1);
INSERT INTO contrato (idContrato, nmCliente, cdCPF, dtCadastro, idLote, qtdParcelas, vlParcela,
                      dtPrimeiroVencimento, idLogradouro, flCancelado)
VALUES (10, ' FULANO DE TAL ', '52998224725', '2025-12-20', 1, 12, 350, '2026-01-10', 1, 0),
       (11, 'EMPATE NO DIA', '11144477735', '2025-12-20', 2, 2, 350, '2026-11-10', 1, 0),
       (12, 'CANCELADO', NULL, '2025-12-20', 1, 1, 350, '2026-11-10', 1, 1),
       (13, 'QUITADO', NULL, '2025-12-20', 3, 1, 350, '2026-01-10', 1, 0);
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento, flDeletado)
VALUES (20, 10, 2, '06/2026', '6/12', 999, '2026-06-11', 1),
       (31, 11, 2, '11/2026', '1/2', 350, '2026-11-10', 0),
       (32, 11, 2, '12/2026', '2/2', 350, '2026-12-10', 0),
       (33, 11, 3, '2026', '1/1', 412.37, '2026-12-10', 0),
       (41, 12, 2, '11/2026', '1/1', 350, '2026-11-10', 0),
       (51, 13, 2, '01/2026', '1/1', 350, '2026-01-10', 0);
UPDATE fatura SET vlPago = 350, dtPago = '2026-01-10 09:00:00' WHERE idFatura = 51;
INSERT INTO finTipoPagamento (idTipoPagamento, nmTipoPagamento, flDesativado) VALUES (2, 'PIX', 0);
)";

// Contract 10's twelve instalments (invoice i due on 10/i/2026), the first two paid on their due date.
QString faturasDoContrato10() {
    // Each invoice carries its own cents, so a total tells which invoices were added up: 10, 11
    // and 12 give 350,10 + 350,11 + 350,12 = 1.050,33, while 7, 8 and 9 give 1.050,24.
    QStringList linhas;
    for (int i = 1; i <= 12; ++i) {
        // Zero padding makes the month usable both in the ISO date and as cents. For i = 3 the row
        // has reference 03/2026, value 350.03 and due date 2026-03-10; without it the value would
        // be 350.3, thirty cents instead of three.
        const QString mes = u"%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        const QString valor = u"350.%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        const bool paga = i <= 2;
        // The placeholders are filled in one pass by the multi-argument arg. %4 to %6 are payment
        // value, payment date and the user and branch of the settlement, NULL together for an open
        // invoice, so no row is half paid.
        linhas << u"(%1, 10, 2, '%2/2026', '%1/12', %3, '2026-%2-10', %4, %5, %6, %6)"_s.arg(
            QString::number(i), mes, valor, paga ? valor : u"NULL"_s,
            paga ? u"'2026-%1-10 09:00:00'"_s.arg(mes) : u"NULL"_s, paga ? u"1"_s : u"NULL"_s);
    }
    return u"INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
           "dtVencimento, vlPago, dtPago, idUsuarioBaixa, idFilialBaixa) VALUES "_s +
           linhas.join(u",\n"_s);
}

// Deliberately different from the 11:00 at which init fixes the server clock: a payment stamped
// 08:15:30 would show that the login time was written instead of the time of the settlement.
const QDateTime Login(QDate(2026, 3, 10), QTime(8, 15, 30));

// Needs pdftotext on the PATH. The form feeds that end the pages stay in the text, because the
// receipt test counts them to know how many sheets were printed.
QString textoPdf(const QString &pdf) {
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    // waitForFinished is also false when the program could not be started, so a missing tool, a
    // run over 60 seconds and a failing exit all give an empty string. Callers check for emptiness
    // before they compare contents.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The preview of a test: each report shown is written to a PDF; `falha` makes it fail instead.
class TPreviewTeste : public TDialogosRelatorio {
public:
    explicit TPreviewTeste(QString pasta) : m_pasta(std::move(pasta)) {}
    // The failure is thrown before the list is touched, so a failed preview adds no entry and
    // pdfs.size() counts the receipts that reached the export.
    void mostraPreview(TRelatorio &relatorio, QWidget *) override {
        if (falha)
            throw Exception(u"impressora indisponível"_s);
        // The number is the list size before the append: the first receipt is recibo0.pdf, the
        // second recibo1.pdf. A reprint therefore never overwrites the file it is compared with.
        pdfs << u"%1/recibo%2.pdf"_s.arg(m_pasta).arg(pdfs.size());
        relatorio.exportaPDF(pdfs.last());
    }
    QStringList pdfs;
    bool falha = false;

private:
    QString m_pasta;
};

} // namespace

// Every test function and data row gets a fresh environment from init and gives it back in
// cleanup. The window is driven through its own widgets, and results are read back with SQL.
// Whatever opens modally must be prepared with naModal, or with an answer queued in msgs, before
// the action that opens it, since that action does not return until the dialog is closed.
class TstAdiantamento : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    // Owned by the test: abre creates it and cleanup deletes it. Call abre once per test, as a
    // second call would overwrite the pointer and leak the first window. It stays null in tests
    // that work without the window, where the delete does nothing.
    TfrmAdiantamentoParcelas *frm = nullptr;
    // Shared with the window's report through setDialogos, so a test can switch falha and read
    // pdfs while the window is using the same object.
    std::shared_ptr<TPreviewTeste> preview;

    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    QVariant volte(const QString &sql) { return amb->primeiroValor(sql); }
    // The first column of every row, joined by commas.
    QString junta(const QString &sql) { return amb->primeiraColuna(sql).join(u','); }
    // The argument is pasted after FROM, so it may be a bare table, a join or a table with its
    // WHERE clause.
    int conta(const QString &sql) { return volte(u"SELECT COUNT(*) FROM "_s + sql).toInt(); }
    // One number that changes when a settlement writes payments, documents, links or paid
    // invoices. It isn't zero at the start, since invoices 1, 2 and 51 are already paid, so tests
    // take it before the click and compare afterwards.
    int gravados() {
        return conta(u"finPagamento"_s) + conta(u"finPagamentoDoc"_s) + conta(u"finFaturaPagamento"_s) +
               conta(u"fatura WHERE dtPago IS NOT NULL"_s);
    }

    // Opens the window; the finder that opens at once picks `contrato` (0: cancelled).
    void abre(int contrato) {
        // Must come before the window is shown: the finder opens at once and is modal, so nothing
        // after show could answer it.
        escolheNoLocalizador(contrato);
        frm = new TfrmAdiantamentoParcelas;
        frm->frxReport1.setDialogos(preview);
        frm->show();
        // hasFocus is true only inside the active window, and the focus changes made by quantidade
        // depend on it as well.
        QApplication::setActiveWindow(frm);
    }
    void escolheNoLocalizador(int contrato) {
        // The contract is captured by value because the lambda runs later, after this method has
        // returned. A failing QVERIFY inside it leaves just the lambda, not the test that called.
        naModal([contrato](QWidget *m) {
            auto *f = formDe<TfrmLocalizaContrato>(m);
            QVERIFY(f);
            if (contrato == 0)
                return f->setModalResult(ModalResult::mrCancel);
            // The search is run before the dialog is accepted, so that there is a found row for
            // the window to take.
            f->EdtLocaliza->setText(QString::number(contrato));
            f->Montaqry();
            f->setModalResult(ModalResult::mrOk);
        });
    }
    // The count typed, then the focus moves on to "Total Recebido" as the user's Tab does.
    void quantidade(int n) {
        // Focus goes to the count first so that there is a field to leave. Tests read the total
        // after this method, once the focus has moved on.
        frm->edtQtdReceber->setFocus();
        frm->edtQtdReceber->setValor(n);
        frm->edtTotalRecebido->setFocus();
    }
    void recebe(const QString &v) { frm->edtTotalRecebido->setText(v); }
    // The click runs the whole settlement, dialogs included, before it returns, so the database
    // and the messages can be checked on the next line.
    void baixa() { QTest::mouseClick(frm->btnBixar, Qt::LeftButton); }
    // The date limit leaves out the payments that the fixture made in January and February, so the
    // list holds just what was settled during the test, in key order.
    QString pagos() {
        return junta(u"SELECT idFatura FROM fatura WHERE dtPago IS NOT NULL AND dtPago >= '2026-03-01' "
                     "ORDER BY idFatura"_s);
    }

private slots:
    // The databases are filled before conecta opens the session, and the clock is fixed before any
    // window reads the time. User and branch 1 must match the rows of Corporativo, since
    // settlements store these keys and the receipt prints their names.
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        amb->script(u"dbCorporativo"_s, QString::fromUtf8(Corporativo));
        amb->script(u"dbVarzelonte"_s, QString::fromUtf8(Programa) + faturasDoContrato10());
        DM->Servidor().fixaRelogio(QDateTime(QDate(2026, 3, 10), QTime(11, 0)));
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
        g.idFilialUsuario = 1;
        g.nmFilial = u"MATRIZ"_s;
        g.dtServidor = Login;
        preview = std::make_shared<TPreviewTeste>(amb->raiz());
    }
    // The ledger check needs the connection, so it runs before anything is torn down; it is
    // skipped after a failure, where it would only add noise to the first error. The window goes
    // before the environment whose database it works on.
    void cleanup() {
        if (amb && DM && !QTest::currentTestFailed())
            VZ_VERIFICA_RAZAO(DM->ADOConnectionVarzelonte);
        delete frm;
        frm = nullptr;
        amb.reset();
    }

    void localizadorAoAbrir() {
        abre(10);
        QCOMPARE(frm->windowTitle(), u"Adiantamento de Parcelas"_s);
        QCOMPARE(frm->idContrato, 10);
        QCOMPARE(frm->lblContrato->text(), u"10"_s);
        // The name is stored with a space on either side, so this also checks that the label shows
        // it trimmed.
        QCOMPARE(frm->lblAssociado->text(), u"FULANO DE TAL"_s);
        QCOMPARE(frm->lblAdesao->text(), u"20/12/2025"_s);
        QCOMPARE(frm->nnQtdMinima, 3);
        QVERIFY(frm->edtQtdReceber->hasFocus());
        // Another contract through the button; cancelling the finder changes nothing.
        quantidade(3);
        QCOMPARE(frm->edtTotalPagar->Dinheiro().formatado(), u"1.050,33"_s);
        escolheNoLocalizador(11);
        frm->btnOutroContrato->click();
        QCOMPARE(frm->lblAssociado->text(), u"EMPATE NO DIA"_s);
        // The count of 3 survives the change of contract and the total is worked out again: 350,00
        // + 350,00 + 412,37, all the open invoices of contract 11.
        QCOMPARE(frm->edtTotalPagar->Dinheiro().formatado(), u"1.112,37"_s);
        escolheNoLocalizador(0);
        frm->btnOutroContrato->click();
        QCOMPARE(frm->idContrato, 11);
    }

    // With no contract chosen the window stays open with idContrato 0, and a count typed there
    // must give a zero total rather than an error.
    void localizadorCancelado() {
        abre(0);
        QCOMPARE(frm->idContrato, 0);
        QVERIFY(frm->lblContrato->text().isEmpty());
        quantidade(3);
        QCOMPARE(frm->edtTotalPagar->Dinheiro(), Dinheiro());
    }

    // The change is received minus total and may be negative: 1000 - 1050,33 = -50,33, in red. A
    // positive change is green, and for zero an invalid QColor stands for the ordinary text
    // colour. The ten open invoices add up to 3500 plus 3 + 4 + ... + 12 = 75 cents.
    void totalETroco_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("recebido");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("troco");
        QTest::addColumn<QColor>("cor");
        // October to December: 350,10 + 350,11 + 350,12.
        QTest::newRow("três") << 3 << "1100"
                              << "1.050,33"
                              << "49,67" << QColor(0, 128, 0);
        QTest::newRow("falta") << 3 << "1000"
                               << "1.050,33"
                               << "-50,33" << QColor(255, 0, 0);
        QTest::newRow("exato") << 3 << "1050,33"
                               << "1.050,33"
                               << "0,00" << QColor();
        // More than the ten open ones: all of them (March to December).
        QTest::newRow("todas") << 40 << "0"
                               << "3.500,75"
                               << "-3.500,75" << QColor(255, 0, 0);
        QTest::newRow("nenhuma") << 0 << "0"
                                 << "0,00"
                                 << "0,00" << QColor();
    }
    void totalETroco() {
        QFETCH(int, n);
        QFETCH(QString, recebido);
        QFETCH(QString, total);
        QFETCH(QString, troco);
        QFETCH(QColor, cor);
        abre(10);
        quantidade(n);
        recebe(recebido);
        QCOMPARE(frm->edtTotalPagar->Dinheiro().formatado(), total);
        QCOMPARE(frm->edtTroco->Dinheiro().formatado(), troco);
        // What the clerk reads: the amounts as money is shown elsewhere, grouped by thousands.
        QCOMPARE(frm->edtTotalPagar->text(), total);
        QCOMPARE(frm->edtTroco->text(), troco);
        QCOMPARE(frm->edtTroco->palette().color(QPalette::Text),
                 cor.isValid() ? cor : frm->palette().color(QPalette::WindowText));
        QVERIFY(!frm->edtTotalPagar->isEnabled());
    }

    // The rows also fix the order of the checks. A count of 0 is below the minimum and has no
    // total either, yet the message is about the count; nothing received is also less than the
    // total, yet it has its own message. The last row is a single cent short of 1.050,33.
    void verificacoes_data() {
        QTest::addColumn<int>("contrato");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("recebido");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("sem quantidade") << 10 << 0 << "2000"
                                        << "Informe a Qtd a Receber!";
        QTest::newRow("sem total") << 13 << 3 << "2000"
                                   << "Sem Valor Total a Pagar!";
        QTest::newRow("abaixo do mínimo")
            << 10 << 2 << "2000"
            << "A qtd a Receber Informada é menor que A Qtd. Minima exigida!\nQtd. Minima: 3";
        QTest::newRow("sem recebido") << 10 << 3 << "0"
                                      << "Informe a Qtd. Recebida";
        QTest::newRow("recebido menor") << 10 << 3 << "1050,32"
                                        << "O Valor Recebido Informado é Menor que o Valor Total a Pagar!";
    }
    void verificacoes() {
        QFETCH(int, contrato);
        QFETCH(int, n);
        QFETCH(QString, recebido);
        QFETCH(QString, mensagem);
        abre(contrato);
        const int antes = gravados();
        quantidade(n);
        recebe(recebido);
        baixa();
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QCOMPARE(gravados(), antes);
    }

    void semParametroQualquerQuantidade() {
        // Deleted before the window opens, so the minimum is read as 0 and a single instalment is
        // accepted.
        amb->script(u"dbCorporativo"_s, u"DELETE FROM cntParametro"_s);
        abre(10);
        QCOMPARE(frm->nnQtdMinima, 0);
        quantidade(1);
        recebe(u"350,12"_s);
        baixa();
        // The last message is the question about the receipt, so the success message is the one
        // before it.
        QCOMPARE(msgs().registros.at(msgs().registros.size() - 2).texto,
                 u"Adiantamento de Parcela efetuada com Sucesso!"_s);
        QCOMPARE(pagos(), u"12"_s);
    }

    void maisQueAsAbertasBaixaTodas() {
        // Ten invoices are open, so a count of 40 is cut to ten instead of being refused, and the
        // paid and deleted ones are left alone.
        abre(10);
        quantidade(40);
        recebe(u"3500,75"_s);
        baixa();
        QCOMPARE(pagos(), u"3,4,5,6,7,8,9,10,11,12"_s);
        QCOMPARE(volte(u"SELECT SUM(vlPagamento) FROM finPagamento"_s).toDouble(), 3500.75);
        QCOMPARE(conta(u"fatura WHERE idContrato = 10 AND dtPago IS NULL AND flDeletado = 0"_s), 0);
    }

    // n payments with one type-1 document each, at face value, at the server's time of the write (not
    // the login's, 08:15:30), no charges.
    void semDocumentos() {
        abre(10);
        quantidade(3);
        recebe(u"1100"_s);
        baixa();
        QCOMPARE(msgs().registros.at(msgs().registros.size() - 2).texto,
                 u"Adiantamento de Parcela efetuada com Sucesso!"_s);
        QCOMPARE(msgs().ultimo(), u"Deseja Imprimir o Recibo de Pagamento?"_s);
        QCOMPARE(pagos(), u"10,11,12"_s);
        QCOMPARE(
            conta(u"fatura WHERE idFatura IN (10, 11, 12) AND vlPago = vlFatura AND dtPago = "
                  "'2026-03-10 11:00:00' AND idUsuarioBaixa = 1 AND idFilialBaixa = 1 AND vlMulta IS NULL "
                  "AND vlJuros IS NULL AND vlDesconto IS NULL AND vlIGPM IS NULL AND vlDespesas IS NULL"_s),
            3);
        QCOMPARE(conta(u"finPagamento"_s), 3);
        QCOMPARE(conta(u"finPagamentoDoc WHERE idTipoPagamento = 1"_s), 3);
        QCOMPARE(conta(u"finPagamento P JOIN finFaturaPagamento L ON L.idPagamento = P.idPagamento "
                       "JOIN fatura F ON F.idFatura = L.idFatura WHERE P.vlPagamento = F.vlFatura"_s),
                 3);
        // The lists for the receipt run from the latest due date back, the order in which an
        // advance takes the invoices, whereas pagos sorts by key.
        QCOMPARE(frm->idFaturasRecibo, u"12,11,10"_s);
        QCOMPARE(frm->cdReferenciaRecibo, u"12/2026,11/2026,10/2026"_s);
        // Clearing the fields after a success keeps a second click from settling the next three
        // instalments by accident.
        QCOMPARE(frm->edtQtdReceber->Valor(), 0);
        QCOMPARE(frm->edtTotalPagar->Dinheiro(), Dinheiro());
        QCOMPARE(frm->edtTotalRecebido->Dinheiro(), Dinheiro());
        QVERIFY(preview->pdfs.isEmpty()); // answered No
        // The next three are September to July.
        quantidade(3);
        QCOMPARE(frm->edtTotalPagar->Dinheiro().formatado(), u"1.050,24"_s);
    }

    // One payment for the total with the documents, linked to the n invoices.
    void comDocumentos() {
        abre(10);
        quantidade(3);
        recebe(u"1100"_s);
        frm->chkRegistro->setChecked(true);
        Dinheiro totalDoDialogo;
        // Starts as true so that the check below fails if the dialog never opens. It must turn
        // false: the documents are typed before the transaction begins, so no lock waits on the
        // clerk.
        bool transacaoAberta = true;
        naModal([&](QWidget *m) {
            auto *d = formDe<TfrmBaixaDocumentoVarzelonte>(m);
            QVERIFY(d);
            transacaoAberta = DM->ADOConnectionVarzelonte.InTransaction();
            totalDoDialogo = d->vlTotal;
            d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText(u"PIX"_s));
            // The documents add up to the total due, 1000 + 50,33 = 1.050,33, and not to the
            // 1.100,00 received; the change is no part of the payment.
            d->EdtValor->setText(u"1000"_s);
            d->btnAdicionar->click();
            d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText(u"DINHEIRO"_s));
            d->EdtValor->setText(u"50,33"_s);
            d->btnAdicionar->click();
            d->btnGravar->click();
        });
        baixa();
        QVERIFY(!transacaoAberta);
        QCOMPARE(totalDoDialogo.formatado(), u"1.050,33"_s);
        QCOMPARE(pagos(), u"10,11,12"_s);
        // With documents there is one payment for the whole total and three links to it, against
        // three payments of one invoice each when there are none.
        QCOMPARE(conta(u"finPagamento WHERE vlPagamento = 1050.33"_s), 1);
        QCOMPARE(conta(u"finPagamento"_s), 1);
        QCOMPARE(conta(u"finPagamentoDoc WHERE idTipoPagamento = 2 AND vlPagamento = 1000"_s), 1);
        QCOMPARE(conta(u"finPagamentoDoc WHERE idTipoPagamento = 1 AND vlPagamento = 50.33"_s), 1);
        QCOMPARE(conta(u"finFaturaPagamento"_s), 3);
    }

    void cancelarDocumentosNaoGravaNada() {
        abre(10);
        quantidade(3);
        recebe(u"1100"_s);
        frm->chkRegistro->setChecked(true);
        const int antes = gravados();
        naModal([](QWidget *m) {
            auto *d = formDe<TfrmBaixaDocumentoVarzelonte>(m);
            QVERIFY(d);
            d->btnCancelar->click();
        });
        baixa();
        QCOMPARE(gravados(), antes);
        // Cancelling must leave the form as it was typed, so that the clerk can click again
        // without filling it in a second time.
        QCOMPARE(frm->edtQtdReceber->Valor(), 3);
        QCOMPARE(frm->edtTotalPagar->Dinheiro().formatado(), u"1.050,33"_s);
        QCOMPARE(frm->edtTotalRecebido->Dinheiro().formatado(), u"1.100,00"_s);
        QVERIFY(frm->chkRegistro->isChecked());
        QVERIFY(frm->idFaturasRecibo.isEmpty());
        QVERIFY(!DM->ADOConnectionVarzelonte.InTransaction());
    }

    // The connection was lost before the click: nothing is written, the user is told so once it is
    // back, and the documents typed come back with the dialog for the next attempt.
    void conexaoPerdidaGuardaOsDocumentos() {
        abre(10);
        quantidade(3);
        recebe(u"1100"_s);
        frm->chkRegistro->setChecked(true);
        const int antes = gravados();
        // The connection drops before the click, yet the dialog still opens and takes the
        // documents; the loss comes out when the settlement is written.
        amb->perdeConexao(DM->ADOConnectionVarzelonte);
        naModal([](QWidget *m) {
            auto *d = formDe<TfrmBaixaDocumentoVarzelonte>(m);
            QVERIFY(d);
            d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText(u"PIX"_s));
            d->EdtValor->setText(u"1050,33"_s);
            d->EdtObservacoes->setText(u"autorização 77"_s);
            d->btnAdicionar->click();
            d->btnGravar->click();
        });
        baixa();
        QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
        QVERIFY(DM->ADOConnectionVarzelonte.Connected());
        QCOMPARE(gravados(), antes);
        QCOMPARE(frm->edtQtdReceber->Valor(), 3);
        QCOMPARE(frm->edtTotalRecebido->Dinheiro().formatado(), u"1.100,00"_s);
        QVERIFY(frm->chkRegistro->isChecked());

        // The second attempt types nothing: it reads amount and note from the rows already in the
        // dialog and saves. Exactly one row is expected, so the document is neither lost nor
        // duplicated.
        QStringList linhas;
        naModal([&linhas](QWidget *m) {
            auto *d = formDe<TfrmBaixaDocumentoVarzelonte>(m);
            QVERIFY(d);
            for (int i = 0; i < d->lvDocumentos->topLevelItemCount(); ++i)
                linhas << d->lvDocumentos->topLevelItem(i)->text(1) + u"|"_s +
                              d->lvDocumentos->topLevelItem(i)->text(2);
            d->btnGravar->click();
        });
        baixa();
        QCOMPARE(linhas, QStringList{u"R$ 1.050,33|autorização 77"_s});
        QCOMPARE(pagos(), u"10,11,12"_s);
        QCOMPARE(conta(u"finPagamentoDoc WHERE idTipoPagamento = 2 AND dsObservacao = 'autorização 77'"_s),
                 1);
    }

    // Another workstation settles or adjusts one of the invoices between the total and the click:
    // nothing is written and the new total is shown.
    void outraEstacaoNoMeio_data() {
        // Each row changes which invoices are the last three open ones, or their values. With 11
        // paid, 9 moves in: 350,12 + 350,10 + 350,09 = 1.050,31. With 12 at 380: 380 + 350,11 +
        // 350,10 = 1.080,21. With a new one due in 2027, 10 drops out: 350 + 350,12 + 350,11 =
        // 1.050,23.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("novoTotal");
        QTest::newRow("baixada") << "UPDATE fatura SET vlPago = vlFatura, dtPago = '2026-03-10 10:00:00' "
                                    "WHERE idFatura = 11"
                                 << "1.050,31";
        QTest::newRow("reajustada") << "UPDATE fatura SET vlFatura = 380 WHERE idFatura = 12"
                                    << "1.080,21";
        QTest::newRow("nova parcela")
            << "INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, "
               "cdParcela, vlFatura, dtVencimento) VALUES (60, 10, 2, '01/2027', "
               "'13/13', 350, '2027-01-10')"
            << "1.050,23";
    }
    void outraEstacaoNoMeio() {
        QFETCH(QString, sql);
        QFETCH(QString, novoTotal);
        abre(10);
        quantidade(3);
        recebe(u"1100"_s);
        // A server object and connection of its own over the same folder play the other
        // workstation. Its change is committed before the click, so the window meets finished data
        // and not a lock.
        TServidorLocal outroServidor;
        TConexaoBD outra(&outroServidor);
        outra.setServidor(amb->pasta());
        outra.setDatabase(u"dbVarzelonte"_s);
        outra.Open();
        outra.BeginTrans();
        outra.Executar(sql);
        outra.CommitTrans();
        // Counted after the other workstation's commit, because the invoice it settles is itself
        // counted by gravados.
        const int antes = gravados();
        baixa();
        QVERIFY2(msgs().ultimo().startsWith(u"As parcelas em aberto do contrato mudaram"_s),
                 qPrintable(msgs().ultimo()));
        QCOMPARE(gravados(), antes);
        QCOMPARE(conta(u"finPagamento"_s), 0);
        QVERIFY(frm->idFaturasRecibo.isEmpty());
        QCOMPARE(frm->edtTotalPagar->Dinheiro().formatado(), novoTotal);
        QVERIFY(!DM->ADOConnectionVarzelonte.InTransaction());
    }

    // An IPTU and a lot instalment due the same day: the total and the settlement take the same one.
    void empateNoVencimento() {
        abre(11);
        quantidade(1);
        // Invoices 32 (350,00) and 33 (412,37) are both due on 10/12/2026. Invoice 33 must be
        // chosen both here and in the settlement, otherwise the clerk would be charged for one and
        // settle the other.
        QCOMPARE(frm->edtTotalPagar->Dinheiro().formatado(), u"412,37"_s);
        recebe(u"500"_s);
        // Lowered directly on the window, since a count of 1 would be refused by the minimum of 3.
        frm->nnQtdMinima = 0;
        baixa();
        QCOMPARE(
            junta(
                u"SELECT idFatura FROM fatura WHERE idContrato = 11 AND dtPago IS NOT NULL ORDER BY idFatura"_s),
            u"33"_s);
        QCOMPARE(volte(u"SELECT SUM(vlPagamento) FROM finPagamento"_s).toDouble(), 412.37);
    }

    // An error inside the transaction rolls everything back; the receipt lists stay empty.
    void falhaDesfazTudo() {
        TDefProcedimento def =
            *DM->Servidor().procedimento(TProcedimento::normalizaNome(u"SPUBaixaFatura"_s));
        // The original body is copied before it is replaced, and the wrapper captures that copy,
        // so the other invoices still go through the real procedure.
        const TCorpoProc original = def.corpo;
        def.corpo = [original](TContextoProc &c) {
            // Invoice 11 is the middle one of 10, 11 and 12, so in either order of due date
            // another invoice has been settled before the error, and the rollback has something to
            // undo.
            if (c[u"@idFatura"_s].toInt() == 11)
                c.erro(u"falha forçada"_s);
            original(c);
        };
        DM->Servidor().registra(def);
        abre(10);
        quantidade(3);
        recebe(u"1100"_s);
        const int antes = gravados();
        baixa();
        QCOMPARE(msgs().ultimo().section(u'\n', 0, 0), u"Erro ao Baixar Parcelas"_s);
        QVERIFY(msgs().ultimo().contains(u"falha forçada"_s));
        QCOMPARE(gravados(), antes);
        QCOMPARE(frm->edtQtdReceber->Valor(), 3);
        QCOMPARE(frm->edtTotalRecebido->Dinheiro().formatado(), u"1.100,00"_s);
        frm->btnRecibo->click();
        QCOMPARE(msgs().ultimo(),
                 u"Somente após fazer a baixa do adiantamento pode ser feito a impressão do Recibo"_s);
    }

    // One invoice for each refusal: 1 is already paid, 20 is deleted, 41 belongs to the cancelled
    // contract 12, and 999 does not exist.
    void spuBaixaFaturaRecusa_data() {
        QTest::addColumn<int>("fatura");
        QTest::newRow("paga") << 1;
        QTest::newRow("excluída") << 20;
        QTest::newRow("contrato cancelado") << 41;
        QTest::newRow("inexistente") << 999;
    }
    void spuBaixaFaturaRecusa() {
        QFETCH(int, fatura);
        // The payment dates of all invoices are compared, not just the one asked for, so a write
        // to a wrong row shows too. NULL becomes '-' to keep open invoices visible in the joined
        // text.
        const QString antes =
            junta(u"SELECT coalesce(CAST(dtPago AS TEXT), '-') FROM fatura ORDER BY idFatura"_s);
        TProcedimento p(&DM->ADOConnectionVarzelonte, u"SPUBaixaFatura"_s);
        p.set(u"@idFatura"_s, fatura);
        p.set(u"@vlPago"_s, QVariant::fromValue(Dinheiro::centavos(35000)));
        p.set(u"@idUsuarioBaixa"_s, 1);
        p.set(u"@dtPago"_s, Login);
        p.set(u"@idFilialBaixa"_s, 1);
        p.set(u"@vlDesconto"_s, VarNull());
        p.set(u"@vlMulta"_s, VarNull());
        QVERIFY_THROWS_EXCEPTION(EOleException, p.ExecProc());
        QCOMPARE(junta(u"SELECT coalesce(CAST(dtPago AS TEXT), '-') FROM fatura ORDER BY idFatura"_s), antes);
    }

    // The receipt: refused before an advance; after it, the same receipt on Yes and on "Recibo", with
    // the amount in figures and words from the same cents and the references by due date.
    void recibo() {
        abre(10);
        frm->btnRecibo->click();
        QCOMPARE(msgs().ultimo(),
                 u"Somente após fazer a baixa do adiantamento pode ser feito a impressão do Recibo"_s);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        quantidade(3);
        recebe(u"1100"_s);
        // Answers are used in the order they are queued: OK for the success message, then Yes for
        // the question about the receipt.
        msgs().responde(Resultado::OK);
        msgs().responde(Resultado::Sim);
        baixa();
        QCOMPARE(preview->pdfs.size(), 1);
        frm->btnRecibo->click();
        QCOMPARE(preview->pdfs.size(), 2);
        const QString texto = textoPdf(preview->pdfs.at(0));
        QVERIFY2(!texto.isEmpty(), "pdftotext");
        // Both printings must read the same, although the form was cleared in between: the receipt
        // comes from what the settlement kept, not from the fields.
        QCOMPARE(textoPdf(preview->pdfs.at(1)), texto);
        const QString simples = texto.simplified();
        for (const QString &esperado :
             {u"RECIBO DE ADIANTAMENTO DE PARCELAS"_s, u"FULANO DE TAL"_s, u"529.982.247-25"_s,
              u"R$ 1.050,33"_s, u"um mil e cinqüenta reais e trinta e três centavos"_s,
              u"10/2026,11/2026,12/2026"_s, u"contrato nº 10"_s, u"10/03/2026"_s, u"10 de março de 2026"_s,
              u"ANA CAIXA"_s, u"MATRIZ"_s})
            QVERIFY2(simples.contains(esperado), qPrintable(esperado + u" em: "_s + simples));
        QCOMPARE(simples.count(u"R$ 1.050,33"_s), 4); // two copies, box and sentence each
        QCOMPARE(texto.count(QLatin1Char('\f')), 1);  // one sheet
    }

    // The largest amount the program accepts, advanced and printed: the receipt writes it in words.
    void reciboDoMaiorValorPorExtenso() {
        // Three times 3.333.333.333.333,33 is 9.999.999.999.999,99, exactly the limit, and the
        // amount received equals it, so the change is zero.
        amb->script(u"dbVarzelonte"_s,
                    u"UPDATE fatura SET vlFatura = 3333333333333.33 WHERE idFatura IN (10, 11, 12)"_s);
        abre(10);
        quantidade(3);
        recebe(u"9999999999999,99"_s);
        msgs().responde(Resultado::OK);
        msgs().responde(Resultado::Sim);
        baixa();
        QCOMPARE(pagos(), u"10,11,12"_s);
        QCOMPARE(preview->pdfs.size(), 1);
        const QString simples = textoPdf(preview->pdfs.at(0)).simplified();
        QVERIFY2(!simples.isEmpty(), "pdftotext");
        for (const QString &esperado : {u"R$ 9.999.999.999.999,99"_s, u"nove trilhões,"_s,
                                        u"noventa e nove reais e noventa e nove centavos"_s})
            QVERIFY2(simples.contains(esperado), qPrintable(esperado + u" em: "_s + simples));
        QVERIFY2(!simples.contains(u"Erro"_s), qPrintable(simples));
    }

    void reciboFalhaDepoisDaBaixa() {
        abre(10);
        quantidade(3);
        recebe(u"1100"_s);
        msgs().responde(Resultado::OK);
        msgs().responde(Resultado::Sim);
        // Set after the answers and before the click, so the settlement is already committed when
        // the printing fails. The payment must stand, and the message must say so, or the clerk
        // might settle again.
        preview->falha = true;
        baixa();
        QVERIFY2(
            msgs().ultimo().startsWith(u"O adiantamento foi baixado, mas o recibo não pôde ser gerado"_s),
            qPrintable(msgs().ultimo()));
        QVERIFY(msgs().ultimo().contains(u"impressora indisponível"_s));
        QCOMPARE(pagos(), u"10,11,12"_s);
        preview->falha = false;
        frm->btnRecibo->click();
        // One file and not two: the failed preview added nothing, and the button could still print
        // because the lists for the receipt were kept.
        QCOMPARE(preview->pdfs.size(), 1);
    }
};

VZ_TEST_MAIN(TstAdiantamento)
#include "tst_adiantamento.moc"

// The contract window over the demo database: the save checks and their messages, the sold flag
// kept by the procedures, the lot list, the message board on show, refusals that keep the typed
// data, the searches, the pickers and the cancelled contract.

#include "Consulta.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "IntegerEdt.h"
#include "ModalTeste.h"
#include "Procedimento.h"
#include "ufrmCadContrato.h"
#include "ufrmMensagens.h"
#include "ufrmMontaListBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

// Runs the contract window against a database of its own for each test and judges it by what a
// clerk sees and by what is stored. init() builds the environment, the user and the fixed clock,
// and cleanup() drops them. A test opens the window with janela(), brings it to a state with
// abre() or preencheNovo(), changes fields, and saves with grava() or a click handler. The outcome
// is then read from the recorded messages, the window's operation and direct SQL. Changes by
// another workstation are imitated with scripts run behind the window's back.
class TstContrato : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    // Both accessors return references into the environment that init() creates, so they hold for
    // one test only and must not be kept beyond it.
    TConexaoBD &con() { return amb->dm().ADOConnectionVarzelonte; }
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }

    QVariant volte(const QString &sql) { return amb->primeiroValor(sql); }
    int vendido(int lote) {
        return volte(QString("SELECT flVendido FROM lote WHERE idLote = %1").arg(lote)).toInt();
    }

    // The window is activated after it is shown because the tests read QApplication::focusWidget()
    // and send keys, and a field takes the focus only in an active window.
    std::unique_ptr<TfrmCadContrato> janela() {
        auto f = std::make_unique<TfrmCadContrato>();
        f->show();
        ativa(f.get());
        return f;
    }
    // Finds the contract by number and opens its data page; `board` receives the board shown, if any.
    void abre(TfrmCadContrato &f, int id, TfrmMensagens **board = nullptr) {
        // Entry 0 of the search combo is the contract number, the same index the "número" row of
        // buscas_data() uses. A number matches one contract at most, which is why exactly one
        // record is expected.
        f.cmbLocalizaPor->setCurrentIndex(0);
        f.EdtTextoLocaliza->setText(QString::number(id));
        f.btnLocalizaClick();
        QCOMPARE(f.QRY.RecordCount(), 1);
        // Stays null when no board appears, and that is how a caller tells the two cases apart.
        // The board has already been told to close when the pointer is handed out, so callers may
        // only compare it with null.
        TfrmMensagens *visto = nullptr;
        // Armed before the double click, since a modal board would otherwise hold the call until
        // someone closed it. The callback answers with mrCancel and leaves any other kind of modal
        // alone.
        naModal([&visto](QWidget *m) {
            visto = formDe<TfrmMensagens>(m);
            if (visto)
                visto->setModalResult(ModalResult::mrCancel);
        });
        f.dbgDblClick();
        // The callback refers to the local variable visto, so pending events are run here, while
        // that variable still exists and before its value is copied to the caller.
        QCoreApplication::processEvents();
        if (board)
            *board = visto;
    }
    // A new contract that passes every check, on lot 2 of block A.
    void preencheNovo(TfrmCadContrato &f) {
        // The insert must be started first: it clears the form (contratoLimpo is emitted once), so
        // fields typed before it would be lost.
        f.tbtIncluiClick();
        QCOMPARE(f.GetOp(), TOperacao::i);
        // A number with correct check digits. The first nine digits weighted 10 down to 2 add up
        // to 295, remainder 9 by 11, so the tenth is 11 - 9 = 2; with that digit and weights 11
        // down to 2 the sum is 347, remainder 6, so the last is 5.
        f.edtCPF->setText("52998224725");
        f.edtCliente->setText("CLIENTE NOVO");
        f.edtRG->setText("99.999");
        // The block comes before the lot because choosing a block refills the lot list; in the
        // opposite order lot 2 would not be there to choose.
        escolhe(f.cbQuadra, 1);
        escolhe(f.cbLote, 2);
        f.edtQtdeParcelas->setValor(120);
        f.edtValParcela->setValor(350);
        // No down payment and no instalments of it go together: the save refuses one without the
        // other, so a test that changes either field must think of both.
        f.edtValorEntrada->setValor(0);
        f.edtQtdeParcelasEntrada->setValor(0);
        // Earlier than the clock fixed by init(), 4 March 2026, and still accepted: a first due
        // date in the past is no reason to refuse a contract.
        f.edtVctoPrimParcela->setText("10/01/2026");
        f.edtResidencia->setText("10");
        escolhe(f.cbLogradouro, 5);
        escolhe(f.cbTipoContrato, 1);
        escolhe(f.cbTIpoCobranca, 1);
    }
    // Saves and dismisses the message board if displaying the saved contract brings it up. It
    // makes no check of its own, so it serves accepted and refused saves alike; the caller looks
    // at the operation and the last message.
    void grava(TfrmCadContrato &f) {
        naModal([](QWidget *m) {
            if (auto *b = formDe<TfrmMensagens>(m))
                b->setModalResult(ModalResult::mrCancel);
        });
        f.tbtGravaClick();
        QCoreApplication::processEvents();
    }

private slots:
    // User 1 and the morning of 4 March 2026 are what later checks expect to find in a new
    // contract, as its author and its registration date. Changing either here means changing those
    // checks.
    void init() {
        amb = std::make_unique<TAmbienteTeste>(true);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    }
    // The windows are local to each test, so they are destroyed before this runs and none outlives
    // the connection it uses.
    void cleanup() { amb.reset(); }

    // Each row spoils one field of an otherwise valid contract. campo picks the branch in
    // validacao(), mensagem is the exact refusal, and foco is the object name of the field that
    // must end up with the cursor.
    void validacao_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        const QString cpf = "O número do CPF é inválido!";
        QTest::newRow("cpf vazio") << "cpf"
                                   << "" << cpf << "edtCPF";
        // Eleven equal digits satisfy the check digit arithmetic (weighted sums 54 and 65, both
        // remainder 10, both giving 1), so this number has to be refused for the repetition
        // itself.
        QTest::newRow("cpf repetido") << "cpf"
                                      << "11111111111" << cpf << "edtCPF";
        // The valid number with its last digit raised from 5 to 6, which only the second check
        // digit can reveal.
        QTest::newRow("cpf dígito errado") << "cpf"
                                           << "52998224726" << cpf << "edtCPF";
        QTest::newRow("nome") << "nome"
                              << "  "
                              << "Digite o nome do cliente!"
                              << "edtCliente";
        QTest::newRow("rg") << "rg"
                            << " "
                            << "Digite o nome RG do cliente!"
                            << "edtRG";
        QTest::newRow("nascimento impossível") << "nascimento"
                                               << "31/02/2026"
                                               << "A data de nascimento do cliente 1 é inválida!"
                                               << "edtNascimento";
        // A half-typed birth date counts as invalid, not as left blank; the field itself is
        // optional, and a new contract without it is saved with Null.
        QTest::newRow("nascimento pela metade") << "nascimento"
                                                << "10/1"
                                                << "A data de nascimento do cliente 1 é inválida!"
                                                << "edtNascimento";
        QTest::newRow("nascimento do cliente 2") << "nascimento2"
                                                 << "31/02/2026"
                                                 << "A data de nascimento do cliente 2 é inválida!"
                                                 << "edtDtNascimento2";
        // The down payment is zero in this row, yet an impossible date in its due date field is
        // still refused instead of being ignored.
        QTest::newRow("vencimento da entrada sem entrada")
            << "vencimentoEntrada"
            << "31/02/2026"
            << "A data de vencimento da primeira parcela da entrada é inválida!"
            << "edtVctoEntrada";
        QTest::newRow("lote") << "lote"
                              << ""
                              << "Selecione um lote!"
                              << "cbLote";
        QTest::newRow("cadastro") << "cadastro"
                                  << "31/02/2026"
                                  << "Digite a data de cadastro!"
                                  << "edtCadastro";
        QTest::newRow("qtd parcelas") << "qtd"
                                      << "0"
                                      << "Digite a quantidade de parcelas!"
                                      << "edtQtdeParcelas";
        QTest::newRow("valor parcela") << "parcela"
                                       << "0"
                                       << "Digite o Valor da Parcela!"
                                       << "edtValParcela";
        // One cent below zero, the nearest value to the limit; zero itself is accepted and means
        // there is no down payment.
        QTest::newRow("entrada negativa") << "entrada"
                                          << "-0.01"
                                          << "O valor da Entrada Não Pode Ser Negativo!"
                                          << "edtValorEntrada";
        QTest::newRow("entrada sem parcelas") << "entradaSemParcelas"
                                              << ""
                                              << "Digite a quantidade de parcelas da entrada!"
                                              << "edtQtdeParcelasEntrada";
        QTest::newRow("entrada sem vencimento")
            << "entradaSemData"
            << ""
            << "Digite a data de vencimento da primeira parcela da entrada!"
            << "edtVctoEntrada";
        QTest::newRow("parcelas sem entrada")
            << "parcelasSemEntrada"
            << ""
            << "Sem valor de entrada, a quantidade de parcelas da entrada deve ser 0!"
            << "edtQtdeParcelasEntrada";
        QTest::newRow("1º vencimento") << "vencimento"
                                       << ""
                                       << "Digite a data de vencimento da primeira parcela!"
                                       << "edtVctoPrimParcela";
        QTest::newRow("residência") << "residencia"
                                    << ""
                                    << "Digite o endereço de residência do cliente!"
                                    << "edtResidencia";
        QTest::newRow("logradouro") << "logradouro"
                                    << ""
                                    << "Selecione um logradouro!"
                                    << "cbLogradouro";
        QTest::newRow("tipo contrato") << "tipo"
                                       << ""
                                       << "Selecione o Tipo de Contrato!"
                                       << "cbTipoContrato";
        QTest::newRow("tipo cobrança") << "cobranca"
                                       << ""
                                       << "Selecione o Tipo de Cobrança!"
                                       << "cbTIpoCobranca";
    }
    // The contract count is taken before the window opens, so the last check can prove that a
    // refused save wrote no row.
    void validacao() {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        const int contratos = volte("SELECT COUNT(*) FROM contrato").toInt();
        auto f = janela();
        preencheNovo(*f);
        // Only the text and date branches before the lot, and the registration date, take their
        // input from valor. Numbers and combo choices are set inside their branch, so another
        // value for those must be changed here and not in the table.
        if (campo == "cpf")
            f->edtCPF->setText(valor);
        else if (campo == "nome")
            f->edtCliente->setText(valor);
        else if (campo == "rg")
            f->edtRG->setText(valor);
        else if (campo == "nascimento")
            f->edtNascimento->setText(valor);
        else if (campo == "nascimento2")
            f->edtDtNascimento2->setText(valor);
        else if (campo == "vencimentoEntrada")
            f->edtVctoEntrada->setText(valor);
        else if (campo == "lote")
            escolhe(f->cbLote, 0);
        else if (campo == "cadastro")
            f->edtCadastro->setText(valor);
        else if (campo == "qtd")
            f->edtQtdeParcelas->setValor(0);
        else if (campo == "parcela")
            f->edtValParcela->setValor(0);
        else if (campo == "entrada")
            f->edtValorEntrada->setValor(-0.01);
        else if (campo == "entradaSemParcelas")
            f->edtValorEntrada->setValor(1000);
        else if (campo == "entradaSemData") {
            // The amount and the count are valid, which leaves the date as the only thing to
            // refuse. With a down payment an incomplete date such as 10/1 is reported as missing,
            // with "Digite a data...", and not as invalid.
            f->edtValorEntrada->setValor(1000);
            f->edtQtdeParcelasEntrada->setValor(2);
            f->edtVctoEntrada->setText("10/1");
        } else if (campo == "parcelasSemEntrada")
            f->edtQtdeParcelasEntrada->setValor(1);
        else if (campo == "vencimento")
            f->edtVctoPrimParcela->clear();
        else if (campo == "residencia")
            f->edtResidencia->setText("   ");
        else if (campo == "logradouro")
            escolhe(f->cbLogradouro, 0);
        else if (campo == "tipo")
            escolhe(f->cbTipoContrato, 0);
        else if (campo == "cobranca")
            escolhe(f->cbTIpoCobranca, 0);
        // Brings the first page to the front, because a field on a page that is not shown cannot
        // hold the focus checked below.
        f->pgcDados->setCurrentIndex(0);
        f->tbtGravaClick();
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);
        // The insert must still be open after the refusal, so the clerk can correct the field and
        // save again.
        QCOMPARE(f->GetOp(), TOperacao::i);
        QCOMPARE(volte("SELECT COUNT(*) FROM contrato").toInt(), contratos);
    }

    // A formatted CPF is stored as digits; choices not made are Null; the lot is sold.
    void insereGravaEMostra() {
        auto f = janela();
        // The spies are connected before preencheNovo() so that they catch the clearing done when
        // the insert starts. The later count of one for contratoMostrado covers the whole path,
        // including the redisplay after saving.
        QSignalSpy limpo(f.get(), &TfrmCadContrato::contratoLimpo);
        QSignalSpy mostrado(f.get(), &TfrmCadContrato::contratoMostrado);
        preencheNovo(*f);
        QCOMPARE(limpo.count(), 1);
        QCOMPARE(f->edtCadastro->text(), QString("04/03/2026"));
        QCOMPARE(f->lbVlLote->text(), QString("..."));
        QCOMPARE(f->cbProfissao->currentText(), QString("- PROFISSÃO -"));
        // Typed key by key with its dots and dash, as a user would, instead of being set as text;
        // the stored value is later compared with the eleven digits alone.
        f->edtCPF->clear();
        QTest::keyClicks(f->edtCPF, "529.982.247-25");
        // From here the contract has a down payment, so amount, number of instalments and first
        // due date are filled in together; leaving out one of them would have the save refused.
        f->edtValorEntrada->setValor(1000);
        f->edtQtdeParcelasEntrada->setValor(2);
        f->edtVctoEntrada->setText("10/12/2025");
        escolhe(f->cbProfissao, 4);
        grava(*f);
        QCOMPARE(f->GetOp(), TOperacao::b);
        const int id = f->ChaveID();
        // The demo contracts these tests open are numbered 1 to 4, so a larger number shows that a
        // new row was created.
        QVERIFY(id > 4);
        QCOMPARE(mostrado.count(), 1);
        QCOMPARE(mostrado.first().first().toInt(), id);
        QCOMPARE(f->lblNContrato->text(), QString("Contrato Nº %1").arg(id));
        // 42.000,00 is 120 instalments of 350,00; the down payment of 1.000,00 is not part of it
        // and has its own label. Before the save the label showed only "...".
        QCOMPARE(f->lbVlLote->text(), QString("Lote: R$ 42.000,00"));
        QCOMPARE(f->lbVlEntrada->text(), QString("Entrada: R$ 1.000,00"));
        TConsulta q(&con(), "SELECT * FROM contrato WHERE idContrato = :id");
        q.setParam("id", id);
        q.Open();
        QCOMPARE(q.FieldByName("cdCPF").AsString(), QString("52998224725"));
        QCOMPARE(q.FieldByName("idProfissao").AsInteger(), 4);
        for (const char *c :
             {"idEstadoCivil", "idProfissao2", "idEstadoCivil2", "dtNascimento", "dtNascimento2"})
            QVERIFY2(q.FieldByName(c).IsNull(), c);
        QCOMPARE(q.FieldByName("dtCadastro").AsDate(), QDate(2026, 3, 4));
        QCOMPARE(q.FieldByName("idUsuario").AsInteger(), 1);
        QCOMPARE(vendido(2), 1);
    }

    // The first due date is read with the rules it was checked with, as the user types it in the mask.
    void vencimentoDigitadoComoConferido_data() {
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QDate>("gravada");
        QTest::newRow("completa") << "10012026" << QDate(2026, 1, 10);
        QTest::newRow("ano com dois dígitos") << "100126" << QDate(2026, 1, 10);
        QTest::newRow("ano 1899") << "10011899" << QDate();
        QTest::newRow("ano 2101") << "10012101" << QDate();
    }
    void vencimentoDigitadoComoConferido() {
        QFETCH(QString, teclas);
        QFETCH(QDate, gravada);
        auto f = janela();
        preencheNovo(*f);
        f->edtVctoPrimParcela->clear();
        // The field has an input mask, so keys land at the cursor. Focus and home() put it on the
        // first position; from anywhere else the digits of the day would fall into the month or
        // the year.
        f->edtVctoPrimParcela->setFocus();
        f->edtVctoPrimParcela->home(false);
        QTest::keyClicks(f->edtVctoPrimParcela, teclas);
        grava(*f);
        if (gravada.isValid()) {
            QCOMPARE(f->GetOp(), TOperacao::b);
            TConsulta q(&con(), "SELECT dtPrimeiroVencimento FROM contrato WHERE idContrato = :id");
            q.setParam("id", f->ChaveID());
            q.Open();
            QCOMPARE(q.FieldByName("dtPrimeiroVencimento").AsDate(), gravada);
        } else {
            QCOMPARE(f->GetOp(), TOperacao::i);
            // A year out of range gets the same message as an empty field, and the insert stays
            // open.
            QCOMPARE(msgs().ultimo(), QString("Digite a data de vencimento da primeira parcela!"));
        }
    }

    // A lot sold meanwhile: the insert is refused and the typed contract stays; the same for an update.
    void recusaMantemDigitado() {
        // The lot is marked as sold only after the window has listed and chosen it, as happens
        // when two clerks work on the same lot. The list on screen is then out of date, and the
        // refusal has to come at the time of saving.
        auto f = janela();
        preencheNovo(*f);
        amb->script("dbVarzelonte", "UPDATE lote SET flVendido = 1 WHERE idLote = 2");
        grava(*f);
        QCOMPARE(msgs().ultimo(),
                 QString("Tentativa de Inserir falhou!\r\rO lote 2 da quadra A já foi vendido em "
                         "outro contrato: escolha outro lote."));
        QCOMPARE(f->GetOp(), TOperacao::i);
        QCOMPARE(f->edtCliente->text(), QString("CLIENTE NOVO"));
        // The refused insert is still open, so it is cancelled before contract 1 is opened for the
        // second half.
        f->tbtCancelaClick();

        abre(*f, 1);
        f->tbtAlteraClick();
        QCOMPARE(f->GetOp(), TOperacao::u);
        escolhe(f->cbQuadra, 1);
        escolhe(f->cbLote, 3);
        f->edtCliente->setText("NOME ALTERADO");
        amb->script("dbVarzelonte", "UPDATE lote SET flVendido = 1 WHERE idLote = 3");
        grava(*f);
        QCOMPARE(msgs().ultimo(),
                 QString("Tentativa de Alterar falhou!\r\rO lote 3 da quadra A já foi vendido em "
                         "outro contrato: escolha outro lote."));
        QCOMPARE(f->GetOp(), TOperacao::u);
        QCOMPARE(f->edtCliente->text(), QString("NOME ALTERADO"));
        // The new name was typed together with the taken lot; finding the old one in the table
        // proves that the update was refused as a whole and not saved in part.
        QCOMPARE(volte("SELECT nmCliente FROM contrato WHERE idContrato = 1").toString(),
                 QString("JOÃO DA SILVA"));
    }

    // Moving a contract to another lot frees the old one; deleting it frees its lot.
    void vendidoAcompanhaOContrato() {
        // Contract 1 starts on lot 1. After the save lot 1 must be free and lot 4 sold, both flags
        // changing with the contract's lot.
        auto f = janela();
        abre(*f, 1);
        f->tbtAlteraClick();
        escolhe(f->cbQuadra, 1);
        escolhe(f->cbLote, 4);
        grava(*f);
        QCOMPARE(f->GetOp(), TOperacao::b);
        QCOMPARE(vendido(1), 0);
        QCOMPARE(vendido(4), 1);
        QCOMPARE(volte("SELECT idLote FROM contrato WHERE idContrato = 1").toInt(), 4);

        // Paid invoices keep a contract.
        msgs().responde(Resultado::Sim);
        // The answer to the confirmation is queued before the click because the question is asked
        // during it. The refused deletion must also leave the sold flag of lot 4 as it was.
        f->tbtExcluiClick();
        QCOMPARE(msgs().ultimo(),
                 QString("Tentativa de Excluir falhou!\r\rO contrato tem faturas e não pode ser "
                         "excluído."));
        QCOMPARE(vendido(4), 1);

        // Without them it goes with its messages and its lot is free again.
        abre(*f, 3);
        // Armed ahead of the deletion so that a message board opening meanwhile is cancelled
        // instead of stopping the test.
        naModal([](QWidget *m) {
            if (auto *b = formDe<TfrmMensagens>(m))
                b->setModalResult(ModalResult::mrCancel);
        });
        msgs().responde(Resultado::Sim);
        f->tbtExcluiClick();
        QCoreApplication::processEvents();
        QCOMPARE(volte("SELECT COUNT(*) FROM contrato WHERE idContrato = 3").toInt(), 0);
        QCOMPARE(volte("SELECT COUNT(*) FROM tbgMensagem WHERE idContrato = 3").toInt(), 0);
        QCOMPARE(vendido(8), 0);
    }

    void listaDeLotes() {
        auto f = janela();
        abre(*f, 2);
        QCOMPARE(f->cbLote->currentText(), QString("12 - 360,00m²"));
        // Contract 2 owns lot 5, in block B. Its label, "12 - 360,00m²", is expected in the lists
        // of other blocks as well, so a contract being viewed or edited can always go back to its
        // own lot.
        QCOMPARE(f->LoteDoContrato(), 5);
        // By block, then by the number in the lot's code: A's 2, 3 and 10, then the contract's own
        // lot of block B.
        escolhe(f->cbQuadra, 1);
        // Ordering the codes as text would put 10 before 2 and 3. The contract's own lot is last
        // here because B follows A; in block C's list below it comes first.
        QCOMPARE(textos(f->cbLote),
                 (QStringList{"- LOTE -", "2 - 360,00m²", "3 - 375,00m²", "10 - 231,00m²", "12 - 360,00m²"}));
        escolhe(f->cbQuadra, 3); // lot 1 of C is sold; lot 2 was freed by a cancellation
        QCOMPARE(textos(f->cbLote), (QStringList{"- LOTE -", "12 - 360,00m²", "2 - 450,00m²"}));
        amb->script("dbVarzelonte", "UPDATE lote SET flVendido = 1 WHERE idQuadra = 3");
        // Choosing the block again, even the one already selected, must read the lots afresh. With
        // all of block C sold, just the contract's own lot is left.
        escolhe(f->cbQuadra, 3);
        QCOMPARE(textos(f->cbLote), (QStringList{"- LOTE -", "12 - 360,00m²"}));

        f->tbtIncluiClick();
        // A new contract has no lot of its own, so the one carried over from contract 2 must
        // disappear and the list stays empty until a block is chosen.
        QCOMPARE(textos(f->cbLote), QStringList{"- LOTE -"});
        escolhe(f->cbQuadra, 4);
        QCOMPARE(textos(f->cbLote), (QStringList{"- LOTE -", "1 - 250,00m²"}));
        // Hundredths beyond 32 bits are written on both servers.
        amb->script("dbVarzelonte", "UPDATE lote SET mLote = 30000000 WHERE idQuadra = 4");
        escolhe(f->cbQuadra, 4);
        QCOMPARE(textos(f->cbLote), (QStringList{"- LOTE -", "1 - 30.000.000,00m²"}));
        amb->script("dbVarzelonte", "UPDATE lote SET mLote = 9999999999999.99 WHERE idQuadra = 4");
        escolhe(f->cbQuadra, 4);
        QCOMPARE(textos(f->cbLote), (QStringList{"- LOTE -", "1 - 9.999.999.999.999,99m²"}));
    }

    void quadroDeMensagensAoMostrar() {
        auto f = janela();
        TfrmMensagens *b = nullptr;
        abre(*f, 1, &b);
        // Contract 1 has no messages and opens without the board; contract 3 has some and brings
        // it up by itself.
        QVERIFY(!b);
        abre(*f, 3, &b);
        QVERIFY(b);
        // The button shows the board also without messages.
        abre(*f, 1);
        // Starts as false so that the test fails when no board appears at all, and not just when
        // the board is for the wrong contract or holds cards.
        bool aberto = false;
        naModal([&aberto](QWidget *m) {
            auto *q = formDe<TfrmMensagens>(m);
            aberto = q && q->idContrato == 1 && q->Cartoes().isEmpty() && q->btnNovaMensagem->isVisible();
            if (q)
                q->setModalResult(ModalResult::mrCancel);
        });
        f->tbtMensagensClick();
        QVERIFY(aberto);
    }

    void contratoCancelado() {
        auto f = janela();
        abre(*f, 4);
        QVERIFY(f->ContratoCancelado());
        f->tbtAlteraClick();
        QCOMPARE(msgs().ultimo(), QString("Não é possível alterar um contrato cancelado."));
        // The refusal comes before the operation changes: the contract stays on display and no
        // edit is left open.
        QCOMPARE(f->GetOp(), TOperacao::b);
        f->tbtExcluiClick();
        QCOMPARE(msgs().ultimo(), QString("Não é possível excluir um contrato cancelado."));
        QCOMPARE(volte("SELECT COUNT(*) FROM contrato WHERE idContrato = 4").toInt(), 1);
        // A new contract after a cancelled one is not refused as cancelled.
        preencheNovo(*f);
        QVERIFY(!f->ContratoCancelado());
        grava(*f);
        QCOMPARE(f->GetOp(), TOperacao::b);
    }

    // "Canc. Contrato" during an insert or an edit says why it does nothing.
    void cancelarDuranteInclusaoDizPorque() {
        auto f = janela();
        // A contract is on display before the insert begins, so the button could be taken to mean
        // that one. Its cancelled flag is read at the end to show that neither click touched it.
        abre(*f, 1);
        preencheNovo(*f);
        f->btnCancelarContratoClick();
        QCOMPARE(msgs().ultimo(),
                 QString("Um novo contrato está sendo incluído: grave-o ou cancele a inclusão "
                         "antes de cancelar um contrato."));
        QCOMPARE(f->GetOp(), TOperacao::i);
        QCOMPARE(f->edtCliente->text(), QString("CLIENTE NOVO"));
        f->tbtCancelaClick();
        abre(*f, 1);
        f->tbtAlteraClick();
        f->btnCancelarContratoClick();
        QCOMPARE(
            msgs().ultimo(),
            QString("O contrato está sendo alterado: grave ou cancele a alteração antes de cancelá-lo."));
        QCOMPARE(volte("SELECT flCancelado FROM contrato WHERE idContrato = 1").toInt(), 0);
    }

    // A refused insert permission leaves the contract on display as it was.
    void incluirRecusadoNaoEsqueceOContrato() {
        // Built by hand instead of with janela(), so that the insert button already carries its
        // tag when the window is first shown.
        auto f = std::make_unique<TfrmCadContrato>();
        TGeral::setTag(f->tbtInclui, 28999999);
        f->show();
        abre(*f, 2);
        // Connected after the contract is open, so a count of zero speaks only of the refused
        // click: the form was not cleared.
        QSignalSpy limpo(f.get(), &TfrmCadContrato::contratoLimpo);
        f->tbtIncluiClick();
        QCOMPARE(f->GetOp(), TOperacao::b);
        QCOMPARE(f->ChaveID(), 2);
        QCOMPARE(f->LoteDoContrato(), 5);
        QCOMPARE(limpo.count(), 0);
    }

    // The first column is the index in the search combo. Names match from their beginning and
    // regardless of case: "jo" finds JOÃO DA SILVA, while "SILVA", in the middle of the same name,
    // finds nothing.
    void buscas_data() {
        QTest::addColumn<int>("coluna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QList<int>>("esperado");
        QTest::newRow("número") << 0 << "2" << QList<int>{2};
        QTest::newRow("nome começa") << 1 << "jo" << QList<int>{1};
        QTest::newRow("nome só contido") << 1 << "SILVA" << QList<int>{};
        QTest::newRow("cpf começa") << 2 << "111" << QList<int>{2};
        QTest::newRow("rg") << 3 << "45" << QList<int>{3};
    }
    void buscas() {
        QFETCH(int, coluna);
        QFETCH(QString, texto);
        QFETCH(QList<int>, esperado);
        auto f = janela();
        // Before any search the window lists every contract, so the filtered result below is known
        // to come from the search.
        QCOMPARE(f->QRY.RecordCount(), volte("SELECT COUNT(*) FROM contrato").toInt());
        QCOMPARE(f->QRY.FieldByName("idContrato").AsInteger(),
                 volte("SELECT MAX(idContrato) FROM contrato").toInt()); // newest first
        f->cmbLocalizaPor->setCurrentIndex(coluna);
        f->EdtTextoLocaliza->setText(texto);
        f->btnLocalizaClick();
        QList<int> achados;
        for (int i = 0; i < f->QRY.RecordCount(); ++i)
            achados << f->QRY.valor(i, f->QRY.indiceCampo("idContrato")).toInt();
        QCOMPARE(achados, esperado);
    }

    void buscaNumericaComLetras() {
        auto f = janela();
        f->cmbLocalizaPor->setCurrentIndex(0);
        f->EdtTextoLocaliza->setText("12a");
        f->btnLocalizaClick();
        QCOMPARE(msgs().ultimo(), TfrmCadContrato::NumeroInvalido());
        // The refused search leaves the full list in place instead of emptying it.
        QCOMPARE(f->QRY.RecordCount(), volte("SELECT COUNT(*) FROM contrato").toInt());
    }

    // Distinct column names; a Null entry count shows 1 and a save (of any change) stores 1; dates of
    // a previous contract do not linger.
    void colunasEContagemDeEntrada() {
        auto f = janela();
        QStringList nomes;
        for (const QString &c : f->QRY.Campos())
            nomes << c.toLower();
        nomes.sort();
        // removeDuplicates() returns how many names it took out, so zero means that none repeats.
        // The names are lowered first so that two differing only in case count as the same.
        QCOMPARE(nomes.removeDuplicates(), 0);
        abre(*f, 1);
        QCOMPARE(f->edtNascimento->text(), QString("14/05/1980"));
        abre(*f, 3);
        // The mask may leave its separators in an empty field, so only the digits are compared.
        // Contract 1 was opened just before with 14/05/1980, the date that must not remain.
        QVERIFY(Geral->RetornaNumeros(f->edtNascimento->text()).isEmpty());
        QCOMPARE(f->edtQtdeParcelasEntrada->Valor(), 1);
        naModal([](QWidget *m) {
            if (auto *b = formDe<TfrmMensagens>(m))
                b->setModalResult(ModalResult::mrCancel);
        });
        f->tbtAlteraClick();
        f->edtEmail->setText("outro@exemplo.com.br");
        grava(*f);
        QCOMPARE(f->GetOp(), TOperacao::b);
        QCOMPARE(volte("SELECT qtdParcelasEntrada FROM contrato WHERE idContrato = 3").toInt(), 1);
    }

    // An older contract without a down payment and without its count shows 0 and is saved again.
    void contratoAntigoSemEntradaNemContagem() {
        amb->script("dbVarzelonte", "UPDATE contrato SET vlEntrada = 0, qtdParcelasEntrada = NULL, "
                                    "dtVencimentoEntrada = NULL WHERE idContrato = 1");
        auto f = janela();
        abre(*f, 1);
        // Contrast with contract 3, whose missing count shows as 1. Here there is no down payment,
        // and a 1 would have the save refused with "a quantidade de parcelas da entrada deve ser
        // 0", leaving the contract impossible to change.
        QCOMPARE(f->edtQtdeParcelasEntrada->Valor(), 0);
        f->tbtAlteraClick();
        f->edtEmail->setText("novo@exemplo.com.br");
        grava(*f);
        QCOMPARE(f->GetOp(), TOperacao::b);
        QCOMPARE(volte("SELECT dsEmail FROM contrato WHERE idContrato = 1").toString(),
                 QString("novo@exemplo.com.br"));
    }

    // Invoice rows are never deleted: a contract with any, even only deleted ones, is kept whole.
    void exclusaoComFaturasEhRecusada_data() {
        // In the first column -1 means that no invoice is inserted; 0 and 1 are the value of the
        // deleted flag. In the second, 1 is a completed deletion and -1 a refusal.
        QTest::addColumn<int>("flDeletado");
        QTest::addColumn<int>("retorno");
        QTest::newRow("sem faturas") << -1 << 1;
        QTest::newRow("fatura em aberto") << 0 << -1;
        QTest::newRow("só fatura excluída") << 1 << -1;
    }
    void exclusaoComFaturasEhRecusada() {
        QFETCH(int, flDeletado);
        QFETCH(int, retorno);
        // Inserted by plain SQL, which is why the lot is marked as sold by hand: the last check
        // needs that flag set to see whether the deletion frees it.
        amb->script(
            "dbVarzelonte",
            "INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, "
            "dtPrimeiroVencimento, idLogradouro, vlEntrada) VALUES (950, 'X', '2026-01-01', 2, 1, 100, "
            "'2026-02-01', 5, 0); UPDATE lote SET flVendido = 1 WHERE idLote = 2");
        if (flDeletado >= 0)
            amb->script(
                "dbVarzelonte",
                QString("INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
                        "dtVencimento, flDeletado) VALUES (950, 2, '02/2026', '1/1', 100, '2026-02-01', %1)")
                    .arg(flDeletado));
        // The procedure is called directly, without the window, so the refusal is shown to be the
        // database's own rule and not one of the form.
        TProcedimento sp(&con(), "SPDtbgContrato");
        sp.set("@idContrato", 950);
        sp.ExecProc();
        QCOMPARE(sp.get("@Retorno").toInt(), retorno);
        QCOMPARE(volte("SELECT COUNT(*) FROM contrato WHERE idContrato = 950").toInt(), retorno < 0 ? 1 : 0);
        QCOMPARE(volte("SELECT COUNT(*) FROM fatura WHERE idContrato = 950").toInt(),
                 flDeletado >= 0 ? 1 : 0);
        // The sold flag must agree with the contract's fate: still 1 when the deletion is refused,
        // 0 when the contract is gone.
        QCOMPARE(vendido(2), retorno < 0 ? 1 : 0);
    }

    // The picker of buyer 2's marital status changes only its own combo; cancelling changes nothing;
    // no pick list is left behind.
    void seletores() {
        auto f = janela();
        preencheNovo(*f);
        naModal([](QWidget *m) {
            auto *p = formDe<TfrmMontaListBox>(m);
            QVERIFY(p);
            QCOMPARE(p->lblTitulo->text(), QString("SELECIONE UM ESTADO CIVIL"));
            const QList<QListWidgetItem *> it = p->lsbLista->findItems("CASADO(A)", Qt::MatchExactly);
            QCOMPARE(it.size(), 1);
            p->lsbLista->setCurrentItem(it.first());
            p->btnCOnfirmaClick();
        });
        f->btnEstadoCivil2Click();
        QCOMPARE(f->cmbEstadoCivil2->currentText(), QString("CASADO(A)"));
        // Both buyers have a marital status combo filled from the same choices; the first buyer's
        // must remain on its heading when the second buyer's is picked.
        QCOMPARE(f->cbEstadoCivil->currentIndex(), 0);
        naModal([](QWidget *m) {
            if (auto *p = formDe<TfrmMontaListBox>(m))
                p->setModalResult(ModalResult::mrCancel);
        });
        f->btnProfissaoClick();
        QCOMPARE(f->cbProfissao->currentIndex(), 0);
        // Both pickers, the confirmed and the cancelled one, must be destroyed by now; otherwise
        // each click would leave one more hidden child in the window.
        QCOMPARE(f->findChildren<TfrmMontaListBox *>().size(), 0);
        QCOMPARE(f->cbProfissao->view()->minimumWidth(), 200);
    }

    void abasParaOutrasPartes() {
        auto f = janela();
        // Tabs are found by position, so their number and order matter to code that uses an index.
        // count() includes hidden tabs, so hiding the detail pages during an insert does not shift
        // the others.
        QCOMPARE(f->pgcDados->count(), 4);
        QCOMPARE(f->pgcDados->tabText(1), QString("Faturamento"));
        QCOMPARE(f->pgcDados->widget(3), f->tbsIPTU);
        preencheNovo(*f);
        QVERIFY(!f->pgcDados->isTabVisible(1)); // detail tabs hidden while inserting
    }
};

VZ_TEST_MAIN(TstContrato)
#include "tst_contrato.moc"

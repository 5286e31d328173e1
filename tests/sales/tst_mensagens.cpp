// Contract messages (board, card, new-message dialog) and the contract finder, over the demo
// database and real windows.

#include "Consulta.h"
#include "Fixtures.h"
#include "ModalTeste.h"
#include "ModeloConsulta.h"
#include "ufrmIncluirMensagem.h"
#include "ufrmItemMensagem.h"
#include "ufrmLocalizaContrato.h"
#include "ufrmMensagens.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// Drives the message board and the contract finder as a user would, then compares what the widgets
// show with the rows left in tbgMensagem. The private helpers read through the environment in amb,
// which init() builds and cleanup() destroys around each test, so changes made by one test do not
// reach the next. Answers to questions are queued with responde() before the click that asks them.
// Modal windows are driven by a callback handed to naModal() before the call that opens them,
// because that call returns only once the window closes.
class TstMensagens : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    // The references returned here and by msgs() point into amb, so they are usable only between
    // init() and cleanup().
    TConexaoBD &con() { return amb->dm().ADOConnectionVarzelonte; }
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }

    // toInt() turns a value that is not a number into 0, so an expected 0 is weaker evidence than
    // an expected count above zero.
    int conta(const QString &sql) { return amb->primeiroValor(sql).toInt(); }
    // Keeps the order of Cartoes(), so comparing the result checks the sort order as well as which
    // messages are present.
    QStringList titulos(const TfrmMensagens &b) {
        QStringList r;
        for (TfrmItemMensagem *c : b.Cartoes())
            r << c->lblTitulo->text();
        return r;
    }
    // Builds the cards directly, without showing the window. Calling it again on the same board
    // replaces the cards of the previous contract.
    void quadro(TfrmMensagens &b, int contrato) {
        b.idContrato = contrato;
        b.MontaMensagens();
    }

private slots:
    // QtTest runs this before each test function and before each data row. The user id and the
    // fixed clock set here are the author and timestamp that novaMensagem() later expects in the
    // saved row.
    void init() {
        amb = std::make_unique<TAmbienteTeste>(true);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    }
    // Boards and finders are locals of the test functions, so they are already destroyed when the
    // environment goes away.
    void cleanup() { amb.reset(); }

    // ---- Board

    void listaAtivasMaisAntigasPrimeiro() {
        TfrmMensagens b;
        quadro(b, 3);
        QVERIFY(b.TemMensagens());
        // Contract 3 owns three rows, as desativarTodas() counts, but only two are active, so the
        // inactive one must not get a card.
        QCOMPARE(titulos(b), (QStringList{"Endereço de cobrança", "Renegociação"}));
        TfrmItemMensagem *c = b.Cartoes().first();
        QCOMPARE(c->lblDtCadastro->text(), QString("21/06/2025"));
        QCOMPARE(c->lblUsuarioCadastro->text(), QString("Usuário de Demonstração"));
        QCOMPARE(c->lblDesativar->text(), QString("Desativar mensagem"));

        // Contract 1 starts without messages. Reusing the same board also shows that the two cards
        // of contract 3 are dropped.
        quadro(b, 1);
        QVERIFY(!b.TemMensagens());
        QVERIFY(b.Cartoes().isEmpty());
    }

    // Same time: key order. Author without user row: listed once with the neutral text.
    // Database text is never rich text.
    void autorAusenteMesmoHorarioETextoSimples() {
        // Key 20 is inserted before key 11 with the same time, so insertion order would give B, A
        // while key order gives A, B. Key 15 lies between them but is dated one day earlier, so it
        // comes first. User 777 is the author without a user row.
        amb->script("dbVarzelonte",
                    "INSERT INTO tbgMensagem (idMensagem, dsTitulo, dsMensagem, flAtiva, dtCadastro, "
                    "idUsuarioCadastro, idContrato) VALUES "
                    "(20, 'B', '<b>negrito</b>', 1, '2025-01-01 08:00:00', 1, 1), "
                    "(11, 'A', 'x', 1, '2025-01-01 08:00:00', 1, 1), "
                    "(15, 'Sem autor', 'y', 1, '2024-12-31 08:00:00', 777, 1)");
        TfrmMensagens b;
        quadro(b, 1);
        QCOMPARE(titulos(b), (QStringList{"Sem autor", "A", "B"}));
        QCOMPARE(b.Cartoes().at(0)->lblUsuarioCadastro->text(), TfrmMensagens::AutorDesconhecido());
        TfrmItemMensagem *rico = b.Cartoes().at(2);
        // A QLabel left on its automatic format would render the tags as bold, while text() would
        // still return the raw string. The format therefore has to be checked apart from the text.
        QCOMPARE(rico->lblMensagem->textFormat(), Qt::PlainText);
        QCOMPARE(rico->lblTitulo->textFormat(), Qt::PlainText);
        QCOMPARE(rico->lblUsuarioCadastro->textFormat(), Qt::PlainText);
        QCOMPARE(rico->lblMensagem->text(), QString("<b>negrito</b>"));
    }

    void cartaoTemAAlturaDoTexto() {
        // Eight characters repeated 120 times give 960, enough to wrap over many lines on a board
        // 420 pixels wide. Message 2 is the second card; the first keeps its short text for
        // comparison.
        amb->script("dbVarzelonte", "UPDATE tbgMensagem SET dsMensagem = '" +
                                        QString("palavra ").repeated(120) + "' WHERE idMensagem = 2");
        TfrmMensagens b;
        // MontaMensagens() is not called here: showing the board has to build the cards by itself.
        // The events are then processed so that the layout has settled before heights are read.
        b.idContrato = 3;
        b.resize(420, 500);
        b.show();
        QCoreApplication::processEvents();
        const QList<TfrmItemMensagem *> c = b.Cartoes();
        QCOMPARE(c.size(), 2);
        // heightForWidth() is the height the wrapped text needs at the label's real width, so a
        // smaller label would cut off lines.
        QVERIFY(c.at(1)->lblMensagem->height() >=
                c.at(1)->lblMensagem->heightForWidth(c.at(1)->lblMensagem->width()));
        QVERIFY(c.at(1)->height() > c.at(0)->height());
        // QRect::bottom() is the last row inside the card, so cards that merely touch pass and
        // overlapping ones fail.
        QVERIFY(c.at(0)->geometry().bottom() < c.at(1)->geometry().top());
    }

    // The card's own click asks for the rebuild; the card survives its handler and goes after it.
    void desativarUmaNaoApagaOCartaoDentroDoClique() {
        TfrmMensagens b;
        quadro(b, 3);
        // QPointer turns null when the card is destroyed, which lets the test tell a living card
        // from a deleted one without touching freed memory.
        QPointer<TfrmItemMensagem> primeiro = b.Cartoes().first();
        msgs().responde(Resultado::Sim);
        QTest::mouseClick(primeiro->lblDesativar, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), QString("Deseja desativar essa mensagem?"));
        QVERIFY(primeiro); // still alive right after its own click
        QCOMPARE(conta("SELECT flAtiva FROM tbgMensagem WHERE idMensagem = 1"), 0);
        // The first call lets the requested rebuild run. processEvents() does not reliably deliver
        // deferred deletions, so they are sent explicitly before the pointer is expected to be
        // null.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!primeiro);
        QCOMPARE(titulos(b), QStringList{"Renegociação"});

        // Answering No must leave both the card and its row alone: of the two active messages, one
        // was deactivated above, so one remains.
        msgs().responde(Resultado::Nao);
        QTest::mouseClick(b.Cartoes().first()->lblDesativar, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(titulos(b), QStringList{"Renegociação"});
        QCOMPARE(conta("SELECT COUNT(*) FROM tbgMensagem WHERE idContrato = 3 AND flAtiva = 1"), 1);
    }

    void desativarTodas() {
        TfrmMensagens b;
        quadro(b, 3);
        // No comes first, while there are still two cards to lose; the same button is then pressed
        // again with Yes.
        msgs().responde(Resultado::Nao);
        b.btnDesativarTodasClick();
        QCOMPARE(b.Cartoes().size(), 2);
        msgs().responde(Resultado::Sim);
        b.btnDesativarTodasClick();
        QCOMPARE(msgs().ultimo(), QString("Deseja realmente desativar todas as mensagens?"));
        QVERIFY(b.Cartoes().isEmpty());
        QCOMPARE(conta("SELECT COUNT(*) FROM tbgMensagem WHERE idContrato = 3 AND flAtiva = 1"), 0);
        QCOMPARE(conta("SELECT COUNT(*) FROM tbgMensagem WHERE idContrato = 3"), 3); // never deleted
    }

    void novaMensagem() {
        TfrmMensagens b;
        quadro(b, 1);
        // Empty title, then empty text are refused; blanks count as a title; OK writes it.
        QStringList vistas;
        // The callback runs while the dialog is open. A failing QVERIFY inside it leaves only the
        // lambda, so the texts seen are collected in vistas and compared after the dialog has
        // closed.
        naModal([&](QWidget *m) {
            auto *d = formDe<TfrmIncluirMensagem>(m);
            QVERIFY(d);
            QCOMPARE(d->edtTitulo->maxLength(), 100);
            d->btnOKClick();
            vistas << msgs().ultimo();
            // Three blanks get past the title check, so the next refusal is about the text. The
            // blanks are stored untrimmed, as the card title shows below.
            d->edtTitulo->setText("   ");
            d->btnOKClick();
            vistas << msgs().ultimo();
            d->mmoMensagem->setPlainText("Ligar para o cliente.");
            d->btnOKClick();
        });
        b.btnNovaMensagemClick();
        QCOMPARE(vistas, (QStringList{"Digite o título da mensagem.", "Digite a mensagem."}));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QCOMPARE(titulos(b), QStringList{"   "});
        TConsulta q(&con(), "SELECT dsMensagem, flAtiva, dtCadastro, idUsuarioCadastro FROM tbgMensagem "
                            "WHERE idContrato = 1");
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName("dsMensagem").AsString(), QString("Ligar para o cliente."));
        QCOMPARE(q.FieldByName("flAtiva").AsInteger(), 1);
        // This is the clock value fixed in init(), so the timestamp does not depend on when the
        // test runs.
        QCOMPARE(q.FieldByName("dtCadastro").AsString(), QString("2026-03-04 10:20:30"));
        QCOMPARE(q.FieldByName("idUsuarioCadastro").AsInteger(), 1);
    }

    // The connection is lost before OK: nothing is saved, the user is told so once it is back, and the
    // dialog stays with the title and text typed; OK again writes them.
    void novaMensagemConexaoPerdidaMantemOTexto() {
        TfrmMensagens b;
        quadro(b, 1);
        QStringList digitado;
        bool aberta = false;
        naModal([&](QWidget *m) {
            auto *d = formDe<TfrmIncluirMensagem>(m);
            QVERIFY(d);
            d->edtTitulo->setText("Retorno");
            d->mmoMensagem->setPlainText("Ligar às 14h.");
            // The connection drops after the typing and before OK, so the failure falls on the
            // save itself.
            amb->perdeConexao(con());
            d->btnOKClick();
            aberta = m->isVisible();
            digitado = QStringList{d->edtTitulo->text(), d->mmoMensagem->toPlainText()};
            QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
            // Counted before the second OK. Without this, a row written by the first attempt could
            // be mistaken for the one written by the retry.
            QCOMPARE(conta("SELECT COUNT(*) FROM tbgMensagem WHERE idContrato = 1"), 0);
            d->btnOKClick();
        });
        b.btnNovaMensagemClick();
        QVERIFY(aberta);
        QCOMPARE(digitado, QStringList({"Retorno", "Ligar às 14h."}));
        QVERIFY(con().Connected());
        // The single message is the notice of the lost connection; the successful retry adds none.
        QCOMPARE(msgs().registros.size(), 1);
        QCOMPARE(titulos(b), QStringList{"Retorno"});
        QCOMPARE(conta("SELECT COUNT(*) FROM tbgMensagem WHERE idContrato = 1"), 1);
    }

    void cancelarNaoGrava() {
        TfrmMensagens b;
        quadro(b, 3);
        naModal([](QWidget *m) {
            auto *d = formDe<TfrmIncluirMensagem>(m);
            QVERIFY(d);
            d->edtTitulo->setText("Título");
            d->mmoMensagem->setPlainText("Texto");
            d->btnCancelarClick();
        });
        b.btnNovaMensagemClick();
        // Counts the whole table, so a row saved under a wrong contract would be noticed too.
        QCOMPARE(conta("SELECT COUNT(*) FROM tbgMensagem"), 3);
        QCOMPARE(b.Cartoes().size(), 2);
    }

    // Runs the board's own stored procedures directly, with a contract and then a message that do
    // not exist. Each must raise EOleException instead of finishing silently.
    void procedimentosRecusamChavesInexistentes() {
        TfrmMensagens b;
        b.idContrato = 999;
        b.SPItbgMensagem.set("@dsTitulo", "t").set("@dsMensagem", "m").set("@idContrato", 999);
        QVERIFY_THROWS_EXCEPTION(EOleException, b.SPItbgMensagem.ExecProc());
        b.SPUtbgMensagem_flAtiva.set("@idMensagem", 999).set("@flAtiva", false);
        QVERIFY_THROWS_EXCEPTION(EOleException, b.SPUtbgMensagem_flAtiva.ExecProc());
    }

    // ---- Finder

    void localiza_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QList<int>>("esperado");
        QTest::newRow("contrato") << 0 << " 2 " << QList<int>{2};
        QTest::newRow("nome contém, sem caixa nem acento") << 1 << "souza" << QList<int>{2};
        QTest::newRow("nome com acento") << 1 << "joao" << QList<int>{1};
        QTest::newRow("nome, ordem por nome") << 1 << "a" << QList<int>{3, 551, 1, 552, 2, 4};
        QTest::newRow("cpf contém") << 2 << "82247" << QList<int>{1};
        QTest::newRow("aspas não alteram a consulta") << 1 << "' OR 1=1 --" << QList<int>{};
    }
    void localiza() {
        QFETCH(int, tipo);
        QFETCH(QString, texto);
        QFETCH(QList<int>, esperado);
        TfrmLocalizaContrato f;
        f.show();
        f.cmbLocalizaPor->setCurrentIndex(tipo);
        f.EdtLocaliza->setText(texto);
        QVERIFY(f.Montaqry());
        QList<int> achados;
        for (int i = 0; i < f.qry.RecordCount(); ++i)
            achados << f.qry.valor(i, f.qry.indiceCampo("idContrato")).toInt();
        QCOMPARE(achados, esperado);
        // An empty result shows a message and clears the search box. Otherwise the grid offers two
        // columns only, although the query also carries idContrato, and the first row is the one
        // selected.
        if (esperado.isEmpty()) {
            QCOMPARE(msgs().ultimo(), QString("Nenhum Contrato foi localizado!"));
            QVERIFY(f.EdtLocaliza->text().isEmpty());
        } else {
            QCOMPARE(f.DTS->colunas().size(), 2);
            QCOMPARE(f.DTS->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Cliente"));
            QCOMPARE(f.DTS->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("CPF"));
            QCOMPARE(f.idContrato(), esperado.first());
        }
    }

    // The search type is left at its initial choice, the contract number, which is why "12a" is
    // refused. Unlike a message title, a search text made of blanks counts as empty.
    void localizaRecusasEEnter() {
        TfrmLocalizaContrato f;
        f.show();
        ativa(&f);
        QVERIFY(f.FocalizaLista);
        f.EdtLocaliza->setFocus();
        f.EdtLocaliza->setText("   ");
        QTest::keyClick(f.EdtLocaliza, Qt::Key_Return);
        QCOMPARE(msgs().ultimo(), QString("Digite a informação a ser pesquisada."));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);

        f.EdtLocaliza->setText("12a");
        QTest::keyClick(f.EdtLocaliza, Qt::Key_Return);
        QCOMPARE(msgs().ultimo(), TfrmLocalizaContrato::NumeroInvalido());
        // The number is rejected before the query is opened. "999" below is a valid number, so it
        // does reach the query and finds nothing.
        QVERIFY(!f.qry.Active());

        f.EdtLocaliza->setText("999");
        QTest::keyClick(f.EdtLocaliza, Qt::Key_Return);
        QCOMPARE(msgs().ultimo(), QString("Nenhum Contrato foi localizado!"));
        QVERIFY(f.EdtLocaliza->text().isEmpty());
        f.dbgDblClick(); // nothing to pick
        QCOMPARE(f.modalResult(), ModalResult::mrNone);
    }

    void escolheOuCancelaModal() {
        TfrmLocalizaContrato f;
        naModal([](QWidget *m) {
            auto *d = formDe<TfrmLocalizaContrato>(m);
            QVERIFY(d);
            ativa(m);
            QVERIFY(m->windowFlags() & Qt::WindowStaysOnTopHint);
            QCOMPARE(QApplication::focusWidget(), d->EdtLocaliza);
            d->cmbLocalizaPor->setCurrentIndex(1);
            d->EdtLocaliza->setText("silva");
            // The first Enter searches and moves the focus to the grid; the second, sent to the
            // grid, accepts the selected row and closes with mrOk.
            QTest::keyClick(d->EdtLocaliza, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), d->dbg);
            QTest::keyClick(d->dbg, Qt::Key_Return);
            if (m->isVisible())
                d->setModalResult(ModalResult::mrNone + 3); // never hang: a wrong result fails below
        });
        QCOMPARE(f.ShowModal(), ModalResult::mrOk);
        // The chosen contract must still be readable after the window has closed, since the caller
        // asks for it only then.
        QCOMPARE(f.idContrato(), 1);

        TfrmLocalizaContrato g;
        naModal([](QWidget *m) {
            ativa(m);
            // Escape goes to the focused widget, as a real key press would, and to the window
            // itself when nothing has the focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m, Qt::Key_Escape);
            if (m->isVisible())
                formDe<TfrmLocalizaContrato>(m)->setModalResult(ModalResult::mrNone + 3);
        });
        QCOMPARE(g.ShowModal(), ModalResult::mrCancel);
    }
};

VZ_TEST_MAIN(TstMensagens)
#include "tst_mensagens.moc"

// The payment procedures on both servers (embedded and PostgreSQL): payment, documents, links, settlement of
// one invoice (never twice) and removal of a payment with what hangs on it.

#include "Consulta.h"
#include "DoisServidores.h"
#include "Erros.h"
#include "Procedimento.h"

#include <QScopeGuard>
#include <QTest>

// Drives the payment procedures through the data layer on whichever server the current global data
// row selects, and reads the tables back to check what was stored. initTestCase() fills both
// servers once with the block, lot, street and contract that the invoices need, and init() brings
// invoices and payments back to the same start before each test. The tests then go through proc(),
// baixa() and conta(), which ask con() for the connection, so one test body serves both servers. A
// call that must fail is checked twice: by the exception it raises and by the rows it must not
// have left.
class TstPagamentos : public QObject {
    Q_OBJECT
    TDoisServidores m_servidores;
    // The connection stays owned by m_servidores; callers borrow it. It is asked for on every call
    // and not stored, because the server under test changes from one global row to the next.
    TConexaoBD *con() { return &m_servidores.conexao(); }

    // The argument is pasted straight after FROM, so it may carry its own WHERE, as in "fatura
    // WHERE dtPago IS NOT NULL". It takes SQL text and not values, so pass it only text written in
    // the tests.
    int conta(const QString &sql) {
        TConsulta q(con(), "SELECT COUNT(*) AS n FROM " + sql);
        q.Open();
        return q.FieldByName("n").AsInteger();
    }

    // Sets the parameters in the hash's order, which is arbitrary, so no procedure may depend on
    // the order in which they arrive. With no output name the result is an invalid QVariant. An
    // exception from the call goes through to the test, which either catches it or expects it.
    QVariant proc(const QString &nome, const QVariantHash &params, const QString &saida = QString()) {
        TProcedimento p(con(), nome);
        for (auto it = params.begin(); it != params.end(); ++it)
            p.set(it.key(), it.value());
        p.ExecProc();
        return saida.isEmpty() ? QVariant() : p.get(saida);
    }

    // Settles an invoice with fixed extras: fine 2,00, interest 1,00, IGPM 0,50 and expenses
    // 15,45, which add up to 18,95. On an invoice of 100,00 that makes 118,95, the amount
    // pagamentoDocumentoVinculoEBaixa pays. The "dbo." prefix and the ";1" suffix also exercise
    // that form of the procedure's name on both servers.
    void baixa(int idFatura, const QVariant &vlPago) {
        proc("dbo.SPUBaixaFatura2;1", {{"@idFatura", idFatura},
                                       {"@vlPago", vlPago},
                                       {"@idUsuarioBaixa", 1},
                                       {"@dtPago", QDate(2025, 4, 1)},
                                       {"@idFilialBaixa", 1},
                                       {"@vlDesconto", 0},
                                       {"@vlMulta", QVariant::fromValue(Dinheiro::centavos(200))},
                                       {"@vlJuros", QVariant::fromValue(Dinheiro::centavos(100))},
                                       {"@vlIGPM", QVariant::fromValue(Dinheiro::centavos(50))},
                                       {"@vlDespesa", QVariant::fromValue(Dinheiro::centavos(1545))}});
    }

private slots:
    // Rows added here are global: Qt Test repeats each test function for each of them, on top of
    // the function's own data rows.
    void initTestCase_data() { TDoisServidores::dadosGlobais(); }

    // Runs once for the whole class, not once per global row, so it has to prepare both servers
    // itself. A failure to create them ends here with its message instead of as an unexplained
    // error in every test.
    void initTestCase() {
        try {
            m_servidores.cria();
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        // The clock stands on the day baixa() passes as @dtPago. Its time of day comes back as the
        // payment's dtPagamento, so changing it here changes what pagamentoDocumentoVinculoEBaixa
        // must expect.
        m_servidores.local().fixaRelogio(QDateTime(QDate(2025, 4, 1), QTime(9, 30)));
        // The server is named explicitly here, unlike in con(), so that the same rows exist on
        // both before the first test. The block comes before the lot, and the lot and the street
        // before the contract, because each later row refers to the earlier ones by number.
        for (const bool postgresql : {false, true}) {
            TConexaoBD *c = &m_servidores.conexao(postgresql);
            c->Executar("INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A')");
            c->Executar("INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (1, '1', 1)");
            c->Executar("INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua A')");
            // Three instalments of 100, the first due on 2025-03-01: the three invoices that
            // init() inserts are this contract's.
            c->Executar(
                "INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, "
                "dtPrimeiroVencimento, idLogradouro) VALUES (1, 'ANA', '2025-01-01', 1, 3, 100, "
                "'2025-03-01', 1)");
        }
    }

    // Runs before every test and every data row. Links and documents are deleted before the
    // payments they point to. The contract and what it refers to are left alone, since
    // initTestCase() inserts them only once.
    void init() {
        con()->Executar("DELETE FROM finFaturaPagamento");
        con()->Executar("DELETE FROM finPagamentoDoc");
        con()->Executar("DELETE FROM finPagamento");
        con()->Executar("DELETE FROM fatura");
        // Invoices 1 and 2 are open and invoice 3 is marked as deleted. No dtPago is given, so
        // counting the invoices with a dtPago gives 0 at the start of each test.
        con()->Executar(
            "INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
            "dtVencimento, flDeletado) VALUES (1, 1, 2, '03/2025', '1/3', 100, '2025-03-01', 0), "
            "(2, 1, 2, '04/2025', '2/3', 100, '2025-04-01', 0), "
            "(3, 1, 2, '05/2025', '3/3', 100, '2025-05-01', 1)");
    }

    // The other tests pay with type 1 but no statement in this class inserts it, so it must
    // already be there when the database is created.
    void tipoUmSemeado() {
        QCOMPARE(conta("finTipoPagamento WHERE idTipoPagamento = 1 AND flDesativado = 0"), 1);
    }

    // The whole path of one payment, in one transaction: the payment, its document, its link to
    // the invoice and the settlement. The number returned by the first call ties the next two
    // together.
    void pagamentoDocumentoVinculoEBaixa() {
        con()->BeginTrans();
        const int pg =
            proc("SPIfinPagamento",
                 {{"@idUsuario", 7}, {"@vlPagamento", QVariant::fromValue(Dinheiro::centavos(11895))}},
                 "@idPagamento")
                .toInt();
        QVERIFY(pg > 0);
        QVERIFY(proc("SPIfinPagamentoDoc",
                     {{"@idPagamento", pg},
                      {"@vlPagamento", QVariant::fromValue(Dinheiro::centavos(11895))},
                      {"@idTipoPagamento", 1},
                      {"@dsObservacao", VarNull()}},
                     "@idPagamentoDoc")
                    .toInt() > 0);
        // The link has to come before the settlement: SPIfinFaturaPagamento refuses an invoice
        // that is not open, and baixa() closes it.
        QVERIFY(proc("SPIfinFaturaPagamento", {{"@idPagamento", pg}, {"@idFatura", 1}}, "@idFaturaPagemento")
                    .toInt() > 0);
        baixa(1, QVariant::fromValue(Dinheiro::centavos(11895)));
        con()->CommitTrans();

        TConsulta f(con(), "SELECT * FROM fatura WHERE idFatura = 1");
        f.Open();
        QCOMPARE(f.FieldByName("vlPago").AsDinheiro().formatado(), QString("118,95"));
        // dtPago is the date passed by the caller and so reads back at midnight, while dtPagamento
        // below is taken from the clock and keeps 09:30.
        QCOMPARE(f.FieldByName("dtPago").AsString(), QString("2025-04-01 00:00:00"));
        QCOMPARE(f.FieldByName("vlMulta").AsDinheiro().formatado(), QString("2,00"));
        QCOMPARE(f.FieldByName("vlJuros").AsDinheiro().formatado(), QString("1,00"));
        QCOMPARE(f.FieldByName("vlIGPM").AsDinheiro().formatado(), QString("0,50"));
        // The parameter is @vlDespesa but the column is vlDespesas.
        QCOMPARE(f.FieldByName("vlDespesas").AsDinheiro().formatado(), QString("15,45"));
        QCOMPARE(f.FieldByName("vlDesconto").AsDinheiro().formatado(), QString("0,00"));
        QCOMPARE(f.FieldByName("idUsuarioBaixa").AsInteger(), 1);
        TConsulta p(con(), "SELECT idUsuario, vlPagamento, dtPagamento FROM finPagamento");
        p.Open();
        // The payment was made by user 7 and the settlement by user 1, so a mix-up between the two
        // procedures would show.
        QCOMPARE(p.FieldByName("idUsuario").AsInteger(), 7);
        QCOMPARE(p.FieldByName("dtPagamento").AsString(), QString("2025-04-01 09:30:00"));
    }

    // An invoice that is not open is refused, and the caller's transaction leaves nothing behind.
    void baixaSoDeFaturaAberta_data() {
        QTest::addColumn<int>("idFatura");
        QTest::addColumn<bool>("jaPaga");
        // Invoice 1 is open after init(), so the test must settle it first. Invoice 3 is the
        // deleted one, and 99 was never inserted.
        QTest::newRow("paga antes") << 1 << true;
        QTest::newRow("excluida") << 3 << false;
        QTest::newRow("inexistente") << 99 << false;
    }
    // Does valid work on invoice 2, then tries to link and to settle the row's invoice, and
    // finally rolls back. Both attempts must give the same reason, and the rollback must take the
    // valid work back too.
    void baixaSoDeFaturaAberta() {
        QFETCH(int, idFatura);
        QFETCH(bool, jaPaga);
        if (jaPaga)
            baixa(1, 100.0);
        // Counted after the settlement above and before the transaction, so it is 1 in the "paga
        // antes" row and 0 in the others. The final count must return to this number.
        const int pagas = conta("fatura WHERE dtPago IS NOT NULL");
        con()->BeginTrans();
        const int pg =
            proc("SPIfinPagamento", {{"@idUsuario", 7}, {"@vlPagamento", 100.0}}, "@idPagamento").toInt();
        // Invoice 2 is linked and settled properly first, so that the rollback has real writes to
        // undo.
        proc("SPIfinFaturaPagamento", {{"@idPagamento", pg}, {"@idFatura", 2}});
        baixa(2, 100.0);
        // Neither the link to a payment nor the settlement takes an invoice that is not open.
        QString erroVinculo, erro;
        // Each call has its own try so that the second is still made after the first has failed.
        // On PostgreSQL an error normally blocks the rest of the transaction, so the settlement
        // can give its own reason only if the failed link was undone by itself.
        try {
            proc("SPIfinFaturaPagamento", {{"@idPagamento", pg}, {"@idFatura", idFatura}});
        } catch (const EOleException &e) {
            erroVinculo = e.Message();
        }
        try {
            baixa(idFatura, 100.0);
        } catch (const EOleException &e) {
            erro = e.Message();
        }
        // The rollback comes before the checks because a failing check returns from the test at
        // once and would leave the transaction open for the next one.
        con()->RollbackTrans();
        QVERIFY2(erroVinculo.contains("não está em aberto"), qPrintable(erroVinculo));
        QVERIFY2(erro.contains("não está em aberto"), qPrintable(erro));
        QCOMPARE(conta("fatura WHERE dtPago IS NOT NULL"), pagas);
        QCOMPARE(conta("finPagamento"), 0);
        QCOMPARE(conta("finFaturaPagamento"), 0);
    }

    void valoresRecusados_data() {
        // Each row breaks one rule: a zero payment, a payment type that does not exist, a
        // settlement with no @dtPago at all, and a negative fine.
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QVariantHash>("params");
        QTest::newRow("pagamento zero")
            << "SPIfinPagamento" << QVariantHash{{"@idUsuario", 1}, {"@vlPagamento", 0}};
        QTest::newRow("tipo inexistente")
            << "SPIfinPagamentoDoc"
            << QVariantHash{{"@idPagamento", 1}, {"@vlPagamento", 10}, {"@idTipoPagamento", 77}};
        QTest::newRow("baixa sem data")
            << "SPUBaixaFatura2"
            << QVariantHash{
                   {"@idFatura", 2}, {"@vlPago", 100}, {"@idUsuarioBaixa", 1}, {"@idFilialBaixa", 1}};
        QTest::newRow("multa negativa")
            << "SPUBaixaFatura2" << QVariantHash{{"@idFatura", 2},       {"@vlPago", 100},
                                                 {"@idUsuarioBaixa", 1}, {"@dtPago", QDate(2025, 4, 1)},
                                                 {"@idFilialBaixa", 1},  {"@vlMulta", -1}};
    }
    void valoresRecusados() {
        QFETCH(QString, nome);
        QFETCH(QVariantHash, params);
        proc("SPIfinPagamento", {{"@idUsuario", 1}, {"@vlPagamento", 10}}); // payment 1 for the document
        // Only the type of the exception matters here, not its text.
        QVERIFY_THROWS_EXCEPTION(EOleException, proc(nome, params));
        // finPagamento is not counted, since the payment inserted above is meant to stay.
        QCOMPARE(conta("finPagamentoDoc"), 0);
        QCOMPARE(conta("fatura WHERE dtPago IS NOT NULL"), 0);
    }

    // A payment that still settles an invoice is kept (0): removing it would leave that invoice paid by
    // nothing. Once its last link is gone it goes with its documents (1); a payment that no longer
    // exists is an error, never a success that did nothing.
    void excluiPagamentoSoSemFaturas() {
        const int pg =
            proc("SPIfinPagamento", {{"@idUsuario", 1}, {"@vlPagamento", 200}}, "@idPagamento").toInt();
        // A second payment with a document of its own, which must survive when the first one is
        // removed.
        const int outro =
            proc("SPIfinPagamento", {{"@idUsuario", 1}, {"@vlPagamento", 5}}, "@idPagamento").toInt();
        proc("SPIfinPagamentoDoc", {{"@idPagamento", pg}, {"@vlPagamento", 150}, {"@idTipoPagamento", 1}});
        proc("SPIfinPagamentoDoc", {{"@idPagamento", pg}, {"@vlPagamento", 50}, {"@idTipoPagamento", 1}});
        proc("SPIfinPagamentoDoc", {{"@idPagamento", outro}, {"@vlPagamento", 5}, {"@idTipoPagamento", 1}});
        proc("SPIfinFaturaPagamento", {{"@idPagamento", pg}, {"@idFatura", 1}});
        proc("SPIfinFaturaPagamento", {{"@idPagamento", pg}, {"@idFatura", 2}});
        QCOMPARE(proc("SPDfinPagamento", {{"@idPagamento", pg}}, "@Retorno").toInt(), 0);
        QCOMPARE(conta("finPagamento"), 2);
        QCOMPARE(conta("finPagamentoDoc"), 3);
        // Links go one at a time: with invoice 2 still linked the answer must stay 0, so the
        // procedure cannot be looking at just one of them.
        con()->Executar(QString("DELETE FROM finFaturaPagamento WHERE idFatura = 1"));
        QCOMPARE(proc("SPDfinPagamento", {{"@idPagamento", pg}}, "@Retorno").toInt(), 0);
        con()->Executar(QString("DELETE FROM finFaturaPagamento WHERE idFatura = 2"));
        QCOMPARE(proc("SPDfinPagamento", {{"@idPagamento", pg}}, "@Retorno").toInt(), 1);
        // Of two payments and three documents, the first payment takes its own two documents with
        // it, which leaves one of each.
        QCOMPARE(conta("finPagamento"), 1);
        QCOMPARE(conta("finPagamentoDoc"), 1);
        QVERIFY_THROWS_EXCEPTION(EOleException, proc("SPDfinPagamento", {{"@idPagamento", pg}}));
    }

    // Amounts up to the largest a user may type are stored to the cent on both servers; one cent more
    // is refused with its reason before anything is written, whatever form the caller gives it in,
    // and a statement of the program's own is refused the same way.
    void valoresAteOMaximo_data() {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("gravado"); // empty: refused
        // Builds the value from whole cents, so the amount under test never passes through a
        // double.
        const auto d = [](qint64 c) { return QVariant::fromValue(Dinheiro::centavos(c)); };
        QTest::newRow("um centavo") << d(1) << "0,01";
        QTest::newRow("quinze dígitos") << d(123456789012345) << "1.234.567.890.123,45";
        // The limit is 999999999999999 cents. The row "um centavo acima" adds one to it and must
        // be refused.
        QTest::newRow("o máximo") << d(Dinheiro::MaximoCentavos) << "9.999.999.999.999,99";
        QTest::newRow("o máximo em texto") << QVariant("9999999999999,99") << "9.999.999.999.999,99";
        QTest::newRow("um centavo acima") << d(Dinheiro::MaximoCentavos + 1) << "";
        // The same excess as a double and, in the next row, as text with thousands separators: the
        // limit must hold before and after conversion.
        QTest::newRow("acima, em reais") << QVariant(10000000000000.0) << "";
        QTest::newRow("acima, em texto") << QVariant("10.000.000.000.000,00") << "";
        // This number of cents is above 2^53 and odd, so a double could not hold it exactly.
        QTest::newRow("dezesseis dígitos") << d(9999999999999999) << "";
    }
    // Runs the same value through a payment and through a settlement, and compares both the
    // message and the stored value. An empty "gravado" means that the value must be refused.
    void valoresAteOMaximo() {
        QFETCH(QVariant, valor);
        QFETCH(QString, gravado);
        const QString recusa =
            "O valor de @vlPagamento passa do máximo aceito (R$ 9.999.999.999.999,99). Nada "
            "foi gravado; corrija o valor e repita a operação.";
        for (const char *nome : {"SPIfinPagamento", "SPUBaixaFatura2"}) {
            const bool pagamento = QByteArray(nome) == "SPIfinPagamento";
            QVariantHash p{{"@idUsuario", 1}, {"@vlPagamento", valor}};
            // The settlement takes the amount as @vlPago and needs an open invoice, so the whole
            // set of parameters is replaced.
            if (!pagamento)
                p = {{"@idFatura", 2},
                     {"@vlPago", valor},
                     {"@idUsuarioBaixa", 1},
                     {"@idFilialBaixa", 1},
                     {"@dtPago", QDate(2025, 4, 1)}};
            QString erro;
            try {
                proc(nome, p);
            } catch (const EOleException &e) {
                erro = e.Message();
            }
            // init() emptied finPagamento, so its only possible row is the one this call wrote.
            const QString sql = pagamento ? "SELECT vlPagamento AS v FROM finPagamento"
                                          : "SELECT vlPago AS v FROM fatura WHERE idFatura = 2";
            TConsulta q(con(), sql);
            q.Open();
            if (gravado.isEmpty()) {
                QCOMPARE(erro, pagamento ? recusa : QString(recusa).replace("@vlPagamento", "@vlPago"));
                // A refused payment leaves no row at all, whereas invoice 2 exists anyway and must
                // still have a null vlPago. The two halves of the condition cover the two
                // procedures.
                QVERIFY(q.IsEmpty() || q.FieldByName("v").IsNull());
            } else {
                QCOMPARE(erro, QString());
                QCOMPARE(q.FieldByName("v").AsDinheiro().formatado(), gravado);
                // The server holds the decimal itself, not a neighbouring binary fraction.
                TConsulta t(con(), QString("SELECT CAST(%1 AS TEXT) AS t FROM %2")
                                       .arg(pagamento ? "vlPagamento" : "vlPago",
                                            pagamento ? "finPagamento" : "fatura WHERE idFatura = 2"));
                t.Open();
                QCOMPARE(*Dinheiro::parse(t.FieldByName("t").AsString()), q.FieldByName("v").AsDinheiro());
            }
        }
        // Only the two refused rows built from cents get here; those given as a double or as text
        // are skipped. The update goes through Executar and not a procedure, to show that the
        // limit also covers plain statements.
        if (valor.metaType() == QMetaType::fromType<Dinheiro>() && gravado.isEmpty())
            QVERIFY_THROWS_EXCEPTION(EOleException,
                                     con()->Executar("UPDATE fatura SET vlFatura = :v WHERE idFatura = 1",
                                                     QVariantHash{{"v", valor}}));
    }

    // The clock is cut to the second on both servers: at 23:59:59.6 it is still the due day, and an
    // invoice due that day owes no fine yet.
    void relogioCortadoNoSegundo() {
        m_servidores.local().fixaRelogio(QDateTime(QDate(2025, 4, 1), QTime(23, 59, 59, 600)));
        // Puts the usual clock back even when a check below fails and returns early.
        // initTestCase() sets it only once, so later tests would otherwise run at 23:59:59.
        const auto volta = qScopeGuard(
            [this] { m_servidores.local().fixaRelogio(QDateTime(QDate(2025, 4, 1), QTime(9, 30))); });
        // Rounding 59.6 seconds up would give midnight of April 2, one day after the due date, and
        // a fine would be owed. The cast to text makes a leftover fraction of a second visible.
        TConsulta q(con(), "SELECT CAST(GETDATE() AS TEXT) AS agora, "
                           "vz_multa_atraso(100.0, '2025-04-01', 2.0) AS multa");
        q.Open();
        QCOMPARE(q.FieldByName("agora").AsString(), QString("2025-04-01 23:59:59"));
        QCOMPARE(q.FieldByName("multa").AsDinheiro(), Dinheiro());
    }

    // A date outside the years a user may type never reaches an invoice (a due date in year 1 gave
    // centuries of interest; one past 9999 was stored as a six-digit year).
    void datasForaDosAnosAceitosRecusadas_data() {
        // The rows sit just outside the limits (1899-12-31 and 2101-01-01) and far outside them
        // (years 1 and 10000), spread over three procedures.
        QTest::addColumn<QString>("procedimento");
        QTest::addColumn<QString>("parametro");
        QTest::addColumn<QDate>("data");
        QTest::newRow("baixa no ano 1") << "SPUBaixaFatura2"
                                        << "@dtPago" << QDate(1, 1, 31);
        QTest::newRow("baixa em 2101") << "SPUBaixaFatura2"
                                       << "@dtPago" << QDate(2101, 1, 1);
        QTest::newRow("vencimento no ano 1") << "SPUfatura_Vencimento"
                                             << "@dtVencimento" << QDate(1, 1, 31);
        QTest::newRow("vencimento em 10000") << "SPUfatura_Vencimento"
                                             << "@dtVencimento" << QDate(10000, 1, 31);
        QTest::newRow("nova fatura em 1899") << "SPIFatura"
                                             << "@dtVencimento" << QDate(1899, 12, 31);
    }
    void datasForaDosAnosAceitosRecusadas() {
        QFETCH(QString, procedimento);
        QFETCH(QString, parametro);
        QFETCH(QDate, data);
        // One set with the parameters of all three procedures, plus the row's date under the row's
        // own parameter name. The loop below passes on just those that the procedure declares,
        // since the set as a whole fits none of them.
        QVariantHash p{{"@idFatura", 1},      {"@vlPago", 100},       {"@idUsuarioBaixa", 1},
                       {"@idFilialBaixa", 1}, {"@vlDesconto", 0},     {"@vlMulta", 0},
                       {"@vlJuros", 0},       {"@vlIGPM", 0},         {"@vlDespesa", 0},
                       {"@idContrato", 1},    {"@cdReferencia", "X"}, {"@cdParcela", "1/1"},
                       {"@vlFatura", 100},    {"@idTipoFatura", 2},   {parametro, data}};
        TProcedimento sp(con(), procedimento);
        // Held in a variable of its own so that the loop does not walk the procedure's list while
        // set() is changing the procedure.
        const QVector<TParametro> declarados = sp.Parameters();
        for (const TParametro &d : declarados)
            if (p.contains(d.def.nome))
                sp.set(d.def.nome, p.value(d.def.nome));
        QString erro;
        try {
            sp.ExecProc();
        } catch (const Exception &e) {
            erro = e.Message();
        }
        // The message names the parameter and the date as a user writes it, for example "A data
        // @dtVencimento (31/12/1899) está fora dos anos aceitos (1900 a 2100)."
        QCOMPARE(erro, QString("A data %1 (%2) está fora dos anos aceitos (1900 a 2100).")
                           .arg(parametro, data.toString("dd/MM/yyyy")));
        // Invoice 1 must keep its due date and stay unpaid, which covers the settlement and the
        // change of due date. The count of three below covers SPIFatura, which would have added a
        // fourth.
        QCOMPARE(conta("fatura WHERE idFatura = 1 AND dtVencimento = '2025-03-01' AND dtPago IS NULL"), 1);
        QCOMPARE(conta("fatura"), 3);
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TstPagamentos)
#include "tst_pagamentos.moc"

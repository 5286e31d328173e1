// Contract invoices over a real database: the bar-code reference, the split in cents, the generation
// in one transaction, the procedures' refusals, the database's uniqueness rules and the booklet rows.

#include "Consulta.h"
#include "Faturas.h"
#include "Fixtures.h"
#include "Procedimento.h"

#include <QTest>

namespace {

// Checks how invoices are generated, inserted, changed, deleted and laid out for the booklet,
// against a database rebuilt for each test. Tests act through TFaturamento, or call a procedure or
// raw SQL when a layer must be skipped, then read the table back through faturas() and total().
// Refusals are compared as text captured by erroDe(). The rows below are the starting state they
// share: contract 67 has three entry and four lot instalments, 68 no entry and a lot with dangling
// address keys, 69 is cancelled, and 70 has ten instalments and no entry.
const char *const Fixture = R"(
INSERT INTO estado (idEstado, sgEstado) VALUES (1, 'SP');
INSERT INTO cidade (idCidade, nmCidade, idEstado) VALUES (1, 'Várzea Paulista', 1);
INSERT INTO bairro (idBairro, nmBairro, idCidade) VALUES (1, 'Centro', 1);
INSERT INTO logradouro (idLogradouro, dsLogradouro, idBairro, cdCEP) VALUES (1, 'Rua das Acácias', 1, '13224010');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra, idUF, idCidade, idBairro, idLogradouro, nnVarzelonte, flVendido)
VALUES (1, '7', 1, 1, 1, 1, 1, '70', 1),
       (2, '8', 1, 99, 98, 97, 96, NULL, 1),
       (3, '9', 1, 1, 1, 1, 1, '90', 1);
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, vlEntrada, qtdParcelasEntrada,
                      dtVencimentoEntrada, qtdParcelas, vlParcela, dtPrimeiroVencimento, idLogradouro, flCancelado)
VALUES (67, 'FULANO DE TAL', '2025-01-10', 1, 1000, 3, '2025-01-31', 4, 350.5, '2024-01-31', 1, 0),
       (68, 'CICLANO', '2025-01-10', 2, 0, NULL, NULL, 2, 100, '2025-05-10', 1, 0),
       (69, 'CANCELADO', '2025-01-10', 1, 0, NULL, NULL, 2, 100, '2025-05-10', 1, 1),
       (70, 'DEZ PARCELAS', '2025-01-10', 3, 0, 0, NULL, 10, 99.99, '2025-01-15', 1, 0);
)";

// One invoice row as the tests compare it. The amount is held in whole cents, so comparisons are
// exact integers and not floating point.
struct TFatura {
    int id, tipo;
    QString referencia, parcela;
    qint64 centavos;
    QDate vencimento;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data feeds rows to the slot of
// the same name. The helpers above the slots stay out of that run because they are plain private
// methods.
class TstFaturas : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    // Valid only between init() and cleanup(), since the connection belongs to the environment
    // held in amb.
    TConexaoBD &con() { return amb->dm().ADOConnectionVarzelonte; }

    // Reads the contract's invoices that are not deleted, by type and then due date. Tests index
    // the result by position and depend on this order: for contract 67 the entry series fills 0 to
    // 2 and the lot series 3 to 6.
    QVector<TFatura> faturas(int idContrato) {
        TConsulta q(&con(), "SELECT idFatura, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento "
                            "FROM fatura WHERE idContrato = :c AND flDeletado = 0 "
                            "ORDER BY idTipoFatura, dtVencimento");
        q.setParam("c", idContrato);
        q.Open();
        QVector<TFatura> r;
        for (q.First(); !q.Eof(); q.Next())
            r.push_back({q.FieldByName("idFatura").AsInteger(), q.FieldByName("idTipoFatura").AsInteger(),
                         q.FieldByName("cdReferencia").AsString(), q.FieldByName("cdParcela").AsString(),
                         q.FieldByName("vlFatura").AsDinheiro().emCentavos(),
                         q.FieldByName("dtVencimento").AsDate()});
        return r;
    }
    // Counts every row, deleted ones included, unlike faturas(). Zero here therefore means that
    // nothing was written at all, not merely that nothing is visible.
    int total() {
        TConsulta q(&con(), "SELECT COUNT(*) AS n FROM fatura");
        q.Open();
        return q.FieldByName("n").AsInteger();
    }
    // Returns the message of the Exception that f throws, or an empty string when f finishes
    // normally, so an action that should have been refused fails the comparison with its expected
    // message. Other exception types pass through to Qt Test.
    QString erroDe(const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    }
    // Takes the amount in cents and returns the new invoice's key, which tests use later to pay,
    // change or delete it.
    int insere(TFaturamento &f, int contrato, int tipo, const QString &ref, const QString &parcela,
               qint64 centavos, QDate venc) {
        return f.insere(contrato, {tipo, ref, parcela, Dinheiro::centavos(centavos), venc});
    }
    // Marks the invoice as paid in full directly in its row, without going through a settlement.
    // That is enough for the procedures to treat it as paid.
    void paga(int idFatura) {
        con().Executar(
            "UPDATE fatura SET dtPago = '2025-02-01 10:00:00', vlPago = vlFatura, idUsuarioBaixa = 1 "
            "WHERE idFatura = :id",
            {{"id", idFatura}});
    }

private slots:
    // Runs before every test and before every data row, so invoices written by one case never
    // reach the next. The fixture is handed over before the connection is made.
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        amb->script("dbVarzelonte", Fixture);
        amb->conecta(u"dbVarzelonte"_s);
    }
    // Qt Test calls this even after a failed check, so the environment is torn down before the
    // next init() builds another.
    void cleanup() { amb.reset(); }

    void codigoDeBarras_data() {
        QTest::addColumn<qint64>("contrato");
        QTest::addColumn<qint64>("fatura");
        QTest::addColumn<QString>("esperado"); // empty: refused
        // The code is 13, the contract in seven digits and the invoice in eight: 13, 0000067 and
        // 00007452 joined give 17 digits.
        QTest::newRow("67/7452") << qint64(67) << qint64(7452) << "13000006700007452";
        QTest::newRow("zeros") << qint64(0) << qint64(0) << "13000000000000000";
        // The largest numbers that fill their seven and eight digits; the next two rows go one
        // past each limit and must be refused, not cut short.
        QTest::newRow("maiores que cabem") << qint64(9999999) << qint64(99999999) << "13999999999999999";
        QTest::newRow("contrato longo") << qint64(10000000) << qint64(1) << "";
        QTest::newRow("fatura longa") << qint64(1) << qint64(100000000) << "";
        QTest::newRow("negativo") << qint64(-1) << qint64(5) << "";
    }
    void codigoDeBarras() {
        QFETCH(qint64, contrato);
        QFETCH(qint64, fatura);
        QFETCH(QString, esperado);
        const std::optional<QString> c = Faturas::cdBarras(contrato, fatura);
        // A refusal comes back as an empty optional, which value_or turns into the empty string
        // the data rows use for it.
        QCOMPARE(c.value_or(QString()), esperado);
        if (c)
            QCOMPARE(c->size(), 17);
    }

    void divisaoEmCentavos_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<qint64>>("esperado");
        // Each share is the total divided by the count, rounded to a cent, and the last takes what
        // remains: 100000 - 2 x 33333 = 33334.
        QTest::newRow("1000/3") << qint64(100000) << 3 << QList<qint64>{33333, 33333, 33334};
        // Shows rounding to the nearest cent, not truncation: 1666.67 becomes 1667, five of them
        // make 8335, and the last share drops to 1665.
        QTest::newRow("100/6") << qint64(10000) << 6 << QList<qint64>{1667, 1667, 1667, 1667, 1667, 1665};
        QTest::newRow("0,10/3") << qint64(10) << 3 << QList<qint64>{3, 3, 4};
        QTest::newRow("uma") << qint64(12345) << 1 << QList<qint64>{12345};
    }
    void divisaoEmCentavos() {
        QFETCH(qint64, total);
        QFETCH(int, n);
        QFETCH(QList<qint64>, esperado);
        const QVector<Dinheiro> p = Faturas::divideEmParcelas(Dinheiro::centavos(total), n);
        QList<qint64> c;
        qint64 soma = 0;
        for (Dinheiro d : p) {
            c << d.emCentavos();
            soma += d.emCentavos();
        }
        QCOMPARE(c, esperado);
        // The shares must add up to the total exactly, whichever way the rounding went.
        QCOMPARE(soma, total);
    }

    void geraEntradaELote() {
        TFaturamento f(con());
        // Three entry instalments plus four lot instalments; GeraFaturas returns how many invoices
        // it wrote.
        QCOMPARE(f.GeraFaturas(67), 7);
        const QVector<TFatura> r = faturas(67);
        QCOMPARE(r.size(), 7);
        // Month ends are clipped from the base date of the 31st. Adding a month to 28 February
        // instead would put the third instalment on 28 March.
        const QDate ent[] = {{2025, 1, 31}, {2025, 2, 28}, {2025, 3, 31}};
        const char *refs[] = {"E01/2025", "E02/2025", "E03/2025"};
        qint64 soma = 0;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(r[i].tipo, 1);
            QCOMPARE(r[i].vencimento, ent[i]);
            QCOMPARE(r[i].referencia, QString(refs[i]));
            QCOMPARE(r[i].parcela, QString("%1/3").arg(i + 1));
            soma += r[i].centavos;
        }
        QCOMPARE(soma, qint64(100000));
        // R$ 1.000,00 in three leaves one cent over, and the last entry instalment carries it.
        QCOMPARE(r[2].centavos, qint64(33334));
        // Lot instalments from 31/01/2024, a leap year: each from the base, never chained.
        const QDate lote[] = {{2024, 1, 31}, {2024, 2, 29}, {2024, 3, 31}, {2024, 4, 30}};
        // The lot rows start at index 3, after the three entry rows. Their references are the due
        // month alone, without the E that marks the entry series.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(r[3 + i].tipo, 2);
            QCOMPARE(r[3 + i].vencimento, lote[i]);
            QCOMPARE(r[3 + i].referencia, lote[i].toString("MM/yyyy"));
            QCOMPARE(r[3 + i].parcela, QString("%1/4").arg(i + 1));
            QCOMPARE(r[3 + i].centavos, qint64(35050));
        }
    }

    void semEntradaGeraSoOLote() {
        // No entry value, no entry date and a null count (read as 1): only the lot series.
        TFaturamento f(con());
        QCOMPARE(f.GeraFaturas(68), 2);
        QCOMPARE(faturas(68).first().tipo, 2);
    }

    // Each row gives an optional statement that spoils the contract first, the contract to
    // generate, and the exact message expected.
    void recusasNaoGravamNada_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("contrato");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("cancelado") << "" << 69 << "Operação não permitida. O contrato está cancelado.";
        QTest::newRow("inexistente") << "" << 999 << "Contrato Não Identificado!";
        QTest::newRow("entrada sem data")
            << "UPDATE contrato SET dtVencimentoEntrada = NULL WHERE idContrato = 67" << 67
            << "Informe uma data válida para o vencimento da 1ª parcela da entrada.";
        QTest::newRow("lote sem valor") << "UPDATE contrato SET vlParcela = 0 WHERE idContrato = 67" << 67
                                        << "Informe o valor da parcela do lote.";
        // Five cents in ten parts is half a cent each. Rounded up, nine shares of one cent would
        // leave -4 for the last; rounded down, the shares would be zero.
        QTest::newRow("entrada pequena demais")
            << "UPDATE contrato SET vlEntrada = 0.05, qtdParcelasEntrada = 10 "
               "WHERE idContrato = 67"
            << 67 << "O valor da entrada não pode ser dividido em 10 parcelas.";
        // The value is one cent past the largest accepted. The message names the first instalment,
        // 05/2025 and 1/2, because the contract's first due date is 10 May 2025.
        QTest::newRow("parcela acima do máximo")
            << "UPDATE contrato SET vlParcela = 10000000000000 WHERE idContrato = 68" << 68
            << "O valor da fatura 05/2025 (parcela 1/2) do contrato 68 passa do máximo aceito "
               "(R$ 9.999.999.999.999,99). Nada foi gravado; corrija o valor e repita a operação.";
    }
    void recusasNaoGravamNada() {
        QFETCH(QString, sql);
        QFETCH(int, contrato);
        QFETCH(QString, mensagem);
        // Rows without a statement use the contract as the fixture left it.
        if (!sql.isEmpty())
            con().Executar(sql);
        TFaturamento f(con());
        QCOMPARE(erroDe([&] { f.GeraFaturas(contrato); }), mensagem);
        QCOMPARE(total(), 0);
        // A refusal must also close the transaction that GeraFaturas works in, or later work on
        // this connection would run inside it.
        QVERIFY(!con().InTransaction());
    }

    void serieExistenteSoContaParcelas() {
        TFaturamento f(con());
        // An IPTU invoice does not block the instalments...
        insere(f, 67, Faturas::IPTU, "2025", "1/1", 12000, QDate(2025, 3, 10));
        QVERIFY(!f.ExistemFaturas(67));
        QCOMPARE(f.GeraFaturas(67), 7);
        QVERIFY(f.ExistemFaturas(67));
        // ...but an existing series does, checked inside the transaction.
        QCOMPARE(erroDe([&] { f.GeraFaturas(67); }), QString("Já existem faturas para esse contrato."));
        // The seven instalments and the IPTU invoice; the refused second generation added none.
        QCOMPARE(total(), 8);
        // A deleted series no longer counts.
        for (const TFatura &x : faturas(67))
            if (x.tipo != Faturas::IPTU)
                f.exclui(x.id);
        QVERIFY(!f.ExistemFaturas(67));
        // The deleted rows are still in the table, so this also shows that they do not collide
        // with a new series for the same instalments.
        QCOMPARE(f.GeraFaturas(67), 7);
    }

    // A failure while the series is written leaves no invoice: at the fifth SPIFatura on the embedded
    // server, after the one statement of SPIFaturaSerie on PostgreSQL.
    void falhaNaQuintaInsercaoNaoDeixaFatura() {
        TServidorLocal &s = amb->dm().Servidor();
        const bool serie = amb->postgresql();
        const QString nome = serie ? "SPIFaturaSerie" : "SPIFatura";
        // Copied by value, so the real procedure can be wrapped below and registered again at the
        // end.
        const TDefProcedimento original = *s.procedimento(TProcedimento::normalizaNome(nome));
        int chamadas = 0;
        TDefProcedimento falha = original;
        // The replacement counts its calls in a local variable captured by reference, so it must
        // not be called once this test has returned. It keeps its own copy of the real body.
        falha.corpo = [&chamadas, serie, corpo = original.corpo](TContextoProc &c) {
            if (serie) {
                // The whole series is written by one call, so the real body runs first and the
                // error comes after it: the rows exist by then and only a rollback removes them.
                ++chamadas;
                corpo(c);
                c.erro("falha forçada");
            }
            // Here each instalment is a call of its own. The fifth fails before its insert, when
            // four of contract 70's ten invoices are already written.
            if (++chamadas == 5)
                c.erro("falha forçada");
            corpo(c);
        };
        s.registra(falha);
        {
            TFaturamento f(con());
            QCOMPARE(erroDe([&] { f.GeraFaturas(70); }), QString("falha forçada"));
        }
        QCOMPARE(chamadas, serie ? 1 : 5);
        QCOMPARE(total(), 0);
        QVERIFY(!con().InTransaction());
        s.registra(original);
        TFaturamento f(con());
        // With the real procedure back, the same contract generates all ten, which shows that the
        // failed attempt left nothing that blocks a new one.
        QCOMPARE(f.GeraFaturas(70), 10);
    }

    void indiceParcialImpedeSerieDupla() {
        TFaturamento f(con());
        // The key is kept so that this invoice can be deleted further down, freeing its parcel.
        const int id = insere(f, 67, Faturas::Lote, "01/2025", "1/2", 100, QDate(2025, 1, 10));
        // A second workstation writing the same parcel is refused by the database.
        QVERIFY(!erroDe([&] {
                     insere(f, 67, Faturas::Lote, "01/2025", "1/2", 100, QDate(2025, 1, 10));
                 }).isEmpty());
        // The same parcel in another series or contract, or after a delete, is fine.
        insere(f, 67, Faturas::Entrada, "E01/2025", "1/2", 100, QDate(2025, 1, 10));
        insere(f, 68, Faturas::Lote, "01/2025", "1/2", 100, QDate(2025, 1, 10));
        f.exclui(id);
        insere(f, 67, Faturas::Lote, "01/2025", "1/2", 100, QDate(2025, 1, 10));
        // Four successful inserts, with the deleted one still counted: deleting an invoice hides
        // its row and does not remove it.
        QCOMPARE(total(), 4);
    }

    void iptuUmPorAno() {
        TFaturamento f(con());
        const int id = insere(f, 67, Faturas::IPTU, "2025", "1/1", 12000, QDate(2025, 3, 10));
        insere(f, 67, Faturas::IPTU, "2026", "1/1", 12000, QDate(2026, 3, 10));
        QVERIFY(f.existeIPTU(67, "2025"));
        // The amount and due date differ from the existing invoice, yet it is refused: contract
        // and year alone decide.
        QCOMPARE(erroDe([&] { insere(f, 67, Faturas::IPTU, "2025", "1/1", 100, QDate(2025, 4, 10)); }),
                 QString("Já existe uma Fatura de IPTU pro Ano Informado"));
        // The database holds the rule even for a write that skips the procedure.
        QVERIFY(!erroDe([&] {
                     con().Executar(
                         "INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
                         "dtVencimento) VALUES (67, 3, '2025', '1/1', 1, '2025-05-01')");
                 }).isEmpty());
        // Deleting the invoice frees its year, both for existeIPTU and for the insert that
        // follows.
        f.exclui(id);
        QVERIFY(!f.existeIPTU(67, "2025"));
        insere(f, 67, Faturas::IPTU, "2025", "1/1", 100, QDate(2025, 4, 10));
    }

    void procedimentosRecusamFaturaPaga() {
        TFaturamento f(con());
        const int id = insere(f, 67, Faturas::Lote, "01/2025", "1/1", 10000, QDate(2025, 1, 10));
        paga(id);
        QCOMPARE(erroDe([&] { f.exclui(id); }),
                 QString("A fatura %1 está paga e não pode ser excluída.").arg(id));
        QCOMPARE(erroDe([&] { f.alteraValor(id, Dinheiro::centavos(1)); }),
                 QString("A fatura %1 está paga e não pode ser alterada.").arg(id));
        QCOMPARE(erroDe([&] { f.alteraVencimento(id, QDate(2026, 1, 1)); }),
                 QString("A fatura %1 está paga e não pode ser alterada.").arg(id));
        // Read back to confirm that the refused calls changed nothing: the row is still listed,
        // with its 10000 cents and its due date.
        const QVector<TFatura> r = faturas(67);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].centavos, qint64(10000));
        QCOMPARE(r[0].vencimento, QDate(2025, 1, 10));
    }

    void procedimentosRecusam_data() {
        // An index into the acoes array of the test below, so the rows here and the actions there
        // must keep the same order.
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("contrato cancelado") << 0 << "Operação não permitida. O contrato está cancelado.";
        QTest::newRow("contrato inexistente") << 1 << "Contrato 999 não encontrado.";
        QTest::newRow("valor zero") << 2 << "O valor da fatura deve ser maior que zero.";
        QTest::newRow("sem vencimento") << 3 << "Data de vencimento inválida.";
        // The %1 is filled with the invoice's key when the test runs, since the key is not known
        // while the rows are built.
        QTest::newRow("excluida") << 4 << "Fatura %1 não encontrada.";
        QTest::newRow("tipo") << 5 << "Tipo de fatura inválido.";
    }
    void procedimentosRecusam() {
        QFETCH(int, caso);
        QFETCH(QString, mensagem);
        TFaturamento f(con());
        const int id = insere(f, 67, Faturas::Lote, "01/2025", "1/1", 10000, QDate(2025, 1, 10));
        // Deleted at once, which gives the case of changing a deleted invoice its key and leaves
        // contract 67 with no visible invoice for the final check.
        f.exclui(id);
        const std::function<void()> acoes[] = {
            [&] { insere(f, 69, 2, "01/2025", "1/1", 100, QDate(2025, 1, 1)); },
            [&] { insere(f, 999, 2, "01/2025", "1/1", 100, QDate(2025, 1, 1)); },
            [&] { insere(f, 67, 2, "01/2025", "1/1", 0, QDate(2025, 1, 1)); },
            [&] { insere(f, 67, 2, "01/2025", "1/1", 100, QDate()); },
            [&] { f.alteraValor(id, Dinheiro::centavos(5)); },
            [&] { insere(f, 67, 4, "01/2025", "1/1", 100, QDate(2025, 1, 1)); },
        };
        // The key is substituted only where the message has a %1, because QString::arg prints a
        // warning when there is no place marker to fill.
        QCOMPARE(erroDe(acoes[caso]), mensagem.contains("%1") ? mensagem.arg(id) : mensagem);
        QCOMPARE(faturas(67).size(), 0);
    }

    // A series called from code with an amount past the largest accepted is refused before anything
    // is written, naming the invoice and its contract; the largest amount itself is stored.
    void serieAcimaDoMaximoRecusada() {
        // Builds a series of two invoices whose first amount is exactly the largest accepted and
        // whose second varies. With the second over the limit, a valid first row must not be
        // stored either. The amounts travel as text, so no digit is lost to floating point.
        const auto serie = [](const QString &segunda) {
            return uR"([{"t":2,"r":"05/2025","p":"1/2","v":"9999999999999.99","d":"2025-05-10"},
                        {"t":2,"r":"06/2025","p":"2/2","v":"%1","d":"2025-06-10"}])"_s.arg(segunda);
        };
        TProcedimento sp(&con(), "dbo.SPIFaturaSerie;1");
        // One cent above the limit, and only in the second invoice, so the message must name
        // 06/2025 and 2/2 and not the first one.
        sp.set("@idContrato", 68).set("@dsSerie", serie("10000000000000.00"));
        QCOMPARE(
            erroDe([&] { sp.ExecProc(); }),
            QString("O valor da fatura 06/2025 (parcela 2/2) do contrato 68 passa do máximo aceito "
                    "(R$ 9.999.999.999.999,99). Nada foi gravado; corrija o valor e repita a operação."));
        QCOMPARE(total(), 0);
        // The same procedure object is used again, so the values of the refused call are cleared
        // before new ones are set.
        sp.limpaValores();
        sp.set("@idContrato", 68).set("@dsSerie", serie("9999999999999.99"));
        sp.ExecProc();
        QCOMPARE(sp.get("@qtdFaturas").toInt(), 2);
        const QVector<TFatura> r = faturas(68);
        QCOMPARE(r.size(), 2);
        for (const TFatura &x : r)
            QCOMPARE(x.centavos, Dinheiro::MaximoCentavos);
    }

    void valorArredondadoAoCentavo() {
        // Calls the procedure directly because insere() takes an amount already in whole cents,
        // which could not carry the extra decimals tested here.
        TProcedimento sp(&con(), "dbo.SPIFatura;1");
        sp.set("@idContrato", 67).set("@cdReferencia", "01/2025").set("@vlFatura", 333.3349);
        sp.set("@dtVencimento", QDateTime(QDate(2025, 1, 31), QTime(0, 0))).set("@cdParcela", "1/1");
        sp.set("@idTipoFatura", 2);
        sp.ExecProc();
        // 333.3349 is 33333.49 cents and is stored as 33333.
        QCOMPARE(faturas(67).first().centavos, qint64(33333));
        TConsulta q(&con(), "SELECT vlFatura, dtVencimento FROM fatura");
        q.Open();
        // The due date was passed with a time of midnight but reads back as a bare date.
        QCOMPARE(q.FieldByName("dtVencimento").AsString(), QString("2025-01-31"));
        TFaturamento f(con());
        // The procedure hands the new key back in @idFatura, which serves here to change the
        // invoice through TFaturamento.
        f.alteraValor(sp.get("@idFatura").toInt(), Dinheiro::centavos(12345));
        QCOMPARE(faturas(67).first().centavos, qint64(12345));
    }

    void parcelasDoCarne() {
        TFaturamento f(con());
        // Contract 68's lot points at a state, city, district and street that do not exist.
        const int a = insere(f, 68, Faturas::Lote, "06/2025", "2/2", 10000, QDate(2025, 6, 10));
        const int b = insere(f, 67, Faturas::Lote, "05/2025", "1/2", 20000, QDate(2025, 5, 10));
        const int c = insere(f, 67, Faturas::Entrada, "E07/2025", "1/1", 30000, QDate(2025, 7, 10));
        // Requested as a, b, c but expected back as c, b, a. The entry invoice comes first by type
        // although it is due last, in July; then the lot invoices of May and June.
        const TFaturamento::TParcelas p = f.MontaParcelasImpressao({a, b, c});
        QCOMPARE(p.linhas.size(), 3);
        const int iFatura = p.campos.indexOf("idFatura");
        const int iBarras = p.campos.indexOf("cdBarras");
        const int iBairro = p.campos.indexOf("nmBairroLote");
        // indexOf gives -1 for a missing field, so this check must come before the positions are
        // used to index the rows.
        QVERIFY(iFatura >= 0 && iBarras >= 0 && iBairro >= 0);
        // By type, then due date.
        QCOMPARE(p.linhas[0][iFatura].toInt(), c);
        QCOMPARE(p.linhas[1][iFatura].toInt(), b);
        QCOMPARE(p.linhas[2][iFatura].toInt(), a);
        // Built from the invoice's own contract and key, so it must equal what cdBarras gives for
        // the same pair.
        QCOMPARE(p.linhas[1][iBarras].toString(), *Faturas::cdBarras(67, b));
        QCOMPARE(p.linhas[1][iBairro].toString(), QString("Centro"));
        // A lot whose address keys match nothing still gets its booklet row, with the address
        // fields null; the invoice must not drop out of the printing.
        QVERIFY(p.linhas[2][iBairro].isNull());
        // The rest of the field names the booklet rows must offer. A missing one fails with its
        // own name as the message.
        for (const char *campo : {"cdReferencia",
                                  "vlFatura",
                                  "dtVencimento",
                                  "cdParcela",
                                  "qtdParcelasEntrada",
                                  "qtdParcelas",
                                  "nmCliente",
                                  "cdRG",
                                  "cdCPF",
                                  "idContrato",
                                  "dsLogradouro",
                                  "nnResidencia",
                                  "dsObservacao",
                                  "cdQuadra",
                                  "cdLote",
                                  "cdMatricula",
                                  "cdImovel",
                                  "cdLocalidadeCartografica",
                                  "sgEstadoLote",
                                  "nmCidadeLote",
                                  "dsLogradouroLote",
                                  "cdCEPLote",
                                  "nnVarzelonteLote"})
            QVERIFY2(p.campos.contains(campo), campo);
    }

    void carneRecusaChaveLongaDemais() {
        // Written with raw SQL to force the key: 100000000 has nine digits, one more than the bar
        // code has room for.
        con().Executar(
            "INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
            "dtVencimento) VALUES (100000000, 67, 2, '01/2025', '1/1', 10, '2025-01-10')");
        TFaturamento f(con());
        // The refusal stops the whole request with a message naming the invoice and its contract,
        // and no row is returned with an empty or shortened bar code.
        QCOMPARE(
            erroDe([&] { f.MontaParcelasImpressao({100000000}); }),
            QString(
                "Não é possível imprimir a fatura 100000000 do contrato 67: o número não cabe no código de "
                "barras."));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output for it has to be included
// at the end of this same file.
VZ_TEST_MAIN(TstFaturas)
#include "tst_faturas.moc"

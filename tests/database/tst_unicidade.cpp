// The rules of "at most one" are the database's own on both servers: whatever a procedure misses (two
// workstations checking at once), the table refuses the second row, and accepts the rows the rule
// allows.

#include "Consulta.h"
#include "DoisServidores.h"
#include "Erros.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The order matters, since later rows refer to earlier ones: the contract to lot 1, the invoice to
// contract 1. The rows are chosen for the tests: an active contract on lot 1, two payments for one
// invoice, and three yearly runs, of which 1 and 2 share the anniversary year 2026 while 3 has
// 2025.
const char *const Base[] = {
    "INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A'), (2, 'B')",
    "INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (1, '7', 1)",
    "INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua A')",
    "INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, "
    "dtPrimeiroVencimento, "
    "idLogradouro, flCancelado) VALUES (1, 'ANA', '2025-01-01', 1, 1, 100, '2025-03-01', 1, 0)",
    "INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
    "dtVencimento) "
    "VALUES (1, 1, 2, '03/2025', '1/1', 100, '2025-03-01')",
    "INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento) "
    "VALUES (1, 1, 100, '2025-03-01 10:00:00'), (2, 1, 100, '2025-04-01 10:00:00')",
    "INSERT INTO AtualizacaoAnual (idRegistro, anoAtualizacao, anoAniversario, idUsuario, "
    "cdMesAnoAniversario, "
    "prAliquota, dtRegistro) VALUES (1, 2026, 2026, 1, '01/2026', 5, '2026-02-01 10:00:00'), "
    "(2, 2026, 2026, 1, '01/2026', 5, '2026-02-02 10:00:00'), (3, 2026, 2025, 1, '01/2025', 5, '2026-02-03 "
    "10:00:00')",
};

// The payment comes as text so that "NULL" can enter the statement as the SQL keyword. The invoice
// is 1 in every reversal.
QString estorno(const char *pagamento) {
    return u"INSERT INTO estornoFatura (dtEstorno, dsComentario, idUsuarioEstorno, idFatura, "
           u"idPagamentoEstornado) "
           "VALUES ('2026-03-01 10:00:00', 'motivo do estorno com texto', 1, 1, %1)"_s.arg(
               QString::fromLatin1(pagamento));
}

} // namespace

// The base rows are loaded once on both servers, and the tests then share them. Each test works
// inside a transaction that it rolls back, so the next one, or the same one on the other server,
// finds the base unchanged. A test that committed would make later insertions fail for the wrong
// reason.
class TstUnicidade : public QObject {
    Q_OBJECT
    TDoisServidores m_servidores;
    TConexaoBD *con() { return &m_servidores.conexao(); }

private slots:
    // Rows added by initTestCase_data are global to Qt Test: every test function below runs once
    // for each of them.
    void initTestCase_data() { TDoisServidores::dadosGlobais(); }

    // Runs once, not once per global row, which is why it fills both servers itself.
    void initTestCase() {
        try {
            m_servidores.cria();
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        // On PostgreSQL through the test database's script, which moves the identities past these keys.
        QStringList base;
        for (const char *sql : Base)
            base << QString::fromUtf8(sql);
        // One script for PostgreSQL, with the statements separated by semicolons; the other server
        // receives the same statements one at a time below.
        m_servidores.pg().script(u"dbVarzelonte"_s, base.join(u";\n"_s));
        for (const QString &sql : std::as_const(base))
            m_servidores.conexao(false).Executar(sql);
    }

    void segundaLinhaRecusada_data() {
        QTest::addColumn<QStringList>("antes");   // the first row
        QTest::addColumn<QStringList>("aceitas"); // rows the rule allows beside it
        QTest::addColumn<QString>("repetida");    // the row it refuses
        // 'sp' must count as a repetition of 'SP': the rule ignores case.
        QTest::newRow("sigla do estado") << QStringList{u"INSERT INTO estado (sgEstado) VALUES ('SP')"_s}
                                         << QStringList{u"INSERT INTO estado (sgEstado) VALUES ('RJ')"_s}
                                         << u"INSERT INTO estado (sgEstado) VALUES ('sp')"_s;
        // 'a ' collides with the base's 'A', so neither case nor a trailing space makes a new
        // code.
        QTest::newRow("código da quadra")
            << QStringList{} << QStringList{u"INSERT INTO quadra (cdQuadra) VALUES ('C')"_s}
            << u"INSERT INTO quadra (cdQuadra) VALUES ('a ')"_s;
        // The base has lot '7' in block 1. The same code in block 2 is accepted, while ' 7' in
        // block 1 is refused despite its leading space.
        QTest::newRow("código do lote na quadra")
            << QStringList{} << QStringList{u"INSERT INTO lote (cdLote, idQuadra) VALUES ('7', 2)"_s}
            << u"INSERT INTO lote (cdLote, idQuadra) VALUES (' 7', 1)"_s;
        const QString contrato =
            u"INSERT INTO contrato (nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, "
            u"dtPrimeiroVencimento, "
            "idLogradouro, flCancelado) VALUES ('BIA', '2025-02-01', 1, 1, 100, '2025-03-01', 1, %1)"_s;
        // Lot 1 already has the base's active contract. Another with flCancelado 1 fits beside it;
        // one with 0 would be the second active contract and is refused.
        QTest::newRow("contrato ativo do lote")
            << QStringList{} << QStringList{contrato.arg(1)} << contrato.arg(0);
        // The payments differ, 1 and 2, but the invoice is the same: an invoice accepts one
        // payment link.
        QTest::newRow("pagamento da fatura")
            << QStringList{u"INSERT INTO finFaturaPagamento (idPagamento, idFatura) VALUES (1, 1)"_s}
            << QStringList{} << u"INSERT INTO finFaturaPagamento (idPagamento, idFatura) VALUES (2, 1)"_s;
        // The pair of invoice and payment is what may not repeat. Payment 2 on the same invoice is
        // accepted, and so are two reversals without a payment, because NULL does not count as a
        // repetition.
        QTest::newRow("estorno do pagamento na fatura")
            << QStringList{estorno("1")} << QStringList{estorno("2"), estorno("NULL"), estorno("NULL")}
            << estorno("1");
        const QString vinculo =
            u"INSERT INTO AtualizacaoAnual_Contrato (idRegistro, idContrato) VALUES (%1, 1)"_s;
        // Run 1 links contract 1 to the anniversary of 2026. Run 3 is of 2025 and fits; run 2 is a
        // different run but again of 2026, so it is refused.
        QTest::newRow("reajuste do aniversário")
            << QStringList{vinculo.arg(1)} << QStringList{vinculo.arg(3)} << vinculo.arg(2);
    }
    void segundaLinhaRecusada() {
        QFETCH(QStringList, antes);
        QFETCH(QStringList, aceitas);
        QFETCH(QString, repetida);
        TConexaoBD *c = con();
        c->BeginTrans();
        try {
            // A failure here means that the rule refuses too much, so it is reported apart from
            // the expected refusal of the repeated row.
            for (const QString &sql : antes + aceitas)
                c->Executar(sql);
        } catch (const Exception &e) {
            c->RollbackTrans();
            QFAIL(qPrintable(e.Message()));
        }
        QString erro;
        try {
            c->Executar(repetida);
        } catch (const EOleException &e) {
            erro = e.Message();
        }
        // Rolled back before the check, because a failing QVERIFY2 returns from the function at
        // once and would leave the transaction open for the next row.
        c->RollbackTrans();
        // In Portuguese, naming what is repeated, never the provider's English.
        QVERIFY2(!erro.isEmpty() && !erro.contains(u"constraint"_s, Qt::CaseInsensitive) &&
                     (erro.startsWith(u"Já existe"_s) || erro.contains(u" já "_s)),
                 qPrintable(erro));
    }

    // Two logins of one key saved at once ("joão" and "JOÃO"): the second is refused in Portuguese,
    // naming the login, the same on both servers.
    void loginRepetidoEmPortugues() {
        TConexaoBD *c = con();
        c->BeginTrans();
        const QString sql = u"INSERT INTO usuario (nmUsuario, cdLogin, cdLoginChave, dsSenha) "
                            "VALUES (:nmUsuario, :cdLogin, :cdLoginChave, 'x')"_s;
        QString erro;
        try {
            c->Executar(
                sql,
                {{u"nmUsuario"_s, u"João"_s}, {u"cdLogin"_s, u"joão"_s}, {u"cdLoginChave"_s, u"joão"_s}});
            // Name and login differ from the first row in case; only cdLoginChave is identical, so
            // it is the key that collides.
            c->Executar(
                sql,
                {{u"nmUsuario"_s, u"JOÃO"_s}, {u"cdLogin"_s, u"JOÃO"_s}, {u"cdLoginChave"_s, u"joão"_s}});
        } catch (const EOleException &e) {
            erro = e.Message();
            QVERIFY(e.recusa());
        }
        c->RollbackTrans();
        // The message shows 'joão', the form of the key, although the refused row was typed as
        // 'JOÃO'.
        QCOMPARE(erro, u"Já existe um usuário com o login 'joão'. Não é possível gravar."_s);
    }

    // A reference to a row that is gone, and a row still referenced, are named with their key.
    void chavesEstrangeirasEmPortugues() {
        TConexaoBD *c = con();
        c->BeginTrans();
        QString ausente, emUso;
        try {
            c->Executar(u"INSERT INTO lote (cdLote, idQuadra) VALUES (:cdLote, :idQuadra)"_s,
                        {{u"cdLote"_s, u"99"_s}, {u"idQuadra"_s, 999}});
        } catch (const EOleException &e) {
            ausente = e.Message();
        }
        // The second half needs a new transaction: after a failed statement PostgreSQL rejects
        // everything else until the rollback.
        c->RollbackTrans();
        QCOMPARE(ausente, u"A quadra (nº 999) não existe mais: outro usuário a excluiu. Nada foi gravado."_s);
        c->BeginTrans();
        try {
            // Block 1 is still referenced by the base's lot 1, so the deletion must fail.
            c->Executar(u"DELETE FROM quadra WHERE idQuadra = :id"_s, {{u"id"_s, 1}});
        } catch (const EOleException &e) {
            emUso = e.Message();
        }
        c->RollbackTrans();
        // Only the start and the end are fixed; the text between them is left free.
        QVERIFY2(emUso.startsWith(u"A quadra (nº 1) está em uso"_s) &&
                     emUso.endsWith(u"e não pode ser excluída."_s),
                 qPrintable(emUso));
    }

    // The link keeps its run's anniversary year, whoever inserts it.
    void vinculoGuardaOAnoDoAniversario() {
        TConexaoBD *c = con();
        c->BeginTrans();
        // The year is not supplied. Run 3 has anoAtualizacao 2026 and anoAniversario 2025, so
        // reading 2025 back proves which of the two reached the link.
        c->Executar(u"INSERT INTO AtualizacaoAnual_Contrato (idRegistro, idContrato) VALUES (3, 1)"_s);
        // Read on the same connection, since the uncommitted row belongs to its transaction.
        TConsulta q(c, u"SELECT anoAniversario FROM AtualizacaoAnual_Contrato WHERE idRegistro = 3"_s);
        q.Open();
        const int ano = q.FieldByName(u"anoAniversario"_s).AsInteger();
        c->RollbackTrans();
        QCOMPARE(ano, 2025);
    }
};

QTEST_GUILESS_MAIN(TstUnicidade)
#include "tst_unicidade.moc"

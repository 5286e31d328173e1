// Late charges of an open invoice: the C++ rules and the SQL functions the queries call, which must
// give the same cents from the server's clock.

#include "Conexao.h"
#include "Consulta.h"
#include "Encargos.h"
#include "ServidorLocal.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// A charge type as stored: percentages in percent, NULL for empty.
struct TTipo {
    // The three expense fields are percentages too, not amounts: an `adm` of 10 on a base of
    // 103,00 yields 10,30. `flIGPM` is a 0/1 flag that may also be NULL. The rows in `tipo()` are
    // positional, so changing the field order here silently changes their meaning.
    QVariant prMulta, prJuros, flIGPM, prIGPM, adm, extra, judicial;
};

// Null variant for an empty column. It stays distinct from 0, and `encargos()` passes it unchanged
// to the SQL functions as a parameter.
const QVariant N = VarNull();

// Maps the name in a data row to its percentages, so that one `TTipo` feeds both the C++ rules and
// the SQL parameters. Each variant changes only what its case is about.
TTipo tipo(const QString &nome) {
    // fine 2 %, interest 1 %, IGPM used at 0,5 %, administrative 10 %, extrajudicial 5 %, judicial empty
    TTipo padrao{2.0, 1.0, 1, 0.5, 10.0, 5.0, N};
    if (nome == "padrao")
        return padrao;
    // The expense percentages stay filled (10, 5 and 3), so a result of 0,00 can only come from
    // the empty fine. "semJuros" does the same for the interest.
    if (nome == "semMulta")
        return {N, 1.0, 1, 0.5, 10.0, 5.0, 3.0};
    if (nome == "semJuros")
        return {2.0, N, 1, 0.5, 10.0, 5.0, 3.0};
    if (nome == "semAdm")
        return {2.0, 1.0, 1, 0.5, N, 5.0, N};
    if (nome == "judicial")
        return {2.0, 1.0, 1, 0.5, 10.0, 5.0, 20.0};
    if (nome == "igpmDesligado")
        return {2.0, 1.0, 0, 0.5, 10.0, 5.0, N};
    // Only the fine is set here, and only the interest in "juros1", so these rows test the
    // rounding of a single charge.
    if (nome == "multa10")
        return {10.0, N, 0, N, N, N, N};
    if (nome == "juros1")
        return {N, 1.0, 0, N, N, N, N};
    // "semTipo" matches no branch and ends here, as would any other name not listed above.
    return {N, N, N, N, N, N, N}; // a contract without a charge type (left join)
}

// Converts percent to whole hundredths of a percent, the unit the C++ rules take: 0.5 becomes 50
// and 2.0 becomes 200. Rounding rather than truncating keeps a product that falls just under an
// integer from losing one unit. NULL becomes `nullopt`, not 0.
Encargos::Percentual pct(const QVariant &v) {
    if (v.isNull())
        return std::nullopt;
    return std::llround(v.toDouble() * 100.0);
}

Encargos::TTipoCobranca paraCpp(const TTipo &t) {
    Encargos::TTipoCobranca r;
    r.prMulta = pct(t.prMulta);
    r.prJuros = pct(t.prJuros);
    // A NULL flag counts as off, which is what a contract without a charge type has.
    r.flUtilizarIGPM = !t.flIGPM.isNull() && t.flIGPM.toInt() != 0;
    r.prIGPM = pct(t.prIGPM);
    r.despesaAdministrativa = pct(t.adm);
    r.despesaExtraJudicial = pct(t.extra);
    r.despesaJudicial = pct(t.judicial);
    return r;
}

// Reads an amount in Brazilian format, such as "1.234,56". The text must be one that `parse`
// accepts, because its result is dereferenced directly.
Dinheiro din(const QString &s) {
    return *Dinheiro::parse(s);
}

} // namespace

// Each row of `encargos_data` is checked twice, through `Encargos::calcula` and through the SQL
// functions, against the same expected texts. All tests share one server and one connection, so
// the fixed clock and any stored rows carry over from one test to the next.
class TstEncargos : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The connection keeps a pointer to this server. Members are destroyed in reverse order, so
    // the connection goes first, then the server, then the folder.
    std::unique_ptr<TServidorLocal> m_srv;
    std::unique_ptr<TConexaoBD> m_con;

private slots:
    void initTestCase() {
        TServidorLocal::criaBancos(m_dir.path() + "/srv");
        m_srv = std::make_unique<TServidorLocal>();
        m_con = std::make_unique<TConexaoBD>(m_srv.get());
        m_con->setServidor(m_dir.path() + "/srv");
        m_con->setDatabase("dbVarzelonte");
        m_con->Open();
    }

    void encargos_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QDate>("vencimento");
        QTest::addColumn<QDateTime>("agora");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("multa");
        QTest::addColumn<QString>("igpm");
        QTest::addColumn<QString>("juros");
        QTest::addColumn<QString>("despesas");

        const QDate d(2025, 3, 1);
        // The hour defaults to 10. The rows that pass 23 or 0 show that only the calendar date
        // counts: nothing is due at 23:00 on the due date, while midnight of a later day is
        // already late.
        auto em = [](int a, int m, int dia, int h = 10) { return QDateTime(QDate(a, m, dia), QTime(h, 0)); };
        QTest::newRow("vence hoje") << "100,00" << d << em(2025, 3, 1, 23) << "padrao"
                                    << "0,00"
                                    << "0,00"
                                    << "0,00"
                                    << "0,00";
        // The fine and IGPM apply, but interest counts changes of calendar month and March has not
        // ended. Expenses need more than 30 days, and this is exactly 30.
        QTest::newRow("mesmo mes, 30 dias") << "100,00" << d << em(2025, 3, 31) << "padrao"
                                            << "2,00"
                                            << "0,50"
                                            << "0,00"
                                            << "0,00";
        // The base for expenses is value plus fine plus interest, without IGPM: 100,00 + 2,00 +
        // 1,00 = 103,00, of which 10 % is 10,30 and 5 % is 5,15, together 15,45.
        QTest::newRow("mes seguinte, 31 dias") << "100,00" << d << em(2025, 4, 1, 0) << "padrao"
                                               << "2,00"
                                               << "0,50"
                                               << "1,00"
                                               << "15,45";
        // One day late, yet a full month of interest, because the month changed.
        QTest::newRow("ultimo dia do mes, dia seguinte")
            << "100,00" << QDate(2025, 1, 31) << em(2025, 2, 1) << "padrao"
            << "2,00"
            << "0,50"
            << "1,00"
            << "0,00";
        QTest::newRow("30 dias em outro mes sem despesas")
            << "100,00" << QDate(2025, 1, 15) << em(2025, 2, 14) << "padrao"
            << "2,00"
            << "0,50"
            << "1,00"
            << "0,00";
        QTest::newRow("vencimento futuro") << "100,00" << QDate(2025, 5, 1) << em(2025, 4, 1) << "padrao"
                                           << "0,00"
                                           << "0,00"
                                           << "0,00"
                                           << "0,00";
        // Interest is rounded for one month and then multiplied: 1 % of 100,50 is 1,005, rounded
        // to 1,01, times 2 months is 2,02. Rounding only at the end would give 2,01. IGPM is
        // charged once, whatever the number of months.
        QTest::newRow("juros de 100,50 a 1% sao 1,01 ao mes")
            << "100,50" << QDate(2025, 1, 10) << em(2025, 3, 20) << "padrao"
            << "2,01"
            << "0,50"
            << "2,02"
            << "15,68";
        QTest::newRow("juros sem multa, sem despesas")
            << "100,50" << QDate(2025, 2, 10) << em(2025, 3, 1) << "juros1"
            << "0,00"
            << "0,00"
            << "1,01"
            << "0,00";
        // Exact half cents round up: 10 % of 10,05 is 1,005 and gives 1,01. Binary floating point
        // holds 1.005 slightly low and could give 1,00, so this row and the next one guard the
        // cents.
        QTest::newRow("10,05 a 10% e 1,01") << "10,05" << QDate(2025, 1, 1) << em(2025, 1, 2) << "multa10"
                                            << "1,01"
                                            << "0,00"
                                            << "0,00"
                                            << "0,00";
        QTest::newRow("1,45 a 10% e 0,15") << "1,45" << QDate(2025, 1, 1) << em(2025, 1, 2) << "multa10"
                                           << "0,15"
                                           << "0,00"
                                           << "0,00"
                                           << "0,00";
        // Each expense is rounded on its own before adding. The base is 1.234,56 + 24,69 + 24,70 =
        // 1.283,95; 10 % gives 128,40 and 5 % gives 64,20, so 192,60. Taking 15 % at once would
        // give 192,59.
        QTest::newRow("1.234,56 dois meses")
            << "1.234,56" << QDate(2025, 1, 10) << em(2025, 3, 15) << "padrao"
            << "24,69"
            << "6,17"
            << "24,70"
            << "192,60";
        QTest::newRow("multa vazia zera despesas")
            << "100,00" << QDate(2025, 1, 10) << em(2025, 4, 15) << "semMulta"
            << "0,00"
            << "0,50"
            << "3,00"
            << "0,00";
        QTest::newRow("juros vazios zeram despesas")
            << "100,00" << QDate(2025, 1, 10) << em(2025, 4, 15) << "semJuros"
            << "2,00"
            << "0,50"
            << "0,00"
            << "0,00";
        QTest::newRow("administrativa vazia: so extrajudicial") << "100,00" << d << em(2025, 4, 1) << "semAdm"
                                                                << "2,00"
                                                                << "0,50"
                                                                << "1,00"
                                                                << "5,15";
        // All three percentages apply to the same base of 103,00: 10,30 + 5,15 + 20,60 = 36,05.
        QTest::newRow("tres despesas") << "100,00" << d << em(2025, 4, 1) << "judicial"
                                       << "2,00"
                                       << "0,50"
                                       << "1,00"
                                       << "36,05";
        // The flag wins over the stored 0,5 %. Expenses stay at 15,45, as with IGPM on, since it
        // is not part of their base.
        QTest::newRow("IGPM desligado") << "100,00" << d << em(2025, 4, 1) << "igpmDesligado"
                                        << "2,00"
                                        << "0,00"
                                        << "1,00"
                                        << "15,45";
        QTest::newRow("contrato sem tipo de cobranca")
            << "100,00" << QDate(2024, 1, 10) << em(2025, 4, 1) << "semTipo"
            << "0,00"
            << "0,00"
            << "0,00"
            << "0,00";
    }

    void encargos() {
        QFETCH(QString, valor);
        QFETCH(QDate, vencimento);
        QFETCH(QDateTime, agora);
        QFETCH(QString, tipo);
        QFETCH(QString, multa);
        QFETCH(QString, igpm);
        QFETCH(QString, juros);
        QFETCH(QString, despesas);
        // The fetched local `tipo` hides the function of that name, hence the `::`.
        const TTipo t = ::tipo(tipo);

        // The C++ rules.
        const Encargos::TEncargos e = Encargos::calcula(din(valor), vencimento, agora, paraCpp(t));
        QCOMPARE(e.multa.formatado(), multa);
        QCOMPARE(e.igpm.formatado(), igpm);
        QCOMPARE(e.juros.formatado(), juros);
        QCOMPARE(e.despesas.formatado(), despesas);

        // The SQL functions, from the server's clock, with the due date stored as a midnight date-time.
        m_srv->fixaRelogio(agora);
        // The functions receive no current date, so the clock must be fixed before the query
        // opens. Percentages go in as stored, in percent, not in the hundredths that `paraCpp`
        // produces.
        TConsulta q(
            m_con.get(),
            "SELECT vz_multa_atraso(:v, :d, :pm) AS m, vz_igpm_atraso(:v, :d, :fi, :pi) AS i, "
            "vz_juros_atraso(:v, :d, :pj) AS j, vz_despesas_atraso(:v, :d, :pm, :pj, :a, :e, :ju) AS x");
        q.setParam("v", din(valor).emReais())
            .setParam("d", QDateTime(vencimento, QTime(0, 0)))
            .setParam("pm", t.prMulta)
            .setParam("pj", t.prJuros)
            .setParam("fi", t.flIGPM)
            .setParam("pi", t.prIGPM)
            .setParam("a", t.adm)
            .setParam("e", t.extra)
            .setParam("ju", t.judicial);
        q.Open();
        QCOMPARE(q.FieldByName("m").AsDinheiro().formatado(), multa);
        QCOMPARE(q.FieldByName("i").AsDinheiro().formatado(), igpm);
        QCOMPARE(q.FieldByName("j").AsDinheiro().formatado(), juros);
        QCOMPARE(q.FieldByName("x").AsDinheiro().formatado(), despesas);
    }

    // The query joins the charge type with a left join over stored rows; the stored zero is NULL.
    void consultaComJuncaoEsquerda() {
        m_srv->fixaRelogio(QDateTime(QDate(2025, 4, 1), QTime(8, 0)));
        m_con->Executar("CREATE TEMP TABLE tfat (id INTEGER, vl NUMERIC(19,2), dt TEXT, idTipo INTEGER)");
        // The judicial expense comes before the extrajudicial one in this column list, so the NULL
        // is judicial and the 5 extrajudicial. The SQL function takes them the other way round.
        m_con->Executar(
            "INSERT INTO dbVarzelonte.TipoCobranca (idTipoCobranca, nmTipoCobranca, prMulta, prJuros, "
            "vlDespesaAdministrativa, vlDespesaJudicial, vlDespesaExtraJudicial, flUtilizarIGPM, prIGPM) "
            "VALUES (7, 'PADRAO', 2, 1, 10, NULL, 5, 1, 0.5)");
        m_con->Executar("INSERT INTO tfat VALUES (1, 100, '2025-03-01 00:00:00', 7), "
                        "(2, 100, '2025-03-01 00:00:00', NULL), (3, NULL, '2025-03-01 00:00:00', 7)");
        TConsulta q(m_con.get(),
                    "SELECT F.id, F.vl + vz_multa_atraso(F.vl, F.dt, T.prMulta) + "
                    "vz_igpm_atraso(F.vl, F.dt, T.flUtilizarIGPM, T.prIGPM) + "
                    "vz_juros_atraso(F.vl, F.dt, T.prJuros) + vz_despesas_atraso(F.vl, F.dt, T.prMulta, "
                    "T.prJuros, T.vlDespesaAdministrativa, T.vlDespesaExtraJudicial, "
                    "T.vlDespesaJudicial) AS total "
                    "FROM tfat F LEFT JOIN dbVarzelonte.TipoCobranca T ON T.idTipoCobranca = F.idTipo "
                    "ORDER BY F.id");
        q.Open();
        // Row 1: 100,00 + 2,00 + 0,50 + 1,00 + 15,45 = 118,95.
        QCOMPARE(q.FieldByName("total").AsDinheiro().formatado(), QString("118,95"));
        q.Next();
        // Row 2 has no charge type, so every percentage arrives as NULL. Each function must then
        // return 0 rather than NULL, or the whole sum would be NULL.
        QCOMPARE(q.FieldByName("total").AsDinheiro().formatado(), QString("100,00"));
        q.Next();
        // Row 3 has a NULL value, which makes the total NULL instead of zero.
        QVERIFY(q.FieldByName("total").IsNull());
        // The connection outlives this test, and a temporary table lasts as long as its
        // connection, so both the table and the charge type are removed here.
        m_con->Executar("DROP TABLE tfat");
        m_con->Executar("DELETE FROM dbVarzelonte.TipoCobranca");
    }

    void mesesEDiasComoDateDiff_data() {
        QTest::addColumn<QDate>("vencimento");
        QTest::addColumn<QDateTime>("agora");
        QTest::addColumn<int>("meses");
        QTest::addColumn<qint64>("dias");
        QTest::newRow("virada de ano")
            << QDate(2024, 12, 31) << QDateTime(QDate(2025, 1, 1), QTime(0, 0)) << 1 << qint64(1);
        // Months are the boundaries crossed, not complete months: 31 January to 1 March crosses
        // two, though only 30 days pass (29 in February plus one).
        QTest::newRow("fevereiro bissexto")
            << QDate(2024, 1, 31) << QDateTime(QDate(2024, 3, 1), QTime(12, 0)) << 2 << qint64(30);
        QTest::newRow("mesmo dia") << QDate(2025, 6, 15) << QDateTime(QDate(2025, 6, 15), QTime(23, 59, 59))
                                   << 0 << qint64(0);
    }
    void mesesEDiasComoDateDiff() {
        QFETCH(QDate, vencimento);
        QFETCH(QDateTime, agora);
        QFETCH(int, meses);
        QFETCH(qint64, dias);
        QCOMPARE(Encargos::meses(vencimento, agora), meses);
        QCOMPARE(Encargos::dias(vencimento, agora), dias);
    }
};

QTEST_GUILESS_MAIN(TstEncargos)
#include "tst_encargos.moc"

// The SQL functions of the embedded server give, to the letter, what the program's C++ gives.

#include "Conexao.h"
#include "Consulta.h"
#include "Extenso.h"
#include "Formatacao.h"
#include "ServidorLocal.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test sends a SELECT to an embedded server through valor() and compares the answer with the
// matching C++ function, with a text written out here, or with both. initTestCase creates the
// databases in a temporary folder and opens the one connection that all tests share, so a
// temporary table or a clock set by one test is visible to those that follow.
class TstFuncoes : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The order of these members matters: they are destroyed in reverse, so the connection goes
    // before the server it points to, and the server before the folder that holds its files.
    std::unique_ptr<TServidorLocal> m_srv;
    std::unique_ptr<TConexaoBD> m_con;

    // Runs a query and returns the column that it must name r. Parameters are given by name
    // without the colon: {{"t", x}} fills :t.
    QVariant valor(const QString &sql, const QVariantHash &params = {}) {
        TConsulta q(m_con.get(), sql);
        for (auto i = params.begin(); i != params.end(); ++i)
            q.setParam(i.key(), i.value());
        q.Open();
        return q.FieldByName("r").Value();
    }

private slots:
    // The databases must exist before the connection opens, and the folder and database name have
    // to be set before Open().
    void initTestCase() {
        const QString pasta = m_dir.path() + "/srv";
        TServidorLocal::criaBancos(pasta);
        m_srv = std::make_unique<TServidorLocal>();
        m_con = std::make_unique<TConexaoBD>(m_srv.get());
        m_con->setServidor(pasta);
        m_con->setDatabase("dbVarzelonte");
        m_con->Open();
    }

    // The literal goes into the SQL as written, and centavos is the same amount as the C++
    // functions take it, so each row also settles how the server turns a number into cents.
    void nExtensoIgualAoPrograma_data() {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<qint64>("centavos");
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("centavo") << "0.01" << qint64(1);
        QTest::newRow("inteiro") << "1200" << qint64(120000);
        QTest::newRow("real com centavos") << "1234567.89" << qint64(123456789);
        // As a binary double 1.15 lies slightly below its decimal value, and 100 times it gives
        // 114.99999999999999. Cutting off the fraction would yield 114 cents instead of 115.
        QTest::newRow("1,15") << "1.15" << qint64(115);
        // A half cent rounds up: 28.5 becomes 29. The double nearest 0.285 is a little smaller, so
        // rounding 100 times that value directly would give 28.
        QTest::newRow("0,285") << "0.285" << qint64(29);
        QTest::newRow("negativo") << "-2.5" << qint64(-250);
        QTest::newRow("trilhões") << "999999999999.99" << qint64(99999999999999);
    }
    void nExtensoIgualAoPrograma() {
        QFETCH(QString, literal);
        QFETCH(qint64, centavos);
        // Pasted into the statement, not bound, so that the server parses the number itself. The
        // calls below also settle the defaults of Extenso: with one argument it must equal the C++
        // call with true and 0.
        QCOMPARE(valor("SELECT NExtenso(" + literal + ") AS r").toString(),
                 Extenso::valorPorExtenso(centavos));
        QCOMPARE(valor("SELECT Extenso(" + literal + ") AS r").toString(),
                 Extenso::extenso(centavos, true, 0));
        QCOMPARE(valor("SELECT Extenso(" + literal + ", 0, 0) AS r").toString(),
                 Extenso::extenso(centavos, false, 0));
        QCOMPARE(valor("SELECT Extenso(" + literal + ", 1, 1) AS r").toString(),
                 Extenso::extenso(centavos, true, 1));
    }

    void nExtensoDeColunaNumerica() {
        // Here the amount comes from a NUMERIC column, from an expression and from a parameter
        // instead of a literal.
        m_con->Executar("CREATE TEMP TABLE tmpValor (vl NUMERIC(19,2))");
        m_con->Executar("INSERT INTO tmpValor VALUES (:v)", {{"v", 1500000.5}});
        QCOMPARE(valor("SELECT NExtenso(vl) AS r FROM tmpValor").toString(),
                 QString("um milhão, quinhentos mil reais e cinquenta centavos"));
        // 1500000.50 x 3 = 4500001.50, which is 450000150 cents.
        QCOMPARE(valor("SELECT NExtenso(vl * 3) AS r FROM tmpValor").toString(),
                 Extenso::valorPorExtenso(qint64(450000150)));
        // 1e15 is a thousand trilhões, one step above the limit. The function answers with a text,
        // not with an SQL error, so a query over many rows isn't broken off by one of them.
        QCOMPARE(valor("SELECT NExtenso(:v) AS r", {{"v", 1e15}}).toString(),
                 QString("Erro: valor superior a 999 trilhões."));
        // The connection outlives this test, and the table would stay with it.
        m_con->Executar("DROP TABLE tmpValor");
    }

    // An input with a number of digits that the function doesn't know comes back unchanged, as the
    // rows named "fica" show. Punctuation already present doesn't count: "(62) 99999 8888" is read
    // as 11 digits and written again in the usual form.
    void formatacoesIguaisAoPrograma_data() {
        QTest::addColumn<QString>("funcao");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("saida");
        QTest::newRow("CPF") << "formatarCPF"
                             << "52998224725"
                             << "529.982.247-25";
        QTest::newRow("CPF curto fica") << "formatarCPF"
                                        << "5299822"
                                        << "5299822";
        QTest::newRow("CNPJ") << "formatarCNPJ"
                              << "11222333000181"
                              << "11.222.333/0001-81";
        QTest::newRow("CNPJ curto fica") << "formatarCNPJ"
                                         << "1122233300018"
                                         << "1122233300018";
        QTest::newRow("celular 11") << "formatarCelular"
                                    << "62999998888"
                                    << "(62) 99999-8888";
        QTest::newRow("celular 10") << "formatarCelular"
                                    << "6299998888"
                                    << "(62) 9999-8888";
        QTest::newRow("celular 9") << "formatarCelular"
                                   << "999998888"
                                   << "99999-8888";
        QTest::newRow("celular pontuado") << "formatarCelular"
                                          << "(62) 99999 8888"
                                          << "(62) 99999-8888";
        QTest::newRow("celular estranho fica") << "formatarCelular"
                                               << "ramal 12"
                                               << "ramal 12";
        QTest::newRow("fixo 10") << "formatarTelefoneFixo"
                                 << "6233334444"
                                 << "(62) 3333-4444";
        QTest::newRow("fixo 8") << "formatarTelefoneFixo"
                                << "33334444"
                                << "3333-4444";
        QTest::newRow("fixo 7 fica") << "formatarTelefoneFixo"
                                     << "3334444"
                                     << "3334444";
    }
    void formatacoesIguaisAoPrograma() {
        QFETCH(QString, funcao);
        QFETCH(QString, entrada);
        QFETCH(QString, saida);
        QCOMPARE(valor("SELECT " + funcao + "(:t) AS r", {{"t", entrada}}).toString(), saida);
        // The last branch takes every other name, so a new function in the rows needs a branch of
        // its own or it will be compared with formatarTelefoneFixo.
        const QString programa = funcao == "formatarCPF"       ? Formatacao::formatarCPF(entrada)
                                 : funcao == "formatarCNPJ"    ? Formatacao::formatarCNPJ(entrada)
                                 : funcao == "formatarCelular" ? Formatacao::formatarCelular(entrada)
                                                               : Formatacao::formatarTelefoneFixo(entrada);
        QCOMPARE(programa, saida);
    }

    void nuloDaNulo() {
        // The two date functions with two parameters are tried with NULL in a different place
        // each, since one missing date is enough for a NULL result.
        for (const char *f : {"formatarCPF(NULL)", "formatarCNPJ(NULL)", "formatarCelular(NULL)",
                              "formatarTelefoneFixo(NULL)", "NExtenso(NULL)", "Extenso(NULL)",
                              "fnRetornaDataComNomeDoMes(NULL)", "fnCalculaIdade(NULL, '2024-01-01')",
                              "fnCalculaTempo('2024-01-01', NULL)"}) {
            const QVariant v = valor(u"SELECT %1 AS r"_s.arg(QLatin1String(f)));
            QVERIFY2(v.isNull(), f);
        }
    }

    void datas_data() {
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<int>("idade");
        QTest::addColumn<QString>("tempo");
        QTest::newRow("um ano no dia") << "2001-03-01"
                                       << "2002-03-01 00:00:00" << 1 << "1 ano";
        // Eleven whole months lead from 1 March to 1 February, and 27 days remain until the 28th.
        QTest::newRow("véspera") << "2001-03-01"
                                 << "2002-02-28" << 0 << "11 meses e 27 dias";
        QTest::newRow("anos, meses e dias") << "2020-01-15"
                                            << "2023-04-20" << 3 << "3 anos, 3 meses e 5 dias";
        // January 31 to February 29 is not a month: the day 31 isn't reached, so the days are
        // counted, 29 in all.
        QTest::newRow("fim de mês") << "2024-01-31"
                                    << "2024-02-29" << 0 << "29 dias";
        QTest::newRow("um dia") << "2024-05-01"
                                << "2024-05-02" << 0 << "1 dia";
        QTest::newRow("mesmo dia") << "2024-05-01"
                                   << "2024-05-01 10:00:00" << 0 << "0 dias";
        QTest::newRow("um mês") << "2024-05-01"
                                << "2024-06-01" << 0 << "1 mês";
        // For whole years the rule is different: in a common year February 28 completes the year
        // of someone born on the 29th. In a leap year it doesn't, as the last row shows: 3 years
        // and 11 months lead to 29 January 2028, and 30 days remain.
        QTest::newRow("29/02 em ano comum") << "2024-02-29"
                                            << "2025-02-28" << 1 << "1 ano";
        QTest::newRow("29/02, véspera") << "2024-02-29"
                                        << "2025-02-27" << 0 << "11 meses e 29 dias";
        QTest::newRow("29/02 em ano bissexto") << "2024-02-29"
                                               << "2028-02-28" << 3 << "3 anos, 11 meses e 30 dias";
    }
    void datas() {
        QFETCH(QString, inicio);
        QFETCH(QString, fim);
        QFETCH(int, idade);
        QFETCH(QString, tempo);
        const QVariantHash p{{"a", inicio}, {"b", fim}};
        QCOMPARE(valor("SELECT fnCalculaIdade(:a, :b) AS r", p).toInt(), idade);
        QCOMPARE(valor("SELECT fnCalculaTempo(:a, :b) AS r", p).toString(), tempo);
        // The end may carry a time, which the pattern would not match, so only the first ten
        // characters, the date, are parsed. The age thus has to agree in three places: the row,
        // the SQL and the C++.
        QCOMPARE(Formatacao::aniversariosCompletos(QDate::fromString(inicio, "yyyy-MM-dd"),
                                                   QDate::fromString(fim.left(10), "yyyy-MM-dd")),
                 idade);
    }

    void dataComNomeDoMes() {
        // The time of day is dropped and the day keeps two digits: 05, not 5.
        QCOMPARE(valor("SELECT fnRetornaDataComNomeDoMes('2024-03-05 10:11:12') AS r").toString(),
                 QString("05 de março de 2024"));
        QCOMPARE(valor("SELECT fnRetornaDataComNomeDoMes(:d) AS r", {{"d", QDate(2023, 12, 25)}}).toString(),
                 Formatacao::dataComNomeDoMes(QDate(2023, 12, 25)));
        QCOMPARE(Formatacao::dataComNomeDoMes(QDate(2023, 12, 25)), QString("25 de dezembro de 2023"));
        // With the server's clock set, GETDATE() has a known answer. The clock stays that way for
        // later queries on this server, so a test added after this one would see 1 August 2024.
        m_srv->fixaRelogio(QDateTime(QDate(2024, 8, 1), QTime(9, 0)));
        QCOMPARE(valor("SELECT fnRetornaDataComNomeDoMes(GETDATE()) AS r").toString(),
                 QString("01 de agosto de 2024"));
        // A text that is no date gives NULL and doesn't make the query fail.
        QVERIFY(valor("SELECT fnRetornaDataComNomeDoMes('ontem') AS r").isNull());
    }
};

QTEST_GUILESS_MAIN(TstFuncoes)
#include "tst_funcoes.moc"

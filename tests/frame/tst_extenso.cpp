// Amounts in words (both writers) and EAN-13 check digits and modules.

#include "Fixtures.h"

#include <QImage>

namespace {
// Test amounts are decimal texts turned into cents, so no float noise reaches the tables.
Dinheiro reais(const QString &s) {
    // parse gives an optional that is dereferenced here without a test, so each amount in the
    // tables must be a text it accepts, with a comma before the cents. Some rows go past
    // Dinheiro::MaximoCentavos, 999999999999999,99 among them, and so rely on parse not stopping
    // at that limit.
    return *Dinheiro::parse(s);
}
} // namespace

// Checks three outputs of one shared TGeral: amounts written by valorPorExtenso, amounts written
// by Extenso, and EAN-13 digits, modules and drawing. Qt Test runs a slot once for each row its
// _data twin adds, and QFETCH finds the columns by name and exact type. The two writers join
// groups, choose singular or plural and treat zero differently, so an expected text can't be
// copied from one table to the other.
class TstExtenso : public QObject {
    Q_OBJECT
    std::unique_ptr<TAmbienteTeste> amb;
    // Not owned: it points into what amb holds, so it is usable only from initTestCase until
    // cleanupTestCase.
    TGeral *g = nullptr;

private slots:
    // Qt Test calls this once before the first test, so one environment serves every row of every
    // table.
    void initTestCase() {
        amb = std::make_unique<TAmbienteTeste>();
        g = &amb->criaGeral();
    }
    // Runs once after the last test; g must not be used from here on.
    void cleanupTestCase() { amb.reset(); }

    // In this writer a comma joins the groups of three digits and " e " joins the words inside a
    // group and the cents. Zero is a bare "zero", without currency.
    void valorPorExtenso_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("0") << "0"
                           << "zero";
        QTest::newRow("1") << "1"
                           << "um real";
        QTest::newRow("2") << "2"
                           << "dois reais";
        QTest::newRow("0,01") << "0,01"
                              << "um centavo";
        QTest::newRow("0,75") << "0,75"
                              << "setenta e cinco centavos";
        QTest::newRow("0,10") << "0,10"
                              << "dez centavos";
        QTest::newRow("0,15") << "0,15"
                              << "quinze centavos";
        // Reais and cents each choose their own singular: 1,01 has both, 21 with no cents is
        // plural.
        QTest::newRow("1,01") << "1,01"
                              << "um real e um centavo";
        QTest::newRow("21") << "21"
                            << "vinte e um reais";
        QTest::newRow("100") << "100"
                             << "cem reais";
        QTest::newRow("101") << "101"
                             << "cento e um reais";
        QTest::newRow("110") << "110"
                             << "cento e dez reais";
        QTest::newRow("119") << "119"
                             << "cento e dezenove reais";
        QTest::newRow("1000") << "1000"
                              << "um mil reais";
        // The singular follows the last group, not the whole amount: 1001 splits into 1 and 001,
        // so it ends in "um real", while 101 is a single group of 101 and takes "reais".
        QTest::newRow("1001") << "1001"
                              << "um mil, um real";
        QTest::newRow("1200") << "1200"
                              << "um mil, duzentos reais";
        // "de" comes in when nothing stands below the millions. 1500000 still has a thousands
        // group, so it reads "quinhentos mil reais" without it.
        QTest::newRow("1.000.000") << "1000000"
                                   << "um milhão de reais";
        QTest::newRow("1.000.001") << "1000001"
                                   << "um milhão, um real";
        QTest::newRow("1.500.000") << "1500000"
                                   << "um milhão, quinhentos mil reais";
        QTest::newRow("1.234.567")
            << "1234567"
            << "um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete reais";
        QTest::newRow("2.000.000.000") << "2000000000"
                                       << "dois bilhões de reais";
        QTest::newRow("1.000.000,50") << "1000000,50"
                                      << "um milhão de reais e cinquenta centavos";
        QTest::newRow("troco") << "57,30"
                               << "cinquenta e sete reais e trinta centavos";
        // The largest amount that is written: one cent more is 10^17 cents, which
        // valorPorExtensoAcimaDoLimite expects to be refused.
        QTest::newRow("trilhões")
            << "999999999999999,99"
            << "novecentos e noventa e nove trilhões, novecentos e noventa e nove bilhões, "
               "novecentos e noventa e nove milhões, novecentos e noventa e nove mil, "
               "novecentos e noventa e nove reais e noventa e nove centavos";
        QTest::newRow("1 trilhão") << "1000000000000"
                                   << "um trilhão de reais";
        // The sign becomes a leading "menos" and the rest reads as for 1,50.
        QTest::newRow("negativo") << "-1,50"
                                  << "menos um real e cinquenta centavos";
    }
    void valorPorExtenso() {
        QFETCH(QString, valor);
        QFETCH(QString, texto);
        QCOMPARE(g->valorPorExtenso(reais(valor)), texto);
    }

    // 10^17 cents are 10^15 reais, the first amount past 999 trillion and 99 cents. The refusal
    // comes back as the text itself, not as an exception, and is the same for both signs, with no
    // "menos" in front.
    void valorPorExtensoAcimaDoLimite() {
        QCOMPARE(g->valorPorExtenso(Dinheiro::centavos(Q_INT64_C(100000000000000000))),
                 QString("Erro: valor superior a 999 trilhões."));
        QCOMPARE(g->valorPorExtenso(Dinheiro::centavos(-Q_INT64_C(100000000000000000))),
                 QString("Erro: valor superior a 999 trilhões."));
    }

    // The double overload must round to whole cents before it splits reais from cents. Split
    // first, 0.999 would leave 0 reais and 100 cents; rounded first, it is 1,00 and takes the
    // singular.
    void valorPorExtensoDeDouble_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("0,999 arredonda antes") << 0.999 << "um real";
        // 0.995, 1.995 and 0.005 have no exact double, yet the half cent must go up as the decimal
        // reads: 1,00, 2,00 and 0,01.
        QTest::newRow("0,995") << 0.995 << "um real";
        QTest::newRow("1,995") << 1.995 << "dois reais";
        QTest::newRow("0,994") << 0.994 << "noventa e nove centavos";
        QTest::newRow("0,005") << 0.005 << "um centavo";
        // Rounds to 0 cents and then reads like an exact zero.
        QTest::newRow("0,004") << 0.004 << "zero";
        QTest::newRow("-0,999") << -0.999 << "menos um real";
        // The nearest double lies just below 1.15, so cutting instead of rounding would lose a
        // cent and give fourteen.
        QTest::newRow("1,15") << 1.15 << "um real e quinze centavos";
        // Whole reais only: near 10^15 neighbouring doubles are 0.125 apart, too coarse to hold a
        // given number of cents.
        QTest::newRow("999.999.999.999.999")
            << 999999999999999.0
            << "novecentos e noventa e nove trilhões, novecentos e noventa e nove bilhões, "
               "novecentos e noventa e nove milhões, novecentos e noventa e nove mil, "
               "novecentos e noventa e nove reais";
        QTest::newRow("10^15") << 1e15 << "Erro: valor superior a 999 trilhões.";
        QTest::newRow("-10^15") << -1e15 << "Erro: valor superior a 999 trilhões.";
    }
    void valorPorExtensoDeDouble() {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(g->valorPorExtenso(valor), texto);
    }

    // Extenso puts " e " before the last non-zero group when that group is a single word, as in
    // "um mil e duzentos", and a comma when it has several, as in "um mil, duzentos e trinta e
    // quatro". It also spells "cinqüenta" with the trema, where valorPorExtenso has "cinquenta";
    // the comparison is exact, so both spellings must stay.
    void extenso_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("moeda");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("zero sem moeda") << "0" << false << 0 << "zero";
        // With currency, zero gives an empty text; without it, the word "zero".
        QTest::newRow("zero com moeda") << "0" << true << 0 << "";
        // Without currency the cents are dropped, not rounded into the number: 25,40 is just 25.
        QTest::newRow("25,40 sem moeda") << "25,40" << false << 0 << "vinte e cinco";
        QTest::newRow("1234,56") << "1234,56" << true << 0
                                 << "um mil, duzentos e trinta e quatro reais e cinqüenta e seis centavos";
        QTest::newRow("1200") << "1200" << true << 0 << "um mil e duzentos reais";
        QTest::newRow("100") << "100" << true << 0 << "cem reais";
        QTest::newRow("115") << "115" << true << 0 << "cento e quinze reais";
        QTest::newRow("1.000.000") << "1000000" << true << 0 << "um milhão de reais";
        QTest::newRow("1.001.000") << "1001000" << true << 0 << "um milhão e um mil reais";
        QTest::newRow("1.234.567")
            << "1234567" << true << 0
            << "um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete reais";
        QTest::newRow("2.000.000.000") << "2000000000" << true << 0 << "dois bilhões de reais";
        // Plural, because only an amount of exactly one real takes the singular here;
        // valorPorExtenso goes by the last group instead.
        QTest::newRow("1.000.000.001") << "1000000001" << true << 0 << "um bilhão e um reais";
        QTest::newRow("0,01") << "0,01" << true << 0 << "um centavo";
        QTest::newRow("0,50") << "0,50" << true << 0 << "cinqüenta centavos";
        QTest::newRow("1,50") << "1,50" << true << 0 << "um real e cinqüenta centavos";
        QTest::newRow("1") << "1" << true << 0 << "um real";
        // tipo 1 changes the words for both the unit and the cents, each with its own singular and
        // plural. The grouping and the "de" after round millions stay as for tipo 0.
        QTest::newRow("dólar 1") << "1" << true << 1 << "um dolar americano";
        QTest::newRow("dólar 2,01") << "2,01" << true << 1 << "dois dolares americanos e um cent";
        QTest::newRow("dólar milhões") << "3000000" << true << 1 << "três milhões de dolares americanos";
        QTest::newRow("dólar centavos") << "0,35" << true << 1 << "trinta e cinco cents";
        QTest::newRow("negativo") << "-2" << true << 0 << "menos dois reais";
        QTest::newRow("999 bilhões")
            << "999999999999,99" << true << 0
            << "novecentos e noventa e nove bilhões, novecentos e noventa e nove milhões, "
               "novecentos e noventa e nove mil, novecentos e noventa e nove reais e "
               "noventa e nove centavos";
        // Every amount the program accepts is written, up to Dinheiro::MaximoCentavos and past it.
        QTest::newRow("um trilhão") << "1000000000000" << true << 0 << "um trilhão de reais";
        QTest::newRow("o máximo aceito")
            << "9999999999999,99" << true << 0
            << "nove trilhões, novecentos e noventa e nove bilhões, novecentos e noventa e nove milhões, "
               "novecentos e noventa e nove mil, novecentos e noventa e nove reais e noventa e nove centavos";
        QTest::newRow("trilhões e bilhões")
            << "2003000000000" << true << 0 << "dois trilhões e três bilhões de reais";
        QTest::newRow("trilhão e um real") << "1000000000001" << true << 0 << "um trilhão e um reais";
        // Empty groups leave no word and no separator: the billions, millions and thousands are
        // all zero, so "dez" follows the trillions directly.
        QTest::newRow("trilhões sem moeda") << "5000000000010,50" << false << 0 << "cinco trilhões e dez";
        QTest::newRow("999 trilhões")
            << "999999999999999,99" << true << 0
            << "novecentos e noventa e nove trilhões, novecentos e noventa e nove bilhões, novecentos e "
               "noventa e nove milhões, novecentos e noventa e nove mil, novecentos e noventa e nove reais e "
               "noventa e nove centavos";
        // The currency follows every word of the amount, not only its last group.
        QTest::newRow("bilhão e milhões") << "1002000000" << true << 0 << "um bilhão e dois milhões de reais";
        QTest::newRow("bilhões e milhões com centavos")
            << "3400000000,25" << true << 0
            << "três bilhões e quatrocentos milhões de reais e vinte e cinco centavos";
    }
    void extenso() {
        QFETCH(QString, valor);
        QFETCH(bool, moeda);
        QFETCH(int, tipo);
        QFETCH(QString, texto);
        QCOMPARE(g->Extenso(reais(valor), moeda, tipo), texto);
    }

    void extensoDeDoubleArredondaAntes() {
        // The currency word follows the rounded amount: never "um reais".
        QCOMPARE(g->Extenso(0.999, true, 0), QString("um real"));
        // Rounds to 0 cents, so it gives the empty text of the row "zero com moeda".
        QCOMPARE(g->Extenso(0.001, true, 0), QString());
        QCOMPARE(g->Extenso(1234.56, true, 0),
                 QString("um mil, duzentos e trinta e quatro reais e cinqüenta e seis centavos"));
        QCOMPARE(g->Extenso(1e12, true, 0), QString("um trilhão de reais"));
        // Both overloads stop at the same point: 1e15 reais here and 10^17 cents in the next
        // check.
        QCOMPARE(g->Extenso(1e15, true, 0), QString("Erro: valor superior a 999 trilhões."));
        QCOMPARE(g->Extenso(Dinheiro::centavos(Q_INT64_C(100000000000000000)), true, 0),
                 QString("Erro: valor superior a 999 trilhões."));
    }

    // ---- EAN-13

    void digito_data() {
        // The digits are weighted 1, 3, 1, 3 and so on from the left, and the result fills the sum
        // up to a multiple of ten. For 590123412345 the sum is 83, so the digit is 7.
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("digito");
        QTest::newRow("exemplo") << "590123412345"
                                 << "7";
        // A sum that is already a multiple of ten must give 0, not 10.
        QTest::newRow("zeros") << "000000000000"
                               << "0";
        QTest::newRow("vazio") << ""
                               << "0";
        // Blanks around the code are left out before weighting; counted as positions, they would
        // shift the weights.
        QTest::newRow("brancos em volta") << " 590123412345 "
                                          << "7";
        QTest::newRow("outro") << "789100031550"
                               << "7";
        QTest::newRow("ISBN") << "978020137962"
                              << "4";
    }
    void digito() {
        QFETCH(QString, codigo);
        QFETCH(QString, digito);
        QCOMPARE(g->Digito(codigo), digito);
    }

    // A blank inside the code is refused like a letter, not skipped.
    void digitoRecusaNaoDigito() {
        QVERIFY_THROWS_EXCEPTION(EConvertError, g->Digito("59012341234A"));
        QVERIFY_THROWS_EXCEPTION(EConvertError, g->Digito("5901 2341234"));
    }

    // The 95 modules are 3 for the start guard, 6 digits of 7, 5 for the middle guard, 6 digits of
    // 7 and 3 for the end guard. So left digit n, counted from 0, starts at 3 + 7n and right digit
    // n at 50 + 7n. The first of the 13 digits has no modules of its own: it only chooses set A or
    // B for each digit of the left half.
    void modulosEAN13() {
        const QString m = g->ModulosEAN13("5901234123457");
        QCOMPARE(m.size(), 95);
        QCOMPARE(m.mid(0, 3), QString("101"));
        QCOMPARE(m.mid(3, 7), QString("0001011"));  // 9 in set A
        QCOMPARE(m.mid(10, 7), QString("0100111")); // 0 in set B
        QCOMPARE(m.mid(45, 5), QString("01010"));
        QCOMPARE(m.mid(50, 7), QString("1100110")); // 1 in set C
        // The last right digit, at 50 + 7 × 5, is the check digit.
        QCOMPARE(m.mid(85, 7), QString("1000100")); // 7 in set C
        QCOMPARE(m.mid(92, 3), QString("101"));
        // Left half of first digit 5 is ABBAAB: 9 A, 0 B, 1 B, 2 A, 3 A, 4 B.
        QCOMPARE(m.mid(17, 7), QString("0110011")); // 1 in set B
        QCOMPARE(m.mid(24, 7), QString("0010011")); // 2 in set A
        QCOMPARE(m.mid(38, 7), QString("0011101")); // 4 in set B
        // A first character that is no digit reads as 0: all A.
        const QString x = g->ModulosEAN13("X901234123457");
        QCOMPARE(x.mid(3, 7), QString("0001011"));  // 9 in set A
        // The same digit as in the first code, but its set changes with the leading character,
        // which shows that the X was read as 0.
        QCOMPARE(x.mid(10, 7), QString("0001101")); // 0 in set A (set B under 5)
        QCOMPARE(x.mid(17, 7), QString("0011001")); // 1 in set A
    }

    // The length must be exactly 13, and a letter in the last place is refused, although
    // modulosEAN13 accepts one in the first.
    void modulosEAN13Recusa_data() {
        QTest::addColumn<QString>("codigo");
        QTest::newRow("12 caracteres") << "590123412345";
        QTest::newRow("14 caracteres") << "59012341234570";
        QTest::newRow("letra") << "590123412345A";
        QTest::newRow("vazio") << "";
    }
    void modulosEAN13Recusa() {
        QFETCH(QString, codigo);
        // Red is a colour the drawing never uses, so a pixel still red shows that the code was
        // refused before even the background was painted.
        QImage img(120, 50, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY_THROWS_EXCEPTION(EConvertError, g->GeraBarrasEAN13(codigo, img));
        QCOMPARE(img.pixelColor(60, 10), QColor(Qt::red)); // nothing drawn
    }

    // Each module is one pixel wide and module 0 stands at x = 10, so the bars cover x from 10 to
    // 104.
    void desenhoEAN13() {
        QImage img(120, 50, QImage::Format_RGB32);
        img.fill(Qt::red);
        g->GeraBarrasEAN13("5901234123457", img);
        const QString m = g->ModulosEAN13("5901234123457");
        for (int i = 0; i < 95; ++i) {
            // The three guards reach lower than the digit bars, so only they are compared at y =
            // 34; the other modules are checked at y = 0 and y = 27.
            const bool guarda = i < 3 || (i >= 45 && i < 50) || i >= 92;
            const QColor esperado = m.at(i) == '1' ? QColor(Qt::black) : QColor(Qt::white);
            QCOMPARE(img.pixelColor(10 + i, 0), esperado);
            QCOMPARE(img.pixelColor(10 + i, 27), esperado);
            if (guarda)
                QCOMPARE(img.pixelColor(10 + i, 34), esperado);
        }
        // Outside the bars the background is white, not the caller's colour.
        QCOMPARE(img.pixelColor(5, 5), QColor(Qt::white));
        // Right of the last module, which stands at x = 104.
        QCOMPARE(img.pixelColor(110, 5), QColor(Qt::white));
        // A null image is given its size by the call: 95 modules with 10 white pixels on each side
        // make 115, by 45 high.
        QImage nova;
        g->GeraBarrasEAN13("5901234123457", nova);
        QCOMPARE(nova.size(), QSize(115, 45));
    }
};

VZ_TEST_MAIN(TstExtenso)
#include "tst_extenso.moc"

// Text, number, date, tax-number, colour and variant helpers of the shared object.

#include "Fixtures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

// Properties for ObjectToString.
class TObjetoTeste : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString nome MEMBER nome)
    Q_PROPERTY(double valor MEMBER valor)
    Q_PROPERTY(Lado lado MEMBER lado)
    Q_PROPERTY(QString vazio MEMBER vazio)
public:
    // Registered with Q_ENUM so that the property can be written by its key: objectToString
    // expects lado=Direita, not lado=1.
    enum Lado { Esquerda, Direita };
    Q_ENUM(Lado)
    QString nome = u"  Lote 7 "_s;
    // Expected as 1234.50, with two decimals and a point.
    double valor = 1234.5;
    Lado lado = Direita;
    // Nothing is left of it once trimmed, so objectToString expects no entry for it.
    QString vazio = u"   "_s;
};

// Checks the helpers of TGeral, mostly by table: a _data function fills the rows, and the slot of
// the same name fetches them and runs once per row. One environment and one TGeral serve the whole
// class, so a clock fixed by one test stays fixed for those after it; the tests that depend on the
// server's time therefore set it themselves before the call.
class TstTextos : public QObject {
    Q_OBJECT
    std::unique_ptr<TAmbienteTeste> amb;
    // Points at the object criaGeral returns by reference. It is not deleted here and must not be
    // used once cleanupTestCase has dropped the environment.
    TGeral *g = nullptr;

private slots:
    // Runs once before the tests, and the order counts: the environment first, then the TGeral
    // made from it, then the connection, whose server folder and database are set before Open.
    void initTestCase() {
        amb = std::make_unique<TAmbienteTeste>();
        g = &amb->criaGeral();
        // Two-digit years fall in the window around the workstation's year (2026 in the fake clock).
        amb->fakes.relogio->atual = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        DM->ADOConnectionVarzelonte.setServidor(amb->pasta());
        DM->ADOConnectionVarzelonte.setDatabase("dbVarzelonte");
        DM->ADOConnectionVarzelonte.Open();
    }
    void cleanupTestCase() { amb.reset(); }

    // The days are added after the text is read as day/month/year: 31/12/2024 plus 1 crosses into
    // 2025-01-01, and 01/03/2024 minus 1 lands on 2024-02-29 because 2024 is a leap year. An empty
    // result marks a row that must throw.
    void formataData_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("dias");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("dia seguinte vira o ano") << "31/12/2024" << 1 << "2025-01-01";
        QTest::newRow("bissexto") << "29/02/2024" << 0 << "2024-02-29";
        QTest::newRow("brancos em volta") << " 05/03/2024 " << 0 << "2024-03-05";
        QTest::newRow("dias negativos") << "01/03/2024" << -1 << "2024-02-29";
        // With the clock at 2026, 24 gives 2024, two years back, and 80 gives 1980, 46 years back,
        // since 2080 would be 54 ahead. Without the fixed clock these two rows would depend on the
        // year the test runs in.
        QTest::newRow("ano de dois dígitos") << "01/02/24" << 0 << "2024-02-01";
        QTest::newRow("ano de dois dígitos antigo") << "01/02/80" << 0 << "1980-02-01";
        QTest::newRow("inválida") << "31/02/2024" << 0 << "";
        QTest::newRow("meia digitada") << "  /05/2024" << 0 << "";
        QTest::newRow("vazia") << "  /  /    " << 0 << "";
        QTest::newRow("texto") << "abc" << 0 << "";
    }
    void formataData() {
        QFETCH(QString, data);
        QFETCH(int, dias);
        QFETCH(QString, resultado);
        // Unreadable dates, the blank mask included, must throw EConvertError and not return an
        // empty text, so a caller with an optional date has to test it before formatting.
        if (resultado.isEmpty())
            QVERIFY_THROWS_EXCEPTION(EConvertError, g->FormataData(data, dias));
        else
            QCOMPARE(g->FormataData(data, dias), resultado);
    }

    // The second column decides only what happens to an empty date, which passes when optional and
    // fails when required. A half-typed date such as "  /05/2024" is not empty, so it fails even
    // when optional.
    void verificaData_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("obrigatoria");
        QTest::addColumn<bool>("valida");
        QTest::newRow("vazia opcional") << "  /  /    " << false << true;
        QTest::newRow("vazia obrigatória") << "  /  /    " << true << false;
        // The same empty field can arrive in several shapes: mask with blanks, slashes alone,
        // underscores or no text. All of them must count as empty, or an optional field left blank
        // would be refused.
        QTest::newRow("vazia do Qt") << "//" << false << true;
        QTest::newRow("vazia com _") << "__/__/____" << false << true;
        QTest::newRow("texto vazio") << "" << false << true;
        QTest::newRow("inexistente") << "31/02/2024" << true << false;
        QTest::newRow("meia digitada é inválida") << "  /05/2024" << false << false;
        QTest::newRow("meia digitada do Qt") << "/05/2024" << false << false;
        QTest::newRow("sem ano") << "12/05/    " << false << false;
        QTest::newRow("bissexto") << "29/02/2024" << true << true;
        QTest::newRow("não bissexto") << "29/02/2023" << false << false;
        QTest::newRow("letra") << "1a/05/2024" << false << false;
        QTest::newRow("normal") << "12/05/2024" << true << true;
    }
    void verificaData() {
        QFETCH(QString, data);
        QFETCH(bool, obrigatoria);
        QFETCH(bool, valida);
        QCOMPARE(g->VerificaData(data, obrigatoria), valida);
    }

    // The flag works as in verificaData: the blank mask passes only when the time is optional, and
    // "  :30" fails either way. Seconds may be present or not, and 24:00 is past the last valid
    // hour. The import date needs its slashes, so 20240101 is refused.
    void verificaHoraEImportacao() {
        QVERIFY(g->VerificaHora("  :  ", false));
        QVERIFY(!g->VerificaHora("  :  ", true));
        QVERIFY(g->VerificaHora("12:30", true));
        QVERIFY(g->VerificaHora("23:59:59", true));
        QVERIFY(!g->VerificaHora("24:00", true));
        QVERIFY(!g->VerificaHora("  :30", false));
        QVERIFY(!g->VerificaDataImportacao("20240101", false));
        QVERIFY(g->VerificaDataImportacao("01/01/2024", true));
        QVERIFY(!g->VerificaDataImportacao("31/02/2024", false));
    }

    // Only complete months count. From 31 January to 29 February the day 31 has not been reached,
    // so the result is 0; from 10/03/2022 to 09/03/2024 there are 24 calendar months less the
    // unfinished one, 23.
    void mesEntreDatas_data() {
        QTest::addColumn<QDate>("a");
        QTest::addColumn<QDate>("b");
        QTest::addColumn<int>("meses");
        QTest::newRow("um mês") << QDate(2024, 1, 15) << QDate(2024, 2, 15) << 1;
        QTest::newRow("fim de mês") << QDate(2024, 1, 31) << QDate(2024, 2, 29) << 0;
        QTest::newRow("anos") << QDate(2022, 3, 10) << QDate(2024, 3, 9) << 23;
        QTest::newRow("mesmo dia") << QDate(2024, 3, 9) << QDate(2024, 3, 9) << 0;
    }
    void mesEntreDatas() {
        QFETCH(QDate, a);
        QFETCH(QDate, b);
        QFETCH(int, meses);
        QCOMPARE(g->MesEntreDatas(a.startOfDay(), b.startOfDay()), meses);
        // Swapping the dates must give the same count, never a negative one.
        QCOMPARE(g->MesEntreDatas(b.startOfDay(), a.startOfDay()), meses);
    }

    // Age goes by the calendar and not by days divided by an average year: from 01/03/2001 to
    // 01/03/2002 there are 365 days, and 365 / 365.25 would round down to 0 where 1 is expected.
    void verificaIdadePeloCalendario_data() {
        QTest::addColumn<QDate>("nascimento");
        QTest::addColumn<QDateTime>("servidor");
        QTest::addColumn<int>("idade");
        QTest::newRow("aniversário à meia-noite")
            << QDate(2001, 3, 1) << QDateTime(QDate(2002, 3, 1), QTime(0, 0)) << 1;
        QTest::newRow("véspera") << QDate(2001, 3, 1) << QDateTime(QDate(2002, 2, 28), QTime(23, 59)) << 0;
        // Someone born on 29 February has no birthday in 2001: on the 28th the age is still 0, and
        // it becomes 1 on 1 March.
        QTest::newRow("29 de fevereiro")
            << QDate(2000, 2, 29) << QDateTime(QDate(2001, 2, 28), QTime(12, 0)) << 0;
        QTest::newRow("29 de fevereiro, 1º de março")
            << QDate(2000, 2, 29) << QDateTime(QDate(2001, 3, 1), QTime(0, 0)) << 1;
        QTest::newRow("décadas") << QDate(1980, 7, 20) << QDateTime(QDate(2024, 7, 19), QTime(10, 0)) << 43;
    }
    void verificaIdadePeloCalendario() {
        QFETCH(QDate, nascimento);
        QFETCH(QDateTime, servidor);
        QFETCH(int, idade);
        // VerificaIdade receives only the birth date and takes today from the server's clock, so
        // the clock is fixed before the call.
        amb->dm().Servidor().fixaRelogio(servidor);
        QCOMPARE(g->VerificaIdade(nascimento), idade);
    }

    // The last two digits are mod 11 checks. For 529982247 the weights 10 down to 2 add up to 295,
    // remainder 9, and 11 - 9 = 2; with that 2 appended, the weights 11 down to 2 add up to 347,
    // remainder 6, and 11 - 6 = 5. That gives 52998224725.
    void checkCPF_data() {
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<bool>("valido");
        QTest::newRow("válido") << "52998224725" << true;
        QTest::newRow("válido 2") << "11144477735" << true;
        QTest::newRow("d1 zero") << "00000000191" << true;
        // Repeated digits satisfy the arithmetic: the sums are 54 and 65, both with remainder 10,
        // which gives 1 and 1. They therefore need a rejection of their own.
        QTest::newRow("repetido") << "11111111111" << false;
        // Punctuation is not stripped, so the caller has to pass the eleven digits alone.
        QTest::newRow("pontuado") << "529.982.247-25" << false;
        // Each check digit is broken by itself, here 5 to 4 in the last place and in the next row
        // 2 to 1 in the tenth, so that leaving out either comparison makes a row fail.
        QTest::newRow("segundo dígito errado") << "52998224724" << false;
        QTest::newRow("primeiro dígito errado") << "52998224715" << false;
        QTest::newRow("10 dígitos") << "5299822472" << false;
        QTest::newRow("letra") << "5299822472a" << false;
        QTest::newRow("vazio") << "" << false;
    }
    void checkCPF() {
        QFETCH(QString, cpf);
        QFETCH(bool, valido);
        QCOMPARE(g->CheckCPF(cpf), valido);
    }

    // Same scheme with weights that run down to 2 and start again at 9. For 112223330001 the first
    // sum is 102, remainder 3, digit 8; the second is 120, remainder 10, digit 1, which gives
    // 11222333000181.
    void checkCNPJ_data() {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<bool>("valido");
        QTest::newRow("válido") << "11222333000181" << true;
        QTest::newRow("válido 2") << "12345678000195" << true;
        QTest::newRow("13 dígitos") << "1122233300018" << false;
        QTest::newRow("dígito errado") << "11222333000182" << false;
        // With all zeros both sums are 0 and the check digits agree, so this number too has to be
        // refused as a repetition.
        QTest::newRow("repetido") << "00000000000000" << false;
        QTest::newRow("pontuado") << "11.222.333/0001-81" << false;
    }
    void checkCNPJ() {
        QFETCH(QString, cnpj);
        QFETCH(bool, valido);
        QCOMPARE(g->CheckCNPJ(cnpj), valido);
    }

    // The digits are cut by position without checking the length: "1234" fills the first group,
    // leaves "4" in the second, and the remaining separators are still written, giving "123.4.-".
    void formataCPFCNPJ() {
        QCOMPARE(g->FormataCPF("12345678901"), QString("123.456.789-01"));
        QCOMPARE(g->FormataCPF("1234"), QString("123.4.-"));
        QCOMPARE(g->FormataCNPJ("12345678000195"), QString("12.345.678/0001-95"));
    }

    // The two digit filters differ when nothing is left: RetornaNumeros gives an empty text,
    // ApenasNumeros eleven zeros. A caller that tests for empty must not swap one for the other.
    void numerosETextos() {
        QCOMPARE(g->RetornaNumeros("12.34-5/6"), QString("123456"));
        QCOMPARE(g->RetornaNumeros("abc"), QString());
        QCOMPARE(g->ApenasNumeros("abc"), QString("00000000000"));
        QCOMPARE(g->ApenasNumeros("(62) 3333-4444"), QString("6233334444"));
        QCOMPARE(g->IIF(true, 1, "b"), QVariant(1));
        QCOMPARE(g->IIF(false, 1, "b"), QVariant("b"));
        // Ñ stays as it is here, while TrocaCaracterEspecial turns it into N.
        QCOMPARE(g->RemoveAcento("Ação É ÜÑ"), QString("Acao E UÑ"));
    }

    // Pads to the given length, but also cuts. A longer text keeps its first characters whichever
    // side is being filled, so "123" at length 2 gives "12" in both directions, never "23".
    void completaString_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("qtd");
        QTest::addColumn<QString>("caractere");
        QTest::addColumn<bool>("direita");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("zero à esquerda") << "7" << 2 << "0" << false << "07";
        QTest::newRow("corta mais longo") << "123" << 2 << "0" << false << "12";
        QTest::newRow("corta à direita também") << "123" << 2 << " " << true << "12";
        QTest::newRow("brancos à direita") << "7" << 3 << " " << true << "7  ";
        QTest::newRow("exato") << "12" << 2 << "0" << false << "12";
        QTest::newRow("vazio") << "" << 3 << "0" << false << "000";
    }
    void completaString() {
        QFETCH(QString, texto);
        QFETCH(int, qtd);
        QFETCH(QString, caractere);
        QFETCH(bool, direita);
        QFETCH(QString, resultado);
        // The fill character travels as a QString, and at(0) requires it to have at least one
        // character; a row with an empty one would read out of range.
        QCOMPARE(g->CompletaString(texto, qtd, caractere.at(0), direita), resultado);
    }

    // Accented letters are replaced in both modes. The flag adds the deletion of blanks and
    // symbols, which is why "Contrato Assinado.pdf" loses its space only when it is true.
    void trocaCaracterEspecial_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("limpa");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("anexo") << "Contrato Assinado.pdf" << true << "ContratoAssinado.pdf";
        QTest::newRow("só letras") << "Contrato nº 12 (cópia).pdf" << false << "Contrato nº 12 (copia).pdf";
        // º is in the deletion list and in no letter table: it goes, it never becomes "o".
        QTest::newRow("º apagado") << "Contrato nº 12 (cópia).pdf" << true << "Contraton12copia.pdf";
        QTest::newRow("letras") << "ÁÀÃÂÄáàãâäÉéÍíÓóÖöÚúÜüÇçÑñ" << false << "AAAAAaaaaaEeIiOoOoUuUuCcNn";
        // Slash, backslash, hyphen and point survive the cleaning, so a whole path can be passed
        // without losing its folders or extension.
        QTest::newRow("mantém caminho e hífen") << "a/b\\c-d.e" << true << "a/b\\c-d.e";
        // Letters without a replacement, such as æ, þ and ý, are deleted along with the symbols. Ā
        // is in neither list and passes unchanged, so the result may still hold characters outside
        // ASCII.
        QTest::newRow("símbolos") << "<>!@#$%¨&*()_+={}[]?;:,|\"~^´`æÆø£ØƒªºĀ¿®½¼ßµþýÝ x" << true << "Āx";
    }
    void trocaCaracterEspecial() {
        QFETCH(QString, texto);
        QFETCH(bool, limpa);
        QFETCH(QString, resultado);
        QCOMPARE(g->TrocaCaracterEspecial(texto, limpa), resultado);
    }

    // Blanks at both ends go first, then the leading zeros. A text made only of zeros keeps one,
    // but "0,50" loses its zero before the comma, and blank text stays empty instead of becoming
    // "0".
    void removeZeros_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("só zeros") << "000"
                                  << "0";
        QTest::newRow("brancos e zeros") << "  0012 "
                                         << "12";
        QTest::newRow("decimal") << "0,50"
                                 << ",50";
        QTest::newRow("vazio") << ""
                               << "";
        QTest::newRow("brancos") << "   "
                                 << "";
        QTest::newRow("zero no meio") << "1001"
                                      << "1001";
    }
    void removeZeros() {
        QFETCH(QString, texto);
        QFETCH(QString, resultado);
        QCOMPARE(g->RemoveZeros(texto), resultado);
    }

    // Columns count from 1, and the quotes round a field are removed. A column past the end gives
    // the last one, not an empty text: 5 of 3 returns "c", so a short line cannot be detected from
    // the result.
    void retornaColunaCSV_data() {
        QTest::addColumn<int>("coluna");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("1") << 1 << "a";
        QTest::newRow("2 sem aspas") << 2 << "b";
        QTest::newRow("3") << 3 << "c";
        QTest::newRow("5 passa do fim") << 5 << "c";
    }
    void retornaColunaCSV() {
        QFETCH(int, coluna);
        QFETCH(QString, resultado);
        QCOMPARE(g->RetornaColunaCSV("a;\"b\";c", ";", coluna), resultado);
    }

    // The domain needs a point and cannot end in one, and accented letters are refused even before
    // the @.
    void validarEmail_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valido");
        QTest::newRow("simples") << "ana@exemplo.com" << true;
        QTest::newRow("composto") << "ana.b+c_d@meu-dominio.com.br" << true;
        QTest::newRow("sem ponto") << "ana@exemplo" << false;
        QTest::newRow("sem usuário") << "@exemplo.com" << false;
        QTest::newRow("branco") << "a na@exemplo.com" << false;
        QTest::newRow("ponto final") << "ana@exemplo.com." << false;
        QTest::newRow("vazio") << "" << false;
        QTest::newRow("acento") << "joão@exemplo.com" << false;
    }
    void validarEmail() {
        QFETCH(QString, email);
        QFETCH(bool, valido);
        QCOMPARE(g->ValidarEmail(email), valido);
    }

    // Delphi-style formats, but the result uses a decimal point and no thousands separator even
    // for %n and %m. A width still counts: %8.2f turns 12.345 into "12.35" with three blanks in
    // front.
    void formataMoeda_data() {
        QTest::addColumn<QString>("formato");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("%n remove todos os separadores") << "%n" << 1234567.89 << "1234567.89";
        QTest::newRow("%f") << "%f" << 1234.5 << "1234.50";
        QTest::newRow("%m") << "%m" << 1234.5 << "R$ 1234.50";
        QTest::newRow("%.3f") << "%.3f" << 0.0005 << "0.001";
        QTest::newRow("%.0n") << "%.0n" << 1234567.5 << "1234568";
        QTest::newRow("texto em volta") << "Total: %8.2f" << 12.345 << "Total:    12.35";
    }
    void formataMoeda() {
        QFETCH(QString, formato);
        QFETCH(double, valor);
        QFETCH(QString, resultado);
        QCOMPARE(g->FormataMoeda(formato, valor), resultado);
    }

    // Conversion is more tolerant than verification: ConverteMoedaStr drops the currency sign, the
    // thousands points and the percent sign, while VerificaFloat accepts just the plain number
    // with a decimal comma. A text refused by the second may therefore still convert.
    void converteEVerificaNumeros() {
        QCOMPARE(g->ConverteMoedaStr("R$ 1.234,56"), 1234.56);
        QCOMPARE(g->ConverteMoedaStr("12,5%"), 12.5);
        QCOMPARE(g->ConverteMoedaStr(" 7 "), 7.0);
        QVERIFY_THROWS_EXCEPTION(EConvertError, g->ConverteMoedaStr("abc"));
        // The value is a double, so an integer format is an error and not a rounding.
        QVERIFY_THROWS_EXCEPTION(EConvertError, g->FormataMoeda("%d", 1));
        QVERIFY(g->VerificaFloat("12,5"));
        QVERIFY(g->VerificaFloat(" -3 "));
        QVERIFY(!g->VerificaFloat("1.234,5"));
        QVERIFY(!g->VerificaFloat("12.5"));
        QVERIFY(g->VerificaInt(" 12 "));
        // The limits are those of a signed 32-bit integer: the lowest value passes, and
        // 2147483648, one above the highest, fails.
        QVERIFY(g->VerificaInt("-2147483648"));
        QVERIFY(!g->VerificaInt("2147483648"));
        QVERIFY(!g->VerificaInt("12,0"));
    }

    // Each channel becomes channel + channel * factor, held between 0 and 255; red is the lowest
    // byte. With 0.5, 0x40 gives 0x40 + 0x20 = 0x60, and 0xFF with factor 2 stays at 0xFF.
    void incColor_data() {
        QTest::addColumn<uint>("cor");
        QTest::addColumn<double>("fator");
        QTest::addColumn<uint>("resultado");
        QTest::newRow("vermelho -1 é preto") << 0x0000FFu << -1.0 << 0x000000u;
        QTest::newRow("vermelho 2 fica 255") << 0x0000FFu << 2.0 << 0x0000FFu;
        QTest::newRow("metade") << 0x404040u << 0.5 << 0x606060u;
        // Halves go to the even neighbour: 5 * 1.5 = 7.5 becomes 8, while 3 * 1.5 = 4.5 becomes 4.
        // Ordinary rounding would give 5 for the last byte.
        QTest::newRow("empate para o par") << 0x050503u << 0.5 << 0x080804u;
        QTest::newRow("byte alto zerado") << 0xFF102030u << 0.0 << 0x00102030u;
    }
    void incColor() {
        QFETCH(uint, cor);
        QFETCH(double, fator);
        QFETCH(uint, resultado);
        QCOMPARE(TGeral::IncColor(cor, fator), TColor(resultado));
    }

    // The bias is in minutes to add to local time to reach UTC, so its sign is the opposite of the
    // offset written: 180 gives -03:00 and -330 gives +05:30. Daylight saving moves the offset one
    // hour east, from +01:00 to +02:00 for a bias of -60.
    void dateTimeToUTC_data() {
        QTest::addColumn<int>("bias");
        QTest::addColumn<bool>("verao");
        QTest::addColumn<QString>("desvio");
        QTest::newRow("Brasília") << 180 << false << "-03:00";
        QTest::newRow("Manaus") << 240 << false << "-04:00";
        QTest::newRow("Noronha") << 120 << false << "-02:00";
        QTest::newRow("horário de verão") << 180 << true << "-02:00";
        QTest::newRow("Greenwich") << 0 << false << "+00:00";
        QTest::newRow("leste") << -60 << false << "+01:00";
        QTest::newRow("leste com verão") << -60 << true << "+02:00";
        QTest::newRow("meia hora") << -330 << false << "+05:30";
    }
    void dateTimeToUTC() {
        QFETCH(int, bias);
        QFETCH(bool, verao);
        QFETCH(QString, desvio);
        const QDateTime d(QDate(2024, 5, 6), QTime(7, 8, 9));
        // The date and time are copied unchanged; only the offset is appended, nothing is shifted
        // to UTC.
        QCOMPARE(TGeral::DateTimeToUTC(d, bias, verao), "2024-05-06T07:08:09" + desvio);
    }

    // The date and time must come from the fixed server clock, while the pattern leaves the offset
    // open so that the test holds in any time zone. The identifier is upper case, without braces,
    // and a second call must give another.
    void utcDoServidorEGuid() {
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        const QString u = g->UTC();
        QVERIFY2(QRegularExpression("^2024-05-06T07:08:09[+-]\\d\\d:\\d\\d$").match(u).hasMatch(),
                 qPrintable(u));
        const QString id = g->GerarGuid();
        QVERIFY2(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                     .match(id)
                     .hasMatch(),
                 qPrintable(id));
        QVERIFY(g->GerarGuid() != id);
    }

    // The test program looks for itself, the one process certain to be running. Case is ignored,
    // and a full path is accepted as well as the bare file name.
    void processoExiste() {
        const QString eu = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QVERIFY(g->ProcessoExiste(eu));
        QVERIFY(g->ProcessoExiste(eu.toUpper()));
        QVERIFY(g->ProcessoExiste(QCoreApplication::applicationFilePath()));
        QVERIFY(!g->ProcessoExiste("programa-que-nao-existe-xyz"));
    }

    // Entries follow the order of the properties, with QObject's own objectName first. Text is
    // trimmed only at the right, so "  Lote 7 " keeps its two leading blanks.
    void objectToString() {
        TObjetoTeste o;
        o.setObjectName("obj");
        QCOMPARE(g->ObjectToString(&o),
                 QStringList({"objectName=obj", "nome=  Lote 7", "valor=1234.50", "lado=Direita"}));
    }

    // Lists nest, and a null leaves its place empty between two bars, so positions are kept. The
    // output is bytes in Windows-1252: ç is E7, the euro sign is 80, and the arrow, which that
    // code page lacks, becomes a question mark.
    void variantes() {
        const QVariantList lista{
            1, 2.5, QString("ação"), true, QVariantList{3, 4}, VarNull(), QDate(2024, 1, 2)};
        QCOMPARE(g->VarArrayToStr(lista), QByteArray("[1|2,5|a\xe7\xe3o|True|[3|4]||02/01/2024]"));
        QCOMPARE(g->VarStrNull(VarNull()), QByteArray());
        QCOMPARE(g->VarStrNull(QString("€ → ç")), QByteArray("\x80 ? \xe7"));
        QCOMPARE(g->VarStrNull(QVariantList{}), QByteArray("[]"));
    }

    // Each character is combined by XOR with the key shifted right by 8 bits, and the key is then
    // renewed from the resulting character: K = (result + K) * multiplier + increment. Decryption
    // has to renew K from the character it reads, not from the one it recovers, or the text goes
    // wrong from the second character on.
    void embaralhador() {
        // Worked by hand: 'A' ^ 0x12 = 'S'; K = (0x53 + 0x1234) * 2 + 1 = 0x250F; 'B' ^ 0x25 = 'g';
        // K = 0x4AED; 'C' ^ 0x4A = 0x09.
        QCOMPARE(g->EncryptSTR("ABC", 0x1234, 2, 1), QString("Sg") + QChar(0x09));
        QCOMPARE(g->DecryptSTR(QString("Sg") + QChar(0x09), 0x1234, 2, 1), QString("ABC"));
        // The key's bits 16-23 reach the high byte of the output character.
        QCOMPARE(g->EncryptSTR("A", 0x01020304, 1, 0), QString(QChar(0x0242)));
        // Only the first (length mod 256) characters are processed.
        QCOMPARE(g->EncryptSTR(QString(256, 'x'), 7, 3, 5), QString());
        // 300 mod 256 leaves 44 characters; the 256 of the case before leave 0, hence its empty
        // result.
        QCOMPARE(g->EncryptSTR(QString(300, 'x'), 7, 3, 5).size(), 44);
    }
};

VZ_TEST_MAIN(TstTextos)
#include "tst_textos.moc"

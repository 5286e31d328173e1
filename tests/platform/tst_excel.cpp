// The workbook writer: the cell model, the four cell writers and the .xlsx read back from the zip.

#include "../common/XlsxLido.h"
#include "Dinheiro.h"
#include "Erros.h"
#include "EscritoresExcel.h"

#include <QDomDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Checks a workbook writer at two levels: cells written into the in-memory sheet are compared
// directly, and one workbook is saved as a temporary .xlsx and read back from its XML. The writers
// take a sheet, a row and a column, both counted from 1, and leave type, text, number and style in
// the cell. The round trip repeats those rules on the stored file and adds formula results, shared
// styles, column widths and paper size.
constexpr quint32 kCorSistema = 6323595; // $607D8B

} // namespace

class TstExcel : public QObject {
    Q_OBJECT
private slots:
    void cores_data();
    void cores();
    void escritoresNoModelo();
    void formulas_data();
    void formulas();
    void planilhaGravadaELida();
    void caminhoInvalidoRecusado();
};

// Colours go in with red in the low byte and come out with red in the high byte: the outer bytes
// swap and the middle one stays, so 0x607D8B becomes 0x8B7D60.
void TstExcel::cores_data() {
    QTest::addColumn<quint32>("tcolor");
    QTest::addColumn<quint32>("rgb");
    QTest::newRow("$DBD9D7") << quint32(0xDBD9D7) << quint32(0xD7D9DB);
    QTest::newRow("CorSistema") << kCorSistema << quint32(0x8B7D60);
    QTest::newRow("vermelho") << quint32(0x0000FF) << quint32(0xFF0000);
    QTest::newRow("azul") << quint32(0xFF0000) << quint32(0x0000FF);
    QTest::newRow("branco") << quint32(0xFFFFFF) << quint32(0xFFFFFF);
}

void TstExcel::cores() {
    QFETCH(quint32, tcolor);
    QFETCH(quint32, rgb);
    QCOMPARE(CorExcel::paraRGB(tcolor), rgb);
}

void TstExcel::escritoresNoModelo() {
    TPlanilhaExcel p(u"Despesas"_s);
    // Zebra by row: white, $DBD9D7, white.
    for (int l = 1; l <= 3; ++l)
        EscritoresExcel::conteudo(p, l, 1, l * 10, false, false);
    QCOMPARE(p.celula(1, 1).estilo.fundo, std::optional<quint32>(0xFFFFFF));
    QCOMPARE(p.celula(2, 1).estilo.fundo, std::optional<quint32>(0xD7D9DB));
    QCOMPARE(p.celula(3, 1).estilo.fundo, std::optional<quint32>(0xFFFFFF));
    QCOMPARE(p.celula(2, 1).estilo.tamanho, 9.0);
    QCOMPARE(p.celula(2, 1).tipo, TCelulaExcel::Tipo::Numero);

    // Header: clNone leaves an earlier fill alone; with both flags the text format wins.
    EscritoresExcel::pinta(p, 5, 2, 0x00FF00);
    // The flag after the fill asks for the money format and the last one for the text format; size
    // 12 and bold stand between them.
    EscritoresExcel::cabecalho(p, 5, 2, u"Valor"_s, CorExcel::clBlack, CorExcel::clNone, true, 12, true,
                               true);
    const TCelulaExcel &h = p.celula(5, 2);
    QCOMPARE(h.estilo.fundo, std::optional<quint32>(0x00FF00));
    QCOMPARE(h.estilo.formatoNumero, FormatoExcel::Texto);
    QCOMPARE(h.estilo.tamanho, 12.0);
    QVERIFY(h.estilo.negrito);
    QCOMPARE(h.texto, u"Valor"_s);

    // Footer: a formula text is a formula only with flFormula; the money format is set last.
    EscritoresExcel::rodape(p, 4, 1, u"=SUM(A1:A3)"_s, true, true, CorExcel::clWhite, kCorSistema);
    // Same text with the formula flag off. Column 1 is evaluated over the 10, 20 and 30 written
    // above and shows R$ 60,00, while column 2 keeps the characters as typed.
    EscritoresExcel::rodape(p, 4, 2, u"=SUM(A1:A3)"_s, false, false, CorExcel::clWhite, CorExcel::clNone);
    QCOMPARE(p.celula(4, 1).tipo, TCelulaExcel::Tipo::Formula);
    QCOMPARE(p.textoExibido(4, 1), u"R$ 60,00"_s);
    QCOMPARE(p.celula(4, 1).estilo.fundo, std::optional<quint32>(0x8B7D60));
    QCOMPARE(p.celula(4, 1).estilo.corFonte, std::optional<quint32>(0xFFFFFF));
    QCOMPARE(p.celula(4, 2).tipo, TCelulaExcel::Tipo::Texto);
    QCOMPARE(p.celula(4, 2).texto, u"=SUM(A1:A3)"_s);
    QVERIFY(!p.celula(4, 2).estilo.fundo.has_value()); // clNone: no fill

    // Data that looks like a formula stays text.
    EscritoresExcel::conteudo(p, 6, 1, u"=HYPERLINK(\"http://x\",\"y\")"_s, false, false);
    QCOMPARE(p.celula(6, 1).tipo, TCelulaExcel::Tipo::Texto);
    // Money and nulls.
    EscritoresExcel::conteudo(p, 6, 2, QVariant::fromValue(Dinheiro::centavos(123456)), true, false);
    // Dinheiro counts whole cents, 123456 here, and reaches the cell as the number 1234.56.
    QCOMPARE(p.celula(6, 2).numero, 1234.56);
    EscritoresExcel::conteudo(p, 6, 3, QVariant(), false, false);
    QCOMPARE(p.celula(6, 3).tipo, TCelulaExcel::Tipo::Vazia);
}

// The ranges refer to column A as formulas() fills it: 0.1, 0.2, 0.3, the text "12", and A5 left
// empty. COUNT over those five cells gives 3, since a text made of digits is still text. Cells and
// ranges can be mixed (0.1 + 0.3 = 0.4), and a range without values sums to 0 instead of failing.
void TstExcel::formulas_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("esperado");
    QTest::newRow("soma exata de centavos") << "=SUM(A1:A3)" << 0.6;
    QTest::newRow("contagem ignora texto e vazio") << "=COUNT(A1:A5)" << 3.0;
    QTest::newRow("células e faixas") << "=SUM(A1,A3:A3)" << 0.4;
    QTest::newRow("minúsculas e $") << "=sum($A$1:A2)" << 0.3;
    QTest::newRow("faixa vazia") << "=SUM(H7:H7)" << 0.0;
}

void TstExcel::formulas() {
    QFETCH(QString, formula);
    QFETCH(double, esperado);
    TPlanilhaExcel p(u"x"_s);
    p.celula(1, 1).setValor(0.1);
    p.celula(2, 1).setValor(0.2);
    p.celula(3, 1).setValor(0.3);
    p.celula(4, 1).setValor(u"12"_s);
    QCOMPARE(p.avaliaFormula(formula), esperado); // exact: 0.1 + 0.2 + 0.3 is 0.6, not 0.6000000000000001
}

// The writers work through a reference to a sheet of the workbook, so what they change in p is
// what salva writes. Titles go to row 6, data to rows 7 to 9 and totals to row 10. Row 11 repeats
// a total with the formula flag off, to be read back as text.
void TstExcel::planilhaGravadaELida() {
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(u"despesas.xlsx"_s);
    TPastaExcel pasta;
    TPlanilhaExcel &p = pasta.adicionaPlanilha(u"Despesas"_s);
    p.setFontePadrao(u"Tahoma"_s);
    p.setAlinhamentoPadrao(AlinhamentoExcel::Esquerda);
    p.setPapel(9);
    EscritoresExcel::cabecalho(p, 1, 1, u"Relatório de Comissão"_s, CorExcel::clBlack, CorExcel::clNone,
                               false, 14, true, false);
    const QStringList titulos{u"Parcela"_s, u"Cliente"_s, u"Honorários"_s};
    for (int c = 0; c < 3; ++c)
        EscritoresExcel::cabecalho(p, 6, c + 1, titulos[c], CorExcel::clWhite, kCorSistema, c == 2, 10, true,
                                   false);
    const QStringList clientes{u"ANA"_s, u"=HYPERLINK(\"http://mal\",\"x\")"_s,
                               u"MARIA DAS GRAÇAS DE ALBUQUERQUE"_s};
    const QList<qint64> centavos{1010, 2020, 3333};
    for (int i = 0; i < 3; ++i) {
        EscritoresExcel::conteudo(p, 7 + i, 1, u"00%1"_s.arg(i + 1), false, true);
        EscritoresExcel::conteudo(p, 7 + i, 2, clientes[i], false, false);
        EscritoresExcel::conteudo(p, 7 + i, 3, QVariant::fromValue(Dinheiro::centavos(centavos[i])), true,
                                  false);
    }
    EscritoresExcel::rodape(p, 10, 1, u"TOTAIS"_s, false, false, CorExcel::clWhite, kCorSistema);
    EscritoresExcel::rodape(p, 10, 2, u"=COUNT(C7:C9)"_s, false, true, CorExcel::clWhite, kCorSistema);
    EscritoresExcel::rodape(p, 10, 3, u"=SUM(C7:C9)"_s, true, true, CorExcel::clWhite, kCorSistema);
    EscritoresExcel::rodape(p, 11, 3, u"=SUM(C7:C9)"_s, false, false, CorExcel::clWhite, kCorSistema);
    pasta.salva(arquivo);

    const TXlsxLido x(arquivo);
    QVERIFY(!x.planilha.isNull() && !x.estilos.isNull());
    // Strings and numbers.
    QCOMPARE(x.texto(u"B7"_s), u"ANA"_s);
    QCOMPARE(x.texto(u"A7"_s), u"001"_s);
    // A cell without the t attribute holds a plain number, which is what lets a spreadsheet add it
    // up.
    QCOMPARE(x.celula(u"C7"_s).attribute(u"t"_s), QString());
    QCOMPARE(x.celula(u"C7"_s).text().toDouble(), 10.10);
    // A text beginning with "=" is a string, never a formula.
    QCOMPARE(x.texto(u"B8"_s), clientes[1]);
    QVERIFY(primeiro(x.celula(u"B8"_s), u"f"_s).isNull());
    QCOMPARE(x.texto(u"C11"_s), u"=SUM(C7:C9)"_s);
    // Formulas with their results.
    QCOMPARE(primeiro(x.celula(u"B10"_s), u"f"_s).text(), u"COUNT(C7:C9)"_s);
    QCOMPARE(primeiro(x.celula(u"B10"_s), u"v"_s).text(), u"3"_s);
    QCOMPARE(primeiro(x.celula(u"C10"_s), u"f"_s).text(), u"SUM(C7:C9)"_s);
    // 1010 + 2020 + 3333 cents are 6363, so the result stored beside the formula is 63.63.
    QCOMPARE(primeiro(x.celula(u"C10"_s), u"v"_s).text().toDouble(), 63.63);
    // Styles: zebra, money, header colours, the sheet's font.
    QCOMPARE(x.estilo(u"B7"_s).fundo, u"FFFFFFFF"_s);
    QCOMPARE(x.estilo(u"B8"_s).fundo, u"FFD7D9DB"_s);
    QCOMPARE(x.estilo(u"B9"_s).fundo, u"FFFFFFFF"_s);
    QCOMPARE(x.estilo(u"B8"_s).tamanho, 9.0);
    QCOMPARE(x.estilo(u"B8"_s).fonte, u"Tahoma"_s);
    QCOMPARE(x.estilo(u"C8"_s).formato, u"R$ #,##0.00"_s);
    QCOMPARE(x.estilo(u"C10"_s).formato, u"R$ #,##0.00"_s);
    QCOMPARE(x.estilo(u"A7"_s).formato, u"@"_s);
    const TEstiloLido cab = x.estilo(u"B6"_s);
    QCOMPARE(cab.fundo, u"FF8B7D60"_s);
    QCOMPARE(cab.corFonte, u"FFFFFFFF"_s);
    QVERIFY(cab.negrito);
    QCOMPARE(x.estilo(u"A1"_s).fundo, QString()); // clNone: no fill
    QCOMPARE(x.estilo(u"A1"_s).tamanho, 14.0);
    // Each look written once: the three white body cells of column B share one style.
    QCOMPARE(x.celula(u"B7"_s).attribute(u"s"_s), x.celula(u"B9"_s).attribute(u"s"_s));
    // cellXfs lists the distinct cell formats and s is an index into it. The test writes 17 cells,
    // so a writer that added one format per cell would pass the ceiling of 14.
    const int estilos = primeiro(x.estilos.documentElement(), u"cellXfs"_s).attribute(u"count"_s).toInt();
    QVERIFY2(estilos <= 14, qPrintable(QString::number(estilos)));
    // Widths follow the longest text.
    QVERIFY2(x.largura(2) > 20, qPrintable(QString::number(x.largura(2))));
    // The longest text of column 2 has 31 characters; column 3 has nothing longer than the 11 of
    // its formula text, so it must come out narrower.
    QVERIFY(x.largura(3) < x.largura(2));
    // A4.
    QCOMPARE(primeiro(x.planilha.documentElement(), u"pageSetup"_s).attribute(u"paperSize"_s), u"9"_s);
}

// The two failures come at different moments: a missing folder is reported by salva, but a formula
// the evaluator does not accept is refused as soon as rodape writes it.
void TstExcel::caminhoInvalidoRecusado() {
    TPastaExcel pasta;
    EscritoresExcel::conteudo(pasta.adicionaPlanilha(u"x"_s), 1, 1, 1, false, false);
    QVERIFY_THROWS_EXCEPTION(Exception, pasta.salva(u"/nao/existe/pasta/x.xlsx"_s));
    TPlanilhaExcel p(u"y"_s);
    QVERIFY_THROWS_EXCEPTION(Exception, EscritoresExcel::rodape(p, 1, 1, u"=VLOOKUP(A1,B:C,2)"_s, false, true,
                                                                CorExcel::clWhite, CorExcel::clNone));
}

QTEST_MAIN(TstExcel)
#include "tst_excel.moc"

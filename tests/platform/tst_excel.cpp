// The workbook writer: the cell model, the four cell writers and the .xlsx read back from the zip.

#include "Dinheiro.h"
#include "Erros.h"
#include "EscritoresExcel.h"

#include <QDomDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr quint32 kCorSistema = 6323595; // $607D8B

QByteArray membroZip(const QString &zip, const QString &membro) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, membro});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

QDomElement primeiro(const QDomNode &pai, const QString &nome) {
    return pai.firstChildElement(nome);
}

QList<QDomElement> filhos(const QDomElement &pai, const QString &nome) {
    QList<QDomElement> r;
    for (QDomElement e = pai.firstChildElement(nome); !e.isNull(); e = e.nextSiblingElement(nome))
        r << e;
    return r;
}

// What styles.xml says about the style index of a cell.
struct TEstiloLido {
    QString formato, fonte, corFonte, fundo;
    bool negrito = false;
    double tamanho = 0;
};

class TXlsxLido {
public:
    explicit TXlsxLido(const QString &arquivo) {
        planilha.setContent(membroZip(arquivo, QStringLiteral("xl/worksheets/sheet1.xml")));
        estilos.setContent(membroZip(arquivo, QStringLiteral("xl/styles.xml")));
        QDomDocument sst;
        sst.setContent(membroZip(arquivo, QStringLiteral("xl/sharedStrings.xml")));
        for (const QDomElement &si : filhos(sst.documentElement(), QStringLiteral("si")))
            textos << si.text();
    }
    QDomElement celula(const QString &ref) const {
        const QDomNodeList cs = planilha.elementsByTagName(QStringLiteral("c"));
        for (int i = 0; i < cs.size(); ++i)
            if (cs.at(i).toElement().attribute(QStringLiteral("r")) == ref)
                return cs.at(i).toElement();
        return {};
    }
    QString texto(const QString &ref) const {
        const QDomElement c = celula(ref);
        return c.attribute(QStringLiteral("t")) == QLatin1String("s") ? textos.value(c.text().toInt())
                                                                      : QString();
    }
    TEstiloLido estilo(const QString &ref) const {
        TEstiloLido r;
        const QDomElement raiz = estilos.documentElement();
        const auto xfs = filhos(primeiro(raiz, QStringLiteral("cellXfs")), QStringLiteral("xf"));
        const QDomElement xf =
            xfs.value(celula(ref).attribute(QStringLiteral("s"), QStringLiteral("0")).toInt());
        const int numFmt = xf.attribute(QStringLiteral("numFmtId")).toInt();
        for (const QDomElement &f :
             filhos(primeiro(raiz, QStringLiteral("numFmts")), QStringLiteral("numFmt")))
            if (f.attribute(QStringLiteral("numFmtId")).toInt() == numFmt)
                r.formato = f.attribute(QStringLiteral("formatCode"));
        if (numFmt == 49)
            r.formato = QStringLiteral("@");
        const QDomElement fonte = filhos(primeiro(raiz, QStringLiteral("fonts")), QStringLiteral("font"))
                                      .value(xf.attribute(QStringLiteral("fontId")).toInt());
        r.fonte = primeiro(fonte, QStringLiteral("name")).attribute(QStringLiteral("val"));
        r.tamanho = primeiro(fonte, QStringLiteral("sz")).attribute(QStringLiteral("val")).toDouble();
        r.negrito = !primeiro(fonte, QStringLiteral("b")).isNull();
        r.corFonte = primeiro(fonte, QStringLiteral("color")).attribute(QStringLiteral("rgb"));
        const QDomElement fill = filhos(primeiro(raiz, QStringLiteral("fills")), QStringLiteral("fill"))
                                     .value(xf.attribute(QStringLiteral("fillId")).toInt());
        r.fundo = primeiro(primeiro(fill, QStringLiteral("patternFill")), QStringLiteral("fgColor"))
                      .attribute(QStringLiteral("rgb"));
        return r;
    }
    double largura(int coluna) const {
        const QDomNodeList cols = planilha.elementsByTagName(QStringLiteral("col"));
        for (int i = 0; i < cols.size(); ++i) {
            const QDomElement c = cols.at(i).toElement();
            if (c.attribute(QStringLiteral("min")).toInt() <= coluna &&
                c.attribute(QStringLiteral("max")).toInt() >= coluna)
                return c.attribute(QStringLiteral("width")).toDouble();
        }
        return 0;
    }
    QDomDocument planilha, estilos;
    QStringList textos;
};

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
    TPlanilhaExcel p(QStringLiteral("Despesas"));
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
    EscritoresExcel::cabecalho(p, 5, 2, QStringLiteral("Valor"), CorExcel::clBlack, CorExcel::clNone, true,
                               12, true, true);
    const TCelulaExcel &h = p.celula(5, 2);
    QCOMPARE(h.estilo.fundo, std::optional<quint32>(0x00FF00));
    QCOMPARE(h.estilo.formatoNumero, FormatoExcel::Texto);
    QCOMPARE(h.estilo.tamanho, 12.0);
    QVERIFY(h.estilo.negrito);
    QCOMPARE(h.texto, QStringLiteral("Valor"));

    // Footer: a formula text is a formula only with flFormula; the money format is set last.
    EscritoresExcel::rodape(p, 4, 1, QStringLiteral("=SUM(A1:A3)"), true, true, CorExcel::clWhite,
                            kCorSistema);
    EscritoresExcel::rodape(p, 4, 2, QStringLiteral("=SUM(A1:A3)"), false, false, CorExcel::clWhite,
                            CorExcel::clNone);
    QCOMPARE(p.celula(4, 1).tipo, TCelulaExcel::Tipo::Formula);
    QCOMPARE(p.textoExibido(4, 1), QStringLiteral("R$ 60,00"));
    QCOMPARE(p.celula(4, 1).estilo.fundo, std::optional<quint32>(0x8B7D60));
    QCOMPARE(p.celula(4, 1).estilo.corFonte, std::optional<quint32>(0xFFFFFF));
    QCOMPARE(p.celula(4, 2).tipo, TCelulaExcel::Tipo::Texto);
    QCOMPARE(p.celula(4, 2).texto, QStringLiteral("=SUM(A1:A3)"));
    QVERIFY(!p.celula(4, 2).estilo.fundo.has_value()); // clNone: no fill

    // Data that looks like a formula stays text.
    EscritoresExcel::conteudo(p, 6, 1, QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), false, false);
    QCOMPARE(p.celula(6, 1).tipo, TCelulaExcel::Tipo::Texto);
    // Money and nulls.
    EscritoresExcel::conteudo(p, 6, 2, QVariant::fromValue(Dinheiro::centavos(123456)), true, false);
    QCOMPARE(p.celula(6, 2).numero, 1234.56);
    EscritoresExcel::conteudo(p, 6, 3, QVariant(), false, false);
    QCOMPARE(p.celula(6, 3).tipo, TCelulaExcel::Tipo::Vazia);
}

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
    TPlanilhaExcel p(QStringLiteral("x"));
    p.celula(1, 1).setValor(0.1);
    p.celula(2, 1).setValor(0.2);
    p.celula(3, 1).setValor(0.3);
    p.celula(4, 1).setValor(QStringLiteral("12"));
    QCOMPARE(p.avaliaFormula(formula), esperado); // exact: 0.1 + 0.2 + 0.3 is 0.6, not 0.6000000000000001
}

void TstExcel::planilhaGravadaELida() {
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("despesas.xlsx"));
    TPastaExcel pasta;
    TPlanilhaExcel &p = pasta.adicionaPlanilha(QStringLiteral("Despesas"));
    p.setFontePadrao(QStringLiteral("Tahoma"));
    p.setAlinhamentoPadrao(AlinhamentoExcel::Esquerda);
    p.setPapel(9);
    EscritoresExcel::cabecalho(p, 1, 1, QStringLiteral("Relatório de Comissão"), CorExcel::clBlack,
                               CorExcel::clNone, false, 14, true, false);
    const QStringList titulos{QStringLiteral("Parcela"), QStringLiteral("Cliente"),
                              QStringLiteral("Honorários")};
    for (int c = 0; c < 3; ++c)
        EscritoresExcel::cabecalho(p, 6, c + 1, titulos[c], CorExcel::clWhite, kCorSistema, c == 2, 10, true,
                                   false);
    const QStringList clientes{QStringLiteral("ANA"), QStringLiteral("=HYPERLINK(\"http://mal\",\"x\")"),
                               QStringLiteral("MARIA DAS GRAÇAS DE ALBUQUERQUE")};
    const QList<qint64> centavos{1010, 2020, 3333};
    for (int i = 0; i < 3; ++i) {
        EscritoresExcel::conteudo(p, 7 + i, 1, QStringLiteral("00%1").arg(i + 1), false, true);
        EscritoresExcel::conteudo(p, 7 + i, 2, clientes[i], false, false);
        EscritoresExcel::conteudo(p, 7 + i, 3, QVariant::fromValue(Dinheiro::centavos(centavos[i])), true,
                                  false);
    }
    EscritoresExcel::rodape(p, 10, 1, QStringLiteral("TOTAIS"), false, false, CorExcel::clWhite, kCorSistema);
    EscritoresExcel::rodape(p, 10, 2, QStringLiteral("=COUNT(C7:C9)"), false, true, CorExcel::clWhite,
                            kCorSistema);
    EscritoresExcel::rodape(p, 10, 3, QStringLiteral("=SUM(C7:C9)"), true, true, CorExcel::clWhite,
                            kCorSistema);
    EscritoresExcel::rodape(p, 11, 3, QStringLiteral("=SUM(C7:C9)"), false, false, CorExcel::clWhite,
                            kCorSistema);
    pasta.salva(arquivo);

    const TXlsxLido x(arquivo);
    QVERIFY(!x.planilha.isNull() && !x.estilos.isNull());
    // Strings and numbers.
    QCOMPARE(x.texto(QStringLiteral("B7")), QStringLiteral("ANA"));
    QCOMPARE(x.texto(QStringLiteral("A7")), QStringLiteral("001"));
    QCOMPARE(x.celula(QStringLiteral("C7")).attribute(QStringLiteral("t")), QString());
    QCOMPARE(x.celula(QStringLiteral("C7")).text().toDouble(), 10.10);
    // A text beginning with "=" is a string, never a formula.
    QCOMPARE(x.texto(QStringLiteral("B8")), clientes[1]);
    QVERIFY(primeiro(x.celula(QStringLiteral("B8")), QStringLiteral("f")).isNull());
    QCOMPARE(x.texto(QStringLiteral("C11")), QStringLiteral("=SUM(C7:C9)"));
    // Formulas with their results.
    QCOMPARE(primeiro(x.celula(QStringLiteral("B10")), QStringLiteral("f")).text(),
             QStringLiteral("COUNT(C7:C9)"));
    QCOMPARE(primeiro(x.celula(QStringLiteral("B10")), QStringLiteral("v")).text(), QStringLiteral("3"));
    QCOMPARE(primeiro(x.celula(QStringLiteral("C10")), QStringLiteral("f")).text(),
             QStringLiteral("SUM(C7:C9)"));
    QCOMPARE(primeiro(x.celula(QStringLiteral("C10")), QStringLiteral("v")).text().toDouble(), 63.63);
    // Styles: zebra, money, header colours, the sheet's font.
    QCOMPARE(x.estilo(QStringLiteral("B7")).fundo, QStringLiteral("FFFFFFFF"));
    QCOMPARE(x.estilo(QStringLiteral("B8")).fundo, QStringLiteral("FFD7D9DB"));
    QCOMPARE(x.estilo(QStringLiteral("B9")).fundo, QStringLiteral("FFFFFFFF"));
    QCOMPARE(x.estilo(QStringLiteral("B8")).tamanho, 9.0);
    QCOMPARE(x.estilo(QStringLiteral("B8")).fonte, QStringLiteral("Tahoma"));
    QCOMPARE(x.estilo(QStringLiteral("C8")).formato, QStringLiteral("R$ #,##0.00"));
    QCOMPARE(x.estilo(QStringLiteral("C10")).formato, QStringLiteral("R$ #,##0.00"));
    QCOMPARE(x.estilo(QStringLiteral("A7")).formato, QStringLiteral("@"));
    const TEstiloLido cab = x.estilo(QStringLiteral("B6"));
    QCOMPARE(cab.fundo, QStringLiteral("FF8B7D60"));
    QCOMPARE(cab.corFonte, QStringLiteral("FFFFFFFF"));
    QVERIFY(cab.negrito);
    QCOMPARE(x.estilo(QStringLiteral("A1")).fundo, QString()); // clNone: no fill
    QCOMPARE(x.estilo(QStringLiteral("A1")).tamanho, 14.0);
    // Each look written once: the three white body cells of column B share one style.
    QCOMPARE(x.celula(QStringLiteral("B7")).attribute(QStringLiteral("s")),
             x.celula(QStringLiteral("B9")).attribute(QStringLiteral("s")));
    const int estilos = primeiro(x.estilos.documentElement(), QStringLiteral("cellXfs"))
                            .attribute(QStringLiteral("count"))
                            .toInt();
    QVERIFY2(estilos <= 14, qPrintable(QString::number(estilos)));
    // Widths follow the longest text.
    QVERIFY2(x.largura(2) > 20, qPrintable(QString::number(x.largura(2))));
    QVERIFY(x.largura(3) < x.largura(2));
    // A4.
    QCOMPARE(primeiro(x.planilha.documentElement(), QStringLiteral("pageSetup"))
                 .attribute(QStringLiteral("paperSize")),
             QStringLiteral("9"));
}

void TstExcel::caminhoInvalidoRecusado() {
    TPastaExcel pasta;
    EscritoresExcel::conteudo(pasta.adicionaPlanilha(QStringLiteral("x")), 1, 1, 1, false, false);
    QVERIFY_THROWS_EXCEPTION(Exception, pasta.salva(QStringLiteral("/nao/existe/pasta/x.xlsx")));
    TPlanilhaExcel p(QStringLiteral("y"));
    QVERIFY_THROWS_EXCEPTION(Exception,
                             EscritoresExcel::rodape(p, 1, 1, QStringLiteral("=VLOOKUP(A1,B:C,2)"), false,
                                                     true, CorExcel::clWhite, CorExcel::clNone));
}

QTEST_MAIN(TstExcel)
#include "tst_excel.moc"

// The report engine through real definitions: laid out, written to PDF and read back with pdftotext.

#include "Erros.h"
#include "PreviewRelatorio.h"
#include "Relatorio.h"

#include <QAction>
#include <QImageReader>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDateTime kAgora(QDate(2024, 3, 5), QTime(14, 30, 0));

// Text of every page of a PDF, one entry per page.
QStringList textoPdf(const QString &pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList paginas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    return paginas;
}

// Interleaved 2 of 5 read back from the modules: the digits the bars stand for.
QString decodificaITF(const QVector<bool> &modulos) {
    QVector<int> corridas;
    int i = 0;
    while (i < modulos.size() && !modulos[i])
        ++i;
    while (i < modulos.size()) {
        int j = i;
        while (j < modulos.size() && modulos[j] == modulos[i])
            ++j;
        corridas << (j - i);
        i = j;
    }
    if (corridas.size() % 2 == 0) // trailing quiet zone
        corridas.removeLast();
    if (corridas.size() < 7 || (corridas.size() - 7) % 10 != 0)
        return QStringLiteral("?");
    const int estreito = *std::min_element(corridas.begin(), corridas.end());
    auto largo = [&](int k) { return corridas[k] > estreito * 3 / 2; };
    for (int k = 0; k < 4; ++k)
        if (largo(k))
            return QStringLiteral("?início");
    static const QStringList padroes{
        QStringLiteral("nnwwn"), QStringLiteral("wnnnw"), QStringLiteral("nwnnw"), QStringLiteral("wwnnn"),
        QStringLiteral("nnwnw"), QStringLiteral("wnwnn"), QStringLiteral("nwwnn"), QStringLiteral("nnnww"),
        QStringLiteral("wnnwn"), QStringLiteral("nwnwn")};
    QString r;
    const int fim = int(corridas.size()) - 3;
    for (int k = 4; k < fim; k += 10) {
        QString barras, espacos;
        for (int b = 0; b < 5; ++b) {
            barras += largo(k + 2 * b) ? QLatin1Char('w') : QLatin1Char('n');
            espacos += largo(k + 2 * b + 1) ? QLatin1Char('w') : QLatin1Char('n');
        }
        const int d1 = int(padroes.indexOf(barras)), d2 = int(padroes.indexOf(espacos));
        if (d1 < 0 || d2 < 0)
            return QStringLiteral("?dígito");
        r += QString::number(d1) + QString::number(d2);
    }
    if (!largo(fim) || largo(fim + 1) || largo(fim + 2))
        return QStringLiteral("?fim");
    return r;
}

// EAN-13 modules built from the symbology's own tables.
QString modulosEAN13(const QString &digitos) {
    static const QStringList L{QStringLiteral("0001101"), QStringLiteral("0011001"),
                               QStringLiteral("0010011"), QStringLiteral("0111101"),
                               QStringLiteral("0100011"), QStringLiteral("0110001"),
                               QStringLiteral("0101111"), QStringLiteral("0111011"),
                               QStringLiteral("0110111"), QStringLiteral("0001011")};
    static const QStringList paridade{QStringLiteral("LLLLLL"), QStringLiteral("LLGLGG"),
                                      QStringLiteral("LLGGLG"), QStringLiteral("LLGGGL"),
                                      QStringLiteral("LGLLGG"), QStringLiteral("LGGLLG"),
                                      QStringLiteral("LGGGLL"), QStringLiteral("LGLGLG"),
                                      QStringLiteral("LGLGGL"), QStringLiteral("LGGLGL")};
    auto complemento = [](QString s) {
        for (QChar &c : s)
            c = c == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    const QString par = paridade.at(digitos.at(0).digitValue());
    QString r = QStringLiteral("101");
    for (int i = 1; i <= 6; ++i) {
        const QString l = L.at(digitos.at(i).digitValue());
        if (par.at(i - 1) == QLatin1Char('L')) {
            r += l;
        } else {
            QString g = complemento(l);
            std::reverse(g.begin(), g.end());
            r += g;
        }
    }
    r += QStringLiteral("01010");
    for (int i = 7; i <= 12; ++i)
        r += complemento(L.at(digitos.at(i).digitValue()));
    return r + QStringLiteral("101");
}

QString comoTexto(const QVector<bool> &m) {
    QString s;
    for (bool b : m)
        s += b ? QLatin1Char('1') : QLatin1Char('0');
    while (s.startsWith(QLatin1Char('0')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    return s;
}

class TDialogosTeste : public TDialogosRelatorio {
public:
    QString arquivo;
    QString pdfImpressora;
    bool aceitaImpressora = true;
    int de = 0, ate = 0; // pages chosen in the printer dialog
    int previews = 0;
    int paginasNoPreview = 0;

    void mostraPreview(TRelatorio &r, QWidget *pai) override {
        ++previews;
        TPreviewRelatorio dlg(r, pai);
        paginasNoPreview = dlg.visualizador()->pageCount();
    }
    bool escolheImpressora(QPrinter &p, QWidget *) override {
        if (!aceitaImpressora)
            return false;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdfImpressora);
        if (de > 0) {
            p.setPrintRange(QPrinter::PageRange);
            p.setFromTo(de, ate);
        }
        return true;
    }
    QString arquivoParaSalvar(QWidget *, const QString &, const QString &, const QString &) override {
        return arquivo;
    }
};

QString fixture(const QString &nome) {
    return QFINDTESTDATA(QStringLiteral("relatorios/") + nome);
}

} // namespace

class TstReport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString caminho(const QString &nome) const { return m_dir.filePath(nome); }
    QString escreve(const QString &nome, const QString &xml) const {
        QFile f(caminho(nome));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(xml.toUtf8());
        return f.fileName();
    }
    static void novo(TRelatorio &r, const QString &arquivo) {
        r.carrega(arquivo);
        r.setRelogio([] { return kAgora; });
    }

private slots:
    void listaComGruposTotaisERodapes();
    void cuponsTresPorPaginaComCodigoDeBarras();
    void paginasPorPosicao_data();
    void paginasPorPosicao();
    void posicaoForaDoRelatorio();
    void variaveisSaoTextoLiteral();
    void richTextContinuaNasPaginasSeguintes();
    void arquivoAusenteRecusado();
    void definicaoInvalidaRecusada_data();
    void definicaoInvalidaRecusada();
    void campoInexistenteRecusado();
    void formatos_data();
    void formatos();
    void codigoDeBarras_data();
    void codigoDeBarras();
    void previewImpressaoEExportacoes();
};

void TstReport::listaComGruposTotaisERodapes() {
    // 3 clients, 50 invoices each: enough for several pages, with known totals in cents.
    QVector<QVector<QVariant>> linhas;
    qint64 totalCentavos = 0;
    QHash<QString, qint64> porCliente;
    const QStringList clientes{QStringLiteral("ANA SOUZA"), QStringLiteral("BRUNO LIMA"),
                               QStringLiteral("CARLA DIAS")};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 50; ++i) {
            const qint64 centavos = 10010 + i * 137 + c * 1000; // 100,10 and up: no binary-exact double
            totalCentavos += centavos;
            porCliente[clientes[c]] += centavos;
            linhas.append({1000 + c, clientes[c], double(centavos) / 100.0,
                           QStringLiteral("2024-%1-10").arg(i % 12 + 1, 2, 10, QLatin1Char('0'))});
        }
    TRelatorio r;
    novo(r, fixture(QStringLiteral("Lista.xml")));
    r.setDataset(QStringLiteral("ListaBaixas"),
                 {QStringLiteral("idContrato"), QStringLiteral("nmCliente"), QStringLiteral("vlFatura"),
                  QStringLiteral("dtVencimento")},
                 linhas);
    r.setVariavel(QStringLiteral("Usuario"), QStringLiteral("MARIA"));
    r.setVariavel(QStringLiteral("Copyright"), QStringLiteral("© Varzelonte"));
    r.exportaPDF(caminho(QStringLiteral("lista.pdf")));

    const QStringList paginas = textoPdf(caminho(QStringLiteral("lista.pdf")));
    QVERIFY2(paginas.size() >= 3, qPrintable(QString::number(paginas.size())));
    for (int i = 0; i < paginas.size(); ++i) {
        const QString &p = paginas[i];
        QVERIFY2(p.contains(QStringLiteral("Vencimento")), qPrintable(p));
        QVERIFY(p.contains(QStringLiteral("Página %1 de %2").arg(i + 1).arg(paginas.size())));
        QVERIFY(p.contains(QStringLiteral("Impresso em 05/03/2024 14:30:00 por MARIA")));
        QVERIFY(p.contains(QStringLiteral("© Varzelonte")));
        QCOMPARE(p.contains(QStringLiteral("Relatório de Conferência de Baixas")), i == 0);
    }
    const QString tudo = paginas.join(QLatin1Char('\n'));
    for (const QString &c : clientes) {
        QVERIFY(tudo.contains(QStringLiteral("Cliente: ") + c));
        const QString total = Dinheiro::centavos(porCliente[c]).formatado();
        const QRegularExpression linhaTotal(QStringLiteral("TOTAL CLIENTE \\(50\\)\\s+") +
                                            QRegularExpression::escape(total));
        QVERIFY2(linhaTotal.match(tudo).hasMatch(), qPrintable(total));
    }
    QCOMPARE(tudo.count(QStringLiteral("TOTAL CLIENTE")), 3);
    QVERIFY(tudo.contains(
        QRegularExpression(QStringLiteral("TOTAIS: 150 baixas\\s+") +
                           QRegularExpression::escape(Dinheiro::centavos(totalCentavos).moeda()))));
    QVERIFY(tudo.contains(QStringLiteral("10/01/2024")));
    QVERIFY(tudo.contains(QStringLiteral("100,10")));
    // Every row printed exactly once.
    QCOMPARE(tudo.count(QStringLiteral("ANA SOUZA")), 50 + 1);
}

void TstReport::cuponsTresPorPaginaComCodigoDeBarras() {
    QVector<QVector<QVariant>> linhas;
    QStringList referencias;
    for (int i = 0; i < 7; ++i) {
        const QString ref =
            QStringLiteral("13%1%2").arg(42, 7, 10, QLatin1Char('0')).arg(500 + i, 8, 10, QLatin1Char('0'));
        referencias << ref;
        linhas.append({42, QStringLiteral("%1/7").arg(i + 1), QStringLiteral("JOÃO DA SILVA"),
                       QDate(2024, i + 1, 15), QVariant::fromValue(Dinheiro::centavos(123456 + i)),
                       QStringLiteral("Pagável em qualquer agência"), ref});
    }
    TRelatorio r;
    novo(r, fixture(QStringLiteral("Carne.xml")));
    r.setDataset(QStringLiteral("Parcelas"),
                 {QStringLiteral("idContrato"), QStringLiteral("cdParcela"), QStringLiteral("nmCliente"),
                  QStringLiteral("dtVencimento"), QStringLiteral("vlFatura"), QStringLiteral("dsObservacao"),
                  QStringLiteral("cdBarras")},
                 linhas);
    r.setVariavel(QStringLiteral("Copyright"), QStringLiteral("Varzelonte Loteamentos"));

    const TDocumentoPronto doc = r.prepara();
    QCOMPARE(doc.total(), 3);
    int cupom = 0;
    for (int p = 0; p < doc.total(); ++p) {
        int nestaPagina = 0;
        for (const TItemPronto &it : doc.paginas[p].itens) {
            if (it.objeto->tipo != TipoObjeto::CodigoBarras)
                continue;
            QVERIFY(it.barras);
            QCOMPARE(decodificaITF(it.barras->modulos), QStringLiteral("0") + referencias[cupom]);
            QVERIFY(it.ret.bottom() <= 297 - 10 + 1e-6);
            ++cupom;
            ++nestaPagina;
        }
        QCOMPARE(nestaPagina, p < 2 ? 3 : 1);
    }

    r.exportaPDF(caminho(QStringLiteral("carne.pdf")));
    const QStringList paginas = textoPdf(caminho(QStringLiteral("carne.pdf")));
    QCOMPARE(paginas.size(), 3);
    QCOMPARE(paginas[0].count(QStringLiteral("Contrato: 42")), 3);
    QCOMPARE(paginas[2].count(QStringLiteral("Contrato: 42")), 1);
    QVERIFY(paginas[0].contains(QStringLiteral("Parcela 1/7")));
    QVERIFY(paginas[0].contains(QStringLiteral("Vencimento: 15/01/2024")));
    QVERIFY(paginas[0].contains(QStringLiteral("Valor: R$ 1.234,56")));
    QVERIFY(paginas[0].contains(referencias[0]));
    QVERIFY(paginas[2].contains(QStringLiteral("Parcela 7/7")));
    QVERIFY(paginas[2].contains(referencias[6]));
}

void TstReport::paginasPorPosicao_data() {
    QTest::addColumn<int>("oculta");
    QTest::addColumn<bool>("vendidos");
    QTest::addColumn<bool>("naoVendidos");
    QTest::newRow("todos") << 0 << true << true;
    QTest::newRow("somente vendidos: oculta a página 2") << 2 << true << false;
    QTest::newRow("somente não vendidos: oculta a página 1") << 1 << false << true;
}

void TstReport::paginasPorPosicao() {
    QFETCH(int, oculta);
    QFETCH(bool, vendidos);
    QFETCH(bool, naoVendidos);
    TRelatorio r;
    novo(r, fixture(QStringLiteral("Lotes.xml")));
    QCOMPARE(r.quantidadePaginas(), 2);
    r.setDataset(QStringLiteral("Vendidos"), {QStringLiteral("idContrato"), QStringLiteral("nmCliente")},
                 {{7, QStringLiteral("ANA")}, {8, QStringLiteral("BIA")}});
    r.setDataset(QStringLiteral("NaoVendidos"), {QStringLiteral("cdLote")},
                 {});        // empty: titles and a zero count
    r.mostraPagina(0, true); // the data page: nothing to show
    r.mostraPagina(oculta, false);
    r.exportaPDF(caminho(QStringLiteral("lotes.pdf")));
    const QString tudo = textoPdf(caminho(QStringLiteral("lotes.pdf"))).join(QLatin1Char('\n'));
    QCOMPARE(tudo.contains(QStringLiteral("LOTES VENDIDOS")), vendidos);
    QCOMPARE(tudo.contains(QStringLiteral("TOTAL : 2")), vendidos);
    QCOMPARE(tudo.contains(QStringLiteral("LOTES NÃO VENDIDOS")), naoVendidos);
    QCOMPARE(tudo.contains(QStringLiteral("TOTAL : 0")), naoVendidos);
    QCOMPARE(textoPdf(caminho(QStringLiteral("lotes.pdf"))).size(), int(vendidos) + int(naoVendidos));

    // Loading the file again shows every page again.
    r.carrega(fixture(QStringLiteral("Lotes.xml")));
    QVERIFY(r.paginaVisivel(1) && r.paginaVisivel(2));
    QCOMPARE(r.prepara().total(), 2);
}

void TstReport::posicaoForaDoRelatorio() {
    TRelatorio r;
    novo(r, fixture(QStringLiteral("Lotes.xml")));
    QVERIFY_THROWS_EXCEPTION(Exception, r.mostraPagina(3, false));
    QVERIFY_THROWS_EXCEPTION(Exception, r.mostraPagina(-1, false));
    QVERIFY(!r.paginaVisivel(0));
}

void TstReport::variaveisSaoTextoLiteral() {
    TRelatorio r;
    novo(r, fixture(QStringLiteral("Contrato.xml")));
    r.setVariavel(QStringLiteral("LOJA"), QStringLiteral("D'ÁVILA \"Centro\" <matriz> & [Page#]"));
    r.setVariavel(QStringLiteral("USUARIO"), QStringLiteral("joao - "));
    r.setDataset(QStringLiteral("contrato"),
                 {QStringLiteral("nmCliente"), QStringLiteral("dsObservacao"), QStringLiteral("flPago")},
                 {{QStringLiteral("O'HARA"), QStringLiteral("<b>negrito?</b> 1 < 2"), 0}});
    r.exportaPDF(caminho(QStringLiteral("vars.pdf")));
    const QString tudo = textoPdf(caminho(QStringLiteral("vars.pdf"))).join(QLatin1Char('\n'));
    QVERIFY2(tudo.contains(QStringLiteral("Loja: D'ÁVILA \"Centro\" <matriz> & [Page#]")), qPrintable(tudo));
    QVERIFY(tudo.contains(QStringLiteral("Usuário: joao -")));
    // Rich text: values are text, not markup.
    QVERIFY(tudo.contains(
        QStringLiteral("CONTRATO de O'HARA com a loja D'ÁVILA \"Centro\" <matriz> & [Page#].")));
    QVERIFY(tudo.contains(QStringLiteral("Observação: <b>negrito?</b> 1 < 2")));
    QVERIFY(!tudo.contains(QStringLiteral("PAGO")));

    r.setDataset(QStringLiteral("contrato"),
                 {QStringLiteral("nmCliente"), QStringLiteral("dsObservacao"), QStringLiteral("flPago")},
                 {{QStringLiteral("O'HARA"), QString(), 1}});
    QVERIFY(r.prepara().textos(0).contains(QStringLiteral("PAGO")));
}

void TstReport::richTextContinuaNasPaginasSeguintes() {
    QString clausulas;
    for (int i = 1; i <= 80; ++i)
        clausulas +=
            QStringLiteral("<p>Cláusula %1. O comprador [contrato.\"nmCliente\"] declara conhecer o lote e "
                           "as condições de pagamento descritas neste instrumento particular.</p>")
                .arg(i);
    const QString xml = QStringLiteral(R"(<relatorio nome="Longo"><pagina margens="20 15 20 15">
      <dados alias="contrato"><banda tipo="registro" altura="5">
        <richtexto x="0" y="0" largura="170" altura="5" estica="sim" tamanho="11"><![CDATA[%1]]></richtexto>
        <texto x="0" y="7" largura="170" altura="6" alinhamento="centro">Assinatura do comprador</texto>
      </banda></dados>
      <banda tipo="rodapePagina" altura="6">
        <texto x="0" y="0" largura="170" altura="5" alinhamento="direita">Folha [Page#]/[TotalPages#]</texto>
      </banda></pagina></relatorio>)")
                            .arg(clausulas);
    TRelatorio r;
    novo(r, escreve(QStringLiteral("Longo.xml"), xml));
    r.setDataset(QStringLiteral("contrato"), {QStringLiteral("nmCliente")}, {{QStringLiteral("PEDRO")}});
    r.exportaPDF(caminho(QStringLiteral("longo.pdf")));
    const QStringList paginas = textoPdf(caminho(QStringLiteral("longo.pdf")));
    QVERIFY2(paginas.size() >= 2, qPrintable(QString::number(paginas.size())));
    const QString tudo = paginas.join(QLatin1Char('\n'));
    for (int i = 1; i <= 80; ++i)
        QCOMPARE(tudo.count(QRegularExpression(QStringLiteral("Cláusula %1\\.").arg(i))), 1);
    QCOMPARE(tudo.count(QStringLiteral("Assinatura do comprador")), 1);
    QVERIFY(paginas.last().contains(QStringLiteral("Assinatura do comprador")));
    for (int i = 0; i < paginas.size(); ++i)
        QVERIFY(paginas[i].contains(QStringLiteral("Folha %1/%2").arg(i + 1).arg(paginas.size())));
    // Nothing of the text runs into the page footer.
    const TDocumentoPronto doc = r.prepara();
    for (const TPaginaPronta &p : doc.paginas)
        for (const TItemPronto &it : p.itens)
            if (it.objeto->tipo == TipoObjeto::RichText)
                QVERIFY(it.ret.bottom() <= 297 - 15 - 6 + 1e-6);
}

void TstReport::arquivoAusenteRecusado() {
    const QString ausente = caminho(QStringLiteral("Relatorios/NaoExiste.fr3"));
    TRelatorio r;
    try {
        r.carrega(ausente);
        QFAIL("carregou um arquivo inexistente");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Arquivo de relatório não encontrado: ") + ausente);
    }
    QVERIFY(!r.carregado());
    QVERIFY_THROWS_EXCEPTION(Exception, r.prepara());
    QVERIFY_THROWS_EXCEPTION(Exception, r.exportaPDF(caminho(QStringLiteral("nada.pdf"))));
    QVERIFY(!QFile::exists(caminho(QStringLiteral("nada.pdf"))));
}

void TstReport::definicaoInvalidaRecusada_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("trecho");
    QTest::newRow("XML quebrado") << QStringLiteral("<relatorio><pagina>") << QStringLiteral("linha");
    QTest::newRow("expressão sem fecho")
        << QStringLiteral("<relatorio><pagina><banda tipo=\"titulo\" altura=\"5\"><texto x=\"0\" y=\"0\" "
                          "largura=\"9\" altura=\"5\">[Lista.\"a\"</texto></banda></pagina></relatorio>")
        << QStringLiteral("Expressão inválida");
    QTest::newRow("expressão desconhecida")
        << QStringLiteral("<relatorio><pagina><banda tipo=\"titulo\" altura=\"5\"><texto x=\"0\" y=\"0\" "
                          "largura=\"9\" altura=\"5\">[1+1]</texto></banda></pagina></relatorio>")
        << QStringLiteral("Expressão inválida");
    QTest::newRow("banda desconhecida")
        << QStringLiteral("<relatorio><pagina><banda tipo=\"meio\" altura=\"5\"/></pagina></relatorio>")
        << QStringLiteral("banda de página desconhecida");
    QTest::newRow("dados sem registro")
        << QStringLiteral("<relatorio><pagina><dados alias=\"X\"/></pagina></relatorio>")
        << QStringLiteral("sem banda \"registro\"");
    QTest::newRow("medida inválida")
        << QStringLiteral("<relatorio><pagina><banda tipo=\"titulo\" altura=\"cinco\"/></pagina></relatorio>")
        << QStringLiteral("medida inválida");
    QTest::newRow("sem páginas") << QStringLiteral("<relatorio/>") << QStringLiteral("não tem páginas");
}

void TstReport::definicaoInvalidaRecusada() {
    QFETCH(QString, xml);
    QFETCH(QString, trecho);
    const QString arquivo = escreve(QStringLiteral("ruim.xml"), xml);
    TRelatorio r;
    try {
        r.carrega(arquivo);
        QFAIL("aceitou uma definição inválida");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("Arquivo de relatório inválido: ") + arquivo),
                 qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(trecho), qPrintable(e.Message()));
    }
}

void TstReport::campoInexistenteRecusado() {
    TRelatorio r;
    novo(r, fixture(QStringLiteral("Lotes.xml")));
    r.setDataset(QStringLiteral("Vendidos"), {QStringLiteral("idContrato")}, {{1}});
    try {
        r.prepara();
        QFAIL("aceitou um campo inexistente");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("\"nmCliente\"")), qPrintable(e.Message()));
    }
}

void TstReport::formatos_data() {
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("milhar") << "#,##0.00" << QVariant(1234567.5) << "1.234.567,50";
    QTest::newRow("milhar, negativo") << "#,##0.00" << QVariant(-1234.5) << "-1.234,50";
    QTest::newRow("Dinheiro") << "#,##0.00" << QVariant::fromValue(Dinheiro::centavos(123450)) << "1.234,50";
    QTest::newRow("texto numérico") << "#,##0.00" << QVariant(QStringLiteral("1234.5")) << "1.234,50";
    QTest::newRow("sem decimais") << "0" << QVariant(41.6) << "42";
    QTest::newRow("moeda") << "moeda" << QVariant(1234.5) << "R$ 1.234,50";
    QTest::newRow("%m") << "%m" << QVariant::fromValue(Dinheiro::centavos(5)) << "R$ 0,05";
    QTest::newRow("data de texto") << "dd/mm/yyyy" << QVariant(QStringLiteral("2024-03-05")) << "05/03/2024";
    QTest::newRow("data") << "dd/mm/yyyy" << QVariant(QDate(2024, 12, 31)) << "31/12/2024";
    QTest::newRow("data e hora") << "dd/mm/yyyy hh:nn" << QVariant(QDateTime(QDate(2024, 1, 2), QTime(8, 5)))
                                 << "02/01/2024 08:05";
    QTest::newRow("nulo") << "#,##0.00" << QVariant() << "";
    QTest::newRow("texto não numérico") << "#,##0.00" << QVariant(QStringLiteral("isento")) << "isento";
    QTest::newRow("sem formato, data") << "" << QVariant(QDate(2024, 3, 5)) << "05/03/2024";
    QTest::newRow("sem formato, número") << "" << QVariant(1234.5) << "1234,5";
}

void TstReport::formatos() {
    QFETCH(QString, formato);
    QFETCH(QVariant, valor);
    QFETCH(QString, esperado);
    QCOMPARE(TFormato::de(formato).aplica(valor), esperado);
}

void TstReport::codigoDeBarras_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("dados");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("ITF, referência de 17 dígitos")
        << int(TipoCodigoBarras::Intercalado2de5) << "13000004200000512"
        << "013000004200000512";
    QTest::newRow("ITF, par") << int(TipoCodigoBarras::Intercalado2de5) << "1234"
                              << "1234";
    QTest::newRow("EAN-13 sem dígito verificador") << int(TipoCodigoBarras::EAN13) << "590123412345"
                                                   << "5901234123457";
    QTest::newRow("EAN-13 completo") << int(TipoCodigoBarras::EAN13) << "7891000315507"
                                     << "7891000315507";
}

void TstReport::codigoDeBarras() {
    QFETCH(int, tipo);
    QFETCH(QString, dados);
    QFETCH(QString, esperado);
    const TSimboloBarras s = TSimboloBarras::codifica(TipoCodigoBarras(tipo), dados);
    QCOMPARE(s.dados, esperado);
    if (TipoCodigoBarras(tipo) == TipoCodigoBarras::Intercalado2de5)
        QCOMPARE(decodificaITF(s.modulos), esperado);
    else
        QCOMPARE(comoTexto(s.modulos), modulosEAN13(esperado));
    QVERIFY_THROWS_EXCEPTION(Exception,
                             TSimboloBarras::codifica(TipoCodigoBarras(tipo), dados + QStringLiteral("A")));
}

void TstReport::previewImpressaoEExportacoes() {
    auto dialogos = std::make_shared<TDialogosTeste>();
    TRelatorio r;
    novo(r, fixture(QStringLiteral("Lotes.xml")));
    r.setDialogos(dialogos);
    r.setDataset(QStringLiteral("Vendidos"), {QStringLiteral("idContrato"), QStringLiteral("nmCliente")},
                 {{7, QStringLiteral("ANA")}});
    r.setDataset(QStringLiteral("NaoVendidos"), {QStringLiteral("cdLote")}, {{QStringLiteral("12")}});

    r.preview();
    QCOMPARE(dialogos->previews, 1);
    QCOMPARE(dialogos->paginasNoPreview, 2);

    // The preview's own actions: navigation and saving, no page setup.
    TPreviewRelatorio dlg(r);
    QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("lblPagina"))->text().trimmed(),
             QStringLiteral("Página 1 de 2"));
    dlg.findChild<QAction *>(QStringLiteral("actProxima"))->trigger();
    QCOMPARE(dlg.paginaAtual(), 2);
    QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("lblPagina"))->text().trimmed(),
             QStringLiteral("Página 2 de 2"));
    for (QAction *a : dlg.actions())
        QVERIFY2(!a->text().contains(QStringLiteral("Configurar")), qPrintable(a->text()));
    dialogos->arquivo = caminho(QStringLiteral("preview"));
    dlg.findChild<QAction *>(QStringLiteral("actSalvaPDF"))->trigger();
    QCOMPARE(textoPdf(caminho(QStringLiteral("preview.pdf"))).size(), 2);
    dialogos->arquivo = caminho(QStringLiteral("pagina.jpg"));
    dlg.findChild<QAction *>(QStringLiteral("actSalvaJPEG"))->trigger();
    for (int i = 1; i <= 2; ++i) {
        QImageReader img(caminho(QStringLiteral("pagina_%1.jpg").arg(i)));
        QCOMPARE(img.format(), QByteArray("jpeg"));
        QCOMPARE(img.size(), QSize(qRound(210 * 150 / 25.4), qRound(297 * 150 / 25.4)));
    }
    dialogos->arquivo.clear(); // the user cancels the file dialog
    dlg.findChild<QAction *>(QStringLiteral("actSalvaPDF"))->trigger();

    // Printing through the printer dialog; a cancelled dialog prints nothing.
    dialogos->pdfImpressora = caminho(QStringLiteral("impressora.pdf"));
    dialogos->aceitaImpressora = false;
    QVERIFY(!r.imprime());
    QVERIFY(!QFile::exists(dialogos->pdfImpressora));
    dialogos->aceitaImpressora = true;
    QVERIFY(r.imprime());
    const QStringList impresso = textoPdf(dialogos->pdfImpressora);
    QCOMPARE(impresso.size(), 2);
    QVERIFY(impresso[1].contains(QStringLiteral("Lote 12")));
    // Only the pages chosen in the dialog.
    dialogos->de = dialogos->ate = 2;
    QVERIFY(r.imprime());
    const QStringList segunda = textoPdf(dialogos->pdfImpressora);
    QCOMPARE(segunda.size(), 1);
    QVERIFY(segunda[0].contains(QStringLiteral("LOTES NÃO VENDIDOS")));
}

QTEST_MAIN(TstReport)
#include "tst_report.moc"

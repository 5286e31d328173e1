// The report engine through real definitions: laid out, written to PDF and read back with pdftotext.

#include "DocumentoSobDemanda.h"
#include "Erros.h"
#include "PreviewRelatorio.h"
#include "Relatorio.h"

#include <QAction>
#include <QImageReader>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Runs report definitions through the whole engine and checks the outcome at three points: the
// laid-out document, the PDF read back as text, and the preview window. A test loads a definition,
// hands over datasets and variables, then lays out, exports or opens the preview. The helpers
// replace what would make a run depend on its surroundings: a fixed clock, dialogs that answer by
// themselves, and row sources that deliver data in parts or fail on request. The later tests
// compare layout on demand with the same report laid out in one go, page by page.
const QDateTime kAgora(QDate(2024, 3, 5), QTime(14, 30, 0));

// Text of every page of a PDF, one entry per page.
QStringList textoPdf(const QString &pdf) {
    QProcess p;
    // The final "-" sends the text to standard output, and -layout keeps columns side by side, so
    // a label and its amount stay on one line. The tests that search for totals rely on that.
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    // A missing tool, a timeout or an unreadable PDF gives an empty list, which then fails the
    // callers' page counts or text searches.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList paginas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext ends a page with a form feed, so "A\fB\f" splits into three pieces for two pages.
    // One empty piece is dropped at most, so a blank last page still counts as a page.
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    return paginas;
}

// Interleaved 2 of 5 read back from the modules: the digits the bars stand for.
QString decodificaITF(const QVector<bool> &modulos) {
    // Works on run lengths, not on single modules: the leading quiet zone is skipped, then
    // neighbouring equal modules are counted as one run. Runs therefore alternate bar, space, bar,
    // starting with a bar at index 0.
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
    // Start takes 4 runs, a pair of digits 10 and stop 3, so a valid count is 7 plus a multiple of
    // 10: four digits make 27 runs. The results that begin with "?" can't equal a digit string, so
    // a comparison fails and shows which part was wrong.
    if (corridas.size() < 7 || (corridas.size() - 7) % 10 != 0)
        return u"?"_s;
    // The narrowest run sets the unit, so the test doesn't depend on the encoder's ratio of wide
    // to narrow. With a narrow run of 2 modules the limit is 3, and a run counts as wide from 4
    // up.
    const int estreito = *std::min_element(corridas.begin(), corridas.end());
    auto largo = [&](int k) { return corridas[k] > estreito * 3 / 2; };
    for (int k = 0; k < 4; ++k)
        if (largo(k))
            return u"?início"_s;
    static const QStringList padroes{u"nnwwn"_s, u"wnnnw"_s, u"nwnnw"_s, u"wwnnn"_s, u"nnwnw"_s,
                                     u"wnwnn"_s, u"nwwnn"_s, u"nnnww"_s, u"wnnwn"_s, u"nwnwn"_s};
    QString r;
    const int fim = int(corridas.size()) - 3;
    // The two digits of a pair are interleaved: the bars at k, k+2, ... k+8 carry the first and
    // the spaces between them the second. A pattern's position in padroes is its digit, so indexOf
    // decodes it and -1 means no digit has that pattern.
    for (int k = 4; k < fim; k += 10) {
        QString barras, espacos;
        for (int b = 0; b < 5; ++b) {
            barras += largo(k + 2 * b) ? QLatin1Char('w') : QLatin1Char('n');
            espacos += largo(k + 2 * b + 1) ? QLatin1Char('w') : QLatin1Char('n');
        }
        const int d1 = int(padroes.indexOf(barras)), d2 = int(padroes.indexOf(espacos));
        if (d1 < 0 || d2 < 0)
            return u"?dígito"_s;
        r += QString::number(d1) + QString::number(d2);
    }
    // The stop is a wide bar, a narrow space and a narrow bar. It differs from the all-narrow
    // start, so a symbol with its ends swapped is caught.
    if (!largo(fim) || largo(fim + 1) || largo(fim + 2))
        return u"?fim"_s;
    return r;
}

// EAN-13 modules built from the symbology's own tables.
QString modulosEAN13(const QString &digitos) {
    // The first digit is not drawn; it selects which of the next six use the L set and which the G
    // set. For 5901234123457 the 5 selects LGGLLG, so 9 is drawn in L and 0 in G. Needs 13 digits,
    // check digit included, and gives 3 + 42 + 5 + 42 + 3 = 95 modules.
    static const QStringList L{u"0001101"_s, u"0011001"_s, u"0010011"_s, u"0111101"_s, u"0100011"_s,
                               u"0110001"_s, u"0101111"_s, u"0111011"_s, u"0110111"_s, u"0001011"_s};
    static const QStringList paridade{u"LLLLLL"_s, u"LLGLGG"_s, u"LLGGLG"_s, u"LLGGGL"_s, u"LGLLGG"_s,
                                      u"LGGLLG"_s, u"LGGGLL"_s, u"LGLGLG"_s, u"LGLGGL"_s, u"LGGLGL"_s};
    auto complemento = [](QString s) {
        for (QChar &c : s)
            c = c == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    const QString par = paridade.at(digitos.at(0).digitValue());
    QString r = u"101"_s;
    for (int i = 1; i <= 6; ++i) {
        const QString l = L.at(digitos.at(i).digitValue());
        if (par.at(i - 1) == QLatin1Char('L')) {
            r += l;
        } else {
            // The G code is the right-hand code read backwards, and the right-hand code is the
            // complement of L. For 0: 0001101 becomes 1110010, reversed 0100111. One table is thus
            // enough for the three sets.
            QString g = complemento(l);
            std::reverse(g.begin(), g.end());
            r += g;
        }
    }
    r += u"01010"_s;
    for (int i = 7; i <= 12; ++i)
        r += complemento(L.at(digitos.at(i).digitValue()));
    return r + u"101"_s;
}

// Drops the light modules at both ends, so quiet zones of whatever width don't matter. Nothing of
// an EAN-13 symbol is lost, since its guards begin and end with a dark module.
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

// Stands in for the user: the fields are set before an action and decide what the dialogs answer,
// and the counters tell afterwards what was asked for. One object is shared with the report
// through a shared_ptr, so a test can change the answers between two actions.
class TDialogosTeste : public TDialogosRelatorio {
public:
    QString arquivo;
    QString pdfImpressora;
    bool aceitaImpressora = true;
    int de = 0, ate = 0; // pages chosen in the printer dialog
    int previews = 0;
    int paginasNoPreview = 0;

    // Builds the window without showing or running it, so the test doesn't block. The count is
    // taken right after construction, which for a long report would cover just the first pages.
    void mostraPreview(TRelatorio &r, QWidget *pai) override {
        ++previews;
        TPreviewRelatorio dlg(r, pai);
        paginasNoPreview = dlg.visualizador()->pageCount();
    }
    // Turns the printer into a PDF file, so that printed pages can be read back. Returning false
    // stands for a cancelled dialog; with de at 0 no range is set and the whole report is printed.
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
    // An empty name is how a cancelled file dialog is reported.
    QString arquivoParaSalvar(QWidget *, const QString &, const QString &, const QString &) override {
        return arquivo;
    }
};

// The folder given by the environment comes first; QFINDTESTDATA is the fallback for a run outside
// CTest.
QString fixture(const QString &nome) {
    // CTest names the source tree: a compiler cache may leave __FILE__ relative to another folder.
    const QString fonte = qEnvironmentVariable("VZ_SOURCE_DIR");
    if (!fonte.isEmpty())
        return fonte + u"/tests/platform/relatorios/"_s + nome;
    return QFINDTESTDATA(u"relatorios/"_s + nome);
}

// The dataset of "Lista.xml": 150 invoices of client `c`.
QStringList camposLista() {
    // The order must match the values that acrescentaCliente puts in a row: columns are bound by
    // position, and listaLonga changes the amount by its index.
    return {u"idContrato"_s, u"nmCliente"_s, u"vlFatura"_s, u"dtVencimento"_s};
}
void acrescentaCliente(QVector<QVector<QVariant>> &linhas, int c) {
    // Amounts grow by 1.37 from 100.10 (100.10, 101.47, ...) and the month runs from 01 to 12 and
    // starts again, so rows differ while the data stays the same from run to run.
    for (int i = 0; i < 150; ++i)
        linhas.append({c, u"CLIENTE %1"_s.arg(c, 3, 10, QLatin1Char('0')), (10010 + i * 137) / 100.0,
                       u"2024-%1-10"_s.arg(i % 12 + 1, 2, 10, QLatin1Char('0'))});
}

// The clients of listaLonga, one a part; a part that fails once, as a lost connection would.
class TFonteTeste : public IFonteRelatorio {
public:
    // lidas is both the count of parts delivered and the number of the next client. With falhaNa
    // at -1 no part fails, since lidas starts at 0 and only grows.
    int partes = 20, lidas = 0, falhaNa = -1;
    bool proxima(QVector<QVariant> &valores) override {
        // Fails before lidas moves and clears the mark first, so asking again would deliver the
        // same part. The source itself can recover; if a document still refuses to go on, the
        // refusal is its own.
        if (lidas == falhaNa) {
            falhaNa = -1;
            throw Exception(u"[DBNETLIB][ConnectionRead (recv()).]General network error."_s);
        }
        QVector<QVector<QVariant>> linhas;
        acrescentaCliente(linhas, lidas++);
        // Values go out as one flat run, row after row in field order, with no row boundaries: 150
        // rows of 4 fields append 600 values.
        for (const QVector<QVariant> &l : linhas)
            valores.append(l);
        return lidas < partes;
    }
    double lido() const override { return double(lidas) / partes; }
};

// Rows handed out a fixed number at a time, the way a query read in parts hands them out.
class TFonteLinhas : public IFonteRelatorio {
public:
    // The part size is held as qsizetype so that the sum in proxima has the type of size(), as
    // std::min needs both arguments alike.
    TFonteLinhas(QVector<QVector<QVariant>> linhas, int porParte)
        : m_linhas(std::move(linhas)), m_porParte(porParte) {}
    // Hands over the next slice and returns whether rows remain, so the call that delivers the
    // last row already returns false. For 10 rows in parts of 4 the slices are 4, 4 and 2. The
    // position moves forward only, so one source serves one reading.
    bool proxima(QVector<QVariant> &valores) override {
        const qsizetype fim = std::min(m_lidas + m_porParte, m_linhas.size());
        for (; m_lidas < fim; ++m_lidas)
            valores.append(m_linhas.at(m_lidas));
        return m_lidas < m_linhas.size();
    }
    double lido() const override { return double(m_lidas) / double(m_linhas.size()); }

private:
    QVector<QVector<QVariant>> m_linhas;
    qsizetype m_porParte, m_lidas = 0;
};

// The same rows as a dataset read in parts of `porParte` rows of which at most `emMemoria` stay in
// memory.
TDadosRelatorio emPartes(const QStringList &campos, const QVector<QVector<QVariant>> &linhas, int porParte,
                         int emMemoria) {
    // A fresh source is made per call because a source is used up by being read. The memory limit
    // is set before a row is requested, so it holds from the first part.
    TDadosRelatorio d(campos, std::make_shared<TFonteLinhas>(linhas, porParte));
    d.setLinhasEmMemoria(emMemoria);
    return d;
}

} // namespace

// The temporary folder is shared by the tests of the class, and a name used twice overwrites the
// earlier file, as the rows of paginasPorPosicao do with lotes.pdf. Tests that assert a file is
// absent need a name no other test writes.
class TstReport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString caminho(const QString &nome) const { return m_dir.filePath(nome); }
    // Returns the path for TRelatorio::carrega, or an empty string when the file can't be opened.
    // The file is closed as f leaves scope, so the caller reads it complete.
    QString escreve(const QString &nome, const QString &xml) const {
        QFile f(caminho(nome));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(xml.toUtf8());
        return f.fileName();
    }
    // Fixes the clock, because the footers print the time of issue and the expected texts contain
    // it.
    static void novo(TRelatorio &r, const QString &arquivo) {
        r.carrega(arquivo);
        r.setRelogio([] { return kAgora; });
    }
    // "Lista.xml" over `clientes` clients of 150 invoices each: a page count in every footer, a
    // total per client and one at the end (which fails with a last value that is no number).
    static void listaLonga(TRelatorio &r, int clientes, bool ultimoValorInvalido = false) {
        novo(r, fixture(u"Lista.xml"_s));
        QVector<QVector<QVariant>> linhas;
        for (int c = 0; c < clientes; ++c)
            acrescentaCliente(linhas, c);
        // Index 2 is the amount. Only the last row is spoilt, so the total can't be formed until
        // the layout gets near the end. Needs at least one client, or there is no last row.
        if (ultimoValorInvalido)
            linhas.last()[2] = u"cem reais"_s;
        r.setDataset(u"ListaBaixas"_s, camposLista(), linhas);
    }

private slots:
    void listaComGruposTotaisERodapes();
    void cuponsTresPorPaginaComCodigoDeBarras();
    void paginasPorPosicao_data();
    void paginasPorPosicao();
    void posicaoForaDoRelatorio();
    void variaveisSaoTextoLiteral();
    void richTextContinuaNasPaginasSeguintes();
    void richTextCadaLinhaNumaSoPagina_data();
    void richTextCadaLinhaNumaSoPagina();
    void arquivoAusenteRecusado();
    void definicaoInvalidaRecusada_data();
    void definicaoInvalidaRecusada();
    void campoInexistenteRecusado();
    void formatos_data();
    void formatos();
    void codigoDeBarras_data();
    void codigoDeBarras();
    void previewImpressaoEExportacoes();
    void previewComComandosVisiveis();
    void montagemPorPaginasIgualAInteira();
    void previewAntesDaMontagemCompleta();
    void imprimirESalvarEsperamAMontagem();
    void erroNaMontagemDasUltimasPaginas();
    void dadosEmPartes();
    void valoresGuardadosNoArquivo_data();
    void valoresGuardadosNoArquivo();
    void paginasRefeitasIguaisAsDoDocumentoInteiro();
};

void TstReport::listaComGruposTotaisERodapes() {
    // 3 clients, 50 invoices each: enough for several pages, with known totals in cents.
    QVector<QVector<QVariant>> linhas;
    // Expected totals are added up in whole cents beside the doubles given to the report, so they
    // carry no rounding. The first client comes to 668325 cents, the other two to 50000 and 100000
    // more, and the whole list to 2154975, printed as R$ 21.549,75.
    qint64 totalCentavos = 0;
    QHash<QString, qint64> porCliente;
    const QStringList clientes{u"ANA SOUZA"_s, u"BRUNO LIMA"_s, u"CARLA DIAS"_s};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 50; ++i) {
            const qint64 centavos = 10010 + i * 137 + c * 1000; // 100,10 and up: no binary-exact double
            totalCentavos += centavos;
            porCliente[clientes[c]] += centavos;
            linhas.append({1000 + c, clientes[c], double(centavos) / 100.0,
                           u"2024-%1-10"_s.arg(i % 12 + 1, 2, 10, QLatin1Char('0'))});
        }
    TRelatorio r;
    novo(r, fixture(u"Lista.xml"_s));
    r.setDataset(u"ListaBaixas"_s, {u"idContrato"_s, u"nmCliente"_s, u"vlFatura"_s, u"dtVencimento"_s},
                 linhas);
    r.setVariavel(u"Usuario"_s, u"MARIA"_s);
    r.setVariavel(u"Copyright"_s, u"© Varzelonte"_s);
    r.exportaPDF(caminho(u"lista.pdf"_s));

    const QStringList paginas = textoPdf(caminho(u"lista.pdf"_s));
    QVERIFY2(paginas.size() >= 3, qPrintable(QString::number(paginas.size())));
    for (int i = 0; i < paginas.size(); ++i) {
        const QString &p = paginas[i];
        QVERIFY2(p.contains(u"Vencimento"_s), qPrintable(p));
        QVERIFY(p.contains(u"Página %1 de %2"_s.arg(i + 1).arg(paginas.size())));
        QVERIFY(p.contains(u"Impresso em 05/03/2024 14:30:00 por MARIA"_s));
        QVERIFY(p.contains(u"© Varzelonte"_s));
        QCOMPARE(p.contains(u"Relatório de Conferência de Baixas"_s), i == 0);
    }
    const QString tudo = paginas.join(QLatin1Char('\n'));
    for (const QString &c : clientes) {
        QVERIFY(tudo.contains(u"Cliente: "_s + c));
        const QString total = Dinheiro::centavos(porCliente[c]).formatado();
        // The amount is escaped because its thousands dot would otherwise match any character, and
        // \s+ takes up the varying gap that -layout leaves between label and amount.
        const QRegularExpression linhaTotal(u"TOTAL CLIENTE \\(50\\)\\s+"_s +
                                            QRegularExpression::escape(total));
        QVERIFY2(linhaTotal.match(tudo).hasMatch(), qPrintable(total));
    }
    QCOMPARE(tudo.count(u"TOTAL CLIENTE"_s), 3);
    QVERIFY(tudo.contains(
        QRegularExpression(u"TOTAIS: 150 baixas\\s+"_s +
                           QRegularExpression::escape(Dinheiro::centavos(totalCentavos).moeda()))));
    QVERIFY(tudo.contains(u"10/01/2024"_s));
    QVERIFY(tudo.contains(u"100,10"_s));
    // Every row printed exactly once.
    QCOMPARE(tudo.count(u"ANA SOUZA"_s), 50 + 1);
}

void TstReport::cuponsTresPorPaginaComCodigoDeBarras() {
    QVector<QVector<QVariant>> linhas;
    QStringList referencias;
    for (int i = 0; i < 7; ++i) {
        // Two fixed digits, seven for the contract and eight for the running number make 17.
        // Interleaved 2 of 5 codes digits in pairs, so the symbol is expected with a 0 in front,
        // 18 digits in all.
        const QString ref =
            u"13%1%2"_s.arg(42, 7, 10, QLatin1Char('0')).arg(500 + i, 8, 10, QLatin1Char('0'));
        referencias << ref;
        linhas.append({42, u"%1/7"_s.arg(i + 1), u"JOÃO DA SILVA"_s, QDate(2024, i + 1, 15),
                       QVariant::fromValue(Dinheiro::centavos(123456 + i)), u"Pagável em qualquer agência"_s,
                       ref});
    }
    TRelatorio r;
    novo(r, fixture(u"Carne.xml"_s));
    r.setDataset(u"Parcelas"_s,
                 {u"idContrato"_s, u"cdParcela"_s, u"nmCliente"_s, u"dtVencimento"_s, u"vlFatura"_s,
                  u"dsObservacao"_s, u"cdBarras"_s},
                 linhas);
    r.setVariavel(u"Copyright"_s, u"Varzelonte Loteamentos"_s);

    const TDocumentoPronto doc = r.prepara();
    QCOMPARE(doc.total(), 3);
    int cupom = 0;
    for (int p = 0; p < doc.total(); ++p) {
        int nestaPagina = 0;
        // cupom runs on across pages, so the check also proves that the barcodes come out in row
        // order and that none is skipped at a page break.
        for (const TItemPronto &it : doc.paginas[p].itens) {
            if (it.objeto->tipo != TipoObjeto::CodigoBarras)
                continue;
            QVERIFY(it.barras);
            QCOMPARE(decodificaITF(it.barras->modulos), u"0"_s + referencias[cupom]);
            // The sheet is 297 mm high with a 10 mm margin; a coupon that does not fit above it
            // has to move whole to the next page. The small term absorbs rounding in the sums of
            // heights.
            QVERIFY(it.ret.bottom() <= 297 - 10 + 1e-6);
            ++cupom;
            ++nestaPagina;
        }
        // Seven coupons at three a page fill two pages and leave one for the third.
        QCOMPARE(nestaPagina, p < 2 ? 3 : 1);
    }

    r.exportaPDF(caminho(u"carne.pdf"_s));
    const QStringList paginas = textoPdf(caminho(u"carne.pdf"_s));
    QCOMPARE(paginas.size(), 3);
    QCOMPARE(paginas[0].count(u"Contrato: 42"_s), 3);
    QCOMPARE(paginas[2].count(u"Contrato: 42"_s), 1);
    QVERIFY(paginas[0].contains(u"Parcela 1/7"_s));
    QVERIFY(paginas[0].contains(u"Vencimento: 15/01/2024"_s));
    QVERIFY(paginas[0].contains(u"Valor: R$ 1.234,56"_s));
    QVERIFY(paginas[0].contains(referencias[0]));
    QVERIFY(paginas[2].contains(u"Parcela 7/7"_s));
    QVERIFY(paginas[2].contains(referencias[6]));
}

// Positions count from the data page at 0, so the printable pages are 1 and 2. The first case
// "hides" position 0, which has nothing to show, and both printable pages remain.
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
    novo(r, fixture(u"Lotes.xml"_s));
    // The count leaves out the data page: two pages, though positions go from 0 to 2.
    QCOMPARE(r.quantidadePaginas(), 2);
    r.setDataset(u"Vendidos"_s, {u"idContrato"_s, u"nmCliente"_s}, {{7, u"ANA"_s}, {8, u"BIA"_s}});
    r.setDataset(u"NaoVendidos"_s, {u"cdLote"_s}, {}); // empty: titles and a zero count
    r.mostraPagina(0, true);                           // the data page: nothing to show
    r.mostraPagina(oculta, false);
    r.exportaPDF(caminho(u"lotes.pdf"_s));
    const QString tudo = textoPdf(caminho(u"lotes.pdf"_s)).join(QLatin1Char('\n'));
    QCOMPARE(tudo.contains(u"LOTES VENDIDOS"_s), vendidos);
    QCOMPARE(tudo.contains(u"TOTAL : 2"_s), vendidos);
    QCOMPARE(tudo.contains(u"LOTES NÃO VENDIDOS"_s), naoVendidos);
    QCOMPARE(tudo.contains(u"TOTAL : 0"_s), naoVendidos);
    // A hidden page must leave no blank sheet behind, so the PDF has as many pages as the case
    // leaves visible: 2, 1 and 1.
    QCOMPARE(textoPdf(caminho(u"lotes.pdf"_s)).size(), int(vendidos) + int(naoVendidos));

    // Loading the file again shows every page again.
    r.carrega(fixture(u"Lotes.xml"_s));
    QVERIFY(r.paginaVisivel(1) && r.paginaVisivel(2));
    QCOMPARE(r.prepara().total(), 2);
}

// Positions 0 to 2 exist, so 3 and -1 are the first values outside on both sides and are refused
// with an exception. Position 0 is valid but is not reported as a visible page.
void TstReport::posicaoForaDoRelatorio() {
    TRelatorio r;
    novo(r, fixture(u"Lotes.xml"_s));
    QVERIFY_THROWS_EXCEPTION(Exception, r.mostraPagina(3, false));
    QVERIFY_THROWS_EXCEPTION(Exception, r.mostraPagina(-1, false));
    QVERIFY(!r.paginaVisivel(0));
}

void TstReport::variaveisSaoTextoLiteral() {
    TRelatorio r;
    novo(r, fixture(u"Contrato.xml"_s));
    // The value holds quotes, angle brackets, an ampersand and something that looks like a field.
    // It has to print as typed: substituted text must not be scanned again for expressions or
    // parsed as markup.
    r.setVariavel(u"LOJA"_s, u"D'ÁVILA \"Centro\" <matriz> & [Page#]"_s);
    r.setVariavel(u"USUARIO"_s, u"joao - "_s);
    r.setDataset(u"contrato"_s, {u"nmCliente"_s, u"dsObservacao"_s, u"flPago"_s},
                 {{u"O'HARA"_s, u"<b>negrito?</b> 1 < 2"_s, 0}});
    r.exportaPDF(caminho(u"vars.pdf"_s));
    const QString tudo = textoPdf(caminho(u"vars.pdf"_s)).join(QLatin1Char('\n'));
    QVERIFY2(tudo.contains(u"Loja: D'ÁVILA \"Centro\" <matriz> & [Page#]"_s), qPrintable(tudo));
    QVERIFY(tudo.contains(u"Usuário: joao -"_s));
    // Rich text: values are text, not markup.
    QVERIFY(tudo.contains(u"CONTRATO de O'HARA com a loja D'ÁVILA \"Centro\" <matriz> & [Page#]."_s));
    QVERIFY(tudo.contains(u"Observação: <b>negrito?</b> 1 < 2"_s));
    QVERIFY(!tudo.contains(u"PAGO"_s));

    // Giving the dataset again under the same name replaces the rows. With flPago at 1 the text
    // that was absent above appears, which shows its condition is evaluated on the new data.
    r.setDataset(u"contrato"_s, {u"nmCliente"_s, u"dsObservacao"_s, u"flPago"_s},
                 {{u"O'HARA"_s, QString(), 1}});
    QVERIFY(r.prepara().textos(0).contains(u"PAGO"_s));
}

// A band declared 5 mm high grows with its stretching text over several pages. The signature sits
// below the text in the definition, so it has to be pushed down to where the text ends instead of
// staying 7 mm from the top.
void TstReport::richTextContinuaNasPaginasSeguintes() {
    QString clausulas;
    for (int i = 1; i <= 80; ++i)
        clausulas += u"<p>Cláusula %1. O comprador [contrato.\"nmCliente\"] declara conhecer o lote e "
                     "as condições de pagamento descritas neste instrumento particular.</p>"_s.arg(i);
    const QString xml = uR"(<relatorio nome="Longo"><pagina margens="20 15 20 15">
      <dados alias="contrato"><banda tipo="registro" altura="5">
        <richtexto x="0" y="0" largura="170" altura="5" estica="sim" tamanho="11"><![CDATA[%1]]></richtexto>
        <texto x="0" y="7" largura="170" altura="6" alinhamento="centro">Assinatura do comprador</texto>
      </banda></dados>
      <banda tipo="rodapePagina" altura="6">
        <texto x="0" y="0" largura="170" altura="5" alinhamento="direita">Folha [Page#]/[TotalPages#]</texto>
      </banda></pagina></relatorio>)"_s.arg(clausulas);
    TRelatorio r;
    novo(r, escreve(u"Longo.xml"_s, xml));
    r.setDataset(u"contrato"_s, {u"nmCliente"_s}, {{u"PEDRO"_s}});
    r.exportaPDF(caminho(u"longo.pdf"_s));
    const QStringList paginas = textoPdf(caminho(u"longo.pdf"_s));
    QVERIFY2(paginas.size() >= 2, qPrintable(QString::number(paginas.size())));
    const QString tudo = paginas.join(QLatin1Char('\n'));
    // The escaped dot ends the number, so clause 1 is not also found in clauses 10 to 19. A count
    // of 0 means a clause lost at a page break, 2 a clause repeated.
    for (int i = 1; i <= 80; ++i)
        QCOMPARE(tudo.count(QRegularExpression(u"Cláusula %1\\."_s.arg(i))), 1);
    QCOMPARE(tudo.count(u"Assinatura do comprador"_s), 1);
    QVERIFY(paginas.last().contains(u"Assinatura do comprador"_s));
    for (int i = 0; i < paginas.size(); ++i)
        QVERIFY(paginas[i].contains(u"Folha %1/%2"_s.arg(i + 1).arg(paginas.size())));
    // Nothing of the text runs into the page footer.
    const TDocumentoPronto doc = r.prepara();
    // The limit is 297 - 15 - 6 = 276 mm: sheet height less the bottom margin and the footer band.
    // Clipped text would not show in the picture of the page, hence the check on the rectangles.
    for (const TPaginaPronta &p : doc.paginas)
        for (const TItemPronto &it : p.itens)
            if (it.objeto->tipo == TipoObjeto::RichText)
                QVERIFY(it.ret.bottom() <= 297 - 15 - 6 + 1e-6);
}

// A line split off at a page's foot is written on that page only: none is kept as hidden (clipped)
// text on the neighbouring page, where a reader of the PDF would still find it.
void TstReport::richTextCadaLinhaNumaSoPagina_data() {
    // The same 150 lines in three shapes, because a page can break between paragraphs, inside a
    // single paragraph, or within the spacing that follows one, and the split has to be right in
    // all of them.
    QTest::addColumn<QString>("html");
    QString paragrafos, quebras, espacados;
    for (int i = 1; i <= 150; ++i) {
        paragrafos += u"<p>Linha %1 do texto.</p>"_s.arg(i);
        quebras += u"Linha %1 do texto.<br/>"_s.arg(i);
        espacados += u"<p style=\"margin-bottom: 6px\">Linha %1 do texto.</p>"_s.arg(i);
    }
    QTest::newRow("um parágrafo por linha") << paragrafos;
    QTest::newRow("linhas de um parágrafo") << u"<p>"_s + quebras + u"</p>"_s;
    QTest::newRow("parágrafos espaçados") << espacados;
}

void TstReport::richTextCadaLinhaNumaSoPagina() {
    QFETCH(QString, html);
    const QString xml = uR"(<relatorio nome="Linhas"><pagina margens="20 15 20 15">
      <dados alias="contrato"><banda tipo="registro" altura="5">
        <richtexto x="0" y="0" largura="170" altura="5" estica="sim" tamanho="11"><![CDATA[%1]]></richtexto>
      </banda></dados>
      <banda tipo="rodapePagina" altura="6">
        <texto x="0" y="0" largura="170" altura="5" alinhamento="direita">Folha [Page#]</texto>
      </banda></pagina></relatorio>)"_s.arg(html);
    TRelatorio r;
    novo(r, escreve(u"Linhas.xml"_s, xml));
    r.setDataset(u"contrato"_s, {u"nmCliente"_s}, {{u"PEDRO"_s}});
    r.exportaPDF(caminho(u"linhas.pdf"_s));
    const QStringList paginas = textoPdf(caminho(u"linhas.pdf"_s));
    QVERIFY2(paginas.size() >= 3, qPrintable(QString::number(paginas.size())));
    const QString tudo = paginas.join(QLatin1Char('\n'));
    // The words after the number keep "Linha 1 do texto." from matching inside "Linha 15 do
    // texto.", so a count of 1 really belongs to that line.
    for (int i = 1; i <= 150; ++i)
        QVERIFY2(tudo.count(u"Linha %1 do texto."_s.arg(i)) == 1, qPrintable(u"Linha %1"_s.arg(i)));
}

// After a failed load the report stays unloaded, so later calls throw too instead of producing an
// empty document, and the export must fail before it creates its file.
void TstReport::arquivoAusenteRecusado() {
    const QString ausente = caminho(u"Relatorios/NaoExiste.fr3"_s);
    TRelatorio r;
    try {
        r.carrega(ausente);
        QFAIL("carregou um arquivo inexistente");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), u"Arquivo de relatório não encontrado: "_s + ausente);
    }
    QVERIFY(!r.carregado());
    QVERIFY_THROWS_EXCEPTION(Exception, r.prepara());
    QVERIFY_THROWS_EXCEPTION(Exception, r.exportaPDF(caminho(u"nada.pdf"_s)));
    QVERIFY(!QFile::exists(caminho(u"nada.pdf"_s)));
}

// One broken definition per row, each failing a different check, with a piece of the message that
// tells the checks apart. Two rows share the expression error: one bracket that is not closed and
// one with contents that are not understood.
void TstReport::definicaoInvalidaRecusada_data() {
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("trecho");
    QTest::newRow("XML quebrado") << u"<relatorio><pagina>"_s << u"linha"_s;
    QTest::newRow("expressão sem fecho")
        << u"<relatorio><pagina><banda tipo=\"titulo\" altura=\"5\"><texto x=\"0\" y=\"0\" "
           "largura=\"9\" altura=\"5\">[Lista.\"a\"</texto></banda></pagina></relatorio>"_s
        << u"Expressão inválida"_s;
    QTest::newRow("expressão desconhecida")
        << u"<relatorio><pagina><banda tipo=\"titulo\" altura=\"5\"><texto x=\"0\" y=\"0\" "
           "largura=\"9\" altura=\"5\">[1+1]</texto></banda></pagina></relatorio>"_s
        << u"Expressão inválida"_s;
    QTest::newRow("banda desconhecida")
        << u"<relatorio><pagina><banda tipo=\"meio\" altura=\"5\"/></pagina></relatorio>"_s
        << u"banda de página desconhecida"_s;
    QTest::newRow("dados sem registro")
        << u"<relatorio><pagina><dados alias=\"X\"/></pagina></relatorio>"_s << u"sem banda \"registro\""_s;
    QTest::newRow("medida inválida")
        << u"<relatorio><pagina><banda tipo=\"titulo\" altura=\"cinco\"/></pagina></relatorio>"_s
        << u"medida inválida"_s;
    QTest::newRow("sem páginas") << u"<relatorio/>"_s << u"não tem páginas"_s;
}

// The error has to come from carrega, before data is involved, and name the file ahead of the
// reason, so that the user knows which definition to look at.
void TstReport::definicaoInvalidaRecusada() {
    QFETCH(QString, xml);
    QFETCH(QString, trecho);
    const QString arquivo = escreve(u"ruim.xml"_s, xml);
    TRelatorio r;
    try {
        r.carrega(arquivo);
        QFAIL("aceitou uma definição inválida");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(u"Arquivo de relatório inválido: "_s + arquivo),
                 qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(trecho), qPrintable(e.Message()));
    }
}

// The definition loads without complaint, since the fields of a dataset are not known at that
// point. The missing one is found during layout, and the message quotes its name.
void TstReport::campoInexistenteRecusado() {
    TRelatorio r;
    novo(r, fixture(u"Lotes.xml"_s));
    r.setDataset(u"Vendidos"_s, {u"idContrato"_s}, {{1}});
    try {
        r.prepara();
        QFAIL("aceitou um campo inexistente");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().contains(u"\"nmCliente\""_s), qPrintable(e.Message()));
    }
}

// Output uses a dot for thousands and a comma for decimals whatever the input type. Numbers are
// rounded, not cut (41.6 becomes 42), and text that is a number or an ISO date is converted first.
// Text that is neither passes through unchanged, and a null gives an empty string even with a
// format.
void TstReport::formatos_data() {
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("milhar") << "#,##0.00" << QVariant(1234567.5) << "1.234.567,50";
    QTest::newRow("milhar, negativo") << "#,##0.00" << QVariant(-1234.5) << "-1.234,50";
    QTest::newRow("Dinheiro") << "#,##0.00" << QVariant::fromValue(Dinheiro::centavos(123450)) << "1.234,50";
    QTest::newRow("texto numérico") << "#,##0.00" << QVariant(u"1234.5"_s) << "1.234,50";
    QTest::newRow("sem decimais") << "0" << QVariant(41.6) << "42";
    QTest::newRow("moeda") << "moeda" << QVariant(1234.5) << "R$ 1.234,50";
    QTest::newRow("%m") << "%m" << QVariant::fromValue(Dinheiro::centavos(5)) << "R$ 0,05";
    QTest::newRow("data de texto") << "dd/mm/yyyy" << QVariant(u"2024-03-05"_s) << "05/03/2024";
    QTest::newRow("data") << "dd/mm/yyyy" << QVariant(QDate(2024, 12, 31)) << "31/12/2024";
    QTest::newRow("data e hora") << "dd/mm/yyyy hh:nn" << QVariant(QDateTime(QDate(2024, 1, 2), QTime(8, 5)))
                                 << "02/01/2024 08:05";
    QTest::newRow("nulo") << "#,##0.00" << QVariant() << "";
    QTest::newRow("texto não numérico") << "#,##0.00" << QVariant(u"isento"_s) << "isento";
    QTest::newRow("sem formato, data") << "" << QVariant(QDate(2024, 3, 5)) << "05/03/2024";
    QTest::newRow("sem formato, número") << "" << QVariant(1234.5) << "1234,5";
}

void TstReport::formatos() {
    QFETCH(QString, formato);
    QFETCH(QVariant, valor);
    QFETCH(QString, esperado);
    QCOMPARE(TFormato::de(formato).aplica(valor), esperado);
}

// Expected data is what the symbol carries, not what was passed in. The odd-length reference gains
// a leading 0. For 590123412345 the weighted sum is 17 + 3 * 22 = 83, so 7 is appended to reach
// 90; a code that already has its check digit stays as it is.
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
    // The two symbologies are checked in opposite directions: the interleaved one is read back
    // from its bars, while EAN-13 is built a second time here and compared module by module.
    if (TipoCodigoBarras(tipo) == TipoCodigoBarras::Intercalado2de5)
        QCOMPARE(decodificaITF(s.modulos), esperado);
    else
        QCOMPARE(comoTexto(s.modulos), modulosEAN13(esperado));
    // A letter can't be coded in either symbology and has to be refused, not dropped.
    QVERIFY_THROWS_EXCEPTION(Exception, TSimboloBarras::codifica(TipoCodigoBarras(tipo), dados + u"A"_s));
}

void TstReport::previewImpressaoEExportacoes() {
    auto dialogos = std::make_shared<TDialogosTeste>();
    TRelatorio r;
    novo(r, fixture(u"Lotes.xml"_s));
    r.setDialogos(dialogos);
    r.setDataset(u"Vendidos"_s, {u"idContrato"_s, u"nmCliente"_s}, {{7, u"ANA"_s}});
    r.setDataset(u"NaoVendidos"_s, {u"cdLote"_s}, {{u"12"_s}});

    r.preview();
    QCOMPARE(dialogos->previews, 1);
    QCOMPARE(dialogos->paginasNoPreview, 2);

    // The preview's own actions: navigation and saving, no page setup.
    TPreviewRelatorio dlg(r);
    // The label shows the total at once because two pages fit in what the window lays out before
    // it opens.
    QCOMPARE(dlg.findChild<QLabel *>(u"lblPagina"_s)->text().trimmed(), u"Página 1 de 2"_s);
    dlg.findChild<QAction *>(u"actProxima"_s)->trigger();
    QCOMPARE(dlg.paginaAtual(), 2);
    QCOMPARE(dlg.findChild<QLabel *>(u"lblPagina"_s)->text().trimmed(), u"Página 2 de 2"_s);
    for (QAction *a : dlg.actions())
        QVERIFY2(!a->text().contains(u"Configurar"_s), qPrintable(a->text()));
    // The name comes without an extension, and the file is expected as preview.pdf, so the action
    // has to add it.
    dialogos->arquivo = caminho(u"preview"_s);
    dlg.findChild<QAction *>(u"actSalvaPDF"_s)->trigger();
    QCOMPARE(textoPdf(caminho(u"preview.pdf"_s)).size(), 2);
    dialogos->arquivo = caminho(u"pagina.jpg"_s);
    dlg.findChild<QAction *>(u"actSalvaJPEG"_s)->trigger();
    // JPEG holds one page per file, so the chosen pagina.jpg becomes pagina_1.jpg and
    // pagina_2.jpg. At 150 dots per inch an A4 page is 1240 by 1754 pixels.
    for (int i = 1; i <= 2; ++i) {
        QImageReader img(caminho(u"pagina_%1.jpg"_s.arg(i)));
        QCOMPARE(img.format(), QByteArray("jpeg"));
        QCOMPARE(img.size(), QSize(qRound(210 * 150 / 25.4), qRound(297 * 150 / 25.4)));
    }
    dialogos->arquivo.clear(); // the user cancels the file dialog
    dlg.findChild<QAction *>(u"actSalvaPDF"_s)->trigger();

    // Printing through the printer dialog; a cancelled dialog prints nothing.
    dialogos->pdfImpressora = caminho(u"impressora.pdf"_s);
    // The refusal is tried first, while no earlier print has created the file, so its absence
    // proves that nothing was printed.
    dialogos->aceitaImpressora = false;
    QVERIFY(!r.imprime());
    QVERIFY(!QFile::exists(dialogos->pdfImpressora));
    dialogos->aceitaImpressora = true;
    QVERIFY(r.imprime());
    const QStringList impresso = textoPdf(dialogos->pdfImpressora);
    QCOMPARE(impresso.size(), 2);
    QVERIFY(impresso[1].contains(u"Lote 12"_s));
    // Only the pages chosen in the dialog.
    dialogos->de = dialogos->ate = 2;
    // Prints over the same file with the range 2 to 2, so a single page read back shows both that
    // the range was obeyed and that the old file was replaced.
    QVERIFY(r.imprime());
    const QStringList segunda = textoPdf(dialogos->pdfImpressora);
    QCOMPARE(segunda.size(), 1);
    QVERIFY(segunda[0].contains(u"LOTES NÃO VENDIDOS"_s));
}

// The preview opens maximised, and even in a narrow window its commands stay on the bar instead of
// behind its overflow button.
void TstReport::previewComComandosVisiveis() {
    TRelatorio r;
    r.carregaTexto(u"<relatorio nome=\"Curto\"><pagina papel=\"A4\"><banda tipo=\"titulo\" altura=\"10\">"
                   "<texto x=\"0\" y=\"0\" largura=\"50\" altura=\"5\">Título</texto></banda></pagina>"
                   "</relatorio>"_s);
    TPreviewRelatorio dlg(r);
    QVERIFY(dlg.windowState() & Qt::WindowMaximized);
    // The maximised state is removed first, as the narrow size would otherwise not take effect.
    dlg.setWindowState(Qt::WindowNoState);
    dlg.resize(560, 400);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *barra = dlg.findChild<QToolBar *>(u"tbPreview"_s);
    QVERIFY(barra);
    for (const char *nome : {"actImprimir", "actSalvaPDF", "actSalvaJPEG", "actFechar"}) {
        // widgetForAction gives null for an action that is not on the bar, and a button moved to
        // the overflow is hidden, so both are tested before the geometry. That is relative to the
        // bar, which is why it is compared with the bar's own rectangle.
        QWidget *botao = barra->widgetForAction(dlg.findChild<QAction *>(QString::fromLatin1(nome)));
        QVERIFY2(botao && botao->isVisible(), nome);
        QVERIFY2(barra->rect().contains(botao->geometry()), nome);
    }
}

// Laid out a page at a time, every page is the page of the whole layout, except that its page count
// reads "…" until the last page is done.
void TstReport::montagemPorPaginasIgualAInteira() {
    TRelatorio r;
    listaLonga(r, 20);
    TDocumentoPronto inteiro = r.prepara();
    const int total = inteiro.total();
    // Makes sure the report is long enough for the first pages and the remainder to be different
    // things; with a short one the tests on partial layout would prove nothing.
    QVERIFY(total > 2 * TPreviewRelatorio::PaginasAntesDeMostrar);
    TDocumentoSobDemanda parcial(r.paginador());
    QCOMPARE(parcial.total(), 0);
    double progresso = 0;
    // After each step the newest page is compared while the layout is still under way, and
    // progress must not fall.
    while (parcial.avanca()) {
        QVERIFY(parcial.progresso() >= progresso);
        progresso = parcial.progresso();
        const int n = parcial.total();
        QVERIFY(n <= total);
        // On the step that completes the document the total is known and the page already shows
        // it, so the "…" comparison no longer applies. The loop below covers that page.
        if (parcial.completo())
            continue;
        QStringList esperado = inteiro.textos(n - 1);
        esperado.replaceInStrings(u"Página %1 de %2"_s.arg(n).arg(total), u"Página %1 de …"_s.arg(n));
        QCOMPARE(parcial.textos(n - 1), esperado);
    }
    QVERIFY(parcial.completo());
    QCOMPARE(parcial.progresso(), 1.0);
    QCOMPARE(parcial.total(), total);
    for (int i = 0; i < total; ++i)
        QCOMPARE(parcial.textos(i), inteiro.textos(i));
}

// The window opens on its first pages; the rest is laid out from the event loop, and then the page
// count appears in the bar.
void TstReport::previewAntesDaMontagemCompleta() {
    TRelatorio r;
    listaLonga(r, 20);
    const int total = r.prepara().total();
    TPreviewRelatorio dlg(r);
    // The constructor stops at exactly this many pages. The rest needs the event loop, which has
    // not run yet, so the incomplete state can be checked without a race.
    QCOMPARE(dlg.documento().total(), TPreviewRelatorio::PaginasAntesDeMostrar);
    QVERIFY(!dlg.documento().completo());
    QCOMPARE(dlg.findChild<QLabel *>(u"lblPagina"_s)->text().trimmed(), u"Página 1 de …"_s);
    auto *barra = dlg.findChild<QAction *>(u"actMontagem"_s);
    QVERIFY(barra->isVisible());

    QSignalSpy completo(&dlg, &TPreviewRelatorio::completo);
    // wait runs the event loop, which is what drives the remaining layout. Creating the spy after
    // the window is fine for the same reason: the signal can't have been sent before.
    QVERIFY(completo.wait(60000));
    QVERIFY(dlg.documento().completo());
    QCOMPARE(dlg.visualizador()->pageCount(), total);
    QCOMPARE(dlg.findChild<QLabel *>(u"lblPagina"_s)->text().trimmed(), u"Página 1 de %1"_s.arg(total));
    QVERIFY(!barra->isVisible());
    QCOMPARE(dlg.paginaAtual(), 1);
    dlg.findChild<QAction *>(u"actUltima"_s)->trigger();
    QCOMPARE(dlg.paginaAtual(), total);
}

// Printing, saving and the last page wait for the whole document behind a progress window;
// cancelling it leaves nothing written and the layout goes on.
void TstReport::imprimirESalvarEsperamAMontagem() {
    auto dialogos = std::make_shared<TDialogosTeste>();
    TRelatorio r;
    listaLonga(r, 20);
    r.setDialogos(dialogos);
    const int total = r.prepara().total();
    {
        TPreviewRelatorio dlg(r);
        QVERIFY(!dlg.documento().completo());
        dialogos->arquivo = caminho(u"longa.pdf"_s);
        // The action returns when the file is written, so the completed document and the PDF can
        // be checked straight away. Each block opens a new window, because a finished document
        // would leave nothing to wait for.
        dlg.findChild<QAction *>(u"actSalvaPDF"_s)->trigger();
        QVERIFY(dlg.documento().completo());
        const QStringList paginas = textoPdf(caminho(u"longa.pdf"_s));
        QCOMPARE(paginas.size(), total);
        // arg replaces both %1 marks with the total: the last page is numbered like the count.
        QVERIFY(paginas.last().contains(u"Página %1 de %1"_s.arg(total)));
    }
    {
        TPreviewRelatorio dlg(r);
        dialogos->pdfImpressora = caminho(u"longa-impressa.pdf"_s);
        dlg.findChild<QAction *>(u"actImprimir"_s)->trigger();
        QCOMPARE(textoPdf(dialogos->pdfImpressora).size(), total);
    }
    {
        TPreviewRelatorio dlg(r);
        dialogos->arquivo = caminho(u"cancelada.pdf"_s);
        // The timer fires when the save action starts to process events while it waits, and
        // presses cancel in its progress window. It has to be set before the trigger, which does
        // not return until the wait is over. Tying it to dlg drops the call if the window goes
        // first.
        QTimer::singleShot(0, &dlg, [&dlg] {
            if (auto *d = dlg.findChild<QProgressDialog *>(u"dlgMontagem"_s))
                d->cancel();
        });
        dlg.findChild<QAction *>(u"actSalvaPDF"_s)->trigger();
        QVERIFY(!QFile::exists(dialogos->arquivo));
        QVERIFY(!dlg.documento().completo());
        // Cancelling gives up the save, not the layout: the event loop still carries the document
        // to its full page count.
        QSignalSpy completo(&dlg, &TPreviewRelatorio::completo);
        QVERIFY(completo.wait(60000));
        QCOMPARE(dlg.documento().total(), total);
    }
}

// A value that cannot be added up near the end: the first pages show, and whatever needs every page
// reports the error, each time, instead of using a part of the document.
void TstReport::erroNaMontagemDasUltimasPaginas() {
    auto dialogos = std::make_shared<TDialogosTeste>();
    TRelatorio r;
    listaLonga(r, 20, true);
    r.setDialogos(dialogos);
    QVERIFY_THROWS_EXCEPTION(Exception, r.prepara());
    TPreviewRelatorio dlg(r);
    QCOMPARE(dlg.documento().total(), TPreviewRelatorio::PaginasAntesDeMostrar);
    QVERIFY_THROWS_EXCEPTION(Exception, dlg.completa());
    QVERIFY(!dlg.documento().completo());
    // A valid name is supplied, so the missing file is due to the layout error and not to a
    // cancelled dialog.
    dialogos->arquivo = caminho(u"com-erro.pdf"_s);
    QVERIFY_THROWS_EXCEPTION(Exception, dlg.findChild<QAction *>(u"actSalvaPDF"_s)->trigger());
    QVERIFY(!QFile::exists(dialogos->arquivo));
    QVERIFY_THROWS_EXCEPTION(Exception, dlg.completa());
}

// Rows that come in parts are read as the layout reaches them, and lay out the same document as
// the whole list. A part that fails stops the document for good: the layout was cut in the middle of
// a group, so going on would print its footer twice.
void TstReport::dadosEmPartes() {
    TRelatorio inteiro;
    listaLonga(inteiro, 20);
    TDocumentoPronto esperado = inteiro.prepara();

    auto fonte = std::make_shared<TFonteTeste>();
    TRelatorio r;
    novo(r, fixture(u"Lista.xml"_s));
    r.setDataset(u"ListaBaixas"_s, TDadosRelatorio(camposLista(), fonte));
    TPreviewRelatorio dlg(r);
    // The source holds the same 20 clients as the list above, one per part. Opening the window
    // must read fewer than 10 of them, or reading in parts would save nothing at the start.
    QVERIFY2(fonte->lidas < fonte->partes / 2, qPrintable(QString::number(fonte->lidas)));
    QVERIFY(dlg.completa());
    QCOMPARE(fonte->lidas, fonte->partes);
    QCOMPARE(dlg.documento().total(), esperado.total());
    for (int i = 0; i < esperado.total(); ++i)
        QCOMPARE(dlg.documento().textos(i), esperado.textos(i));

    auto falha = std::make_shared<TFonteTeste>();
    // Twelve parts arrive and the thirteenth throws. The source would deliver it on a second
    // request, so the second exception below shows that the document remembers the failure and
    // doesn't ask again.
    falha->falhaNa = 12;
    r.setDataset(u"ListaBaixas"_s, TDadosRelatorio(camposLista(), falha));
    TPreviewRelatorio comFalha(r);
    QVERIFY_THROWS_EXCEPTION(Exception, comFalha.completa());
    QVERIFY_THROWS_EXCEPTION(Exception, comFalha.completa());
    QVERIFY(!comFalha.documento().completo());
    QVERIFY(comFalha.documento().total() < esperado.total());
}

// A value read back from the temporary file is the value that was read: its type, its Null and its
// bits, alone, after a row holding another value and after a row holding the same one.
void TstReport::valoresGuardadosNoArquivo_data() {
    QTest::addColumn<QVariant>("valor");
    QTest::newRow("texto") << QVariant(u"D'ÁVILA <b>&amp;</b> ção"_s);
    // Four kinds of nothing that must not be merged: an empty text that is not null, a null that
    // still has the text type, a null without a column type, and a variant without a value. The
    // type and isNull together tell them apart.
    QTest::newRow("texto vazio") << QVariant(QString(u""_s));
    QTest::newRow("Null de texto (SQLite)") << QVariant(QMetaType::fromType<QString>());
    QTest::newRow("Null do banco") << QVariant::fromValue(nullptr);
    QTest::newRow("sem valor") << QVariant();
    QTest::newRow("int") << QVariant(int(-7));
    // Whole numbers at this size are beyond what a double holds exactly, and the unsigned ones
    // below exceed the signed range of their width, so storing them through either would change
    // them.
    QTest::newRow("qlonglong grande") << QVariant(qlonglong(-9'000'000'000'000'000'000LL));
    QTest::newRow("uint") << QVariant(uint(4'000'000'000U));
    QTest::newRow("qulonglong") << QVariant(qulonglong(18'000'000'000'000'000'000ULL));
    QTest::newRow("centavos") << QVariant(9'999'999'999'999.99);
    QTest::newRow("centavos negativos") << QVariant(-0.07);
    QTest::newRow("mais casas") << QVariant(1.0 / 3.0);
    // Equal to 0.0 in a normal comparison, so just its bits reveal a lost sign.
    QTest::newRow("zero negativo") << QVariant(-0.0);
    QTest::newRow("infinito") << QVariant(std::numeric_limits<double>::infinity());
    QTest::newRow("verdadeiro") << QVariant(true);
    QTest::newRow("data") << QVariant(QDate(2025, 2, 28));
    QTest::newRow("bytes") << QVariant(QByteArray("\0\1\2", 3));
    QTest::newRow("Dinheiro") << QVariant::fromValue(Dinheiro::centavos(-123456789));
    // A type the file does not keep: its part stays in memory.
    QTest::newRow("data e hora") << QVariant(QDateTime(QDate(2025, 2, 28), QTime(10, 11, 12)));
}

void TstReport::valoresGuardadosNoArquivo() {
    QFETCH(QVariant, valor);
    const QVariant outro(u"outro"_s);
    QVector<QVector<QVariant>> linhas;
    // Makes 18 rows, three per part: another value, the tested one, and the tested one again. In
    // this way the value is stored once after something different and once after itself, which
    // matters if repeated values are written in a shorter form.
    for (int parte = 0; parte < 6; ++parte)
        linhas << QVector<QVariant>{parte, outro} << QVector<QVariant>{parte, valor}
               << QVector<QVariant>{parte, valor};
    const TDadosRelatorio d = emPartes({u"n"_s, u"v"_s}, linhas, 3, 0);
    d.completa();
    QCOMPARE(d.quantidade(), linhas.size());
    const bool guardado = valor.metaType() != QMetaType::fromType<QDateTime>();
    // With a limit of 0 rows, up to two parts of 3 may still be held. The date and time case is
    // left out, as its parts are not written to the file.
    if (guardado)
        QVERIFY2(d.linhasEmMemoria() <= 6, qPrintable(QString::number(d.linhasEmMemoria())));
    // Reading from the last row to the first goes against the order of writing, so parts have to
    // be found again in the file rather than read on in sequence.
    for (int i = int(linhas.size()) - 1; i >= 0; --i) {
        const QVariant lido = d.valor(i, 1), esperado = linhas.at(i).at(1);
        QCOMPARE(lido.metaType(), esperado.metaType());
        QCOMPARE(lido.isNull(), esperado.isNull());
        // Compared byte by byte, because QCOMPARE accepts doubles that are merely close and treats
        // -0.0 as 0.0.
        if (esperado.typeId() == QMetaType::Double)
            QCOMPARE(std::memcmp(lido.constData(), esperado.constData(), sizeof(double)), 0);
        else if (esperado.metaType() == QMetaType::fromType<Dinheiro>())
            QCOMPARE(lido.value<Dinheiro>(), esperado.value<Dinheiro>());
        else if (!esperado.isNull())
            QCOMPARE(lido, esperado);
    }
}

// A list read in parts that end inside its groups, most of them written to the temporary file, laid
// out on demand and asked for in no order: every page is the page of the whole list laid out in
// memory. The totals of every scope read rows of several parts: a group's in its header (before its
// rows) and footer, a page's in its footer, the whole list's in the title (before any row). Some
// groups add whole numbers, others money.
void TstReport::paginasRefeitasIguaisAsDoDocumentoInteiro() {
    const QString xml = uR"(<relatorio nome="Somas">
  <pagina papel="A4" margens="10 10 10 10">
    <banda tipo="titulo" altura="8"><texto x="0" y="0" largura="190" altura="6">Tudo: [SUM(L."v")] em [COUNT(L)]</texto></banda>
    <dados alias="L">
      <grupo expressao='[L."c"]'>
        <banda tipo="cabecalho" altura="6"><texto x="0" y="0" largura="190" altura="6">Cliente [L."c"]: [SUM(L."v")] em [COUNT(L)]</texto></banda>
        <banda tipo="rodape" altura="6"><texto x="0" y="0" largura="190" altura="6">Fim de [L."c"]: [SUM(L."v")]</texto></banda>
      </grupo>
      <banda tipo="registro" altura="5"><texto x="0" y="0" largura="190" altura="5">[L."n"] [L."v"]</texto></banda>
    </dados>
    <banda tipo="rodapePagina" altura="8"><texto x="0" y="0" largura="190" altura="6">Página [Page#] de [TotalPages#]: [SUM(L."v")]</texto></banda>
  </pagina>
</relatorio>)"_s;
    QVector<QVector<QVariant>> linhas;
    int n = 0;
    // Group sizes vary without a pattern that fits the parts: 1, 38, 75, 112, 29 and so on. Where
    // c is a multiple of 3 the amounts have cents, as n = 150 gives 53.50, and otherwise they are
    // whole numbers. n runs through the whole list, so no two rows print the same text.
    for (int c = 0; c < 90; ++c)
        for (int i = 0; i < 1 + (c * 37) % 120; ++i, ++n)
            linhas.append({u"C%1"_s.arg(c, 2, 10, QLatin1Char('0')), n,
                           c % 3 ? QVariant(qlonglong(n % 50)) : QVariant(n % 97 + 0.01 * (n % 100))});
    const QStringList campos{u"c"_s, u"n"_s, u"v"_s};
    TRelatorio r;
    r.carregaTexto(xml);
    r.setRelogio([] { return kAgora; });
    r.setDataset(u"L"_s, campos, linhas);
    TDocumentoPronto inteiro = r.prepara();
    QVERIFY2(inteiro.total() > 3 * TDocumentoSobDemanda::PaginasPorMarca,
             qPrintable(QString::number(inteiro.total())));

    // Parts of 97 rows end in the middle of groups, and with at most 150 rows wanted in memory the
    // earlier ones have to be read back from the file for the totals.
    const TDadosRelatorio dados = emPartes(campos, linhas, 97, 150);
    r.setDataset(u"L"_s, dados);
    TDocumentoSobDemanda doc(r.paginador());
    while (doc.avanca()) {
    }
    // Four parts are 388 rows; staying below that shows the limit works although a part is held as
    // a whole.
    QVERIFY2(dados.linhasEmMemoria() < 4 * 97, qPrintable(QString::number(dados.linhasEmMemoria())));
    const int total = doc.total();
    QCOMPARE(total, inteiro.total());
    // Starts with jumps between the ends and the middle, then goes forwards by 3 and backwards by
    // 5, so that pages already dropped are asked for again from both directions.
    QList<int> ordem{total - 1, 0, total / 2, total / 2 - 1, total - 2, 1};
    for (int i = 0; i < total; i += 3)
        ordem << i;
    for (int i = total - 1; i >= 0; i -= 5)
        ordem << i;
    for (int i : ordem)
        QCOMPARE(doc.textos(i), inteiro.textos(i));
    // Pages are kept around the one last asked for and laid out again when needed, so the number
    // held depends on that window and not on the length of the report.
    QVERIFY(doc.paginasGuardadas() <= 2 * TDocumentoSobDemanda::PaginasAoRedor + 2);
    QVERIFY(doc.textos(0).first().startsWith(u"Tudo: "_s));
}

// The test class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TstReport)
#include "tst_report.moc"

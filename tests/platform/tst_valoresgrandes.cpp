// Every report definition of the program printed with the largest amount the program accepts in
// every field it shows: each figure on the PDF must read whole (no leading digits cut, no figure run
// into its neighbour), in the rows and in the bold totals of two such rows.

#include "DefinicaoRelatorio.h"
#include "Dinheiro.h"
#include "Erros.h"
#include "PaginadorRelatorio.h"
#include "Relatorio.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QStringList textoPdf(const QString &pdf) {
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

// The text pdftotext reads inside a rectangle (millimetres from the paper's top-left corner) of a
// page: what a reader sees there, without what the box clips away.
QString textoNaCaixa(const QString &pdf, int pagina, const QRectF &mm) {
    const auto pt = [](double v) { return QString::number(qRound(v * 72.0 / 25.4)); };
    QProcess p;
    p.start(u"pdftotext"_s, {u"-f"_s, QString::number(pagina), u"-l"_s, QString::number(pagina), u"-r"_s,
                             u"72"_s, u"-x"_s, pt(mm.left()), u"-y"_s, pt(mm.top()), u"-W"_s, pt(mm.width()),
                             u"-H"_s, pt(mm.height()), pdf, u"-"_s});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

QString pastaRelatorios() {
    const QString fonte = qEnvironmentVariable("VZ_SOURCE_DIR");
    return fonte.isEmpty() ? QFINDTESTDATA("../../reports") : fonte + u"/reports"_s;
}

// The fields each alias of a definition reads, and which of them are dates or bar codes there.
struct TUsoDosCampos {
    QMap<QString, QSet<QString>> campos;
    QSet<QString> datas, barras, valores, somados; // "alias.field"
};

TUsoDosCampos usoDosCampos(const QString &xml) {
    TUsoDosCampos u;
    static const QRegularExpression alias(uR"x(alias="([^"]+)")x"_s);
    for (const auto &m : alias.globalMatch(xml))
        u.campos[m.captured(1)];
    static const QRegularExpression elemento(
        uR"x(<(texto|codigoBarras|richtexto|grupo)\b([^>]*)>([\s\S]*?)</\1>)x"_s);
    static const QRegularExpression campo(uR"x(\[(?:SUM\()?([A-Za-z0-9_]+)\."([^"]+)")x"_s);
    static const QRegularExpression formatoData(uR"x(formato="[^"]*(yy|dd|hh)[^"]*")x"_s);
    static const QRegularExpression formatoValor(u"formato=\"(#,##0\\.00|0\\.00|moeda|%m)\""_s);
    // Amounts are named so: vlPago, TotalPago, ValorParcela.
    static const QRegularExpression nomeValor(u"^(vl|total|valor)"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    const auto anota = [&](const QString &texto, bool data, bool barras, bool valor) {
        for (const auto &m : campo.globalMatch(texto)) {
            u.campos[m.captured(1)].insert(m.captured(2));
            const QString chave = m.captured(1) + u'.' + m.captured(2);
            if (data)
                u.datas.insert(chave);
            if (barras)
                u.barras.insert(chave);
            if (valor || nomeValor.match(m.captured(2)).hasMatch())
                u.valores.insert(chave);
        }
    };
    for (const auto &m : elemento.globalMatch(xml))
        anota(m.captured(2) + m.captured(3), formatoData.match(m.captured(2)).hasMatch(),
              m.captured(1) == u"codigoBarras"_s, formatoValor.match(m.captured(2)).hasMatch());
    anota(xml, false, false, false); // expressions of attributes (group keys, visivelSe)
    static const QRegularExpression soma(u"\\[SUM\\(([A-Za-z0-9_]+)\\.\"([^\"]+)\""_s);
    for (const auto &m : soma.globalMatch(xml))
        u.somados.insert(m.captured(1) + u'.' + m.captured(2));
    return u;
}

} // namespace

class TstValoresGrandes : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void cadaRelatorio_data() {
        QTest::addColumn<QString>("arquivo");
        const QStringList arquivos = QDir(pastaRelatorios()).entryList({u"*.fr3"_s}, QDir::Files, QDir::Name);
        QVERIFY(arquivos.size() >= 10);
        for (const QString &a : arquivos)
            QTest::newRow(qPrintable(a)) << a;
    }
    void cadaRelatorio() {
        QFETCH(QString, arquivo);
        QFile f(pastaRelatorios() + u'/' + arquivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(f.readAll());
        const TUsoDosCampos uso = usoDosCampos(xml);

        TRelatorio rel;
        rel.carrega(f.fileName());
        rel.setRelogio([] { return QDateTime(QDate(2026, 3, 10), QTime(10, 0)); });
        const double maximo = double(Dinheiro::MaximoCentavos) / 100.0;
        for (auto it = uso.campos.begin(); it != uso.campos.end(); ++it) {
            const QStringList campos(it.value().begin(), it.value().end());
            QVector<QVariant> linha;
            for (const QString &c : campos) {
                const QString chave = it.key() + u'.' + c;
                if (uso.barras.contains(chave))
                    linha << u"12345678901234567890123456789012345678901234"_s;
                else if (uso.datas.contains(chave))
                    linha << u"2026-03-10"_s;
                else if (uso.valores.contains(chave))
                    linha << maximo;
                else if (uso.somados.contains(chave))
                    linha << 1; // counts
                else
                    linha << u"A1"_s; // names, codes, references
            }
            // Two rows: a total holds twice the largest amount.
            rel.setDataset(it.key(), campos, {linha, linha});
        }
        const QString pdf = m_dir.filePath(arquivo + u".pdf"_s);
        try {
            rel.exportaPDF(pdf);
        } catch (const Exception &e) {
            QFAIL(qPrintable(arquivo + u": "_s + e.Message()));
        }
        const QString texto = textoPdf(pdf).join(u'\n');
        QVERIFY2(!texto.isEmpty(), qPrintable(arquivo));

        // Every figure with cents is a whole multiple of the largest amount, grouped as the program
        // groups it or bare; a cut one is neither.
        static const QRegularExpression figura(uR"x([0-9.,]*[0-9],[0-9]{2}(?![0-9]))x"_s);
        static const QRegularExpression agrupada(uR"x(^(?:[0-9]{1,3}(?:\.[0-9]{3})*|[0-9]+),[0-9]{2}$)x"_s);
        int inteiras = 0;
        for (const auto &m : figura.globalMatch(texto)) {
            const QString t = m.captured(0);
            const auto valor = Dinheiro::parse(t);
            QVERIFY2(agrupada.match(t).hasMatch() && valor && valor->emCentavos() > 0 &&
                         valor->emCentavos() % Dinheiro::MaximoCentavos == 0,
                     qPrintable(u"%1: \"%2\" em\n%3"_s.arg(arquivo, t, texto)));
            ++inteiras;
        }
        // Each figure of a line, read back from the box it was printed in, is whole there: a figure
        // wider than its box was drawn past it, and the box cut its leading digits.
        const TDocumentoPronto doc = rel.prepara();
        int caixas = 0;
        for (int i = 0; i < doc.total(); ++i)
            for (const TItemPronto &it : doc.paginas.at(i).itens) {
                if (it.objeto->tipo != TipoObjeto::Texto || it.objeto->quebra)
                    continue;
                const QString proprio = it.texto(doc.total());
                QStringList figuras;
                for (const auto &m : figura.globalMatch(proprio))
                    figuras << m.captured(0);
                if (figuras.isEmpty())
                    continue;
                ++caixas;
                // A hair more than the box: glyphs drawn inside it are read whole.
                const QString lido = textoNaCaixa(pdf, i + 1, it.ret.adjusted(-0.3, -0.3, 0.3, 0.3));
                for (const QString &f : std::as_const(figuras)) {
                    QStringList lidas;
                    for (const auto &m : figura.globalMatch(lido))
                        lidas << m.captured(0);
                    QVERIFY2(lidas.contains(f), qPrintable(u"%1, página %2: \"%3\" lido como \"%4\""_s.arg(
                                                    arquivo, QString::number(i + 1), proprio, lido)));
                }
            }

        // A definition that formats amounts shows the largest one whole at least once.
        if (xml.contains(u"formato=\"#,##0.00\""_s) || xml.contains(u"formato=\"moeda\""_s))
            QVERIFY2(texto.contains(u"9.999.999.999.999,99"_s) && inteiras > 0 && caixas > 0,
                     qPrintable(texto));
    }
};

QTEST_MAIN(TstValoresGrandes)
#include "tst_valoresgrandes.moc"

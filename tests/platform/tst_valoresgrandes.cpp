// Every report definition of the program printed with the largest amount the program accepts in
// every field it shows: each figure on the PDF must read whole (no leading digits cut, no figure run
// into its neighbour), in the rows and in the bold totals of two such rows.

#include "Dinheiro.h"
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

QString pastaRelatorios() {
    const QString fonte = qEnvironmentVariable("VZ_SOURCE_DIR");
    return fonte.isEmpty() ? QFINDTESTDATA("../../reports") : fonte + u"/reports"_s;
}

// The fields each alias of a definition reads, and which of them are dates or bar codes there.
struct TUsoDosCampos {
    QMap<QString, QSet<QString>> campos;
    QSet<QString> datas, barras; // "alias.field"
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
    const auto anota = [&](const QString &texto, bool data, bool barras) {
        for (const auto &m : campo.globalMatch(texto)) {
            u.campos[m.captured(1)].insert(m.captured(2));
            const QString chave = m.captured(1) + u'.' + m.captured(2);
            if (data)
                u.datas.insert(chave);
            if (barras)
                u.barras.insert(chave);
        }
    };
    for (const auto &m : elemento.globalMatch(xml))
        anota(m.captured(2) + m.captured(3), formatoData.match(m.captured(2)).hasMatch(),
              m.captured(1) == u"codigoBarras"_s);
    anota(xml, false, false); // expressions of attributes (group keys, visivelSe)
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
                else
                    linha << maximo;
            }
            // Two rows: a total holds twice the largest amount.
            rel.setDataset(it.key(), campos, {linha, linha});
        }
        const QString pdf = m_dir.filePath(arquivo + u".pdf"_s);
        rel.exportaPDF(pdf);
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
        // A definition that formats amounts shows the largest one whole at least once.
        if (xml.contains(u"formato=\"#,##0.00\""_s) || xml.contains(u"formato=\"moeda\""_s))
            QVERIFY2(texto.contains(u"9.999.999.999.999,99"_s) && inteiras > 0, qPrintable(texto));
    }
};

QTEST_MAIN(TstValoresGrandes)
#include "tst_valoresgrandes.moc"

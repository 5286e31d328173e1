/*
 * The constructor unzips and parses three members once, and the lookups work on what it kept. A
 * cell is found by its reference; its attributes and content then lead to the shared strings and
 * the style tables. A member that cannot be read raises no error: its document stays empty, and so
 * do the answers drawn from it.
 */
#pragma once
// An .xlsx read back as a viewer would: the worksheet, the styles and the shared strings unzipped
// and parsed, to check what was written (cell types, texts, formulas, stored results, formats).
// Header only, so the platform tests can use it without the program's fixtures.

#include <QDomDocument>
#include <QProcess>
#include <QStringList>

using namespace Qt::StringLiterals;

// With -p, unzip writes the member's bare bytes to stdout. A failure and an empty member give the
// same empty result.
inline QByteArray membroZip(const QString &zip, const QString &membro) {
    QProcess p;
    p.start(u"unzip"_s, {u"-p"_s, zip, membro});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

inline QDomElement primeiro(const QDomNode &pai, const QString &nome) {
    return pai.firstChildElement(nome);
}

inline QList<QDomElement> filhos(const QDomElement &pai, const QString &nome) {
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
        planilha.setContent(membroZip(arquivo, u"xl/worksheets/sheet1.xml"_s));
        estilos.setContent(membroZip(arquivo, u"xl/styles.xml"_s));
        QDomDocument sst;
        sst.setContent(membroZip(arquivo, u"xl/sharedStrings.xml"_s));
        // A string's position in this list is the index cells use, so none may be skipped. text()
        // joins formatted runs: "Va" and "lor" give "Valor".
        for (const QDomElement &si : filhos(sst.documentElement(), u"si"_s))
            textos << si.text();
    }
    // Null when the sheet writes no such cell; reading attributes from it gives the defaults.
    QDomElement celula(const QString &ref) const {
        const QDomNodeList cs = planilha.elementsByTagName(u"c"_s);
        for (int i = 0; i < cs.size(); ++i)
            if (cs.at(i).toElement().attribute(u"r"_s) == ref)
                return cs.at(i).toElement();
        return {};
    }
    // A cell of type "s" holds an index, not the text: content 3 means textos[3]. Numbers and
    // other cell types give an empty string.
    QString texto(const QString &ref) const {
        const QDomElement c = celula(ref);
        return c.attribute(u"t"_s) == QLatin1String("s") ? textos.value(c.text().toInt()) : QString();
    }
    TEstiloLido estilo(const QString &ref) const {
        TEstiloLido r;
        const QDomElement raiz = estilos.documentElement();
        const auto xfs = filhos(primeiro(raiz, u"cellXfs"_s), u"xf"_s);
        // The cell's s attribute is a position in cellXfs, 0 when absent. The entry found points
        // to its font and fill by position too, but to its number format by id.
        const QDomElement xf = xfs.value(celula(ref).attribute(u"s"_s, u"0"_s).toInt());
        const int numFmt = xf.attribute(u"numFmtId"_s).toInt();
        for (const QDomElement &f : filhos(primeiro(raiz, u"numFmts"_s), u"numFmt"_s))
            if (f.attribute(u"numFmtId"_s).toInt() == numFmt)
                r.formato = f.attribute(u"formatCode"_s);
        // Format 49 is the built-in text format, which files need not list in numFmts. Other
        // built-in ids not listed leave formato empty.
        if (numFmt == 49)
            r.formato = u"@"_s;
        const QDomElement fonte =
            filhos(primeiro(raiz, u"fonts"_s), u"font"_s).value(xf.attribute(u"fontId"_s).toInt());
        r.fonte = primeiro(fonte, u"name"_s).attribute(u"val"_s);
        r.tamanho = primeiro(fonte, u"sz"_s).attribute(u"val"_s).toDouble();
        r.negrito = !primeiro(fonte, u"b"_s).isNull();
        // Only a colour written as rgb is read; a theme colour gives an empty string.
        r.corFonte = primeiro(fonte, u"color"_s).attribute(u"rgb"_s);
        const QDomElement fill =
            filhos(primeiro(raiz, u"fills"_s), u"fill"_s).value(xf.attribute(u"fillId"_s).toInt());
        r.fundo = primeiro(primeiro(fill, u"patternFill"_s), u"fgColor"_s).attribute(u"rgb"_s);
        return r;
    }
    // Columns count from 1, and one col element may cover a range: min 2 and max 4 answer for
    // column 3. The result is 0 when none covers it.
    double largura(int coluna) const {
        const QDomNodeList cols = planilha.elementsByTagName(u"col"_s);
        for (int i = 0; i < cols.size(); ++i) {
            const QDomElement c = cols.at(i).toElement();
            if (c.attribute(u"min"_s).toInt() <= coluna && c.attribute(u"max"_s).toInt() >= coluna)
                return c.attribute(u"width"_s).toDouble();
        }
        return 0;
    }
    QDomDocument planilha, estilos;
    QStringList textos;
};

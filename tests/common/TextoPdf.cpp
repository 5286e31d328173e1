/*
 * Runs pdftotext with its output on stdout and cuts that text into pages.
 */
#include "TextoPdf.h"

#include <QProcess>

using namespace Qt::StringLiterals;

QStringList textoPdf(const QString &pdf, bool comLayout) {
    QProcess p;
    p.start(u"pdftotext"_s, {comLayout ? u"-layout"_s : u"-raw"_s, pdf, u"-"_s});
    if (!p.waitForFinished(180000) || p.exitCode() != 0)
        return {};
    // A form feed ends each page, so "A\fB\f" splits into three and the empty last piece is
    // dropped.
    QStringList paginas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    return paginas;
}

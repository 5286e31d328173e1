#pragma once
// What a reader of a PDF sees: its text per page through pdftotext (layout kept).

#include <QString>
#include <QStringList>

// One text per page; empty when the file cannot be read.
QStringList textoPdf(const QString &pdf);

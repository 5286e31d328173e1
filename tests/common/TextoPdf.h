#pragma once
// What a reader of a PDF sees: its text per page through pdftotext.

#include <QString>
#include <QStringList>

// One text per page; empty when the file cannot be read. With `comLayout`, each line as the page
// places it; without, the text in the order it was drawn (a long document is read a few times faster).
QStringList textoPdf(const QString &pdf, bool comLayout = true);

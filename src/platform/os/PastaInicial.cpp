#include "PastaInicial.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace PastaInicial {

QString documentos() {
    // Qt names ~/Documents even when it does not exist; a dialog on a missing folder falls back
    // to the working folder, the program's.
    const QString xdg = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!xdg.isEmpty() && QFileInfo(xdg).isAbsolute() && QFileInfo(xdg).isDir())
        return QDir::cleanPath(xdg);
    const QString pt = QDir::home().filePath(u"Documentos"_s);
    if (QFileInfo(pt).isDir())
        return pt;
    return QDir::homePath();
}

QString arquivoSugerido(const QString &nome) {
    if (QFileInfo(nome).isAbsolute())
        return nome;
    return QDir(documentos()).filePath(QFileInfo(nome).fileName());
}

} // namespace PastaInicial

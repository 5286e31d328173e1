#include "DialogosArquivo.h"

#include <QApplication>
#include <QFileDialog>

QString TDialogosArquivoQt::abreArquivo(const QString &titulo, const QString &filtro) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), titulo, QString(), filtro);
}

QString TDialogosArquivoQt::escolhePasta(const QString &titulo, const QString &raiz) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), titulo, raiz,
                                             QFileDialog::ShowDirsOnly);
}

/*
 * Asks the user for files and folders through Qt's modal dialogs, which block until answered.
 * Saving takes two steps: dialogoSalvar builds a dialog that the caller owns and can still adjust,
 * and executa shows it and returns the choice.
 */
#include "DialogosArquivo.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "PastaInicial.h"

QString TDialogosArquivoQt::abreArquivo(const QString &titulo, const QString &filtro) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), titulo, PastaInicial::documentos(),
                                        filtro);
}

QString TDialogosArquivoQt::escolhePasta(const QString &titulo, const QString &raiz) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), titulo,
                                             raiz.isEmpty() ? PastaInicial::documentos() : raiz,
                                             QFileDialog::ShowDirsOnly);
}

std::unique_ptr<QFileDialog> TDialogosArquivoQt::dialogoSalvar(QWidget *pai, const QString &titulo,
                                                               const QString &sugestao, const QString &filtro,
                                                               const QString &sufixo) {
    const QString arquivo = PastaInicial::arquivoSugerido(sugestao);
    // The dialog opens in the folder of the suggested path; selectFile below then proposes the
    // file itself.
    auto d = std::make_unique<QFileDialog>(pai, titulo, QFileInfo(arquivo).path(), filtro);
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    d->setDefaultSuffix(sufixo);
    d->selectFile(arquivo);
    return d;
}

QString TDialogosArquivoQt::executa(QFileDialog &dialogo) {
    // After a cancel the selection is ignored, so a proposed name is never returned as a choice.
    return dialogo.exec() == QDialog::Accepted ? dialogo.selectedFiles().value(0) : QString();
}

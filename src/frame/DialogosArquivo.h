#pragma once
// The file and folder choosers behind an interface, so that tests can answer them.

#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

class IDialogosArquivo {
public:
    virtual ~IDialogosArquivo() = default;
    // A file to open; empty when the user cancels.
    virtual QString abreArquivo(const QString &titulo, const QString &filtro) = 0;
    // A folder, starting at `raiz` when given; empty when the user cancels.
    virtual QString escolhePasta(const QString &titulo, const QString &raiz) = 0;
};

// The real ones: Qt's dialogs over the active window.
class TDialogosArquivoQt : public IDialogosArquivo {
public:
    QString abreArquivo(const QString &titulo, const QString &filtro) override;
    QString escolhePasta(const QString &titulo, const QString &raiz) override;

    // A save dialog proposing `sugestao` that adds `sufixo` to a name typed without one before it
    // asks whether to replace an existing file, so the question is about the file to be written.
    // Qt's own dialog: a native one on Linux asks about the name as typed, then Qt adds the suffix.
    static std::unique_ptr<QFileDialog> dialogoSalvar(QWidget *pai, const QString &titulo,
                                                      const QString &sugestao, const QString &filtro,
                                                      const QString &sufixo);
    // Shows `dialogo` modally: the file chosen, empty when the user cancels.
    static QString executa(QFileDialog &dialogo);
};

#pragma once
// The file and folder choosers behind an interface, so that tests can answer them.

#include <QString>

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
};

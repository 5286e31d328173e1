#pragma once
// The dialog for a new contract message: a title and a text, both required.

#include "ufrmSimples.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmIncluirMensagem : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmIncluirMensagem(QWidget *parent = nullptr);
    ~TfrmIncluirMensagem() override;

    QLabel *lblTitulo;
    QLineEdit *edtTitulo;
    QLabel *lblMensagem;
    QPlainTextEdit *mmoMensagem;
    QPushButton *btnOK;
    QPushButton *btnCancelar;

    // Closes with OK once title and text are there and `grava` (when set) returns true; otherwise it
    // stays open with what was typed.
    void btnOKClick();
    void btnCancelarClick();
    // Writes the message; false keeps the dialog open for another try (nothing was saved).
    std::function<bool()> grava;
};

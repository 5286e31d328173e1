#pragma once
// The dialog for a new contract message: a title and a text, both required.

#include "ufrmSimples.h"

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

    void btnOKClick();
    void btnCancelarClick();
};

#pragma once
// The password change of the logged-in user, on request or forced by an expired password.

#include "ufrmSimples.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmAlteraSenha : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmAlteraSenha(QWidget *parent = nullptr);

    bool AlteracaoObrigatoria = false;
    int NivelComplexidadeExigido = 1;
    int MinCaracteresExigido = 6;
    int NivelComplexidadeDigitado = 0;

    QLabel *Label2, *lblNome, *Label1, *Label3, *Label4, *Label5, *lblNivel;
    QLabel *lblFacil, *lblMedio, *lblDificil;
    QLineEdit *EdtSenhaAtual, *EdtSenhaNova, *EdtSenhaNova2;
    QPushButton *btnOK, *btnCancelar;

    // Number of character classes (letters, digits, others) in the text, 0 to 3.
    static int VerificaComplexidade(const QString &texto);
    static QString NomeNivel(int nivel);

    void FormShow() override;
    void FormKeyDown(QKeyEvent *tecla, bool &tratada) override;
    void EdtSenhaNovaChange();
    void btnOKClick();
    void btnCancelarClick();

private:
    // True when saved. False with `recusada` when the change was refused (the reason shown); false
    // alone when nothing was saved for a reason that passes (a lost connection, now back).
    bool AlteraSenha(const QString &nova, bool &recusada);
    void pintaBarras(int nivel);
};

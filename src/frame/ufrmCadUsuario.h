#pragma once
// Registration of the program's own user list: name, login, password (kept only as its hash) and
// the date from which the user is inactive.

#include "ufrmCad_SPMestreDetalhe.h"

class QLabel;
class QLineEdit;

class TfrmCadUsuario : public TfrmCad_SPMestreDetalhe {
    Q_OBJECT
public:
    explicit TfrmCadUsuario(QWidget *parent = nullptr);
    ~TfrmCadUsuario() override;

    QLabel *lblDadosUsuario;
    QLabel *lblNome;
    QLineEdit *bedtNome;
    QLabel *lblLogin;
    QLineEdit *edtLogin;
    QLabel *lblSenha;
    QLineEdit *edtSenha;
    QLabel *lblDtInativo;
    QLineEdit *edtDtInativo;

    // The stored hash of the record on display (empty while inserting).
    QString dsSenhaAtual;
    // The login of the record when Alterar was pressed.
    QString Login;

    void MontaQry(bool PreencherCampos) override;
    void RetornaDados() override;
    void SetVisible() override;
    void SetInsert() override;
    void SetUpdate() override;
    void SetDelete() override;
    void SetKey() override;
    void SetFields() override;
    void Foco() override;
    void CompletaInclusao() override;

    void FormCreate() override;
    void tbtIncluiClick() override;
    void tbtAlteraClick() override;
    void tbtGravaClick() override;

private:
    // The hash to store: the current one while the filler is untouched, else the typed password's.
    QString SenhaParaGravar() const;
    bool DataInativoVazia() const;
    // Refuses with the message and focus of a failed check; true when the record may be saved.
    bool Verifica(bool falhou, const QString &mensagem, QLineEdit *foco);
};

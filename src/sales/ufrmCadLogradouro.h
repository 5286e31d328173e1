#pragma once
// Registration of the streets, each with its CEP and the district it lies in (picked from the
// district registration). idBairro and idCidade, when set, restrict the list.

#include "ufrmCad_SP.h"

class QLabel;
class QLineEdit;
class QAction;

class TfrmCadLogradouro : public TfrmCad_SP {
    Q_OBJECT
public:
    explicit TfrmCadLogradouro(QWidget *parent = nullptr);
    ~TfrmCadLogradouro() override;

    QLabel *lblNmLogradouro;
    QLineEdit *edtNmLogradouro;
    QLabel *lblBairro;
    QLineEdit *bedtBairro;
    QAction *bedtBairroBotao;
    QLabel *lblCidade;
    QLineEdit *edtCidade;
    QLabel *lblSgEstado;
    QLineEdit *edtSgEstado;
    QLabel *lblCdCEP;
    QLineEdit *edtCdCEP;
    TConsulta qryDados;

    int idBairro = 0;
    int idCidade = 0;

    void MontaQry(bool PreencherCampos) override;
    void SetVisible() override;
    void SetInsert() override;
    void SetUpdate() override;
    void SetDelete() override;
    void SetKey() override;
    void SetFields() override;
    void Foco() override;

    void tbtIncluiClick() override;
    void tbtAlteraClick() override;
    void tbtGravaClick() override;
    void cmbLocalizaPorClick();
    void bedtBairroRightButtonClick();
    void MontaBairro(int id);

    // The CEP as stored: its digits, without the hyphen.
    QString CEP() const;
};

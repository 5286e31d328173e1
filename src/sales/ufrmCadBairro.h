#pragma once
// Registration of the districts, each in a city picked from the city registration. A window that
// sets idCidade before showing it lists only that city's districts.

#include "ufrmCad_SP.h"

class QLabel;
class QLineEdit;
class QAction;

class TfrmCadBairro : public TfrmCad_SP {
    Q_OBJECT
public:
    explicit TfrmCadBairro(QWidget *parent = nullptr);
    ~TfrmCadBairro() override;

    QLabel *lblNmBairro;
    QLineEdit *EdtNmBairro;
    QLabel *lblCidade;
    QLineEdit *bedtCidade;
    QAction *bedtCidadeBotao;
    QLabel *lblSgEstado;
    QLineEdit *edtSgEstado;
    QLabel *lblAviso;
    TConsulta qryCidade;

    // The district's city; when not 0 also a filter of the list.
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
    void bedtCidadeRightButtonClick();
    void MontaCidade(int idCidade);
};

#pragma once
// Registration of the blocks of the development: a block is only its code.

#include "ufrmCad_SPMestreDetalhe.h"

class QGroupBox;
class QLabel;
class QLineEdit;

class TfrmCadQuadra : public TfrmCad_SPMestreDetalhe {
    Q_OBJECT
public:
    explicit TfrmCadQuadra(QWidget *parent = nullptr);
    ~TfrmCadQuadra() override;

    QGroupBox *grpQuadra;
    QLabel *lblCdQuadra;
    QLineEdit *edtCdQuadra;

    void MontaQry(bool PreencherCampos) override;
    void SetVisible() override;
    void SetInsert() override;
    void SetUpdate() override;
    void SetDelete() override;
    void SetKey() override;
    void SetFields() override;
    void Foco() override;

    void tbtGravaClick() override;
};

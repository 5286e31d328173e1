#pragma once
// Registration of the states: the abbreviation is all a state has.

#include "ufrmCad_SP.h"

class QLabel;
class QLineEdit;

class TfrmCadEstado : public TfrmCad_SP {
    Q_OBJECT
public:
    explicit TfrmCadEstado(QWidget *parent = nullptr);
    ~TfrmCadEstado() override;

    QLabel *lblSgEstado;
    QLineEdit *EdtSgEstado;

    void MontaQry(bool PreencherCampos) override;
    void SetVisible() override;
    void SetInsert() override;
    void SetUpdate() override;
    void SetDelete() override;
    void SetKey() override;
    void SetFields() override;
    void Foco() override;
};

/*
 * Declares the contract type form, which adds one text input and the overrides through which the
 * base form queries, loads and saves it.
 */
#pragma once
// Registration of the contract types.

#include "ufrmCad_SP.h"

class QLabel;
class QLineEdit;

class TfrmCadTipoContrato : public TfrmCad_SP {
    Q_OBJECT
public:
    explicit TfrmCadTipoContrato(QWidget *parent = nullptr);
    ~TfrmCadTipoContrato() override;

    QLabel *lblTipoContrato;
    QLineEdit *edtTipoContrato;

    // Rebuilds the text and parameters of QRY; it does not open the query itself.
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

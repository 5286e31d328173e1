/*
 * Declares the charge type form: overrides that feed the base form's query and procedures, plus a
 * checkbox that rules the IGPM edit.
 */
#pragma once
// Registration of the charge types: the percentages from which the late charges of an invoice are
// computed.

#include "ufrmCad_SP.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TFloatEdt;

class TfrmCadTipoCobranca : public TfrmCad_SP {
    Q_OBJECT
public:
    explicit TfrmCadTipoCobranca(QWidget *parent = nullptr);
    ~TfrmCadTipoCobranca() override;

    QLineEdit *edtTipoCobranca;
    TFloatEdt *edtMulta;
    TFloatEdt *edtJuros;
    TFloatEdt *edtDespesaAdm;
    TFloatEdt *edtDespesaJuri;
    TFloatEdt *edtDespesaExtraJud;
    QCheckBox *chkIGPM;
    // Enabled, validated and stored only while chkIGPM is ticked.
    TFloatEdt *edtIGPM;

    void MontaQry(bool PreencherCampos) override;
    void SetVisible() override;
    void SetInsert() override;
    void SetUpdate() override;
    void SetDelete() override;
    void SetKey() override;
    void SetFields() override;
    void Foco() override;
    void tbtGravaClick() override;
    void chkIGPMClick();

private:
    // Sets the values common to insert and update; the key is not among them.
    void preenche(TProcedimento &sp);
};

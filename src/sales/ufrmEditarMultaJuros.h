#pragma once
// The charge-edit dialog: lowers the fine, interest, IGPM and expenses of one invoice of the
// settlement list, each at least zero and never above the value computed for it.

#include "Dinheiro.h"
#include "ufrmSimples.h"

class QFormLayout;
class QLabel;
class QPushButton;
class TFloatEdt;

class TfrmEditarMultaJuros : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmEditarMultaJuros(QWidget *parent = nullptr);
    ~TfrmEditarMultaJuros() override;

    // The charges before editing, set by the caller; each is the limit of its edit.
    Dinheiro vlMulta, vlJuros, vlIGPM, vlDespesas;

    TFloatEdt *edtJuros;
    TFloatEdt *edtMulta;
    QLabel *lblIGPM;
    TFloatEdt *edtIGPM;
    QLabel *lblDespesas;
    TFloatEdt *edtDespesas;
    QPushButton *Button1;
    QPushButton *btnCancelar;

    // The IGPM and expense edits are hidden until the caller shows them.
    void MostraIGPMDespesas();

    void FormShow() override;
    void Button1Click();

private:
    QFormLayout *m_campos;
    // Shows the refusal and focuses the edit; true, so a check reads "bad && recusa(...)".
    bool recusa(TFloatEdt *edt, const QString &mensagem);
};

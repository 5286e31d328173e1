/*
 * Declares the city window, a specialisation of the stored-procedure registration form whose
 * overrides supply the city's query, inputs and parameters.
 */
#pragma once
// Registration of the cities, each in a state picked from the state registration.

#include "ufrmCad_SP.h"

class QLabel;
class QLineEdit;
class QAction;

class TfrmCadCidade : public TfrmCad_SP {
    Q_OBJECT
public:
    explicit TfrmCadCidade(QWidget *parent = nullptr);
    ~TfrmCadCidade() override;

    QLabel *lblNmCidade;
    QLineEdit *EdtNmCidade;
    QLabel *lblEstado;
    QLineEdit *bedtEstado;
    QAction *bedtEstadoBotao;
    QLabel *lblAviso;
    TConsulta qryEstados;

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
    void bedtEstadoRightButtonClick();
    // Looks the state up, shows it and stores its key in idEstado.
    void MontaEstado(int AidEstado);

    int EstadoEscolhido() const { return idEstado; }

private:
    // Key of the state that will be saved; 0 means none chosen yet, which tbtGravaClick refuses.
    int idEstado = 0;
};

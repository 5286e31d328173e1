#pragma once
// The yearly adjustment of instalments: the contracts whose anniversary falls in a chosen month, at
// least one year old and not yet adjusted for that anniversary year; rows may be dropped with Delete;
// "Atualizar" raises their open instalments from a reference month on in one transaction.

#include "Consulta.h"
#include "Reajustes.h"
#include "ufrmSimples.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeView;
class TFloatEdt;
class TModeloReajuste;

class TfrmReajustesParcelas : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmReajustesParcelas(QWidget *parent = nullptr);
    ~TfrmReajustesParcelas() override;

    TFloatEdt *edtAliquota;
    QGroupBox *rgStatus;
    QButtonGroup *grpStatus; // ids 0 Ativos, 1 Cancelados, 2 Todos
    QListWidget *clbTipoContrato;
    QLineEdit *edtAniversario;
    QLineEdit *edtReferencia;
    QPushButton *btnListar;
    QPushButton *btnAtualizar;
    // Draws only the rows in sight; mdlContrato holds every listed contract, what a run adjusts.
    QTreeView *lsvContrato;
    TModeloReajuste *mdlContrato;
    TConsulta qryDados;

    // The checked contract types' keys joined with ", " and the last day of the anniversary month
    // ("yyyy-mm-dd"), as the last listing used them.
    QString idTipoContrato;
    QString dtFinal;

    void FormShow() override;
    void FormKeyDown(QKeyEvent *tecla, bool &tratada) override;
    void btnListarClick();
    void btnAtualizarClick();
    void lsvContratoKeyDown(QKeyEvent *tecla, bool &tratada);

private:
    void MontaTiposContrato();
    void MontaContratos();
    void AtualizaParcelas();
    // The rows in sight counted before they are drawn.
    void ContaLinhasNaTela();
    // "01/" + a "mm/yyyy" edit's text as a date; invalid when it is none.
    static QDate PrimeiroDia(const QLineEdit *edt);
    // The filter of the last listing: the run's anniversary and the condition compared at the write.
    Reajustes::TFiltroReajuste m_listado;
};

#pragma once
// Printing of the shops' payment booklets: a sale or duplicate with open invoices is found by the
// client's name or its code, its open invoices are listed with their late charge, and the checked
// ones are printed or previewed.

#include "CarneLoja.h"
#include "Consulta.h"
#include "ufrmSimples.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TDialogosRelatorio;
class TModeloConsulta;

class TfrmImpCarne : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmImpCarne(QWidget *parent = nullptr);
    ~TfrmImpCarne() override;

    QLabel *lblLocalizaPor;
    QComboBox *cmbLocalizaPor;
    QLabel *lblCodigo;
    QLineEdit *bedtCodigo;
    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    QTableView *dbg;
    QTreeWidget *lsvFaturas;
    QPushButton *Button1;
    QPushButton *Button2;
    TConsulta QRY;
    TModeloConsulta *DTS;

    // The chosen sale or duplicate (0 until one is chosen), the code text of the last search, the
    // keys of the invoices to print and whether the choice is a sale.
    int ChaveID = 0;
    QString Codigo;
    QString Faturas;
    bool flVenda = false;

    // Where preview and printer dialogs go; tests install their own.
    void setDialogosRelatorio(std::shared_ptr<TDialogosRelatorio> d) { m_dialogos = std::move(d); }

    void FormShow() override;
    void dbgDblClick();
    void cmbLocalizaPorChange();
    void bedtCodigoChange();
    void bedtCodigoRightButtonClick();
    void btnImprimirClick();
    void btnVisualizarClick();

    // The invoice key behind a list item.
    static int chave(const QTreeWidgetItem *item);

private:
    bool TemResultados() const;
    void MontaPesquisa();
    void MontaColunas();
    void SelecionaCarne();
    void MontaFaturas();
    void LimpaFaturas();
    void ImprimeCarne(bool Visualizar);
    void AtualizaAbas();

    TCarneLoja m_carne;
    std::shared_ptr<TDialogosRelatorio> m_dialogos;
};

#pragma once
// The contract finder: a contract by its number, the buyer's name or CPF, picked from a grid.
// Callers show it modally and, on OK, read idContrato().

#include "Consulta.h"
#include "ufrmSimples.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QGroupBox;
class TModeloConsulta;

class TfrmLocalizaContrato : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmLocalizaContrato(QWidget *parent = nullptr);
    ~TfrmLocalizaContrato() override;

    QGroupBox *grpFiltros;
    QLabel *lblLocalizaPor;
    QComboBox *cmbLocalizaPor;
    QLabel *lblLocaliza;
    QLineEdit *EdtLocaliza;
    QTableView *dbg;
    TConsulta qry;
    TModeloConsulta *DTS;

    // When true, a search that finds contracts moves the focus to the grid.
    bool FocalizaLista = false;

    // The chosen contract (the grid's current row); 0 when none.
    int idContrato() const;

    // Runs the search of the edit's text; false when the text was refused before searching.
    bool Montaqry();

    void FormShow() override;
    void FormKeyDown(QKeyEvent *tecla, bool &tratada) override;
    void EdtLocalizaKeyDown(QKeyEvent *tecla, bool &tratada);
    void dbgKeyDown(QKeyEvent *tecla, bool &tratada);
    void dbgDblClick();

    // The message for a contract number that is not a whole number.
    static QString NumeroInvalido();

protected:
    void ConfiguraHostModal(QDialog &host) override;
};

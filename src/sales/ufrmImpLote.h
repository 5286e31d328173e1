#pragma once
// The lots report ("Lotes Cadastrados"): the sold lots (under a contract that is not cancelled,
// optionally registered in a period) and the unsold ones, for every block or one, in "Lotes.fr3"
// with the sold lots on its first page and the unsold ones on its second.

#include "Consulta.h"
#include "ufrmSimples.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TRelatorio;

class TfrmImpLote : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmImpLote(QWidget *parent = nullptr);
    ~TfrmImpLote() override;

    enum TipoRelatorio { Todos, SomenteVendidos, SomenteNaoVendidos };
    // Report pages by their position in "Lotes.fr3".
    static constexpr int PaginaVendidos = 1;
    static constexpr int PaginaNaoVendidos = 2;

    QComboBox *cbQuadra;
    QGroupBox *rgTipoRelatorio;
    QButtonGroup *tipoRelatorio; // ids are TipoRelatorio
    QGroupBox *grpdata;
    QCheckBox *chkdata;
    QLineEdit *dtIni;
    QLineEdit *dtFin;
    QPushButton *btnVisualizar;
    TConsulta qryDados;
    TConsulta qryVendidos;    // "Vendidos"
    TConsulta qryNaoVendidos; // "NaoVendidos"

    int ItemIndex() const;
    void setItemIndex(int tipo);

    void FormShow() override;
    // A form of filters: opened at its own size, never maximized.
    bool TamanhoProprio() const override { return true; }
    void chkdataClick();
    void btnVisualizarClick();
    // Checks the dates, builds the chosen lists, loads "Lotes.fr3", hides the page of the list not
    // built and sets the variables; false (after the message) when a date is refused.
    bool Prepara(TRelatorio &rel);

private:
    void MontaQuadras();
    void MontaVendidos();
    void MontaNaoVendidos();
    static QString ordemDosLotes();
    int idQuadra() const; // 0: every block
    // A bound of the sold list applies only when its edit holds a digit.
    bool temDigitos(const QLineEdit *e) const;
};

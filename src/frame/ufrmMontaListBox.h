#pragma once
// The pick list: the caller puts a query in `qryDados`, fills the list with TGeral::MontaListBox
// and shows the window modally; typing narrows the list (or jumps to an item of the same text);
// after OK `qryDados` stands on the chosen row. The caller owns the window, so the query can be
// read after it closed.

#include "Consulta.h"
#include "ufrmSimples.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmMontaListBox : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmMontaListBox(QWidget *parent = nullptr);
    ~TfrmMontaListBox() override;

    QLabel *lblTitulo;
    QLabel *Label1;
    QLineEdit *edtLocaliza;
    QListWidget *lsbLista;
    QPushButton *btnCOnfirma;
    QPushButton *btnCancel;
    // On the corporate connection.
    TConsulta qryDados;

    // True: typing filters the rows; false: typing selects the item of the same text.
    bool flFilterQry = false;
    QString CampoString;
    QString CampoChave;

    void FormShow() override;
    void FormKeyDown(QKeyEvent *tecla, bool &tratada) override;

    void edtLocalizaChange();
    void lsbListaDblClick();
    void btnCOnfirmaClick();

protected:
    void ConfiguraHostModal(QDialog &host) override;
};

#pragma once
// The welcome dialog: the release notes of the running version after a login, until the user ticks
// the box that hides them for this version (kept per user in Config.ini).

#include "ufrmSimples.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;

class TfrmBoasVindas : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmBoasVindas(QWidget *parent = nullptr);
    ~TfrmBoasVindas() override;

    QLabel *lblTitulo, *lblSuaNovaVersaoEh, *lblVersao, *lbl1;
    QTextEdit *redVersoes;
    QCheckBox *chbNaoExibir;
    QPushButton *btnFechar;

    // Filled once per showing: Qt activates the window again after every message box.
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    void btnFecharClick();
    void MontaNovidades();
};

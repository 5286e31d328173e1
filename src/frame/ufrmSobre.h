#pragma once
// The about dialog: the program's identity and its version history. Typing "tag" as the first
// keys exports the main window's menu items with their permission codes.

#include "ufrmSimples.h"

#include <functional>

class QLabel;
class QPushButton;
class QTextEdit;

class TfrmSobre : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmSobre(QWidget *parent = nullptr);
    ~TfrmSobre() override;

    QLabel *lblPrograma, *lblDsSistema, *lblVersao, *lblCopyright, *img1, *lbl1;
    QTextEdit *redVersoes;
    QPushButton *Button1;
    // The save dialog: given its parent, title and filter, the chosen file or empty (tests replace it).
    std::function<QString(QWidget *, const QString &, const QString &)> SD;

    void FormShow() override;
    void FormKeyDown(QKeyEvent *tecla, bool &tratada) override;
    void Button1Click();
    void MontaVersoes();
    // "LISTA DE TAGS DA JANELA PRINCIPAL", a blank line, then caption - <tab> tag of each menu item.
    static QStringList ListaDeTags(QWidget *principal);

protected:
    void ConfiguraHostModal(QDialog &host) override;

private:
    void exportaTags();

    QString Lista; // the characters typed since the dialog was shown
};

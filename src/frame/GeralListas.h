#pragma once
// Combo, check-list, list-view, grid and panel helpers: one part of the shared object's helpers (TGeral
// derives from it).
//
// Key-carrying lists keep each row's integer key in Qt::UserRole: QComboBox items, QListWidget items
// (check-lists are checkable items) and QTreeWidget items (column 0: check state and key). Item 0 of a
// combo with a default text has key 0 and means that nothing is chosen.

#include "Erros.h"

#include <QString>
#include <QStringList>

#include <functional>

using namespace Qt::StringLiterals;

class TGeral;
class TConsulta;
class QComboBox;
class QListWidget;
class QTreeWidget;
class QTableView;
class QWidget;
class QObject;
class QLineEdit;
class QAbstractButton;

// Reading the selected item of a list that has none.
class EListError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return u"EListError"_s; }
};

class TGeralListas {
public:
    virtual ~TGeralListas() = default;

    // ---- Combo boxes
    // Fills `Cbb` from `QRY` (opened when closed; an open query is used from its current row): the
    // default text first with key 0 when given, then each row's trimmed `CampoTexto` with the integer
    // `CampoChave`; selects item 0; closes `QRY` when `EncerraConexao`.
    void MontaCbb(const QString &TextoPadrao, const QString &CampoChave, const QString &CampoTexto,
                  QComboBox *Cbb, TConsulta &QRY, bool EncerraConexao);
    // Key of the selected item; EListError when nothing is selected.
    int CbbChave(const QComboBox *Cbb) const;
    QString CbbChaveStr(const QComboBox *Cbb) const;
    // Index of the first item with key `ItemID`. A key not in the list gives 0 (the default item)
    // when item 0 is a default item (key 0), else -1 (no selection), never a real row.
    int RetornaIndexComboBox(const QComboBox *Cbb, int ItemID) const;
    // Selects the first item with key `ItemID`; none selected when no item has it.
    void LocalizaItemComboBox(QComboBox *Cbb, int ItemID) const;

    // ---- Check-lists, list boxes and list views
    // Fills the check-list (all unchecked) from `QRY`; always closes `QRY`.
    void MontaClb(const QString &CampoChave, const QString &CampoTexto, QListWidget *CLB, TConsulta &QRY);
    // Fills a list box with the trimmed upper-case texts; closes `QRY` when `FechaQuery`. With
    // `Filtro`, only rows whose text contains it (literally, without regard to case) are listed.
    void MontaListBox(const QString &CampoChave, const QString &CampoTexto, QListWidget *LB, TConsulta &QRY,
                      bool FechaQuery, const QString &Filtro = QString());
    // Keys of the checked items joined by ", " ("" when none).
    QString ChavesClb(const QListWidget *CLB) const;
    QString ChavesLsv(const QTreeWidget *LSV) const;
    // Keys of the items from `Indice` on (only the checked ones when `flVerificaSeMarcado`), joined by
    // `Delimitador`.
    QString RetornaValoresListView(const QTreeWidget *lsv, int Indice, bool flVerificaSeMarcado,
                                   const QString &Delimitador) const;
    // Four lines over the checked items from `Indice` on: keys joined by ", "; texts joined by ", ";
    // "1" when all items of the list or none are checked, else "0"; texts as quoted SQL literals.
    QStringList RetornaValoresCheckList(const QListWidget *clb, int Indice) const;
    // Index of the last item with key `busca`; -1 when none.
    int LsvIndex(const QTreeWidget *lsv, int busca) const;

    // ---- Grids (QTableView over a TModeloConsulta)
    // Appends a column bound to field `Campo` with title and width, and gives the field the display
    // format of `TipoFormato` (1 "#,##0.00", 2 "dd/mm/yyyy", 3 "dd/mm/yyyy hh:nn", 4 "hh:nn", 5 "Sim;Não").
    void AdicionaColuna(const QString &Campo, const QString &Titulo, int Tamanho, QTableView *Grid,
                        int TipoFormato = 0);
    void LimpaColunas(QTableView *Grid);

    // ---- Emptying inputs (direct child controls only)
    void LimpaGroupBox(QWidget *GB);
    // As LimpaGroupBox, leaving alone the controls of the class of `Ignorar` (or of its subclasses).
    void LimpaGroupBoxCampos(QWidget *GB, const QObject *Ignorar);
    // As LimpaGroupBox for every child not named `Ignorar`, except that combo boxes lose their items.
    void LimpaPanelCampos(QWidget *Panel, const QString &Ignorar);

    // ---- A typed date: an edit with the "99/99/9999" mask, read with TextoParaData
    static QLineEdit *EditData(QWidget *Pai, const QString &Nome, int Largura = 110);

    // ---- Search field: an edit with a button inside it
    void BtnEdit(QLineEdit *Edit, QAbstractButton *Botao);
    void EditEnter(QLineEdit *Edit);
    void EditExit(QLineEdit *Edit);
    // Enter clicks the edit's button when it is enabled; true when the key was Enter.
    bool KeyD(QLineEdit *Edit, int Key);
    // Enter clicks the edit's button, enabled or not.
    bool KeyDown(QLineEdit *Edit, int Key);

protected:
    TGeral &geral();
    const TGeral &geral() const;

private:
    // The fill loop shared by the combo, check-list and list-box builders.
    void percorre(TConsulta &QRY, const QString &CampoChave, const QString &CampoTexto,
                  const std::function<void(const QString &, int)> &adiciona);
    enum class TModoLimpeza { GroupBox, Panel };
    void limpa(QWidget *pai, TModoLimpeza modo, const std::function<bool(QWidget *)> &ignora);
};

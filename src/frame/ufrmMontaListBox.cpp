/*
 * Runs a modal pick list over the rows of `qryDados`. Typing passes through an upper-casing
 * validator to edtLocalizaChange, which either rebuilds the list from the query or looks for an
 * item of the same text. Enter, a double click and OK all end in btnCOnfirmaClick, which takes the
 * key stored in the selected item and moves the query to the row with that key. CampoChave has to
 * name an integer key field before anything is confirmed, because list and query are tied together
 * by that value alone.
 */
#include "ufrmMontaListBox.h"

#include "Aplicacao.h"
#include "Geral.h"
#include "uDM.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace {
// The filter is typed in upper case whatever the keyboard gives.
class TMaiusculas : public QValidator {
public:
    using QValidator::QValidator;
    // Changing `texto` in place is enough: QLineEdit takes over the text a validator rewrites, so
    // textChanged already delivers upper case. Nothing is rejected, and the cursor position stays
    // as it was.
    State validate(QString &texto, int &) const override {
        texto = texto.toUpper();
        return Acceptable;
    }
};
} // namespace

// The connection is taken once, here: DM must exist before the window is built, or the query
// starts with a null connection.
TfrmMontaListBox::TfrmMontaListBox(QWidget *parent)
    : TfrmSimples(parent), qryDados(DM ? &DM->ADOConnection1 : nullptr) {
    setObjectName(u"frmMontaListBox"_s);
    setWindowTitle(u"Listagem"_s);
    qryDados.setNome(u"qryDados"_s);

    auto *lay = new QVBoxLayout(this);
    lblTitulo = new QLabel(u"Titulo"_s, this);
    lblTitulo->setObjectName(u"lblTitulo"_s);
    lblTitulo->setAlignment(Qt::AlignCenter);
    lblTitulo->setTextFormat(Qt::PlainText);
    QFont f = lblTitulo->font();
    f.setBold(true);
    lblTitulo->setFont(f);
    Label1 = new QLabel(u"Digite o texto para filtrar o item desejado"_s, this);
    Label1->setObjectName(u"Label1"_s);
    edtLocaliza = new QLineEdit(this);
    edtLocaliza->setObjectName(u"edtLocaliza"_s);
    // QLineEdit does not take ownership of a validator, so the edit is also made its parent and
    // deletes it.
    edtLocaliza->setValidator(new TMaiusculas(edtLocaliza));
    lsbLista = new QListWidget(this);
    lsbLista->setObjectName(u"lsbLista"_s);
    lsbLista->setSelectionMode(QAbstractItemView::SingleSelection);
    btnCOnfirma = new QPushButton(u"OK"_s, this);
    btnCOnfirma->setObjectName(u"btnCOnfirma"_s);
    btnCancel = new QPushButton(u"Cancelar"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    // Enter is the window's own (FormKeyDown), not the dialog's default button.
    btnCOnfirma->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    lay->addWidget(lblTitulo);
    lay->addWidget(Label1);
    lay->addWidget(edtLocaliza);
    lay->addWidget(lsbLista, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnCOnfirma);
    botoes->addWidget(btnCancel);
    lay->addLayout(botoes);
    resize(330, 380);

    connect(edtLocaliza, &QLineEdit::textChanged, this, [this] { Guard([this] { edtLocalizaChange(); }); });
    connect(lsbLista, &QListWidget::itemDoubleClicked, this,
            [this] { Guard([this] { lsbListaDblClick(); }); });
    connect(btnCOnfirma, &QPushButton::clicked, this, [this] { Guard([this] { btnCOnfirmaClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { setModalResult(ModalResult::mrCancel); });
}

TfrmMontaListBox::~TfrmMontaListBox() = default;

void TfrmMontaListBox::ConfiguraHostModal(QDialog &host) {
    host.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // In each direction the larger of the layout's hint and this form's own size wins, and the
    // window is then fixed at that.
    host.setFixedSize(host.sizeHint().expandedTo(size()));
}

void TfrmMontaListBox::FormShow() {
    TfrmSimples::FormShow();
    edtLocaliza->setFocus();
}

void TfrmMontaListBox::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
    const int k = tecla->key();
    if (k == Qt::Key_Escape) {
        // Esc always closes this window, whatever flBloqueiaESC says.
        tratada = true;
        setModalResult(ModalResult::mrCancel);
        return;
    }
    // Enter confirms only from the filter or the list; with the focus on a button it goes on to
    // the base class.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && (edtLocaliza->hasFocus() || lsbLista->hasFocus())) {
        tratada = true;
        btnCOnfirmaClick();
        return;
    }
    TfrmSimples::FormKeyDown(tecla, tratada);
}

void TfrmMontaListBox::edtLocalizaChange() {
    const QString texto = edtLocaliza->text();
    if (flFilterQry) {
        // The filter works on the rows the query already holds, matched as plain text.
        qryDados.First();
        Geral->MontaListBox(CampoChave, CampoString, lsbLista, qryDados, false, texto);
        return;
    }
    // The whole text has to match, ignoring case, and the first match wins. The focus then moves
    // to the list, where Enter confirms the item. Without a match the selection stays as it was.
    for (int i = 0; i < lsbLista->count(); ++i) {
        if (lsbLista->item(i)->text().compare(texto, Qt::CaseInsensitive) == 0) {
            lsbLista->setCurrentRow(i);
            lsbLista->setFocus();
            return;
        }
    }
}

void TfrmMontaListBox::lsbListaDblClick() {
    btnCOnfirmaClick();
}

void TfrmMontaListBox::btnCOnfirmaClick() {
    // A list can have a current item that is not selected, so both are tested.
    QListWidgetItem *item = lsbLista->currentItem();
    if (!item || !item->isSelected()) {
        Geral->MSG_OK(u"Não Foi selecionado Nenhum Item!"_s, true);
        lsbLista->setFocus();
        return;
    }
    const int chave = item->data(Qt::UserRole).toInt();
    // Record numbers count from 0 here: with three rows `i` runs from 0 to 2. The loop ends on the
    // first matching key and leaves the query there; the old position is kept for a search that
    // finds nothing.
    const int anterior = qryDados.RecNo();
    bool achou = false;
    for (int i = 0; i < qryDados.RecordCount() && !achou; ++i) {
        qryDados.setRecNo(i);
        achou = qryDados.FieldByName(CampoChave).AsInteger() == chave;
    }
    if (!achou)
        qryDados.setRecNo(anterior);
    setModalResult(ModalResult::mrOk);
}

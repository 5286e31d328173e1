/*
 * Lets the user lower the charges of an invoice. The caller fills the vl members before the dialog
 * is shown, FormShow copies them to the edits, and Button1Click closes with mrOk only when each
 * visible amount lies between zero and its original. The vl members are never rewritten here, so
 * the accepted amounts are found in the edits.
 */
#include "ufrmEditarMultaJuros.h"

#include "Aplicacao.h"
#include "FloatEdt.h"
#include "Geral.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmEditarMultaJuros::TfrmEditarMultaJuros(QWidget *parent) : TfrmSimples(parent) {
    setObjectName(u"frmEditarMultaJuros"_s);
    setWindowTitle(u"Edição Juros / Multa"_s);
    auto edit = [this](const char *nome) {
        auto *e = new TFloatEdt(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setFixedWidth(130);
        return e;
    };
    edtJuros = edit("edtJuros");
    edtMulta = edit("edtMulta");
    edtIGPM = edit("edtIGPM");
    edtDespesas = edit("edtDespesas");
    lblIGPM = new QLabel(u"Valor IGPM"_s, this);
    lblIGPM->setObjectName(u"lblIGPM"_s);
    lblDespesas = new QLabel(u"Valor Despesas"_s, this);
    lblDespesas->setObjectName(u"lblDespesas"_s);
    Button1 = new QPushButton(u"Atualizar"_s, this);
    Button1->setObjectName(u"Button1"_s);
    btnCancelar = new QPushButton(u"Cancelar"_s, this);
    btnCancelar->setObjectName(u"btnCancelar"_s);

    auto *lay = new QVBoxLayout(this);
    m_campos = new QFormLayout;
    m_campos->addRow(u"Valor Juros"_s, edtJuros);
    m_campos->addRow(u"Valor Multa"_s, edtMulta);
    m_campos->addRow(lblIGPM, edtIGPM);
    m_campos->addRow(lblDespesas, edtDespesas);
    // setRowVisible finds a row by its widget, so the rows must be added before they are hidden.
    // Hiding the row takes the label along with the edit.
    m_campos->setRowVisible(edtIGPM, false);
    m_campos->setRowVisible(edtDespesas, false);
    lay->addLayout(m_campos);
    lay->addStretch();
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Button1);
    botoes->addWidget(btnCancelar);
    lay->addSpacing(8);
    lay->addLayout(botoes);

    connect(Button1, &QPushButton::clicked, this, [this] { Guard([this] { Button1Click(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { setModalResult(ModalResult::mrCancel); });
}

TfrmEditarMultaJuros::~TfrmEditarMultaJuros() = default;

// Also switches on the checks of these two amounts, as Button1Click skips an edit that is hidden.
void TfrmEditarMultaJuros::MostraIGPMDespesas() {
    m_campos->setRowVisible(edtIGPM, true);
    m_campos->setRowVisible(edtDespesas, true);
}

// The edits are filled again at each showing, so what was typed before is lost and the limits must
// already be set.
void TfrmEditarMultaJuros::FormShow() {
    TfrmSimples::FormShow();
    edtJuros->setDinheiro(vlJuros);
    edtMulta->setDinheiro(vlMulta);
    edtIGPM->setDinheiro(vlIGPM);
    edtDespesas->setDinheiro(vlDespesas);
}

// Runs only when the comparison before it is true, and its caller then returns, so a click shows
// one message at most.
bool TfrmEditarMultaJuros::recusa(TFloatEdt *edt, const QString &mensagem) {
    Geral->MSG_OK(mensagem, true);
    edt->setFocus();
    return true;
}

void TfrmEditarMultaJuros::Button1Click() {
    const Dinheiro zero;
    // Both signs first, then both limits, in the order users learned them.
    if (edtJuros->Dinheiro() < zero && recusa(edtJuros, u"O Valor do Juros Não pode Ser Negativo"_s))
        return;
    if (edtMulta->Dinheiro() < zero && recusa(edtMulta, u"O Valor da Multa Não pode Ser Negativo"_s))
        return;
    // The limit itself is allowed: with interest of 12.50, both 0 and 12.50 pass and 12.51 is
    // refused.
    if (edtJuros->Dinheiro() > vlJuros &&
        recusa(edtJuros, u"O Valor do Juros Não pode Ser Maior que o Valor Original dos Juros"_s))
        return;
    if (edtMulta->Dinheiro() > vlMulta &&
        recusa(edtMulta, u"O Valor da Multa Não pode Ser Maior que o Valor Original da Multa"_s))
        return;
    // isHidden tells whether the edit itself was hidden, not whether its window is on screen. An
    // amount whose row was never shown is not checked, since the user could not correct it.
    if (!edtIGPM->isHidden()) {
        if (edtIGPM->Dinheiro() < zero && recusa(edtIGPM, u"O Valor do IGPM Não pode Ser Negativo"_s))
            return;
        if (edtIGPM->Dinheiro() > vlIGPM &&
            recusa(edtIGPM, u"O Valor do IGPM Não pode Ser Maior que o Valor Original do IGPM"_s))
            return;
    }
    if (!edtDespesas->isHidden()) {
        if (edtDespesas->Dinheiro() < zero &&
            recusa(edtDespesas, u"O Valor da Despesa Não pode Ser Negativo"_s))
            return;
        if (edtDespesas->Dinheiro() > vlDespesas &&
            recusa(edtDespesas, u"O Valor da Despesa Não pode Ser Maior que o Valor Original das Despesas"_s))
            return;
    }
    setModalResult(ModalResult::mrOk);
}

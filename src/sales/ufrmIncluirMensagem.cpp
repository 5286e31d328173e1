/*
 * Collects a title and a text for a new message and closes with OK or Cancel. btnOKClick checks
 * both fields and then calls the grava callback, which can refuse and so keep the dialog open.
 */
#include "ufrmIncluirMensagem.h"

#include "Aplicacao.h"
#include "Geral.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmIncluirMensagem::TfrmIncluirMensagem(QWidget *parent) : TfrmSimples(parent) {
    setObjectName(u"frmIncluirMensagem"_s);
    setWindowTitle(u"Incluir mensagem"_s);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 10, 10, 10);
    lblTitulo = new QLabel(u"Título:"_s, this);
    lblTitulo->setObjectName(u"lblTitulo"_s);
    edtTitulo = new QLineEdit(this);
    edtTitulo->setObjectName(u"edtTitulo"_s);
    // Typing and pasting stop at 100 characters, so no later length check is made.
    edtTitulo->setMaxLength(100);
    lblTitulo->setBuddy(edtTitulo);
    lblMensagem = new QLabel(u"Mensagem"_s, this);
    lblMensagem->setObjectName(u"lblMensagem"_s);
    mmoMensagem = new QPlainTextEdit(this);
    mmoMensagem->setObjectName(u"mmoMensagem"_s);
    // Tab moves on to the buttons instead of inserting a tab character into the message.
    mmoMensagem->setTabChangesFocus(true);
    lblMensagem->setBuddy(mmoMensagem);
    lay->addWidget(lblTitulo);
    lay->addWidget(edtTitulo);
    lay->addWidget(lblMensagem);
    lay->addWidget(mmoMensagem, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnOK = new QPushButton(u"OK"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    // Keeps a dialog from picking this button as the one Enter presses while the title is being
    // typed.
    btnOK->setAutoDefault(false);
    btnCancelar = new QPushButton(u"Cancelar"_s, this);
    btnCancelar->setObjectName(u"btnCancelar"_s);
    btnCancelar->setAutoDefault(false);
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    lay->addLayout(botoes);

    connect(btnOK, &QPushButton::clicked, this, [this] { Guard([this] { btnOKClick(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { Guard([this] { btnCancelarClick(); }); });
    resize(460, 300);
}

TfrmIncluirMensagem::~TfrmIncluirMensagem() = default;

// The first empty field gets the message and the focus, so grava is called only with both filled.
void TfrmIncluirMensagem::btnOKClick() {
    // Blanks count as a title or a text.
    if (edtTitulo->text().isEmpty()) {
        Geral->MSG_OK(u"Digite o título da mensagem."_s, true);
        edtTitulo->setFocus();
        return;
    }
    if (mmoMensagem->toPlainText().isEmpty()) {
        Geral->MSG_OK(u"Digite a mensagem."_s, true);
        mmoMensagem->setFocus();
        return;
    }
    // With no grava set the dialog simply closes with OK, and storing the message is left to the
    // caller.
    if (grava && !grava())
        return;
    setModalResult(ModalResult::mrOk);
}

// Neither checks the fields nor calls grava, and discards the typed text without asking.
void TfrmIncluirMensagem::btnCancelarClick() {
    setModalResult(ModalResult::mrCancel);
}

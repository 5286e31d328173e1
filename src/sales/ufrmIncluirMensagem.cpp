#include "ufrmIncluirMensagem.h"

#include "Aplicacao.h"
#include "Geral.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmIncluirMensagem::TfrmIncluirMensagem(QWidget *parent) : TfrmSimples(parent) {
    setObjectName(QStringLiteral("frmIncluirMensagem"));
    setWindowTitle(QStringLiteral("Incluir mensagem"));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 10, 10, 10);
    lblTitulo = new QLabel(QStringLiteral("Título:"), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    edtTitulo = new QLineEdit(this);
    edtTitulo->setObjectName(QStringLiteral("edtTitulo"));
    edtTitulo->setMaxLength(100);
    lblTitulo->setBuddy(edtTitulo);
    lblMensagem = new QLabel(QStringLiteral("Mensagem"), this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    mmoMensagem = new QPlainTextEdit(this);
    mmoMensagem->setObjectName(QStringLiteral("mmoMensagem"));
    mmoMensagem->setTabChangesFocus(true);
    lblMensagem->setBuddy(mmoMensagem);
    lay->addWidget(lblTitulo);
    lay->addWidget(edtTitulo);
    lay->addWidget(lblMensagem);
    lay->addWidget(mmoMensagem, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(false);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAutoDefault(false);
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    lay->addLayout(botoes);

    connect(btnOK, &QPushButton::clicked, this, [this] { Guard([this] { btnOKClick(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { Guard([this] { btnCancelarClick(); }); });
    resize(460, 300);
}

TfrmIncluirMensagem::~TfrmIncluirMensagem() = default;

void TfrmIncluirMensagem::btnOKClick() {
    // Blanks count as a title or a text.
    if (edtTitulo->text().isEmpty()) {
        Geral->MSG_OK(QStringLiteral("Digite o título da mensagem."), true);
        edtTitulo->setFocus();
        return;
    }
    if (mmoMensagem->toPlainText().isEmpty()) {
        Geral->MSG_OK(QStringLiteral("Digite a mensagem."), true);
        mmoMensagem->setFocus();
        return;
    }
    setModalResult(ModalResult::mrOk);
}

void TfrmIncluirMensagem::btnCancelarClick() {
    setModalResult(ModalResult::mrCancel);
}

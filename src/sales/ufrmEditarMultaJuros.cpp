#include "ufrmEditarMultaJuros.h"

#include "Aplicacao.h"
#include "FloatEdt.h"
#include "Geral.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TfrmEditarMultaJuros::TfrmEditarMultaJuros(QWidget *parent) : TfrmSimples(parent) {
    setObjectName(QStringLiteral("frmEditarMultaJuros"));
    setWindowTitle(QStringLiteral("Edição Juros / Multa"));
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
    lblIGPM = new QLabel(QStringLiteral("Valor IGPM"), this);
    lblIGPM->setObjectName(QStringLiteral("lblIGPM"));
    lblDespesas = new QLabel(QStringLiteral("Valor Despesas"), this);
    lblDespesas->setObjectName(QStringLiteral("lblDespesas"));
    Button1 = new QPushButton(QStringLiteral("Atualizar"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Valor Juros"), this), 0, 0);
    lay->addWidget(new QLabel(QStringLiteral("Valor Multa"), this), 0, 1);
    lay->addWidget(edtJuros, 1, 0);
    lay->addWidget(edtMulta, 1, 1);
    lay->addWidget(lblIGPM, 2, 0);
    lay->addWidget(lblDespesas, 2, 1);
    lay->addWidget(edtIGPM, 3, 0);
    lay->addWidget(edtDespesas, 3, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Button1);
    botoes->addWidget(btnCancelar);
    lay->addLayout(botoes, 4, 0, 1, 2);
    for (QWidget *w : {static_cast<QWidget *>(lblIGPM), static_cast<QWidget *>(edtIGPM),
                       static_cast<QWidget *>(lblDespesas), static_cast<QWidget *>(edtDespesas)})
        w->setVisible(false);

    connect(Button1, &QPushButton::clicked, this, [this] { Guard([this] { Button1Click(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { setModalResult(ModalResult::mrCancel); });
}

TfrmEditarMultaJuros::~TfrmEditarMultaJuros() = default;

void TfrmEditarMultaJuros::MostraIGPMDespesas() {
    for (QWidget *w : {static_cast<QWidget *>(lblIGPM), static_cast<QWidget *>(edtIGPM),
                       static_cast<QWidget *>(lblDespesas), static_cast<QWidget *>(edtDespesas)})
        w->setVisible(true);
}

void TfrmEditarMultaJuros::FormShow() {
    TfrmSimples::FormShow();
    edtJuros->setDinheiro(vlJuros);
    edtMulta->setDinheiro(vlMulta);
    edtIGPM->setDinheiro(vlIGPM);
    edtDespesas->setDinheiro(vlDespesas);
}

bool TfrmEditarMultaJuros::recusa(TFloatEdt *edt, const QString &mensagem) {
    Geral->MSG_OK(mensagem, true);
    edt->setFocus();
    return true;
}

void TfrmEditarMultaJuros::Button1Click() {
    const Dinheiro zero;
    // Both signs first, then both limits, in the order users learned them.
    if (edtJuros->Dinheiro() < zero &&
        recusa(edtJuros, QStringLiteral("O Valor do Juros Não pode Ser Negativo")))
        return;
    if (edtMulta->Dinheiro() < zero &&
        recusa(edtMulta, QStringLiteral("O Valor da Multa Não pode Ser Negativo")))
        return;
    if (edtJuros->Dinheiro() > vlJuros &&
        recusa(edtJuros,
               QStringLiteral("O Valor do Juros Não pode Ser Maior que o Valor Original dos Juros")))
        return;
    if (edtMulta->Dinheiro() > vlMulta &&
        recusa(edtMulta, QStringLiteral("O Valor da Multa Não pode Ser Maior que o Valor Original da Multa")))
        return;
    if (!edtIGPM->isHidden()) {
        if (edtIGPM->Dinheiro() < zero &&
            recusa(edtIGPM, QStringLiteral("O Valor do IGPM Não pode Ser Negativo")))
            return;
        if (edtIGPM->Dinheiro() > vlIGPM &&
            recusa(edtIGPM,
                   QStringLiteral("O Valor do IGPM Não pode Ser Maior que o Valor Original do IGPM")))
            return;
    }
    if (!edtDespesas->isHidden()) {
        if (edtDespesas->Dinheiro() < zero &&
            recusa(edtDespesas, QStringLiteral("O Valor da Despesa Não pode Ser Negativo")))
            return;
        if (edtDespesas->Dinheiro() > vlDespesas &&
            recusa(edtDespesas,
                   QStringLiteral("O Valor da Despesa Não pode Ser Maior que o Valor Original das Despesas")))
            return;
    }
    setModalResult(ModalResult::mrOk);
}

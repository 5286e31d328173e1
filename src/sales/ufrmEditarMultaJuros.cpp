#include "ufrmEditarMultaJuros.h"

#include "Aplicacao.h"
#include "FloatEdt.h"
#include "Geral.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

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

    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(u"Valor Juros"_s, this), 0, 0);
    lay->addWidget(new QLabel(u"Valor Multa"_s, this), 0, 1);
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
    if (edtJuros->Dinheiro() < zero && recusa(edtJuros, u"O Valor do Juros Não pode Ser Negativo"_s))
        return;
    if (edtMulta->Dinheiro() < zero && recusa(edtMulta, u"O Valor da Multa Não pode Ser Negativo"_s))
        return;
    if (edtJuros->Dinheiro() > vlJuros &&
        recusa(edtJuros, u"O Valor do Juros Não pode Ser Maior que o Valor Original dos Juros"_s))
        return;
    if (edtMulta->Dinheiro() > vlMulta &&
        recusa(edtMulta, u"O Valor da Multa Não pode Ser Maior que o Valor Original da Multa"_s))
        return;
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

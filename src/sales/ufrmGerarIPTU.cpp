#include "ufrmGerarIPTU.h"

#include "Aplicacao.h"
#include "Faturas.h"
#include "FloatEdt.h"
#include "Geral.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The oldest reference year accepted: older years are typing mistakes, not taxes still billed.
constexpr int PrimeiroAno = 1900;
} // namespace

TfrmGerarIPTU::TfrmGerarIPTU(const QDate &dtServidor, QWidget *parent)
    : TfrmSimples(parent), m_dtServidor(dtServidor) {
    setObjectName(QStringLiteral("frmGerarIPTU"));
    setWindowTitle(QStringLiteral("Gerar IPTU"));
    auto *raiz = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtValor = new TFloatEdt(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setAlignment(Qt::AlignRight);
    edtVencimento = new QLineEdit(this);
    edtVencimento->setObjectName(QStringLiteral("edtVencimento"));
    edtVencimento->setInputMask(QStringLiteral("99/99/9999;_"));
    edtAno = new QLineEdit(this);
    edtAno->setObjectName(QStringLiteral("edtAno"));
    edtAno->setInputMask(QStringLiteral("9999;_"));
    edtAno->setMaxLength(4);
    form->addRow(QStringLiteral("Valor"), edtValor);
    form->addRow(QStringLiteral("Vencimento"), edtVencimento);
    form->addRow(QStringLiteral("Ano Referência"), edtAno);
    raiz->addLayout(form);
    auto *botoes = new QHBoxLayout;
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnGravar = new QPushButton(QStringLiteral("Gravar"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnGravar->setDefault(true);
    botoes->addStretch();
    botoes->addWidget(btnCancelar);
    botoes->addWidget(btnGravar);
    raiz->addLayout(botoes);
    connect(btnCancelar, &QPushButton::clicked, this, [this] { setModalResult(ModalResult::mrCancel); });
    connect(btnGravar, &QPushButton::clicked, this, [this] { Guard([this] { btnGravarClick(); }); });
}

Dinheiro TfrmGerarIPTU::Valor() const {
    return edtValor->Dinheiro();
}

QDate TfrmGerarIPTU::Vencimento() const {
    return Faturas::dataDigitada(edtVencimento->text());
}

QString TfrmGerarIPTU::Ano() const {
    return edtAno->text().trimmed();
}

void TfrmGerarIPTU::btnGravarClick() {
    // A due date is required: the invoice cannot be created without one.
    if (!Vencimento().isValid()) {
        Geral->MSG_OK(QStringLiteral("O vencimento Informado é inválido!"), true);
        edtVencimento->setFocus();
        return;
    }
    if (Valor() <= Dinheiro()) {
        Geral->MSG_OK(QStringLiteral("O Valor Não pode ser Negativo ou Vazio!"), true);
        edtValor->setFocus();
        return;
    }
    const QString ano = Ano();
    bool numero = false;
    const int valorAno = ano.toInt(&numero);
    // Up to the year of the server date at login plus 24 months.
    const int ultimoAno = m_dtServidor.addMonths(24).year();
    if (ano.size() != 4 || !numero || valorAno > ultimoAno || valorAno < PrimeiroAno) {
        Geral->MSG_OK(QStringLiteral("Informe o Ano Referência Corretamente!"), true);
        edtAno->setFocus();
        return;
    }
    setModalResult(ModalResult::mrOk);
}

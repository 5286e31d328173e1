/*
 * Asks for the amount, due date and reference year of an IPTU invoice and lets the dialog close
 * with OK only once they pass the checks. The save button leads to btnGravarClick, which checks
 * the fields and then calls the grava callback, if there is one, to do the writing. The callback
 * and the owner of the dialog read the input through Valor, Vencimento and Ano, which convert the
 * field texts anew at each call.
 */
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

using namespace Qt::StringLiterals;

namespace {
// The oldest reference year accepted: older years are typing mistakes, not taxes still billed.
constexpr int PrimeiroAno = 1900;
} // namespace

TfrmGerarIPTU::TfrmGerarIPTU(const QDate &dtServidor, QWidget *parent)
    : TfrmSimples(parent), m_dtServidor(dtServidor) {
    setObjectName(u"frmGerarIPTU"_s);
    setWindowTitle(u"Gerar IPTU"_s);
    auto *raiz = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtValor = new TFloatEdt(this);
    edtValor->setObjectName(u"edtValor"_s);
    edtValor->setAlignment(Qt::AlignRight);
    edtVencimento = new QLineEdit(this);
    edtVencimento->setObjectName(u"edtVencimento"_s);
    // With this mask an untouched field does not read as empty: the blanks are removed but the
    // separators stay, giving "//". Hence the due date is judged by whether it parses, not by its
    // length.
    edtVencimento->setInputMask(u"99/99/9999;_"_s);
    edtAno = new QLineEdit(this);
    edtAno->setObjectName(u"edtAno"_s);
    edtAno->setInputMask(u"9999;_"_s);
    edtAno->setMaxLength(4);
    form->addRow(u"Valor"_s, edtValor);
    form->addRow(u"Vencimento"_s, edtVencimento);
    form->addRow(u"Ano Referência"_s, edtAno);
    raiz->addLayout(form);
    auto *botoes = new QHBoxLayout;
    btnCancelar = new QPushButton(u"Cancelar"_s, this);
    btnCancelar->setObjectName(u"btnCancelar"_s);
    btnGravar = new QPushButton(u"Gravar"_s, this);
    btnGravar->setObjectName(u"btnGravar"_s);
    btnGravar->setDefault(true);
    botoes->addStretch();
    botoes->addWidget(btnCancelar);
    botoes->addWidget(btnGravar);
    raiz->addLayout(botoes);
    // Cancelling runs no check and never calls grava.
    connect(btnCancelar, &QPushButton::clicked, this, [this] { setModalResult(ModalResult::mrCancel); });
    connect(btnGravar, &QPushButton::clicked, this, [this] { Guard([this] { btnGravarClick(); }); });
}

Dinheiro TfrmGerarIPTU::Valor() const {
    return edtValor->Dinheiro();
}

QDate TfrmGerarIPTU::Vencimento() const {
    return Geral->TextoParaData(edtVencimento->text());
}

QString TfrmGerarIPTU::Ano() const {
    return edtAno->text().trimmed();
}

// The checks run in the order due date, value, year. The first failure shows its message, puts the
// focus on its field and returns, so grava sees only input that passed them all.
void TfrmGerarIPTU::btnGravarClick() {
    // A due date is required: the invoice cannot be created without one.
    if (!Vencimento().isValid()) {
        Geral->MSG_OK(u"O vencimento Informado é inválido!"_s, true);
        edtVencimento->setFocus();
        return;
    }
    // The comparison includes equality, so an amount equal to a default Dinheiro is refused as
    // well as the negative ones.
    if (Valor() <= Dinheiro()) {
        Geral->MSG_OK(u"O Valor Não pode ser Negativo ou Vazio!"_s, true);
        edtValor->setFocus();
        return;
    }
    const QString ano = Ano();
    bool numero = false;
    const int valorAno = ano.toInt(&numero);
    // Up to the year of the server date at login plus 24 months.
    const int ultimoAno = m_dtServidor.addMonths(24).year();
    // With a server date anywhere in 2024 the last year accepted is 2026. The length test catches
    // gaps, since the mask drops blanks: "2_24" reads as "224". An invalid server date would give
    // year 0 as the limit and refuse every year.
    if (ano.size() != 4 || !numero || valorAno > ultimoAno || valorAno < PrimeiroAno) {
        Geral->MSG_OK(u"Informe o Ano Referência Corretamente!"_s, true);
        edtAno->setFocus();
        return;
    }
    // A false result shows no message here, so the callback has to tell the user why it failed.
    if (grava && !grava())
        return;
    setModalResult(ModalResult::mrOk);
}

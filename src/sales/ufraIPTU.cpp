/*
 * Shows a contract's yearly IPTU invoices in a list and lets the user create, delete and print
 * them. MontaIPTU fills the list from a query, and the base class calls it again through
 * recarrega. Creating an invoice looks for the year in that list, then in the database, writes one
 * invoice inside a transaction and reloads the list. Deletion and printing are handed to the base
 * class together with this tab's own messages.
 */
#include "ufraIPTU.h"

#include "Aplicacao.h"
#include "Consulta.h"
#include "Geral.h"
#include "uDM.h"
#include "ufrmGerarIPTU.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Runs from the template constructor in the header. The button and list pointers have no value
// until it finishes, so nothing may use them earlier.
void TfraIPTU::monta() {
    setObjectName(u"tsiptu"_s);
    auto *raiz = new QVBoxLayout(this);
    auto *pnl2 = new QWidget(this);
    pnl2->setObjectName(u"pnl2"_s);
    auto *barra = new QHBoxLayout(pnl2);
    barra->setContentsMargins(0, 0, 0, 0);
    btnGerarIpTu = new QPushButton(u"Gerar IPTU"_s, pnl2);
    btnGerarIpTu->setObjectName(u"btnGerarIpTu"_s);
    TGeralSeguranca::setTag(btnGerarIpTu, 28000009);
    btnExcluirIPTU = new QPushButton(u"Excluir IPTU"_s, pnl2);
    btnExcluirIPTU->setObjectName(u"btnExcluirIPTU"_s);
    TGeralSeguranca::setTag(btnExcluirIPTU, 28000010);
    btnImprimirPitu = new QPushButton(u"Imprimir IPTU"_s, pnl2);
    btnImprimirPitu->setObjectName(u"btnImprimirPitu"_s);
    for (QPushButton *b : {btnGerarIpTu, btnExcluirIPTU, btnImprimirPitu})
        barra->addWidget(b);
    barra->addStretch();
    raiz->addWidget(pnl2);

    lvIptu = new QTreeWidget(this);
    lvIptu->setObjectName(u"lvIptu"_s);
    lvIptu->setRootIsDecorated(false);
    lvIptu->setUniformRowHeights(true);
    lvIptu->setAllColumnsShowFocus(true);
    lvIptu->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvIptu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvIptu->setHeaderLabels({u"Ano Referênica"_s, u"Valor"_s, u"Vencimento"_s, u"Parcela"_s, u"dt. Pago"_s,
                             u"Pago"_s, u"Usuário Baixa"_s});
    lvIptu->header()->setSectionsClickable(false);
    lvIptu->header()->setSectionsMovable(false);
    // One width for each of the seven header labels: adding a column means changing the labels,
    // this array and the loop bound together.
    const int larguras[] = {100, 100, 100, 80, 100, 100, 230};
    for (int i = 0; i < 7; ++i)
        lvIptu->setColumnWidth(i, larguras[i]);
    lvIptu->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    raiz->addWidget(lvIptu, 1);

    connect(btnGerarIpTu, &QPushButton::clicked, this, [this] { Guard([this] { btnGerarIpTuClick(); }); });
    connect(btnExcluirIPTU, &QPushButton::clicked, this,
            [this] { Guard([this] { btnExcluirIPTUClick(); }); });
    connect(btnImprimirPitu, &QPushButton::clicked, this,
            [this] { Guard([this] { btnImprimirPituClick(); }); });
}

// Removes the rows only. QTreeWidget::clear keeps the header, so the columns set up in monta
// remain for the next contract.
void TfraIPTU::limpa() {
    lvIptu->clear();
}

void TfraIPTU::MontaIPTU() {
    TConsulta qry(&DM->ADOConnectionVarzelonte);
    TFaturamento::consultaFaturas(qry, ChaveID(), true);
    // Read again by itself after a lost connection: a reload never turns a saved write into a failure.
    Geral->AbreConexao(qry);
    preencheLista(lvIptu, qry, false);
}

void TfraIPTU::btnGerarIpTuClick() {
    if (recusaCancelado())
        return;
    // A key of zero or less counts as no contract, so the dialog never opens without an owner for
    // the invoice.
    if (ChaveID() <= 0) {
        Geral->MSG_OK(u"Contrato Não Identificado!"_s, true);
        return;
    }
    TfrmGerarIPTU dlg(Geral->dtServidor.date());
    // Written from the dialog: when nothing could be saved it stays open with what was typed.
    dlg.grava = [this, &dlg] {
        TConexaoBD &con = DM->ADOConnectionVarzelonte;
        const QString ano = dlg.Ano();
        // Matches on the start of the first column: the year "2025" is found in "2025" and also in
        // a text that goes on after the year. The loop stops at the first match, and a match here
        // spares the database query below.
        bool existe = false;
        for (int i = 0; i < lvIptu->topLevelItemCount() && !existe; ++i)
            existe = lvIptu->topLevelItem(i)->text(0).startsWith(ano);
        try {
            // The list may be stale: another workstation may have billed the year meanwhile (the
            // procedure checks again under the contract's lock).
            if (existe || faturamento().existeIPTU(ChaveID(), ano)) {
                Geral->MSG_OK(u"Já existe uma Fatura de IPTU pro Ano Informado"_s, true);
                return true;
            }
        } catch (const Exception &e) {
            // A lost connection has already been reported here, so false keeps the dialog open for
            // another try. Any other error goes on to the caller.
            if (!Geral->AvisaConexaoPerdida(e, &con))
                throw;
            return false;
        }
        TFaturaPlanejada f;
        f.idTipoFatura = Faturas::IPTU;
        f.cdReferencia = ano;
        // The year is billed as a single instalment, hence parcel 1 of 1.
        f.cdParcela = u"1/1"_s;
        f.vlFatura = dlg.Valor();
        f.dtVencimento = dlg.Vencimento();
        bool recusada = false;
        const bool gravou = Geral->GravaEmTransacao(
            con, [&] { faturamento().insere(ChaveID(), f); },
            [&recusada](const Exception &e) {
                recusada = true;
                Geral->MSG_OK(u"Erro Ao Gerar Fatura\n"_s + e.Message(), true);
            });
        // True when the invoice was saved or when the error callback has shown its message. With
        // both flags false nothing was decided, and the dialog keeps what was typed.
        return gravou || recusada;
    };
    if (dlg.ShowModal() != ModalResult::mrOk)
        return;
    // The list as it is now (with the new invoice, or another workstation's for the year refused).
    MontaIPTU();
}

namespace {
// The texts fill the structure by position, so their order matters. The third must keep its %1,
// which stands for the number of selected invoices.
const TfraFaturasContrato::TTextosLista TextosIPTU{
    u"Contrato Sem Faturas IPTU Lançadas!"_s,
    u"Foi Selecionado IPTUs pago na exclusão, desmarque os que já estão pago para poder excluir!"_s,
    u"Deseja realmente excluir as %1 fatura(s) de IPTU selecionada(s)?"_s,
    u"Não Existe IPTU para serem Impressas."_s};
} // namespace

void TfraIPTU::btnExcluirIPTUClick() {
    excluiMarcadas(lvIptu, TextosIPTU);
}

void TfraIPTU::btnImprimirPituClick() {
    imprimeMarcadas(lvIptu, TextosIPTU, u"CarneIPTU.fr3"_s);
}

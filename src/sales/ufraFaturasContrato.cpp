/*
 * Keeps a tab's invoice list in step with the contract on display and runs deletion and booklet
 * printing from its check marks. A contract change or a show leads to recarrega, where the derived
 * tab can hand its query to preencheLista; each row then carries its key and raw values as item
 * data, which the static readers take back for checks and writes. Deletion and printing first ask
 * recusaCancelado, then work on the keys chavesMarcadas gathers.
 */
#include "ufraFaturasContrato.h"

#include "Aplicacao.h"
#include "Consulta.h"
#include "Geral.h"
#include "Relatorio.h"
#include "uDM.h"

#include <QTreeWidget>

using namespace Qt::StringLiterals;

// DM must exist before a tab is built, because its connection is handed to the invoice procedures
// here and serves the tab for its whole life.
TfraFaturasContrato::TfraFaturasContrato(TContratoExibido contrato, QWidget *pai)
    : QWidget(pai), m_contrato(std::move(contrato)),
      m_faturamento(std::make_unique<TFaturamento>(DM->ADOConnectionVarzelonte)) {}

int TfraFaturasContrato::chave(const QTreeWidgetItem *item) {
    return item->data(0, Qt::UserRole).toInt();
}

bool TfraFaturasContrato::pago(const QTreeWidgetItem *item) {
    return item->data(0, PapelPago).toBool();
}

// Taken from the raw item data rather than the column texts, so display formatting cannot cause a
// false difference.
Faturas::TFaturaListada TfraFaturasContrato::listada(const QTreeWidgetItem *item) {
    return {chave(item), item->data(0, PapelValor).value<Dinheiro>(),
            item->data(0, PapelVencimento).toDate()};
}

QList<int> TfraFaturasContrato::chavesMarcadas(const QTreeWidget *lista) {
    QList<int> r;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (lista->topLevelItem(i)->checkState(0) == Qt::Checked)
            r << chave(lista->topLevelItem(i));
    return r;
}

bool TfraFaturasContrato::recusaCancelado() const {
    // A missing callback counts as not cancelled.
    if (!m_contrato.ContratoCancelado || !m_contrato.ContratoCancelado())
        return false;
    Geral->MSG_OK(u"Operação não permitida. O contrato está cancelado."_s);
    return true;
}

// Expects `qry` already open and closes it after the last row. The old items are deleted at the
// start, so callers must hold no pointers to them.
void TfraFaturasContrato::preencheLista(QTreeWidget *lista, TConsulta &qry, bool comCodigoBarras) const {
    const QString formatoData = u"dd/MM/yyyy"_s;
    lista->clear();
    QList<QTreeWidgetItem *> itens;
    for (qry.First(); !qry.Eof(); qry.Next()) {
        const int id = qry.FieldByName(u"idFatura"_s).AsInteger();
        const QDate vencimento = qry.FieldByName(u"dtVencimento"_s).AsDate();
        const TCampo dtPago = qry.FieldByName(u"dtPago"_s);
        const TCampo vlPago = qry.FieldByName(u"vlPago"_s);
        // The payment date alone decides whether an invoice is paid; the amount paid is only
        // displayed.
        const bool estaPago = !dtPago.IsNull();
        const Dinheiro valor = qry.FieldByName(u"vlFatura"_s).AsDinheiro();
        QStringList colunas;
        colunas << qry.FieldByName(u"cdReferencia"_s).AsString().trimmed() << valor.formatado()
                << vencimento.toString(formatoData);
        // The bar code goes in as column 3 and pushes the instalment from 3 to 4, which is why the
        // alignment of column 4 below depends on the same flag. A missing code still adds an empty
        // cell, so the later columns stay in place.
        if (comCodigoBarras)
            colunas
                << Faturas::cdBarras(qry.FieldByName(u"idContrato"_s).AsLargeInt(), id).value_or(QString());
        colunas << qry.FieldByName(u"cdParcela"_s).AsString().trimmed()
                << (estaPago ? dtPago.AsDateTime().date().toString(formatoData) : QString())
                << (vlPago.IsNull() ? QString() : vlPago.AsDinheiro().formatado())
                << qry.FieldByName(u"nmLogin"_s).AsString().trimmed();
        auto *item = new QTreeWidgetItem(colunas);
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole, id);
        item->setData(0, PapelVencimento, vencimento);
        item->setData(0, PapelPago, estaPago);
        item->setData(0, PapelValor, QVariant::fromValue(valor));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (comCodigoBarras)
            item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        itens << item;
    }
    qry.Close();
    // Items are created without a parent; the list takes ownership of them here, in one insertion.
    lista->addTopLevelItems(itens);
}

void TfraFaturasContrato::imprimeCarne(const QList<int> &chaves, const QString &arquivo) {
    TFaturamento::TParcelas parcelas;
    try {
        // Built before any report work, so a refusal reaches the user with its own reason, while
        // failures in the second block get one general message.
        parcelas = m_faturamento->MontaParcelasImpressao(chaves);
    } catch (const ERecusaFatura &e) {
        Geral->MSG_OK(e.Message(), true);
        return;
    }
    try {
        TRelatorio rel;
        if (m_dialogos)
            rel.setDialogos(m_dialogos);
        rel.carrega(TGeralRelatorios::PastaRelatorios() + arquivo);
        // The template finds its rows under this dataset name, so both must agree.
        rel.setDataset(u"Parcelas"_s, parcelas.campos, parcelas.linhas);
        rel.setVariavel(u"Copyright"_s, Geral->Copyright);
        rel.preview(this);
    } catch (const Exception &) {
        Geral->MSG_OK(u"Erro ao imprimir carnê!"_s, true);
    }
}

void TfraFaturasContrato::excluiMarcadas(const QTreeWidget *lista, const TTextosLista &textos) {
    if (recusaCancelado())
        return;
    if (lista->topLevelItemCount() == 0) {
        Geral->MSG_OK(textos.listaVazia);
        return;
    }
    const QList<int> chaves = chavesMarcadas(lista);
    // With nothing checked there is no question and no message, only the reload at the end.
    if (!chaves.isEmpty()) {
        for (int i = 0; i < lista->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = lista->topLevelItem(i);
            // One paid invoice among those checked stops the whole deletion before the question is
            // asked; the marks stay for the user to correct.
            if (item->checkState(0) == Qt::Checked && pago(item)) {
                Geral->MSG_OK(textos.pagasMarcadas);
                return;
            }
        }
        if (Geral->MSG_SIM_NAO(textos.pergunta.arg(chaves.size())) != Resultado::Sim)
            return;
        try {
            m_faturamento->exclui(chaves);
        } catch (const Exception &e) {
            // Rolled back already: a lost connection comes back and the user learns nothing was saved.
            const bool perdida = Geral->AvisaConexaoPerdida(e, &DM->ADOConnectionVarzelonte);
            // The list is read again even on failure, and before the rethrow, so it shows what is
            // stored when the error is reported.
            recarrega();
            if (!perdida)
                throw;
            return;
        }
        Geral->MSG_OK(u"Fatura(s) excluída(s) com sucesso!"_s);
    }
    recarrega();
}

void TfraFaturasContrato::imprimeMarcadas(const QTreeWidget *lista, const TTextosLista &textos,
                                          const QString &arquivo) {
    // Printing is refused for a cancelled contract too, although it changes no invoice.
    if (recusaCancelado())
        return;
    if (lista->topLevelItemCount() == 0) {
        Geral->MSG_OK(textos.nadaAImprimir);
        return;
    }
    const QList<int> chaves = chavesMarcadas(lista);
    if (chaves.isEmpty()) {
        Geral->MSG_OK(u"Selecione as Faturas que Deseja Imprimir."_s);
        return;
    }
    imprimeCarne(chaves, arquivo);
}

void TfraFaturasContrato::contratoMudou() {
    // A hidden tab reloads when it is shown.
    if (isVisible())
        Guard([this] { recarrega(); });
}

void TfraFaturasContrato::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // Every show reloads: a stale list could offer invoices paid meanwhile.
    if (ChaveID() > 0)
        Guard([this] { recarrega(); });
    else
        limpa();
}

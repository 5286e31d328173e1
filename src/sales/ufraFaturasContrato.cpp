#include "ufraFaturasContrato.h"

#include "Aplicacao.h"
#include "Consulta.h"
#include "Geral.h"
#include "Relatorio.h"
#include "uDM.h"

#include <QTreeWidget>

TfraFaturasContrato::TfraFaturasContrato(TContratoExibido contrato, QWidget *pai)
    : QWidget(pai), m_contrato(std::move(contrato)),
      m_faturamento(std::make_unique<TFaturamento>(DM->ADOConnectionVarzelonte)) {}

int TfraFaturasContrato::chave(const QTreeWidgetItem *item) {
    return item->data(0, Qt::UserRole).toInt();
}

bool TfraFaturasContrato::pago(const QTreeWidgetItem *item) {
    return item->data(0, PapelPago).toBool();
}

QList<int> TfraFaturasContrato::chavesMarcadas(const QTreeWidget *lista) {
    QList<int> r;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        if (lista->topLevelItem(i)->checkState(0) == Qt::Checked)
            r << chave(lista->topLevelItem(i));
    return r;
}

bool TfraFaturasContrato::recusaCancelado() const {
    if (!m_contrato.ContratoCancelado || !m_contrato.ContratoCancelado())
        return false;
    Geral->MSG_OK(QStringLiteral("Operação não permitida. O contrato está cancelado."));
    return true;
}

void TfraFaturasContrato::preencheLista(QTreeWidget *lista, TConsulta &qry, bool comCodigoBarras) const {
    const QString formatoData = QStringLiteral("dd/MM/yyyy");
    lista->clear();
    QList<QTreeWidgetItem *> itens;
    for (qry.First(); !qry.Eof(); qry.Next()) {
        const int id = qry.FieldByName(QStringLiteral("idFatura")).AsInteger();
        const QDate vencimento = qry.FieldByName(QStringLiteral("dtVencimento")).AsDate();
        const TCampo dtPago = qry.FieldByName(QStringLiteral("dtPago"));
        const TCampo vlPago = qry.FieldByName(QStringLiteral("vlPago"));
        const bool estaPago = !dtPago.IsNull();
        QStringList colunas;
        colunas << qry.FieldByName(QStringLiteral("cdReferencia")).AsString().trimmed()
                << qry.FieldByName(QStringLiteral("vlFatura")).AsDinheiro().formatado()
                << vencimento.toString(formatoData);
        if (comCodigoBarras)
            colunas << Faturas::cdBarras(qry.FieldByName(QStringLiteral("idContrato")).AsLargeInt(), id)
                           .value_or(QString());
        colunas << qry.FieldByName(QStringLiteral("cdParcela")).AsString().trimmed()
                << (estaPago ? dtPago.AsDateTime().date().toString(formatoData) : QString())
                << (vlPago.IsNull() ? QString() : vlPago.AsDinheiro().formatado())
                << qry.FieldByName(QStringLiteral("nmLogin")).AsString().trimmed();
        auto *item = new QTreeWidgetItem(colunas);
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole, id);
        item->setData(0, PapelVencimento, vencimento);
        item->setData(0, PapelPago, estaPago);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (comCodigoBarras)
            item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        itens << item;
    }
    qry.Close();
    lista->addTopLevelItems(itens);
}

void TfraFaturasContrato::imprimeCarne(const QList<int> &chaves, const QString &arquivo) {
    TFaturamento::TParcelas parcelas;
    try {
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
        rel.setDataset(QStringLiteral("Parcelas"), parcelas.campos, parcelas.linhas);
        rel.setVariavel(QStringLiteral("Copyright"), Geral->Copyright);
        rel.preview(this);
    } catch (const Exception &) {
        Geral->MSG_OK(QStringLiteral("Erro ao imprimir carnê!"), true);
    }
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

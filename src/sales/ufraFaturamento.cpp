/*
 * Lays out the billing tab and carries its buttons through to the invoice procedures for the
 * contract on display. Rows come from a query through preencheLista, which leaves key, due date,
 * paid state and value as item data; selection and writes rely on that data, not on the column
 * texts. Value and due-date changes share one path: the handler checks the input, marcadosAbertos
 * sets paid rows aside, alteraMarcadas writes in one transaction, and then the changed rows are
 * patched in place. Generation reads the list again instead. Deletion and printing go to the base
 * class with this tab's wording.
 */
#include "ufraFaturamento.h"

#include "Aplicacao.h"
#include "Consulta.h"
#include "FloatEdt.h"
#include "Geral.h"
#include "uDM.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Hands back the same pointer with its own type, so a widget can be created, named and assigned in
// one expression. A tag of 0 means no tag at all: setTag is then not called.
template <class T> T *nomeado(T *w, const char *nome, int tag = 0) {
    w->setObjectName(QString::fromLatin1(nome));
    if (tag)
        TGeralSeguranca::setTag(w, tag);
    return w;
}

QToolButton *botaoBarra(const QString &texto, const char *nome, int tag, QWidget *pai) {
    auto *b = nomeado(new QToolButton(pai), nome, tag);
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(false);
    return b;
}

// Adding `campo` to the wrapper's layout makes it a child of the wrapper, whatever parent it was
// created with, so the caption and the field move, hide and die together.
QWidget *rotulado(const QString &rotulo, QWidget *campo, QWidget *pai) {
    auto *w = new QWidget(pai);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(new QLabel(rotulo, w));
    l->addWidget(campo);
    return w;
}

} // namespace

// Called once, from the constructor template. The widget pointers of the class have no initial
// value, so nothing else here may run before this has assigned them.
void TfraFaturamento::monta() {
    setObjectName(u"Faturamento"_s);
    auto *raiz = new QVBoxLayout(this);

    auto *barra = new QHBoxLayout;
    btnMarcarDesmarcar = botaoBarra(u"Marcar/Desmarcar"_s, "btnMarcarDesmarcar", 0, this);
    tbGerarFaturas = botaoBarra(u"Gerar Faturas"_s, "tbGerarFaturas", 28000005, this);
    tbImprimirFaturas = botaoBarra(u" Imprimir Fatura"_s, "tbImprimirFaturas", 0, this);
    tbExcluirFaturas = botaoBarra(u"Excluir Faturas"_s, "tbExcluirFaturas", 28000006, this);
    for (QToolButton *b : {btnMarcarDesmarcar, tbGerarFaturas, tbImprimirFaturas, tbExcluirFaturas})
        barra->addWidget(b);
    barra->addStretch();
    raiz->addLayout(barra);

    auto *grupo = new QGroupBox(u"Dados Alteração de Faturas"_s, this);
    auto *g = new QHBoxLayout(grupo);
    edtVencIni = TGeral::EditData(grupo, u"edtVencIni"_s, 100);
    edtVencFim = TGeral::EditData(grupo, u"edtVencFim"_s, 100);
    btnSelecionar = nomeado(new QPushButton(u"Selecionar"_s, grupo), "btnSelecionar");
    edtVlFatura = nomeado(new TFloatEdt(grupo), "edtVlFatura");
    edtVlFatura->setMaximumWidth(110);
    edtVlFatura->setAlignment(Qt::AlignRight);
    btnAlteraValor = nomeado(new QPushButton(u"Alterar Valor"_s, grupo), "btnAlteraValor", 28000007);
    edtDtVencFatura = TGeral::EditData(grupo, u"edtDtVencFatura"_s, 100);
    chkIncrementaVencimento = nomeado(new QCheckBox(u"Incrementar Mês"_s, grupo), "chkIncrementaVencimento");
    chkIncrementaVencimento->setChecked(true);
    chkIncrementaVencimento->setToolTip(
        u"Se Marcado o Vencimento será Incrementa mes a mes a partir deste vencimento inicial"_s);
    btnAlterarVencimentoFatura =
        nomeado(new QPushButton(u"Alterar Vencimento"_s, grupo), "btnAlterarVencimentoFatura", 28000008);
    g->addWidget(rotulado(u"Vencimento Inicial"_s, edtVencIni, grupo));
    g->addWidget(rotulado(u"Vencimento Final"_s, edtVencFim, grupo));
    g->addWidget(btnSelecionar, 0, Qt::AlignBottom);
    g->addSpacing(16);
    g->addWidget(rotulado(u"Valor"_s, edtVlFatura, grupo));
    g->addWidget(btnAlteraValor, 0, Qt::AlignBottom);
    g->addSpacing(16);
    g->addWidget(rotulado(u"Vencimento"_s, edtDtVencFatura, grupo));
    g->addWidget(chkIncrementaVencimento, 0, Qt::AlignBottom);
    g->addWidget(btnAlterarVencimentoFatura, 0, Qt::AlignBottom);
    g->addStretch();
    raiz->addWidget(grupo);

    lsvFaturas = nomeado(new QTreeWidget(this), "lsvFaturas");
    lsvFaturas->setRootIsDecorated(false);
    lsvFaturas->setUniformRowHeights(true);
    lsvFaturas->setAllColumnsShowFocus(true);
    lsvFaturas->setSelectionBehavior(QAbstractItemView::SelectRows);
    lsvFaturas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lsvFaturas->setStyleSheet(u"QTreeView::item { border-right: 1px solid #d8d8d8; "
                              "border-bottom: 1px solid #d8d8d8; }"_s);
    // The order must match the columns preencheLista builds when it is asked for bar codes. The
    // handlers below also address columns by number: 0 reference, 1 value, 2 due date, 4
    // instalment.
    lsvFaturas->setHeaderLabels({u"Referência"_s, u"Valor"_s, u"Vencimento"_s, u"Cód. Barras"_s, u"Parcela"_s,
                                 u"dt. Pago"_s, u"Pago"_s, u"Usuário Baixa"_s});
    lsvFaturas->header()->setSectionsClickable(false);
    lsvFaturas->header()->setSectionsMovable(false);
    // One width per heading; a new column needs an entry here and a higher loop bound.
    const int larguras[] = {100, 100, 100, 150, 70, 100, 100, 120};
    for (int i = 0; i < 8; ++i)
        lsvFaturas->setColumnWidth(i, larguras[i]);
    // Value and instalment headings are right-aligned to sit over cells that preencheLista aligns
    // the same way.
    lsvFaturas->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lsvFaturas->headerItem()->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    raiz->addWidget(lsvFaturas, 1);

    // Handlers let exceptions out (tbGerarFaturasClick rethrows what is not a lost connection),
    // and Qt does not support exceptions leaving a slot. Each handler is therefore called through
    // Guard, and a new button needs the same wrapping.
    connect(btnMarcarDesmarcar, &QToolButton::clicked, this,
            [this] { Guard([this] { btnMarcarDesmarcarClick(); }); });
    connect(tbGerarFaturas, &QToolButton::clicked, this,
            [this] { Guard([this] { tbGerarFaturasClick(); }); });
    connect(tbImprimirFaturas, &QToolButton::clicked, this,
            [this] { Guard([this] { tbImprimirFaturasClick(); }); });
    connect(tbExcluirFaturas, &QToolButton::clicked, this,
            [this] { Guard([this] { tbExcluirFaturasClick(); }); });
    connect(btnSelecionar, &QPushButton::clicked, this, [this] { Guard([this] { btnSelecionarClick(); }); });
    connect(btnAlteraValor, &QPushButton::clicked, this,
            [this] { Guard([this] { btnAlteraValorClick(); }); });
    connect(btnAlterarVencimentoFatura, &QPushButton::clicked, this,
            [this] { Guard([this] { btnAlterarVencimentoFaturaClick(); }); });
}

// Reached through the base class when the contract window is cleared or the tab is shown without a
// contract. Only the list is emptied; typed dates and values stay.
void TfraFaturamento::limpa() {
    lsvFaturas->clear();
}

// The query is set up, opened and then walked and closed by preencheLista. The rows are rebuilt
// from nothing, so check marks are lost and any QTreeWidgetItem pointer taken before the call is
// dangling after it.
void TfraFaturamento::MontaFaturas() {
    TConsulta qry(&DM->ADOConnectionVarzelonte);
    TFaturamento::consultaFaturas(qry, ChaveID(), false);
    // Read again by itself after a lost connection: a reload never turns a saved write into a failure.
    Geral->AbreConexao(qry);
    preencheLista(lsvFaturas, qry, true);
}

// Success, a refusal and a lost connection all run on to the reload at the end. The early returns
// leave the list as it is, and any other exception passes through without a reload.
void TfraFaturamento::tbGerarFaturasClick() {
    if (recusaCancelado())
        return;
    try {
        // The check before the write is the write's first statement: a connection lost before the
        // click is met here, and the clerk is told that nothing was saved, as everywhere else.
        if (faturamento().ExistemFaturas(ChaveID())) {
            Geral->MSG_OK(u"Já existem faturas para esse contrato."_s);
            return;
        }
        if (ChaveID() <= 0) {
            Geral->MSG_OK(u"Contrato Não Identificado!"_s, true);
            return;
        }
        faturamento().GeraFaturas(ChaveID());
    } catch (const ERecusaFatura &e) {
        // Another workstation may have generated the series meanwhile.
        const bool informacao = e.Message() == QLatin1String("Já existem faturas para esse contrato.");
        // The refusal is recognised by its exact text, so rewording it in only one place would
        // make it show like the other refusals.
        Geral->MSG_OK(e.Message(), !informacao);
    } catch (const Exception &e) {
        // Rolled back already: a lost connection comes back and the user learns nothing was saved.
        if (!Geral->AvisaConexaoPerdida(e, &DM->ADOConnectionVarzelonte))
            throw;
    }
    recarrega();
}

void TfraFaturamento::btnMarcarDesmarcarClick() {
    // Each row is flipped by itself, so a mixed selection is inverted rather than made uniform:
    // with 3 of 10 rows checked, a click leaves the other 7 checked. Paid rows flip too; the
    // change and delete actions deal with them later.
    for (int i = 0; i < lsvFaturas->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lsvFaturas->topLevelItem(i);
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void TfraFaturamento::btnSelecionarClick() {
    const QDate inicio = Geral->TextoParaData(edtVencIni->text());
    if (!inicio.isValid()) {
        Geral->MSG_OK(u"Informe a data Inicial"_s);
        edtVencIni->setFocus();
        return;
    }
    const QDate fim = Geral->TextoParaData(edtVencFim->text());
    if (!fim.isValid()) {
        Geral->MSG_OK(u"Informe a data Final"_s);
        edtVencFim->setFocus();
        return;
    }
    // Replaces the whole selection rather than adding to it: rows outside the range lose their
    // mark. Both ends count, so 01/03 to 31/03 checks unpaid invoices due on either day. With the
    // start after the end no date fits and every row ends unchecked.
    for (int i = 0; i < lsvFaturas->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lsvFaturas->topLevelItem(i);
        const QDate vencimento = item->data(0, PapelVencimento).toDate();
        const bool marca = !pago(item) && vencimento >= inicio && vencimento <= fim;
        item->setCheckState(0, marca ? Qt::Checked : Qt::Unchecked);
    }
}

namespace {
// The checked items that may be changed; paid ones are counted apart.
QList<QTreeWidgetItem *> marcadosAbertos(QTreeWidget *lista, int &pagos) {
    // The result keeps list order, and a position in it, not the row number, is what the write and
    // the month increment count by. A paid row between two open ones therefore uses up no month.
    QList<QTreeWidgetItem *> r;
    pagos = 0;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lista->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        if (TfraFaturasContrato::pago(item))
            ++pagos;
        else
            r << item;
    }
    return r;
}

// Only a notice: the caller goes on with the unpaid invoices.
void avisaPagas(int pagos) {
    if (pagos > 0)
        Geral->MSG_OK(u"Faturas pagas não podem ser alteradas. Faturas pagas marcadas: %1."_s.arg(pagos));
}
} // namespace

bool TfraFaturamento::alteraMarcadas(const QList<QTreeWidgetItem *> &itens,
                                     const std::function<void(int)> &altera, QList<int> &alteradas,
                                     QStringList &recusas) {
    // The callers' item pointers are valid only while the list is not rebuilt. A refusal or an
    // uncertain commit rebuilds it, so after a false return the caller must not touch `itens`
    // again.
    TConexaoBD &con = DM->ADOConnectionVarzelonte;
    // What the tab shows is captured before the transaction starts, as the reference for the
    // comparison inside it.
    QVector<Faturas::TFaturaListada> listadas;
    for (const QTreeWidgetItem *item : itens)
        listadas << listada(item);
    const bool gravou = Geral->GravaEmTransacao(
        con,
        [&] {
            // Emptied inside the work, so that a run starts clean whatever the caller or an
            // earlier run left in the lists.
            alteradas.clear();
            recusas.clear();
            // A value, due date or state other than the tab showed (another workstation's raise,
            // settlement or change) refuses the whole write: it would undo what the clerk never saw.
            faturamento().confereComALista(listadas);
            for (int i = 0; i < itens.size(); ++i) {
                try {
                    // The position is recorded only once the change has returned, so `alteradas`
                    // never holds a refused invoice.
                    altera(i);
                    alteradas << i;
                } catch (const EOleException &e) {
                    // A refusal of this invoice's procedure (undone alone, in its savepoint) is counted
                    // and the others still change; a lost connection or a lock waited out ends the
                    // whole write.
                    if (e.paraOUsuario() || TGeral::ErroNaRede(e.Message()))
                        throw;
                    // Columns 4 and 0 are the instalment and the reference, which let the clerk
                    // find the refused row in the list.
                    recusas << u"Parcela %1 (%2): %3"_s.arg(itens.at(i)->text(4).trimmed(),
                                                            itens.at(i)->text(0).trimmed(), e.Message());
                }
            }
        },
        [this, &itens](const Exception &e) {
            // Only a refusal needs the list refreshed here; any other error is just shown, and the
            // rows and their marks stay as they were.
            if (!dynamic_cast<const ERecusaFatura *>(&e)) {
                Geral->MSG_ERRO(e);
                return;
            }
            // Keys are collected first because relista deletes the items `itens` points to. The
            // message comes after the reload, so the clerk reads it over the current list.
            QList<int> marcadas;
            for (const QTreeWidgetItem *item : itens)
                marcadas << chave(item);
            relista(marcadas);
            Geral->MSG_OK(e.Message() +
                              u"\n\nA lista de faturas foi atualizada com o que está gravado agora: "
                              "confira as faturas marcadas e altere de novo."_s,
                          true);
        });
    // A commit whose outcome is unknown: the list shows what the database holds now.
    if (!gravou && con.ConfirmacaoIncerta())
        MontaFaturas();
    return gravou;
}

void TfraFaturamento::relista(const QList<int> &marcadas) {
    // The reload drops every mark, so they are put back by key. An invoice paid meanwhile stays
    // unchecked, and one no longer listed is simply passed over.
    MontaFaturas();
    for (int i = 0; i < lsvFaturas->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lsvFaturas->topLevelItem(i);
        if (!pago(item) && marcadas.contains(chave(item)))
            item->setCheckState(0, Qt::Checked);
    }
}

namespace {
// The count of failures the clerk reads, with each one's reason and what was saved.
void avisaResultado(int tentativas, const QList<int> &alteradas, const QStringList &recusas,
                    const QString &sucesso) {
    // `sucesso` carries a %1 for the number of invoices changed; with no refusal it is the whole
    // message.
    if (recusas.isEmpty()) {
        Geral->MSG_OK(sucesso.arg(alteradas.size()));
        return;
    }
    // With 5 attempted and 3 changed, the text opens with 2 failures, lists their two reasons, one
    // per line, and closes with the success sentence for 3. When none changed, that last part is
    // left out.
    QString texto = u"%1 Parcelas Deram Erro ao Atualizar a Fatura"_s.arg(tentativas - alteradas.size()) +
                    u"\n\n"_s + recusas.join(u'\n');
    if (!alteradas.isEmpty())
        texto += u"\n\n"_s + sucesso.arg(alteradas.size());
    Geral->MSG_OK(texto, true);
}
} // namespace

void TfraFaturamento::btnAlteraValorClick() {
    if (recusaCancelado())
        return;
    const Dinheiro valor = edtVlFatura->Dinheiro();
    // Zero and negative values are both turned away before anything is written.
    if (valor <= Dinheiro()) {
        Geral->MSG_OK(u"Informe o Valor da Fatura"_s, true);
        edtVlFatura->setFocus();
        return;
    }
    // Counts paid rows as well, so this message appears only when nothing at all is checked; paid
    // rows get their own notice below.
    if (chavesMarcadas(lsvFaturas).isEmpty()) {
        Geral->MSG_OK(u"Não Foi Selecionado nenhuma parcela para Alteracao de Valor"_s, true);
        lsvFaturas->setFocus();
        return;
    }
    int pagos = 0;
    const QList<QTreeWidgetItem *> itens = marcadosAbertos(lsvFaturas, pagos);
    avisaPagas(pagos);
    QList<int> alteradas;
    QStringList recusas;
    // Nothing saved: told why by the write; the typed value and the list stay for a second try.
    if (!alteraMarcadas(
            itens, [&](int i) { faturamento().alteraValor(chave(itens.at(i)), valor); }, alteradas, recusas))
        return;
    for (int i : std::as_const(alteradas)) {
        // Text and item data must change together. The next write compares PapelValor with the
        // database through listada, so a stale value there would have the clerk's own change
        // refused as someone else's.
        itens.at(i)->setText(1, valor.formatado());
        itens.at(i)->setData(0, PapelValor, QVariant::fromValue(valor));
    }
    avisaResultado(int(itens.size()), alteradas, recusas,
                   u"%1 Parcelas Tiveram seu Valor de Fatura Atualizada"_s);
    if (!recusas.isEmpty())
        return;
    // Fields are cleared only after a run without refusals; otherwise the typed value stays for
    // another attempt.
    edtVlFatura->setValor(0);
    edtVencIni->clear();
    edtVencFim->clear();
}

void TfraFaturamento::btnAlterarVencimentoFaturaClick() {
    if (recusaCancelado())
        return;
    const QDate digitada = Geral->TextoParaData(edtDtVencFatura->text());
    if (!digitada.isValid()) {
        Geral->MSG_OK(u"Informe uma data Valida pro Vencimento"_s, true);
        edtDtVencFatura->setFocus();
        return;
    }
    if (chavesMarcadas(lsvFaturas).isEmpty()) {
        Geral->MSG_OK(u"Não Foi Selecionado nenhuma parcela para Alteracao de Vencimento"_s, true);
        lsvFaturas->setFocus();
        return;
    }
    int pagos = 0;
    const QList<QTreeWidgetItem *> itens = marcadosAbertos(lsvFaturas, pagos);
    avisaPagas(pagos);
    // When checked, the position among the open invoices is the number of months added: 31/01/2025
    // typed for three invoices gives 31/01, 28/02 and 31/03. Unchecked, all three get 31/01.
    const bool incrementa = chkIncrementaVencimento->isChecked();
    // From the typed date each time, so the day returns to the typed one when the month allows it; a
    // refused invoice still uses its month.
    const auto vencimento = [&](int i) { return incrementa ? digitada.addMonths(i) : digitada; };
    QList<int> alteradas;
    QStringList recusas;
    if (!alteraMarcadas(
            itens, [&](int i) { faturamento().alteraVencimento(chave(itens.at(i)), vencimento(i)); },
            alteradas, recusas))
        return;
    for (int i : std::as_const(alteradas)) {
        // The same lambda served the write, so the row shows exactly the date sent.
        // PapelVencimento has to follow, since both the selection by range and the next comparison
        // read it.
        itens.at(i)->setText(2, vencimento(i).toString(u"dd/MM/yyyy"_s));
        itens.at(i)->setData(0, PapelVencimento, vencimento(i));
    }
    avisaResultado(int(itens.size()), alteradas, recusas,
                   u"%1 Parcelas Tiveram seu Vencimento de Fatura Atualizada"_s);
    if (!recusas.isEmpty())
        return;
    edtDtVencFatura->clear();
    edtVencIni->clear();
    edtVencFim->clear();
}

namespace {
// Filled by position, so the order must stay that of TTextosLista: empty list, paid ones checked,
// question, nothing to print. The question needs its %1 for the number of invoices.
const TfraFaturasContrato::TTextosLista TextosFaturas{
    u"Contrato Sem Faturas Lançadas!"_s,
    u"Foi Selecionado faturas pagas na exclusão, desmarque as que já estão pagas para poder excluir!"_s,
    u"Deseja realmente excluir as %1 fatura(s) selecionada(s)?"_s,
    u"Não Existe Faturas para serem Impressas."_s};
} // namespace

// The cancelled-contract check, the confirmation and the reload all happen in the base class,
// which comes back to MontaFaturas through recarrega.
void TfraFaturamento::tbExcluirFaturasClick() {
    excluiMarcadas(lsvFaturas, TextosFaturas);
}

void TfraFaturamento::tbImprimirFaturasClick() {
    // The name is appended to the reports folder as it stands, so the report template must be
    // stored under this accented name.
    imprimeMarcadas(lsvFaturas, TextosFaturas, u"Carnê.fr3"_s);
}

/*
 * Reverses paid invoices of one contract. The finder gives idContrato, MontaQry loads the header,
 * MontaFaturas queries the paid invoices, and MontaLSVFaturas turns them into checkable rows that
 * carry the invoice and payment keys. BtnExcluirClick collects the ticked rows, asks for
 * confirmation and a reason, and calls estorna for each one, so a failure does not stop the rest.
 * The list is rebuilt only after the last, because the loop works with pointers to its rows.
 */
#include "ufrmEstornarFaturas.h"

#include "Aplicacao.h"
#include "Conexao.h"
#include "Erros.h"
#include "Geral.h"
#include "uDM.h"
#include "ufrmLocalizaContrato.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Column numbers of LsvFaturas. Colunas comes last and so equals the number of columns, 6; a new
// column goes before it, and the header labels and widths must follow the same order.
enum Coluna { Referencia, Vencimento, DataPgto, ValorFatura, ValorPago, UsuarioBaixa, Colunas };

// A null amount gives an empty cell, so that it is not mistaken for zero.
QString moeda(const TCampo &c) {
    return c.IsNull() ? QString() : c.AsDinheiro().moeda();
}
} // namespace

// Queries and procedures share one connection, the same on which estorna opens its transaction, so
// what they do there belongs to it.
TfrmEstornarFaturas::TfrmEstornarFaturas(QWidget *parent)
    : TfrmSimples(parent), Qry(&DM->ADOConnectionVarzelonte), qryFaturas(&DM->ADOConnectionVarzelonte),
      SPEstorno(&DM->ADOConnectionVarzelonte, u"dbo.SPIfaturaEstorno"_s),
      SPDPagamentoCompleto(&DM->ADOConnectionVarzelonte, u"SPDfinPagamento"_s) {
    setObjectName(u"frmEstornarFaturas"_s);
    setWindowTitle(u"Estornar Faturas"_s);
    Qry.setNome(u"Qry"_s);
    qryFaturas.setNome(u"qryFaturas"_s);

    auto *grp = new QGroupBox(u"Dados do Contrato"_s, this);
    grp->setObjectName(u"grpContrato"_s);
    auto *g = new QGridLayout(grp);
    auto valor = [grp](const char *nome) {
        auto *l = new QLabel(grp);
        l->setObjectName(QString::fromLatin1(nome));
        // Plain text keeps a name that contains markup characters from being rendered as rich
        // text.
        l->setTextFormat(Qt::PlainText);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    lblContrato = valor("lblContrato");
    lblAssociado = valor("lblAssociado");
    lblAdesao = valor("lblAdesao");
    g->addWidget(new QLabel(u"Contrato"_s, grp), 0, 0);
    g->addWidget(new QLabel(u"Associado"_s, grp), 0, 1);
    g->addWidget(new QLabel(u"Adesão"_s, grp), 0, 2);
    g->addWidget(lblContrato, 1, 0);
    g->addWidget(lblAssociado, 1, 1);
    g->addWidget(lblAdesao, 1, 2);
    g->setColumnStretch(1, 1);

    LsvFaturas = new QTreeWidget(this);
    LsvFaturas->setObjectName(u"LsvFaturas"_s);
    LsvFaturas->setRootIsDecorated(false);
    LsvFaturas->setUniformRowHeights(true);
    LsvFaturas->setSelectionBehavior(QAbstractItemView::SelectRows);
    LsvFaturas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LsvFaturas->setHeaderLabels({u"Referência"_s, u"Vencimento"_s, u"Data Pgto"_s, u"Valor Fatura"_s,
                                 u"Valor Pago"_s, u"Usuario Baixa"_s});
    const int larguras[Colunas] = {110, 90, 120, 100, 100, 200};
    for (int c = 0; c < Colunas; ++c)
        LsvFaturas->setColumnWidth(c, larguras[c]);
    LsvFaturas->headerItem()->setTextAlignment(ValorFatura, Qt::AlignRight | Qt::AlignVCenter);
    LsvFaturas->headerItem()->setTextAlignment(ValorPago, Qt::AlignRight | Qt::AlignVCenter);
    // The list's focus events reach eventFilter through this, without a subclass of the tree.
    LsvFaturas->installEventFilter(this);

    ChbMarcaDesmarcaTodos = new QCheckBox(u"&Marcar / Desmarcar todos"_s, this);
    ChbMarcaDesmarcaTodos->setObjectName(u"ChbMarcaDesmarcaTodos"_s);
    mmoEstorno = new QPlainTextEdit(this);
    mmoEstorno->setObjectName(u"mmoEstorno"_s);
    mmoEstorno->setPlaceholderText(u"Comente aqui o motivo do estorno..."_s);
    // Tab moves on to the next control instead of putting a tab character in the reason.
    mmoEstorno->setTabChangesFocus(true);
    mmoEstorno->setMaximumHeight(90);
    LblQtCaracteres = new QLabel(this);
    LblQtCaracteres->setObjectName(u"LblQtCaracteres"_s);
    BtnExcluir = new QPushButton(u"&Estornar"_s, this);
    BtnExcluir->setObjectName(u"BtnExcluir"_s);
    BtnOutroContrato = new QPushButton(u"Outro &Contrato"_s, this);
    BtnOutroContrato->setObjectName(u"BtnOutroContrato"_s);
    for (QPushButton *b : {BtnExcluir, BtnOutroContrato})
        b->setAutoDefault(false);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(grp);
    lay->addWidget(new QLabel(u"Abaixo estão listadas as Faturas deste contrato:"_s, this));
    lay->addWidget(LsvFaturas, 1);
    lay->addWidget(ChbMarcaDesmarcaTodos);
    auto *lblMotivo = new QLabel(u"Motivo do estorno:"_s, this);
    lblMotivo->setBuddy(mmoEstorno);
    lay->addWidget(lblMotivo);
    lay->addWidget(mmoEstorno);
    auto *baixo = new QHBoxLayout;
    baixo->addWidget(LblQtCaracteres, 1);
    baixo->addWidget(BtnOutroContrato);
    baixo->addWidget(BtnExcluir);
    lay->addLayout(baixo);

    // Connected to clicked, which setChecked does not emit, so clearing the box from code leaves
    // the rows alone.
    connect(ChbMarcaDesmarcaTodos, &QCheckBox::clicked, this,
            [this] { Guard([this] { ChbMarcaDesmarcaTodosClick(); }); });
    connect(mmoEstorno, &QPlainTextEdit::textChanged, this,
            [this] { Guard([this] { mmoEstornoChange(); }); });
    connect(BtnExcluir, &QPushButton::clicked, this, [this] { Guard([this] { BtnExcluirClick(); }); });
    connect(BtnOutroContrato, &QPushButton::clicked, this,
            [this] { Guard([this] { BtnOutroContratoClick(); }); });
    // Shows the counter at zero before anything is typed.
    mmoEstornoChange();
    resize(820, 560);
}

TfrmEstornarFaturas::~TfrmEstornarFaturas() = default;

// The zero timer runs the finder from the event loop, after this method has returned. With this
// form as its context, the call is dropped if the form is destroyed first.
void TfrmEstornarFaturas::FormShow() {
    TfrmSimples::FormShow();
    if (QMdiSubWindow *s = subJanela())
        s->move(0, 0);
    // The finder opens once the window is on screen.
    QTimer::singleShot(0, this, [this] { Guard([this] { BtnOutroContratoClick(); }); });
}

bool TfrmEstornarFaturas::eventFilter(QObject *obj, QEvent *e) {
    // Entering the list from another control, not the window coming back after a message box.
    if (obj == LsvFaturas && e->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(e)->reason() != Qt::ActiveWindowFocusReason)
        Guard([this] { LsvFaturasEnter(); });
    // The event is passed on after LsvFaturasEnter, so the list still handles its own focus.
    return TfrmSimples::eventFilter(obj, e);
}

// ---- Contract and invoices

void TfrmEstornarFaturas::BtnOutroContratoClick() {
    TfrmLocalizaContrato frm;
    // idContrato changes only on an accepted choice with a positive key. The three calls keep this
    // order because MontaLSVFaturas reads the rows that MontaFaturas has opened.
    if (frm.ShowModal() == ModalResult::mrOk && frm.idContrato() > 0) {
        idContrato = frm.idContrato();
        MontaQry();
        MontaFaturas();
        MontaLSVFaturas();
        return;
    }
    // Cancelled: the header empties, the rows of the previous contract stay.
    Qry.Close();
    qryFaturas.Close();
    mostraCabecalho();
}

// Reloads the header alone; the invoice rows are not touched, which lets the reversal loop call it
// between two rows.
void TfrmEstornarFaturas::MontaQry() {
    Qry.Close();
    Qry.limpaParametros();
    Qry.setSQL(u"SELECT idContrato, nmCliente, dtCadastro FROM contrato WHERE idContrato = :idContrato"_s);
    Qry.setParam(u"idContrato"_s, idContrato);
    Geral->AbreConexao(Qry);
    mostraCabecalho();
}

// Works for a closed query as well: Active is tested before IsEmpty, and the labels are emptied
// when there is no contract to show.
void TfrmEstornarFaturas::mostraCabecalho() {
    const bool tem = Qry.Active() && !Qry.IsEmpty();
    lblContrato->setText(tem ? Qry.FieldByName(u"idContrato"_s).AsString() : QString());
    lblAssociado->setText(tem ? Qry.FieldByName(u"nmCliente"_s).AsString().trimmed() : QString());
    lblAdesao->setText(tem ? Qry.FieldByName(u"dtCadastro"_s).AsDate().toString(u"dd/MM/yyyy"_s) : QString());
}

void TfrmEstornarFaturas::MontaFaturas() {
    // A settling user the user view does not know still lists the invoice: a paid invoice must
    // always be reversible. One payment per invoice, even if a link was stored twice.
    qryFaturas.Close();
    qryFaturas.limpaParametros();
    // The payment comes from a subquery rather than a join, so the invoice stays on one row: with
    // links to payments 40 and 52 it appears once, with 52. Only invoices that are paid and not
    // flagged as deleted are read.
    qryFaturas.setSQL(
        u"SELECT F.idFatura, F.cdReferencia, F.dtVencimento, F.dtPago, F.vlFatura, F.vlPago, U.nmUsuario, "
        "(SELECT MAX(P.idPagamento) FROM finFaturaPagamento P WHERE P.idFatura = F.idFatura) AS idPagamento "
        "FROM fatura F LEFT JOIN dbCorporativo.vwUsuario U ON U.idUsuario = F.idUsuarioBaixa "
        "WHERE F.idContrato = :idContrato AND F.flDeletado = 0 AND F.dtPago IS NOT NULL "
        "ORDER BY F.dtVencimento, F.idFatura"_s);
    qryFaturas.setParam(u"idContrato"_s, idContrato);
    Geral->AbreConexao(qryFaturas);
}

// Clearing deletes the row objects, so no pointer to an old row may be used after this call.
void TfrmEstornarFaturas::MontaLSVFaturas() {
    LsvFaturas->clear();
    {
        const QSignalBlocker bloqueio(ChbMarcaDesmarcaTodos);
        // The new rows start unticked, so the box that marks them all must start unticked too.
        ChbMarcaDesmarcaTodos->setChecked(false);
    }
    QList<QTreeWidgetItem *> itens;
    for (qryFaturas.First(); !qryFaturas.Eof(); qryFaturas.Next()) {
        auto f = [this](const char *nome) { return qryFaturas.FieldByName(QString::fromLatin1(nome)); };
        auto *item = new QTreeWidgetItem;
        item->setText(Referencia, f("cdReferencia").AsString().trimmed());
        item->setText(Vencimento, f("dtVencimento").AsDate().toString(u"dd/MM/yyyy"_s));
        item->setText(DataPgto, f("dtPago").AsDateTime().toString(u"dd/MM/yyyy HH:mm"_s));
        item->setText(ValorFatura, moeda(f("vlFatura")));
        item->setText(ValorPago, moeda(f("vlPago")));
        item->setText(UsuarioBaixa, f("nmUsuario").AsString().trimmed());
        item->setTextAlignment(ValorFatura, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(ValorPago, Qt::AlignRight | Qt::AlignVCenter);
        // The keys travel with the row, so a reversal depends on what the user ticked and not on
        // the current position of qryFaturas. PapelPagamento is kept as text and turned into a
        // 64-bit number in estorna.
        item->setData(0, PapelFatura, f("idFatura").AsInteger());
        item->setData(0, PapelPagamento, f("idPagamento").AsString().trimmed());
        // The flags leave out editing; the user can select the row and tick it, nothing else.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setToolTip(0, u"Fatura %1"_s.arg(f("idFatura").AsInteger()));
        itens << item;
    }
    LsvFaturas->addTopLevelItems(itens);
}

// Makes the first row current, so the keyboard has a place to start; an empty list is left alone.
void TfrmEstornarFaturas::LsvFaturasEnter() {
    if (LsvFaturas->topLevelItemCount() > 0)
        LsvFaturas->setCurrentItem(LsvFaturas->topLevelItem(0));
}

// Sets the rows one way only: ticking or clearing single rows does not change the box.
void TfrmEstornarFaturas::ChbMarcaDesmarcaTodosClick() {
    const Qt::CheckState estado = ChbMarcaDesmarcaTodos->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < LsvFaturas->topLevelItemCount(); ++i)
        LsvFaturas->topLevelItem(i)->setCheckState(0, estado);
}

// Cuts the reason at TamanhoMotivo and updates the counter. A text five characters too long loses
// its last five, and the label then shows the limit itself, because the size is read again after
// the cut.
void TfrmEstornarFaturas::mmoEstornoChange() {
    const QString texto = mmoEstorno->toPlainText();
    if (texto.size() > TamanhoMotivo) {
        // Without the blocker, setPlainText would emit textChanged and enter this method again
        // from within itself.
        const QSignalBlocker bloqueio(mmoEstorno);
        mmoEstorno->setPlainText(texto.left(TamanhoMotivo));
        // Replacing the text puts the cursor at the start, so it is sent to the end for typing to
        // go on there.
        mmoEstorno->moveCursor(QTextCursor::End);
    }
    LblQtCaracteres->setText(
        u"Caracteres: %1 (máximo %2)"_s.arg(mmoEstorno->toPlainText().size()).arg(TamanhoMotivo));
}

// ---- Reversal

std::optional<QString> TfrmEstornarFaturas::estorna(QTreeWidgetItem *item, const QString &motivo) {
    TConexaoBD &con = DM->ADOConnectionVarzelonte;
    // The result is empty when the reversal went through and holds the error text otherwise.
    // Recording the reversal and deleting the payment share one transaction, so they are not left
    // half done.
    return Geral->GravaEmTransacaoSemAviso(con, [&] {
        // The procedure object is used again for each invoice, so the values of the previous one
        // are removed first.
        SPEstorno.limpaValores();
        SPEstorno.set(u"@dtEstorno"_s, Geral->DataServidor());
        SPEstorno.set(u"@dsComentario"_s, motivo);
        SPEstorno.set(u"@idUsuarioEstorno"_s, Geral->idUsuario);
        SPEstorno.set(u"@idFatura"_s, item->data(0, PapelFatura).toInt());
        // The settlement shown is the one undone: a different payment now is refused.
        SPEstorno.set(u"@idPagamento"_s, item->data(0, PapelPagamento).toLongLong());
        SPEstorno.ExecProc();
        // The payment the reversal undid, as the procedure found it under its lock: the list may be
        // older than another workstation's reversal and new settlement of the same invoice. The
        // procedure keeps a payment that still settles other invoices.
        TConsulta desfeito(&con, u"SELECT idPagamentoEstornado FROM estornoFatura WHERE idEstorno = :e"_s);
        // @idEstorno is filled by the procedure, so this lookup has to come after ExecProc; it
        // uses the same connection in order to see the row not yet committed.
        desfeito.setParam(u"e"_s, SPEstorno.get(u"@idEstorno"_s));
        desfeito.Open();
        // With no row or a null payment there is nothing to delete, and the reversal stands by
        // itself.
        if (!desfeito.IsEmpty() && !desfeito.FieldByName(u"idPagamentoEstornado"_s).IsNull()) {
            SPDPagamentoCompleto.limpaValores();
            SPDPagamentoCompleto.set(u"@idPagamento"_s,
                                     desfeito.FieldByName(u"idPagamentoEstornado"_s).AsInteger());
            SPDPagamentoCompleto.ExecProc();
        }
    });
}

// Runs the whole reversal: the ticked rows, the confirmation, the reason, one attempt for each
// row, a single summary and then the reload. Leaving at any of the first three steps changes
// nothing in the database.
void TfrmEstornarFaturas::BtnExcluirClick() {
    QList<QTreeWidgetItem *> marcadas;
    for (int i = 0; i < LsvFaturas->topLevelItemCount(); ++i)
        if (LsvFaturas->topLevelItem(i)->checkState(0) == Qt::Checked)
            marcadas << LsvFaturas->topLevelItem(i);
    // Tested before the question, so the user is not asked to confirm an empty selection.
    if (marcadas.isEmpty()) {
        Geral->MSG_OK(u"Marque pelo menos uma fatura para Estornar!"_s, true);
        LsvFaturas->setFocus();
        return;
    }
    if (Geral->MSG_SIM_NAO(u"Deseja realmente Estornar?"_s) != Resultado::Sim)
        return;
    // Read once, so the invoices of this run all get the same reason.
    const QString motivo = mmoEstorno->toPlainText();
    if (motivo.size() < MinimoMotivo) {
        // The text spells out 20 while the test reads MinimoMotivo, so the two have to be changed
        // together.
        Geral->MSG_OK(u"O motivo do estorno deve ser digitado com pelo menos 20 caracteres!"_s, true);
        mmoEstorno->setFocus();
        return;
    }
    // Each invoice in a transaction of its own; what failed is told once, with the count, after all.
    int estornadas = 0;
    QStringList falhas;
    for (QTreeWidgetItem *item : std::as_const(marcadas)) {
        // A failure adds a line with the invoice's reference and error, and the loop goes on. With
        // three rows ticked and one refused, estornadas ends at 2 and falhas holds 1 entry.
        if (const std::optional<QString> falha = estorna(item, motivo))
            falhas << u"Fatura %1: %2"_s.arg(item->text(Referencia), *falha);
        else
            ++estornadas;
        MontaQry();
    }
    if (falhas.isEmpty())
        Geral->MSG_OK(u"Estorno de Parcelas Realizadas com Sucesso."_s);
    else
        Geral->MSG_OK(u"Estorno concluído com falhas: %1 fatura(s) estornada(s) e %2 não estornada(s).\n\n"_s
                              .arg(estornadas)
                              .arg(falhas.size()) +
                          falhas.join(u"\n"_s),
                      true);
    // Comes after the loop and the message because it deletes the rows that marcadas points to. It
    // runs after failures as well, so the list shows what the database now holds.
    MontaFaturas();
    MontaLSVFaturas();
}

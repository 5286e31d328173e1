/*
 * Lists the contracts due for the yearly adjustment and applies a percentage to their instalments.
 * Listar turns the anniversary month into its last day, reads the contracts into mdlContrato and
 * keeps the filter used in m_listado. Delete takes single rows off that list. Atualizar checks the
 * inputs and hands the rate, the starting month, the kept filter and the remaining contracts to
 * Reajustes::TReajusteAnual within one transaction. After success or failure the list is read
 * again, so each run starts from a fresh listing.
 */
#include "ufrmReajustesParcelas.h"

#include "Aplicacao.h"
#include "Conexao.h"
#include "FloatEdt.h"
#include "Geral.h"
#include "ModeloReajuste.h"
#include "Reajustes.h"
#include "uDM.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The busy cursor while a run writes, restored however it ends.
struct TCursorEspera {
    TCursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursorEspera() { QApplication::restoreOverrideCursor(); }
    // Override cursors form a stack: a copy would restore once more than was set.
    TCursorEspera(const TCursorEspera &) = delete;
    TCursorEspera &operator=(const TCursorEspera &) = delete;
};

} // namespace

TfrmReajustesParcelas::TfrmReajustesParcelas(QWidget *parent)
    : TfrmSimples(parent), qryDados(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmReajustesParcelas"_s);
    setWindowTitle(u"REAJUSTE ANUAL DAS PARCELAS"_s);
    // setWindowFlags replaces the whole set, so each wanted title bar button has to be named.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    edtAliquota = new TFloatEdt(this);
    edtAliquota->setObjectName(u"edtAliquota"_s);
    edtAliquota->setFixedWidth(110);

    rgStatus = new QGroupBox(u"Contratos"_s, this);
    rgStatus->setObjectName(u"rgStatus"_s);
    grpStatus = new QButtonGroup(rgStatus);
    auto *layStatus = new QHBoxLayout(rgStatus);
    const QString status[] = {u"Ativos"_s, u"Cancelados"_s, u"Todos"_s};
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(status[i], rgStatus);
        r->setObjectName(u"rbStatus%1"_s.arg(i));
        grpStatus->addButton(r, i);
        layStatus->addWidget(r);
    }
    grpStatus->button(0)->setChecked(true);

    clbTipoContrato = new QListWidget(this);
    clbTipoContrato->setObjectName(u"clbTipoContrato"_s);
    clbTipoContrato->setMaximumHeight(90);

    auto mesAno = [this](const char *nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        // Admits digits only but not just real months: "13" can be typed, and judging it is left
        // to PrimeiroDia.
        e->setInputMask(u"99/9999;_"_s);
        e->setFixedWidth(90);
        return e;
    };
    edtAniversario = mesAno("edtAniversario");
    edtReferencia = mesAno("edtReferencia");

    btnListar = new QPushButton(u"Listar"_s, this);
    btnListar->setObjectName(u"btnListar"_s);
    btnAtualizar = new QPushButton(u"Atualizar"_s, this);
    btnAtualizar->setObjectName(u"btnAtualizar"_s);
    btnAtualizar->setEnabled(false);

    mdlContrato = new TModeloReajuste(&DM->ADOConnectionVarzelonte, this);
    lsvContrato = new QTreeView(this);
    lsvContrato->setObjectName(u"lsvContrato"_s);
    lsvContrato->setModel(mdlContrato);
    lsvContrato->setRootIsDecorated(false);
    lsvContrato->setItemsExpandable(false);
    // One height for every row: the view never measures the rows it does not draw.
    lsvContrato->setUniformRowHeights(true);
    lsvContrato->setSelectionMode(QAbstractItemView::SingleSelection);
    lsvContrato->setSelectionBehavior(QAbstractItemView::SelectRows);
    lsvContrato->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lsvContrato->setAlternatingRowColors(true);
    // Indexed by the model's column constants, so the widths must follow their order, and a
    // further column up to colPaga needs a width here.
    const int larguras[] = {70, 260, 90, 190, 80};
    for (int c = TModeloReajuste::colNumero; c <= TModeloReajuste::colPaga; ++c)
        lsvContrato->setColumnWidth(c, larguras[c]);
    lsvContrato->setToolTip(
        u"Pressione a tecla Delete\n Contrato Selecionado Será removido da Lista de Atualização"_s);

    auto rotulo = [this](const QString &t, QWidget *buddy) {
        auto *l = new QLabel(t, this);
        l->setBuddy(buddy);
        return l;
    };
    auto *filtros = new QGridLayout;
    filtros->addWidget(rotulo(u"Aliquota(%)"_s, edtAliquota), 0, 0);
    filtros->addWidget(edtAliquota, 1, 0);
    filtros->addWidget(rotulo(u"Aniversário Em:"_s, edtAniversario), 2, 0);
    filtros->addWidget(edtAniversario, 3, 0);
    filtros->addWidget(rotulo(u"A Partir da Referência"_s, edtReferencia), 4, 0);
    filtros->addWidget(edtReferencia, 5, 0);
    filtros->addWidget(rgStatus, 0, 1, 2, 1);
    filtros->addWidget(rotulo(u"Tipo Contrato"_s, clbTipoContrato), 2, 1);
    filtros->addWidget(clbTipoContrato, 3, 1, 3, 1);
    auto *botoes = new QVBoxLayout;
    botoes->addWidget(btnListar);
    botoes->addWidget(btnAtualizar);
    botoes->addStretch(1);
    filtros->addLayout(botoes, 0, 2, 6, 1);
    filtros->setColumnStretch(1, 1);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(filtros);
    lay->addWidget(lsvContrato, 1);
    resize(760, 520);

    connect(btnListar, &QPushButton::clicked, this, [this] { Guard([this] { btnListarClick(); }); });
    connect(btnAtualizar, &QPushButton::clicked, this, [this] { Guard([this] { btnAtualizarClick(); }); });
    // A scroll brings rows into sight; so does a change of the scroll's range: a row removed (the one
    // below the last in sight moves up) or a taller list.
    const auto contaNaTela = [this] { Guard([this] { ContaLinhasNaTela(); }); };
    connect(lsvContrato->verticalScrollBar(), &QScrollBar::valueChanged, this, contaNaTela);
    connect(lsvContrato->verticalScrollBar(), &QScrollBar::rangeChanged, this, contaNaTela);
}

TfrmReajustesParcelas::~TfrmReajustesParcelas() = default;

void TfrmReajustesParcelas::FormShow() {
    TfrmSimples::FormShow();
    MontaTiposContrato();
    const QDate login = Geral->dtServidor.date();
    // On 31 March addMonths(-1) lands on the last day of February, so the fields still show months
    // 02 and 03.
    edtAniversario->setText(login.addMonths(-1).toString(u"MM/yyyy"_s));
    edtReferencia->setText(login.toString(u"MM/yyyy"_s));
    edtAliquota->setFocus();
}

void TfrmReajustesParcelas::MontaTiposContrato() {
    // qryDados also serves MontaContratos, so both methods close it and set their own SQL before
    // use.
    qryDados.Close();
    qryDados.setSQL(u"SELECT idTipoContrato, nmTipoContrato FROM TipoContrato ORDER BY nmTipoContrato"_s);
    Geral->MontaClb(u"idTipoContrato"_s, u"nmTipoContrato"_s, clbTipoContrato, qryDados);
}

QDate TfrmReajustesParcelas::PrimeiroDia(const QLineEdit *edt) {
    // "03/2024" is checked as "01/03/2024". Text that is no date gives a null QDate, which callers
    // detect with isValid().
    const QString texto = u"01/"_s + edt->text();
    return Geral->VerificaData(texto, true) ? Geral->TextoParaData(texto) : QDate();
}

// ---- Listing

void TfrmReajustesParcelas::btnListarClick() {
    const QDate inicio = PrimeiroDia(edtAniversario);
    // Leaves before dtFinal and the list change, so an earlier listing stays as it was.
    if (!inicio.isValid()) {
        Geral->MSG_OK(u"Informe uma data Válida!"_s, true);
        edtAniversario->setFocus();
        return;
    }
    idTipoContrato = Geral->ChavesClb(clbTipoContrato);
    // Going one month forward and one day back finds the last day whatever the month's length: 1
    // February becomes 1 March, then 28 or 29 February.
    dtFinal = inicio.addMonths(1).addDays(-1).toString(u"yyyy-MM-dd"_s);
    MontaContratos();
    // Delete can still empty the list after this, which is why btnAtualizarClick tests the row
    // count again.
    btnAtualizar->setEnabled(mdlContrato->rowCount() > 0);
}

void TfrmReajustesParcelas::MontaContratos() {
    Reajustes::TFiltroReajuste f;
    f.dtFinal = QDate::fromString(dtFinal, u"yyyy-MM-dd"_s);
    f.status = grpStatus->checkedId();
    // "1, 4" gives the types 1 and 4. With nothing ticked the list must stay empty; without
    // SkipEmptyParts the empty text would add a type 0.
    for (const QString &k : idTipoContrato.split(u", "_s, Qt::SkipEmptyParts))
        f.tipos << k.toInt();

    // Emptied before the query opens: if opening fails, no rows of an older filter remain beside
    // the new m_listado.
    mdlContrato->limpa();
    m_listado = f;
    qryDados.Close();
    qryDados.limpaParametros();
    qryDados.setSQL(Reajustes::sqlContratos(qryDados.Connection()->postgresql()));
    const QVariantHash p = Reajustes::parametros(f);
    for (auto it = p.begin(); it != p.end(); ++it)
        qryDados.setParam(it.key(), it.value());
    {
        // Lives only while the query opens, on the same connection, and is destroyed at the
        // closing brace before the rows are loaded.
        const Reajustes::TListaSemPlanoGuardado semPlano(*qryDados.Connection());
        Geral->AbreConexao(qryDados);
    }
    mdlContrato->carrega(qryDados, f.dtFinal);
    qryDados.Close();
    // Called directly because a list that fits without scrolling may change neither the value nor
    // the range of the scroll bar.
    ContaLinhasNaTela();
}

void TfrmReajustesParcelas::ContaLinhasNaTela() {
    const QModelIndex primeira = lsvContrato->indexAt(QPoint(0, 0));
    if (!primeira.isValid())
        return;
    // When the rows end above the bottom edge there is no index there, and the last row is used:
    // five rows in a tall view give conta(0, 4).
    const QModelIndex ultima = lsvContrato->indexAt(QPoint(0, lsvContrato->viewport()->height() - 1));
    mdlContrato->conta(primeira.row(), ultima.isValid() ? ultima.row() : mdlContrato->rowCount() - 1);
}

void TfrmReajustesParcelas::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
    // The list sees keys only while it has the focus, so Delete in an edit field still deletes
    // text.
    if (QApplication::focusWidget() == lsvContrato)
        lsvContratoKeyDown(tecla, tratada);
    if (!tratada)
        TfrmSimples::FormKeyDown(tecla, tratada);
}

void TfrmReajustesParcelas::lsvContratoKeyDown(QKeyEvent *tecla, bool &tratada) {
    if (tecla->key() != Qt::Key_Delete)
        return;
    tratada = true;
    const QModelIndex atual = lsvContrato->currentIndex();
    // A current row need not be selected, so both are required. Only the list loses the row; the
    // contract itself is not written to, it is just left out of the run.
    if (atual.isValid() && lsvContrato->selectionModel()->isSelected(atual))
        mdlContrato->remove(atual.row());
}

// ---- Applying

void TfrmReajustesParcelas::btnAtualizarClick() {
    auto recusa = [](const QString &mensagem, QWidget *foco) {
        Geral->MSG_OK(mensagem, true);
        foco->setFocus();
    };
    // The money type serves as a two-decimal percentage: 5.25% gives 525, and the upper limit of
    // 100 * 100 is 100%.
    const qint64 centesimos = edtAliquota->Dinheiro().emCentavos();
    if (centesimos <= 0)
        return recusa(u"Informe o Valor do percentual de Atualização!"_s, edtAliquota);
    if (centesimos > 100 * 100)
        return recusa(u"O percentual de atualização não pode passar de 100%. Verifique o valor informado."_s,
                      edtAliquota);
    if (mdlContrato->rowCount() == 0)
        return recusa(u"Não existe Contratos para Atualizar!"_s, lsvContrato);
    if (!PrimeiroDia(edtReferencia).isValid())
        return recusa(u"Informe a partir de que Referência irá ser atualizados as Parcelas!"_s,
                      edtReferencia);
    // Disabled before the run so that a second click cannot apply the percentage again to the same
    // list; a new listing decides whether it is enabled.
    btnAtualizar->setEnabled(false);
    AtualizaParcelas();
}

void TfrmReajustesParcelas::AtualizaParcelas() {
    Reajustes::TRodadaReajuste rodada;
    rodada.idUsuario = Geral->idUsuario;
    rodada.centesimos = edtAliquota->Dinheiro().emCentavos();
    rodada.dtVencimento = PrimeiroDia(edtReferencia);
    // What the list was read with, whatever the filters show now.
    rodada.filtro = m_listado;
    // Taken from the model, so rows removed with Delete are not part of the run.
    const QVector<int> contratos = mdlContrato->contratos();

    TConexaoBD &con = DM->ADOConnectionVarzelonte;
    if (!Geral->GravaEmTransacao(
            con,
            [&] {
                // Declared inside the transaction's lambda, so the normal cursor is back before
                // either result message appears.
                const TCursorEspera espera;
                // Built on the connection that carries the transaction, so its writes are kept or
                // undone together.
                Reajustes::TReajusteAnual(&con).aplica(rodada, contratos);
            },
            [](const Exception &e) { Geral->MSG_OK(u"Finalização com ERRO.\n"_s + e.Message(), true); })) {
        // Another workstation may have adjusted some of them meanwhile: the list shows what is due now,
        // and "Atualizar" waits for the user to list again.
        btnListarClick();
        // Must follow the listing, which enables the button again when it finds rows.
        btnAtualizar->setEnabled(false);
        return;
    }
    Geral->MSG_OK(u"Contratos Atualizados com Sucesso"_s);
    // Uses the filters now on screen, which may differ from the m_listado of the run just
    // finished.
    btnListarClick();
}

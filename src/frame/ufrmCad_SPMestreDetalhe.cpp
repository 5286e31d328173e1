/*
 * Runs a registration window whose data page is split into inner tabs, fixed ones for the record's
 * own inputs and detail ones after them. The toolbar handlers switch pages through MostraPagina,
 * which runs tbsDadosShow, and that reads the current operation to choose the layout and to clear
 * or fill the inputs. Detail tabs are hidden during an insert or update and return on save, cancel
 * or delete.
 */
#include "ufrmCad_SPMestreDetalhe.h"

#include "Erros.h"
#include "Geral.h"
#include "ModeloConsulta.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmCad_SPMestreDetalhe::TfrmCad_SPMestreDetalhe(QWidget *parent) : TfrmCadSPBase(parent) {
    BtnLocaliza->setText(u"Pesquisar"_s);
    auto *lay = new QVBoxLayout(tbsDados);
    lay->setContentsMargins(2, 2, 2, 2);
    pgcDados = new QTabWidget(tbsDados);
    pgcDados->setObjectName(u"pgcDados"_s);
    pgcDados->setTabPosition(QTabWidget::South);
    pgcDados->setStyleSheet(u"QTabBar::tab { width: 100px; }"_s);
    lay->addWidget(pgcDados);
    tbsPrincipal = new QWidget;
    tbsPrincipal->setObjectName(u"tbsPrincipal"_s);
    pgcDados->addTab(tbsPrincipal, u"Principal"_s);
    // Virtual calls do not reach a derived class during construction, so a registration's own
    // FormCreate override does not run from here.
    TfrmCad_SPMestreDetalhe::FormCreate();
}

TfrmCad_SPMestreDetalhe::~TfrmCad_SPMestreDetalhe() = default;

void TfrmCad_SPMestreDetalhe::FormCreate() {
    TfrmCadSPBase::FormCreate();
    QtdAbasFixas = 1;
}

void TfrmCad_SPMestreDetalhe::SetVisible() {
    DTS->LimpaColunas();
}

bool TfrmCad_SPMestreDetalhe::PaginaDetalheAtiva() const {
    // With QtdAbasFixas at 2, indexes 0 and 1 are fixed and 2 is the first detail page.
    return pgcDados->currentIndex() >= QtdAbasFixas;
}

void TfrmCad_SPMestreDetalhe::LayoutEdicao() {
    for (int k = 0; k < pgcDados->count(); ++k) {
        if (k < QtdAbasFixas)
            pgcDados->widget(k)->setEnabled(true);
        else
            pgcDados->setTabVisible(k, false);
    }
}

void TfrmCad_SPMestreDetalhe::LayoutNavegacao() {
    for (int k = 0; k < pgcDados->count(); ++k) {
        if (k < QtdAbasFixas)
            pgcDados->widget(k)->setEnabled(false);
        else
            pgcDados->setTabVisible(k, true);
    }
}

void TfrmCad_SPMestreDetalhe::FormShow() {
    TfrmCad::FormShow();
    if (Tag() != 0)
        Consulta = !Geral->Permitido(Tag());
    else
        Geral->DesabilitaOperacoes(this);
    NaoInclui = !Geral->Permitido(TagInclui);
    NaoAltera = !Geral->Permitido(TagAltera);
    NaoExclui = !Geral->Permitido(TagExclui);
    // User id 0 gets all three operations whatever Permitido answered, so this must follow the
    // three assignments above; Consulta is not touched.
    if (Geral->idUsuario == 0) {
        NaoInclui = false;
        NaoAltera = false;
        NaoExclui = false;
    }
    MostraLista();
    pgcDados->setCurrentIndex(0);
    MontaQry(false);
    Geral->AbreConexao(QRY);
    DTS->atualiza();
    SetVisible();
    RetornaDados();
    posicionaNoInicio();
    AplicaModoLocalizacao();
}

void TfrmCad_SPMestreDetalhe::tbsDadosShow() {
    // An update keeps the fixed page the user was on; a detail page is left because its tab is
    // about to be hidden.
    if (GetOp() != TOperacao::u || PaginaDetalheAtiva())
        pgcDados->setCurrentIndex(0);
    switch (GetOp()) {
    case TOperacao::i:
        LayoutEdicao();
        Limpa();
        break;
    case TOperacao::u:
        LayoutEdicao();
        SetFields();
        // Taken only after SetFields, otherwise the snapshot would hold the inputs' previous
        // contents and an untouched record would look changed.
        GuardaValoresAoAbrir();
        break;
    default:
        LayoutNavegacao();
        SetFields();
        break;
    }
    if (pgcDados->currentIndex() == 0 && pgcDados->widget(0)->isEnabled())
        Foco();
}

void TfrmCad_SPMestreDetalhe::dbgDblClick() {
    if (!TemRegistros())
        return;
    if (Secundaria) {
        btnOKClick();
        return;
    }
    MostraPagina(tbsDados);
    pgcDados->setCurrentIndex(0);
}

void TfrmCad_SPMestreDetalhe::tbtIncluiClick() {
    TfrmCad::tbtIncluiClick();
    if (NaoInclui)
        return;
    if (!PaginaAtiva(tbsDados)) {
        pgcDados->setCurrentIndex(0);
        LayoutEdicao();
    }
    MostraPagina(tbsDados);
}

void TfrmCad_SPMestreDetalhe::tbtAlteraClick() {
    if (!TemRegistros()) {
        Geral->MSG_OK(u"Nenhum registro selecionado!"_s);
        return;
    }
    TfrmCad::tbtAlteraClick();
    // The stored record is read only when changing is permitted, and before the page shows,
    // because SetFields fills the inputs from it.
    if (NaoAltera || !LeRegistroGravado())
        return;
    MostraPagina(tbsDados);
}

void TfrmCad_SPMestreDetalhe::tbtCancelaClick() {
    TfrmCad::tbtCancelaClick();
    MostraPagina(tbsLista);
    // Showing the list does not run tbsDadosShow, so the detail tabs are restored here.
    LayoutNavegacao();
}

void TfrmCad_SPMestreDetalhe::tbtGravaClick() {
    if (!GravaOuMantem())
        return;
    SetOp(TOperacao::b);
    // The page is selected without its show handler, hence the explicit tab and layout calls
    // below.
    SelecionaPagina(tbsDados);
    pgcDados->setCurrentIndex(0);
    LayoutNavegacao();
    TfrmCad::tbtGravaClick();
    RecarregaAposGravar();
    if (Secundaria)
        btnOKClick();
}

void TfrmCad_SPMestreDetalhe::tbtExcluiClick() {
    if (!ComecaExclusao())
        return;
    // The record is on screen before ExcluiConfirmado asks about it.
    if (PaginaAtiva(tbsDados)) {
        tbsDadosShow();
    } else {
        pgcDados->setCurrentIndex(0);
        MostraPagina(tbsDados);
    }
    if (ExcluiConfirmado())
        ReabreLista(false);
    Operacao(TOperacao::b);
    MostraPagina(tbsLista);
    pgcDados->setCurrentIndex(0);
    LayoutNavegacao();
}

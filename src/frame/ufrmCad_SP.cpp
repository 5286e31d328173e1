/*
 * Drives the toolbar and the list and data pages of a registration. Insert and change first let
 * the inherited window handle the click, then show the data page, where tbsDadosShow empties or
 * fills the inputs according to the state. Saving and deleting end with the list query read again.
 */
#include "ufrmCad_SP.h"

#include "Erros.h"
#include "Geral.h"
#include "ModeloConsulta.h"

#include <QTabWidget>

using namespace Qt::StringLiterals;

TfrmCad_SP::TfrmCad_SP(QWidget *parent) : TfrmCadSPBase(parent) {}

TfrmCad_SP::~TfrmCad_SP() = default;

void TfrmCad_SP::FormShow() {
    TfrmCad::FormShow();
    if (Tag() != 0)
        Consulta = !Geral->Permitido(Tag());
    else
        NaoInclui = false;
    NaoAltera = false;
    NaoExclui = false;
    if (Geral->idUsuario == 0) {
        NaoInclui = false;
        NaoAltera = false;
        NaoExclui = false;
    }
    MostraLista();
    MontaQry(false);
    Geral->AbreConexao(QRY);
    DTS->atualiza();
    RetornaDados();
    SetVisible();
    posicionaNoInicio();
    AplicaModoLocalizacao();
}

void TfrmCad_SP::tbsDadosShow() {
    switch (GetOp()) {
    case TOperacao::i:
        tbsDados->setEnabled(true);
        Limpa();
        break;
    case TOperacao::u:
        tbsDados->setEnabled(true);
        SetFields();
        // Must follow SetFields: it records what the untouched form would send, which the save
        // later compares with the edited form.
        GuardaValoresAoAbrir();
        break;
    default:
        tbsDados->setEnabled(false);
        SetFields();
        break;
    }
    if (tbsDados->isEnabled())
        Foco();
}

void TfrmCad_SP::dbgDblClick() {
    if (!TemRegistros())
        return;
    if (Secundaria)
        btnOKClick();
    else
        MostraPagina(tbsDados);
}

void TfrmCad_SP::tbtIncluiClick() {
    TfrmCad::tbtIncluiClick();
    if (!NaoInclui)
        MostraPagina(tbsDados);
}

void TfrmCad_SP::tbtAlteraClick() {
    // Without a current row the key held is one the user is not looking at.
    if (!TemRegistros()) {
        Geral->MSG_OK(u"Nenhum registro selecionado!"_s);
        return;
    }
    TfrmCad::tbtAlteraClick();
    // The row is read afresh, so that editing starts from the stored values and their version.
    if (!NaoAltera && LeRegistroGravado())
        MostraPagina(tbsDados);
}

void TfrmCad_SP::tbtCancelaClick() {
    TfrmCad::tbtCancelaClick();
    tbsDados->setEnabled(false);
}

void TfrmCad_SP::tbtGravaClick() {
    // False means that nothing was saved and the user has been told, so the steps that end the
    // editing are skipped.
    if (!GravaOuMantem())
        return;
    // The procedure has run: the window is past the save whatever the reload does.
    SetOp(TOperacao::b);
    tbsDados->setEnabled(false);
    TfrmCad::tbtGravaClick();
    RecarregaAposGravar();
    if (Secundaria)
        btnOKClick();
}

void TfrmCad_SP::tbtExcluiClick() {
    if (!ComecaExclusao())
        return;
    MostraPagina(tbsDados);
    // The result is not needed: deleted, refused or declined, the window returns to the list.
    ExcluiConfirmado();
    Operacao(TOperacao::b);
    ReabreLista(false);
    MostraPagina(tbsLista);
    tbsDados->setEnabled(false);
}

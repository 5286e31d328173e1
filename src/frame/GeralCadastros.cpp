#include "GeralCadastros.h"

#include "Geral.h"
#include "ufrmCad_SPBase.h"

TGeral &TGeralCadastros::geral() {
    return static_cast<TGeral &>(*this);
}
const TGeral &TGeralCadastros::geral() const {
    return static_cast<const TGeral &>(*this);
}

int TGeralCadastros::AbreFormSP(TfrmCadSPBase &frm, bool modal, bool Consulta, int Left, int Top) {
    frm.Secundaria = true;
    frm.Consulta = Consulta;
    frm.setPosicaoModal(QPoint(Left, Top));
    if (modal)
        return frm.ShowModal();
    frm.setWindowFlags(Qt::Window);
    frm.move(Left, Top);
    frm.show();
    return -1;
}

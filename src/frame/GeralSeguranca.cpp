#include "GeralSeguranca.h"

#include "Geral.h"

TGeral &TGeralSeguranca::geral() { return static_cast<TGeral &>(*this); }
const TGeral &TGeralSeguranca::geral() const { return static_cast<const TGeral &>(*this); }

bool TGeralSeguranca::Permitido(int Tag) const {
    if (Tag == 0)
        return true;
    const QString codigo = QString::number(Tag);
    return geral().Permissoes.contains(codigo) && !geral().Negacoes.contains(codigo);
}

#include "GeralCadastros.h"

#include "Geral.h"

TGeral &TGeralCadastros::geral() { return static_cast<TGeral &>(*this); }
const TGeral &TGeralCadastros::geral() const { return static_cast<const TGeral &>(*this); }

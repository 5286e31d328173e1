#include "GeralListas.h"

#include "Geral.h"

TGeral &TGeralListas::geral() { return static_cast<TGeral &>(*this); }
const TGeral &TGeralListas::geral() const { return static_cast<const TGeral &>(*this); }

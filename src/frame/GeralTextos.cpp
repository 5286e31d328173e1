#include "GeralTextos.h"

#include "Geral.h"

TGeral &TGeralTextos::geral() { return static_cast<TGeral &>(*this); }
const TGeral &TGeralTextos::geral() const { return static_cast<const TGeral &>(*this); }

#include "GeralRelatorios.h"

#include "Geral.h"

TGeral &TGeralRelatorios::geral() { return static_cast<TGeral &>(*this); }
const TGeral &TGeralRelatorios::geral() const { return static_cast<const TGeral &>(*this); }

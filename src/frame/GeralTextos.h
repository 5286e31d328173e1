#pragma once
// Text, number, date, CPF/CNPJ helpers, amounts in words and EAN-13 bar codes: one part of the shared object's helpers (TGeral derives from it).

#include <QString>

class TGeral;

class TGeralTextos {
public:
    virtual ~TGeralTextos() = default;

protected:
    TGeral &geral();
    const TGeral &geral() const;
};

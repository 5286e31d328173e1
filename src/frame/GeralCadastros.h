#pragma once
// Opening registration windows (also as lookups): one part of the shared object's helpers (TGeral derives from it).

#include <QString>

class TGeral;

class TGeralCadastros {
public:
    virtual ~TGeralCadastros() = default;

protected:
    TGeral &geral();
    const TGeral &geral() const;
};

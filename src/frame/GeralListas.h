#pragma once
// Combo, check-list, list-view, grid and panel helpers: one part of the shared object's helpers (TGeral derives from it).

#include <QString>

class TGeral;

class TGeralListas {
public:
    virtual ~TGeralListas() = default;

protected:
    TGeral &geral();
    const TGeral &geral() const;
};

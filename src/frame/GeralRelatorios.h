#pragma once
// Report loading and spreadsheet cell writers: one part of the shared object's helpers (TGeral derives from it).

#include <QString>

class TGeral;

class TGeralRelatorios {
public:
    virtual ~TGeralRelatorios() = default;

protected:
    TGeral &geral();
    const TGeral &geral() const;
};

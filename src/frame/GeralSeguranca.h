#pragma once
// Login verification, permissions, password change and window opening: one part of the shared
// object's helpers (TGeral derives from it).

#include <QString>

class TGeral;

class TGeralSeguranca {
public:
    virtual ~TGeralSeguranca() = default;

    // The permitted-code rule: Tag 0 is unguarded; any other code is permitted when it is in
    // Permissoes and not in Negacoes (whole-entry match of its decimal text).
    bool Permitido(int Tag) const;

protected:
    TGeral &geral();
    const TGeral &geral() const;
};

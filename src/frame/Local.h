#pragma once
// This program's shared object: its identity, and the main connection re-pointed at the program
// database after every login.

#include "Geral.h"

class TLocal : public TGeral {
public:
    explicit TLocal(TServicos servicos, const TVersaoPrograma &versao = TVersaoPrograma::doExecutavel());
    void MetodosAposLogin() override;

    static TIdentidade Identidade(const TVersaoPrograma &versao);
};

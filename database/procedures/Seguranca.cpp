// Procedures of the corporate security tables.

#include "Procedimentos.h"

#include "ServidorLocal.h"

using namespace Qt::StringLiterals;

namespace Procedimentos {

// Both procedures update segUsuario by idPessoa and judge success by the row count that exec
// returns, but they report a miss differently: the first answers -1, the second raises an error.
void registraSeguranca(TServidorLocal &s) {
    s.registra({u"SPUsegUsuario_idFilial"_s,
                {inteiro("@idPessoa"), inteiro("@idFilial"), inteiro("@Retorno", TDirecao::Saida)},
                [](TContextoProc &c) {
                    const int n = c.exec(u"UPDATE dbCorporativo.segUsuario SET idFilial = :f "
                                         "WHERE idPessoa = :p"_s,
                                         {{u"f"_s, c["@idFilial"]}, {u"p"_s, c["@idPessoa"]}});
                    // An unknown @idPessoa gives n = 0 and so -1. A null one ends the same way,
                    // because in SQL nothing equals NULL.
                    c.define(u"@Retorno"_s, n == 1 ? 1 : -1);
                }});

    // The password change: callers rely on an error, not on @Retorno.
    s.registra({u"SPUsegUsuario2"_s,
                {inteiro("@idPessoa"), data("@dtVencimentoSenha"), texto("@dsSenha", 100),
                 inteiro("@Retorno", TDirecao::Saida)},
                [](TContextoProc &c) {
                    const int n = c.exec(u"UPDATE dbCorporativo.segUsuario SET dsSenha = :s, "
                                         "dtVencimentoSenha = :v WHERE idPessoa = :p"_s,
                                         {{u"s"_s, c["@dsSenha"]},
                                          {u"v"_s, c["@dtVencimentoSenha"]},
                                          {u"p"_s, c["@idPessoa"]}});
                    // erro does not return, so the 1 below is set only after exactly one row has
                    // taken the new password and its expiry date together.
                    if (n != 1)
                        c.erro(u"Usuário %1 não encontrado."_s.arg(c["@idPessoa"].toInt()));
                    c.define(u"@Retorno"_s, 1);
                }});
}

} // namespace Procedimentos

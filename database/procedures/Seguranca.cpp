// Procedures of the corporate security tables.

#include "Procedimentos.h"

#include "ServidorLocal.h"

using namespace Qt::StringLiterals;

namespace Procedimentos {

void registraSeguranca(TServidorLocal &s) {
    s.registra({u"SPUsegUsuario_idFilial"_s,
                {inteiro("@idPessoa"), inteiro("@idFilial"), inteiro("@Retorno", TDirecao::Saida)},
                [](TContextoProc &c) {
                    const int n = c.exec(u"UPDATE dbCorporativo.segUsuario SET idFilial = :f "
                                         "WHERE idPessoa = :p"_s,
                                         {{u"f"_s, c["@idFilial"]}, {u"p"_s, c["@idPessoa"]}});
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
                    if (n != 1)
                        c.erro(u"Usuário %1 não encontrado."_s.arg(c["@idPessoa"].toInt()));
                    c.define(u"@Retorno"_s, 1);
                }});

    s.registra({u"SPUfinAlteraStatusFinanceiro"_s,
                {inteiro("@idStatus"), inteiro("@idVendaDuplicata"), booleano("@flVenda"),
                 texto("@nmLoginConectado", 20), retorno()},
                [](TContextoProc &c) {
                    c.exec(
                        u"INSERT INTO dbCorporativo.finStatusFinanceiro "
                        "(idVendaDuplicata, flVenda, idStatus, nmLoginConectado, dtAlteracao) "
                        "VALUES (:v, :f, :s, :l, GETDATE()) ON CONFLICT (idVendaDuplicata, flVenda) "
                        "DO UPDATE SET idStatus = excluded.idStatus, "
                        "nmLoginConectado = excluded.nmLoginConectado, dtAlteracao = excluded.dtAlteracao"_s,
                        {{u"v"_s, c["@idVendaDuplicata"]},
                         {u"f"_s, c["@flVenda"].toBool() ? 1 : 0},
                         {u"s"_s, c["@idStatus"]},
                         {u"l"_s, c["@nmLoginConectado"]}});
                    c.define(u"@Retorno"_s, 1);
                }});

    s.registra({u"SPIsegHistoricoAcesso"_s,
                {inteiro("@idHistoricoAcesso", TDirecao::Saida), inteiro("@idUsuario"), inteiro("@idLoja"),
                 data("@dtInicioAcesso"), data("@dtFimAcesso"), inteiro("@Retorno", TDirecao::Saida)},
                [](TContextoProc &c) {
                    c.exec(u"INSERT INTO dbCorporativo.segHistoricoAcesso "
                           "(idUsuario, idLoja, dtInicioAcesso, dtFimAcesso) VALUES (:u, :l, :i, :f)"_s,
                           {{u"u"_s, c["@idUsuario"]},
                            {u"l"_s, c["@idLoja"]},
                            {u"i"_s, c["@dtInicioAcesso"]},
                            {u"f"_s, c["@dtFimAcesso"]}});
                    c.define(u"@idHistoricoAcesso"_s, c.ultimoId());
                    c.define(u"@Retorno"_s, 1);
                }});

    s.registra({u"SPUsegHistoricoAcesso"_s, {inteiro("@idHistoricoAcesso"), retorno()}, [](TContextoProc &c) {
                    const int n = c.exec(u"UPDATE dbCorporativo.segHistoricoAcesso "
                                         "SET dtFimAcesso = GETDATE() WHERE idHistoricoAcesso = :h"_s,
                                         {{u"h"_s, c["@idHistoricoAcesso"]}});
                    c.define(u"@Retorno"_s, n == 1 ? 1 : -1);
                }});
}

} // namespace Procedimentos

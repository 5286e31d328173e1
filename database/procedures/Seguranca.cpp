// Procedures of the corporate security tables.

#include "Procedimentos.h"

#include "ServidorLocal.h"

namespace Procedimentos {

void registraSeguranca(TServidorLocal &s) {
    s.registra({QStringLiteral("SPUsegUsuario_idFilial"),
                {inteiro("@idPessoa"), inteiro("@idFilial"), inteiro("@Retorno", TDirecao::Saida)},
                [](TContextoProc &c) {
                    const int n = c.exec(
                        QStringLiteral("UPDATE dbCorporativo.segUsuario SET idFilial = :f "
                                       "WHERE idPessoa = :p"),
                        {{QStringLiteral("f"), c["@idFilial"]}, {QStringLiteral("p"), c["@idPessoa"]}});
                    c.define(QStringLiteral("@Retorno"), n == 1 ? 1 : -1);
                }});

    // The password change: callers rely on an error, not on @Retorno.
    s.registra({QStringLiteral("SPUsegUsuario2"),
                {inteiro("@idPessoa"), data("@dtVencimentoSenha"), texto("@dsSenha", 100),
                 inteiro("@Retorno", TDirecao::Saida)},
                [](TContextoProc &c) {
                    const int n = c.exec(QStringLiteral("UPDATE dbCorporativo.segUsuario SET dsSenha = :s, "
                                                        "dtVencimentoSenha = :v WHERE idPessoa = :p"),
                                         {{QStringLiteral("s"), c["@dsSenha"]},
                                          {QStringLiteral("v"), c["@dtVencimentoSenha"]},
                                          {QStringLiteral("p"), c["@idPessoa"]}});
                    if (n != 1)
                        c.erro(QStringLiteral("Usuário %1 não encontrado.").arg(c["@idPessoa"].toInt()));
                    c.define(QStringLiteral("@Retorno"), 1);
                }});

    s.registra(
        {QStringLiteral("SPUfinAlteraStatusFinanceiro"),
         {inteiro("@idStatus"), inteiro("@idVendaDuplicata"), booleano("@flVenda"),
          texto("@nmLoginConectado", 20), retorno()},
         [](TContextoProc &c) {
             c.exec(QStringLiteral(
                        "INSERT INTO dbCorporativo.finStatusFinanceiro "
                        "(idVendaDuplicata, flVenda, idStatus, nmLoginConectado, dtAlteracao) "
                        "VALUES (:v, :f, :s, :l, GETDATE()) ON CONFLICT (idVendaDuplicata, flVenda) "
                        "DO UPDATE SET idStatus = excluded.idStatus, "
                        "nmLoginConectado = excluded.nmLoginConectado, dtAlteracao = excluded.dtAlteracao"),
                    {{QStringLiteral("v"), c["@idVendaDuplicata"]},
                     {QStringLiteral("f"), c["@flVenda"].toBool() ? 1 : 0},
                     {QStringLiteral("s"), c["@idStatus"]},
                     {QStringLiteral("l"), c["@nmLoginConectado"]}});
             c.define(QStringLiteral("@Retorno"), 1);
         }});

    s.registra({QStringLiteral("SPIsegHistoricoAcesso"),
                {inteiro("@idHistoricoAcesso", TDirecao::Saida), inteiro("@idUsuario"), inteiro("@idLoja"),
                 data("@dtInicioAcesso"), data("@dtFimAcesso"), inteiro("@Retorno", TDirecao::Saida)},
                [](TContextoProc &c) {
                    c.exec(QStringLiteral(
                               "INSERT INTO dbCorporativo.segHistoricoAcesso "
                               "(idUsuario, idLoja, dtInicioAcesso, dtFimAcesso) VALUES (:u, :l, :i, :f)"),
                           {{QStringLiteral("u"), c["@idUsuario"]},
                            {QStringLiteral("l"), c["@idLoja"]},
                            {QStringLiteral("i"), c["@dtInicioAcesso"]},
                            {QStringLiteral("f"), c["@dtFimAcesso"]}});
                    c.define(QStringLiteral("@idHistoricoAcesso"), c.ultimoId());
                    c.define(QStringLiteral("@Retorno"), 1);
                }});

    s.registra({QStringLiteral("SPUsegHistoricoAcesso"),
                {inteiro("@idHistoricoAcesso"), retorno()},
                [](TContextoProc &c) {
                    const int n =
                        c.exec(QStringLiteral("UPDATE dbCorporativo.segHistoricoAcesso "
                                              "SET dtFimAcesso = GETDATE() WHERE idHistoricoAcesso = :h"),
                               {{QStringLiteral("h"), c["@idHistoricoAcesso"]}});
                    c.define(QStringLiteral("@Retorno"), n == 1 ? 1 : -1);
                }});
}

} // namespace Procedimentos

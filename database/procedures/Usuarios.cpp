// Procedures of the program's own user list. Name and login are stored trimmed; a login is the same
// login whatever its letter case or surrounding blanks: the procedures store its key
// (Formatacao::chaveLogin), on which the table's unique index stands. A blank name, login or
// password, or a key that does not exist, is refused with @Retorno = -1; a login that another user
// already has raises the window's own message.

#include "Procedimentos.h"

#include "Consulta.h"
#include "Formatacao.h"
#include "ServidorLocal.h"

using namespace Qt::StringLiterals;

namespace Procedimentos {

namespace {

bool camposValidos(TContextoProc &c) {
    return !vazio(c[u"@nmUsuario"_s]) && !vazio(c[u"@cdLogin"_s]) && !vazio(c[u"@dsSenha"_s]);
}

void recusaLoginRepetido(TContextoProc &c, const QVariant &idUsuario) {
    const QString login = c[u"@cdLogin"_s].toString();
    const QVariant outro =
        c.volte(u"SELECT 1 FROM dbVarzelonte.usuario WHERE cdLoginChave = :chave "
                "AND idUsuario <> :id"_s,
                {{u"chave"_s, Formatacao::chaveLogin(login)}, {u"id"_s, idUsuario.isNull() ? 0 : idUsuario}});
    if (!outro.isNull())
        c.erro(u"Já existe um usuário com o login '%1'. Não é possível gravar."_s.arg(login.trimmed()));
}

QVariantHash valores(TContextoProc &c) {
    const QString login = c[u"@cdLogin"_s].toString();
    return {{u"nm"_s, c[u"@nmUsuario"_s].toString().trimmed()},
            {u"login"_s, login.trimmed()},
            {u"chave"_s, Formatacao::chaveLogin(login)},
            {u"senha"_s, c[u"@dsSenha"_s]}};
}

} // namespace

void registraUsuarios(TServidorLocal &s) {
    s.registra({u"SPItbgUsuario"_s,
                {inteiro("@idUsuario", TDirecao::EntradaSaida), texto("@nmUsuario", 150),
                 texto("@cdLogin", 50), texto("@dsSenha", 150), retorno()},
                [](TContextoProc &c) {
                    if (!camposValidos(c))
                        return recusa(c);
                    recusaLoginRepetido(c, QVariant());
                    c.exec(u"INSERT INTO dbVarzelonte.usuario (nmUsuario, cdLogin, cdLoginChave, dsSenha) "
                           "VALUES (:nm, :login, :chave, :senha)"_s,
                           valores(c));
                    c.define(u"@idUsuario"_s, c.ultimoId());
                    aceita(c);
                }});
    s.registra({u"SPUtbgUsuario"_s,
                {inteiro("@idUsuario"), texto("@nmUsuario", 150), texto("@cdLogin", 50),
                 texto("@dsSenha", 150), data("@dtInativo"), versao(), dataVersao(), retorno()},
                [](TContextoProc &c) {
                    if (!versaoConfere(c, u"usuario"_s, u"idUsuario"_s, c[u"@idUsuario"_s]))
                        return;
                    if (!camposValidos(c))
                        return recusa(c);
                    recusaLoginRepetido(c, c[u"@idUsuario"_s]);
                    QVariantHash p = valores(c);
                    const QVariant inativo = c[u"@dtInativo"_s];
                    // A date-only column: the time of a date-time argument is not kept.
                    p.insert(u"inativo"_s,
                             inativo.isNull() || !inativo.isValid() ? VarNull() : QVariant(inativo.toDate()));
                    p.insert(u"id"_s, c[u"@idUsuario"_s]);
                    p.insert(u"nrVersao"_s, c[u"@nrVersao"_s]);
                    const int n =
                        c.exec(u"UPDATE dbVarzelonte.usuario SET nmUsuario = :nm, cdLogin = :login, "
                               "cdLoginChave = :chave, dsSenha = :senha, dtInativo = :inativo "
                               "WHERE idUsuario = :id"_s +
                                   GuardaVersao,
                               p);
                    n == 1 ? aceitaVersao(c, u"usuario"_s, u"idUsuario"_s, c[u"@idUsuario"_s])
                           : recusa(c, NaoExisteMais);
                }});
    s.registra({u"SPDtbgUsuario"_s, {inteiro("@idUsuario"), retorno()}, [](TContextoProc &c) {
                    const int n = c.exec(u"DELETE FROM dbVarzelonte.usuario WHERE idUsuario = :id"_s,
                                         {{u"id"_s, c[u"@idUsuario"_s]}});
                    n == 1 ? aceita(c) : recusa(c, NaoExisteMais);
                }});
}

} // namespace Procedimentos

// Procedures of contract attachments. Their callers do not read @Retorno, so every refusal raises.
// A cancelled contract takes no new attachment and loses none.

#include "Procedimentos.h"

#include "Conexao.h"
#include "DialetoSQL.h"
#include "ServidorLocal.h"

using namespace Qt::StringLiterals;

namespace Procedimentos {

namespace {

// Raises unless `idContrato` names an existing contract that is not cancelled; it stays so until the end.
void exigeContratoAberto(TContextoProc &c, const QVariant &idContrato) {
    if (idContrato.isNull() || !idContrato.isValid() || idContrato.toLongLong() <= 0)
        c.erro(u"Contrato não identificado."_s);
    const QVariant cancelado =
        c.volte(u"SELECT flCancelado FROM dbVarzelonte.contrato WHERE idContrato = :id"_s +
                    DialetoSQL::paraConferir(c.conexao().postgresql()),
                {{u"id"_s, idContrato}});
    if (cancelado.isNull())
        c.erro(u"O contrato %1 não existe."_s.arg(idContrato.toLongLong()));
    if (cancelado.toInt() != 0)
        c.erro(u"O contrato %1 está cancelado."_s.arg(idContrato.toLongLong()));
}

} // namespace

void registraAnexos(TServidorLocal &s) {
    s.registra({u"SPIarquivoContrato"_s,
                {inteiro("@idArquivo", TDirecao::EntradaSaida), texto("@nmArquivo", 250),
                 texto("@dsTamanho", 150), inteiro("@idContrato"), inteiro("@idUsuarioEnvio"), retorno()},
                [](TContextoProc &c) {
                    exigeContratoAberto(c, c["@idContrato"]);
                    if (vazio(c["@nmArquivo"]))
                        c.erro(u"O anexo precisa de um nome."_s);
                    c.exec(u"INSERT INTO dbVarzelonte.arquivoContrato (nmArquivo, dsTamanho, idContrato, "
                           "dtEnviado, idUsuarioEnvio) VALUES (:n, :t, :c, GETDATE(), :u)"_s,
                           {{u"n"_s, c["@nmArquivo"]},
                            {u"t"_s, c["@dsTamanho"]},
                            {u"c"_s, c["@idContrato"]},
                            {u"u"_s, c["@idUsuarioEnvio"]}});
                    c.define(u"@idArquivo"_s, c.ultimoId());
                    aceita(c);
                }});
    s.registra({u"SPDarquivoContrato"_s, {inteiro("@idArquivo"), retorno()}, [](TContextoProc &c) {
                    // Locked as read: the same attachment deleted at two workstations is deleted once,
                    // and the second is told so.
                    const auto naoExiste = [&c] {
                        c.erro(u"O anexo %1 não existe."_s.arg(c["@idArquivo"].toLongLong()));
                    };
                    const QVariant contrato = c.volte(
                        u"SELECT idContrato FROM dbVarzelonte.arquivoContrato WHERE idArquivo = :id"_s +
                            DialetoSQL::paraAlterar(c.conexao().postgresql()),
                        {{u"id"_s, c["@idArquivo"]}});
                    if (contrato.isNull())
                        naoExiste();
                    exigeContratoAberto(c, contrato);
                    if (c.exec(u"DELETE FROM dbVarzelonte.arquivoContrato WHERE idArquivo = :id"_s,
                               {{u"id"_s, c["@idArquivo"]}}) != 1)
                        naoExiste();
                    aceita(c);
                }});
}

} // namespace Procedimentos

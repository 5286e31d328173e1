// Procedures that undo: the cancellation of a contract (distrato) and the reversal of a settled
// invoice. Their callers never read @Retorno, so every refusal is raised.

#include "Procedimentos.h"

#include "Conexao.h"
#include "Consulta.h"
#include "DialetoSQL.h"
#include "Dinheiro.h"
#include "ServidorLocal.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Procedimentos {

namespace {

// The moment given by the caller, or the server's clock; stored as text with its time.
QVariant momento(TContextoProc &c, const char *parametro) {
    const QVariant v = c[QString::fromLatin1(parametro)];
    if (v.isNull() || !v.isValid())
        return c.volte(u"SELECT GETDATE()"_s);
    const QDateTime dh = DadosSQL::dataHora(v);
    if (!dh.isValid())
        c.erro(u"Informe %1."_s.arg(QString::fromLatin1(parametro)));
    return dh.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// What a reversal gives back leaves the payment it undid: the payment keeps only what its other
// invoices received, and the amount is taken from its documents, the last entered first (a document
// left at nothing goes). Each cut is recorded with the reversal, so the cash report of the payment's
// day, the reversal report and the payment agree, and the documents as they were can be told.
void devolveDoPagamento(TContextoProc &c, const QVariant &idEstorno, const QVariant &idPagamento,
                        Dinheiro valor) {
    if (idPagamento.isNull() || !idPagamento.isValid() || valor <= Dinheiro())
        return;
    const bool pg = c.conexao().postgresql();
    TConsulta p(&c.conexao(), u"SELECT vlPagamento FROM dbVarzelonte.finPagamento WHERE idPagamento = :p"_s +
                                  DialetoSQL::paraAlterar(pg));
    p.setParam(u"p"_s, idPagamento);
    p.Open();
    if (p.IsEmpty())
        return; // SPDfinPagamento, which the caller runs next, names it
    const Dinheiro pagamento = p.FieldByName(u"vlPagamento"_s).AsDinheiro();
    if (valor > pagamento)
        valor = pagamento;
    c.exec(u"UPDATE dbVarzelonte.finPagamento SET vlPagamento = :v WHERE idPagamento = :p"_s,
           {{u"v"_s, QVariant::fromValue(pagamento - valor)}, {u"p"_s, idPagamento}});
    TConsulta docs(&c.conexao(), u"SELECT idPagamentoDoc, vlPagamento, idTipoPagamento, dsObservacao "
                                 "FROM dbVarzelonte.finPagamentoDoc WHERE idPagamento = :p "
                                 "ORDER BY idPagamentoDoc DESC"_s +
                                     DialetoSQL::paraAlterar(pg));
    docs.setParam(u"p"_s, idPagamento);
    docs.Open();
    for (; !docs.Eof() && valor > Dinheiro(); docs.Next()) {
        const QVariant doc = docs.FieldByName(u"idPagamentoDoc"_s).Value();
        const Dinheiro tem = docs.FieldByName(u"vlPagamento"_s).AsDinheiro();
        const Dinheiro corte = std::min(tem, valor);
        if (corte <= Dinheiro())
            continue;
        if (corte == tem)
            c.exec(u"DELETE FROM dbVarzelonte.finPagamentoDoc WHERE idPagamentoDoc = :d"_s, {{u"d"_s, doc}});
        else
            c.exec(u"UPDATE dbVarzelonte.finPagamentoDoc SET vlPagamento = :v WHERE idPagamentoDoc = :d"_s,
                   {{u"v"_s, QVariant::fromValue(tem - corte)}, {u"d"_s, doc}});
        c.exec(u"INSERT INTO dbVarzelonte.estornoFaturaDoc (idEstorno, idPagamentoDoc, idTipoPagamento, "
               "vlEstornado, dsObservacao) VALUES (:e, :d, :t, :v, :o)"_s,
               {{u"e"_s, idEstorno},
                {u"d"_s, doc},
                {u"t"_s, docs.FieldByName(u"idTipoPagamento"_s).Value()},
                {u"v"_s, QVariant::fromValue(corte)},
                {u"o"_s, docs.FieldByName(u"dsObservacao"_s).IsNull()
                             ? VarNull()
                             : docs.FieldByName(u"dsObservacao"_s).Value()}});
        valor -= corte;
    }
}

} // namespace

void registraEstornos(TServidorLocal &s) {
    // The contract is cancelled once; its lot goes back on sale. Its invoices stay as they are.
    s.registra({u"SPUcontrato_Distrato"_s,
                {inteiro("@idContrato"), inteiro("@idUsuario"), retorno()},
                [](TContextoProc &c) {
                    const QVariant id = chaveObrigatoria(c, "@idContrato");
                    const QVariant usuario = chaveObrigatoria(c, "@idUsuario");
                    // Locked as read: a second workstation cancelling the same contract waits, then
                    // finds it cancelled.
                    TConsulta q(&c.conexao(), u"SELECT idLote, flCancelado FROM dbVarzelonte.contrato "
                                              "WHERE idContrato = :id"_s +
                                                  DialetoSQL::paraAlterar(c.conexao().postgresql()));
                    q.setParam(u"id"_s, id);
                    q.Open();
                    if (q.IsEmpty())
                        c.erro(u"Contrato %1 não encontrado."_s.arg(id.toLongLong()));
                    if (q.FieldByName(u"flCancelado"_s).AsInteger() != 0)
                        c.erro(u"Operação não permitida. O contrato está cancelado."_s);
                    if (c.exec(u"UPDATE dbVarzelonte.contrato SET flCancelado = 1, dtCancelado = GETDATE(), "
                               "idUsuarioCancelamento = :u WHERE idContrato = :id AND flCancelado = 0"_s,
                               {{u"u"_s, usuario}, {u"id"_s, id}}) != 1)
                        c.erro(u"Operação não permitida. O contrato está cancelado."_s);
                    c.exec(u"UPDATE dbVarzelonte.lote SET flVendido = 0 WHERE idLote = :l"_s,
                           {{u"l"_s, q.FieldByName(u"idLote"_s).Value()}});
                    aceita(c);
                }});

    // Reopens a settled invoice and records why, with a copy of what it undid. The invoice's own
    // link to its payment goes; the payment itself is the caller's (SPDfinPagamento), since other
    // invoices may still hang on it.
    s.registra(
        {u"SPIfaturaEstorno"_s,
         {inteiro("@idEstorno", TDirecao::EntradaSaida), data("@dtEstorno"), texto("@dsComentario", 250),
          inteiro("@idUsuarioEstorno"), inteiro("@idFatura"), inteiro("@idPagamento"), retorno()},
         [](TContextoProc &c) {
             const QVariant id = chaveObrigatoria(c, "@idFatura");
             if (vazio(c["@dsComentario"]))
                 c.erro(u"Informe o motivo do estorno."_s);
             const auto naoPaga = [&c, &id] {
                 c.erro(u"A fatura %1 não está paga (ou foi excluída) e não pode ser estornada."_s.arg(
                     id.toLongLong()));
             };
             // The invoice is locked as read: a second workstation reversing it waits, then finds it
             // open; the payment is the one settling it now, whatever a list showed before.
             TConsulta q(&c.conexao(), u"SELECT vlPago, dtPago, idUsuarioBaixa, idFilialBaixa "
                                       "FROM dbVarzelonte.fatura "
                                       "WHERE idFatura = :id AND flDeletado = 0 AND dtPago IS NOT NULL"_s +
                                           DialetoSQL::paraAlterar(c.conexao().postgresql()));
             q.setParam(u"id"_s, id);
             q.Open();
             if (q.IsEmpty())
                 naoPaga();
             const QVariant pagamento =
                 c.volte(u"SELECT MAX(idPagamento) FROM dbVarzelonte.finFaturaPagamento "
                         "WHERE idFatura = :id"_s,
                         {{u"id"_s, id}});
             // The payment the caller's list showed (0: none): another workstation may have reversed
             // and settled the invoice again since, and this reversal is of the settlement shown.
             const QVariant mostrado = c["@idPagamento"];
             if (!vazio(mostrado) && mostrado.toLongLong() != pagamento.toLongLong()) {
                 const auto nome = [](const QVariant &p) {
                     return p.toLongLong() > 0 ? u"o pagamento %1"_s.arg(p.toLongLong())
                                               : u"nenhum pagamento"_s;
                 };
                 // "por" and "o" read "pelo".
                 const QString agora = pagamento.toLongLong() > 0
                                           ? u"pelo pagamento %1"_s.arg(pagamento.toLongLong())
                                           : u"por nenhum pagamento"_s;
                 c.erro(u"A fatura %1 foi estornada e baixada de novo depois que a lista foi lida: "
                        "ela mostrava %2 e a fatura está quitada agora %3. Nada foi estornado; "
                        "confira a lista."_s.arg(id.toLongLong())
                            .arg(nome(mostrado), agora));
             }
             auto campo = [&q](const char *nome) { return q.FieldByName(QString::fromLatin1(nome)).Value(); };
             c.exec(u"INSERT INTO dbVarzelonte.estornoFatura (dtEstorno, dsComentario, idUsuarioEstorno, "
                    "idFatura, vlPagoEstornado, dtPagoEstornado, idUsuarioBaixaEstornado, "
                    "idFilialBaixaEstornado, idPagamentoEstornado) "
                    "VALUES (:dt, :ds, :u, :f, :vp, :dp, :ub, :fb, :p)"_s,
                    {{u"dt"_s, momento(c, "@dtEstorno")},
                     {u"ds"_s, c["@dsComentario"]},
                     {u"u"_s, chaveObrigatoria(c, "@idUsuarioEstorno")},
                     {u"f"_s, id},
                     {u"vp"_s, campo("vlPago")},
                     {u"dp"_s, campo("dtPago")},
                     {u"ub"_s, campo("idUsuarioBaixa")},
                     {u"fb"_s, campo("idFilialBaixa")},
                     {u"p"_s, pagamento}});
             const QVariant idEstorno = c.ultimoId();
             c.define(u"@idEstorno"_s, idEstorno);
             if (c.exec(
                     u"UPDATE dbVarzelonte.fatura SET dtPago = NULL, vlPago = NULL, idUsuarioBaixa = NULL, "
                     "idFilialBaixa = NULL, vlDesconto = NULL, vlMulta = NULL, vlJuros = NULL, "
                     "vlIGPM = NULL, vlDespesas = NULL "
                     "WHERE idFatura = :id AND flDeletado = 0 AND dtPago IS NOT NULL"_s,
                     {{u"id"_s, id}}) != 1)
                 naoPaga();
             c.exec(u"DELETE FROM dbVarzelonte.finFaturaPagamento WHERE idFatura = :id"_s, {{u"id"_s, id}});
             devolveDoPagamento(c, idEstorno, pagamento, q.FieldByName(u"vlPago"_s).AsDinheiro());
             aceita(c);
         }});
}

} // namespace Procedimentos

// Procedures of the payments of invoices: the payment, its documents, its links to invoices, the
// settlement of one invoice and the removal of a payment. Callers run them inside their own
// transaction and rely on an error, never on @Retorno.

#include "Procedimentos.h"

#include "Conexao.h"
#include "Consulta.h"
#include "DialetoSQL.h"
#include "Dinheiro.h"
#include "ServidorLocal.h"

using namespace Qt::StringLiterals;

namespace Procedimentos {

namespace {

// An amount as a caller passes it: Dinheiro, a number in reais or a text in reais.
std::optional<Dinheiro> valorDe(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    if (v.metaType() == QMetaType::fromType<Dinheiro>())
        return v.value<Dinheiro>();
    if (v.typeId() == QMetaType::QString)
        return Dinheiro::parse(v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<Dinheiro>(Dinheiro::deReais(d)) : std::nullopt;
}

Dinheiro positivo(TContextoProc &c, const char *parametro) {
    const auto v = valorDe(c[QString::fromLatin1(parametro)]);
    if (!v || *v <= Dinheiro())
        c.erro(u"O valor de %1 deve ser maior que zero."_s.arg(QString::fromLatin1(parametro)));
    return *v;
}

Dinheiro naoNegativo(TContextoProc &c, const char *parametro) {
    const auto v = valorDe(c[QString::fromLatin1(parametro)]);
    if (!v)
        return {};
    if (*v < Dinheiro())
        c.erro(u"O valor de %1 não pode ser negativo."_s.arg(QString::fromLatin1(parametro)));
    return *v;
}

// Bound as an amount: exact numeric on PostgreSQL, never a binary fraction.
QVariant exato(Dinheiro d) {
    return QVariant::fromValue(d);
}

QVariant chave(TContextoProc &c, const char *parametro) {
    return chaveObrigatoria(c, parametro);
}

// Stored dates carry a time, so that text comparison is date comparison.
QVariant dataHora(TContextoProc &c, const char *parametro) {
    const QVariant v = c[QString::fromLatin1(parametro)];
    QDateTime dh;
    if (v.typeId() == QMetaType::QDate)
        dh = QDateTime(v.toDate(), QTime(0, 0));
    else if (v.typeId() == QMetaType::QDateTime)
        dh = v.toDateTime();
    else if (!v.isNull() && v.isValid())
        dh = DadosSQL::dataHora(v);
    if (!dh.isValid())
        c.erro(u"Informe %1."_s.arg(QString::fromLatin1(parametro)));
    confereAno(c, dh.date(), QString::fromLatin1(parametro));
    return dh;
}

// A cancelled contract's open invoices are no longer owed. The contract stays as read until the
// end: a cancellation at another workstation waits for this settlement.
void recusaContratoCancelado(TContextoProc &c, const QVariant &idFatura) {
    const QVariant cancelado = c.volte(u"SELECT flCancelado FROM dbVarzelonte.contrato WHERE idContrato = "
                                       "(SELECT idContrato FROM dbVarzelonte.fatura WHERE idFatura = :id)"_s +
                                           DialetoSQL::paraConferir(c.conexao().postgresql()),
                                       {{u"id"_s, idFatura}});
    if (cancelado.toInt() != 0)
        c.erro(u"Operação não permitida. O contrato está cancelado."_s);
}

[[noreturn]] void recusaFaturaFechada(TContextoProc &c, const QVariant &idFatura) {
    c.erro(
        u"A fatura %1 não está em aberto (inexistente, excluída ou já paga)."_s.arg(idFatura.toLongLong()));
}

} // namespace

void registraPagamentos(TServidorLocal &s) {
    s.registra(
        {u"SPIfinPagamento"_s,
         {inteiro("@idPagamento", TDirecao::Saida), inteiro("@idUsuario"), moeda("@vlPagamento"), retorno()},
         [](TContextoProc &c) {
             c.exec(u"INSERT INTO dbVarzelonte.finPagamento (idUsuario, vlPagamento, dtPagamento) "
                    "VALUES (:u, :v, GETDATE())"_s,
                    {{u"u"_s, chave(c, "@idUsuario")}, {u"v"_s, exato(positivo(c, "@vlPagamento"))}});
             c.define(u"@idPagamento"_s, c.ultimoId());
             c.define(Retorno, 1);
         }});

    s.registra({u"SPIfinPagamentoDoc"_s,
                {inteiro("@idPagamentoDoc", TDirecao::Saida), inteiro("@idPagamento"), moeda("@vlPagamento"),
                 inteiro("@idTipoPagamento"), texto("@dsObservacao", 150), retorno()},
                [](TContextoProc &c) {
                    const QVariant obs = c["@dsObservacao"];
                    c.exec(u"INSERT INTO dbVarzelonte.finPagamentoDoc "
                           "(idPagamento, vlPagamento, idTipoPagamento, dsObservacao) "
                           "VALUES (:p, :v, :t, :o)"_s,
                           {{u"p"_s, chave(c, "@idPagamento")},
                            {u"v"_s, exato(positivo(c, "@vlPagamento"))},
                            {u"t"_s, chave(c, "@idTipoPagamento")},
                            {u"o"_s, obs.isValid() && !obs.isNull() ? obs : VarNull()}});
                    c.define(u"@idPagamentoDoc"_s, c.ultimoId());
                    c.define(Retorno, 1);
                }});

    // The output is spelled so by the callers.
    s.registra({u"SPIfinFaturaPagamento"_s,
                {inteiro("@idFaturaPagemento", TDirecao::Saida), inteiro("@idPagamento"),
                 inteiro("@idFatura"), retorno()},
                [](TContextoProc &c) {
                    // Only an open invoice takes a payment. Locked as read, so the same invoice settled
                    // at two workstations is refused here, with its reason, at the second.
                    const QVariant id = chave(c, "@idFatura");
                    if (c.volte(u"SELECT idFatura FROM dbVarzelonte.fatura WHERE idFatura = :id "
                                "AND flDeletado = 0 AND vlPago IS NULL AND dtPago IS NULL"_s +
                                    DialetoSQL::paraAlterar(c.conexao().postgresql()),
                                {{u"id"_s, id}})
                            .isNull())
                        recusaFaturaFechada(c, id);
                    c.exec(u"INSERT INTO dbVarzelonte.finFaturaPagamento (idPagamento, idFatura) "
                           "VALUES (:p, :f)"_s,
                           {{u"p"_s, chave(c, "@idPagamento")}, {u"f"_s, id}});
                    c.define(u"@idFaturaPagemento"_s, c.ultimoId());
                    c.define(Retorno, 1);
                }});

    // Settles one invoice. Only an existing, live, open invoice changes, so the same invoice is never
    // settled twice (two workstations, a double click): the caller's whole settlement rolls back.
    s.registra({u"SPUBaixaFatura2"_s,
                {inteiro("@idFatura"), moeda("@vlPago"), inteiro("@idUsuarioBaixa"), data("@dtPago"),
                 inteiro("@idFilialBaixa"), moeda("@vlDesconto"), moeda("@vlMulta"), moeda("@vlJuros"),
                 moeda("@vlIGPM"), moeda("@vlDespesa"), retorno()},
                [](TContextoProc &c) {
                    const QVariant id = chave(c, "@idFatura");
                    recusaContratoCancelado(c, id);
                    const int n = c.exec(
                        u"UPDATE dbVarzelonte.fatura SET vlPago = :vp, dtPago = :dt, "
                        "idUsuarioBaixa = :u, idFilialBaixa = :fi, vlDesconto = :de, vlMulta = :m, "
                        "vlJuros = :j, vlIGPM = :i, vlDespesas = :d "
                        "WHERE idFatura = :id AND flDeletado = 0 AND vlPago IS NULL AND dtPago IS NULL"_s,
                        {{u"vp"_s, exato(positivo(c, "@vlPago"))},
                         {u"dt"_s, dataHora(c, "@dtPago")},
                         {u"u"_s, chave(c, "@idUsuarioBaixa")},
                         {u"fi"_s, chave(c, "@idFilialBaixa")},
                         {u"de"_s, exato(naoNegativo(c, "@vlDesconto"))},
                         {u"m"_s, exato(naoNegativo(c, "@vlMulta"))},
                         {u"j"_s, exato(naoNegativo(c, "@vlJuros"))},
                         {u"i"_s, exato(naoNegativo(c, "@vlIGPM"))},
                         {u"d"_s, exato(naoNegativo(c, "@vlDespesa"))},
                         {u"id"_s, id}});
                    if (n != 1)
                        recusaFaturaFechada(c, id);
                    c.define(Retorno, 1);
                }});

    // Settles one invoice at the amount given, without late charges (the advance of instalments). The
    // same refusals as SPUBaixaFatura2, and a cancelled contract's invoice is refused too.
    s.registra(
        {u"SPUBaixaFatura"_s,
         {inteiro("@idFatura", TDirecao::EntradaSaida), moeda("@vlPago"), inteiro("@idUsuarioBaixa"),
          data("@dtPago"), inteiro("@idFilialBaixa"), moeda("@vlDesconto"), moeda("@vlMulta"), retorno()},
         [](TContextoProc &c) {
             const QVariant id = chave(c, "@idFatura");
             recusaContratoCancelado(c, id);
             auto opcional = [&c](const char *parametro) {
                 return c.nulo(QString::fromLatin1(parametro)) ? VarNull() : exato(naoNegativo(c, parametro));
             };
             const int n =
                 c.exec(u"UPDATE dbVarzelonte.fatura SET vlPago = :vp, dtPago = :dt, "
                        "idUsuarioBaixa = :u, idFilialBaixa = :fi, vlDesconto = :de, vlMulta = :m, "
                        "vlJuros = NULL, vlIGPM = NULL, vlDespesas = NULL "
                        "WHERE idFatura = :id AND flDeletado = 0 AND vlPago IS NULL AND dtPago IS NULL "
                        "AND EXISTS (SELECT 1 FROM dbVarzelonte.contrato C "
                        "WHERE C.idContrato = fatura.idContrato AND C.flCancelado = 0)"_s,
                        {{u"vp"_s, exato(positivo(c, "@vlPago"))},
                         {u"dt"_s, dataHora(c, "@dtPago")},
                         {u"u"_s, chave(c, "@idUsuarioBaixa")},
                         {u"fi"_s, chave(c, "@idFilialBaixa")},
                         {u"de"_s, opcional("@vlDesconto")},
                         {u"m"_s, opcional("@vlMulta")},
                         {u"id"_s, id}});
             if (n != 1)
                 c.erro(u"A fatura %1 não está em aberto (inexistente, excluída, já paga ou de contrato "
                        "cancelado)."_s.arg(id.toLongLong()));
             c.define(u"@idFatura"_s, id);
             c.define(Retorno, 1);
         }});

    // Removes a payment with its documents once no invoice hangs on it any more: a payment shared by
    // several invoices stays (@Retorno 0) until the last of them is reversed. The payment is locked
    // before its links are counted, so two workstations reversing two of its invoices at once cannot
    // both see the other's link and both keep it.
    s.registra(
        {u"SPDfinPagamento"_s, {inteiro("@idPagamento"), retorno()}, [](TContextoProc &c) {
             const QVariant id = chave(c, "@idPagamento");
             const QVariantHash p{{u"p"_s, id}};
             if (c.volte(u"SELECT idPagamento FROM dbVarzelonte.finPagamento WHERE idPagamento = :p"_s +
                             DialetoSQL::paraAlterar(c.conexao().postgresql()),
                         p)
                     .isNull())
                 c.erro(u"O pagamento %1 não existe mais."_s.arg(id.toLongLong()));
             if (!c.volte(u"SELECT 1 FROM dbVarzelonte.finFaturaPagamento WHERE idPagamento = :p LIMIT 1"_s,
                          p)
                      .isNull()) {
                 c.avisa(u"O pagamento %1 continua quitando outras faturas."_s.arg(id.toLongLong()));
                 return c.define(Retorno, 0);
             }
             c.exec(u"DELETE FROM dbVarzelonte.finPagamentoDoc WHERE idPagamento = :p"_s, p);
             if (c.exec(u"DELETE FROM dbVarzelonte.finPagamento WHERE idPagamento = :p"_s, p) != 1)
                 c.erro(u"O pagamento %1 não existe mais."_s.arg(id.toLongLong()));
             c.define(Retorno, 1);
         }});
}

} // namespace Procedimentos

// Procedures of the payments of invoices: the payment, its documents, its links to invoices, the
// settlement of one invoice and the removal of a payment. Callers run them inside their own
// transaction and rely on an error, never on @Retorno.

#include "Procedimentos.h"

#include "Consulta.h"
#include "Dinheiro.h"
#include "ServidorLocal.h"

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
        c.erro(QStringLiteral("O valor de %1 deve ser maior que zero.").arg(QString::fromLatin1(parametro)));
    return *v;
}

Dinheiro naoNegativo(TContextoProc &c, const char *parametro) {
    const auto v = valorDe(c[QString::fromLatin1(parametro)]);
    if (!v)
        return {};
    if (*v < Dinheiro())
        c.erro(QStringLiteral("O valor de %1 não pode ser negativo.").arg(QString::fromLatin1(parametro)));
    return *v;
}

QVariant chave(TContextoProc &c, const char *parametro) {
    const QVariant v = c[QString::fromLatin1(parametro)];
    if (v.isNull() || !v.isValid() || v.toLongLong() <= 0)
        c.erro(QStringLiteral("Informe %1.").arg(QString::fromLatin1(parametro)));
    return v.toLongLong();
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
        c.erro(QStringLiteral("Informe %1.").arg(QString::fromLatin1(parametro)));
    return dh;
}

} // namespace

void registraPagamentos(TServidorLocal &s) {
    s.registra(
        {QStringLiteral("SPIfinPagamento"),
         {inteiro("@idPagamento", TDirecao::Saida), inteiro("@idUsuario"), moeda("@vlPagamento"), retorno()},
         [](TContextoProc &c) {
             c.exec(
                 QStringLiteral("INSERT INTO dbVarzelonte.finPagamento (idUsuario, vlPagamento, dtPagamento) "
                                "VALUES (:u, :v, GETDATE())"),
                 {{QStringLiteral("u"), chave(c, "@idUsuario")},
                  {QStringLiteral("v"), positivo(c, "@vlPagamento").emReais()}});
             c.define(QStringLiteral("@idPagamento"), c.ultimoId());
             c.define(Retorno, 1);
         }});

    s.registra({QStringLiteral("SPIfinPagamentoDoc"),
                {inteiro("@idPagamentoDoc", TDirecao::Saida), inteiro("@idPagamento"), moeda("@vlPagamento"),
                 inteiro("@idTipoPagamento"), texto("@dsObservacao", 150), retorno()},
                [](TContextoProc &c) {
                    const QVariant obs = c["@dsObservacao"];
                    c.exec(QStringLiteral("INSERT INTO dbVarzelonte.finPagamentoDoc "
                                          "(idPagamento, vlPagamento, idTipoPagamento, dsObservacao) "
                                          "VALUES (:p, :v, :t, :o)"),
                           {{QStringLiteral("p"), chave(c, "@idPagamento")},
                            {QStringLiteral("v"), positivo(c, "@vlPagamento").emReais()},
                            {QStringLiteral("t"), chave(c, "@idTipoPagamento")},
                            {QStringLiteral("o"), obs.isValid() && !obs.isNull() ? obs : VarNull()}});
                    c.define(QStringLiteral("@idPagamentoDoc"), c.ultimoId());
                    c.define(Retorno, 1);
                }});

    // The output is spelled so by the callers.
    s.registra({QStringLiteral("SPIfinFaturaPagamento"),
                {inteiro("@idFaturaPagemento", TDirecao::Saida), inteiro("@idPagamento"),
                 inteiro("@idFatura"), retorno()},
                [](TContextoProc &c) {
                    c.exec(
                        QStringLiteral("INSERT INTO dbVarzelonte.finFaturaPagamento (idPagamento, idFatura) "
                                       "VALUES (:p, :f)"),
                        {{QStringLiteral("p"), chave(c, "@idPagamento")},
                         {QStringLiteral("f"), chave(c, "@idFatura")}});
                    c.define(QStringLiteral("@idFaturaPagemento"), c.ultimoId());
                    c.define(Retorno, 1);
                }});

    // Settles one invoice. Only an existing, live, open invoice changes, so the same invoice is never
    // settled twice (two workstations, a double click): the caller's whole settlement rolls back.
    s.registra(
        {QStringLiteral("SPUBaixaFatura2"),
         {inteiro("@idFatura"), moeda("@vlPago"), inteiro("@idUsuarioBaixa"), data("@dtPago"),
          inteiro("@idFilialBaixa"), moeda("@vlDesconto"), moeda("@vlMulta"), moeda("@vlJuros"),
          moeda("@vlIGPM"), moeda("@vlDespesa"), retorno()},
         [](TContextoProc &c) {
             const QVariant id = chave(c, "@idFatura");
             const int n =
                 c.exec(QStringLiteral(
                            "UPDATE dbVarzelonte.fatura SET vlPago = :vp, dtPago = :dt, "
                            "idUsuarioBaixa = :u, idFilialBaixa = :fi, vlDesconto = :de, vlMulta = :m, "
                            "vlJuros = :j, vlIGPM = :i, vlDespesas = :d "
                            "WHERE idFatura = :id AND flDeletado = 0 AND vlPago IS NULL AND dtPago IS NULL"),
                        {{QStringLiteral("vp"), positivo(c, "@vlPago").emReais()},
                         {QStringLiteral("dt"), dataHora(c, "@dtPago")},
                         {QStringLiteral("u"), chave(c, "@idUsuarioBaixa")},
                         {QStringLiteral("fi"), chave(c, "@idFilialBaixa")},
                         {QStringLiteral("de"), naoNegativo(c, "@vlDesconto").emReais()},
                         {QStringLiteral("m"), naoNegativo(c, "@vlMulta").emReais()},
                         {QStringLiteral("j"), naoNegativo(c, "@vlJuros").emReais()},
                         {QStringLiteral("i"), naoNegativo(c, "@vlIGPM").emReais()},
                         {QStringLiteral("d"), naoNegativo(c, "@vlDespesa").emReais()},
                         {QStringLiteral("id"), id}});
             if (n != 1)
                 c.erro(QStringLiteral("A fatura %1 não está em aberto (inexistente, excluída ou já paga).")
                            .arg(id.toLongLong()));
             c.define(Retorno, 1);
         }});

    // A payment goes with its documents and its links: they cannot exist without it.
    s.registra(
        {QStringLiteral("SPDfinPagamento"), {inteiro("@idPagamento"), retorno()}, [](TContextoProc &c) {
             const QVariantHash p{{QStringLiteral("p"), chave(c, "@idPagamento")}};
             c.exec(QStringLiteral("DELETE FROM dbVarzelonte.finFaturaPagamento WHERE idPagamento = :p"), p);
             c.exec(QStringLiteral("DELETE FROM dbVarzelonte.finPagamentoDoc WHERE idPagamento = :p"), p);
             const int n =
                 c.exec(QStringLiteral("DELETE FROM dbVarzelonte.finPagamento WHERE idPagamento = :p"), p);
             c.define(Retorno, n == 1 ? 1 : -1);
         }});
}

} // namespace Procedimentos

// Procedures of the invoices: create, soft-delete, change value and due date. Their callers never
// read @Retorno, so every refusal is raised: a missing or deleted invoice, a paid one, a missing or
// cancelled contract, a value or date that is no value or date. Amounts are kept to the cent.

#include "Procedimentos.h"

#include "Consulta.h"
#include "Dinheiro.h"
#include "ServidorLocal.h"

#include <QDate>

namespace Procedimentos {

namespace {

constexpr int TipoIPTU = 3;

QVariantHash par(std::initializer_list<std::pair<QString, QVariant>> l) {
    QVariantHash h;
    for (const auto &[k, v] : l)
        h.insert(k, v);
    return h;
}

// The contract must exist and not be cancelled.
void verificaContrato(TContextoProc &c, const QVariant &idContrato) {
    const QVariant cancelado =
        c.volte(QStringLiteral("SELECT flCancelado FROM dbVarzelonte.contrato WHERE idContrato = :id"),
                par({{QStringLiteral("id"), idContrato}}));
    if (!cancelado.isValid() || cancelado.isNull())
        c.erro(QStringLiteral("Contrato %1 não encontrado.").arg(idContrato.toString()));
    if (cancelado.toInt() != 0)
        c.erro(QStringLiteral("Operação não permitida. O contrato está cancelado."));
}

// An open invoice (not deleted, not paid) of a live contract; `acao` completes the refusal of a paid one.
void verificaFaturaAberta(TContextoProc &c, const QVariant &idFatura, const QString &acao) {
    TConsulta q(&c.conexao(), QStringLiteral("SELECT idContrato, dtPago, flDeletado FROM dbVarzelonte.fatura "
                                             "WHERE idFatura = :id"));
    q.setParam(QStringLiteral("id"), idFatura);
    q.Open();
    if (q.IsEmpty() || q.FieldByName(QStringLiteral("flDeletado")).AsInteger() != 0)
        c.erro(QStringLiteral("Fatura %1 não encontrada.").arg(idFatura.toString()));
    if (!q.FieldByName(QStringLiteral("dtPago")).IsNull())
        c.erro(QStringLiteral("A fatura %1 está paga e não pode ser %2.").arg(idFatura.toString(), acao));
    verificaContrato(c, q.FieldByName(QStringLiteral("idContrato")).Value());
}

// The amount to the cent; it must be above zero.
Dinheiro valor(TContextoProc &c, const QString &nome) {
    const QVariant v = c[nome];
    if (!v.isValid() || v.isNull())
        c.erro(QStringLiteral("O valor da fatura deve ser maior que zero."));
    const Dinheiro d = v.metaType() == QMetaType::fromType<Dinheiro>() ? v.value<Dinheiro>()
                                                                       : Dinheiro::deReais(v.toDouble());
    if (d <= Dinheiro())
        c.erro(QStringLiteral("O valor da fatura deve ser maior que zero."));
    return d;
}

QDate dataVencimento(TContextoProc &c, const QString &nome) {
    const QVariant v = c[nome];
    QDate d;
    if (v.metaType() == QMetaType::fromType<QDate>())
        d = v.toDate();
    else if (v.isValid() && !v.isNull())
        d = DadosSQL::dataHora(v).date();
    if (!d.isValid())
        c.erro(QStringLiteral("Data de vencimento inválida."));
    return d;
}

void atualiza(TContextoProc &c, const QString &coluna, const QVariant &novo) {
    const int n = c.exec(QStringLiteral("UPDATE dbVarzelonte.fatura SET %1 = :v "
                                        "WHERE idFatura = :id AND flDeletado = 0 AND dtPago IS NULL")
                             .arg(coluna),
                         par({{QStringLiteral("v"), novo}, {QStringLiteral("id"), c["@idFatura"]}}));
    if (n != 1)
        c.erro(QStringLiteral("Fatura %1 não encontrada.").arg(c["@idFatura"].toString()));
    c.define(Retorno, 1);
}

} // namespace

void registraFaturas(TServidorLocal &s) {
    s.registra(
        {QStringLiteral("SPIFatura"),
         {inteiro("@idFatura", TDirecao::EntradaSaida), inteiro("@idContrato"), texto("@cdReferencia", 10),
          moeda("@vlFatura"), data("@dtVencimento"), texto("@cdParcela", 10), inteiro("@idTipoFatura"),
          retorno()},
         [](TContextoProc &c) {
             const int tipo = c["@idTipoFatura"].toInt();
             if (tipo < 1 || tipo > TipoIPTU)
                 c.erro(QStringLiteral("Tipo de fatura inválido."));
             const QString referencia = c["@cdReferencia"].toString().trimmed();
             const QString parcela = c["@cdParcela"].toString().trimmed();
             if (referencia.isEmpty() || parcela.isEmpty())
                 c.erro(QStringLiteral("Informe a referência e a parcela da fatura."));
             const Dinheiro vl = valor(c, QStringLiteral("@vlFatura"));
             const QDate vencimento = dataVencimento(c, QStringLiteral("@dtVencimento"));
             if (tipo == TipoIPTU &&
                 !c.volte(QStringLiteral("SELECT 1 FROM dbVarzelonte.fatura WHERE idContrato = :c "
                                         "AND idTipoFatura = 3 AND cdReferencia = :r AND flDeletado = 0"),
                          par({{QStringLiteral("c"), c["@idContrato"]}, {QStringLiteral("r"), referencia}}))
                      .isNull())
                 c.erro(QStringLiteral("Já existe uma Fatura de IPTU pro Ano Informado"));
             // Only for a live contract; the reason of a refusal is looked up afterwards.
             const int n = c.exec(
                 QStringLiteral("INSERT INTO dbVarzelonte.fatura (idContrato, idTipoFatura, cdReferencia, "
                                "cdParcela, vlFatura, dtVencimento, flDeletado) "
                                "SELECT idContrato, :t, :r, :p, :v, :d, 0 FROM dbVarzelonte.contrato "
                                "WHERE idContrato = :c AND flCancelado = 0"),
                 par({{QStringLiteral("c"), c["@idContrato"]},
                      {QStringLiteral("t"), tipo},
                      {QStringLiteral("r"), referencia},
                      {QStringLiteral("p"), parcela},
                      {QStringLiteral("v"), QVariant::fromValue(vl)},
                      {QStringLiteral("d"), vencimento}}));
             if (n != 1) {
                 verificaContrato(c, c["@idContrato"]);
                 c.erro(QStringLiteral("Contrato %1 não encontrado.").arg(c["@idContrato"].toString()));
             }
             c.define(QStringLiteral("@idFatura"), c.ultimoId());
             c.define(Retorno, 1);
         }});

    s.registra({QStringLiteral("SPDtbgFatura2"), {inteiro("@idFatura"), retorno()}, [](TContextoProc &c) {
                    verificaFaturaAberta(c, c["@idFatura"], QStringLiteral("excluída"));
                    atualiza(c, QStringLiteral("flDeletado"), 1);
                }});

    s.registra({QStringLiteral("SPUfatura_Valor"),
                {inteiro("@idFatura"), moeda("@vlFatura"), retorno()},
                [](TContextoProc &c) {
                    const Dinheiro vl = valor(c, QStringLiteral("@vlFatura"));
                    verificaFaturaAberta(c, c["@idFatura"], QStringLiteral("alterada"));
                    atualiza(c, QStringLiteral("vlFatura"), QVariant::fromValue(vl));
                }});

    s.registra({QStringLiteral("SPUfatura_Vencimento"),
                {inteiro("@idFatura"), data("@dtVencimento"), retorno()},
                [](TContextoProc &c) {
                    const QDate vencimento = dataVencimento(c, QStringLiteral("@dtVencimento"));
                    verificaFaturaAberta(c, c["@idFatura"], QStringLiteral("alterada"));
                    atualiza(c, QStringLiteral("dtVencimento"), vencimento);
                }});
}

} // namespace Procedimentos

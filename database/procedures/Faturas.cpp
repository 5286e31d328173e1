// Procedures of the invoices: create, soft-delete, change value and due date. Their callers never
// read @Retorno, so every refusal is raised: a missing or deleted invoice, a paid one, a missing or
// cancelled contract, a value or date that is no value or date. Amounts are kept to the cent.

#include "Procedimentos.h"

#include "Conexao.h"
#include "Consulta.h"
#include "DialetoSQL.h"
#include "Dinheiro.h"
#include "ServidorLocal.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

using namespace Qt::StringLiterals;

namespace Procedimentos {

namespace {

constexpr int TipoIPTU = 3;

QVariantHash par(std::initializer_list<std::pair<QString, QVariant>> l) {
    QVariantHash h;
    for (const auto &[k, v] : l)
        h.insert(k, v);
    return h;
}

// The contract must exist and not be cancelled. Its row stays as read until the end (`trava`: no
// other workstation even reads it to write, as before a new invoice whose uniqueness is checked).
void verificaContrato(TContextoProc &c, const QVariant &idContrato, bool trava = false) {
    const bool pg = c.conexao().postgresql();
    const QVariant cancelado =
        c.volte(u"SELECT flCancelado FROM dbVarzelonte.contrato WHERE idContrato = :id"_s +
                    (trava ? DialetoSQL::paraAlterar(pg) : DialetoSQL::paraConferir(pg)),
                par({{u"id"_s, idContrato}}));
    if (!cancelado.isValid() || cancelado.isNull())
        c.erro(u"Contrato %1 não encontrado."_s.arg(idContrato.toString()));
    if (cancelado.toInt() != 0)
        c.erro(u"Operação não permitida. O contrato está cancelado."_s);
}

// An open invoice (not deleted, not paid) of a live contract; `acao` completes the refusal of a paid one.
void verificaFaturaAberta(TContextoProc &c, const QVariant &idFatura, const QString &acao) {
    TConsulta q(&c.conexao(), u"SELECT idContrato, dtPago, flDeletado FROM dbVarzelonte.fatura "
                              "WHERE idFatura = :id"_s +
                                  DialetoSQL::paraAlterar(c.conexao().postgresql()));
    q.setParam(u"id"_s, idFatura);
    q.Open();
    if (q.IsEmpty() || q.FieldByName(u"flDeletado"_s).AsInteger() != 0)
        c.erro(u"Fatura %1 não encontrada."_s.arg(idFatura.toString()));
    if (!q.FieldByName(u"dtPago"_s).IsNull())
        c.erro(u"A fatura %1 está paga e não pode ser %2."_s.arg(idFatura.toString(), acao));
    verificaContrato(c, q.FieldByName(u"idContrato"_s).Value());
}

// The amount to the cent; it must be above zero.
Dinheiro valor(TContextoProc &c, const QString &nome) {
    const QVariant v = c[nome];
    if (!v.isValid() || v.isNull())
        c.erro(u"O valor da fatura deve ser maior que zero."_s);
    const Dinheiro d = v.metaType() == QMetaType::fromType<Dinheiro>() ? v.value<Dinheiro>()
                                                                       : Dinheiro::deReais(v.toDouble());
    if (d <= Dinheiro())
        c.erro(u"O valor da fatura deve ser maior que zero."_s);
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
        c.erro(u"Data de vencimento inválida."_s);
    confereAno(c, d, nome);
    return d;
}

void atualiza(TContextoProc &c, const QString &coluna, const QVariant &novo) {
    const int n = c.exec(u"UPDATE dbVarzelonte.fatura SET %1 = :v "
                         "WHERE idFatura = :id AND flDeletado = 0 AND dtPago IS NULL"_s.arg(coluna),
                         par({{u"v"_s, novo}, {u"id"_s, c["@idFatura"]}}));
    if (n != 1)
        c.erro(u"Fatura %1 não encontrada."_s.arg(c["@idFatura"].toString()));
    c.define(Retorno, 1);
}

} // namespace

void registraFaturas(TServidorLocal &s) {
    s.registra({u"SPIFatura"_s,
                {inteiro("@idFatura", TDirecao::EntradaSaida), inteiro("@idContrato"),
                 texto("@cdReferencia", 10), moeda("@vlFatura"), data("@dtVencimento"),
                 texto("@cdParcela", 10), inteiro("@idTipoFatura"), retorno()},
                [](TContextoProc &c) {
                    const int tipo = c["@idTipoFatura"].toInt();
                    if (tipo < 1 || tipo > TipoIPTU)
                        c.erro(u"Tipo de fatura inválido."_s);
                    const QString referencia = c["@cdReferencia"].toString().trimmed();
                    const QString parcela = c["@cdParcela"].toString().trimmed();
                    if (referencia.isEmpty() || parcela.isEmpty())
                        c.erro(u"Informe a referência e a parcela da fatura."_s);
                    const Dinheiro vl = valor(c, u"@vlFatura"_s);
                    const QDate vencimento = dataVencimento(c, u"@dtVencimento"_s);
                    if (tipo == TipoIPTU) {
                        // Two workstations billing the same IPTU year take turns: the second sees the
                        // first one's invoice and is refused with its reason. (A series is generated
                        // under its caller's lock of the contract.)
                        verificaContrato(c, c["@idContrato"], true);
                        if (!c.volte(u"SELECT 1 FROM dbVarzelonte.fatura WHERE idContrato = :c "
                                     "AND idTipoFatura = 3 AND cdReferencia = :r AND flDeletado = 0"_s,
                                     par({{u"c"_s, c["@idContrato"]}, {u"r"_s, referencia}}))
                                 .isNull())
                            c.erro(u"Já existe uma Fatura de IPTU pro Ano Informado"_s);
                    }
                    // Only for a live contract, which stays live until the end (no cancellation
                    // commits in between); the reason of a refusal is looked up afterwards.
                    const int n =
                        c.exec(u"INSERT INTO dbVarzelonte.fatura (idContrato, idTipoFatura, cdReferencia, "
                               "cdParcela, vlFatura, dtVencimento, flDeletado) "
                               "SELECT idContrato, :t, :r, :p, :v, :d, 0 FROM dbVarzelonte.contrato "
                               "WHERE idContrato = :c AND flCancelado = 0"_s +
                                   DialetoSQL::paraConferir(c.conexao().postgresql()),
                               par({{u"c"_s, c["@idContrato"]},
                                    {u"t"_s, tipo},
                                    {u"r"_s, referencia},
                                    {u"p"_s, parcela},
                                    {u"v"_s, QVariant::fromValue(vl)},
                                    {u"d"_s, vencimento}}));
                    if (n != 1) {
                        verificaContrato(c, c["@idContrato"]);
                        c.erro(u"Contrato %1 não encontrado."_s.arg(c["@idContrato"].toString()));
                    }
                    c.define(u"@idFatura"_s, c.ultimoId());
                    c.define(Retorno, 1);
                }});

    // A contract's whole series in one statement, where each statement is a round trip (PostgreSQL):
    // @dsSerie is a JSON array of {t, r, p, v, d} (type, reference, instalment, amount as decimal
    // text, due date), each invoice checked as SPIFatura checks it, written only for a live contract
    // read FOR SHARE in the INSERT's own SELECT, in the array's order. @qtdFaturas: invoices written.
    s.registra(
        {u"SPIFaturaSerie"_s,
         {inteiro("@idContrato"), texto("@dsSerie", 0), inteiro("@qtdFaturas", TDirecao::Saida), retorno()},
         [](TContextoProc &c) {
             const QJsonArray serie = QJsonDocument::fromJson(c["@dsSerie"].toString().toUtf8()).array();
             if (serie.isEmpty())
                 c.erro(u"Informe as faturas da série."_s);
             for (const QJsonValue &item : serie) {
                 const QJsonObject f = item.toObject();
                 const int tipo = f.value(u"t"_s).toInt();
                 if (tipo < 1 || tipo > TipoIPTU)
                     c.erro(u"Tipo de fatura inválido."_s);
                 if (f.value(u"r"_s).toString().trimmed().isEmpty() ||
                     f.value(u"p"_s).toString().trimmed().isEmpty())
                     c.erro(u"Informe a referência e a parcela da fatura."_s);
                 const std::optional<Dinheiro> vl = Dinheiro::parse(f.value(u"v"_s).toString());
                 if (!vl || *vl <= Dinheiro())
                     c.erro(u"O valor da fatura deve ser maior que zero."_s);
                 // The amounts travel inside the text, past the check every money parameter gets.
                 if (vl->emCentavos() > Dinheiro::MaximoCentavos)
                     c.erro(DadosSQL::textoFaturaAcimaDoMaximo(f.value(u"r"_s).toString(),
                                                               f.value(u"p"_s).toString(),
                                                               c["@idContrato"].toLongLong()));
                 const QDate d = QDate::fromString(f.value(u"d"_s).toString(), Qt::ISODate);
                 if (!d.isValid())
                     c.erro(u"Data de vencimento inválida."_s);
                 confereAno(c, d, u"@dtVencimento"_s);
             }
             const bool pg = c.conexao().postgresql();
             const QString sql =
                 pg ? u"INSERT INTO dbVarzelonte.fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, "
                      "vlFatura, dtVencimento, flDeletado) "
                      "SELECT C.idContrato, s.t, trim(s.r), trim(s.p), CAST(s.v AS numeric(19, 2)), s.d, 0 "
                      "FROM dbVarzelonte.contrato C CROSS JOIN ROWS FROM (json_to_recordset(CAST(:serie AS "
                      "json)) AS (t integer, r varchar(10), p varchar(10), v text, d date)) "
                      "WITH ORDINALITY AS s(t, r, p, v, d, n) "
                      "WHERE C.idContrato = :c AND C.flCancelado = 0 ORDER BY s.n FOR SHARE OF C"_s
                    : u"INSERT INTO dbVarzelonte.fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, "
                      "vlFatura, dtVencimento, flDeletado) "
                      "SELECT C.idContrato, json_extract(s.value, '$.t'), trim(json_extract(s.value, "
                      "'$.r')), "
                      "trim(json_extract(s.value, '$.p')), CAST(json_extract(s.value, '$.v') AS REAL), "
                      "json_extract(s.value, '$.d'), 0 "
                      "FROM dbVarzelonte.contrato C, json_each(:serie) s "
                      "WHERE C.idContrato = :c AND C.flCancelado = 0 ORDER BY s.key"_s;
             const int n = c.exec(sql, par({{u"c"_s, c["@idContrato"]}, {u"serie"_s, c["@dsSerie"]}}));
             if (n != serie.size()) {
                 verificaContrato(c, c["@idContrato"]);
                 c.erro(u"Contrato %1 não encontrado."_s.arg(c["@idContrato"].toString()));
             }
             c.define(u"@qtdFaturas"_s, n);
             c.define(Retorno, 1);
         }});

    s.registra({u"SPDtbgFatura2"_s, {inteiro("@idFatura"), retorno()}, [](TContextoProc &c) {
                    verificaFaturaAberta(c, c["@idFatura"], u"excluída"_s);
                    atualiza(c, u"flDeletado"_s, 1);
                }});

    s.registra(
        {u"SPUfatura_Valor"_s, {inteiro("@idFatura"), moeda("@vlFatura"), retorno()}, [](TContextoProc &c) {
             const Dinheiro vl = valor(c, u"@vlFatura"_s);
             verificaFaturaAberta(c, c["@idFatura"], u"alterada"_s);
             atualiza(c, u"vlFatura"_s, QVariant::fromValue(vl));
         }});

    s.registra({u"SPUfatura_Vencimento"_s,
                {inteiro("@idFatura"), data("@dtVencimento"), retorno()},
                [](TContextoProc &c) {
                    const QDate vencimento = dataVencimento(c, u"@dtVencimento"_s);
                    verificaFaturaAberta(c, c["@idFatura"], u"alterada"_s);
                    atualiza(c, u"dtVencimento"_s, vencimento);
                }});
}

} // namespace Procedimentos

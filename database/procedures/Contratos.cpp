// Procedures of blocks, lots, contracts and contract messages. The registrations answer a refusal
// with @Retorno = -1; the message procedures raise instead, as their callers do not read @Retorno.
// Only the contract procedures write lote.flVendido: a lot is sold while a contract that is not
// cancelled holds it.

#include "Procedimentos.h"

#include "Consulta.h"
#include "Dinheiro.h"
#include "ServidorLocal.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace Procedimentos {

namespace {

bool existe(TContextoProc &c, const QString &sql, const QVariant &id) {
    if (id.isNull() || !id.isValid() || id.toLongLong() == 0)
        return false;
    return !c.volte(sql, {{QStringLiteral("id"), id}}).isNull();
}

// Tables of later areas (invoices) may be missing from an older database.
bool temTabela(TContextoProc &c, const QString &tabela) {
    return !c.volte(QStringLiteral("SELECT 1 FROM dbVarzelonte.sqlite_master WHERE type = 'table' AND "
                                   "name = :t COLLATE NOCASE"),
                    {{QStringLiteral("t"), tabela}})
                .isNull();
}

// A key as stored: 0 (the "no choice" item) or nothing is NULL.
QVariant chaveOuNulo(const QVariant &v) {
    if (v.isNull() || !v.isValid() || v.toLongLong() == 0)
        return VarNull();
    return v.toLongLong();
}

// A date-only column: "yyyy-MM-dd", whatever date or date-time was passed.
QVariant soData(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return VarNull();
    QDate d = v.toDate();
    if (!d.isValid())
        d = v.toDateTime().date();
    if (!d.isValid())
        d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d.isValid() ? QVariant(d) : VarNull();
}

// A number passed as a double, an integer or an amount of money.
double numero(const QVariant &v) {
    if (v.metaType() == QMetaType::fromType<Dinheiro>())
        return v.value<Dinheiro>().emReais();
    return v.toDouble();
}

// A measure or amount as stored: two decimals, 0 for nothing.
QVariant duasCasas(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return 0.0;
    return double(qRound64(numero(v) * 100.0)) / 100.0;
}

// ---- Blocks

bool quadraRepetida(TContextoProc &c, const QVariant &cd, const QVariant &id) {
    return !c.volte(QStringLiteral("SELECT 1 FROM dbVarzelonte.quadra WHERE norm(TRIM(cdQuadra)) = "
                                   "norm(TRIM(:cd)) AND idQuadra <> :id"),
                    {{QStringLiteral("cd"), cd}, {QStringLiteral("id"), id.isNull() ? QVariant(0) : id}})
                .isNull();
}

// ---- Lots

const char *const ColunasLote[] = {"cdLote",       "idQuadra",   "mLote",         "cdMatricula",
                                   "idUF",         "idCidade",   "idBairro",      "idLogradouro",
                                   "mLoteFrente",  "mLoteFundo", "mLoteEsquerdo", "mLoteDireito",
                                   "nnVarzelonte", "cdCEP",      "cdImovel",      "cdLocalidadeCartografica"};

QVector<TDefParametro> parametrosLote(TDirecao chave) {
    QVector<TDefParametro> r{inteiro("@idLote", chave),
                             texto("@cdLote", 50),
                             inteiro("@idQuadra"),
                             real("@mLote"),
                             texto("@cdMatricula", 50),
                             inteiro("@idUF"),
                             inteiro("@idCidade"),
                             inteiro("@idBairro"),
                             inteiro("@idLogradouro"),
                             real("@mLoteFrente"),
                             real("@mLoteFundo"),
                             real("@mLoteEsquerdo"),
                             real("@mLoteDireito"),
                             texto("@nnVarzelonte", 50),
                             texto("@cdCEP", 50),
                             texto("@cdImovel", 50),
                             texto("@cdLocalidadeCartografica", 50),
                             retorno()};
    return r;
}

// The values of a lot, or false when the lot cannot be stored (no code, a missing block, a code
// already used in the block, a negative measure).
bool valoresLote(TContextoProc &c, const QVariant &idLote, QVariantHash &v) {
    if (vazio(c["@cdLote"]) ||
        !existe(c, QStringLiteral("SELECT 1 FROM dbVarzelonte.quadra WHERE idQuadra = :id"), c["@idQuadra"]))
        return false;
    if (!c.volte(
              QStringLiteral("SELECT 1 FROM dbVarzelonte.lote WHERE idQuadra = :q AND norm(TRIM(cdLote)) = "
                             "norm(TRIM(:cd)) AND idLote <> :id"),
              {{QStringLiteral("q"), c["@idQuadra"]},
               {QStringLiteral("cd"), c["@cdLote"]},
               {QStringLiteral("id"), idLote.isNull() ? QVariant(0) : idLote}})
             .isNull())
        return false;
    for (const char *col : ColunasLote) {
        const QString nome = QString::fromLatin1(col);
        QVariant valor = c[QLatin1Char('@') + nome];
        if (nome.startsWith(QLatin1Char('m'))) {
            valor = duasCasas(valor);
            if (valor.toDouble() < 0)
                return false;
        } else if (nome.startsWith(QLatin1String("id"))) {
            valor = chaveOuNulo(valor);
        } else if (nome != QLatin1String("cdLote")) {
            valor = vazio(valor) ? VarNull() : QVariant(valor.toString().trimmed());
        }
        v.insert(nome, valor);
    }
    return true;
}

// ---- Contracts

// The 34 data parameters, in the insert's order.
QVector<TDefParametro> dadosContrato() {
    return {texto("@nmCliente", 150),
            texto("@cdCPF", 50),
            texto("@cdRG", 50),
            data("@dtNascimento"),
            data("@dtCadastro"),
            inteiro("@idLote"),
            moeda("@vlEntrada"),
            inteiro("@qtdParcelasEntrada"),
            data("@dtVencimentoEntrada"),
            inteiro("@qtdParcelas"),
            moeda("@vlParcela"),
            data("@dtPrimeiroVencimento"),
            inteiro("@idLogradouro"),
            texto("@dsObservacao", 0),
            inteiro("@idUsuario"),
            texto("@cdCelular", 20),
            inteiro("@idUF"),
            inteiro("@idCidade"),
            inteiro("@idBairro"),
            texto("@nnResidencia", 50),
            texto("@cdCEP", 20),
            inteiro("@idProfissao"),
            inteiro("@idEstadoCivil"),
            texto("@dsEmail", 50),
            texto("@nmCliente2", 70),
            texto("@cdCPF2", 20),
            texto("@cdRG2", 30),
            data("@dtNascimento2"),
            texto("@dsEmail2", 100),
            texto("@cdCelular2", 25),
            inteiro("@idProfissao2"),
            inteiro("@idEstadoCivil2"),
            inteiro("@idTipoContrato"),
            inteiro("@idTipoCobranca")};
}

const char *const Datas[] = {"dtNascimento", "dtCadastro", "dtVencimentoEntrada", "dtPrimeiroVencimento",
                             "dtNascimento2"};
const char *const ChavesOpcionais[] = {"idUF",           "idCidade",       "idBairro",
                                       "idProfissao",    "idEstadoCivil",  "idProfissao2",
                                       "idEstadoCivil2", "idTipoContrato", "idTipoCobranca"};
const char *const Textos[] = {"nmCliente",    "cdCPF",    "cdRG",      "dsObservacao", "cdCelular",
                              "nnResidencia", "cdCEP",    "dsEmail",   "nmCliente2",   "cdCPF2",
                              "cdRG2",        "dsEmail2", "cdCelular2"};

// The lot is free for a contract: not sold, and no other contract that is not cancelled holds it.
bool loteLivre(TContextoProc &c, const QVariant &idLote, const QVariant &idContrato) {
    if (!existe(c, QStringLiteral("SELECT 1 FROM dbVarzelonte.lote WHERE idLote = :id AND flVendido = 0"),
                idLote))
        return false;
    return c
        .volte(QStringLiteral("SELECT 1 FROM dbVarzelonte.contrato WHERE idLote = :l AND flCancelado = 0 "
                              "AND idContrato <> :c"),
               {{QStringLiteral("l"), idLote}, {QStringLiteral("c"), idContrato}})
        .isNull();
}

// The values of a contract, or false when it cannot be stored (no name, no street, an unknown type,
// no instalments or dates the record requires).
bool valoresContrato(TContextoProc &c, QVariantHash &v) {
    if (vazio(c["@nmCliente"]) || c["@qtdParcelas"].toInt() <= 0 || numero(c["@vlParcela"]) <= 0 ||
        numero(c["@vlEntrada"]) < 0 || soData(c["@dtCadastro"]).isNull() ||
        soData(c["@dtPrimeiroVencimento"]).isNull() ||
        !existe(c, QStringLiteral("SELECT 1 FROM dbVarzelonte.logradouro WHERE idLogradouro = :id"),
                c["@idLogradouro"]))
        return false;
    for (const char *t : Textos)
        v.insert(QString::fromLatin1(t), c[QLatin1Char('@') + QString::fromLatin1(t)]);
    for (const char *d : Datas)
        v.insert(QString::fromLatin1(d), soData(c[QLatin1Char('@') + QString::fromLatin1(d)]));
    for (const char *k : ChavesOpcionais)
        v.insert(QString::fromLatin1(k), chaveOuNulo(c[QLatin1Char('@') + QString::fromLatin1(k)]));
    const QVariant tipo = v.value(QStringLiteral("idTipoContrato"));
    const QVariant cobranca = v.value(QStringLiteral("idTipoCobranca"));
    if ((!tipo.isNull() &&
         !existe(c, QStringLiteral("SELECT 1 FROM dbVarzelonte.TipoContrato WHERE idTipoContrato = :id"),
                 tipo)) ||
        (!cobranca.isNull() &&
         !existe(c, QStringLiteral("SELECT 1 FROM dbVarzelonte.TipoCobranca WHERE idTipoCobranca = :id"),
                 cobranca)))
        return false;
    v.insert(QStringLiteral("idLote"), c["@idLote"]);
    v.insert(QStringLiteral("idLogradouro"), c["@idLogradouro"]);
    v.insert(QStringLiteral("vlEntrada"), duasCasas(c["@vlEntrada"]));
    v.insert(QStringLiteral("vlParcela"), duasCasas(c["@vlParcela"]));
    v.insert(QStringLiteral("qtdParcelas"), c["@qtdParcelas"]);
    v.insert(QStringLiteral("qtdParcelasEntrada"),
             c.nulo(QStringLiteral("@qtdParcelasEntrada")) ? VarNull() : c["@qtdParcelasEntrada"]);
    v.insert(QStringLiteral("idUsuario"), c["@idUsuario"]);
    return true;
}

void marcaLote(TContextoProc &c, const QVariant &idLote, int vendido) {
    c.exec(QStringLiteral("UPDATE dbVarzelonte.lote SET flVendido = :v WHERE idLote = :id"),
           {{QStringLiteral("v"), vendido}, {QStringLiteral("id"), idLote}});
}

QString listaColunas(const QVariantHash &v, const QString &prefixo, const QString &separador) {
    QStringList r;
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        r << prefixo + it.key();
    r.sort();
    return r.join(separador);
}

QString atribuicoes(const QVariantHash &v) {
    QStringList r;
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        r << it.key() + QStringLiteral(" = :") + it.key();
    r.sort();
    return r.join(QStringLiteral(", "));
}

void insere(TContextoProc &c, const QString &tabela, const QVariantHash &v) {
    c.exec(QStringLiteral("INSERT INTO dbVarzelonte.%1 (%2) VALUES (%3)")
               .arg(tabela, listaColunas(v, QString(), QStringLiteral(", ")),
                    listaColunas(v, QStringLiteral(":"), QStringLiteral(", "))),
           v);
}

} // namespace

void registraContratos(TServidorLocal &s) {
    // ---- Blocks: a code, unique; a block with lots is kept.
    s.registra({QStringLiteral("SPIquadra"),
                {inteiro("@idQuadra", TDirecao::EntradaSaida), texto("@cdQuadra", 50), retorno()},
                [](TContextoProc &c) {
                    if (vazio(c["@cdQuadra"]) || quadraRepetida(c, c["@cdQuadra"], 0))
                        return recusa(c);
                    c.exec(QStringLiteral("INSERT INTO dbVarzelonte.quadra (cdQuadra) VALUES (:cd)"),
                           {{QStringLiteral("cd"), c["@cdQuadra"]}});
                    c.define(QStringLiteral("@idQuadra"), c.ultimoId());
                    aceita(c);
                }});
    s.registra({QStringLiteral("SPUquadra"),
                {inteiro("@idQuadra"), texto("@cdQuadra", 50), retorno()},
                [](TContextoProc &c) {
                    if (vazio(c["@cdQuadra"]) || quadraRepetida(c, c["@cdQuadra"], c["@idQuadra"]))
                        return recusa(c);
                    const int n = c.exec(
                        QStringLiteral("UPDATE dbVarzelonte.quadra SET cdQuadra = :cd WHERE idQuadra = :id"),
                        {{QStringLiteral("cd"), c["@cdQuadra"]}, {QStringLiteral("id"), c["@idQuadra"]}});
                    n == 1 ? aceita(c) : recusa(c);
                }});
    s.registra(
        {QStringLiteral("SPDquadra"), {inteiro("@idQuadra"), retorno()}, [](TContextoProc &c) {
             const QVariant id = c["@idQuadra"];
             if (!existe(c, QStringLiteral("SELECT 1 FROM dbVarzelonte.quadra WHERE idQuadra = :id"), id) ||
                 existe(c, QStringLiteral("SELECT 1 FROM dbVarzelonte.lote WHERE idQuadra = :id LIMIT 1"),
                        id))
                 return recusa(c);
             c.exec(QStringLiteral("DELETE FROM dbVarzelonte.quadra WHERE idQuadra = :id"),
                    {{QStringLiteral("id"), id}});
             aceita(c);
         }});

    // ---- Lots: created unsold; the update never touches flVendido; a lot a contract names is kept.
    s.registra({QStringLiteral("SPIlote"), parametrosLote(TDirecao::Saida), [](TContextoProc &c) {
                    QVariantHash v;
                    if (!valoresLote(c, VarNull(), v))
                        return recusa(c);
                    v.insert(QStringLiteral("flVendido"), 0);
                    insere(c, QStringLiteral("lote"), v);
                    c.define(QStringLiteral("@idLote"), c.ultimoId());
                    aceita(c);
                }});
    s.registra(
        {QStringLiteral("SPUlote"), parametrosLote(TDirecao::Entrada), [](TContextoProc &c) {
             QVariantHash v;
             const QVariant id = c["@idLote"];
             if (!existe(c, QStringLiteral("SELECT 1 FROM dbVarzelonte.lote WHERE idLote = :id"), id) ||
                 !valoresLote(c, id, v))
                 return recusa(c);
             QVariantHash p = v;
             p.insert(QStringLiteral("idLote"), id);
             c.exec(
                 QStringLiteral("UPDATE dbVarzelonte.lote SET %1 WHERE idLote = :idLote").arg(atribuicoes(v)),
                 p);
             aceita(c);
         }});
    s.registra(
        {QStringLiteral("SPDlote"), {inteiro("@idLote"), retorno()}, [](TContextoProc &c) {
             const QVariant id = c["@idLote"];
             if (!existe(c, QStringLiteral("SELECT 1 FROM dbVarzelonte.lote WHERE idLote = :id"), id) ||
                 existe(c, QStringLiteral("SELECT 1 FROM dbVarzelonte.contrato WHERE idLote = :id LIMIT 1"),
                        id))
                 return recusa(c);
             c.exec(QStringLiteral("DELETE FROM dbVarzelonte.lote WHERE idLote = :id"),
                    {{QStringLiteral("id"), id}});
             aceita(c);
         }});

    // ---- Contracts
    {
        QVector<TDefParametro> pi{inteiro("@idContrato", TDirecao::Saida)};
        pi += dadosContrato();
        pi << retorno();
        s.registra({QStringLiteral("SPIcontrato"), pi, [](TContextoProc &c) {
                        QVariantHash v;
                        if (!valoresContrato(c, v) || !loteLivre(c, c["@idLote"], 0))
                            return recusa(c);
                        v.insert(QStringLiteral("flCancelado"), 0);
                        insere(c, QStringLiteral("contrato"), v);
                        c.define(QStringLiteral("@idContrato"), c.ultimoId());
                        marcaLote(c, c["@idLote"], 1);
                        aceita(c);
                    }});
        // The update declares its parameters in another order; callers set them by name.
        QVector<TDefParametro> dados = dadosContrato();
        std::reverse(dados.begin(), dados.end());
        QVector<TDefParametro> pu{inteiro("@idContrato")};
        pu += dados;
        pu << retorno();
        s.registra(
            {QStringLiteral("SPUcontrato"), pu, [](TContextoProc &c) {
                 const QVariant id = c["@idContrato"];
                 const QVariant loteAtual = c.volte(
                     QStringLiteral("SELECT idLote FROM dbVarzelonte.contrato WHERE idContrato = :id AND "
                                    "flCancelado = 0"),
                     {{QStringLiteral("id"), id}});
                 QVariantHash v;
                 if (loteAtual.isNull() || !valoresContrato(c, v))
                     return recusa(c);
                 const bool mudouLote = loteAtual.toLongLong() != c["@idLote"].toLongLong();
                 if (mudouLote && !loteLivre(c, c["@idLote"], id))
                     return recusa(c);
                 QVariantHash p = v;
                 p.insert(QStringLiteral("idContrato"), id);
                 c.exec(QStringLiteral("UPDATE dbVarzelonte.contrato SET %1 WHERE idContrato = :idContrato")
                            .arg(atribuicoes(v)),
                        p);
                 if (mudouLote) {
                     marcaLote(c, loteAtual, 0);
                     marcaLote(c, c["@idLote"], 1);
                 }
                 aceita(c);
             }});
    }
    // A contract with a paid invoice, or a cancelled one, is kept. Otherwise its invoices and
    // messages go with it and its lot is free again.
    s.registra(
        {QStringLiteral("SPDtbgContrato"), {inteiro("@idContrato"), retorno()}, [](TContextoProc &c) {
             const QVariant id = c["@idContrato"];
             const QVariant lote = c.volte(QStringLiteral("SELECT idLote FROM dbVarzelonte.contrato WHERE "
                                                          "idContrato = :id AND flCancelado = 0"),
                                           {{QStringLiteral("id"), id}});
             if (lote.isNull())
                 return recusa(c);
             const bool faturas = temTabela(c, QStringLiteral("fatura"));
             if (faturas &&
                 existe(c,
                        QStringLiteral("SELECT 1 FROM dbVarzelonte.fatura WHERE idContrato = :id AND "
                                       "dtPago IS NOT NULL LIMIT 1"),
                        id))
                 return recusa(c);
             const QVariantHash chave{{QStringLiteral("id"), id}};
             if (faturas)
                 c.exec(QStringLiteral("DELETE FROM dbVarzelonte.fatura WHERE idContrato = :id"), chave);
             c.exec(QStringLiteral("DELETE FROM dbVarzelonte.tbgMensagem WHERE idContrato = :id"), chave);
             c.exec(QStringLiteral("DELETE FROM dbVarzelonte.contrato WHERE idContrato = :id"), chave);
             marcaLote(c, lote, 0);
             aceita(c);
         }});

    // ---- Contract messages: raise on failure.
    s.registra(
        {QStringLiteral("SPItbgMensagem"),
         {inteiro("@idMensagem", TDirecao::Saida), texto("@dsTitulo", 100), texto("@dsMensagem", 0),
          booleano("@flAtiva"), data("@dtCadastro"), inteiro("@idUsuarioCadastro"), inteiro("@idContrato"),
          retorno()},
         [](TContextoProc &c) {
             if (!existe(c, QStringLiteral("SELECT 1 FROM dbVarzelonte.contrato WHERE idContrato = :id"),
                         c["@idContrato"]))
                 c.erro(QStringLiteral("O contrato %1 não existe.").arg(c["@idContrato"].toString()));
             if (c.nulo(QStringLiteral("@dsTitulo")) || c.nulo(QStringLiteral("@dsMensagem")))
                 c.erro(QStringLiteral("A mensagem precisa de título e texto."));
             QVariant quando = c["@dtCadastro"];
             if (quando.isNull() || !quando.isValid())
                 quando = c.volte(QStringLiteral("SELECT GETDATE()"));
             else
                 quando = DadosSQL::dataHora(quando).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
             c.exec(
                 QStringLiteral("INSERT INTO dbVarzelonte.tbgMensagem (dsTitulo, dsMensagem, flAtiva, "
                                "dtCadastro, idUsuarioCadastro, idContrato) VALUES (:t, :m, :a, :d, :u, :c)"),
                 {{QStringLiteral("t"), c["@dsTitulo"]},
                  {QStringLiteral("m"), c["@dsMensagem"]},
                  {QStringLiteral("a"), c.nulo(QStringLiteral("@flAtiva")) || c["@flAtiva"].toBool() ? 1 : 0},
                  {QStringLiteral("d"), quando},
                  {QStringLiteral("u"), c["@idUsuarioCadastro"].toLongLong()},
                  {QStringLiteral("c"), c["@idContrato"]}});
             c.define(QStringLiteral("@idMensagem"), c.ultimoId());
             aceita(c);
         }});
    s.registra({QStringLiteral("SPUtbgMensagem_flAtiva"),
                {inteiro("@idMensagem"), booleano("@flAtiva"), retorno()},
                [](TContextoProc &c) {
                    const int n =
                        c.exec(QStringLiteral(
                                   "UPDATE dbVarzelonte.tbgMensagem SET flAtiva = :a WHERE idMensagem = :id"),
                               {{QStringLiteral("a"), c["@flAtiva"].toBool() ? 1 : 0},
                                {QStringLiteral("id"), c["@idMensagem"]}});
                    if (n != 1)
                        c.erro(QStringLiteral("A mensagem %1 não existe.").arg(c["@idMensagem"].toString()));
                    aceita(c);
                }});
}

} // namespace Procedimentos

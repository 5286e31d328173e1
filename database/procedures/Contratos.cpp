// Procedures of blocks, lots, contracts and contract messages. The registrations answer a refusal
// with @Retorno = -1; the message procedures raise instead, as their callers do not read @Retorno.
// Only the contract procedures write lote.flVendido: a lot is sold while a contract that is not
// cancelled holds it.

#include "DialetoSQL.h"
#include "Procedimentos.h"

#include "Conexao.h"
#include "Consulta.h"
#include "Dinheiro.h"
#include "ServidorLocal.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Procedimentos {

namespace {

bool existe(TContextoProc &c, const QString &sql, const QVariant &id) {
    if (id.isNull() || !id.isValid() || id.toLongLong() == 0)
        return false;
    return !c.volte(sql, {{u"id"_s, id}}).isNull();
}

// The row exists and stays so until the end: a parent a new row is about to point at.
bool existeMantido(TContextoProc &c, const QString &sql, const QVariant &id) {
    return existe(c, sql + DialetoSQL::paraConferir(c.conexao().postgresql()), id);
}

// The row exists and is locked until the end: what is decided from it (a code free in a block, a lot
// free for a contract, nothing pointing at a row to delete) holds until the commit.
bool existeTravado(TContextoProc &c, const QString &sql, const QVariant &id) {
    return existe(c, sql + DialetoSQL::paraAlterar(c.conexao().postgresql()), id);
}

// Deletes the row `chave` = @`chave` of `tabela` unless a row of `filha` points at it (its message
// names `emUso`); the row stays locked from the check to the delete, so no row can point at it between.
void excluiSeLivre(TContextoProc &c, const QString &tabela, const QString &chave, const QString &filha,
                   const QString &emUso) {
    // Table and column names are the program's own, never a value from outside.
    const QVariant id = c[u"@"_s + chave];
    if (!existeTravado(c, u"SELECT 1 FROM dbVarzelonte.%1 WHERE %2 = :id"_s.arg(tabela, chave), id))
        return recusa(c, NaoExisteMais);
    if (existe(c, u"SELECT 1 FROM dbVarzelonte.%1 WHERE %2 = :id LIMIT 1"_s.arg(filha, chave), id))
        return recusa(c, u"O registro está em uso (%1)."_s.arg(emUso));
    if (c.exec(u"DELETE FROM dbVarzelonte.%1 WHERE %2 = :id"_s.arg(tabela, chave), {{u"id"_s, id}}) != 1)
        return recusa(c, NaoExisteMais);
    aceita(c);
}

// Tables of later areas (invoices) may be missing from an older database.
bool temTabela(TContextoProc &c, const QString &tabela) {
    return DialetoSQL::temTabela(c.conexao(), u"dbVarzelonte"_s, tabela);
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

// ---- Places a lot or a contract names

// The reason why a place `v` names (idUF, idCidade, idBairro, idLogradouro; NULL names none) cannot be
// stored: it no longer exists. Each one found is kept FOR SHARE until the commit, so a delete of it
// (which locks it before counting what points at it) waits and then sees the new row.
QString lugarAusente(TContextoProc &c, const QVariantHash &v) {
    struct TLugar {
        const char *coluna, *tabela, *chave, *ausente;
    };
    static const TLugar lugares[] = {
        {"idUF", "estado", "idEstado", "O estado escolhido não existe mais: outro usuário o excluiu."},
        {"idCidade", "cidade", "idCidade", "A cidade escolhida não existe mais: outro usuário a excluiu."},
        {"idBairro", "bairro", "idBairro", "O bairro escolhido não existe mais: outro usuário o excluiu."},
        {"idLogradouro", "logradouro", "idLogradouro",
         "O logradouro escolhido não existe mais: outro usuário o excluiu."},
    };
    for (const TLugar &l : lugares) {
        const QVariant id = v.value(QString::fromLatin1(l.coluna));
        if (id.isNull() || !id.isValid())
            continue;
        if (!existeMantido(c,
                           u"SELECT 1 FROM dbVarzelonte.%1 WHERE %2 = :id"_s.arg(
                               QString::fromLatin1(l.tabela), QString::fromLatin1(l.chave)),
                           id))
            return QString::fromUtf8(l.ausente);
    }
    return QString();
}

// An amount as stored, to the cent, bound exactly (numeric on PostgreSQL); 0 for nothing.
QVariant valorExato(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return QVariant::fromValue(Dinheiro());
    if (v.metaType() == QMetaType::fromType<Dinheiro>())
        return v;
    return QVariant::fromValue(Dinheiro::deReais(v.toDouble()));
}

// ---- Blocks

QString quadraRepetidaMotivo(const QVariant &cd) {
    return u"Já existe uma quadra com o código '%1'."_s.arg(cd.toString().trimmed());
}
const QString InformeQuadra = u"Informe o código da quadra."_s;

bool quadraRepetida(TContextoProc &c, const QVariant &cd, const QVariant &id) {
    return !c.volte(u"SELECT 1 FROM dbVarzelonte.quadra WHERE norm(TRIM(cdQuadra)) = "
                    "norm(TRIM(:cd)) AND idQuadra <> :id"_s,
                    {{u"cd"_s, cd}, {u"id"_s, id.isNull() ? QVariant(0) : id}})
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
                             texto("@cdLocalidadeCartografica", 50)};
    if (chave == TDirecao::Entrada)
        r << versao() << dataVersao();
    r << retorno();
    return r;
}

// The values of a lot, or false when the lot cannot be stored (no code, a missing block, a code
// already used in the block, a negative measure).
bool valoresLote(TContextoProc &c, const QVariant &idLote, QVariantHash &v) {
    // The block is locked: two lots saved into it at once are checked one after the other.
    if (vazio(c["@cdLote"]))
        return falha(c, u"Informe o código do lote."_s);
    if (!existeTravado(c, u"SELECT 1 FROM dbVarzelonte.quadra WHERE idQuadra = :id"_s, c["@idQuadra"]))
        return falha(c, u"A quadra escolhida não existe mais: outro usuário a excluiu."_s);
    if (!c.volte(u"SELECT 1 FROM dbVarzelonte.lote WHERE idQuadra = :q AND norm(TRIM(cdLote)) = "
                 "norm(TRIM(:cd)) AND idLote <> :id"_s,
                 {{u"q"_s, c["@idQuadra"]},
                  {u"cd"_s, c["@cdLote"]},
                  {u"id"_s, idLote.isNull() ? QVariant(0) : idLote}})
             .isNull())
        return falha(c, u"Já existe um lote com o código '%1' na quadra %2."_s.arg(
                            c["@cdLote"].toString().trimmed(),
                            c.volte(u"SELECT cdQuadra FROM dbVarzelonte.quadra WHERE idQuadra = :id"_s,
                                    {{u"id"_s, c["@idQuadra"]}})
                                .toString()
                                .trimmed()));
    for (const char *col : ColunasLote) {
        const QString nome = QString::fromLatin1(col);
        QVariant valor = c[QLatin1Char('@') + nome];
        if (nome.startsWith(QLatin1Char('m'))) {
            valor = duasCasas(valor);
            if (valor.toDouble() < 0)
                return falha(c, u"As medidas do lote não podem ser negativas."_s);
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
    // Locked first: a lot sold at two workstations at once is sold once.
    if (!existeTravado(c, u"SELECT 1 FROM dbVarzelonte.lote WHERE idLote = :id AND flVendido = 0"_s,
                       idLote) ||
        !c.volte(u"SELECT 1 FROM dbVarzelonte.contrato WHERE idLote = :l AND flCancelado = 0 "
                 "AND idContrato <> :c"_s,
                 {{u"l"_s, idLote}, {u"c"_s, idContrato}})
             .isNull()) {
        TConsulta q(&c.conexao(), u"SELECT L.cdLote, Q.cdQuadra FROM dbVarzelonte.lote L JOIN "
                                  "dbVarzelonte.quadra Q ON Q.idQuadra = L.idQuadra WHERE L.idLote = :id"_s);
        q.setParam(u"id"_s, idLote);
        q.Open();
        return falha(c, q.IsEmpty()
                            ? u"O lote escolhido não existe mais: outro usuário o excluiu."_s
                            : u"O lote %1 da quadra %2 já foi vendido em outro contrato: escolha outro "
                              "lote."_s.arg(q.FieldByName(u"cdLote"_s).AsString().trimmed(),
                                            q.FieldByName(u"cdQuadra"_s).AsString().trimmed()));
    }
    return true;
}

// The values of a contract, or false when it cannot be stored (no name, no street, an unknown type,
// no instalments or dates the record requires).
bool valoresContrato(TContextoProc &c, QVariantHash &v) {
    if (vazio(c["@nmCliente"]))
        return falha(c, u"Informe o nome do cliente."_s);
    if (c["@qtdParcelas"].toInt() <= 0 || numero(c["@vlParcela"]) <= 0)
        return falha(c, u"Informe a quantidade de parcelas e o valor da parcela."_s);
    if (numero(c["@vlEntrada"]) < 0)
        return falha(c, u"O valor da entrada não pode ser negativo."_s);
    if (soData(c["@dtCadastro"]).isNull() || soData(c["@dtPrimeiroVencimento"]).isNull())
        return falha(c, u"Informe a data de cadastro e a do primeiro vencimento."_s);
    if (chaveOuNulo(c["@idLogradouro"]).isNull())
        return falha(c, u"Informe o logradouro."_s);
    for (const char *t : Textos)
        v.insert(QString::fromLatin1(t), c[QLatin1Char('@') + QString::fromLatin1(t)]);
    for (const char *d : Datas) {
        const QString parametro = QLatin1Char('@') + QString::fromLatin1(d);
        const QVariant data = soData(c[parametro]);
        confereAno(c, data.toDate(), parametro);
        v.insert(QString::fromLatin1(d), data);
    }
    for (const char *k : ChavesOpcionais)
        v.insert(QString::fromLatin1(k), chaveOuNulo(c[QLatin1Char('@') + QString::fromLatin1(k)]));
    const QVariant tipo = v.value(u"idTipoContrato"_s);
    const QVariant cobranca = v.value(u"idTipoCobranca"_s);
    if (!tipo.isNull() &&
        !existeMantido(c, u"SELECT 1 FROM dbVarzelonte.TipoContrato WHERE idTipoContrato = :id"_s, tipo))
        return falha(c, u"O tipo de contrato escolhido não existe mais: outro usuário o excluiu."_s);
    if (!cobranca.isNull() &&
        !existeMantido(c, u"SELECT 1 FROM dbVarzelonte.TipoCobranca WHERE idTipoCobranca = :id"_s, cobranca))
        return falha(c, u"O tipo de cobrança escolhido não existe mais: outro usuário o excluiu."_s);
    v.insert(u"idLote"_s, c["@idLote"]);
    v.insert(u"idLogradouro"_s, chaveOuNulo(c["@idLogradouro"]));
    v.insert(u"vlEntrada"_s, valorExato(c["@vlEntrada"]));
    v.insert(u"vlParcela"_s, valorExato(c["@vlParcela"]));
    v.insert(u"qtdParcelas"_s, c["@qtdParcelas"]);
    v.insert(u"qtdParcelasEntrada"_s,
             c.nulo(u"@qtdParcelasEntrada"_s) ? VarNull() : c["@qtdParcelasEntrada"]);
    v.insert(u"idUsuario"_s, c["@idUsuario"]);
    return true;
}

const QString ContratoSumiu = u"O contrato não existe mais ou foi cancelado por outro usuário."_s;

void marcaLote(TContextoProc &c, const QVariant &idLote, int vendido) {
    c.exec(u"UPDATE dbVarzelonte.lote SET flVendido = :v WHERE idLote = :id"_s,
           {{u"v"_s, vendido}, {u"id"_s, idLote}});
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
        r << it.key() + u" = :"_s + it.key();
    r.sort();
    return r.join(u", "_s);
}

void insere(TContextoProc &c, const QString &tabela, const QVariantHash &v) {
    c.exec(u"INSERT INTO dbVarzelonte.%1 (%2) VALUES (%3)"_s.arg(tabela, listaColunas(v, QString(), u", "_s),
                                                                 listaColunas(v, u":"_s, u", "_s)),
           v);
}

} // namespace

void registraContratos(TServidorLocal &s) {
    // ---- Blocks: a code, unique; a block with lots is kept.
    s.registra({u"SPIquadra"_s,
                {inteiro("@idQuadra", TDirecao::EntradaSaida), texto("@cdQuadra", 50), retorno()},
                [](TContextoProc &c) {
                    DialetoSQL::travaEscritas(c.conexao(), u"dbVarzelonte.quadra"_s);
                    if (vazio(c["@cdQuadra"]))
                        return recusa(c, InformeQuadra);
                    if (quadraRepetida(c, c["@cdQuadra"], 0))
                        return recusa(c, quadraRepetidaMotivo(c["@cdQuadra"]));
                    c.exec(u"INSERT INTO dbVarzelonte.quadra (cdQuadra) VALUES (:cd)"_s,
                           {{u"cd"_s, c["@cdQuadra"]}});
                    c.define(u"@idQuadra"_s, c.ultimoId());
                    aceita(c);
                }});
    s.registra(
        {u"SPUquadra"_s,
         {inteiro("@idQuadra"), texto("@cdQuadra", 50), versao(), dataVersao(), retorno()},
         [](TContextoProc &c) {
             DialetoSQL::travaEscritas(c.conexao(), u"dbVarzelonte.quadra"_s);
             if (!versaoConfere(c, u"quadra"_s, u"idQuadra"_s, c["@idQuadra"]))
                 return;
             if (vazio(c["@cdQuadra"]))
                 return recusa(c, InformeQuadra);
             if (quadraRepetida(c, c["@cdQuadra"], c["@idQuadra"]))
                 return recusa(c, quadraRepetidaMotivo(c["@cdQuadra"]));
             const int n = c.exec(
                 u"UPDATE dbVarzelonte.quadra SET cdQuadra = :cd WHERE idQuadra = :id"_s + GuardaVersao,
                 {{u"cd"_s, c["@cdQuadra"]}, {u"id"_s, c["@idQuadra"]}, {u"nrVersao"_s, c["@nrVersao"]}});
             n == 1 ? aceitaVersao(c, u"quadra"_s, u"idQuadra"_s, c["@idQuadra"]) : recusa(c, NaoExisteMais);
         }});
    s.registra({u"SPDquadra"_s, {inteiro("@idQuadra"), retorno()}, [](TContextoProc &c) {
                    excluiSeLivre(c, u"quadra"_s, u"idQuadra"_s, u"lote"_s, u"lotes"_s);
                }});

    // ---- Lots: created unsold; the update never touches flVendido; a lot a contract names is kept.
    s.registra({u"SPIlote"_s, parametrosLote(TDirecao::Saida), [](TContextoProc &c) {
                    QVariantHash v;
                    if (!valoresLote(c, VarNull(), v))
                        return recusa(c);
                    if (const QString falta = lugarAusente(c, v); !falta.isEmpty())
                        return recusa(c, falta);
                    v.insert(u"flVendido"_s, 0);
                    insere(c, u"lote"_s, v);
                    c.define(u"@idLote"_s, c.ultimoId());
                    aceita(c);
                }});
    s.registra(
        {u"SPUlote"_s, parametrosLote(TDirecao::Entrada), [](TContextoProc &c) {
             QVariantHash v;
             const QVariant id = c["@idLote"];
             if (!versaoConfere(c, u"lote"_s, u"idLote"_s, id))
                 return;
             if (!valoresLote(c, id, v))
                 return recusa(c);
             if (const QString falta = lugarAusente(c, v); !falta.isEmpty())
                 return recusa(c, falta);
             QVariantHash p = v;
             p.insert(u"idLote"_s, id);
             p.insert(u"nrVersao"_s, c["@nrVersao"]);
             if (c.exec(u"UPDATE dbVarzelonte.lote SET %1 WHERE idLote = :idLote"_s.arg(atribuicoes(v)) +
                            GuardaVersao,
                        p) != 1)
                 return recusa(c, NaoExisteMais);
             aceitaVersao(c, u"lote"_s, u"idLote"_s, id);
         }});
    s.registra({u"SPDlote"_s, {inteiro("@idLote"), retorno()}, [](TContextoProc &c) {
                    excluiSeLivre(c, u"lote"_s, u"idLote"_s, u"contrato"_s, u"contratos"_s);
                }});

    // ---- Contracts
    {
        QVector<TDefParametro> pi{inteiro("@idContrato", TDirecao::Saida)};
        pi += dadosContrato();
        pi << retorno();
        s.registra({u"SPIcontrato"_s, pi, [](TContextoProc &c) {
                        QVariantHash v;
                        if (!valoresContrato(c, v))
                            return recusa(c);
                        if (const QString falta = lugarAusente(c, v); !falta.isEmpty())
                            return recusa(c, falta);
                        if (!loteLivre(c, c["@idLote"], 0))
                            return recusa(c);
                        v.insert(u"flCancelado"_s, 0);
                        insere(c, u"contrato"_s, v);
                        c.define(u"@idContrato"_s, c.ultimoId());
                        marcaLote(c, c["@idLote"], 1);
                        aceita(c);
                    }});
        // The update declares its parameters in another order; callers set them by name.
        QVector<TDefParametro> dados = dadosContrato();
        std::reverse(dados.begin(), dados.end());
        QVector<TDefParametro> pu{inteiro("@idContrato")};
        pu += dados;
        pu << versao() << dataVersao() << retorno();
        s.registra({u"SPUcontrato"_s, pu, [](TContextoProc &c) {
                        const QVariant id = c["@idContrato"];
                        // Locked as read: a cancellation at another workstation cannot slip in between
                        // and leave a cancelled contract holding a sold lot.
                        const QVariant loteAtual =
                            c.volte(u"SELECT idLote FROM dbVarzelonte.contrato WHERE idContrato = :id AND "
                                    "flCancelado = 0"_s +
                                        DialetoSQL::paraAlterar(c.conexao().postgresql()),
                                    {{u"id"_s, id}});
                        QVariantHash v;
                        if (loteAtual.isNull())
                            return recusa(c, ContratoSumiu);
                        if (!versaoConfere(c, u"contrato"_s, u"idContrato"_s, id))
                            return;
                        if (!valoresContrato(c, v))
                            return recusa(c);
                        if (const QString falta = lugarAusente(c, v); !falta.isEmpty())
                            return recusa(c, falta);
                        const bool mudouLote = loteAtual.toLongLong() != c["@idLote"].toLongLong();
                        if (mudouLote && !loteLivre(c, c["@idLote"], id))
                            return recusa(c);
                        QVariantHash p = v;
                        p.insert(u"idContrato"_s, id);
                        p.insert(u"nrVersao"_s, c["@nrVersao"]);
                        if (c.exec(u"UPDATE dbVarzelonte.contrato SET %1 WHERE idContrato = :idContrato "
                                   "AND flCancelado = 0"_s.arg(atribuicoes(v)) +
                                       GuardaVersao,
                                   p) != 1)
                            return recusa(c, ContratoSumiu);
                        if (mudouLote) {
                            marcaLote(c, loteAtual, 0);
                            marcaLote(c, c["@idLote"], 1);
                        }
                        aceitaVersao(c, u"contrato"_s, u"idContrato"_s, id);
                    }});
    }
    // A contract with a paid invoice, with attachments (their files live on the web server), or a
    // cancelled one, is kept. Otherwise its invoices and messages go with it and its lot is free again.
    s.registra({u"SPDtbgContrato"_s, {inteiro("@idContrato"), retorno()}, [](TContextoProc &c) {
                    const QVariant id = c["@idContrato"];
                    // Locked as read: no invoice, attachment or cancellation comes in meanwhile.
                    const QVariant lote = c.volte(u"SELECT idLote FROM dbVarzelonte.contrato WHERE "
                                                  "idContrato = :id AND flCancelado = 0"_s +
                                                      DialetoSQL::paraAlterar(c.conexao().postgresql()),
                                                  {{u"id"_s, id}});
                    if (lote.isNull())
                        return recusa(c, ContratoSumiu);
                    // Invoice rows are never deleted (a reversal points at them, a deleted one too):
                    // a contract that has any stays.
                    if (temTabela(c, u"fatura"_s) &&
                        existe(c, u"SELECT 1 FROM dbVarzelonte.fatura WHERE idContrato = :id LIMIT 1"_s, id))
                        return recusa(c, u"O contrato tem faturas e não pode ser excluído."_s);
                    if (temTabela(c, u"arquivoContrato"_s) &&
                        existe(c,
                               u"SELECT 1 FROM dbVarzelonte.arquivoContrato WHERE idContrato = :id LIMIT 1"_s,
                               id))
                        return recusa(c, u"O contrato tem anexos e não pode ser excluído."_s);
                    const QVariantHash chave{{u"id"_s, id}};
                    c.exec(u"DELETE FROM dbVarzelonte.tbgMensagem WHERE idContrato = :id"_s, chave);
                    if (c.exec(u"DELETE FROM dbVarzelonte.contrato WHERE idContrato = :id"_s, chave) != 1)
                        c.erro(NaoExisteMais);
                    marcaLote(c, lote, 0);
                    aceita(c);
                }});

    // ---- Contract messages: raise on failure.
    s.registra({u"SPItbgMensagem"_s,
                {inteiro("@idMensagem", TDirecao::Saida), texto("@dsTitulo", 100), texto("@dsMensagem", 0),
                 booleano("@flAtiva"), data("@dtCadastro"), inteiro("@idUsuarioCadastro"),
                 inteiro("@idContrato"), retorno()},
                [](TContextoProc &c) {
                    if (!existe(c, u"SELECT 1 FROM dbVarzelonte.contrato WHERE idContrato = :id"_s,
                                c["@idContrato"]))
                        c.erro(u"O contrato %1 não existe."_s.arg(c["@idContrato"].toString()));
                    if (c.nulo(u"@dsTitulo"_s) || c.nulo(u"@dsMensagem"_s))
                        c.erro(u"A mensagem precisa de título e texto."_s);
                    QVariant quando = c["@dtCadastro"];
                    if (quando.isNull() || !quando.isValid())
                        quando = c.volte(u"SELECT GETDATE()"_s);
                    else
                        quando = DadosSQL::dataHora(quando).toString(u"yyyy-MM-dd HH:mm:ss"_s);
                    c.exec(u"INSERT INTO dbVarzelonte.tbgMensagem (dsTitulo, dsMensagem, flAtiva, "
                           "dtCadastro, idUsuarioCadastro, idContrato) VALUES (:t, :m, :a, :d, :u, :c)"_s,
                           {{u"t"_s, c["@dsTitulo"]},
                            {u"m"_s, c["@dsMensagem"]},
                            {u"a"_s, c.nulo(u"@flAtiva"_s) || c["@flAtiva"].toBool() ? 1 : 0},
                            {u"d"_s, quando},
                            {u"u"_s, c["@idUsuarioCadastro"].toLongLong()},
                            {u"c"_s, c["@idContrato"]}});
                    c.define(u"@idMensagem"_s, c.ultimoId());
                    aceita(c);
                }});
    s.registra({u"SPUtbgMensagem_flAtiva"_s,
                {inteiro("@idMensagem"), booleano("@flAtiva"), retorno()},
                [](TContextoProc &c) {
                    const int n =
                        c.exec(u"UPDATE dbVarzelonte.tbgMensagem SET flAtiva = :a WHERE idMensagem = :id"_s,
                               {{u"a"_s, c["@flAtiva"].toBool() ? 1 : 0}, {u"id"_s, c["@idMensagem"]}});
                    if (n != 1)
                        c.erro(u"A mensagem %1 não existe."_s.arg(c["@idMensagem"].toString()));
                    aceita(c);
                }});
}

} // namespace Procedimentos

// Procedures of the registrations: places (states, cities, districts, streets) and the contract and
// charge types. Each answers a refusal with @Retorno = -1: a missing name or parent, a change the
// registration does not allow, a key that no longer exists, or a delete that would leave other
// rows pointing at nothing.

#include "Procedimentos.h"

#include "Consulta.h"
#include "ServidorLocal.h"

namespace Procedimentos {

namespace {

bool existe(TContextoProc &c, const QString &tabela, const QString &chave, const QVariant &id) {
    if (id.isNull() || id.toLongLong() == 0)
        return false;
    return !c.volte(QStringLiteral("SELECT 1 FROM dbVarzelonte.%1 WHERE %2 = :id").arg(tabela, chave),
                    {{QStringLiteral("id"), id}})
                .isNull();
}

// Rows of `tabela` whose `coluna` holds `id`. Tables of other areas may not exist yet in an older
// database; a table or column that is not there holds no rows.
bool temFilhos(TContextoProc &c, const QString &tabela, const QString &coluna, const QVariant &id) {
    const QVariant temColuna = c.volte(
        QStringLiteral("SELECT 1 FROM pragma_table_info(:t, 'dbVarzelonte') WHERE name = :c COLLATE NOCASE"),
        {{QStringLiteral("t"), tabela}, {QStringLiteral("c"), coluna}});
    if (temColuna.isNull())
        return false;
    return !c.volte(
                 QStringLiteral("SELECT 1 FROM dbVarzelonte.%1 WHERE %2 = :id LIMIT 1").arg(tabela, coluna),
                 {{QStringLiteral("id"), id}})
                .isNull();
}

struct TFilho {
    const char *tabela;
    const char *coluna;
};

bool algumFilho(TContextoProc &c, std::initializer_list<TFilho> filhos, const QVariant &id) {
    for (const TFilho &f : filhos)
        if (temFilhos(c, QString::fromLatin1(f.tabela), QString::fromLatin1(f.coluna), id))
            return true;
    return false;
}

// Deletes one row unless something still points at it.
void exclui(TContextoProc &c, const char *tabela, const char *chave, std::initializer_list<TFilho> filhos) {
    const QString nomeChave = QLatin1Char('@') + QString::fromLatin1(chave);
    const QVariant id = c[nomeChave];
    if (!existe(c, QString::fromLatin1(tabela), QString::fromLatin1(chave), id) || algumFilho(c, filhos, id))
        return recusa(c);
    c.exec(QStringLiteral("DELETE FROM dbVarzelonte.%1 WHERE %2 = :id")
               .arg(QString::fromLatin1(tabela), QString::fromLatin1(chave)),
           {{QStringLiteral("id"), id}});
    aceita(c);
}

// A percentage as stored: 0 (or nothing) is NULL, two decimals.
QVariant percentual(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return VarNull();
    const double d = v.toDouble();
    if (d == 0.0)
        return VarNull();
    return double(qRound64(d * 100.0)) / 100.0;
}

const char *const Percentuais[] = {"@prMulta", "@prJuros", "@vlDespesaAdministrativa", "@vlDespesaJudicial",
                                   "@vlDespesaExtraJudicial"};

// The values of a charge type, or false when one is negative.
bool valoresCobranca(TContextoProc &c, QVariantHash &p) {
    for (const char *nome : Percentuais) {
        const QVariant v = percentual(c[QString::fromLatin1(nome)]);
        if (!v.isNull() && v.toDouble() < 0)
            return false;
        p.insert(QString::fromLatin1(nome + 1), v);
    }
    const bool igpm = c["@flUtilizarIGPM"].toBool();
    const QVariant prIGPM = igpm ? percentual(c["@prIGPM"]) : VarNull();
    if (!prIGPM.isNull() && prIGPM.toDouble() < 0)
        return false;
    p.insert(QStringLiteral("flUtilizarIGPM"), igpm ? 1 : 0);
    p.insert(QStringLiteral("prIGPM"), prIGPM);
    p.insert(QStringLiteral("nmTipoCobranca"), c["@nmTipoCobranca"]);
    return true;
}

// What points at each kind of place or type.
const std::initializer_list<TFilho> FilhosEstado = {
    {"cidade", "idEstado"}, {"lote", "idUF"}, {"contrato", "idUF"}};
const std::initializer_list<TFilho> FilhosCidade = {
    {"bairro", "idCidade"}, {"lote", "idCidade"}, {"contrato", "idCidade"}};
const std::initializer_list<TFilho> FilhosBairro = {
    {"logradouro", "idBairro"}, {"lote", "idBairro"}, {"contrato", "idBairro"}};
const std::initializer_list<TFilho> FilhosLogradouro = {{"lote", "idLogradouro"},
                                                        {"contrato", "idLogradouro"}};

} // namespace

void registraCadastros(TServidorLocal &s) {
    // ---- States
    s.registra({QStringLiteral("SPItbgEstado"),
                {inteiro("@idEstado", TDirecao::EntradaSaida), texto("@sgEstado", 2), retorno()},
                [](TContextoProc &c) {
                    const QVariant sg = c["@sgEstado"];
                    if (vazio(sg) || !c.volte(QStringLiteral("SELECT 1 FROM dbVarzelonte.estado "
                                                             "WHERE norm(TRIM(sgEstado)) = norm(TRIM(:sg))"),
                                              {{QStringLiteral("sg"), sg}})
                                          .isNull())
                        return recusa(c);
                    c.exec(QStringLiteral("INSERT INTO dbVarzelonte.estado (sgEstado) VALUES (:sg)"),
                           {{QStringLiteral("sg"), sg}});
                    c.define(QStringLiteral("@idEstado"), c.ultimoId());
                    aceita(c);
                }});
    s.registra(
        {QStringLiteral("SPUtbgEstado"),
         {inteiro("@idEstado"), texto("@sgEstado", 2), retorno()},
         [](TContextoProc &c) {
             const QVariant sg = c["@sgEstado"];
             if (vazio(sg) ||
                 !c.volte(QStringLiteral("SELECT 1 FROM dbVarzelonte.estado WHERE norm(TRIM(sgEstado)) = "
                                         "norm(TRIM(:sg)) AND idEstado <> :id"),
                          {{QStringLiteral("sg"), sg}, {QStringLiteral("id"), c["@idEstado"]}})
                      .isNull())
                 return recusa(c);
             const int n = c.exec(QStringLiteral("UPDATE dbVarzelonte.estado SET sgEstado = :sg "
                                                 "WHERE idEstado = :id"),
                                  {{QStringLiteral("sg"), sg}, {QStringLiteral("id"), c["@idEstado"]}});
             n == 1 ? aceita(c) : recusa(c);
         }});
    s.registra({QStringLiteral("SPDtbgEstado"), {inteiro("@idEstado"), retorno()}, [](TContextoProc &c) {
                    exclui(c, "estado", "idEstado", FilhosEstado);
                }});

    // ---- Cities: a city keeps its state.
    s.registra(
        {QStringLiteral("SPItbgCidade"),
         {inteiro("@idCidade", TDirecao::Saida), texto("@nmCidade", 100), inteiro("@idEstado"), retorno()},
         [](TContextoProc &c) {
             if (vazio(c["@nmCidade"]) ||
                 !existe(c, QStringLiteral("estado"), QStringLiteral("idEstado"), c["@idEstado"]))
                 return recusa(c);
             c.exec(QStringLiteral("INSERT INTO dbVarzelonte.cidade (nmCidade, idEstado) VALUES (:n, :e)"),
                    {{QStringLiteral("n"), c["@nmCidade"]}, {QStringLiteral("e"), c["@idEstado"]}});
             c.define(QStringLiteral("@idCidade"), c.ultimoId());
             aceita(c);
         }});
    s.registra({QStringLiteral("SPUtbgCidade"),
                {inteiro("@idCidade"), inteiro("@idEstado"), texto("@nmCidade", 100), retorno()},
                [](TContextoProc &c) {
                    if (vazio(c["@nmCidade"]))
                        return recusa(c);
                    const int n = c.exec(QStringLiteral("UPDATE dbVarzelonte.cidade SET nmCidade = :n "
                                                        "WHERE idCidade = :id AND idEstado = :e"),
                                         {{QStringLiteral("n"), c["@nmCidade"]},
                                          {QStringLiteral("id"), c["@idCidade"]},
                                          {QStringLiteral("e"), c["@idEstado"]}});
                    n == 1 ? aceita(c) : recusa(c);
                }});
    s.registra({QStringLiteral("SPDtbgCidade"), {inteiro("@idCidade"), retorno()}, [](TContextoProc &c) {
                    exclui(c, "cidade", "idCidade", FilhosCidade);
                }});

    // ---- Districts: a district keeps its city.
    s.registra(
        {QStringLiteral("SPItbgBairro"),
         {inteiro("@idBairro", TDirecao::EntradaSaida), texto("@nmBairro", 50), inteiro("@idCidade"),
          retorno()},
         [](TContextoProc &c) {
             if (vazio(c["@nmBairro"]) ||
                 !existe(c, QStringLiteral("cidade"), QStringLiteral("idCidade"), c["@idCidade"]))
                 return recusa(c);
             c.exec(QStringLiteral("INSERT INTO dbVarzelonte.bairro (nmBairro, idCidade) VALUES (:n, :c)"),
                    {{QStringLiteral("n"), c["@nmBairro"]}, {QStringLiteral("c"), c["@idCidade"]}});
             c.define(QStringLiteral("@idBairro"), c.ultimoId());
             aceita(c);
         }});
    s.registra({QStringLiteral("SPUtbgBairro"),
                {inteiro("@idBairro"), texto("@nmBairro", 50), inteiro("@idCidade"), retorno()},
                [](TContextoProc &c) {
                    if (vazio(c["@nmBairro"]))
                        return recusa(c);
                    const int n = c.exec(QStringLiteral("UPDATE dbVarzelonte.bairro SET nmBairro = :n "
                                                        "WHERE idBairro = :id AND idCidade = :c"),
                                         {{QStringLiteral("n"), c["@nmBairro"]},
                                          {QStringLiteral("id"), c["@idBairro"]},
                                          {QStringLiteral("c"), c["@idCidade"]}});
                    n == 1 ? aceita(c) : recusa(c);
                }});
    s.registra({QStringLiteral("SPDtbgBairro"), {inteiro("@idBairro"), retorno()}, [](TContextoProc &c) {
                    exclui(c, "bairro", "idBairro", FilhosBairro);
                }});

    // ---- Streets
    s.registra({QStringLiteral("SPItbgLogradouro2"),
                {inteiro("@idLogradouro", TDirecao::EntradaSaida), texto("@dsLogradouro", 100),
                 inteiro("@idBairro"), texto("@cdCEP", 50), retorno()},
                [](TContextoProc &c) {
                    if (vazio(c["@dsLogradouro"]) ||
                        !existe(c, QStringLiteral("bairro"), QStringLiteral("idBairro"), c["@idBairro"]))
                        return recusa(c);
                    c.exec(
                        QStringLiteral("INSERT INTO dbVarzelonte.logradouro (dsLogradouro, idBairro, cdCEP) "
                                       "VALUES (:d, :b, :cep)"),
                        {{QStringLiteral("d"), c["@dsLogradouro"]},
                         {QStringLiteral("b"), c["@idBairro"]},
                         {QStringLiteral("cep"), c["@cdCEP"]}});
                    c.define(QStringLiteral("@idLogradouro"), c.ultimoId());
                    aceita(c);
                }});
    s.registra({QStringLiteral("SPUtbgLogradouro2"),
                {inteiro("@idLogradouro", TDirecao::EntradaSaida), inteiro("@idBairro"),
                 texto("@dsLogradouro", 100), texto("@cdCEP", 50), retorno()},
                [](TContextoProc &c) {
                    if (vazio(c["@dsLogradouro"]) ||
                        !existe(c, QStringLiteral("bairro"), QStringLiteral("idBairro"), c["@idBairro"]))
                        return recusa(c);
                    const int n =
                        c.exec(QStringLiteral("UPDATE dbVarzelonte.logradouro SET dsLogradouro = :d, "
                                              "idBairro = :b, cdCEP = :cep WHERE idLogradouro = :id"),
                               {{QStringLiteral("d"), c["@dsLogradouro"]},
                                {QStringLiteral("b"), c["@idBairro"]},
                                {QStringLiteral("cep"), c["@cdCEP"]},
                                {QStringLiteral("id"), c["@idLogradouro"]}});
                    n == 1 ? aceita(c) : recusa(c);
                }});
    s.registra({QStringLiteral("SPDtbgLogradouro"),
                {inteiro("@idLogradouro"), retorno()},
                [](TContextoProc &c) { exclui(c, "logradouro", "idLogradouro", FilhosLogradouro); }});

    // ---- Contract types
    s.registra({QStringLiteral("SPITipoContrato"),
                {inteiro("@idTipoContrato", TDirecao::Saida), texto("@nmTipoContrato", 50), retorno()},
                [](TContextoProc &c) {
                    if (vazio(c["@nmTipoContrato"]))
                        return recusa(c);
                    c.exec(
                        QStringLiteral("INSERT INTO dbVarzelonte.TipoContrato (nmTipoContrato) VALUES (:n)"),
                        {{QStringLiteral("n"), c["@nmTipoContrato"]}});
                    c.define(QStringLiteral("@idTipoContrato"), c.ultimoId());
                    aceita(c);
                }});
    s.registra({QStringLiteral("SPUTipoContrato"),
                {inteiro("@idTipoContrato"), texto("@nmTipoContrato", 50), retorno()},
                [](TContextoProc &c) {
                    if (vazio(c["@nmTipoContrato"]))
                        return recusa(c);
                    const int n =
                        c.exec(QStringLiteral("UPDATE dbVarzelonte.TipoContrato SET nmTipoContrato = :n "
                                              "WHERE idTipoContrato = :id"),
                               {{QStringLiteral("n"), c["@nmTipoContrato"]},
                                {QStringLiteral("id"), c["@idTipoContrato"]}});
                    n == 1 ? aceita(c) : recusa(c);
                }});
    s.registra(
        {QStringLiteral("SPDTipoContrato"), {inteiro("@idTipoContrato"), retorno()}, [](TContextoProc &c) {
             exclui(c, "TipoContrato", "idTipoContrato", {{"contrato", "idTipoContrato"}});
         }});

    // ---- Charge types
    s.registra(
        {QStringLiteral("SPITipoCobranca"),
         {inteiro("@idTipoCobranca", TDirecao::Saida), texto("@nmTipoCobranca", 50), real("@prMulta"),
          real("@prJuros"), real("@vlDespesaAdministrativa"), real("@vlDespesaJudicial"),
          real("@vlDespesaExtraJudicial"), booleano("@flUtilizarIGPM"), real("@prIGPM"), retorno()},
         [](TContextoProc &c) {
             QVariantHash p;
             if (vazio(c["@nmTipoCobranca"]) || !valoresCobranca(c, p))
                 return recusa(c);
             c.exec(QStringLiteral("INSERT INTO dbVarzelonte.TipoCobranca (nmTipoCobranca, prMulta, prJuros, "
                                   "vlDespesaAdministrativa, vlDespesaJudicial, vlDespesaExtraJudicial, "
                                   "flUtilizarIGPM, prIGPM) VALUES (:nmTipoCobranca, :prMulta, :prJuros, "
                                   ":vlDespesaAdministrativa, :vlDespesaJudicial, :vlDespesaExtraJudicial, "
                                   ":flUtilizarIGPM, :prIGPM)"),
                    p);
             c.define(QStringLiteral("@idTipoCobranca"), c.ultimoId());
             aceita(c);
         }});
    s.registra({QStringLiteral("SPUTipoCobranca"),
                {inteiro("@idTipoCobranca"), real("@vlDespesaJudicial"), real("@vlDespesaExtraJudicial"),
                 real("@prMulta"), real("@prJuros"), real("@vlDespesaAdministrativa"),
                 booleano("@flUtilizarIGPM"), texto("@nmTipoCobranca", 50), real("@prIGPM"), retorno()},
                [](TContextoProc &c) {
                    QVariantHash p;
                    if (vazio(c["@nmTipoCobranca"]) || !valoresCobranca(c, p))
                        return recusa(c);
                    p.insert(QStringLiteral("id"), c["@idTipoCobranca"]);
                    const int n = c.exec(
                        QStringLiteral(
                            "UPDATE dbVarzelonte.TipoCobranca SET nmTipoCobranca = :nmTipoCobranca, "
                            "prMulta = :prMulta, prJuros = :prJuros, "
                            "vlDespesaAdministrativa = :vlDespesaAdministrativa, "
                            "vlDespesaJudicial = :vlDespesaJudicial, "
                            "vlDespesaExtraJudicial = :vlDespesaExtraJudicial, "
                            "flUtilizarIGPM = :flUtilizarIGPM, prIGPM = :prIGPM WHERE idTipoCobranca = :id"),
                        p);
                    n == 1 ? aceita(c) : recusa(c);
                }});
    s.registra(
        {QStringLiteral("SPDTipoCobranca"), {inteiro("@idTipoCobranca"), retorno()}, [](TContextoProc &c) {
             exclui(c, "TipoCobranca", "idTipoCobranca", {{"contrato", "idTipoCobranca"}});
         }});
}

} // namespace Procedimentos

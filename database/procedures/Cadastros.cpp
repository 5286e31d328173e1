// Procedures of the registrations: places (states, cities, districts, streets) and the contract and
// charge types. Each answers a refusal with @Retorno = -1: a missing name or parent, a change the
// registration does not allow, a key that no longer exists, or a delete that would leave other
// rows pointing at nothing.

#include "DialetoSQL.h"
#include "Procedimentos.h"

#include "Conexao.h"
#include "Consulta.h"
#include "ServidorLocal.h"

using namespace Qt::StringLiterals;

namespace Procedimentos {

namespace {

// The row exists; it is kept from changing until the end (`exclusivo`: locked for this writer alone,
// before it is deleted), so a parent checked for a new child cannot be deleted meanwhile.
bool existe(TContextoProc &c, const QString &tabela, const QString &chave, const QVariant &id,
            bool exclusivo = false) {
    // A null id or 0 means nothing was chosen, so the answer is no without a query; text that is
    // no number converts to 0 and ends here too.
    if (id.isNull() || id.toLongLong() == 0)
        return false;
    // The lock is a suffix of the SELECT and is spelled per database, so the dialect of this
    // connection has to be known before the text is put together.
    const bool pg = c.conexao().postgresql();
    // Table and column names cannot be bound as parameters, so they go in through arg() and must
    // stay names written in this program; the id is bound. The query selects the constant 1, which
    // is never NULL, so a null result can only mean that no row matched.
    return !c.volte(u"SELECT 1 FROM dbVarzelonte.%1 WHERE %2 = :id"_s.arg(tabela, chave) +
                        (exclusivo ? DialetoSQL::paraAlterar(pg) : DialetoSQL::paraConferir(pg)),
                    {{u"id"_s, id}})
                .isNull();
}

// Rows of `tabela` whose `coluna` holds `id`. Tables of other areas may not exist yet in an older
// database; a table or column that is not there holds no rows.
bool temFilhos(TContextoProc &c, const QString &tabela, const QString &coluna, const QVariant &id) {
    // The column is looked up first because a SELECT naming a missing table or column would raise
    // an error instead of finding nothing.
    if (!DialetoSQL::temColuna(c.conexao(), u"dbVarzelonte"_s, tabela, coluna))
        return false;
    // One row settles the question, so LIMIT 1 keeps a type used by thousands of contracts from
    // being read through. Nothing is locked here: the protection against new children is the lock
    // exclui already holds on the parent.
    return !c.volte(u"SELECT 1 FROM dbVarzelonte.%1 WHERE %2 = :id LIMIT 1"_s.arg(tabela, coluna),
                    {{u"id"_s, id}})
                .isNull();
}

// One place where a key may still be in use. The column is kept beside the table because its name
// varies: a state is idEstado in cidade but idUF in lote and contrato. The pointers refer to
// string literals, so entries own nothing and can be copied freely.
struct TFilho {
    const char *tabela;
    const char *coluna;
    // It is read as UTF-8, unlike the two names above, so it may carry accents. It must not be
    // empty: algumFilho returns it as its answer, and an empty text there means that nothing was
    // found.
    const char *descricao; // for the refusal: "contratos"
};

// The description of the first kind of row that still points at `id`; empty when none does.
QString algumFilho(TContextoProc &c, std::initializer_list<TFilho> filhos, const QVariant &id) {
    // The search stops at the first match, so the order of the list decides what the user is told:
    // a state with both cities and contracts is refused with "cidades".
    for (const TFilho &f : filhos)
        if (temFilhos(c, QString::fromLatin1(f.tabela), QString::fromLatin1(f.coluna), id))
            return QString::fromUtf8(f.descricao);
    // exclui reads the empty text as permission to delete.
    return QString();
}

// Deletes one row unless something still points at it.
void exclui(TContextoProc &c, const char *tabela, const char *chave, std::initializer_list<TFilho> filhos) {
    // The parameter is found by the name of the key column: "idCidade" reads "@idCidade". A
    // procedure that calls exclui must therefore declare its parameter with exactly that name.
    const QString nomeChave = QLatin1Char('@') + QString::fromLatin1(chave);
    const QVariant id = c[nomeChave];
    // The exclusive lock comes before the search for children. The inserts below hold their parent
    // through existe, so with the row locked no city, district or street can slip in under it
    // between the search and the DELETE.
    if (!existe(c, QString::fromLatin1(tabela), QString::fromLatin1(chave), id, true))
        return recusa(c, NaoExisteMais);
    // The refusal names the kind of row in the way, for example "O registro está em uso
    // (bairros)."
    if (const QString filho = algumFilho(c, filhos, id); !filho.isEmpty())
        return recusa(c, u"O registro está em uso (%1)."_s.arg(filho));
    // The number of rows deleted is the final word: anything but 1 is answered as a key that no
    // longer exists, never as a success.
    if (c.exec(u"DELETE FROM dbVarzelonte.%1 WHERE %2 = :id"_s.arg(QString::fromLatin1(tabela),
                                                                   QString::fromLatin1(chave)),
               {{u"id"_s, id}}) != 1)
        return recusa(c, NaoExisteMais);
    aceita(c);
}

// A percentage as stored: 0 (or nothing) is NULL, two decimals.
QVariant percentual(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return VarNull();
    const double d = v.toDouble();
    if (d == 0.0)
        return VarNull();
    // Rounds by way of whole hundredths: 1.239 becomes 123.9, then 124, then 1.24. The sign
    // survives, so -0.5 stays -0.5 and valoresCobranca can refuse it.
    return double(qRound64(d * 100.0)) / 100.0;
}

// Each name serves twice: with the '@' it is the procedure's parameter, without it the placeholder
// in the INSERT and UPDATE of TipoCobranca. A name changed here must change in all of those. The
// expenses are in the list as well, so they get the same rounding and the same NULL for 0. @prIGPM
// is left out because it depends on a flag.
const char *const Percentuais[] = {"@prMulta", "@prJuros", "@vlDespesaAdministrativa", "@vlDespesaJudicial",
                                   "@vlDespesaExtraJudicial"};

// The values of a charge type, or false when one is negative.
bool valoresCobranca(TContextoProc &c, QVariantHash &p) {
    // Stops at the first negative value and leaves `p` partly filled, so a caller may use `p` only
    // after a true result.
    for (const char *nome : Percentuais) {
        const QVariant v = percentual(c[QString::fromLatin1(nome)]);
        // NULL is let through: it stands for a charge type without this value.
        if (!v.isNull() && v.toDouble() < 0)
            return false;
        // `nome + 1` skips the '@', so "@prMulta" is stored under "prMulta", the name the SQL
        // binds.
        p.insert(QString::fromLatin1(nome + 1), v);
    }
    const bool igpm = c["@flUtilizarIGPM"].toBool();
    // With the flag off the rate is dropped whatever was sent: 4.5 with @flUtilizarIGPM false is
    // stored as NULL, so no rate remains beside a flag that says it is not used.
    const QVariant prIGPM = igpm ? percentual(c["@prIGPM"]) : VarNull();
    if (!prIGPM.isNull() && prIGPM.toDouble() < 0)
        return false;
    // Written as 1 or 0 rather than as a boolean; a missing flag converts to false and is stored
    // as 0.
    p.insert(u"flUtilizarIGPM"_s, igpm ? 1 : 0);
    p.insert(u"prIGPM"_s, prIGPM);
    p.insert(u"nmTipoCobranca"_s, c["@nmTipoCobranca"]);
    // By now `p` has eight entries, one for each placeholder of the INSERT in SPITipoCobranca.
    return true;
}

// What points at each kind of place or type.
const std::initializer_list<TFilho> FilhosEstado = {
    {"cidade", "idEstado", "cidades"}, {"lote", "idUF", "lotes"}, {"contrato", "idUF", "contratos"}};
// Streets are not listed because they hang from a district, and the districts already hold the
// city. A new table that refers to a city needs its entry here, or the delete will not notice its
// rows.
const std::initializer_list<TFilho> FilhosCidade = {
    {"bairro", "idCidade", "bairros"}, {"lote", "idCidade", "lotes"}, {"contrato", "idCidade", "contratos"}};
const std::initializer_list<TFilho> FilhosBairro = {{"logradouro", "idBairro", "logradouros"},
                                                    {"lote", "idBairro", "lotes"},
                                                    {"contrato", "idBairro", "contratos"}};
// The last level of the places: no other kind of place hangs from a street, only lots and
// contracts do.
const std::initializer_list<TFilho> FilhosLogradouro = {{"lote", "idLogradouro", "lotes"},
                                                        {"contrato", "idLogradouro", "contratos"}};

const QString InformeSigla = u"Informe a sigla do estado."_s;
// Quotes the sigla without its outer blanks but otherwise as typed, so "S " is shown as 'S'.
QString siglaRepetida(const QVariant &sg) {
    return u"Já existe um estado com a sigla '%1'."_s.arg(sg.toString().trimmed());
}

} // namespace

// Registers each procedure with its parameters and its body. The bodies capture nothing and work
// only through the context they receive. Inserts validate, write and hand back the new key;
// updates check the version before writing and again in the UPDATE itself; deletes all go through
// exclui. Every refusal has to return at once, or the body would go on to write.
void registraCadastros(TServidorLocal &s) {
    // ---- States
    s.registra({u"SPItbgEstado"_s,
                {inteiro("@idEstado", TDirecao::EntradaSaida), texto("@sgEstado", 2), retorno()},
                [](TContextoProc &c) {
                    // Taken before the search for a repeated sigla. Otherwise two workstations
                    // adding the same state together would both find nothing and both insert it.
                    DialetoSQL::travaEscritas(c.conexao(), u"dbVarzelonte.estado"_s);
                    const QVariant sg = c["@sgEstado"];
                    if (vazio(sg))
                        return recusa(c, InformeSigla);
                    // Both sides pass through the same TRIM and norm, so a stored "S " and a typed
                    // "S" count as the same sigla.
                    if (!c.volte(u"SELECT 1 FROM dbVarzelonte.estado "
                                 "WHERE norm(TRIM(sgEstado)) = norm(TRIM(:sg))"_s,
                                 {{u"sg"_s, sg}})
                             .isNull())
                        return recusa(c, siglaRepetida(sg));
                    // The sigla is stored as it was received, blanks included; this is why the
                    // search above trims the stored side as well.
                    c.exec(u"INSERT INTO dbVarzelonte.estado (sgEstado) VALUES (:sg)"_s, {{u"sg"_s, sg}});
                    // Has to follow the INSERT directly, since another insert in between would
                    // change which id is the last one.
                    c.define(u"@idEstado"_s, c.ultimoId());
                    aceita(c);
                }});
    s.registra({u"SPUtbgEstado"_s,
                {inteiro("@idEstado"), texto("@sgEstado", 2), versao(), dataVersao(), retorno()},
                [](TContextoProc &c) {
                    // The same lock as in the insert, so that a rename and a new state cannot both
                    // take one sigla. It comes first so that the version check and the search run
                    // with other writers already held back.
                    DialetoSQL::travaEscritas(c.conexao(), u"dbVarzelonte.estado"_s);
                    // Nothing is answered here on a mismatch: the plain return leaves the outcome
                    // to versaoConfere.
                    if (!versaoConfere(c, u"estado"_s, u"idEstado"_s, c["@idEstado"]))
                        return;
                    const QVariant sg = c["@sgEstado"];
                    if (vazio(sg))
                        return recusa(c, InformeSigla);
                    // The state's own row is left out, so saving state 7 with its sigla unchanged
                    // is not refused as a repetition of itself.
                    if (!c.volte(u"SELECT 1 FROM dbVarzelonte.estado WHERE norm(TRIM(sgEstado)) = "
                                 "norm(TRIM(:sg)) AND idEstado <> :id"_s,
                                 {{u"sg"_s, sg}, {u"id"_s, c["@idEstado"]}})
                             .isNull())
                        return recusa(c, siglaRepetida(sg));
                    // GuardaVersao continues the WHERE clause, so it must be the last piece of the
                    // text, and it is the reason :nrVersao is bound although the visible SQL does
                    // not mention it.
                    const int n =
                        c.exec(u"UPDATE dbVarzelonte.estado SET sgEstado = :sg WHERE idEstado = :id"_s +
                                   GuardaVersao,
                               {{u"sg"_s, sg}, {u"id"_s, c["@idEstado"]}, {u"nrVersao"_s, c["@nrVersao"]}});
                    // The key matches at most one row, so the count is 1 or 0, and 0 is answered
                    // as a row that is gone.
                    n == 1 ? aceitaVersao(c, u"estado"_s, u"idEstado"_s, c["@idEstado"])
                           : recusa(c, NaoExisteMais);
                }});
    s.registra({u"SPDtbgEstado"_s, {inteiro("@idEstado"), retorno()}, [](TContextoProc &c) {
                    exclui(c, "estado", "idEstado", FilhosEstado);
                }});

    // ---- Cities: a city keeps its state.
    s.registra(
        {u"SPItbgCidade"_s,
         {inteiro("@idCidade", TDirecao::Saida), texto("@nmCidade", 100), inteiro("@idEstado"), retorno()},
         [](TContextoProc &c) {
             if (vazio(c["@nmCidade"]))
                 return recusa(c, u"Informe o nome da cidade."_s);
             // Besides checking the state, this holds its row until the end, so it is still there
             // when the city is inserted.
             if (!existe(c, u"estado"_s, u"idEstado"_s, c["@idEstado"]))
                 return recusa(c, u"O estado escolhido não existe mais: outro usuário o excluiu."_s);
             c.exec(u"INSERT INTO dbVarzelonte.cidade (nmCidade, idEstado) VALUES (:n, :e)"_s,
                    {{u"n"_s, c["@nmCidade"]}, {u"e"_s, c["@idEstado"]}});
             c.define(u"@idCidade"_s, c.ultimoId());
             aceita(c);
         }});
    s.registra({u"SPUtbgCidade"_s,
                {inteiro("@idCidade"), inteiro("@idEstado"), texto("@nmCidade", 100), versao(), dataVersao(),
                 retorno()},
                [](TContextoProc &c) {
                    if (!versaoConfere(c, u"cidade"_s, u"idCidade"_s, c["@idCidade"]))
                        return;
                    if (vazio(c["@nmCidade"]))
                        return recusa(c, u"Informe o nome da cidade."_s);
                    // The state stands in the WHERE and not in the SET. For city 12 of state 3, a
                    // request that sends state 5 matches no row and changes nothing.
                    const int n = c.exec(u"UPDATE dbVarzelonte.cidade SET nmCidade = :n "
                                         "WHERE idCidade = :id AND idEstado = :e"_s +
                                             GuardaVersao,
                                         {{u"n"_s, c["@nmCidade"]},
                                          {u"id"_s, c["@idCidade"]},
                                          {u"e"_s, c["@idEstado"]},
                                          {u"nrVersao"_s, c["@nrVersao"]}});
                    if (n == 1)
                        return aceitaVersao(c, u"cidade"_s, u"idCidade"_s, c["@idCidade"]);
                    // No row updated has two explanations. As the version was checked above, a
                    // city that is still there is taken to have been sent with another state; one
                    // that is not there was deleted.
                    recusa(c, existe(c, u"cidade"_s, u"idCidade"_s, c["@idCidade"])
                                  ? u"Uma cidade não muda de estado: cadastre a cidade no outro estado."_s
                                  : NaoExisteMais);
                }});
    s.registra({u"SPDtbgCidade"_s, {inteiro("@idCidade"), retorno()}, [](TContextoProc &c) {
                    exclui(c, "cidade", "idCidade", FilhosCidade);
                }});

    // ---- Districts: a district keeps its city.
    s.registra({u"SPItbgBairro"_s,
                {inteiro("@idBairro", TDirecao::EntradaSaida), texto("@nmBairro", 50), inteiro("@idCidade"),
                 retorno()},
                [](TContextoProc &c) {
                    if (vazio(c["@nmBairro"]))
                        return recusa(c, u"Informe o nome do bairro."_s);
                    // Keeps the city in place until the district is written, against a delete at
                    // another workstation.
                    if (!existe(c, u"cidade"_s, u"idCidade"_s, c["@idCidade"]))
                        return recusa(c, u"A cidade escolhida não existe mais: outro usuário a excluiu."_s);
                    c.exec(u"INSERT INTO dbVarzelonte.bairro (nmBairro, idCidade) VALUES (:n, :c)"_s,
                           {{u"n"_s, c["@nmBairro"]}, {u"c"_s, c["@idCidade"]}});
                    c.define(u"@idBairro"_s, c.ultimoId());
                    aceita(c);
                }});
    s.registra({u"SPUtbgBairro"_s,
                {inteiro("@idBairro"), texto("@nmBairro", 50), inteiro("@idCidade"), versao(), dataVersao(),
                 retorno()},
                [](TContextoProc &c) {
                    if (!versaoConfere(c, u"bairro"_s, u"idBairro"_s, c["@idBairro"]))
                        return;
                    if (vazio(c["@nmBairro"]))
                        return recusa(c, u"Informe o nome do bairro."_s);
                    // As with cities, the parent only selects the row: a district sent with a
                    // different city is left untouched, and the count of 0 leads to the refusal
                    // below.
                    const int n = c.exec(u"UPDATE dbVarzelonte.bairro SET nmBairro = :n "
                                         "WHERE idBairro = :id AND idCidade = :c"_s +
                                             GuardaVersao,
                                         {{u"n"_s, c["@nmBairro"]},
                                          {u"id"_s, c["@idBairro"]},
                                          {u"c"_s, c["@idCidade"]},
                                          {u"nrVersao"_s, c["@nrVersao"]}});
                    if (n == 1)
                        return aceitaVersao(c, u"bairro"_s, u"idBairro"_s, c["@idBairro"]);
                    // Looks the district up again only to choose the message: still there means
                    // the city differed, gone means another user deleted it.
                    recusa(c, existe(c, u"bairro"_s, u"idBairro"_s, c["@idBairro"])
                                  ? u"Um bairro não muda de cidade: cadastre o bairro na outra cidade."_s
                                  : NaoExisteMais);
                }});
    s.registra({u"SPDtbgBairro"_s, {inteiro("@idBairro"), retorno()}, [](TContextoProc &c) {
                    exclui(c, "bairro", "idBairro", FilhosBairro);
                }});

    // ---- Streets
    s.registra({u"SPItbgLogradouro2"_s,
                {inteiro("@idLogradouro", TDirecao::EntradaSaida), texto("@dsLogradouro", 100),
                 inteiro("@idBairro"), texto("@cdCEP", 50), retorno()},
                [](TContextoProc &c) {
                    if (vazio(c["@dsLogradouro"]))
                        return recusa(c, u"Informe o logradouro."_s);
                    if (!existe(c, u"bairro"_s, u"idBairro"_s, c["@idBairro"]))
                        return recusa(c, u"O bairro escolhido não existe mais: outro usuário o excluiu."_s);
                    // The CEP is optional: it is stored as received, without a check.
                    c.exec(u"INSERT INTO dbVarzelonte.logradouro (dsLogradouro, idBairro, cdCEP) "
                           "VALUES (:d, :b, :cep)"_s,
                           {{u"d"_s, c["@dsLogradouro"]}, {u"b"_s, c["@idBairro"]}, {u"cep"_s, c["@cdCEP"]}});
                    c.define(u"@idLogradouro"_s, c.ultimoId());
                    aceita(c);
                }});
    s.registra({u"SPUtbgLogradouro2"_s,
                {inteiro("@idLogradouro", TDirecao::EntradaSaida), inteiro("@idBairro"),
                 texto("@dsLogradouro", 100), texto("@cdCEP", 50), versao(), dataVersao(), retorno()},
                [](TContextoProc &c) {
                    if (!versaoConfere(c, u"logradouro"_s, u"idLogradouro"_s, c["@idLogradouro"]))
                        return;
                    if (vazio(c["@dsLogradouro"]))
                        return recusa(c, u"Informe o logradouro."_s);
                    // Unlike a city or a district, a street may move to another parent, so the
                    // district sent may be a new one and has to be checked and held before the
                    // UPDATE points at it.
                    if (!existe(c, u"bairro"_s, u"idBairro"_s, c["@idBairro"]))
                        return recusa(c, u"O bairro escolhido não existe mais: outro usuário o excluiu."_s);
                    // Here idBairro is in the SET, and the key alone, with the version, selects
                    // the row.
                    const int n = c.exec(u"UPDATE dbVarzelonte.logradouro SET dsLogradouro = :d, "
                                         "idBairro = :b, cdCEP = :cep WHERE idLogradouro = :id"_s +
                                             GuardaVersao,
                                         {{u"d"_s, c["@dsLogradouro"]},
                                          {u"b"_s, c["@idBairro"]},
                                          {u"cep"_s, c["@cdCEP"]},
                                          {u"id"_s, c["@idLogradouro"]},
                                          {u"nrVersao"_s, c["@nrVersao"]}});
                    n == 1 ? aceitaVersao(c, u"logradouro"_s, u"idLogradouro"_s, c["@idLogradouro"])
                           : recusa(c, NaoExisteMais);
                }});
    s.registra({u"SPDtbgLogradouro"_s, {inteiro("@idLogradouro"), retorno()}, [](TContextoProc &c) {
                    exclui(c, "logradouro", "idLogradouro", FilhosLogradouro);
                }});

    // ---- Contract types
    s.registra({u"SPITipoContrato"_s,
                {inteiro("@idTipoContrato", TDirecao::Saida), texto("@nmTipoContrato", 50), retorno()},
                [](TContextoProc &c) {
                    if (vazio(c["@nmTipoContrato"]))
                        return recusa(c, u"Informe o nome do tipo de contrato."_s);
                    // No search for an equal name is made, so no table lock is needed as it is for
                    // states.
                    c.exec(u"INSERT INTO dbVarzelonte.TipoContrato (nmTipoContrato) VALUES (:n)"_s,
                           {{u"n"_s, c["@nmTipoContrato"]}});
                    c.define(u"@idTipoContrato"_s, c.ultimoId());
                    aceita(c);
                }});
    s.registra({u"SPUTipoContrato"_s,
                {inteiro("@idTipoContrato"), texto("@nmTipoContrato", 50), versao(), dataVersao(), retorno()},
                [](TContextoProc &c) {
                    if (!versaoConfere(c, u"TipoContrato"_s, u"idTipoContrato"_s, c["@idTipoContrato"]))
                        return;
                    if (vazio(c["@nmTipoContrato"]))
                        return recusa(c, u"Informe o nome do tipo de contrato."_s);
                    // The version is tested once more within the statement that writes, so a
                    // change made since versaoConfere looked is not overwritten.
                    const int n = c.exec(u"UPDATE dbVarzelonte.TipoContrato SET nmTipoContrato = :n "
                                         "WHERE idTipoContrato = :id"_s +
                                             GuardaVersao,
                                         {{u"n"_s, c["@nmTipoContrato"]},
                                          {u"id"_s, c["@idTipoContrato"]},
                                          {u"nrVersao"_s, c["@nrVersao"]}});
                    n == 1 ? aceitaVersao(c, u"TipoContrato"_s, u"idTipoContrato"_s, c["@idTipoContrato"])
                           : recusa(c, NaoExisteMais);
                }});
    s.registra(
        {u"SPDTipoContrato"_s, {inteiro("@idTipoContrato"), retorno()}, [](TContextoProc &c) {
             // The list can be written in place because exclui is done with it before the call
             // ends. Contracts are the one kind of row checked for a contract type.
             exclui(c, "TipoContrato", "idTipoContrato", {{"contrato", "idTipoContrato", "contratos"}});
         }});

    // ---- Charge types
    s.registra({u"SPITipoCobranca"_s,
                {inteiro("@idTipoCobranca", TDirecao::Saida), texto("@nmTipoCobranca", 50), real("@prMulta"),
                 real("@prJuros"), real("@vlDespesaAdministrativa"), real("@vlDespesaJudicial"),
                 real("@vlDespesaExtraJudicial"), booleano("@flUtilizarIGPM"), real("@prIGPM"), retorno()},
                [](TContextoProc &c) {
                    QVariantHash p;
                    if (vazio(c["@nmTipoCobranca"]))
                        return recusa(c, u"Informe o nome do tipo de cobrança."_s);
                    // Must come before the INSERT, since this call is what fills `p`; on false its
                    // contents are incomplete and are thrown away.
                    if (!valoresCobranca(c, p))
                        return recusa(c, u"Os percentuais e as despesas não podem ser negativos."_s);
                    // Columns, placeholders and the keys of `p` share their names. A new value
                    // needs all three, plus its parameter and the same change in SPUTipoCobranca.
                    c.exec(u"INSERT INTO dbVarzelonte.TipoCobranca (nmTipoCobranca, prMulta, prJuros, "
                           "vlDespesaAdministrativa, vlDespesaJudicial, vlDespesaExtraJudicial, "
                           "flUtilizarIGPM, prIGPM) VALUES (:nmTipoCobranca, :prMulta, :prJuros, "
                           ":vlDespesaAdministrativa, :vlDespesaJudicial, :vlDespesaExtraJudicial, "
                           ":flUtilizarIGPM, :prIGPM)"_s,
                           p);
                    c.define(u"@idTipoCobranca"_s, c.ultimoId());
                    aceita(c);
                }});
    // The parameters stand in another order than in SPITipoCobranca; the body is not affected
    // because it reads them by name.
    s.registra(
        {u"SPUTipoCobranca"_s,
         {inteiro("@idTipoCobranca"), real("@vlDespesaJudicial"), real("@vlDespesaExtraJudicial"),
          real("@prMulta"), real("@prJuros"), real("@vlDespesaAdministrativa"), booleano("@flUtilizarIGPM"),
          texto("@nmTipoCobranca", 50), real("@prIGPM"), versao(), dataVersao(), retorno()},
         [](TContextoProc &c) {
             if (!versaoConfere(c, u"TipoCobranca"_s, u"idTipoCobranca"_s, c["@idTipoCobranca"]))
                 return;
             QVariantHash p;
             if (vazio(c["@nmTipoCobranca"]))
                 return recusa(c, u"Informe o nome do tipo de cobrança."_s);
             if (!valoresCobranca(c, p))
                 return recusa(c, u"Os percentuais e as despesas não podem ser negativos."_s);
             // valoresCobranca serves the insert too, which has neither key nor version, so these
             // two are added only here.
             p.insert(u"id"_s, c["@idTipoCobranca"]);
             p.insert(u"nrVersao"_s, c["@nrVersao"]);
             // All the values are written each time, not just the changed ones: a percentage that
             // arrives empty or as 0 clears the stored one to NULL.
             const int n =
                 c.exec(u"UPDATE dbVarzelonte.TipoCobranca SET nmTipoCobranca = :nmTipoCobranca, "
                        "prMulta = :prMulta, prJuros = :prJuros, "
                        "vlDespesaAdministrativa = :vlDespesaAdministrativa, "
                        "vlDespesaJudicial = :vlDespesaJudicial, "
                        "vlDespesaExtraJudicial = :vlDespesaExtraJudicial, "
                        "flUtilizarIGPM = :flUtilizarIGPM, prIGPM = :prIGPM WHERE idTipoCobranca = :id"_s +
                            GuardaVersao,
                        p);
             n == 1 ? aceitaVersao(c, u"TipoCobranca"_s, u"idTipoCobranca"_s, c["@idTipoCobranca"])
                    : recusa(c, NaoExisteMais);
         }});
    s.registra(
        {u"SPDTipoCobranca"_s, {inteiro("@idTipoCobranca"), retorno()}, [](TContextoProc &c) {
             // A charge type used by a contract is kept, because the contract refers to it by
             // idTipoCobranca.
             exclui(c, "TipoCobranca", "idTipoCobranca", {{"contrato", "idTipoCobranca", "contratos"}});
         }});
}

} // namespace Procedimentos

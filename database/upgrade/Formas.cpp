// What each upgrade step declares, by step number and database (see Esquema.h): the objects it
// leaves, by which a database that records no version is placed, and the tables its C++ goes
// through, its share of the progress. A new step adds its entry here.
//
// A mark names objects that no later step removes or redefines (a later step that changes an object
// declares the change with its own mark, as step 6 does with the first term of an index). Both
// servers name their objects alike; a mark that holds on one server only says so. A step that only
// changes data declares no mark (step 7 on both servers, step 3 on PostgreSQL, where keys were never
// given again): a shape cannot tell whether it ran, so a database placed just before it runs it
// again, and such a step finds by itself what it still has to change.

#include "Formas.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

using T = TMarca::Tipo;

TMarca tabela(const QString &t) {
    return {T::Tabela, t, {}, {}, {}};
}
TMarca coluna(const QString &t, const QString &c) {
    return {T::Coluna, t, c, {}, {}};
}
TMarca indice(const QString &t, const QString &i, const QString &primeiro = {}) {
    return {T::Indice, t, i, primeiro, {}};
}
TMarca gatilho(const QString &t, const QString &g) {
    return {T::Gatilho, t, g, {}, {}};
}
// A trigger as a later step redefined it: its definition on that server holds `texto`.
TMarca gatilho(const QString &t, const QString &g, const QString &texto, TMarca::Servidor servidor) {
    return {T::Gatilho, t, g, {}, texto, servidor};
}
// Step 10's version triggers compare the row's values: the embedded server lists the columns
// (`IS NOT (OLD.…)`), PostgreSQL compares the whole row in the trigger's WHEN.
QList<TMarca> gatilhosDeVersaoComparando() {
    QList<TMarca> marcas;
    const QList<std::pair<QString, QString>> gatilhos = {{u"estado"_s, u"trEstadoVersao"_s},
                                                         {u"cidade"_s, u"trCidadeVersao"_s},
                                                         {u"bairro"_s, u"trBairroVersao"_s},
                                                         {u"logradouro"_s, u"trLogradouroVersao"_s},
                                                         {u"TipoContrato"_s, u"trTipoContratoVersao"_s},
                                                         {u"TipoCobranca"_s, u"trTipoCobrancaVersao"_s},
                                                         {u"quadra"_s, u"trQuadraVersao"_s},
                                                         {u"lote"_s, u"trLoteVersao"_s},
                                                         {u"contrato"_s, u"trContratoVersao"_s},
                                                         {u"usuario"_s, u"trUsuarioVersao"_s}};
    for (const auto &[tabela, nome] : gatilhos) {
        marcas << gatilho(tabela, nome, u"IS NOT (OLD."_s, TMarca::Servidor::Embutido)
               << gatilho(tabela, nome, u"IS DISTINCT FROM"_s, TMarca::Servidor::PostgreSQL);
    }
    return marcas;
}
TMarca semReuso(const QString &t) {
    return {T::ChaveSemReuso, t, {}, {}, {}, TMarca::Servidor::Embutido};
}

} // namespace

const TDeclaracao &declaracao(int numero, const QString &banco) {
    static const QHash<QString, TDeclaracao> declaracoes = {
        {u"0002 dbVarzelonte"_s,
         {{coluna(u"usuario"_s, u"cdLoginChave"_s), indice(u"quadra"_s, u"uxQuadraCodigo"_s),
           indice(u"contrato"_s, u"uxContratoLoteVivo"_s),
           coluna(u"AtualizacaoAnual_Contrato"_s, u"anoAniversario"_s),
           indice(u"AtualizacaoAnual_Contrato"_s, u"uxAtualizacaoAnualContratoAno"_s)},
          {u"estado"_s, u"quadra"_s, u"lote"_s, u"contrato"_s, u"finFaturaPagamento"_s, u"estornoFatura"_s,
           u"AtualizacaoAnual_Contrato"_s, u"usuario"_s}}},
        {u"0003 dbVarzelonte"_s,
         {{semReuso(u"finPagamento"_s), semReuso(u"finPagamentoDoc"_s), semReuso(u"finFaturaPagamento"_s)},
          {}}},
        {u"0004 dbVarzelonte"_s,
         {{coluna(u"estado"_s, u"nrVersao"_s), coluna(u"lote"_s, u"nrVersao"_s),
           coluna(u"contrato"_s, u"nrVersao"_s), coluna(u"usuario"_s, u"dtVersao"_s),
           gatilho(u"estado"_s, u"trEstadoVersao"_s), gatilho(u"usuario"_s, u"trUsuarioVersao"_s)},
          {}}},
        {u"0005 dbVarzelonte"_s,
         {{tabela(u"estornoFaturaDoc"_s), indice(u"estornoFaturaDoc"_s, u"ixEstornoDocEstorno"_s)}, {}}},
        {u"0006 dbVarzelonte"_s, {{indice(u"contrato"_s, u"ixContratoCliente"_s, u"nmClienteBusca"_s)}, {}}},
        {u"0007 dbVarzelonte"_s, {{}, {u"estornoFatura"_s, u"finPagamento"_s, u"finPagamentoDoc"_s}}},
        {u"0008 dbVarzelonte"_s, {{}, {u"estornoFatura"_s, u"finPagamento"_s, u"finPagamentoDoc"_s}}},
        {u"0010 dbVarzelonte"_s, {gatilhosDeVersaoComparando(), {}}},
        {u"0011 dbVarzelonte"_s, {{indice(u"fatura"_s, u"ixFaturaContagem"_s)}, {}}},
    };
    static const TDeclaracao nenhuma;
    const auto it = declaracoes.constFind(u"%1 %2"_s.arg(numero, 4, 10, QLatin1Char('0')).arg(banco));
    return it == declaracoes.cend() ? nenhuma : it.value();
}

int versaoPelaForma(bool postgresql, const QString &banco,
                    const std::function<bool(const TMarca &)> &existe) {
    int v = 1;
    for (const TPasso &p : passos(postgresql, banco)) {
        QList<TMarca> marcas;
        for (const TMarca &m : declaracao(p.numero, banco).marcas)
            if (m.servidor == TMarca::Servidor::Ambos ||
                (m.servidor == TMarca::Servidor::PostgreSQL) == postgresql)
                marcas << m;
        // A step that changes data only leaves nothing to see: it runs again (Esquema.h).
        if (marcas.isEmpty())
            continue;
        if (!std::all_of(marcas.cbegin(), marcas.cend(), existe))
            break;
        v = p.numero;
    }
    return v;
}

} // namespace Esquema

// What each upgrade step declares, by step number and database (see Esquema.h): the objects it
// leaves, by which a database that records no version is placed, and the tables its C++ goes
// through, its share of the progress. A new step adds its entry here. Version 1 declares the tables
// the program first created: a database with none of them is none of the program's.
//
// A mark names objects that no later step removes or redefines (a later step that changes an object
// declares the change with its own mark, as step 6 does with the first term of an index). Both
// servers name their objects alike; a mark that holds on one server only says so. A step that only
// changes data declares no mark (steps 7, 8, 9 and 12 on both servers, step 3 on PostgreSQL, where
// keys were never given again): a shape cannot tell whether it ran, so a database placed just before
// it runs it again, and such a step finds by itself what it still has to change.

#include "Formas.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

using T = TMarca::Tipo;

TMarca tabela(const QString &t) {
    return {T::Tabela, t, {}, {}, {}};
}
QList<TMarca> tabelas(const QStringList &nomes) {
    QList<TMarca> r;
    for (const QString &t : nomes)
        r << tabela(t);
    return r;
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
        // Version 1: the tables the program first created, by which a database is one of its own.
        {u"0001 dbVarzelonte"_s,
         {tabelas({u"estado"_s,
                   u"cidade"_s,
                   u"bairro"_s,
                   u"logradouro"_s,
                   u"TipoContrato"_s,
                   u"TipoCobranca"_s,
                   u"quadra"_s,
                   u"lote"_s,
                   u"contrato"_s,
                   u"tbgMensagem"_s,
                   u"TipoFatura"_s,
                   u"fatura"_s,
                   u"finTipoPagamento"_s,
                   u"finPagamento"_s,
                   u"finPagamentoDoc"_s,
                   u"finFaturaPagamento"_s,
                   u"estornoFatura"_s,
                   u"AtualizacaoAnual"_s,
                   u"AtualizacaoAnual_Contrato"_s,
                   u"arquivoContrato"_s,
                   u"usuario"_s}),
          {}}},
        {u"0001 dbCorporativo"_s,
         {tabelas({u"tbgEmpresa"_s,
                   u"tbgFilial"_s,
                   u"tbgPessoa"_s,
                   u"tbgPessoaFisica"_s,
                   u"segUsuario"_s,
                   u"segVisibilidadeFilial"_s,
                   u"segUsuarioLoja"_s,
                   u"segZavur"_s,
                   u"segUsuarioZavur"_s,
                   u"segOperacao"_s,
                   u"segOperacaoZavur"_s,
                   u"segImagemSistemas"_s,
                   u"segHistoricoAcesso"_s,
                   u"finStatusFinanceiro"_s,
                   u"tbgProfissao"_s,
                   u"tbgEstadoCivil"_s,
                   u"cntParametro"_s,
                   u"segSistema"_s,
                   u"segVersaoSistema"_s,
                   u"tbgCidade"_s,
                   u"tbgBairro"_s,
                   u"tbgLogradouro"_s,
                   u"tbgPessoaJuridica"_s,
                   u"tbgPessoaContato"_s,
                   u"tbgLoja"_s,
                   u"tbgParametroLoja"_s,
                   u"finFormaPagamento"_s,
                   u"tbgVenda"_s,
                   u"finDuplicata"_s,
                   u"finFatura"_s}),
          {}}},
        {u"0001 dbFolha"_s, {tabelas({u"folFuncionario"_s, u"folCarreira"_s, u"folFerias"_s}), {}}},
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
        {u"0012 dbVarzelonte"_s, {{}, {u"estornoFatura"_s, u"finPagamento"_s, u"finPagamentoDoc"_s}}},
    };
    static const TDeclaracao nenhuma;
    const auto it = declaracoes.constFind(u"%1 %2"_s.arg(numero, 4, 10, QLatin1Char('0')).arg(banco));
    return it == declaracoes.cend() ? nenhuma : it.value();
}

TForma leForma(bool postgresql, const QString &banco, const std::function<bool(const TMarca &)> &existe) {
    // Version 1 and each step that leaves objects on this server, with which of them are there.
    struct TNivel {
        int numero;
        QList<TMarca> marcas;
        QList<bool> ha;
        int presentes() const { return int(ha.count(true)); }
        bool todas() const { return presentes() == ha.size(); }
    };
    const auto doServidor = [postgresql](const QList<TMarca> &todas) {
        QList<TMarca> r;
        for (const TMarca &m : todas)
            if (m.servidor == TMarca::Servidor::Ambos ||
                (m.servidor == TMarca::Servidor::PostgreSQL) == postgresql)
                r << m;
        return r;
    };
    const QList<TPasso> ps = passos(postgresql, banco);
    QList<TNivel> niveis{{1, doServidor(declaracao(1, banco).marcas), {}}};
    for (const TPasso &p : ps)
        // A step that changes data only leaves nothing to see: it runs again (Esquema.h).
        if (QList<TMarca> m = doServidor(declaracao(p.numero, banco).marcas); !m.isEmpty())
            niveis << TNivel{p.numero, m, {}};
    for (TNivel &n : niveis)
        for (const TMarca &m : std::as_const(n.marcas))
            n.ha << existe(m);

    TForma f;
    for (qsizetype i = 1; i < niveis.size() && niveis.at(i).todas(); ++i)
        f.versao = niveis.at(i).numero;
    f.doPrograma = niveis.first().marcas.isEmpty() || niveis.first().presentes() > 0;

    // The nearest version: the fewest of its objects missing plus later versions' objects present;
    // on a tie the later one. Versions between two marked steps share the shape of the first: the
    // last of them is named.
    int menor = -1;
    for (qsizetype c = 0; c < niveis.size(); ++c) {
        int distancia = 0;
        for (qsizetype i = 0; i < niveis.size(); ++i)
            distancia +=
                i <= c ? int(niveis.at(i).ha.size()) - niveis.at(i).presentes() : niveis.at(i).presentes();
        if (menor >= 0 && distancia > menor)
            continue;
        menor = distancia;
        f.maisProxima = c + 1 < niveis.size() ? niveis.at(c + 1).numero - 1 : versaoDoPrograma();
        f.faltam.clear();
        for (qsizetype i = 0; i <= c; ++i)
            for (qsizetype k = 0; k < niveis.at(i).marcas.size(); ++k)
                if (!niveis.at(i).ha.at(k))
                    f.faltam << niveis.at(i).marcas.at(k);
    }
    f.encaixa = menor == 0;
    return f;
}

void completaSemEtapas(bool postgresql, TVersoes &versoes) {
    int outras = 0;
    for (auto it = versoes.numeros.cbegin(); it != versoes.numeros.cend(); ++it)
        if (!passos(postgresql, it.key()).isEmpty() || !versoes.formas.contains(it.key())) {
            const auto f = versoes.formas.constFind(it.key());
            outras = qMax(outras, f == versoes.formas.cend() ? it.value() : f->maisProxima);
        }
    if (outras == 0)
        return;
    for (auto it = versoes.formas.begin(); it != versoes.formas.end(); ++it)
        if (passos(postgresql, it.key()).isEmpty() && it->encaixa) {
            it->versao = it->maisProxima = outras;
            versoes.numeros[it.key()] = outras;
        }
}

} // namespace Esquema

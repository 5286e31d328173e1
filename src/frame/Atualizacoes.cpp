/*
 * Builds the SQL that asks the version catalogue for one row and turns that row into a
 * TVersaoCatalogo. Each Monta function closes the query it is given, sets a text put together from
 * the shared fragments and binds its parameters; opening the query is left to the caller, who then
 * passes it to TVersaoCatalogo::de. System name and running version come from Geral, which must
 * exist by then.
 */
#include "Atualizacoes.h"

#include "Consulta.h"
#include "Geral.h"

using namespace Qt::StringLiterals;

namespace {
// Columns every catalogue query returns; the display text is built in SQL so rows read alike.
const QString Colunas = u"S.idSistema, S.nmSistema, S.dsURL, S.dsURLLocal, "
                        "CAST(V.nnVersao1 AS TEXT) || '.' || CAST(V.nnVersao2 AS TEXT) || '.' || "
                        "CAST(V.nnVersao3 AS TEXT) || '.' || CAST(V.nnVersao4 AS TEXT) AS nnVersao, V.* "_s;

const QString Origem = u"FROM dbCorporativo.segVersaoSistema V "
                       "JOIN dbCorporativo.segSistema S ON S.idSistema = V.idSistema "_s;

const QString Ordem = u"ORDER BY V.nnVersao1 DESC, V.nnVersao2 DESC, V.nnVersao3 DESC, V.nnVersao4 DESC "
                      "LIMIT 1"_s;

// A's four parts above the running version (:r1..:r4), compared part by part as numbers.
QString acimaDaVersao(const QString &a) {
    return u"(%1.nnVersao1 > :r1 OR (%1.nnVersao1 = :r1 AND (%1.nnVersao2 > :r2 OR (%1.nnVersao2 = :r2 AND "
           "(%1.nnVersao3 > :r3 OR (%1.nnVersao3 = :r3 AND %1.nnVersao4 > :r4))))))"_s.arg(a);
}

// comVersao must match the SQL: true only where the text contains acimaDaVersao and so the names
// :r1 to :r4.
void parametros(TConsulta &qry, bool comVersao) {
    qry.setParam(u"nmSistema"_s, Geral->nmSistema);
    if (!comVersao)
        return;
    const TPartesVersao r = Catalogo::VersaoEmExecucao();
    for (int i = 0; i < 4; ++i)
        qry.setParam(u"r%1"_s.arg(i + 1), r[std::size_t(i)]);
}
} // namespace

TVersaoCatalogo TVersaoCatalogo::de(const TConsulta &q) {
    TVersaoCatalogo v;
    auto texto = [&](const QString &c) { return q.FieldByName(c).AsString().trimmed(); };
    v.idSistema = q.FieldByName(u"idSistema"_s).AsInteger();
    v.idVersaoSistema = q.FieldByName(u"idVersaoSistema"_s).AsInteger();
    for (int i = 0; i < 4; ++i)
        v.partes[std::size_t(i)] = q.FieldByName(u"nnVersao%1"_s.arg(i + 1)).AsInteger();
    v.nmSistema = texto(u"nmSistema"_s);
    v.nnVersao = texto(u"nnVersao"_s);
    v.dsVersao = q.FieldByName(u"dsVersao"_s).AsString();
    v.dtLancamento = q.FieldByName(u"dtLancamento"_s).AsDateTime();
    v.flAtiva = q.FieldByName(u"flAtiva"_s).AsInteger() == 1;
    v.flVersaoMinima = q.FieldByName(u"flVersaoMinima"_s).AsInteger() == 1;
    v.dsArquivoOrigem1 = texto(u"dsArquivoOrigem1"_s);
    v.dsArquivoOrigem2 = texto(u"dsArquivoOrigem2"_s);
    v.dsArquivoDestino = texto(u"dsArquivoDestino"_s);
    v.dsParametros = texto(u"dsParametros"_s);
    v.dsURL = texto(u"dsURL"_s);
    v.dsURLLocal = texto(u"dsURLLocal"_s);
    // Only MontaNovaVersao selects this column, so its presence is tested first; for the other
    // queries the field stays empty.
    if (q.indiceCampo(u"PossuiUltimaObrigatoria"_s) >= 0)
        v.PossuiUltimaObrigatoria = texto(u"PossuiUltimaObrigatoria"_s);
    return v;
}

TPartesVersao Catalogo::VersaoEmExecucao() {
    return {Geral->nnVersao1.toInt(), Geral->nnVersao2.toInt(), Geral->nnVersao3.toInt(),
            Geral->nnVersao4.toInt()};
}

void Catalogo::MontaNovaVersao(TConsulta &qry) {
    qry.Close();
    // The inner test uses alias M to look through the system's versions independently of the row V
    // being returned: one minimum version above the running one is enough for 'FALSE'.
    qry.setSQL(u"SELECT "_s + Colunas +
               u", CASE WHEN EXISTS (SELECT 1 FROM dbCorporativo.segVersaoSistema M "
               "WHERE M.idSistema = S.idSistema AND M.flVersaoMinima = 1 AND "_s +
               acimaDaVersao(u"M"_s) + u") THEN 'FALSE' ELSE 'TRUE' END AS PossuiUltimaObrigatoria "_s +
               Origem + u"WHERE S.nmSistema = :nmSistema AND V.flAtiva = 1 AND S.flAtiva = 1 AND "_s +
               acimaDaVersao(u"V"_s) + u" "_s + Ordem);
    parametros(qry, true);
}

void Catalogo::MontaVersaoObrigatoria(TConsulta &qry, const QDateTime &agora) {
    qry.Close();
    // A row dated after `agora`, or with no date, does not match.
    qry.setSQL(u"SELECT "_s + Colunas + Origem +
               u"WHERE S.nmSistema = :nmSistema AND V.flVersaoMinima = 1 AND V.flAtiva = 1 AND S.flAtiva = 1 "
               "AND V.dtLancamento <= :agora AND "_s +
               acimaDaVersao(u"V"_s) + u" "_s + Ordem);
    parametros(qry, true);
    qry.setParam(u"agora"_s, agora);
}

void Catalogo::MontaUltimaVersao(TConsulta &qry) {
    qry.Close();
    // With no lower bound the row may be the running version itself or an older one.
    qry.setSQL(u"SELECT "_s + Colunas + Origem +
               u"WHERE S.nmSistema = :nmSistema AND V.flAtiva = 1 AND S.flAtiva = 1 "_s + Ordem);
    parametros(qry, false);
}

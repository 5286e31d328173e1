/*
 * Builds the SQL and the parameters that list and count the contracts due for a yearly adjustment,
 * and applies the run through three stored procedures. The status and type filters pass through
 * the same two helpers into the list's parameters and into the last procedure, so both compare the
 * same values. Contract keys travel as one JSON array, so one call takes the whole list. The run
 * opens no transaction: its three calls belong inside one held by the caller.
 */
#include "Reajustes.h"

#include "Conexao.h"
#include "DialetoSQL.h"
#include "Dinheiro.h"
#include "Erros.h"
#include "procedures/CondicaoReajuste.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace Reajustes {

QString chavesJson(const QList<int> &chaves) {
    QJsonArray a;
    for (int c : chaves)
        a.append(c);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

namespace {

// The filter's parameters of the condition compared at the write (Procedimentos::CondicaoReajuste).
QVariant cancelado(const TFiltroReajuste &f) {
    // Status 2, every contract, goes as a null value; only 0 and 1 are passed as they are.
    return f.status == 0 || f.status == 1 ? QVariant(f.status) : QVariant();
}
QVariant tipos(const TFiltroReajuste &f) {
    // No types chosen means every type, so it goes as null: an empty array would name no type at
    // all.
    return f.tipos.isEmpty() ? QVariant() : QVariant(chavesJson(f.tipos));
}

} // namespace

QString sqlContratos(bool postgresql) {
    namespace CR = Procedimentos::CondicaoReajuste;
    // The inner select drops a contract linked to a run for the same or a later anniversary year,
    // or to one made in the server's current year. With dtFinal in 2025, a link to the 2024 run
    // made in 2024 leaves the contract listed; the same run made in 2025 hides it.
    return u"SELECT C.idContrato, C.nmCliente, C.dtCadastro "
           "FROM contrato C "
           "WHERE %1 AND %2 AND %3 "
           "AND NOT EXISTS (SELECT 1 FROM AtualizacaoAnual_Contrato L "
           "JOIN AtualizacaoAnual A ON A.idRegistro = L.idRegistro "
           "WHERE L.idContrato = C.idContrato AND (A.anoAniversario >= :anoAniversario "
           "OR A.anoAtualizacao = CAST(substr(%4, 1, 4) AS INTEGER))) "
           "ORDER BY C.idContrato"_s.arg(CR::aniversario(), CR::situacao(), CR::tipo(postgresql),
                                         DialetoSQL::diaISO(u"(SELECT GETDATE())"_s));
}

QString sqlContagens(bool postgresql) {
    // One pass over the contracts' entries of the index that holds what it counts.
    return u"SELECT F.idContrato, COUNT(CASE WHEN F.vlPago > 0 THEN 1 END) AS qtPaga, COUNT(*) AS qtTotal "
           "FROM fatura F WHERE %1 AND F.flDeletado = 0 GROUP BY F.idContrato"_s.arg(
               DialetoSQL::entreInteirosJson(postgresql, u"F.idContrato"_s, u"contratos"_s));
}

QVariantHash parametros(const TFiltroReajuste &f) {
    // For 31/03/2025: inicio "2025-03-01", mes 3, anoAniversario 2025.
    return {{u"inicio"_s, QDate(f.dtFinal.year(), f.dtFinal.month(), 1).toString(u"yyyy-MM-dd"_s)},
            {u"mes"_s, f.dtFinal.month()},
            {u"anoAniversario"_s, f.dtFinal.year()},
            {u"cancelado"_s, cancelado(f)},
            {u"tipos"_s, tipos(f)}};
}

TListaSemPlanoGuardado::TListaSemPlanoGuardado(TConexaoBD &conexao) {
    if (!conexao.postgresql())
        return;
    try {
        conexao.Executar(u"SET plan_cache_mode = force_custom_plan"_s);
        // Kept only once the SET has worked, so the destructor resets nothing that was not set.
        m_conexao = &conexao;
    } catch (const Exception &) {
        // A lost connection is the reading's to report, as without this.
    }
}

TListaSemPlanoGuardado::~TListaSemPlanoGuardado() {
    if (!m_conexao)
        return;
    // An exception leaving a destructor would end the program, so it stops here.
    try {
        m_conexao->Executar(u"RESET plan_cache_mode"_s);
    } catch (const Exception &) {
        // A connection lost meanwhile starts again with the server's default.
    }
}

TReajusteAnual::TReajusteAnual(TConexaoBD *conexao)
    : SPIAtualizacao(conexao, u"SPIAtualizacaoAnual"_s), SPUFatura(conexao, u"SPUFatura_ReajusteAnual2"_s),
      SPIAtualizacao_Contrato(conexao, u"SPIAtualizacaoAnual_Contrato;1"_s) {}

int TReajusteAnual::aplica(const TRodadaReajuste &rodada, const QVector<int> &contratos) {
    // Exact decimal text: the procedures read the percentage without a binary fraction.
    const QString percentual = Dinheiro::centavos(rodada.centesimos).sql();
    SPIAtualizacao.limpaValores();
    SPIAtualizacao.set(u"@idUsuario"_s, rodada.idUsuario);
    SPIAtualizacao.set(u"@cdMesAnoAniversario"_s, rodada.filtro.dtFinal.toString(u"MM/yyyy"_s));
    SPIAtualizacao.set(u"@prAliquota"_s, percentual);
    SPIAtualizacao.ExecProc();
    // The key exists only after the call, and the links written last need it.
    const int idRegistro = SPIAtualizacao.get(u"@idRegistro"_s).toInt();

    const QString lista = chavesJson(contratos);
    SPUFatura.limpaValores();
    SPUFatura.set(u"@contratos"_s, lista);
    SPUFatura.set(u"@prAliquota"_s, percentual);
    SPUFatura.set(u"@dtVencimento"_s, QDateTime(rodada.dtVencimento, QTime(0, 0)));
    SPUFatura.ExecProc();
    SPIAtualizacao_Contrato.limpaValores();
    SPIAtualizacao_Contrato.set(u"@idRegistro"_s, idRegistro);
    SPIAtualizacao_Contrato.set(u"@contratos"_s, lista);
    SPIAtualizacao_Contrato.set(u"@flCancelado"_s, cancelado(rodada.filtro));
    SPIAtualizacao_Contrato.set(u"@tipos"_s, tipos(rodada.filtro));
    SPIAtualizacao_Contrato.ExecProc();
    return idRegistro;
}

} // namespace Reajustes

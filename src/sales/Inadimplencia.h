#pragma once
// The delinquency report's dataset without its window: the overdue, unpaid invoices of active
// contracts due in a period, with the late charges a settlement made now would add and the
// resulting debt. The rows are a plain fetch; the charges are computed after it by Encargos, the
// code the settlement list uses, so both show the same cents on either server.
//
// A year of a large portfolio is hundreds of thousands of rows: they are read a few contracts at a
// time, in report order, as the report's pages reach them, so the first page shows at once.

#include "Consulta.h"
#include "DadosRelatorio.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantHash>

#include <functional>
#include <optional>

class TConexaoBD;

namespace Inadimplencia {

struct TFiltro {
    QDate inicio, fim;                // due dates from the start day to the end of the end day
    std::optional<qint64> idContrato; // none: every contract that is not cancelled
};

// Contracts read by each part of the rows: some milliseconds of work, between which the preview
// answers the user.
constexpr int ContratosPorParte = 200;

// Where a part of the contracts ends, in report order: the next part starts after it.
struct TPosicao {
    QString nmClienteBusca;
    QString nmCliente;
    QVariant cdCPF; // Null for a contract without one
    qint64 idContrato = 0;
};

// At most ContratosPorParte contracts of the report, in its order (by client: name as a reader orders
// it, then CPF; then key), after `depois` or from the first: the client index ixContratoCliente is read from
// that place on and no further, so a part costs the same for any size of portfolio. Fields: dtCadastro,
// nmCliente, cdRG, cdCPF, idContrato, dsLogradouro, nnResidencia, dsObservacao, qtdParcelas, cdLote,
// cdQuadra, idTipoCobranca, nmClienteBusca. Parameters: :idContrato (with the contract filter) and those of
// parametrosPosicao().
QString sqlContratos(const TFiltro &f, bool postgresql, const std::optional<TPosicao> &depois = std::nullopt);
QVariantHash parametrosPosicao(const std::optional<TPosicao> &depois);
// The open invoices of the period of the contracts in the JSON array :contratos, by contract key and
// then due date: idFatura, cdReferencia, vlFatura, dtVencimento, cdParcela, vlPago, dtPago,
// idUsuarioBaixa, idContrato.
QString sql(bool postgresql);
// Their parameters at the server's moment `agora`. A due date is its day's midnight: an invoice is
// overdue from the first moment after it, so one due today is listed unless it is exactly 00:00:00.
QVariantHash parametros(const TFiltro &f, const QDateTime &agora);

// The report's rows ("ListaBaixas"): the settling user's nmLogin, then vlMultaAtraso, vlIGPM, vlJuros,
// vlDespesas at `agora` and the debt vlDivida, all in exact cents, in place of idTipoCobranca; the
// CPF written as the forms write it. The contracts and the first part are read now, through `abre` (which
// opens a query, as TGeral::AbreConexao does); the rest as the report asks for it.
TDadosRelatorio dados(TConexaoBD *conexao, const TFiltro &f, const QDateTime &agora,
                      const std::function<void(TConsulta &)> &abre);

} // namespace Inadimplencia

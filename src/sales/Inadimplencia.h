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

// The contracts with rows in the report, in its order: by client (name, then CPF), then key.
QString sqlContratos(const TFiltro &f, bool postgresql = false);
// The rows of the contracts in the JSON array :contratos, in report order (a client's contracts
// together, each by due date): every field of the report's rows up to idUsuarioBaixa, then the
// contract's idTipoCobranca.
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

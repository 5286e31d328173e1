#pragma once
// The delinquency report's dataset without its window: the overdue, unpaid invoices of active
// contracts due in a period, with the late charges a settlement made now would add and the
// resulting debt. The rows are a plain fetch; the charges are computed after it by Encargos, the
// code the settlement list uses, so both show the same cents on either server.

#include "Consulta.h"
#include "DadosRelatorio.h"
#include "Encargos.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantHash>

#include <optional>

class TConexaoBD;

namespace Inadimplencia {

struct TFiltro {
    QDate inicio, fim;                // due dates from the start day to the end of the end day
    std::optional<qint64> idContrato; // none: every contract that is not cancelled
};

// The invoices of the report, grouped by client, then contract, then due date, with every field of
// the report's rows up to nmLogin, then the contract's idTipoCobranca.
QString sql(const TFiltro &f);
// Its parameters at the server's moment `agora`. A due date is its day's midnight: an invoice is
// overdue from the first moment after it, so one due today is listed unless it is exactly 00:00:00.
QVariantHash parametros(const TFiltro &f, const QDateTime &agora);

// Every charge type by key.
QHash<qint64, Encargos::TTipoCobranca> tiposCobranca(TConexaoBD *conexao);

// The report's rows ("ListaBaixas") built from the fetch of sql(): vlMultaAtraso, vlIGPM, vlJuros,
// vlDespesas at `agora` and the debt vlDivida, all in exact cents, in place of idTipoCobranca; the
// CPF written as the forms write it. Takes the rows of `consulta`, which ends closed.
TDadosRelatorio lista(TConsulta &consulta, const QHash<qint64, Encargos::TTipoCobranca> &tipos,
                      const QDateTime &agora);

} // namespace Inadimplencia

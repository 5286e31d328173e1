#pragma once
// The delinquency report's dataset without its window: the overdue, unpaid invoices of active
// contracts due in a period, with the late charges a settlement made now would add (the same SQL
// functions as the settlement's list) and the resulting debt.

#include <QDate>
#include <QString>
#include <QVariantHash>

#include <optional>

namespace Inadimplencia {

struct TFiltro {
    QDate inicio, fim;                // due dates from the start day to the end of the end day
    std::optional<qint64> idContrato; // none: every contract that is not cancelled
};

// Grouped for the report: by client, then contract, then due date.
QString sql(const TFiltro &f);
QVariantHash parametros(const TFiltro &f);

} // namespace Inadimplencia

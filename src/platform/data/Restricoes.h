#pragma once
// The refusals of unique and foreign keys in the user's words. Both servers name what failed in their
// own way (PostgreSQL: the constraint, the table and a detail with the values; the embedded server: the
// columns or the index, and for a foreign key nothing); the texts live here, once.

#include <QString>
#include <QStringList>

namespace Restricoes {

// A unique key refused a row. `nome` is the index or constraint (PostgreSQL) or the failing columns as
// "tabela.coluna, tabela.coluna" (embedded server); `valores` the key's values in the key's order, empty
// when the server did not give them.
QString unica(const QString &nome, const QString &tabela, const QStringList &valores);
// The columns of a unique key known by the name of its index (the embedded server names an index on
// expressions, not its columns); empty for an unknown name.
QStringList colunasDaChave(const QString &nome);
// A row of `tabela` points at a row `valor` of `tabelaReferida` that does not exist (any more).
QString referenciaAusente(const QString &tabela, const QString &tabelaReferida, const QString &valor);
// The row `valor` of `tabela` is still pointed at by rows of `tabelaFilha`.
QString referenciaEmUso(const QString &tabela, const QString &valor, const QString &tabelaFilha);

// PostgreSQL's detail of a key violation: "Key (a, b)=(1, x) already exists." or "... is not present
// in table "t"." or "... is still referenced from table "t".": the columns, the values and the table
// named at the end.
struct TDetalhe {
    QStringList colunas;
    QStringList valores;
    QString tabelaCitada;
};
TDetalhe leDetalhe(const QString &detalhe);

} // namespace Restricoes

#pragma once
// Creates the program's three databases as schemas (dbVarzelonte, dbCorporativo, dbFolha) of one
// PostgreSQL database, optionally with the demo rows, in one transaction: either everything is
// there afterwards or nothing changed.

#include "AlvoPG.h"

#include <QString>

namespace CriaPG {
// `servidor` as a connection names it ("postgresql://host[:port]/database" or "host[:port]"),
// reached and verified with the installation's `padroes` as the workstations reach it; an empty
// `usuario` takes the user's own account and ~/.pgpass. Refuses, changing nothing, a database that
// already holds any of the schemas. Throws Exception with a message in Portuguese.
void cria(const QString &servidor, const TPadroesPG &padroes, const QString &usuario, const QString &senha,
          bool comDemo, const QString &senhaDemo = QString());
// Moves every identity of the three schemas past the largest key stored: rows inserted with their
// keys leave the identities behind, and the next key must follow them.
QString sqlAvancaIdentidades();
} // namespace CriaPG

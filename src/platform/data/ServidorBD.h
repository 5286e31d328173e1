#pragma once
// What a database server offers the data-access layer: opening a catalogue on a server and the
// catalogue of stored procedures. The embedded stand-in (database/) implements it; tests and
// the program hand the same object to every connection.

#include "Procedimento.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

class IServidorBD {
public:
    virtual ~IServidorBD() = default;
    // Opens a connection named `nomeConexao` on `servidor` with `catalogo` as its current database.
    // Throws EOleException ("[DBNETLIB]...") when the server cannot be reached.
    virtual QSqlDatabase abrir(const QString &nomeConexao, const QString &servidor,
                               const QString &catalogo) = 0;
    // Looks a procedure up by name; the name is already normalised (no "dbo.", no ";1").
    virtual const TDefProcedimento *procedimento(const QString &nome) const = 0;
    // The time tests fixed the server's clock to (GETDATE); invalid when it runs free.
    virtual QDateTime relogioFixo() const { return {}; }
};

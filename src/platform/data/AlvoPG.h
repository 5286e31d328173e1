#pragma once
// Where a connection goes when its server text names a PostgreSQL server rather than a folder of
// the embedded server: "postgresql://host[:port]/database" or "host[:port]" (the database then
// comes from the caller). A host starting with "/" is the folder of a Unix socket.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

using namespace Qt::StringLiterals;

struct TAlvoPG {
    QString host;
    // The database of a "host[:port]" server text.
    static inline const QString BancoPadrao = u"varzelonte"_s;
    int porta = 5432;
    QString banco;
    // PEM file of the authorities that sign the server's certificate: with it the certificate and
    // the host name are verified; without it TLS is only required.
    QString autoridade;

    // Nothing when the text names the embedded server (a folder).
    static std::optional<TAlvoPG> de(const QString &servidor, const QString &bancoPadrao);
    // A Unix socket never leaves the machine, so it needs no TLS.
    bool local() const { return host.startsWith(QLatin1Char('/')); }

    // The connection keywords for libpq (PQconnectdbParams): TLS required unless local, verified
    // against `autoridade` when named; an empty account leaves libpq to the user's own and ~/.pgpass.
    struct Parametros {
        QVector<QByteArray> chaves, valores;
        QVector<const char *> chavesC, valoresC; // null-terminated views of the two lists
    };
    Parametros parametros(const QString &usuario, const QString &senha, const QString &aplicacao,
                          const QByteArray &opcoes = {}) const;
};

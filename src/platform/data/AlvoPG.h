#pragma once
// Where a connection goes when its server text names a PostgreSQL server rather than a folder of
// the embedded server: "postgresql://host[:port]/database" or "host[:port]" (the database then
// comes from the caller). A host starting with "/" is the folder of a Unix socket.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

using namespace Qt::StringLiterals;

// The installation's settings of the PostgreSQL path, taken the same way by the workstations and by
// the administrator's varzelonte-pg.
struct TPadroesPG {
    QString banco;      // the database of a bare "host[:port]" server text; empty: TAlvoPG::BancoPadrao
    QString autoridade; // PEM file of the authorities of the server's certificate; empty: not verified
};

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
    // The same with the installation's settings applied: the one way a server text and the settings
    // become a connection's target.
    static std::optional<TAlvoPG> de(const QString &servidor, const TPadroesPG &padroes);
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
    // Why a connection to this target failed, in one line for the user: the usual causes (a refused
    // password, a server that is down, a certificate the authority does not sign, a missing
    // authority file) in Portuguese, anything else as libpq words it. `usuario` is the role libpq
    // tried; `daConta` says whether it came from the account of the settings (else libpq took the
    // login of the operating system).
    QString motivoFalha(const QString &erroLibpq, const QString &usuario, bool daConta) const;
};

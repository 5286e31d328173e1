#pragma once
// The rows of a query on dbVarzelonte of a server, read outside the program's connections: the
// embedded server's file opened read-only, or PostgreSQL with dbVarzelonte first on the search
// path. Each row's columns joined by "|", Null as an empty text.

#include "Erros.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

namespace LinhasServidor {

inline QStringList linhas(const QString &servidor, const QString &sql) {
    QStringList r;
    if (!servidor.startsWith(u"postgresql://"_s)) {
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2((servidor + u"/dbVarzelonte.db"_s).toUtf8().constData(), &db,
                                       SQLITE_OPEN_READONLY, nullptr);
        // Owned before the check, since a failed open also leaves a handle to close. Declared
        // before the statement, it is destroyed after it, as sqlite3_close refuses a handle with
        // statements still open.
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> dono(db, &sqlite3_close);
        if (rc != SQLITE_OK)
            throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> s(st, &sqlite3_finalize);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList c;
            // For a Null the pointer is null and the text comes out empty, so 1, Null, 'a' gives
            // "1||a", the same as with an empty string.
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                c << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            r << c.join(u'|');
        }
        return r;
    }
    const QByteArray h = QUrl::fromPercentEncoding(servidor.section(u'/', 2, 2).toUtf8()).toUtf8();
    const QByteArray n = servidor.section(u'/', 3, 3).toUtf8();
    // The search path is set as the session starts and holds this schema alone, in lower case as
    // PostgreSQL folds unquoted names; tables of the other schemas must be qualified in the query.
    const char *chaves[] = {"host", "dbname", "options", nullptr};
    const char *valores[] = {h.constData(), n.constData(), "-csearch_path=dbvarzelonte", nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdbParams(chaves, valores, 0), &PQfinish);
    std::unique_ptr<PGresult, decltype(&PQclear)> res(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
    // Also catches a failed connection: PQexec then gives no usable result, and the message read
    // from the connection tells why.
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
        throw Exception(QString::fromUtf8(PQerrorMessage(c.get())));
    for (int i = 0; i < PQntuples(res.get()); ++i) {
        QStringList l;
        for (int j = 0; j < PQnfields(res.get()); ++j)
            l << QString::fromUtf8(PQgetvalue(res.get(), i, j));
        r << l.join(u'|');
    }
    return r;
}

} // namespace LinhasServidor

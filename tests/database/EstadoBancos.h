/*
 * Turns a server into a flat list of text lines, so that a test can take one list before an
 * operation and another after it and compare them with plain equality. The server text decides
 * between the SQLite reader and the PostgreSQL one; each opens connections of its own and reads
 * the definitions before the rows. The two write their lines in different forms, so only states of
 * the same kind of server can be compared. The queries share no transaction, so a state stands for
 * a single moment only while nothing is writing.
 */
#pragma once
// The whole state of a server's three databases as lines: each database's recorded version, every
// object's definition, and every table's rows (their count and a digest of their text, in order).
// Two states compare equal only when nothing in them differs.

#include "Erros.h"
#include "ServidorLocal.h"

#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace EstadoBancos {

inline QStringList embutido(const QString &pasta) {
    QStringList r;
    for (const QString &b : TServidorLocal::Bancos()) {
        sqlite3 *h = nullptr;
        const int rc = sqlite3_open_v2((pasta + u"/"_s + b + u".db"_s).toUtf8().constData(), &h,
                                       SQLITE_OPEN_READONLY, nullptr);
        // SQLite hands back a handle even when opening fails, so it is owned before the result is
        // checked: the message below is read from it and it is still closed. Opened read-only, a
        // missing file is an error and is not created.
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> dono(h, &sqlite3_close);
        if (rc != SQLITE_OK)
            throw Exception(QString::fromUtf8(sqlite3_errmsg(h)));
        sqlite3_busy_timeout(h, 15000);
        const auto linhas = [&](const QString &sql) {
            QStringList l;
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
                throw Exception(QString::fromUtf8(sqlite3_errmsg(h)));
            std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> s(st, &sqlite3_finalize);
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList c;
                // A Null becomes a mark of its own, so a column that changes from Null to an empty
                // text changes the digest.
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    c << (sqlite3_column_type(st, i) == SQLITE_NULL
                              ? u"∅"_s
                              : QString::fromUtf8(
                                    reinterpret_cast<const char *>(sqlite3_column_text(st, i))));
                l << c.join(u" | "_s);
            }
            return l;
        };
        r << b + u" versão "_s + linhas(u"PRAGMA user_version"_s).join(QString());
        // Indexes SQLite makes by itself for keys have a Null sql, hence the coalesce. Sorting the
        // lines makes the order in which the objects were created irrelevant.
        QStringList objetos = linhas(u"SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master"_s);
        objetos.sort();
        for (const QString &o : std::as_const(objetos))
            r << b + u" "_s + o;
        // Virtual tables are left out of the row digests, but their definitions are already among
        // the objects above.
        for (const QString &t :
             linhas(u"SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT LIKE "
                    "'CREATE VIRTUAL%' ORDER BY name"_s)) {
            // Without an ORDER BY the rows come in no promised order; sorting their text lets two
            // tables with the same rows give the same digest. An empty table gives 0 rows and the
            // digest of an empty text.
            QStringList dados = linhas(u"SELECT * FROM \"%1\""_s.arg(t));
            dados.sort();
            r << u"%1.%2: %3 linhas, %4"_s.arg(b, t)
                     .arg(dados.size())
                     .arg(QString::fromLatin1(
                         QCryptographicHash::hash(dados.join(u'\n').toUtf8(), QCryptographicHash::Md5)
                             .toHex()));
        }
    }
    return r;
}

inline QStringList postgresql(const QString &servidor) {
    const QString host = QUrl::fromPercentEncoding(servidor.section(u'/', 2, 2).toUtf8());
    const QByteArray h = host.toUtf8(), n = servidor.section(u'/', 3, 3).toUtf8();
    const char *chaves[] = {"host", "dbname", nullptr};
    const char *valores[] = {h.constData(), n.constData(), nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdbParams(chaves, valores, 0), &PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw Exception(QString::fromUtf8(PQerrorMessage(c.get())));
    const auto linhas = [&](const QString &sql) {
        std::unique_ptr<PGresult, decltype(&PQclear)> res(PQexec(c.get(), sql.toUtf8().constData()),
                                                          &PQclear);
        if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
            throw Exception(QString::fromUtf8(PQerrorMessage(c.get())));
        QStringList l;
        for (int i = 0; i < PQntuples(res.get()); ++i) {
            QStringList x;
            for (int j = 0; j < PQnfields(res.get()); ++j)
                x << QString::fromUtf8(PQgetvalue(res.get(), i, j));
            l << x.join(u" | "_s);
        }
        return l;
    };
    const QString esquemas = u"('dbvarzelonte', 'dbcorporativo', 'dbfolha')"_s;
    QStringList r;
    // In turn: the schemas with their comments, where the version is recorded, then columns,
    // indexes, triggers and functions. Internal triggers and an extension's functions are left
    // out, and prokind keeps out aggregates, which pg_get_functiondef refuses.
    for (
        const QString &sql :
        {u"SELECT nspname, coalesce(obj_description(oid, 'pg_namespace'), 'sem versão') FROM pg_namespace "
         "WHERE nspname IN %1 ORDER BY 1"_s,
         u"SELECT table_schema, table_name, column_name, data_type, is_nullable, coalesce(column_default, "
         u"'') "
         "FROM information_schema.columns WHERE table_schema IN %1 ORDER BY 1, 2, 3"_s,
         u"SELECT schemaname, indexdef FROM pg_indexes WHERE schemaname IN %1 ORDER BY 1, 2"_s,
         u"SELECT pg_get_triggerdef(t.oid) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN "
         "pg_namespace s ON s.oid = c.relnamespace WHERE NOT t.tgisinternal AND s.nspname IN %1 ORDER BY 1"_s,
         u"SELECT n.nspname, p.proname, md5(pg_get_functiondef(p.oid)) FROM pg_proc p JOIN pg_namespace n ON "
         "n.oid = p.pronamespace WHERE n.nspname IN %1 AND p.prokind IN ('f', 'p') AND NOT EXISTS (SELECT 1 "
         "FROM pg_depend d WHERE d.objid = p.oid AND d.deptype = 'e') ORDER BY 1, 2, 3"_s})
        r << linhas(sql.arg(esquemas));
    // The name comes already quoted by format, so it can go straight into FROM. There x::text is
    // the whole row as one text, in which a Null and an empty string differ. Over no rows
    // string_agg gives Null, which coalesce turns into an empty text so that the line still has a
    // digest.
    for (const QString &t :
         linhas(u"SELECT format('%I.%I', table_schema, table_name) FROM information_schema.tables "
                "WHERE table_type = 'BASE TABLE' AND table_schema IN %1 ORDER BY 1"_s.arg(esquemas)))
        r << t + u": "_s +
                 linhas(u"SELECT count(*) || ' linhas, ' || md5(coalesce(string_agg(x::text, E'\\n' ORDER BY "
                        "x::text), '')) FROM %1 x"_s.arg(t))
                     .join(QString());
    return r;
}

inline QStringList de(const QString &servidor) {
    return servidor.startsWith(u"postgresql://"_s) ? postgresql(servidor) : embutido(servidor);
}

} // namespace EstadoBancos

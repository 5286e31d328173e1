// The two schema trees (the embedded server's and PostgreSQL's) are kept by hand side by side: a
// freshly created database on each server must have the same tables, columns (by kind), keys,
// indexes, triggers and schema version. Both sides are read from the servers' own catalogues, not
// from the scripts, and written as comparable lines; what the servers are meant to spell differently
// is listed below, pair by pair. On each server a database of version 1 brought up by the upgrade
// steps must read exactly as one created new (there also the triggers' and functions' texts).

#include "AmbientePG.h"
#include "BancoVersao1.h"
#include "Esquema.h"
#include "ServidorLocal.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One intended difference: the lines the embedded server's catalogue gives for it and the lines
// PostgreSQL's gives for the same intent. A new pair (an FTS5 virtual table on one side, a pg_trgm
// GIN index on the other) is one more entry here.
struct TDiferenca {
    QString porque;
    // These lines are matched as whole strings against what the two describing functions produce,
    // so they must repeat their spelling exactly: lower-case names, the same commas, and the same
    // words for type, collation and operator class.
    QStringList embutido;
    QStringList postgresql;
};

const QList<TDiferenca> &diferencasDeclaradas() {
    static const QList<TDiferenca> lista = {
        {u"Login sem distinção de maiúsculas: no embutido a coluna compara em NOCASE e sua chave única "
         "herda a regra; no PostgreSQL a chave única é um índice em lower()."_s,
         {u"coluna dbcorporativo.segusuario.nmlogin: texto(20), não nulo, collate nocase"_s,
          u"única dbcorporativo.segusuario (nmlogin collate nocase)"_s},
         {u"coluna dbcorporativo.segusuario.nmlogin: texto(20), não nulo"_s,
          u"única dbcorporativo.segusuario (lowernmlogin)"_s}},
        {u"Busca por prefixo do nome normalizado: NOCASE no embutido, classe de operadores de padrão "
         "(LIKE 'x%') no PostgreSQL, onde o texto guardado já está em minúsculas."_s,
         {u"índice dbvarzelonte.contrato ixcontratobusca (nmclientebusca collate nocase)"_s},
         {u"índice dbvarzelonte.contrato ixcontratobusca (nmclientebusca varchar_pattern_ops)"_s}},
        {u"Busca do nome em qualquer posição por trigramas: tabela FTS5 com o tokenizador trigram no "
         "embutido, mantida por gatilhos; índice GIN de pg_trgm no PostgreSQL."_s,
         {u"tabela virtual dbvarzelonte.contratotrigrama"_s,
          u"gatilho dbvarzelonte.contrato trcontratotrigramainsere"_s,
          u"gatilho dbvarzelonte.contrato trcontratotrigramaaltera"_s,
          u"gatilho dbvarzelonte.contrato trcontratotrigramaexclui"_s},
         {u"índice dbvarzelonte.contrato ixcontratotrigrama (nmclientebusca gin_trgm_ops)"_s}},
    };
    return lista;
}

// An expression as either server writes it back, reduced to what both share: lower case, no
// blanks, parentheses, quotes or PostgreSQL's casts, TRIM's default form, and "IN (list)" for
// PostgreSQL's "= ANY (ARRAY[list])". So lower(trim(sgEstado)) reads "lowertrimsgestado".
QString expressao(QString e) {
    // Lower case comes first because the patterns below are written in lower case. It also folds
    // string literals, so two literals that differ in case alone read the same.
    e = e.toLower();
    static const QRegularExpression cast(u"::\\s*[a-z_ ]+(\\(\\s*\\d+(\\s*,\\s*\\d+)?\\s*\\))?"_s);
    static const QRegularExpression trim(u"trim\\s*\\(\\s*both\\s+from\\s+"_s);
    static const QRegularExpression separadores(u"[\\s()\"]"_s);
    static const QRegularExpression qualquer(u"=anyarray\\[([^\\]]*)\\]"_s);
    // Casts and the TRIM form go before the blanks do: both patterns rely on the blanks between
    // words, as in "::character varying(20)" and "trim(both from sgestado)", which becomes
    // "trim(sgestado)".
    e.replace(cast, QString());
    e.replace(trim, u"trim("_s);
    e.remove(separadores);
    // This pattern expects text already stripped of blanks and parentheses, so it comes last. For
    // example "= ANY (ARRAY['a'::text, 'b'::text])" is "=anyarray['a','b']" by now and becomes
    // "in'a','b'", which is also how "IN ('a', 'b')" reads after the same steps.
    e.replace(qualquer, u"in\\1"_s);
    return e;
}

// A column's kind as both servers can say it. The embedded server keeps dates and date-times as
// text; by the schema's naming rule a text column named dt… holds one, so both kinds are "data" on
// both sides (which of the two a column is, only PostgreSQL's catalogue can tell).
QString tipoEmbutido(const QString &coluna, const QString &declarado) {
    const QString t = declarado.toUpper().trimmed();
    // Capture 1 is the length or precision and capture 3 the scale; capture 3 is empty when a
    // single number is given.
    static const QRegularExpression tamanho(u"\\(\\s*(\\d+)\\s*(,\\s*(\\d+)\\s*)?\\)"_s);
    const auto m = tamanho.match(t);
    // The sizes of integer are one kind here, as in tipoPostgreSQL, so INTEGER facing bigint is no
    // difference.
    if (t.contains(u"INT"_s))
        return u"inteiro"_s;
    // A missing scale is written as 0 so that it matches the explicit scale PostgreSQL's catalogue
    // gives: NUMERIC(19,2) becomes decimal(19,2) and NUMERIC(10) becomes decimal(10,0).
    if (t.startsWith(u"NUMERIC"_s) || t.startsWith(u"DECIMAL"_s))
        return m.hasMatch()
                   ? u"decimal(%1,%2)"_s.arg(m.captured(1), m.captured(3).isEmpty() ? u"0"_s : m.captured(3))
                   : u"decimal"_s;
    if (t.contains(u"CHAR"_s))
        return m.hasMatch() ? u"texto(%1)"_s.arg(m.captured(1)) : u"texto"_s;
    // The column's name matters for unsized text alone. A dt… column declared with a CHAR type has
    // already returned as texto above.
    if (t == u"TEXT"_s || t.contains(u"CLOB"_s))
        return coluna.startsWith(u"dt"_s, Qt::CaseInsensitive) ? u"data"_s : u"texto"_s;
    if (t.startsWith(u"DATE"_s) || t.startsWith(u"TIMESTAMP"_s))
        return u"data"_s;
    if (t == u"BLOB"_s)
        return u"binário"_s;
    if (t.contains(u"REAL"_s) || t.contains(u"FLOA"_s) || t.contains(u"DOUB"_s))
        return u"real"_s;
    // An unmapped type keeps its own name behind a question mark, so it shows in the compared line
    // instead of passing for one of the known kinds.
    return u"? "_s + t;
}

// The sizes arrive as text, empty where the catalogue has null. The catalogue also gives a
// precision for integers, which is ignored because the integer kinds return first.
QString tipoPostgreSQL(const QString &tipo, const QString &tamanho, const QString &precisao,
                       const QString &escala) {
    if (tipo == u"integer"_s || tipo == u"bigint"_s || tipo == u"smallint"_s)
        return u"inteiro"_s;
    if (tipo == u"numeric"_s)
        return precisao.isEmpty() ? u"decimal"_s : u"decimal(%1,%2)"_s.arg(precisao, escala);
    if (tipo == u"character varying"_s || tipo == u"character"_s)
        return tamanho.isEmpty() ? u"texto"_s : u"texto(%1)"_s.arg(tamanho);
    if (tipo == u"text"_s)
        return u"texto"_s;
    if (tipo == u"date"_s || tipo.startsWith(u"timestamp"_s))
        return u"data"_s;
    if (tipo == u"bytea"_s)
        return u"binário"_s;
    if (tipo == u"double precision"_s || tipo == u"real"_s)
        return u"real"_s;
    return u"? "_s + tipo;
}

// Both describers build their column lines here, so wording and order cannot drift apart between
// servers. The table name must come already qualified and in lower case; an empty default or
// collation adds nothing to the line. Example: "coluna dbvarzelonte.contrato.vlentrada:
// decimal(19,2), não nulo, padrão 0".
QString coluna(const QString &tabela, const QString &nome, const QString &tipo, bool naoNulo,
               const QString &padrao, const QString &collate) {
    QString l = u"coluna %1.%2: %3"_s.arg(tabela, nome.toLower(), tipo);
    if (naoNulo)
        l += u", não nulo"_s;
    if (!padrao.isEmpty())
        l += u", padrão "_s + expressao(padrao);
    if (!collate.isEmpty())
        l += u", collate "_s + collate.toLower();
    return l;
}

// A unique index is written without its name, since a unique constraint's index is named by the
// server and the two servers name it differently. Renaming a unique index therefore goes unnoticed
// by the comparison, while renaming an ordinary one is a difference.
QString indice(const QString &tabela, bool unico, const QString &nome, const QStringList &termos,
               const QString &onde) {
    QString l = unico ? u"única %1 (%2)"_s.arg(tabela, termos.join(u", "_s))
                      : u"índice %1 %2 (%3)"_s.arg(tabela, nome.toLower(), termos.join(u", "_s));
    if (!onde.isEmpty())
        l += u" onde "_s + expressao(onde);
    return l;
}

// The terms between the parentheses of a CREATE INDEX text, split at the top-level commas, and its
// WHERE clause.
QStringList termosDoIndice(const QString &sql, QString &onde) {
    // The search for the opening parenthesis starts at ON, which must stand between plain blanks
    // in the text. The index's name and whatever precedes it are thus passed over.
    const int abre = sql.indexOf(QLatin1Char('('), sql.indexOf(u" ON "_s, 0, Qt::CaseInsensitive));
    QStringList termos;
    QString atual;
    // The level counts parentheses opened inside the list, not the list's own. The position
    // outlives the loop because the search for WHERE resumes from it.
    int nivel = 0, i = abre + 1;
    for (; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('(')) {
            ++nivel;
        } else if (c == QLatin1Char(')')) {
            // The test reads the level before lowering it, so a closing parenthesis at level 0 is
            // the list's own and ends the loop. In "(lower(trim(sgEstado)))" the level goes 1, 2,
            // 1, 0 and the last parenthesis stops the scan with "lower(trim(sgEstado))" collected.
            if (nivel-- == 0)
                break;
        } else if (c == QLatin1Char(',') && nivel == 0) {
            // A comma at level 0 ends a term; one inside a call, as in "coalesce(a, 0)", belongs
            // to the expression and is kept.
            termos << atual.trimmed();
            atual.clear();
            continue;
        }
        atual += c;
    }
    // The last term has no comma after it, so it is added here.
    termos << atual.trimmed();
    // Starting at the closing parenthesis keeps the terms themselves out of the search. The 7
    // skipped characters are " WHERE " with both its blanks, and an index without a condition
    // leaves the caller's string empty.
    const int w = sql.indexOf(u" WHERE "_s, i, Qt::CaseInsensitive);
    onde = w < 0 ? QString() : sql.mid(w + 7).trimmed();
    return termos;
}

// A term of an index: a column or an expression, with its collation or operator class.
QString termo(QString t) {
    static const QRegularExpression collate(u"\\s+COLLATE\\s+\"?(\\w+)\"?"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ordem(u"\\s+(ASC|DESC)$"_s, QRegularExpression::CaseInsensitiveOption);
    // The direction is dropped first because the operator class pattern below is tied to the end
    // of the text. As a result, indexes that differ only in ASC or DESC read the same.
    t.remove(ordem);
    QString sufixo;
    // Collation and operator class are taken out before expressao() runs, since it removes blanks
    // and would glue them to the column. "nmLogin COLLATE NOCASE" thus gives "nmlogin collate
    // nocase" and not "nmlogincollatenocase".
    if (const auto m = collate.match(t); m.hasMatch()) {
        sufixo = u" collate "_s + m.captured(1).toLower();
        t.remove(collate);
    }
    static const QRegularExpression classe(u"\\s+(\\w+_ops)$"_s);
    // PostgreSQL's classes reach here as a last word, as in "nmclientebusca varchar_pattern_ops",
    // because the index query appends them to the term.
    if (const auto m = classe.match(t); m.hasMatch()) {
        sufixo += u" "_s + m.captured(1);
        t.remove(classe);
    }
    return expressao(t) + sufixo;
}

// ---- The embedded server: each database file's own catalogue.

class TLeitorSqlite {
public:
    explicit TLeitorSqlite(const QString &arquivo) {
        // Opened read-only and without the create flag, so a database file that does not exist is
        // an error here and not a new, empty catalogue. The files must have been created before a
        // reader is built.
        if (sqlite3_open_v2(arquivo.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw Exception(u"Não foi possível abrir "_s + arquivo);
    }
    ~TLeitorSqlite() { sqlite3_close(m_db); }
    // The object owns the connection and closes it in its destructor; a copy would close the same
    // handle twice.
    TLeitorSqlite(const TLeitorSqlite &) = delete;
    TLeitorSqlite &operator=(const TLeitorSqlite &) = delete;

    // Runs one query and returns its rows as text, with the parameters bound in order to the
    // question marks. A null value comes back as an empty string, which the callers rely on to
    // detect a missing default, index text or referenced column.
    QList<QStringList> linhas(const QString &sql, const QStringList &parametros = {}) const {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw Exception(QString::fromUtf8(sqlite3_errmsg(m_db)));
        // Finalizes the statement however the function is left; SQLite will not close a connection
        // that still has open statements.
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> dono(st, &sqlite3_finalize);
        // SQLITE_STATIC tells SQLite not to copy the bound text, so these byte arrays have to stay
        // alive and unchanged until the last step.
        QList<QByteArray> valores;
        for (const QString &p : parametros)
            valores << p.toUtf8();
        // SQLite numbers parameters from 1, the list from 0.
        for (int i = 0; i < valores.size(); ++i)
            sqlite3_bind_text(st, i + 1, valores.at(i).constData(), -1, SQLITE_STATIC);
        QList<QStringList> r;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList l;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                l << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            r << l;
        }
        return r;
    }
    // Declared type and collation as SQLite resolves them for one column.
    QPair<QString, QString> tipoECollate(const QString &tabela, const QString &coluna) const {
        const char *tipo = nullptr, *collate = nullptr;
        sqlite3_table_column_metadata(m_db, "main", tabela.toUtf8().constData(), coluna.toUtf8().constData(),
                                      &tipo, &collate, nullptr, nullptr, nullptr);
        return {QString::fromUtf8(tipo), QString::fromUtf8(collate)};
    }

private:
    sqlite3 *m_db = nullptr;
};

// Each database is a file of its own here, and its lower-case name takes the place of PostgreSQL's
// schema name in the lines. The lines follow the catalogue's order, which does not matter because
// the comparisons work on sets.
QStringList descreveEmbutido(const QString &pasta) {
    QStringList r;
    for (const QString &banco : TServidorLocal::Bancos()) {
        TLeitorSqlite db(pasta + u"/"_s + banco + u".db"_s);
        const QString b = banco.toLower();
        // The type filter also leaves out the helper tables FTS5 creates for itself, which SQLite
        // lists as "shadow"; views are left out too.
        for (const QStringList &t :
             db.linhas(u"SELECT name, type FROM pragma_table_list WHERE schema = 'main' "
                       "AND type IN ('table', 'virtual') AND name NOT LIKE 'sqlite_%'"_s)) {
            const QString tabela = b + u"."_s + t[0].toLower();
            // A virtual table is recorded by name alone. Its columns and indexes have no line, so
            // a declared difference needs just this one entry for the table.
            if (t[1] == u"virtual"_s) {
                r << u"tabela virtual "_s + tabela;
                continue;
            }
            r << u"tabela "_s + tabela;
            // Keyed by the column's position in the primary key, so a composite key is written in
            // key order even when the table declares its columns in another order.
            QMap<int, QString> pk;
            for (const QStringList &c :
                 db.linhas(u"SELECT name, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"_s, {t[0]})) {
                const auto [tipo, collate] = db.tipoECollate(t[0], c[0]);
                const bool chave = c[3].toInt() > 0;
                // Key columns count as not null even when SQLite does not flag them, as with
                // INTEGER PRIMARY KEY, because PostgreSQL reports its key columns as not null.
                // BINARY is the default collation and is left out, as PostgreSQL's side leaves its
                // default out.
                r << coluna(tabela, c[0], tipoEmbutido(c[0], tipo), c[1] == u"1"_s || chave, c[2],
                            collate.compare(u"BINARY"_s, Qt::CaseInsensitive) == 0 ? QString() : collate);
                if (chave)
                    pk[c[3].toInt()] = c[0].toLower();
            }
            if (!pk.isEmpty())
                r << u"chave primária %1 (%2)"_s.arg(tabela, pk.values().join(u", "_s));
            // The outer join keeps the indexes SQLite makes for UNIQUE constraints, which have no
            // CREATE INDEX text; their last field comes back empty.
            for (const QStringList &i :
                 db.linhas(u"SELECT il.name, il.\"unique\", il.origin, m.sql FROM pragma_index_list(?) il "
                           "LEFT JOIN sqlite_master m ON m.type = 'index' AND m.name = il.name"_s,
                           {t[0]})) {
                // The primary key was already written from the column list, which also covers an
                // INTEGER PRIMARY KEY, for which there is no index to list.
                if (i[2] == u"pk"_s)
                    continue;
                QStringList termos;
                QString onde;
                if (!i[3].isEmpty()) {
                    for (const QString &x : termosDoIndice(i[3], onde))
                        termos << termo(x);
                } else {
                    for (const QStringList &x : db.linhas(
                             u"SELECT name, coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"_s,
                             {i[0]}))
                        termos << x[0].toLower() + (x[1].compare(u"BINARY"_s, Qt::CaseInsensitive) == 0
                                                        ? QString()
                                                        : u" collate "_s + x[1].toLower());
                }
                r << indice(tabela, i[1] == u"1"_s, i[0], termos, onde);
            }
            QMap<int, QList<QStringList>> estrangeiras;
            for (const QStringList &f :
                 db.linhas(u"SELECT id, \"table\", \"from\", \"to\", on_update, on_delete "
                           "FROM pragma_foreign_key_list(?) ORDER BY id, seq"_s,
                           {t[0]}))
                estrangeiras[f[0].toInt()] << f;
            for (const auto &partes : std::as_const(estrangeiras)) {
                QStringList de, para;
                for (const QStringList &f : partes) {
                    de << f[2].toLower();
                    para << f[3].toLower();
                }
                // A reference without columns names the other table's primary key.
                if (para.contains(QString())) {
                    // The list is rebuilt whole from the referenced table's key, in key order, so
                    // the line reads like PostgreSQL's, which names the columns explicitly.
                    para.clear();
                    for (const QStringList &x :
                         db.linhas(u"SELECT lower(name) FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"_s,
                                   {partes[0][1]}))
                        para << x[0];
                }
                // A SQLite foreign key cannot leave its own file, so the same database name
                // qualifies both tables.
                r << u"estrangeira %1 (%2) → %3.%4 (%5), ao alterar %6, ao excluir %7"_s.arg(
                    tabela, de.join(u", "_s), b, partes[0][1].toLower(), para.join(u", "_s),
                    partes[0][4].toLower(), partes[0][5].toLower());
            }
        }
        for (const QStringList &g :
             db.linhas(u"SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger'"_s)) {
            // Two lines per trigger: this one, with table and name, is compared between the
            // servers; the next, with the text, only between databases of the same server. Line
            // breaks and indentation in the text are collapsed to single blanks.
            r << u"gatilho %1.%2 %3"_s.arg(b, g[1].toLower(), g[0].toLower());
            r << u"texto do gatilho %1.%2: %3"_s.arg(b, g[0].toLower(), g[2].simplified());
        }
        // SQLite reports 0 for a file whose version was never set, and that counts as version 1,
        // just as the PostgreSQL side falls back to 1. So 0 reads as 1, while 2 stays 2.
        const int versao = db.linhas(u"PRAGMA user_version"_s).value(0).value(0).toInt();
        r << u"versão %1: %2"_s.arg(b).arg(versao < 1 ? 1 : versao);
    }
    return r;
}

// ---- PostgreSQL: the catalogue of a database the creation command made.

class TLeitorPG {
public:
    // The folder is passed as the host: libpq takes an absolute path there as the directory of the
    // server's Unix socket. The two arrays run in parallel and end in a null pointer, and the byte
    // arrays hold the text they point to during the call.
    TLeitorPG(const QString &pasta, const QString &banco) {
        const QByteArray host = pasta.toUtf8(), nome = banco.toUtf8();
        const char *chaves[] = {"host", "dbname", nullptr};
        const char *valores[] = {host.constData(), nome.constData(), nullptr};
        m_c.reset(PQconnectdbParams(chaves, valores, 0));
        if (PQstatus(m_c.get()) != CONNECTION_OK)
            throw Exception(QString::fromUtf8(PQerrorMessage(m_c.get())));
    }
    QList<QStringList> linhas(const QString &sql) const {
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(m_c.get(), sql.toUtf8().constData()),
                                                        &PQclear);
        // Only a result with rows is accepted, even if it has none to give; a command that returns
        // no row set would end in the exception as well.
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw Exception(QString::fromUtf8(PQerrorMessage(m_c.get())));
        QList<QStringList> l;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            QStringList x;
            for (int c = 0; c < PQnfields(r.get()); ++c)
                x << QString::fromUtf8(PQgetvalue(r.get(), i, c));
            l << x;
        }
        return l;
    }

private:
    std::unique_ptr<PGconn, decltype(&PQfinish)> m_c{nullptr, &PQfinish};
};

// PostgreSQL has one database with a schema for each of the embedded server's files. The schema
// names are written out here while descreveEmbutido() takes its own from TServidorLocal::Bancos(),
// so a database added there needs its schema added to this list too.
QStringList descrevePostgreSQL(const TLeitorPG &pg) {
    const QString esquemas = u"('dbvarzelonte', 'dbcorporativo', 'dbfolha')"_s;
    QStringList r;
    for (const QStringList &t :
         pg.linhas(u"SELECT table_schema, table_name FROM information_schema.tables "
                   "WHERE table_type = 'BASE TABLE' AND table_schema IN %1"_s.arg(esquemas)))
        r << u"tabela %1.%2"_s.arg(t[0], t[1]);
    // information_schema.columns also lists the columns of views; the EXISTS condition keeps those
    // of real tables. The collation is null for the default one, so only a column with its own
    // collation gets that part of the line.
    for (const QStringList &c : pg.linhas(
             u"SELECT table_schema || '.' || table_name, column_name, data_type, "
             "coalesce(character_maximum_length::text, ''), coalesce(numeric_precision::text, ''), "
             "coalesce(numeric_scale::text, ''), is_nullable, coalesce(column_default, ''), "
             "coalesce(collation_name, '') FROM information_schema.columns c WHERE table_schema IN %1 AND "
             "EXISTS (SELECT 1 FROM information_schema.tables t WHERE t.table_schema = c.table_schema AND "
             "t.table_name = c.table_name AND t.table_type = 'BASE TABLE')"_s.arg(esquemas)))
        r << coluna(c[0], c[1], tipoPostgreSQL(c[2], c[3], c[4], c[5]), c[6] == u"NO"_s, c[7], c[8]);
    // Keys and indexes from pg_index: a primary key, a unique constraint and a unique index are the
    // same thing to a writer.
    for (const QStringList &i :
         pg.linhas(u"SELECT n.nspname || '.' || t.relname, ic.relname, x.indisprimary, x.indisunique, "
                   "coalesce(pg_get_expr(x.indpred, x.indrelid, true), ''), "
                   "(SELECT string_agg(pg_get_indexdef(x.indexrelid, k, true) || "
                   "  CASE WHEN o.opcdefault THEN '' ELSE ' ' || o.opcname END, '|' ORDER BY k) "
                   "   FROM generate_series(1, x.indnkeyatts) k "
                   "   JOIN pg_opclass o ON o.oid = x.indclass[k - 1]) "
                   "FROM pg_index x JOIN pg_class ic ON ic.oid = x.indexrelid JOIN pg_class t ON t.oid = "
                   "x.indrelid "
                   "JOIN pg_namespace n ON n.oid = t.relnamespace WHERE n.nspname IN %1"_s.arg(esquemas))) {
        // The query joins the terms with a bar, because an expression may have commas of its own.
        // It leaves out INCLUDE columns by stopping at indnkeyatts, and it appends an operator
        // class only when that is not the type's default. The class array counts from 0 and the
        // terms from 1, hence k - 1.
        QStringList termos;
        for (const QString &x : i[5].split(QLatin1Char('|')))
            termos << termo(x);
        // libpq delivers booleans as the text "t" or "f". The primary key's line omits the index
        // name, as on the embedded side.
        if (i[2] == u"t"_s)
            r << u"chave primária %1 (%2)"_s.arg(i[0], termos.join(u", "_s));
        else
            r << indice(i[0], i[3] == u"t"_s, i[1], termos, i[4]);
    }
    static const QHash<QString, QString> acoes = {{u"a"_s, u"no action"_s},
                                                  {u"r"_s, u"restrict"_s},
                                                  {u"c"_s, u"cascade"_s},
                                                  {u"n"_s, u"set null"_s},
                                                  {u"d"_s, u"set default"_s}};
    // The constraint holds its columns as arrays of column numbers. WITH ORDINALITY carries each
    // one's place in the array, so both lists come out in the constraint's order and pair up by
    // position, not by column order in the table.
    for (const QStringList &f : pg.linhas(
             u"SELECT n.nspname || '.' || t.relname, "
             "(SELECT string_agg(a.attname, ', ' ORDER BY k.i) FROM unnest(c.conkey) WITH ORDINALITY k(n, i) "
             "  JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.n), "
             "rn.nspname || '.' || rt.relname, "
             "(SELECT string_agg(a.attname, ', ' ORDER BY k.i) FROM unnest(c.confkey) WITH ORDINALITY k(n, "
             "i) "
             "  JOIN pg_attribute a ON a.attrelid = c.confrelid AND a.attnum = k.n), "
             "c.confupdtype, c.confdeltype "
             "FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid "
             "JOIN pg_namespace n ON n.oid = t.relnamespace JOIN pg_class rt ON rt.oid = c.confrelid "
             "JOIN pg_namespace rn ON rn.oid = rt.relnamespace WHERE c.contype = 'f' AND n.nspname IN %1"_s
                 .arg(esquemas)))
        r << u"estrangeira %1 (%2) → %3 (%4), ao alterar %5, ao excluir %6"_s.arg(
            f[0], f[1], f[2], f[3], acoes.value(f[4]), acoes.value(f[5]));
    // Internal triggers are the ones PostgreSQL creates by itself to enforce constraints such as
    // foreign keys; the embedded server has no counterpart for them.
    for (const QStringList &g : pg.linhas(
             u"SELECT n.nspname || '.' || c.relname, t.tgname, pg_get_triggerdef(t.oid) FROM pg_trigger t "
             "JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
             "WHERE NOT t.tgisinternal AND n.nspname IN %1"_s.arg(esquemas))) {
        r << u"gatilho %1 %2"_s.arg(g[0], g[1]);
        // Only the schema part of the qualified name is kept, so "dbvarzelonte.contrato" gives
        // "dbvarzelonte" and the line starts the same way as the embedded server's.
        r << u"texto do gatilho %1.%2: %3"_s.arg(g[0].section(QLatin1Char('.'), 0, 0), g[1],
                                                 g[2].simplified());
    }
    // The program's own functions (the extensions' come with them).
    for (const QStringList &f :
         pg.linhas(u"SELECT n.nspname || '.' || p.proname || '(' || "
                   u"pg_get_function_identity_arguments(p.oid) || ')', "
                   "pg_get_functiondef(p.oid) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                   "WHERE n.nspname IN %1 AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = p.oid "
                   "AND d.deptype = 'e')"_s.arg(esquemas)))
        r << u"função %1: %2"_s.arg(f[0], f[1].simplified());
    for (const QStringList &e :
         pg.linhas(u"SELECT x.extname, n.nspname FROM pg_extension x JOIN pg_namespace n "
                   "ON n.oid = x.extnamespace WHERE n.nspname IN %1"_s.arg(esquemas)))
        r << u"extensão %1 em %2"_s.arg(e[0], e[1]);
    // The version is kept in the schema's comment, in the words "versão N do esquema". A schema
    // with no comment, or with another text, counts as version 1.
    for (const QStringList &v : pg.linhas(
             u"SELECT nspname, coalesce(substring(obj_description(oid, 'pg_namespace') FROM "
             "'versão ([0-9]+) do esquema'), '1') FROM pg_namespace WHERE nspname IN %1"_s.arg(esquemas)))
        r << u"versão %1: %2"_s.arg(v[0], v[1]);
    return r;
}

// Lines only one server has by nature (SQL text, PostgreSQL's functions and extensions): compared
// between a new and an upgraded database of the same server, not between the servers.
bool soDoServidor(const QString &linha) {
    // These prefixes have to follow the wording used in the two describers. The plain "gatilho"
    // lines do not match them, so the triggers' names and tables are still compared between the
    // servers.
    return linha.startsWith(u"texto do gatilho "_s) || linha.startsWith(u"função "_s) ||
           linha.startsWith(u"extensão "_s);
}

// What one side has that the other lacks, as lines for a failure message.
QStringList diferencas(const QStringList &a, const QString &nomeA, const QStringList &b,
                       const QString &nomeB) {
    // As sets, the lists compare without regard to order, and a line that occurs twice counts
    // once.
    QSet<QString> soA(a.cbegin(), a.cend()), soB(b.cbegin(), b.cend());
    // The common lines are worked out before either set is reduced; subtracting one set from the
    // other directly would leave the second subtraction without the lines it needs.
    const QSet<QString> comuns = soA & soB;
    soA -= comuns;
    soB -= comuns;
    QStringList la = soA.values(), lb = soB.values(), r;
    // A QSet has no fixed order, so sorting keeps the failure message the same from run to run and
    // groups lines of the same kind.
    la.sort();
    lb.sort();
    for (const QString &l : std::as_const(la))
        r << u"só %1: %2"_s.arg(nomeA, l);
    for (const QString &l : std::as_const(lb))
        r << u"só %1: %2"_s.arg(nomeB, l);
    return r;
}

} // namespace

// The four lists are filled once, in initTestCase(), from four databases: new and upgraded, on
// each server. The other tests read the lists or the step tables and touch no database, so they do
// not depend on one another's order.
class TstEsquemas : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir, m_dirAtualizado;
    std::unique_ptr<TAmbientePG> m_pg, m_pgAtualizado;
    QStringList m_embutido, m_postgresql, m_embutidoAtualizado, m_postgresqlAtualizado;

private slots:
    // Qt Test runs this before the other tests and skips them if it fails. An exception from a
    // creation, upgrade or reading step is turned into a test failure carrying its message.
    void initTestCase() {
        try {
            TServidorLocal::criaBancos(m_dir.path());
            m_embutido = descreveEmbutido(m_dir.path());
            m_pg = std::make_unique<TAmbientePG>();
            m_postgresql = descrevePostgreSQL(TLeitorPG(m_pg->pasta(), m_pg->banco()));
            // Version 1 from the history, brought up by every step there is.
            BancoVersao1::criaEmbutido(m_dirAtualizado.path());
            QVERIFY(Esquema::atualiza(m_dirAtualizado.path(), {}, {}, {}, nullptr));
            m_embutidoAtualizado = descreveEmbutido(m_dirAtualizado.path());
            // This environment starts from TVazio, and the version 1 schema is put in by the next
            // line. It has to be there before the upgrade is called.
            m_pgAtualizado = std::make_unique<TAmbientePG>(TAmbientePG::TVazio{});
            BancoVersao1::criaPG(*m_pgAtualizado);
            QVERIFY(Esquema::atualiza(m_pgAtualizado->servidor(), {}, {}, {}, nullptr));
            m_postgresqlAtualizado =
                descrevePostgreSQL(TLeitorPG(m_pgAtualizado->pasta(), m_pgAtualizado->banco()));
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }

    // The reading itself: a table, a column of each kind, each kind of key and index is seen.
    void leituraDosCatalogos_data() {
        // Each row is a line that must appear, letter for letter, on both servers. This guards the
        // comparison tests: a reader that missed a whole kind of object on both sides would leave
        // nothing to differ.
        QTest::addColumn<QString>("linha");
        QTest::newRow("tabela") << u"tabela dbvarzelonte.contrato"_s;
        QTest::newRow("inteiro") << u"coluna dbvarzelonte.contrato.qtdparcelas: inteiro, não nulo"_s;
        QTest::newRow("decimal com padrão")
            << u"coluna dbvarzelonte.contrato.vlentrada: decimal(19,2), não nulo, padrão 0"_s;
        QTest::newRow("texto com tamanho")
            << u"coluna dbvarzelonte.contrato.nmcliente: texto(150), não nulo"_s;
        QTest::newRow("texto") << u"coluna dbvarzelonte.contrato.dsobservacao: texto"_s;
        QTest::newRow("data") << u"coluna dbvarzelonte.contrato.dtcadastro: data, não nulo"_s;
        QTest::newRow("chave primária") << u"chave primária dbvarzelonte.contrato (idcontrato)"_s;
        QTest::newRow("índice") << u"índice dbvarzelonte.contrato ixcontratolote (idlote)"_s;
        // Shows the reduced form of an expression: lower(trim(sgEstado)) without its parentheses
        // and capitals, and without an index name because the index is unique.
        QTest::newRow("única por expressão") << u"única dbvarzelonte.estado (lowertrimsgestado)"_s;
        QTest::newRow("índice parcial")
            << u"índice dbvarzelonte.fatura ixfaturaabertacontrato (idcontrato, dtvencimento) onde dtpagoisnullandfldeletado=0"_s;
        QTest::newRow("estrangeira")
            << u"estrangeira dbvarzelonte.contrato (idlote) → dbvarzelonte.lote (idlote), ao alterar no "
               "action, ao excluir no action"_s;
        QTest::newRow("gatilho") << u"gatilho dbvarzelonte.contrato trcontratobuscainsere"_s;
        // The expected number comes from the program itself, so a new upgrade step needs no change
        // here, but a creation script that does not set the new version fails.
        QTest::newRow("versão") << u"versão dbvarzelonte: %1"_s.arg(Esquema::versaoDoPrograma());
    }
    void leituraDosCatalogos() {
        QFETCH(QString, linha);
        QVERIFY2(m_embutido.contains(linha), qPrintable(u"embutido: "_s + linha));
        QVERIFY2(m_postgresql.contains(linha), qPrintable(u"PostgreSQL: "_s + linha));
    }

    // The texts no catalogue question reads are seen too, on the side that has them.
    void leituraDosTextos() {
        // Only the start of the line is checked, since the rest is the body of the trigger or
        // function and may change freely.
        const auto tem = [](const QStringList &l, const QString &inicio) {
            return std::any_of(l.cbegin(), l.cend(), [&](const QString &x) { return x.startsWith(inicio); });
        };
        QVERIFY(tem(m_embutido, u"texto do gatilho dbvarzelonte.trcontratobuscainsere: CREATE TRIGGER"_s));
        QVERIFY(tem(m_postgresql, u"texto do gatilho dbvarzelonte.trcontratobuscainsere: CREATE TRIGGER"_s));
        // The argument list is part of a function's name in these lines, so overloads with the
        // same name get separate lines.
        QVERIFY(tem(m_postgresql, u"função dbvarzelonte.norm(t text): CREATE OR REPLACE FUNCTION"_s));
        QVERIFY(m_postgresql.contains(u"extensão pg_trgm em dbvarzelonte"_s));
    }

    // A database of version 1 upgraded by the steps is the database the creation files make now,
    // whatever steps have been added since.
    void atualizadoIgualAoCriadoNovo_data() {
        QTest::addColumn<QStringList>("criado");
        QTest::addColumn<QStringList>("atualizado");
        // Qt Test calls data functions after initTestCase(), so the lists are already filled when
        // they are copied into the rows.
        QTest::newRow("embutido") << m_embutido << m_embutidoAtualizado;
        QTest::newRow("postgresql") << m_postgresql << m_postgresqlAtualizado;
    }
    void atualizadoIgualAoCriadoNovo() {
        QFETCH(QStringList, criado);
        QFETCH(QStringList, atualizado);
        // Two empty lists would have no differences, so an empty reading must fail by itself.
        QVERIFY(!criado.isEmpty());
        // The full lists are compared, texts of triggers and functions included, since both
        // databases belong to the same server and should spell them alike.
        const QStringList d = diferencas(criado, u"no criado novo"_s, atualizado, u"no atualizado"_s);
        QVERIFY2(d.isEmpty(), qPrintable(u"\n"_s + d.join(u"\n"_s)));
    }

    // Both servers have the same numbered steps for each database.
    void mesmasEtapasNosDoisServidores() {
        for (const QString &b : TServidorLocal::Bancos()) {
            QStringList e, p;
            for (const Esquema::TPasso &x : Esquema::passos(false, b))
                e << x.nome;
            for (const Esquema::TPasso &x : Esquema::passos(true, b))
                p << x.nome;
            // The lists are compared in order, so the same step names in a different sequence fail
            // as well. What the steps do is covered by the upgrade comparison.
            QCOMPARE(e, p);
        }
    }

    // Takes the lines found on one server only, strikes out the declared differences, and reports
    // what is left on either side together with declarations that no longer hold.
    void mesmasTabelasColunasChavesEIndices() {
        QStringList embutido, postgresql;
        std::copy_if(m_embutido.cbegin(), m_embutido.cend(), std::back_inserter(embutido),
                     [](const QString &l) { return !soDoServidor(l); });
        std::copy_if(m_postgresql.cbegin(), m_postgresql.cend(), std::back_inserter(postgresql),
                     [](const QString &l) { return !soDoServidor(l); });
        QSet<QString> soEmbutido(embutido.cbegin(), embutido.cend());
        QSet<QString> soPostgreSQL(postgresql.cbegin(), postgresql.cend());
        const QSet<QString> comuns = soEmbutido & soPostgreSQL;
        soEmbutido -= comuns;
        soPostgreSQL -= comuns;
        QStringList problemas;
        // Each declared pair must still be there, whole, on its own side: a list that no longer
        // matches the schema would hide the next difference.
        for (const TDiferenca &d : diferencasDeclaradas()) {
            // remove() returns false when the line is not among those of this side only: either it
            // is gone from the schema, or the other server now has it too. Both make the
            // declaration stale. A line that is found is struck out, so it is not reported again
            // below.
            for (const QString &l : d.embutido)
                if (!soEmbutido.remove(l))
                    problemas << u"declarada, mas não está só no embutido: "_s + l;
            for (const QString &l : d.postgresql)
                if (!soPostgreSQL.remove(l))
                    problemas << u"declarada, mas não está só no PostgreSQL: "_s + l;
        }
        // What remains was declared by nobody: an object, or a detail of one, that was changed in
        // one schema tree and not in the other.
        QStringList a = soEmbutido.values(), b = soPostgreSQL.values();
        a.sort();
        b.sort();
        for (const QString &l : a)
            problemas << u"só no embutido: "_s + l;
        for (const QString &l : b)
            problemas << u"só no PostgreSQL: "_s + l;
        // The problems are gathered and shown in one message, so a column that differs appears
        // with both its spellings, one from each server.
        QVERIFY2(problemas.isEmpty(), qPrintable(u"\n"_s + problemas.join(u"\n"_s)));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstEsquemas)
#include "tst_esquemas.moc"

/*
 * Installs the program's schemas in a PostgreSQL database. CriaPG::cria connects, opens one
 * transaction, stops if one of the schemas exists, then creates them, runs their scripts, records
 * the version, optionally loads the demo data and moves the key sequences forward before
 * committing. A failure throws, and closing the connection without COMMIT discards everything done
 * until then.
 */
#include "CriaPG.h"

#include "AlvoPG.h"
#include "Erros.h"
#include "Esquema.h"
#include "Formatacao.h"
#include "ServidorLocal.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <libpq-fe.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs when an exception unwinds too, and closing the connection is what ends a transaction left
// open.
struct FechaConexao {
    void operator()(PGconn *c) const { PQfinish(c); }
};
struct LiberaResultado {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Conexao = std::unique_ptr<PGconn, FechaConexao>;
using Resultado = std::unique_ptr<PGresult, LiberaResultado>;

Resultado executa(PGconn *c, const QString &sql, const QString &onde) {
    // PQexec takes a whole script of statements and stops at the first that fails, so one status
    // check covers them all.
    Resultado r(PQexec(c, sql.toUtf8().constData()));
    // A null result, as when memory runs out, counts as a failure; `onde` tells which step it was.
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw Exception(u"%1: %2"_s.arg(onde, QString::fromUtf8(PQerrorMessage(c)).trimmed()));
    return r;
}

// The search_path of a script: its own database first, as on the embedded server.
QString caminho(const QString &banco) {
    QStringList c{banco};
    for (const QString &b : TServidorLocal::Bancos())
        if (b != banco)
            c << b;
    return c.join(u", "_s);
}

// The demo scripts of one database; a file under postgresql/demo takes the place of its namesake.
QString demo(const QString &banco) {
    QString sql;
    const auto le = [](const QString &nome) {
        QFile f(nome);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(u"Recurso ausente: %1"_s.arg(nome));
        return QString::fromUtf8(f.readAll());
    };
    const auto arquivo = [&](const QString &relativo) {
        const QString proprio = u":/vz/postgresql/demo/"_s + relativo;
        return QFile::exists(proprio) ? proprio : u":/vz/demo/"_s + relativo;
    };
    // The main script is optional and may exist in either folder.
    if (QFile::exists(arquivo(banco + u".sql"_s)))
        sql = le(arquivo(banco + u".sql"_s));
    // The list is read from the common folder only, in name order, so a file there is needed for
    // its namesake under postgresql/demo to run. The ";" closes a previous script that ends
    // without one.
    for (const QString &f : QDir(u":/vz/demo/"_s + banco).entryList({u"*.sql"_s}, QDir::Files, QDir::Name))
        sql += u";\n"_s + le(arquivo(banco + u"/"_s + f));
    return sql;
}

} // namespace

void CriaPG::cria(const QString &servidor, const TPadroesPG &padroes, const QString &usuario,
                  const QString &senha, bool comDemo, const QString &senhaDemo) {
    const auto alvo = TAlvoPG::de(servidor, padroes);
    if (!alvo)
        throw Exception(
            u"'%1' não é um servidor PostgreSQL (postgresql://servidor[:porta]/banco)."_s.arg(servidor));
    const TAlvoPG::Parametros p = alvo->parametros(usuario, senha, u"varzelonte-pg"_s);
    // The final 0 keeps libpq from reading the database name as a whole connection string.
    Conexao c(PQconnectdbParams(p.chavesC.constData(), p.valoresC.constData(), 0));
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        throw Exception(u"Não foi possível conectar ao servidor %1:\n%2"_s.arg(
            servidor,
            alvo->motivoFalha(c ? QString::fromUtf8(PQerrorMessage(c.get())) : QString(),
                              c ? QString::fromUtf8(PQuser(c.get())) : usuario, !usuario.isEmpty())));

    // PostgreSQL also undoes CREATE statements, so one transaction can cover the whole
    // installation.
    executa(c.get(), u"BEGIN"_s, u"início"_s);
    // The schemas of another installation are never touched.
    QStringList nomes;
    // Lower case because the schemas are created with unquoted names, which PostgreSQL folds
    // before storing them in pg_namespace.
    for (const QString &b : TServidorLocal::Bancos())
        nomes << u"'%1'"_s.arg(b.toLower());
    const Resultado existentes = executa(
        c.get(),
        u"SELECT nspname FROM pg_namespace WHERE nspname IN (%1) ORDER BY 1"_s.arg(nomes.join(u", "_s)),
        u"verificação"_s);
    if (PQntuples(existentes.get()) > 0)
        throw Exception(u"O banco %1 já contém o esquema %2: nada foi alterado."_s.arg(
            alvo->banco, QString::fromUtf8(PQgetvalue(existentes.get(), 0, 0))));
    // Every schema exists before the first script runs, as each script has them all in its
    // search_path.
    for (const QString &b : TServidorLocal::Bancos())
        executa(c.get(), u"CREATE SCHEMA "_s + b, b);
    for (const QString &b : TServidorLocal::Bancos()) {
        // Unqualified names are created in the first schema of the path. SET LOCAL lasts until the
        // transaction ends, so each round has to set its own.
        executa(c.get(), u"SET LOCAL search_path TO "_s + caminho(b), b);
        executa(c.get(), TServidorLocal::scripts(u"postgresql/schema"_s, b), b + u".sql"_s);
    }
    executa(c.get(), u"SET LOCAL search_path TO "_s + caminho(u"dbVarzelonte"_s), u"conexao.sql"_s);
    executa(c.get(), TServidorLocal::scripts(u"postgresql/schema"_s, u"conexao"_s), u"conexao.sql"_s);
    executa(c.get(), Esquema::sqlVersaoPG(Esquema::versaoDoPrograma()), u"versão"_s);
    if (comDemo) {
        for (const QString &b : TServidorLocal::Bancos()) {
            QString sql = demo(b);
            // The hash is made of hexadecimal digits only, so it cannot break the quoting of the
            // script that receives it.
            sql.replace(u"{{HASH_SENHA_DEMO}}"_s, Formatacao::hashSenha(senhaDemo));
            executa(c.get(), u"SET LOCAL search_path TO "_s + caminho(b), b);
            executa(c.get(), sql, u"demonstração de "_s + b);
        }
    }
    // Comes after the demo data because rows inserted with explicit keys do not move an identity's
    // sequence, and the next insert could repeat a key.
    executa(c.get(), sqlAvancaIdentidades(), u"chaves"_s);
    executa(c.get(), u"COMMIT"_s, u"fim"_s);
}

QString CriaPG::sqlAvancaIdentidades() {
    QStringList nomes;
    for (const QString &b : TServidorLocal::Bancos())
        nomes << u"'%1'"_s.arg(b.toLower());
    // Never back: a key deleted after it was given (a reversed payment) is not given again.
    return u"DO $$ DECLARE r record; s text; BEGIN "
           "FOR r IN SELECT n.nspname AS table_schema, c.relname AS table_name, a.attname AS column_name "
           "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
           "JOIN pg_namespace n ON n.oid = c.relnamespace "
           "WHERE a.attidentity <> '' AND NOT a.attisdropped AND n.nspname IN (%1) LOOP "
           "s := pg_get_serial_sequence(r.table_schema || '.' || r.table_name, r.column_name); "
           "EXECUTE format('SELECT setval(%L, GREATEST(COALESCE((SELECT max(%I) FROM %I.%I), 0) + 1, "
           "(SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM %s)), false)', "
           "s, r.column_name, r.table_schema, r.table_name, s); END LOOP; END $$"_s.arg(nomes.join(u", "_s));
}

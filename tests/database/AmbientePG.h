#pragma once
// A database of its own on the run's throwaway PostgreSQL server (scripts/pg-teste, started by
// CTest), with the program's schemas; dropped at the end. The server's socket folder comes in
// VZ_PG_TESTE.

#include "CriaPG.h"
#include "Erros.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <libpq-fe.h>

#include <memory>

using namespace Qt::StringLiterals;

class TAmbientePG {
public:
    // Throws Exception with the reason when there is no server to test against.
    explicit TAmbientePG(bool comDemo = false, const QString &senhaDemo = u"demo"_s) {
        criaBanco();
        CriaPG::cria(servidor(), {}, QString(), QString(), comDemo, senhaDemo);
    }
    // An empty database, without the program's schemas: for a test that builds an older shape.
    struct TVazio {};
    explicit TAmbientePG(TVazio) { criaBanco(); }
    ~TAmbientePG() {
        try {
            administra(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(m_banco));
        } catch (const Exception &) {
            // The server goes away with the run anyway.
        }
    }
    TAmbientePG(const TAmbientePG &) = delete;
    TAmbientePG &operator=(const TAmbientePG &) = delete;

    // The server text a connection names.
    QString servidor() const {
        return u"postgresql://%1/%2"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(m_pasta)), m_banco);
    }
    const QString &pasta() const { return m_pasta; }
    const QString &banco() const { return m_banco; }

    // A statement on the server's maintenance database, outside the program's connections.
    void administra(const QString &sql) const { executa(u"postgres"_s, sql); }

    // Runs SQL (several statements) in the test database, unqualified names in `banco` first, in
    // one transaction; rows the script inserted with their keys are followed by the identities.
    void script(const QString &banco, const QString &sql) const {
        QStringList caminho{banco};
        for (const QString &b : {u"dbVarzelonte"_s, u"dbCorporativo"_s, u"dbFolha"_s})
            if (b.compare(banco, Qt::CaseInsensitive) != 0)
                caminho << b;
        executa(m_banco, u"BEGIN; SET LOCAL search_path TO %1;\n%2;\n%3;\nCOMMIT;"_s.arg(
                             caminho.join(u", "_s), sql, CriaPG::sqlAvancaIdentidades()));
    }

    // Gives the test database, its three schemas and what they hold (but an extension's objects) to
    // `papel`, as when the owner's account of an installation created them.
    void entregaA(const QString &papel) const {
        administra(u"ALTER DATABASE %1 OWNER TO %2"_s.arg(m_banco, papel));
        executa(m_banco, uR"(
DO $$
DECLARE r record;
BEGIN
    FOR r IN
        SELECT format('ALTER SCHEMA %I OWNER TO %I', n.nspname, '%1') AS c FROM pg_namespace n
        WHERE n.nspname IN ('dbvarzelonte', 'dbcorporativo', 'dbfolha')
        UNION ALL
        SELECT format('ALTER %s %I.%I OWNER TO %I',
                      CASE c.relkind WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END,
                      n.nspname, c.relname, '%1')
        FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
        WHERE n.nspname IN ('dbvarzelonte', 'dbcorporativo', 'dbfolha') AND c.relkind IN ('r', 'v', 'S')
          AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                          AND (d.deptype = 'e' OR (c.relkind = 'S' AND d.deptype IN ('a', 'i'))))
        UNION ALL
        SELECT format('ALTER ROUTINE %I.%I(%s) OWNER TO %I', n.nspname, p.proname,
                      pg_get_function_identity_arguments(p.oid), '%1')
        FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
        WHERE n.nspname IN ('dbvarzelonte', 'dbcorporativo', 'dbfolha')
          AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid
                          AND d.deptype = 'e')
    LOOP
        EXECUTE r.c;
    END LOOP;
END
$$)"_s.arg(papel));
    }

    // The objects of the three schemas (but an extension's) that `papel` does not own, by name.
    QString alheiosA(const QString &papel) const {
        return valor(uR"(
SELECT coalesce(string_agg(nome || ' (' || dono || ')', ', ' ORDER BY nome), '') FROM (
    SELECT format('%I.%I', n.nspname, c.relname) AS nome, pg_get_userbyid(c.relowner) AS dono
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE n.nspname IN ('dbvarzelonte', 'dbcorporativo', 'dbfolha') AND c.relowner <> '%1'::regrole
      AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                      AND d.deptype = 'e')
    UNION ALL
    SELECT format('%I.%I', n.nspname, p.proname), pg_get_userbyid(p.proowner)
    FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
    WHERE n.nspname IN ('dbvarzelonte', 'dbcorporativo', 'dbfolha') AND p.proowner <> '%1'::regrole
      AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid
                      AND d.deptype = 'e')) o)"_s.arg(papel));
    }

    // The first column of the first row of a query on the test database, outside the program.
    QString valor(const QString &sql) const {
        const auto c = conecta(m_banco);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw Exception(QString::fromUtf8(PQerrorMessage(c.get())));
        return PQntuples(r.get()) > 0 ? QString::fromUtf8(PQgetvalue(r.get(), 0, 0)) : QString();
    }

    // Statements on one database of the server (by its name), outside the program's connections.
    void executa(const QString &banco, const QString &sql) const {
        const auto c = conecta(banco);
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw Exception(QString::fromUtf8(PQerrorMessage(c.get())));
    }

private:
    std::unique_ptr<PGconn, decltype(&PQfinish)> conecta(const QString &banco) const {
        const QByteArray host = m_pasta.toUtf8();
        const QByteArray nome = banco.toUtf8();
        const char *chaves[] = {"host", "dbname", nullptr};
        const char *valores[] = {host.constData(), nome.constData(), nullptr};
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdbParams(chaves, valores, 0), &PQfinish);
        if (PQstatus(c.get()) != CONNECTION_OK)
            throw Exception(u"Servidor PostgreSQL de teste inacessível em %1: %2"_s.arg(
                m_pasta, QString::fromUtf8(PQerrorMessage(c.get()))));
        PQsetNoticeProcessor(
            c.get(), [](void *, const char *) {}, nullptr);
        return c;
    }

    void criaBanco() {
        m_pasta = qEnvironmentVariable("VZ_PG_TESTE");
        if (m_pasta.isEmpty())
            throw Exception(u"VZ_PG_TESTE não está definido: rode os testes pelo ctest ou por scripts/test, "
                            "que iniciam o servidor PostgreSQL de teste."_s);
        static int contador = 0;
        m_banco = u"vzt_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++contador);
        administra(u"DROP DATABASE IF EXISTS %1"_s.arg(m_banco));
        administra(u"CREATE DATABASE %1"_s.arg(m_banco));
    }

    QString m_pasta;
    QString m_banco;
};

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

    // Statements on one database of the server (by its name), outside the program's connections.
    void executa(const QString &banco, const QString &sql) const {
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
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.toUtf8().constData()), &PQclear);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw Exception(QString::fromUtf8(PQerrorMessage(c.get())));
    }

private:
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

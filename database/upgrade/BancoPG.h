#pragma once
// PostgreSQL as the upgrade sees it: one libpq connection to the database that holds the three
// schemas. Each text is sent at once and its answers awaited with poll, so that the progress goes on
// while a statement runs.

#include "AlvoPG.h"
#include "Atualizacao.h"
#include "Formas.h"

#include <memory>

#include <libpq-fe.h>

namespace Esquema {

class EFalhaPG : public EFalhaServidor {
public:
    EFalhaPG(const QString &texto, const QString &estado, bool encerrada)
        : EFalhaServidor(texto), m_estado(estado), m_encerrada(encerrada) {}
    const QString &estado() const { return m_estado; } // the SQLSTATE
    bool encerrada() const { return m_encerrada; }     // the server ended the connection

private:
    QString m_estado;
    bool m_encerrada;
};

using ConexaoPG = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using ResultadoPG = std::unique_ptr<PGresult, decltype(&PQclear)>;

// A connection for the upgrade, its notices silenced; check its status.
ConexaoPG conectaPG(const TAlvoPG &alvo, const QString &usuario, const QString &senha);

class TBancoPG : public IBanco {
public:
    TBancoPG(PGconn *c, IProgresso *progresso) : m_c(c), m_progresso(progresso) {}
    bool postgresql() const override { return true; }
    void executa(const QString &sql, const QStringList &valores = {}) override { resultado(sql, valores); }
    QList<QStringList> linhas(const QString &sql) override { return linhas(sql, {}); }
    QList<QStringList> linhas(const QString &sql, const QStringList &valores);

    // Sends `sql` (one statement with its values, or several) and waits for every answer while the
    // progress goes on; `aoTerminar(n)` after the n-th statement's answer. The last answer.
    ResultadoPG resultado(const QString &sql, const QStringList &valores,
                          const std::function<void(int)> &aoTerminar = {});

    // The versions of the schemas present: their comment's, or what their shape tells.
    TVersoes versoes();
    // The rows of every table of the three schemas, estimated from the size of its data.
    TLinhas linhasDasTabelas();

private:
    bool existe(const QString &banco, const TMarca &m);
    [[noreturn]] void falha(const QString &estado, const QString &texto = {});

    PGconn *m_c;
    IProgresso *m_progresso;
};

} // namespace Esquema

#pragma once
// One connection to a PostgreSQL server through libpq, behind TConexaoBD: statements prepared once
// per connection and reused, parameters bound, results copied as the embedded path copies them,
// errors worded as the provider words them. The three databases are schemas of one database; the
// connection's catalogue comes first in its search_path.

#include "AlvoPG.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class IServidorBD;
class TValoresSQL;
struct pg_conn;
struct pg_result;

class TConexaoPG {
public:
    // Throws EOleException ("[DBNETLIB]...") when the server cannot be reached or refuses the login.
    TConexaoPG(const TAlvoPG &alvo, const QString &catalogo, const QString &usuario, const QString &senha,
               const QString &nomeAplicacao, const IServidorBD *servidorBD = nullptr);
    ~TConexaoPG();
    TConexaoPG(const TConexaoPG &) = delete;
    TConexaoPG &operator=(const TConexaoPG &) = delete;

    bool conectada() const;
    // As TConexaoBD::executa.
    int executa(const QString &sql, const TValoresSQL &parametros, QStringList *colunas,
                QVector<QVector<QVariant>> *linhas);
    void desfaz(const QString &sql) noexcept;
    qint64 ultimoId() const { return m_ultimoId; }
    // The server's process of this connection (for tests that end it from another one).
    int processoServidor() const;
    // Told while a statement waits (TConexaoBD::setAoEsperar); the function is the caller's.
    void setAoEsperar(const std::function<void(int)> *f) { m_aoEsperar = f; }

private:
    struct Liberador {
        void operator()(pg_conn *c) const;
        void operator()(pg_result *r) const;
    };
    using Resultado = std::unique_ptr<pg_result, Liberador>;

    struct Preparada {
        QByteArray nome;
        QStringList nomes; // lower-case name of each $n, in order
        bool insercao = false;
        QStringList colunas; // names of the result as the statement spells them, once known
        QString texto;       // as sent
        bool trava = false;  // writes or locks rows: it may wait for another workstation
    };
    Preparada &preparada(const QString &sql, const QString &assinatura, const QVector<unsigned> &tipos);
    Resultado comando(const QByteArray &sql);
    // The answer to what was just sent (`enviado`: the send succeeded): its first failure or its last
    // result, as PQexec gives it. A statement that waits for a lock is told to m_aoEsperar.
    Resultado resposta(bool enviado, bool trava = false);
    // Until the next result can be read. A statement that locks (`trava`) and is found waiting for
    // another session's lock tells its wait, and is cancelled once the save's waits add up to
    // TConexaoBD::TempoEsperaMs.
    void aguarda(bool trava);
    const std::function<void(int)> *m_aoEsperar = nullptr;
    // Before a statement is sent: a statement sent outside a transaction starts a new save, whose
    // waits are counted from nothing.
    void antesDeEnviar();
    // Whether this connection's server process waits for a lock now, asked on a connection of its
    // own (this one is busy), opened on the first question of a wait and closed with it; nothing
    // when that connection cannot be had.
    class TObservador;
    std::optional<bool> travada(std::unique_ptr<TObservador> &observador);
    // The milliseconds the current save has waited for other sessions' locks.
    qint64 m_esperaGasta = 0;
    // The statement was cancelled because the save's waits were spent.
    bool m_esperaEsgotada = false;
    // Runs a prepared statement after the deferred savepoint statements, in one round trip.
    Resultado executaPreparada(const QByteArray &nome, int n, const char *const *dados, const int *tamanhos,
                               const int *formatos, bool trava = false);
    int controle(const QString &sql);
    // A transaction statement's text, worked out once: a procedure sends the same few on every call.
    struct Controle {
        QString texto; // simplified
        QString verbo; // of a savepoint statement, in upper case; empty for any other
        QString nome;  // the savepoint's
    };
    const Controle &analisa(const QString &sql);
    QHash<QString, Controle> m_analises;
    [[noreturn]] void lancaErro(const pg_result *r, const QByteArray &sqlEnviado);

    std::unique_ptr<pg_conn, Liberador> m_c;
    QHash<QString, Preparada> m_cache;
    QHash<QString, QVector<unsigned>> m_tipos; // last bound type of each parameter, by statement
    QHash<QString, QStringList> m_nomes;       // the placeholders of each statement, in $n order
    // The savepoint that opened a transaction of its own (a procedure called outside one).
    QString m_savepointImplicito;
    // SAVEPOINT and RELEASE inside a transaction wait to go with the next statement: a procedure's
    // savepoint costs no round trip of its own.
    QList<QByteArray> m_adiados;
    QHash<QByteArray, QByteArray> m_controles; // prepared name of each deferred statement
    qint64 m_ultimoId = 0;
    // Tests fix the server's clock; the session's GETDATE follows it.
    const IServidorBD *m_servidorBD = nullptr;
    std::optional<QDateTime> m_relogioEnviado; // nothing: the session's value is not known

    void acertaRelogio();
};

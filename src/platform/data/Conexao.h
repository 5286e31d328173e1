#pragma once
// A database connection: target server and catalogue, open/close, transactions and a cache of
// prepared statements (a statement text is prepared once per connection and reused).

#include "AlvoPG.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

class IServidorBD;
class TConexaoPG;

// The named values of one statement: a hash, or the short list a call writes in braces
// ({{u"id"_s, 7}, {u"nome"_s, nome}}), read where it stands instead of being copied into a hash. Only
// for passing to a call: it refers to the caller's values. A name matches without regard to case,
// with or without ':'.
class TValoresSQL {
public:
    using Par = std::pair<QString, QVariant>;
    TValoresSQL() = default;
    TValoresSQL(const QVariantHash &hash) : m_hash(&hash) {}
    TValoresSQL(std::initializer_list<Par> lista) : m_lista(lista) {}
    // The value of `nome` (in lower case); null when absent.
    const QVariant *valor(const QString &nome) const;
    // Calls f(name, value) for every value given.
    template <class F> void paraCada(F &&f) const {
        if (m_hash)
            for (auto it = m_hash->cbegin(); it != m_hash->cend(); ++it)
                f(it.key(), it.value());
        for (const Par &p : m_lista)
            f(p.first, p.second);
    }

private:
    const QVariantHash *m_hash = nullptr;
    std::initializer_list<Par> m_lista;
};
struct sqlite3;
struct sqlite3_stmt;

class TConexaoBD : public QObject {
    Q_OBJECT
public:
    explicit TConexaoBD(IServidorBD *servidorBD, QObject *parent = nullptr);
    ~TConexaoBD() override;
    TConexaoBD(const TConexaoBD &) = delete;
    TConexaoBD &operator=(const TConexaoBD &) = delete;

    // Target: the server (for the embedded stand-in, the folder of the database files) and catalogue.
    void setServidor(const QString &s) { m_servidor = s; }
    const QString &Servidor() const { return m_servidor; }
    void setDatabase(const QString &d) { m_database = d; }
    const QString &Database() const { return m_database; }
    // The message the last procedure run on this connection gave with its answer (as SQL Server's
    // PRINT): why it refused, or empty.
    const QString &AvisoProcedimento() const { return m_avisoProcedimento; }
    void setAvisoProcedimento(const QString &texto) { m_avisoProcedimento = texto; }
    // Told while a statement waits for a lock another workstation holds: the milliseconds it waited
    // so far, again and again, then -1 once the statement goes on or gives up. Runs inside the
    // statement: it must not touch the database nor open a dialog.
    using TAoEsperar = std::function<void(int)>;
    // The longest a save (a write transaction, or a write outside one) waits for other
    // workstations' locks, all its waits together (PostgreSQL's lock_timeout for one lock too);
    // then it is refused with TextosBD::OutraEstacaoGravando.
    static constexpr int TempoEsperaMs = 15000;
    void setAoEsperar(TAoEsperar f);
    const TAoEsperar &aoEsperar() const { return m_aoEsperar; }
    // Credentials are passed on to a server that has accounts; the embedded stand-in has none.
    void setCredenciais(const QString &usuario, const QString &senha);
    // For a PostgreSQL server: the installation's database of a bare "host[:port]" server text and
    // authority of its certificate.
    void setPadroesPG(const TPadroesPG &padroes) { m_padroesPG = padroes; }
    void setNomeAplicacao(const QString &n) { m_nomeAplicacao = n; }

    void Open();  // throws EOleException
    void Close(); // never throws; rolls an open transaction back
    bool Connected() const;

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return m_emTransacao; }
    // The connection went away after the last commit was sent (a server only): whether it took place
    // cannot be known. Cleared by the next BeginTrans or Open.
    bool ConfirmacaoIncerta() const { return m_confirmacaoIncerta; }

    // Runs a statement that returns no rows; returns the rows it affected. Throws EOleException.
    int Executar(const QString &sql, const TValoresSQL &parametros = {});
    // Runs an undo statement (ROLLBACK, ROLLBACK TO) after an error; a second error would add nothing
    // to the first, so it is not raised.
    void Desfaz(const QString &sql) noexcept;

    IServidorBD *servidorBD() const { return m_servidorBD; }
    // The open connection goes to a PostgreSQL server (see DialetoSQL for what differs).
    bool postgresql() const { return m_pg != nullptr; }
    // Key of the row the last statement run through Executar inserted.
    qint64 ultimoId() const;

    // Runs a statement with its parameters; when `colunas` and `linhas` are given, the result rows are
    // copied into them. Returns the rows a write changed. Throws EOleException.
    int executa(const QString &sql, const TValoresSQL &parametros, QStringList *colunas,
                QVector<QVector<QVariant>> *linhas);
    void verificaAberta() const;
    QSqlDatabase &db() { return m_db; }
    // True when no transaction of any kind is open on the handle.
    bool semTransacao() const;

signals:
    void conectada();
    void desconectada();

private:
    // A statement prepared once on the database handle and reused.
    struct Preparada {
        sqlite3_stmt *stmt = nullptr;
        QStringList nomes; // lower-case name of each placeholder, in order
    };
    Preparada &preparada(const QString &sql);
    // The statement last run and its text, held so that its address stays its own: a procedure runs the
    // same text call after call, found again without hashing it.
    QString m_ultimoTexto;
    Preparada m_ultima;
    void finalizaPreparadas();
    // Raises the error of the last failed call on the handle, naming the damaged file when SQLite
    // reports damage.
    [[noreturn]] void lancaErro(const QString *sql = nullptr, const TValoresSQL *parametros = nullptr);
    // A unique or foreign key refused `sql`: the reason in Portuguese, naming the value where the
    // statement's parameters give it; empty for any other error.
    QString motivoRestricao(const QString &texto, const QString &sql, const TValoresSQL &parametros);
    // The file of the first attached database that fails a quick check (empty: none found).
    QString arquivoDanificado();

    IServidorBD *m_servidorBD;
    QString m_nomeConexao;
    QString m_servidor;
    QString m_database;
    QString m_avisoProcedimento;
    QString m_usuario;
    QString m_senha;
    TPadroesPG m_padroesPG;
    QString m_nomeAplicacao;
    QSqlDatabase m_db;
    sqlite3 *m_h = nullptr;
    TAoEsperar m_aoEsperar;
    // The embedded server's busy handler: a statement inside a transaction (a write's, or its commit)
    // waits while the save's waits stay within the time-out, telling m_aoEsperar; a read outside one
    // and a write's BEGIN do not wait there (m_semEspera: executa runs them again with their locks
    // released).
    static int ocupado(void *conexao, int vezes);
    QElapsedTimer m_espera;   // the current wait for one lock
    qint64 m_esperaNesta = 0; // how long it has lasted at the handler's last call
    bool m_emEspera = false;
    // The milliseconds the current save has waited in the waits before this one.
    qint64 m_esperaGasta = 0;
    bool m_esperando = false;
    bool m_semEspera = false;
    // Before a statement: one run outside a transaction starts a new save.
    void antesDoPasso();
    // After a statement, or before another lock's wait: adds the wait to the save's, and tells
    // m_aoEsperar that the statement's wait is over.
    void fechaEspera();
    void fimDaEspera();
    bool m_emTransacao = false;
    // The connection went away inside a transaction: the caller still has to roll back, and a
    // commit must fail rather than go on in a new connection.
    bool m_transacaoPerdida = false;
    bool m_confirmacaoIncerta = false;
    friend class TEscritaAtomica;
    int m_savepoints = 0;
    // The statements of the savepoint at each nesting depth, written and prepared once: every
    // procedure call opens and releases one.
    struct NivelSavepoint {
        QString abre, confirma, desfaz;
        sqlite3_stmt *stAbre = nullptr, *stConfirma = nullptr;
    };
    QVector<NivelSavepoint> m_niveis;
    NivelSavepoint &nivelSavepoint(int nivel);
    // A statement without parameters or rows, its prepared form kept in `st`.
    void executaControle(const QString &sql, sqlite3_stmt *&st);
    qint64 m_ultimoId = 0;
    QHash<QString, Preparada> m_cache;
    // Set when the server text names a PostgreSQL server; every statement then goes through it.
    std::unique_ptr<TConexaoPG> m_pg;
};

// One atomic unit of writes on a connection: a savepoint inside the caller's transaction, else a
// transaction of its own begun IMMEDIATE, so that it waits for the write lock (busy time-out)
// instead of failing at once when it reads before it writes. Undone unless confirmed.
class TEscritaAtomica {
public:
    explicit TEscritaAtomica(TConexaoBD &conexao);
    ~TEscritaAtomica();
    TEscritaAtomica(const TEscritaAtomica &) = delete;
    TEscritaAtomica &operator=(const TEscritaAtomica &) = delete;
    void confirma();

private:
    TConexaoBD &m_conexao;
    int m_nivel = 0; // the savepoint's depth; 0: a transaction of its own
    bool m_aberta = false;
};

namespace DadosSQL {
// Rewrites ":nome" placeholders as "?"; literals, quoted identifiers and comments are left alone.
// Returns the name of each placeholder in order (a name used twice appears twice).
// With `numerados`, as "$1", "$2"... instead, one number (and one name) for each distinct name.
QString posicional(const QString &sql, QStringList &nomes, bool numerados = false);
// Binds one value, converting dates and money to the stored text forms.
QVariant paraBanco(const QVariant &v);
// Refuses a text that holds a NUL character, before anything runs: PostgreSQL would keep only what
// comes before it and the embedded server all of it. `nome` names the value in the message.
void confereTexto(const QString &nome, const QVariant &valor);
// Refuses an amount (Dinheiro, a number or a text in reais) beyond Dinheiro::MaximoCentavos either
// way, before anything runs: no column or report holds more. `nome` names the value in the message.
void confereDinheiro(const QString &nome, const QVariant &valor);
// The refusal of an amount past the largest accepted; `doValor` names it after "O valor" ("de
// @vlPagamento"). An invoice is named as the clerk knows it: "da fatura 06/2025 (parcela 2/2) do
// contrato 68".
QString textoAcimaDoMaximo(const QString &doValor);
QString textoFaturaAcimaDoMaximo(const QString &referencia, const QString &parcela, qint64 idContrato);
// Raises the provider error for a failed statement, worded as SQL Server words it.
[[noreturn]] void lancaErroTexto(const QString &textoSqlite);
// The SQL Server wording of a SQLite error text; for the conditions a user or an administrator
// can act on (a full disk, a read-only or damaged file, a search too complex), a text in Portuguese
// saying what to do, with `paraOUsuario` set.
QString traduzErro(const QString &textoSqlite, bool *conexaoPerdida = nullptr, bool *paraOUsuario = nullptr);
} // namespace DadosSQL

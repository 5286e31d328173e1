#pragma once
// A database connection: target server and catalogue, open/close, transactions and a cache of
// prepared statements (a statement text is prepared once per connection and reused).

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

class IServidorBD;
class TConexaoPG;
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
    // Credentials are passed on to a server that has accounts; the embedded stand-in has none.
    void setCredenciais(const QString &usuario, const QString &senha);
    void setNomeAplicacao(const QString &n) { m_nomeAplicacao = n; }

    void Open();  // throws EOleException
    void Close(); // never throws; rolls an open transaction back
    bool Connected() const;

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return m_emTransacao; }

    // Runs a statement that returns no rows; returns the rows it affected. Throws EOleException.
    int Executar(const QString &sql, const QVariantHash &parametros = {});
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
    int executa(const QString &sql, const QVariantHash &parametros, QStringList *colunas,
                QVector<QVector<QVariant>> *linhas);
    void verificaAberta() const;
    QSqlDatabase &db() { return m_db; }
    // Savepoint names by nesting depth, so their statements are prepared once and reused.
    QString entraSavepoint() { return u"vzsp%1"_s.arg(++m_savepoints); }
    void saiSavepoint() { --m_savepoints; }
    // SAVEPOINT / RELEASE of the savepoint `nome` (from entraSavepoint), cached.
    void abreSavepoint(const QString &nome);
    void liberaSavepoint(const QString &nome);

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
    void finalizaPreparadas();

    IServidorBD *m_servidorBD;
    QString m_nomeConexao;
    QString m_servidor;
    QString m_database;
    QString m_usuario;
    QString m_senha;
    QString m_nomeAplicacao;
    QSqlDatabase m_db;
    sqlite3 *m_h = nullptr;
    bool m_emTransacao = false;
    // The connection went away inside a transaction: the caller still has to roll back, and a
    // commit must fail rather than go on in a new connection.
    bool m_transacaoPerdida = false;
    int m_savepoints = 0;
    QHash<QString, std::pair<QString, QString>> m_textoSavepoint;
    qint64 m_ultimoId = 0;
    QHash<QString, Preparada> m_cache;
    // Set when the server text names a PostgreSQL server; every statement then goes through it.
    std::unique_ptr<TConexaoPG> m_pg;
};

namespace DadosSQL {
// Rewrites ":nome" placeholders as "?"; literals, quoted identifiers and comments are left alone.
// Returns the name of each placeholder in order (a name used twice appears twice).
// With `numerados`, as "$1", "$2"... instead, one number (and one name) for each distinct name.
QString posicional(const QString &sql, QStringList &nomes, bool numerados = false);
// Binds one value, converting dates and money to the stored text forms.
QVariant paraBanco(const QVariant &v);
// Raises the provider error for a failed statement, worded as SQL Server words it.
[[noreturn]] void lancaErroTexto(const QString &textoSqlite);
// The SQL Server wording of a SQLite error text.
QString traduzErro(const QString &textoSqlite, bool *conexaoPerdida = nullptr);
} // namespace DadosSQL

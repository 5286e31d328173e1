#pragma once
// The embedded database server: a folder with one SQLite file per database (dbVarzelonte.db,
// dbCorporativo.db, dbFolha.db) plus an empty dbMaster.db that every connection opens as its main
// file, so that a transaction touching several databases commits atomically. A connection
// attaches its current catalogue first (unqualified names resolve there) and the other two after
// it, under their own names. The server also owns its clock (GETDATE) and its stored procedures.

#include "ServidorBD.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

// Files created by one operation, removed again unless it confirms them.
class TArquivosCriados {
public:
    TArquivosCriados() = default;
    ~TArquivosCriados() { desfaz(); }
    TArquivosCriados(const TArquivosCriados &) = delete;
    TArquivosCriados &operator=(const TArquivosCriados &) = delete;
    void adiciona(const QString &caminho) { m_arquivos << caminho; }
    void confirma() { m_arquivos.clear(); }
    void desfaz();

private:
    QStringList m_arquivos;
};

class TServidorLocal : public IServidorBD {
public:
    TServidorLocal();
    ~TServidorLocal() override;

    static const QStringList &Bancos(); // "dbVarzelonte", "dbCorporativo", "dbFolha"
    // Page cache of each database of a connection, in KiB when negative (PRAGMA cache_size).
    static constexpr int TamanhoCache = -65536;

    QSqlDatabase abrir(const QString &nomeConexao, const QString &servidor, const QString &catalogo) override;
    const TDefProcedimento *procedimento(const QString &nome) const override;
    void registra(TDefProcedimento def);

    // The server's clock. Free-running by default; tests fix it.
    QDateTime agora() const;
    void fixaRelogio(const QDateTime &dh) { m_relogioFixo = dh; }
    QDateTime relogioFixo() const override { return m_relogioFixo; }
    void liberaRelogio() { m_relogioFixo = QDateTime(); }

    // The four file names of a server folder, dbMaster.db last.
    static QStringList Arquivos();
    // Which of them are in the folder (readable or not).
    static QStringList presentes(const QString &pasta);
    // Why a database file cannot serve ("dbFolha.db: arquivo truncado"), from its header; empty when
    // it looks sound.
    static QString problemaArquivo(const QString &caminho);
    // Creates the databases of a server folder (made when missing) from the schema. Throws Exception
    // when the folder holds any of the files or one cannot be created; on failure only the files it
    // created are removed.
    static void criaBancos(const QString &pasta);
    // True when the folder holds all the database files.
    static bool existe(const QString &pasta);
    // Runs a script (several statements) on one database of a server folder, outside any connection
    // of the program: for demo data and test fixtures.
    static void executaScript(const QString &pasta, const QString &banco, const QString &sql);

    // The scripts of one database under a resource folder ("schema" or "demo"): <db>.sql, then
    // <db>/*.sql in name order, joined.
    static QString scripts(const QString &pasta, const QString &banco);

private:
    QHash<QString, TDefProcedimento> m_procs;
    QDateTime m_relogioFixo;
};

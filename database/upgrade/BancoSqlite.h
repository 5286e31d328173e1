#pragma once
// The embedded server as the upgrade sees it: the three files on one SQLite handle, so that they
// commit together. dbVarzelonte.db is the main file, a real file beside the others: SQLite then
// commits a transaction that wrote several attached files through a super-journal, all of them or
// none. A step of dbVarzelonte runs with its names unqualified; a step of another database names its
// objects with the database's name (dbCorporativo.tabela).

#include "Atualizacao.h"
#include "Formas.h"

#include <QElapsedTimer>

struct sqlite3;

namespace Esquema {

class EFalhaSqlite : public EFalhaServidor {
public:
    EFalhaSqlite(const QString &texto, int codigo) : EFalhaServidor(texto), m_codigo(codigo) {}
    int codigo() const { return m_codigo; } // SQLite's extended code

private:
    int m_codigo;
};

QString arquivoDe(const QString &pasta, const QString &banco);
// "o arquivo dbCorporativo.db está em uso por outro programa (sqlite3, processo 4321)", from the
// locks other programs hold on the files (/proc/locks).
QString descreveUso(const QString &pasta);

class TBancoSqlite : public IBanco {
public:
    // Throws EFalhaSqlite when a file cannot be opened. A lock another program holds is awaited up to
    // the progress's limit, the administrator told at once.
    TBancoSqlite(const QString &pasta, IProgresso *progresso);
    ~TBancoSqlite() override;
    TBancoSqlite(const TBancoSqlite &) = delete;
    TBancoSqlite &operator=(const TBancoSqlite &) = delete;

    // The name the handle gives a database: "main" for dbVarzelonte.
    static QString esquema(const QString &banco);

    bool postgresql() const override { return false; }
    void executa(const QString &sql, const QStringList &valores = {}) override;
    QList<QStringList> linhas(const QString &sql) override { return linhas(sql, {}); }
    QList<QStringList> linhas(const QString &sql, const QStringList &valores);
    // Every statement of `sql` in turn.
    void executaTodos(const QString &sql);

    // Each database's user_version, or what its shape tells.
    TVersoes versoes();
    // The rows of every table, counted when a step names it.
    TLinhas linhasDasTabelas();

private:
    bool existe(const QString &banco, const TMarca &m);
    QString erro() const;
    int codigo() const;
    [[noreturn]] void falha();
    void continua();
    static int trabalhando(void *p);
    static int ocupado(void *p, int vezes);
    int espera(int vezes);
    void fimDeEspera();

    QString m_pasta;
    IProgresso *m_progresso;
    sqlite3 *m_db = nullptr;
    QElapsedTimer m_continua;
    QElapsedTimer m_espera;
    bool m_avisado = false;
};

} // namespace Esquema

#pragma once
// Databases in the first shape the program created (schema version 1), on either server, built from
// the version-1 schema files kept under tests/database/fixtures/versao1 (the schema and the demo
// rows as they were, plus rows for the tables the demo left empty), optionally with rows that a
// later unique key refuses (fixtures/versao1/conflitos/<nome>.sql, run on dbVarzelonte).

#include "AmbientePG.h"
#include "Erros.h"
#include "Formatacao.h"
#include "FuncoesSQL.h"
#include "ServidorLocal.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace BancoVersao1 {

inline QString base() {
    const QString fonte = qEnvironmentVariable("VZ_SOURCE_DIR");
    if (fonte.isEmpty())
        throw Exception(u"VZ_SOURCE_DIR não está definido: rode os testes pelo ctest."_s);
    return fonte + u"/tests/database/fixtures/versao1/"_s;
}

inline QString le(const QString &caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(u"Arquivo de teste ausente: "_s + caminho);
    return QString::fromUtf8(f.readAll());
}

// <pasta>/<db>.sql, then <pasta>/<db>/*.sql in name order; a file of the same name under
// `substituta` takes the place of its namesake (PostgreSQL's demo rows).
inline QString scripts(const QString &pasta, const QString &banco, const QString &substituta = {}) {
    const auto arquivo = [&](const QString &relativo) {
        const QString proprio = base() + substituta + u"/"_s + relativo;
        return !substituta.isEmpty() && QFile::exists(proprio) ? proprio : base() + pasta + u"/"_s + relativo;
    };
    QString sql;
    if (QFile::exists(arquivo(banco + u".sql"_s)))
        sql = le(arquivo(banco + u".sql"_s));
    for (const QString &f :
         QDir(base() + pasta + u"/"_s + banco).entryList({u"*.sql"_s}, QDir::Files, QDir::Name))
        sql += u";\n"_s + le(arquivo(banco + u"/"_s + f));
    return sql;
}

// The rows: the demo's, the extra ones, and the conflicts asked for.
inline QString linhas(const QString &banco, bool postgresql, const QStringList &conflitos) {
    QString sql = scripts(u"demo"_s, banco, postgresql ? u"postgresql/demo"_s : QString());
    if (QFile::exists(base() + u"linhas/"_s + banco + u".sql"_s))
        sql += u";\n"_s + le(base() + u"linhas/"_s + banco + u".sql"_s);
    if (banco == u"dbVarzelonte"_s)
        for (const QString &c : conflitos)
            sql += u";\n"_s + le(base() + u"conflitos/"_s + c + u".sql"_s);
    sql.replace(u"{{HASH_SENHA_DEMO}}"_s, Formatacao::hashSenha(u"senha123"_s));
    return sql;
}

// An embedded server's folder in version 1: dbMaster.db with user_version 1, the three databases
// without a recorded version, as that program made them.
inline void criaEmbutido(const QString &pasta, const QStringList &conflitos = {}) {
    QDir().mkpath(pasta);
    const auto executa = [&](const QString &arquivo, const QString &sql) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2((pasta + u"/"_s + arquivo).toUtf8().constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            throw Exception(u"Não foi possível criar "_s + arquivo);
        }
        FuncoesSQL::registra(db, nullptr);
        char *erro = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &erro);
        const QString msg = QString::fromUtf8(erro ? erro : "");
        sqlite3_free(erro);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            throw Exception(arquivo + u": "_s + msg);
    };
    executa(u"dbMaster.db"_s, u"PRAGMA journal_mode = DELETE; PRAGMA user_version = 1"_s);
    for (const QString &b : TServidorLocal::Bancos())
        executa(b + u".db"_s,
                u"PRAGMA journal_mode = DELETE; BEGIN;"_s + scripts(u"schema"_s, b) + u";COMMIT;"_s);
    for (const QString &b : TServidorLocal::Bancos())
        TServidorLocal::executaScript(pasta, b, linhas(b, false, conflitos));
}

// The same in the (empty) database of `pg`.
inline void criaPG(const TAmbientePG &pg, const QStringList &conflitos = {}) {
    pg.executa(pg.banco(),
               u"CREATE SCHEMA dbVarzelonte; CREATE SCHEMA dbCorporativo; CREATE SCHEMA dbFolha"_s);
    for (const QString &b : TServidorLocal::Bancos())
        pg.script(b, scripts(u"postgresql/schema"_s, b));
    pg.script(u"dbVarzelonte"_s, scripts(u"postgresql/schema"_s, u"conexao"_s));
    for (const QString &b : TServidorLocal::Bancos())
        pg.script(b, linhas(b, true, conflitos));
}

} // namespace BancoVersao1

#include "Esquema.h"

#include "FuncoesSQL.h"
#include "ServidorLocal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

static void inicializaRecursosEsquema() {
    Q_INIT_RESOURCE(scripts);
}

namespace Esquema {

namespace {

QString le(const QString &nome) {
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(u"Recurso ausente: %1"_s.arg(nome));
    return QString::fromUtf8(f.readAll());
}

EOleException paraOUsuario(const QString &texto) {
    EOleException e(texto);
    e.setParaOUsuario(true);
    return e;
}

QString descreveVersoes(const QMap<QString, int> &de, int para) {
    QStringList l;
    for (auto it = de.cbegin(); it != de.cend(); ++it)
        if (it.value() < para)
            l << u"%1 (versão %2)"_s.arg(it.key()).arg(it.value());
    return u"Atualizando o banco de dados para a versão %1 do esquema: %2. Não feche o programa; "
           "se a atualização for interrompida, nada muda e ela é refeita na próxima vez."_s.arg(para)
               .arg(l.join(u", "_s));
}

void recusaMaisNovos(const QMap<QString, int> &v) {
    const int programa = versaoDoPrograma();
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        if (it.value() > programa)
            throw paraOUsuario(
                u"O banco de dados %1 está na versão %2 do esquema, mais nova que a versão %3 que este "
                "programa conhece: ele foi atualizado por um programa mais novo. Atualize o programa nesta "
                "estação antes de usá-lo; nada foi alterado."_s.arg(it.key())
                    .arg(it.value())
                    .arg(programa));
}

QString mensagemConflitos(int passo, const QString &banco, const QStringList &conflitos) {
    return u"O banco de dados não foi atualizado para a versão %1 do esquema: há registros de %2 que as "
           "novas regras de unicidade recusam. Nada foi alterado nem excluído.\n\n- %3\n\nCorrija esses "
           "registros (com a versão anterior do programa, ou com o suporte) e abra o programa de novo."_s
               .arg(passo)
               .arg(banco, conflitos.join(u"\n- "_s));
}

// A database without a recorded version is in the first shape, unless it already has the login key:
// the program created that shape (version 2) before versions were recorded.

// ---- The embedded server: each database file on its own handle.

class TArquivoSqlite : public IBanco {
public:
    explicit TArquivoSqlite(const QString &caminho) {
        if (sqlite3_open_v2(caminho.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw Exception(u"Não foi possível abrir %1: %2"_s.arg(caminho, msg));
        }
        sqlite3_busy_timeout(m_db, 15000);
        FuncoesSQL::registra(m_db, nullptr);
    }
    ~TArquivoSqlite() override { sqlite3_close(m_db); }
    TArquivoSqlite(const TArquivoSqlite &) = delete;
    TArquivoSqlite &operator=(const TArquivoSqlite &) = delete;

    bool postgresql() const override { return false; }

    void executa(const QString &sql, const QStringList &valores = {}) override {
        if (valores.isEmpty()) {
            executaAvancando(sql, {});
            return;
        }
        linhasComValores(sql, valores);
    }
    QList<QStringList> linhas(const QString &sql) override { return linhasComValores(sql, {}); }

    // Every statement of `sql` in turn, telling how many bytes of it are done.
    void executaAvancando(const QString &sql, const std::function<void(qsizetype)> &avanca) {
        const QByteArray texto = sql.toUtf8();
        const char *resto = texto.constData();
        while (resto && *resto) {
            sqlite3_stmt *st = nullptr;
            const char *seguinte = nullptr;
            if (sqlite3_prepare_v2(m_db, resto, -1, &st, &seguinte) != SQLITE_OK)
                throw Exception(erro());
            std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> dono(st, &sqlite3_finalize);
            resto = seguinte;
            if (!st)
                continue; // blanks or a comment
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE)
                throw Exception(erro());
            if (avanca)
                avanca(resto - texto.constData());
        }
    }
    int versao() {
        const int v = linhas(u"PRAGMA user_version"_s).value(0).value(0).toInt();
        if (v >= 1)
            return v;
        return linhas(
                   u"SELECT COUNT(*) FROM pragma_table_info('usuario') WHERE lower(name) = 'cdloginchave'"_s)
                           .value(0)
                           .value(0)
                           .toInt() > 0
                   ? 2
                   : 1;
    }

private:
    QString erro() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    QList<QStringList> linhasComValores(const QString &sql, const QStringList &valores) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw Exception(erro());
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> dono(st, &sqlite3_finalize);
        QList<QByteArray> textos;
        for (const QString &v : valores)
            textos << v.toUtf8();
        for (int i = 0; i < textos.size(); ++i)
            sqlite3_bind_text(st, i + 1, textos.at(i).constData(), int(textos.at(i).size()), SQLITE_STATIC);
        QList<QStringList> r;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList l;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                l << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            r << l;
        }
        if (rc != SQLITE_DONE)
            throw Exception(erro());
        return r;
    }

    sqlite3 *m_db = nullptr;
};

QString arquivoDe(const QString &pasta, const QString &banco) {
    return pasta + QLatin1Char('/') + banco + u".db"_s;
}

// The databases of a folder that can be opened, or none (the connection then says why not).
bool embutidoUtilizavel(const QString &pasta) {
    if (!TServidorLocal::existe(pasta))
        return false;
    for (const QString &a : TServidorLocal::Arquivos())
        if (!TServidorLocal::problemaArquivo(pasta + QLatin1Char('/') + a).isEmpty())
            return false;
    return true;
}

QMap<QString, int> versoesEmbutido(const QString &pasta) {
    QMap<QString, int> v;
    if (!embutidoUtilizavel(pasta))
        return v;
    for (const QString &b : TServidorLocal::Bancos()) {
        TArquivoSqlite a(arquivoDe(pasta, b));
        v[b] = a.versao();
    }
    return v;
}

bool atualizaEmbutido(const QString &pasta, IProgresso *progresso) {
    if (!embutidoUtilizavel(pasta))
        return false;
    const int programa = versaoDoPrograma();
    QMap<QString, int> versoes = versoesEmbutido(pasta);
    recusaMaisNovos(versoes);
    bool atual = true;
    for (int v : std::as_const(versoes))
        atual = atual && v == programa;
    if (atual)
        return false;

    // One handle per file, each database's steps run against it alone. Every write lock is taken
    // first, every step runs, and only then is each file committed: a failure anywhere leaves all of
    // them as they were.
    std::vector<std::unique_ptr<TArquivoSqlite>> arquivos;
    for (const QString &b : TServidorLocal::Bancos()) {
        arquivos.push_back(std::make_unique<TArquivoSqlite>(arquivoDe(pasta, b)));
        // Off for the steps (a step may rebuild a table); checked below before the commit. The
        // pragma cannot change inside a transaction.
        arquivos.back()->executa(u"PRAGMA foreign_keys = OFF; PRAGMA journal_mode = DELETE; "
                                 "PRAGMA synchronous = FULL"_s);
    }
    int abertas = 0, confirmadas = 0;
    auto desfaz = [&] {
        for (int i = confirmadas; i < abertas; ++i) {
            try {
                arquivos[i]->executa(u"ROLLBACK"_s);
            } catch (const Exception &) {
                // A file whose transaction ended with its error has nothing left to undo.
            }
        }
    };
    try {
        for (auto &a : arquivos) {
            try {
                a->executa(u"BEGIN IMMEDIATE"_s);
            } catch (const Exception &) {
                throw paraOUsuario(
                    u"O banco de dados precisa ser atualizado, mas outra estação o está usando. "
                    "Feche o programa nas outras estações e abra-o de novo; nada foi alterado."_s);
            }
            ++abertas;
        }
        // Another workstation may have upgraded while this one waited for the locks.
        for (int i = 0; i < TServidorLocal::Bancos().size(); ++i)
            versoes[TServidorLocal::Bancos().at(i)] = arquivos[i]->versao();
        recusaMaisNovos(versoes);
        atual = true;
        for (int v : std::as_const(versoes))
            atual = atual && v == programa;
        if (atual) {
            desfaz();
            return false;
        }
        if (progresso)
            progresso->informa(descreveVersoes(versoes, programa));
        qsizetype total = 0, feito = 0;
        for (const QString &b : TServidorLocal::Bancos())
            for (const TPasso &p : passos(false, b))
                if (p.numero > versoes[b])
                    total += p.sql.toUtf8().size();
        for (int i = 0; i < TServidorLocal::Bancos().size(); ++i) {
            const QString &b = TServidorLocal::Bancos().at(i);
            TArquivoSqlite &a = *arquivos[i];
            for (const TPasso &p : passos(false, b)) {
                if (p.numero <= versoes[b])
                    continue;
                const TGancho *g = gancho(p.numero, b);
                if (g && g->antes) {
                    const QStringList conflitos = g->antes(a);
                    if (!conflitos.isEmpty())
                        throw paraOUsuario(mensagemConflitos(p.numero, b, conflitos));
                }
                try {
                    const qsizetype inicio = feito;
                    a.executaAvancando(p.sql, [&](qsizetype n) {
                        feito = inicio + n;
                        if (progresso)
                            progresso->avanca(int(feito * 1000 / qMax<qsizetype>(total, 1)), 1000);
                    });
                    feito = inicio + p.sql.toUtf8().size();
                    if (progresso)
                        progresso->avanca(int(feito * 1000 / qMax<qsizetype>(total, 1)), 1000);
                } catch (const Exception &e) {
                    throw paraOUsuario(u"A atualização do banco de dados %1 falhou na etapa %2: %3. Nada foi "
                                       "alterado."_s.arg(b, p.nome, e.Message()));
                }
                if (g && g->depois)
                    g->depois(a);
            }
            const QList<QStringList> orfas = a.linhas(u"PRAGMA foreign_key_check"_s);
            if (!orfas.isEmpty()) {
                QStringList l;
                for (const QStringList &o : orfas)
                    l << u"%1 (linha %2) → %3"_s.arg(o.value(0), o.value(1), o.value(2));
                throw paraOUsuario(u"A atualização do banco de dados %1 deixaria referências sem o registro "
                                   "referido: %2. Nada foi alterado."_s.arg(b, l.join(u"; "_s)));
            }
            a.executa(u"PRAGMA user_version = %1"_s.arg(programa));
        }
        if (progresso)
            progresso->informa(GravandoAtualizacao);
        for (auto &a : arquivos) {
            a->executa(u"COMMIT"_s);
            ++confirmadas;
        }
    } catch (...) {
        desfaz();
        throw;
    }
    return true;
}

// ---- PostgreSQL: the three schemas of one database, in one transaction.

class TBancoPG : public IBanco {
public:
    explicit TBancoPG(PGconn *c) : m_c(c) {}
    bool postgresql() const override { return true; }
    void executa(const QString &sql, const QStringList &valores = {}) override { resultado(sql, valores); }
    QList<QStringList> linhas(const QString &sql) override {
        const auto r = resultado(sql, {});
        QList<QStringList> l;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            QStringList x;
            for (int c = 0; c < PQnfields(r.get()); ++c)
                x << QString::fromUtf8(PQgetvalue(r.get(), i, c));
            l << x;
        }
        return l;
    }
    // The SQLSTATE of the last failure.
    const QString &estado() const { return m_estado; }

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> resultado(const QString &sql, const QStringList &valores) {
        std::unique_ptr<PGresult, decltype(&PQclear)> r(nullptr, &PQclear);
        if (valores.isEmpty()) {
            r.reset(PQexec(m_c, sql.toUtf8().constData()));
        } else {
            QList<QByteArray> textos;
            QVector<const char *> ponteiros;
            for (const QString &v : valores)
                textos << v.toUtf8();
            for (const QByteArray &t : std::as_const(textos))
                ponteiros << t.constData();
            r.reset(PQexecParams(m_c, sql.toUtf8().constData(), int(ponteiros.size()), nullptr,
                                 ponteiros.constData(), nullptr, nullptr, 0));
        }
        const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        // A step whose whole work is its C++ has a file of comments only.
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
            m_estado = r ? QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)) : QString();
            throw Exception(QString::fromUtf8(PQerrorMessage(m_c)).trimmed());
        }
        return r;
    }

    PGconn *m_c;
    QString m_estado;
};

using ConexaoPG = std::unique_ptr<PGconn, decltype(&PQfinish)>;

ConexaoPG conectaPG(const TAlvoPG &alvo, const QString &usuario, const QString &senha) {
    const TAlvoPG::Parametros p = alvo.parametros(usuario, senha, u"varzelonte-atualizacao"_s);
    ConexaoPG c(PQconnectdbParams(p.chavesC.constData(), p.valoresC.constData(), 0), &PQfinish);
    if (c && PQstatus(c.get()) == CONNECTION_OK)
        PQsetNoticeProcessor(
            c.get(), [](void *, const char *) {}, nullptr);
    return c;
}

// The versions of the schemas present; an absent comment is version 1.
QMap<QString, int> versoesPG(IBanco &pg) {
    QMap<QString, int> v;
    static const QRegularExpression numero(u"versão (\\d+) do esquema"_s);
    for (const QStringList &l :
         pg.linhas(u"SELECT nspname, coalesce(obj_description(oid, 'pg_namespace'), '') FROM pg_namespace "
                   "WHERE nspname IN ('dbvarzelonte', 'dbcorporativo', 'dbfolha')"_s)) {
        const auto m = numero.match(l.value(1));
        for (const QString &b : TServidorLocal::Bancos())
            if (b.toLower() == l.value(0))
                v[b] = m.hasMatch() ? m.captured(1).toInt() : 1;
    }
    if (v.contains(u"dbVarzelonte"_s) && v[u"dbVarzelonte"_s] == 1 &&
        pg.linhas(
              u"SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = 'dbvarzelonte' "
              "AND table_name = 'usuario' AND column_name = 'cdloginchave' AND NOT EXISTS (SELECT 1 FROM "
              "pg_namespace WHERE nspname = 'dbvarzelonte' AND obj_description(oid, 'pg_namespace') IS NOT NULL)"_s)
                .value(0)
                .value(0)
                .toInt() > 0)
        v[u"dbVarzelonte"_s] = 2;
    return v;
}

QString caminhoPG(const QString &banco) {
    QStringList c{banco};
    for (const QString &b : TServidorLocal::Bancos())
        if (b != banco)
            c << b;
    return c.join(u", "_s);
}

bool atualizaPG(const TAlvoPG &alvo, const QString &usuario, const QString &senha, IProgresso *progresso) {
    ConexaoPG c = conectaPG(alvo, usuario, senha);
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        return false; // the program's own connection reports it
    TBancoPG pg(c.get());
    const int programa = versaoDoPrograma();
    QMap<QString, int> versoes = versoesPG(pg);
    if (versoes.size() != TServidorLocal::Bancos().size())
        return false; // not this program's database: the connection refuses it
    recusaMaisNovos(versoes);
    auto atual = [&] {
        for (int v : std::as_const(versoes))
            if (v != programa)
                return false;
        return true;
    };
    if (atual())
        return false;

    QString etapa;
    try {
        pg.executa(u"BEGIN"_s);
        // Another workstation's DDL waits at most this long for the locks of the program's sessions.
        pg.executa(u"SET LOCAL lock_timeout = '15s'"_s);
        if (pg.linhas(u"SELECT pg_try_advisory_xact_lock(%1)"_s.arg(ChaveTravaPG)).value(0).value(0) !=
            u"t"_s)
            throw paraOUsuario(u"Outra estação está atualizando o banco de dados agora. Aguarde o fim da "
                               "atualização e abra o programa de novo."_s);
        versoes = versoesPG(pg);
        recusaMaisNovos(versoes);
        if (atual()) {
            pg.executa(u"COMMIT"_s);
            return false;
        }
        if (progresso)
            progresso->informa(descreveVersoes(versoes, programa));
        qsizetype total = 0, feito = 0;
        for (const QString &b : TServidorLocal::Bancos())
            for (const TPasso &p : passos(true, b))
                if (p.numero > versoes[b])
                    total += p.sql.toUtf8().size();
        for (const QString &b : TServidorLocal::Bancos()) {
            pg.executa(u"SET LOCAL search_path TO "_s + caminhoPG(b));
            for (const TPasso &p : passos(true, b)) {
                if (p.numero <= versoes[b])
                    continue;
                etapa = b + u" "_s + p.nome;
                const TGancho *g = gancho(p.numero, b);
                if (g && g->antes) {
                    const QStringList conflitos = g->antes(pg);
                    if (!conflitos.isEmpty())
                        throw paraOUsuario(mensagemConflitos(p.numero, b, conflitos));
                }
                pg.executa(p.sql);
                if (g && g->depois)
                    g->depois(pg);
                feito += p.sql.toUtf8().size();
                if (progresso)
                    progresso->avanca(int(feito * 1000 / qMax<qsizetype>(total, 1)), 1000);
            }
        }
        etapa.clear();
        pg.executa(sqlVersaoPG(programa));
        if (progresso)
            progresso->informa(GravandoAtualizacao);
        pg.executa(u"COMMIT"_s);
    } catch (const EOleException &) {
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), "ROLLBACK"), &PQclear);
        throw;
    } catch (const Exception &e) {
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), "ROLLBACK"), &PQclear);
        if (pg.estado() == u"42501"_s)
            throw paraOUsuario(
                u"A conta do banco de dados desta estação não pode alterar o esquema, e o banco "
                "precisa ser atualizado para a versão %1. O administrador o atualiza com "
                "varzelonte-pg --atualiza (veja o README); nada foi alterado."_s.arg(programa));
        if (pg.estado() == u"55P03"_s)
            throw paraOUsuario(
                u"O banco de dados não pôde ser atualizado porque outra estação o está usando. "
                "Feche o programa nas outras estações e abra-o de novo; nada foi alterado."_s);
        throw paraOUsuario(u"A atualização do banco de dados falhou%1: %2. Nada foi alterado."_s.arg(
            etapa.isEmpty() ? QString() : u" na etapa "_s + etapa, e.Message()));
    }
    return true;
}

} // namespace

QList<TPasso> passos(bool postgresql, const QString &banco) {
    inicializaRecursosEsquema();
    static const QRegularExpression nome(u"^(\\d{4})_[^/]+\\.sql$"_s);
    const QDir dir((postgresql ? u":/vz/postgresql/upgrade/"_s : u":/vz/upgrade/"_s) + banco);
    QList<TPasso> r;
    for (const QString &f : dir.entryList({u"*.sql"_s}, QDir::Files, QDir::Name)) {
        const auto m = nome.match(f);
        if (!m.hasMatch())
            continue;
        TPasso p{m.captured(1).toInt(), f, le(dir.filePath(f))};
        if (!r.isEmpty() && r.last().numero == p.numero)
            throw Exception(u"Duas etapas de atualização com o número %1 em %2: %3 e %4."_s.arg(p.numero).arg(
                banco, r.last().nome, p.nome));
        r << p;
    }
    return r;
}

int versaoDoPrograma() {
    static const int v = [] {
        int maior = 1;
        for (bool pg : {false, true})
            for (const QString &b : TServidorLocal::Bancos())
                for (const TPasso &p : passos(pg, b))
                    maior = qMax(maior, p.numero);
        return maior;
    }();
    return v;
}

QMap<QString, int> versoes(const QString &servidor, const TPadroesPG &padroes, const QString &usuario,
                           const QString &senha) {
    const auto alvo = TAlvoPG::de(servidor, padroes);
    if (!alvo)
        return versoesEmbutido(servidor);
    ConexaoPG c = conectaPG(*alvo, usuario, senha);
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        throw Exception(u"Não foi possível conectar ao servidor %1:\n%2"_s.arg(
            servidor,
            alvo->motivoFalha(c ? QString::fromUtf8(PQerrorMessage(c.get())) : QString(),
                              c ? QString::fromUtf8(PQuser(c.get())) : usuario, !usuario.isEmpty())));
    TBancoPG pg(c.get());
    return versoesPG(pg);
}

bool atualiza(const QString &servidor, const TPadroesPG &padroes, const QString &usuario,
              const QString &senha, IProgresso *progresso) {
    const auto alvo = TAlvoPG::de(servidor, padroes);
    return alvo ? atualizaPG(*alvo, usuario, senha, progresso) : atualizaEmbutido(servidor, progresso);
}

void gravaVersaoEmbutido(const QString &arquivo, int versao) {
    TArquivoSqlite a(arquivo);
    a.executa(u"PRAGMA user_version = %1"_s.arg(versao));
}

QString sqlVersaoPG(int versao) {
    QString sql;
    for (const QString &b : TServidorLocal::Bancos())
        sql += u"COMMENT ON SCHEMA %1 IS 'Varzelonte: versão %2 do esquema';\n"_s.arg(b).arg(versao);
    return sql;
}

} // namespace Esquema

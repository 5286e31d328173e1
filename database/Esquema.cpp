// The steps as the program carries them, the version they make, and the entry points of the
// upgrade (its driver is upgrade/Atualizacao.cpp).

#include "Esquema.h"

#include "ServidorLocal.h"
#include "upgrade/Atualizacao.h"
#include "upgrade/ServidorEmbutido.h"
#include "upgrade/ServidorPG.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

// Stands outside the namespaces because Q_INIT_RESOURCE declares a function that must be found in
// the global one.
static void inicializaRecursosEsquema() {
    Q_INIT_RESOURCE(scripts);
}

namespace Esquema {

namespace {

// A resource that cannot be opened is an error, never an empty text, which would pass for a step
// with nothing to do.
QString le(const QString &nome) {
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(u"Recurso ausente: %1"_s.arg(nome));
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Goes through the text once, gathering the current statement in `atual`. Quoted stretches are
// copied whole, so a semicolon or a comment mark inside them neither splits nor drops anything;
// one left unclosed runs to the end of the text.
QStringList comandos(const QString &sql, bool postgresql) {
    // Matches $$ and $body$ but not $1, as a tag cannot begin with a digit: a bound parameter goes
    // on as ordinary text.
    static const QRegularExpression dolar(u"\\$([A-Za-z_][A-Za-z0-9_]*)?\\$"_s);
    QStringList r;
    QString atual;
    // Becomes true at the first thing that is no blank, comment or lone semicolon, so that fecha()
    // drops empty statements.
    bool conteudo = false;
    const auto fecha = [&] {
        if (conteudo)
            r << atual.trimmed();
        atual.clear();
        conteudo = false;
    };
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar prox = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == u'-' && prox == u'-') {
            const qsizetype f = sql.indexOf(u'\n', i);
            // Stops at the line break, not after it, so the break still separates the words around
            // the comment.
            i = f < 0 ? n : f;
            continue;
        }
        if (c == u'/' && prox == u'*') {
            const qsizetype f = sql.indexOf(u"*/"_s, i + 2);
            i = f < 0 ? n : f + 2;
            atual += u' ';
            continue;
        }
        if (c == u'\'' || c == u'"') {
            qsizetype f = i + 1;
            // In 'a''b' the search stops at the second quote, sees another right after it, jumps
            // both and ends at the last one, so the whole literal is copied at once.
            for (;;) {
                f = sql.indexOf(c, f);
                if (f < 0 || f + 1 >= n || sql.at(f + 1) != c)
                    break;
                f += 2; // a doubled quote stays inside
            }
            f = f < 0 ? n : f + 1;
            atual += sql.mid(i, f - i);
            conteudo = true;
            i = f;
            continue;
        }
        if (postgresql && c == u'$') {
            const auto m = dolar.match(sql, i, QRegularExpression::NormalMatch,
                                       QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                // The end must be the very tag that opened it, so a $$ inside a $body$ text does
                // not close it.
                const qsizetype f = sql.indexOf(m.captured(0), i + m.capturedLength());
                const qsizetype fim = f < 0 ? n : f + m.capturedLength();
                atual += sql.mid(i, fim - i);
                conteudo = true;
                i = fim;
                continue;
            }
        }
        atual += c;
        ++i;
        if (c == u';') {
            // A trigger's body holds statements of its own: SQLite's tokenizer tells its end.
            if (!postgresql && !sqlite3_complete(atual.toUtf8().constData()))
                continue;
            fecha();
            continue;
        }
        if (!c.isSpace())
            conteudo = true;
    }
    // The last statement may come without its semicolon.
    fecha();
    return r;
}

// Files whose name does not fit the pattern are skipped, and a database without a folder has no
// steps. The four digits make the order of names the order of numbers.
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
        // The list is in order, so two equal numbers are neighbours and a look at the last step is
        // enough.
        if (!r.isEmpty() && r.last().numero == p.numero)
            throw Exception(u"Duas etapas de atualização com o número %1 em %2: %3 e %4."_s.arg(p.numero).arg(
                banco, r.last().nome, p.nome));
        r << p;
    }
    return r;
}

int versaoDoPrograma() {
    // Worked out once, on the first call, from the steps of both servers; with no step at all it
    // stays 1. If reading them throws, the next call tries again.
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
                           const QString &senha, IProgresso *progresso) {
    const auto alvo = TAlvoPG::de(servidor, padroes);
    if (!alvo) {
        if (!embutidoUtilizavel(servidor))
            return {};
        return TBancoSqlite(servidor, progresso).versoes().numeros;
    }
    ConexaoPG c = conectaPG(*alvo, usuario, senha);
    // libpq hands back a connection object even when connecting failed, and the reason is in it:
    // the message is read while `c` still owns it. A null `c` has no text to give.
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        throw Exception(u"Não foi possível conectar ao servidor %1:\n%2"_s.arg(
            servidor,
            alvo->motivoFalha(c ? QString::fromUtf8(PQerrorMessage(c.get())) : QString(),
                              c ? QString::fromUtf8(PQuser(c.get())) : usuario, !usuario.isEmpty())));
    return TBancoPG(c.get(), progresso).versoes().numeros;
}

bool atualiza(const QString &servidor, const TPadroesPG &padroes, const QString &usuario,
              const QString &senha, IProgresso *progresso) {
    const auto alvo = TAlvoPG::de(servidor, padroes);
    // The address alone chooses the server; both kinds then go through the same driver,
    // atualizaServidor.
    if (alvo) {
        TServidorPG pg(*alvo, usuario, senha, progresso);
        return atualizaServidor(pg, progresso);
    }
    TServidorEmbutido embutido(servidor, progresso);
    return atualizaServidor(embutido, progresso);
}

void gravaVersaoEmbutido(const QString &arquivo, int versao) {
    sqlite3 *db = nullptr;
    // Without the create flag a wrong path fails here instead of leaving an empty database behind.
    if (sqlite3_open_v2(arquivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // The message belongs to the handle, which exists even after a failed open: copy it first,
        // then close.
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw Exception(u"Não foi possível abrir %1: %2"_s.arg(arquivo, msg));
    }
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> dono(db, &sqlite3_close);
    sqlite3_busy_timeout(db, IProgresso::EsperaPadraoMs);
    char *erro = nullptr;
    if (sqlite3_exec(db, u"PRAGMA user_version = %1"_s.arg(versao).toUtf8().constData(), nullptr, nullptr,
                     &erro) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(erro ? erro : "");
        sqlite3_free(erro);
        throw Exception(u"Não foi possível gravar a versão de %1: %2"_s.arg(arquivo, msg));
    }
}

// Only builds the text, one statement for each schema; whoever asks for it runs it.
QString sqlVersaoPG(int versao) {
    QString sql;
    for (const QString &b : TServidorLocal::Bancos())
        sql += u"COMMENT ON SCHEMA %1 IS 'Varzelonte: versão %2 do esquema';\n"_s.arg(b).arg(versao);
    return sql;
}

} // namespace Esquema

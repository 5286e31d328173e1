/*
 * Sends SQL over one libpq connection and reads from PostgreSQL's catalogs what the upgrade has to
 * know. Every query goes through resultado, which waits in short spells and drains all the
 * answers; linhas turns the last one into text for versoes, linhasDasTabelas and existe. A
 * schema's version comes from its comment, and failing that leForma works it out by asking existe
 * about one mark after another. Failures leave through falha, which adds the SQLSTATE and whether
 * the connection was lost.
 */
#include "BancoPG.h"

#include "Formas.h"
#include "ServidorLocal.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <poll.h>

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

// Whether libpq's text or the SQLSTATE says that the server ended the connection.
bool conexaoEncerrada(PGconn *c, const QString &estado, const QString &texto) {
    // Class 08 holds the connection exceptions, and the three 57P codes are a shutdown, a crash
    // and a server not yet accepting connections. The texts cover failures that libpq reports
    // itself, which bring no SQLSTATE.
    return (c && PQstatus(c) == CONNECTION_BAD) || estado.startsWith(u"08"_s) || estado == u"57P01"_s ||
           estado == u"57P02"_s || estado == u"57P03"_s ||
           texto.contains(u"server closed the connection"_s) || texto.contains(u"SSL SYSCALL error"_s) ||
           texto.contains(u"terminating connection"_s) || texto.contains(u"no connection to the server"_s) ||
           texto.contains(u"SSL connection has been closed unexpectedly"_s);
}

} // namespace

ConexaoPG conectaPG(const TAlvoPG &alvo, const QString &usuario, const QString &senha) {
    const TAlvoPG::Parametros p = alvo.parametros(usuario, senha, u"varzelonte-atualizacao"_s);
    // The final 0 keeps libpq from expanding a database name as if it were a connection string. A
    // failed connection is returned too, so that the caller can read its error; the pointer is
    // null only when libpq could not allocate one.
    ConexaoPG c(PQconnectdbParams(p.chavesC.constData(), p.valoresC.constData(), 0), &PQfinish);
    if (c && PQstatus(c.get()) == CONNECTION_OK)
        PQsetNoticeProcessor(
            c.get(), [](void *, const char *) {}, nullptr);
    return c;
}

QList<QStringList> TBancoPG::linhas(const QString &sql, const QStringList &valores) {
    // For a text with several statements these are the last one's rows. PQgetvalue gives an empty
    // string for NULL, so the two look alike here.
    const auto r = resultado(sql, valores);
    QList<QStringList> l;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        QStringList x;
        for (int c = 0; c < PQnfields(r.get()); ++c)
            x << QString::fromUtf8(PQgetvalue(r.get(), i, c));
        l << x;
    }
    return l;
}

ResultadoPG TBancoPG::resultado(const QString &sql, const QStringList &valores,
                                const std::function<void(int)> &aoTerminar) {
    const QByteArray texto = sql.toUtf8();
    int enviado;
    if (valores.isEmpty()) {
        // Without values the simple protocol is used, the only one that takes several statements
        // in one text.
        enviado = PQsendQuery(m_c, texto.constData());
    } else {
        // `ponteiros` points into these byte arrays, so they have to live until the send returns.
        QList<QByteArray> textos;
        QVector<const char *> ponteiros;
        for (const QString &v : valores)
            textos << v.toUtf8();
        for (const QByteArray &t : std::as_const(textos))
            ponteiros << t.constData();
        // With no types given, the server infers each parameter's. The closing 0 asks for the
        // results as text, which linhas relies on.
        enviado = PQsendQueryParams(m_c, texto.constData(), int(ponteiros.size()), nullptr,
                                    ponteiros.constData(), nullptr, nullptr, 0);
    }
    if (!enviado)
        falha(QString());
    ResultadoPG ultimo(nullptr, &PQclear);
    QString estadoErro, textoErro;
    bool comErro = false;
    int n = 0;
    QElapsedTimer continua;
    continua.start();
    for (;;) {
        // PQgetResult would block while the answer is incomplete. The poll ends at the latest
        // after its timeout, so continua is called even when the server sends nothing for minutes.
        while (PQisBusy(m_c)) {
            if (m_progresso && continua.elapsed() >= IntervaloContinuaMs) {
                continua.restart();
                m_progresso->continua();
            }
            pollfd p{PQsocket(m_c), POLLIN, 0};
            ::poll(&p, 1, m_progresso ? IntervaloContinuaMs : 1000);
            if (!PQconsumeInput(m_c))
                falha(QString());
        }
        ResultadoPG r(PQgetResult(m_c), &PQclear);
        if (!r)
            break;
        const ExecStatusType st = PQresultStatus(r.get());
        // A step whose whole work is its C++ has a file of comments only.
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
            // The first error is kept and the loop goes on until PQgetResult returns null: libpq
            // accepts no new command before that, and the rollback has to be sent on this same
            // connection.
            if (!comErro) {
                comErro = true;
                estadoErro = QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
                const char *m = PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
                // An error raised by libpq itself may have no primary message field; the
                // connection's text then stands in.
                textoErro = m ? QString::fromUtf8(m) : QString::fromUtf8(PQerrorMessage(m_c)).trimmed();
            }
            continue;
        }
        ++n;
        // Told only of statements that succeeded, numbered from 1; an empty query counts as one.
        if (aoTerminar)
            aoTerminar(n);
        ultimo = std::move(r);
    }
    // A lost connection may end the loop without an error result. The state and text are then
    // empty, and falha takes the connection's message.
    if (comErro || PQstatus(m_c) == CONNECTION_BAD)
        falha(estadoErro, textoErro);
    return ultimo;
}

void TBancoPG::falha(const QString &estado, const QString &texto) {
    const QString t = texto.isEmpty() ? QString::fromUtf8(PQerrorMessage(m_c)).trimmed() : texto;
    throw EFalhaPG(t, estado, conexaoEncerrada(m_c, estado, t));
}

TVersoes TBancoPG::versoes() {
    static const QRegularExpression numero(u"versão (\\d+) do esquema"_s);
    TVersoes v;
    // A schema that does not exist gives no row and so gets no entry here. PostgreSQL holds the
    // names in lower case, hence toLower on the program's own spelling.
    for (const QStringList &l :
         linhas(u"SELECT nspname, coalesce(obj_description(oid, 'pg_namespace'), '') FROM pg_namespace "
                "WHERE nspname IN ('dbvarzelonte', 'dbcorporativo', 'dbfolha')"_s))
        for (const QString &b : TServidorLocal::Bancos()) {
            if (b.toLower() != l.value(0))
                continue;
            // A comment containing "versão 12 do esquema" gives 12 and skips the reading of the
            // shape.
            if (const auto m = numero.match(l.value(1)); m.hasMatch()) {
                v.numeros[b] = m.captured(1).toInt();
                continue;
            }
            const TForma f = leForma(true, b, [&](const TMarca &m) { return existe(b, m); });
            v.numeros[b] = f.versao;
            v.formas[b] = f;
        }
    completaSemEtapas(true, v);
    return v;
}

TLinhas TBancoPG::linhasDasTabelas() {
    QStringList tabelas;
    QHash<QString, qint64> tamanhos;
    // Reckons 100 bytes a row instead of counting: a table with 819200 bytes of data is taken to
    // have 8192 rows. This costs one catalog query however large the tables are.
    for (const QStringList &l :
         linhas(u"SELECT c.relname, pg_relation_size(c.oid) / 100 FROM pg_class c JOIN pg_namespace n "
                "ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p', 'm') AND n.nspname IN "
                "('dbvarzelonte', 'dbcorporativo', 'dbfolha')"_s)) {
        tabelas << l.value(0);
        // A name found in more than one schema keeps the largest estimate.
        tamanhos[l.value(0)] = qMax(tamanhos.value(l.value(0)), l.value(1).toLongLong());
    }
    return TLinhas(tabelas, [tamanhos](const QString &t) { return tamanhos.value(t); });
}

bool TBancoPG::existe(const QString &banco, const TMarca &m) {
    const QString esquema = banco.toLower(), tabela = m.tabela.toLower(), nome = m.nome.toLower();
    const auto algum = [&](const QString &sql, const QStringList &valores) {
        return !linhas(sql, valores).isEmpty();
    };
    // Used as a subquery by the other cases, so $1 and $2 are always the schema and the table, and
    // a case's own values start at $3.
    const QString daTabela = u"SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE n.nspname = $1 AND c.relname = $2"_s;
    switch (m.tipo) {
    case TMarca::Tipo::Tabela:
        return algum(daTabela + u" AND c.relkind IN ('r', 'p', 'v', 'm')"_s, {esquema, tabela});
    case TMarca::Tipo::Coluna:
        // A dropped column stays in pg_attribute with its flag set, and system columns have
        // negative numbers; neither may count as present.
        return algum(u"SELECT 1 FROM pg_attribute WHERE attrelid IN (%1) AND attname = $3 AND attnum > 0 "
                     "AND NOT attisdropped"_s.arg(daTabela),
                     {esquema, tabela, nome});
    case TMarca::Tipo::Indice:
        // indkey[0] is 0 when the index begins with an expression. The left join then finds no
        // column, so such an index matches only if no first term is asked for.
        return algum(
            u"SELECT 1 FROM pg_index i JOIN pg_class x ON x.oid = i.indexrelid "
            "LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] "
            "WHERE i.indrelid IN (%1) AND x.relname = $3 AND ($4 = '' OR a.attname = $4)"_s.arg(daTabela),
            {esquema, tabela, nome, m.primeiroTermo.toLower()});
    case TMarca::Tipo::Gatilho:
        // The name is compared in lower case, but the text sought in the definition is
        // case-sensitive. Internal triggers, such as those of foreign keys, are left out.
        return algum(u"SELECT 1 FROM pg_trigger t WHERE tgrelid IN (%1) AND tgname = $3 AND NOT tgisinternal "
                     "AND strpos(pg_get_triggerdef(t.oid), $4) > 0"_s.arg(daTabela),
                     {esquema, tabela, nome, m.contem});
    case TMarca::Tipo::ChaveSemReuso:
        // Any identity column of the table will do; the mark's name is not looked at.
        return algum(
            u"SELECT 1 FROM pg_attribute WHERE attrelid IN (%1) AND attidentity <> ''"_s.arg(daTabela),
            {esquema, tabela});
    }
    return false;
}

} // namespace Esquema

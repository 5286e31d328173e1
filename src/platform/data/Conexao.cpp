/*
 * Runs SQL for the program over one of two back ends: Open sends a PostgreSQL target to TConexaoPG
 * and anything else to an embedded SQLite handle, and a set m_pg is what later methods test to
 * choose. On SQLite, executa checks the values, takes a cached statement from preparada, binds,
 * steps and turns failures into EOleException through lancaErro. Waiting for locks is budgeted
 * across a whole transaction by ocupado and its helpers. BeginTrans and TEscritaAtomica group
 * writes, and DadosSQL holds the placeholder rewriting, value checks and error translation.
 */
#include "Conexao.h"

#include "AlvoPG.h"
#include "ConexaoPG.h"
#include "Dinheiro.h"
#include "Erros.h"
#include "Restricoes.h"
#include "ServidorBD.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Qt keeps its connections in a registry by name, so two objects sharing a name would replace each
// other's. The first is vz-conexao-1.
QString novoNomeConexao() {
    static QAtomicInt contador;
    return u"vz-conexao-%1"_s.arg(contador.fetchAndAddRelaxed(1) + 1);
}
} // namespace

TConexaoBD::TConexaoBD(IServidorBD *servidorBD, QObject *parent)
    : QObject(parent), m_servidorBD(servidorBD), m_nomeConexao(novoNomeConexao()) {}

TConexaoBD::~TConexaoBD() {
    Close();
}

// Only stores the account: it is read at the next Open, and a connection already open keeps the
// one it has.
void TConexaoBD::setCredenciais(const QString &usuario, const QString &senha) {
    m_usuario = usuario;
    m_senha = senha;
}

void TConexaoBD::Open() {
    if (Connected())
        return;
    if (!m_servidorBD)
        throw EOleException(TextosBD::SemConexao);
    // A cached statement belongs to the handle that prepared it, so none may survive into the new
    // connection.
    finalizaPreparadas();
    m_confirmacaoIncerta = false;
    // A new connection has no transaction: one begun on the lost connection can only be rolled back.
    if (m_emTransacao)
        m_transacaoPerdida = true;
    if (const auto alvo = TAlvoPG::de(m_servidor, m_padroesPG)) {
        m_pg = std::make_unique<TConexaoPG>(*alvo, m_database, m_usuario, m_senha, m_nomeAplicacao,
                                            m_servidorBD);
        // Passes the address of the member, not a copy of the function, so this object must
        // outlive m_pg, which it owns.
        m_pg->setAoEsperar(&m_aoEsperar);
        emit conectada();
        return;
    }
    m_db = m_servidorBD->abrir(m_nomeConexao, m_servidor, m_database);
    // The driver returns its handle inside a QVariant. The type name is checked before the cast,
    // so another driver's handle ends in the error below rather than being read as a SQLite one.
    const QVariant h = m_db.driver()->handle();
    m_h = h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0
              ? *static_cast<sqlite3 *const *>(h.constData())
              : nullptr;
    if (!m_h) {
        m_db.close();
        throw EOleException(TextosBD::SemConexao);
    }
    // SQLite calls ocupado with this pointer whenever a lock is taken, for as long as the handle
    // is open.
    sqlite3_busy_handler(m_h, &TConexaoBD::ocupado, this);
    emit conectada();
}

// Returning 0 makes SQLite give up with SQLITE_BUSY and 1 makes it try the lock again; vezes
// counts the earlier calls for the same lock. The limit covers the earlier waits too: if it were
// 5000 ms and 3000 were already spent, this lock would get 2000.
int TConexaoBD::ocupado(void *conexao, int vezes) {
    auto *c = static_cast<TConexaoBD *>(conexao);
    // A statement that lets its locks go and starts again (see executa) does not wait here.
    if (c->m_semEspera)
        return 0;
    // A new lock: the wait before it (a commit that waited for the writer and then for a reader)
    // counts towards the save's.
    if (vezes == 0) {
        c->fechaEspera();
        c->m_espera.start();
        c->m_emEspera = true;
    }
    const qint64 ms = c->m_espera.elapsed();
    // Recorded before the limit is tested, so that a wait that ends in refusal is also charged.
    c->m_esperaNesta = ms;
    if (c->m_esperaGasta + ms > TempoEsperaMs)
        return 0;
    if (c->m_aoEsperar) {
        // Remembers that the callback was told of a wait, so that fimDaEspera owes it the closing
        // call.
        c->m_esperando = true;
        c->m_aoEsperar(int(ms));
    }
    // Polls each millisecond for the first 50, when most short writes end, then every 5 to spare
    // the processor.
    sqlite3_sleep(ms < 50 ? 1 : 5);
    return 1;
}

// Autocommit is on only outside a transaction. Inside one the time spent is kept, so that the
// statements of a save share one limit instead of each getting a new one.
void TConexaoBD::antesDoPasso() {
    if (sqlite3_get_autocommit(m_h))
        m_esperaGasta = 0;
}

// The flag makes this safe to call twice: a wait is added to the total once.
void TConexaoBD::fechaEspera() {
    if (!m_emEspera)
        return;
    m_emEspera = false;
    m_esperaGasta += m_esperaNesta;
}

// Runs when a statement ends, by success or exception. The -1 tells the callback that the wait is
// over.
void TConexaoBD::fimDaEspera() {
    fechaEspera();
    if (!m_esperando)
        return;
    m_esperando = false;
    if (m_aoEsperar)
        m_aoEsperar(-1);
}

void TConexaoBD::setAoEsperar(TAoEsperar f) {
    m_aoEsperar = std::move(f);
    if (m_pg)
        m_pg->setAoEsperar(&m_aoEsperar);
}

// An open transaction is rolled back, yet m_emTransacao stays set and the transaction is marked
// lost. A later CommitTrans then fails instead of seeming to have saved the work.
void TConexaoBD::Close() {
    if (m_pg) {
        // Read before anything is torn down, so the signal goes out only if the connection really
        // was open.
        const bool estava = m_pg->conectada();
        if (m_emTransacao) {
            m_pg->desfaz(u"ROLLBACK"_s);
            m_transacaoPerdida = true;
        }
        m_pg.reset();
        if (estava)
            emit desconectada();
        return;
    }
    const bool estava = m_db.isValid() && m_db.isOpen();
    // SQLite refuses to close a handle that still has unfinalized statements, so they go first.
    finalizaPreparadas();
    if (m_db.isValid()) {
        if (m_emTransacao && m_db.isOpen())
            Desfaz(u"ROLLBACK"_s);
        m_db.close();
    }
    // Qt wants no QSqlDatabase copy alive when the name is removed, so the member is emptied
    // before removeDatabase.
    m_db = QSqlDatabase();
    m_h = nullptr;
    QSqlDatabase::removeDatabase(m_nomeConexao);
    if (m_emTransacao)
        m_transacaoPerdida = true;
    if (estava)
        emit desconectada();
}

bool TConexaoBD::Connected() const {
    if (m_pg)
        return m_pg->conectada();
    return m_db.isValid() && m_db.isOpen();
}

void EOleException::setConexao(TConexaoBD *c) {
    m_conexao = c;
}

TConexaoBD *EOleException::conexao() const {
    return m_conexao.data();
}

void TConexaoBD::verificaAberta() const {
    // An open embedded connection holds its handle: only Close() forgets it.
    if (m_h)
        return;
    if (!Connected()) {
        // The error carries the connection, so that whoever catches it knows which one to reopen.
        EOleException e(TextosBD::ConexaoPerdida);
        e.setConexao(const_cast<TConexaoBD *>(this));
        throw e;
    }
}

// Finds which attached file is damaged, since SQLite's corruption error does not say. Returns the
// first one that fails its check, or an empty text when all pass.
QString TConexaoBD::arquivoDanificado() {
    QStringList arquivos;
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_h, "PRAGMA database_list", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                const QString nome =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
                if (nome != QLatin1String("temp"))
                    arquivos << nome;
            }
        sqlite3_finalize(st);
    }
    // Only on the failure path: a quick check reads the whole file.
    for (const QString &nome : std::as_const(arquivos)) {
        sqlite3_stmt *st = nullptr;
        // The argument stops the check at the first problem. A sound file gives the single row
        // "ok"; a check that cannot even start leaves sao false, so that file counts as damaged.
        const QByteArray sql = "PRAGMA \"" + nome.toUtf8() + "\".quick_check(1)";
        bool sao = false;
        if (sqlite3_prepare_v2(m_h, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            sao = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") == 0;
        sqlite3_finalize(st);
        if (!sao) {
            // A database without a file has an empty name here, and its schema name is used
            // instead.
            const char *f = sqlite3_db_filename(m_h, nome.toUtf8().constData());
            return f && *f ? QFileInfo(QString::fromUtf8(f)).fileName() : nome + u".db"_s;
        }
    }
    return QString();
}

namespace {

QString textoDe(sqlite3_stmt *st, int coluna) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, coluna)));
}

// SQLite's unique-key refusal: the index's name, or the table's columns ("t.a, t.b").
const QRegularExpression &chaveUnica() {
    // Exactly one group is filled: "index 'ix_nome'" fills the first and "t.a, t.b" the second.
    static const QRegularExpression r(u"UNIQUE constraint failed: (?:index '([^']+)'|(.+))$"_s);
    return r;
}

} // namespace

// Builds the user's explanation of a refused key, or returns empty if the text is neither a unique
// nor a foreign key refusal. Values come from the parameters by column name, then from the
// literals of a simple INSERT, so a parameter named differently from its column is not found.
QString TConexaoBD::motivoRestricao(const QString &texto, const QString &sql, const TValoresSQL &parametros) {
    // The values of a one-row INSERT written as text (scripts), by column.
    QHash<QString, QString> literais;
    static const QRegularExpression insercao(
        u"INSERT\\s+INTO\\s+[\\w.]+\\s*\\(([^)]*)\\)\\s*VALUES\\s*\\(([^)]*)\\)\\s*$"_s,
        QRegularExpression::CaseInsensitiveOption);
    // "INSERT INTO t (a, b) VALUES ('x', :b)" records a as x and leaves b to the parameters. The
    // split is on plain commas, so a comma inside a quoted value makes the counts differ, and then
    // no literal is used.
    if (const QRegularExpressionMatch i = insercao.match(sql.trimmed()); i.hasMatch()) {
        const QStringList colunas = i.captured(1).split(QLatin1Char(','));
        const QStringList valores = i.captured(2).split(QLatin1Char(','));
        if (colunas.size() == valores.size())
            for (qsizetype k = 0; k < colunas.size(); ++k) {
                QString v = valores.at(k).trimmed();
                if (v.startsWith(QLatin1Char(':')))
                    continue;
                if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
                    v = v.mid(1, v.size() - 2);
                literais.insert(colunas.at(k).trimmed().toLower(), v);
            }
    }
    const auto valorDe = [&](const QString &coluna) {
        const QVariant *v = parametros.valor(coluna.toLower());
        if (v && !v->isNull() && v->isValid())
            return v->toString();
        const QString l = literais.value(coluna.toLower());
        return l.compare(u"NULL"_s, Qt::CaseInsensitive) == 0 ? QString() : l;
    };
    static const QRegularExpression comando(
        u"^\\s*(INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO|UPDATE|DELETE\\s+FROM)\\s+(?:(\\w+)\\.)?(\\w+)"_s,
        QRegularExpression::CaseInsensitiveOption);
    // The groups are the verb, the optional schema and the table: "UPDATE corp.t" gives UPDATE,
    // corp and t.
    const QRegularExpressionMatch m = comando.match(sql);
    // Unqualified names are looked up as the statement's were: the attached catalogues in order.
    const QByteArray banco = m.captured(2).isEmpty() ? QByteArray() : "\"" + m.captured(2).toUtf8() + "\".";
    const QString tabela = m.captured(3);
    if (const QRegularExpressionMatch u = chaveUnica().match(texto); u.hasMatch()) {
        const QString nome = u.captured(1).isEmpty() ? u.captured(2) : u.captured(1);
        QStringList colunas = Restricoes::colunasDaChave(nome);
        // When the key is not known by name, the message itself lists the columns: "t.a, t.b"
        // gives a and b.
        if (colunas.isEmpty() && u.captured(1).isEmpty())
            for (const QString &parte : nome.split(u", "_s))
                colunas << parte.section(QLatin1Char('.'), 1);
        QStringList valores;
        for (const QString &c : std::as_const(colunas))
            if (const QString v = valorDe(c); !v.isEmpty())
                valores << v;
        // All or nothing: showing part of a compound key would point the user at the wrong
        // duplicate.
        if (valores.size() != colunas.size())
            valores.clear();
        return Restricoes::unica(nome, u.captured(2).section(QLatin1Char('.'), 0, 0), valores);
    }
    if (!texto.contains(QLatin1String("FOREIGN KEY constraint failed")))
        return QString();
    if (tabela.isEmpty())
        return Restricoes::referenciaAusente(QString(), QString(), QString());
    // A refused DELETE means that other rows still point at this one, so there is no missing
    // parent to look for.
    if (m.captured(1).startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive))
        return Restricoes::referenciaEmUso(tabela, valorDe(u"id"_s), QString());
    // The embedded server does not say which reference is missing: the statement's values are looked
    // up in the tables they point at.
    sqlite3_stmt *st = nullptr;
    const QByteArray lista = "PRAGMA " + banco + "foreign_key_list(\"" + tabela.toUtf8() + "\")";
    QString motivo;
    if (sqlite3_prepare_v2(m_h, lista.constData(), -1, &st, nullptr) == SQLITE_OK)
        while (motivo.isEmpty() && sqlite3_step(st) == SQLITE_ROW) {
            const QString pai = textoDe(st, 2), de = textoDe(st, 3), para = textoDe(st, 4);
            const QString valor = valorDe(de);
            if (valor.isEmpty())
                continue;
            sqlite3_stmt *existe = nullptr;
            // A foreign key declared without a parent column reports none and refers to the
            // primary key, which is the rowid when that key is an INTEGER PRIMARY KEY.
            const QByteArray consulta = "SELECT 1 FROM " + banco + "\"" + pai.toUtf8() + "\" WHERE \"" +
                                        (para.isEmpty() ? QByteArray("rowid") : para.toUtf8()) + "\" = ?";
            if (sqlite3_prepare_v2(m_h, consulta.constData(), -1, &existe, nullptr) == SQLITE_OK) {
                const QByteArray v = valor.toUtf8();
                sqlite3_bind_text(existe, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
                // Only a completed search without a row proves the parent absent; a failed lookup
                // blames nothing.
                if (sqlite3_step(existe) == SQLITE_DONE)
                    motivo = Restricoes::referenciaAusente(tabela, pai, valor);
            }
            sqlite3_finalize(existe);
        }
    sqlite3_finalize(st);
    return motivo.isEmpty() ? Restricoes::referenciaAusente(tabela, QString(), QString()) : motivo;
}

// Does not return. It must run before anything else uses the handle, because SQLite keeps only the
// latest error. The mask drops the extended part of the code: 2067, a unique refusal, becomes 19,
// SQLITE_CONSTRAINT.
void TConexaoBD::lancaErro(const QString *sql, const TValoresSQL *parametros) {
    const int codigo = m_h ? sqlite3_errcode(m_h) & 0xff : SQLITE_ERROR;
    // Memory refused to SQLite ends the operation as memory refused anywhere else.
    if (codigo == SQLITE_NOMEM)
        throw std::bad_alloc();
    // Copied now, since motivoRestricao and arquivoDanificado run statements of their own that
    // overwrite the handle's error.
    const QString texto = m_h ? QString::fromUtf8(sqlite3_errmsg(m_h)) : QString();
    bool perdida = false;
    bool paraOUsuario = false;
    QString mensagem = DadosSQL::traduzErro(texto, &perdida, &paraOUsuario);
    bool recusa = false;
    if (codigo == SQLITE_CONSTRAINT && sql && parametros)
        if (const QString motivo = motivoRestricao(texto, *sql, *parametros); !motivo.isEmpty()) {
            mensagem = motivo;
            recusa = true;
        }
    if (codigo == SQLITE_CORRUPT) {
        const QString arquivo = arquivoDanificado();
        mensagem = u"%1: arquivo corrompido. A operação não foi concluída e nada foi gravado. Peça ao "
                   "administrador que restaure o arquivo da cópia de segurança."_s.arg(
                       arquivo.isEmpty() ? u"Um arquivo do servidor"_s : arquivo);
        paraOUsuario = true;
    }
    EOleException e(mensagem);
    e.setConexao(this);
    e.setParaOUsuario(paraOUsuario && !recusa);
    // A key refusal is marked as such even when no explanation could be built, for instance when
    // the caller passed no statement.
    e.setRecusa(recusa ||
                (codigo == SQLITE_CONSTRAINT && (texto.contains(QLatin1String("UNIQUE constraint")) ||
                                                 texto.contains(QLatin1String("FOREIGN KEY constraint")))));
    throw e;
}

// IMMEDIATE takes SQLite's write lock at once, so a clash with another writer shows here and not
// halfway through the save. The flag is set only after success, so a failed BEGIN leaves nothing
// to undo.
void TConexaoBD::BeginTrans() {
    verificaAberta();
    if (m_emTransacao)
        throw EOleException(u"Já existe uma transação aberta nesta conexão."_s);
    m_confirmacaoIncerta = false;
    Executar(u"BEGIN IMMEDIATE"_s);
    m_emTransacao = true;
}

// A transaction lost with its connection cannot be committed on the new one: the flags are cleared
// and the caller is told. After a failed COMMIT, m_emTransacao stays set so that RollbackTrans can
// still act.
void TConexaoBD::CommitTrans() {
    if (m_transacaoPerdida) {
        m_emTransacao = m_transacaoPerdida = false;
        throw EOleException(TextosBD::ConexaoPerdida);
    }
    verificaAberta();
    if (!m_emTransacao)
        throw EOleException(u"The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."_s);
    try {
        Executar(u"COMMIT"_s);
    } catch (const EOleException &) {
        // The server may have committed before the connection went.
        m_confirmacaoIncerta = m_pg && !m_pg->conectada();
        throw;
    }
    m_emTransacao = false;
}

// Does nothing without a transaction, so it can be called after any failure. For a lost
// transaction no ROLLBACK is sent, as the present connection never began it.
void TConexaoBD::RollbackTrans() {
    if (!m_emTransacao)
        return;
    m_emTransacao = false;
    const bool perdida = m_transacaoPerdida;
    m_transacaoPerdida = false;
    if (Connected() && !perdida)
        Desfaz(u"ROLLBACK"_s);
}

// Errors are ignored on the SQLite side: it runs from destructors and from Close, where an
// exception could not be handled. It also bypasses the statement cache.
void TConexaoBD::Desfaz(const QString &sql) noexcept {
    if (m_pg)
        return m_pg->desfaz(sql);
    if (m_h)
        sqlite3_exec(m_h, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

// m_ultima and the savepoint levels hold copies of pointers owned by the cache. They are only
// cleared, because finalizing them as well would free a statement twice.
void TConexaoBD::finalizaPreparadas() {
    for (Preparada &p : m_cache)
        sqlite3_finalize(p.stmt);
    m_cache.clear();
    m_ultimoTexto.clear();
    m_ultima = Preparada();
    for (NivelSavepoint &n : m_niveis)
        n.stAbre = n.stConfirma = nullptr;
}

// Returns a statement kept for this exact text, preparing it on first use. The reference is to
// m_ultima, so the next call with another text changes what it shows.
TConexaoBD::Preparada &TConexaoBD::preparada(const QString &sql) {
    verificaAberta();
    // The same buffer and length mean the same text without comparing characters: m_ultimoTexto
    // shares the buffer, which therefore cannot be altered or reused meanwhile.
    if (m_ultima.stmt && sql.constData() == m_ultimoTexto.constData() && sql.size() == m_ultimoTexto.size())
        return m_ultima;
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        m_ultimoTexto = sql;
        m_ultima = *it;
        return m_ultima;
    }
    Preparada p;
    // The names come out in placeholder order, so name i belongs to SQLite parameter i + 1.
    const QByteArray texto = DadosSQL::posicional(sql, p.nomes).toUtf8();
    for (QString &n : p.nomes)
        n = n.toLower();
    if (sqlite3_prepare_v3(m_h, texto.constData(), int(texto.size()), SQLITE_PREPARE_PERSISTENT, &p.stmt,
                           nullptr) != SQLITE_OK) {
        // After a failed prepare the pointer is null and finalizing it does nothing, so the handle
        // still holds the error that lancaErro reads.
        sqlite3_finalize(p.stmt);
        lancaErro();
    }
    m_cache.insert(sql, p);
    m_ultimoTexto = sql;
    m_ultima = p;
    return m_ultima;
}

namespace {
// `guarda` holds the bytes of a text or blob until the statement has run, so SQLite need not copy them.
void liga(sqlite3_stmt *st, int i, const QVariant &bruto, QByteArray &guarda) {
    // Only dates and money change form on the way in; other values are bound as they are.
    const int tipo = bruto.typeId();
    const bool converte = tipo == QMetaType::QDate || tipo == QMetaType::QDateTime ||
                          bruto.metaType() == QMetaType::fromType<Dinheiro>();
    const QVariant convertido = converte ? DadosSQL::paraBanco(bruto) : QVariant();
    const QVariant &v = converte ? convertido : bruto;
    // Tested after the conversion, so a null date or amount is bound as NULL too.
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Bool:
        sqlite3_bind_int64(st, i, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, i, v.toDouble());
        break;
    case QMetaType::QByteArray:
        guarda = v.toByteArray();
        sqlite3_bind_blob64(st, i, guarda.constData(), sqlite3_uint64(guarda.size()), SQLITE_STATIC);
        break;
    case QMetaType::QString:
        guarda = static_cast<const QString *>(v.constData())->toUtf8();
        sqlite3_bind_text64(st, i, guarda.constData(), sqlite3_uint64(guarda.size()), SQLITE_STATIC,
                            SQLITE_UTF8);
        break;
    default:
        // Types without a case of their own are stored in their text form.
        guarda = v.toString().toUtf8();
        sqlite3_bind_text64(st, i, guarda.constData(), sqlite3_uint64(guarda.size()), SQLITE_STATIC,
                            SQLITE_UTF8);
        break;
    }
}

// SQLite types each value, not each column, so two rows may give different QVariant types for the
// same column.
QVariant coluna(sqlite3_stmt *st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_BLOB: {
        const auto *d = static_cast<const char *>(sqlite3_column_blob(st, i));
        if (!d && sqlite3_errcode(sqlite3_db_handle(st)) == SQLITE_NOMEM)
            throw std::bad_alloc();
        // The length is asked for after the pointer, as SQLite requires. An empty blob has a null
        // pointer and length 0, which gives an empty array.
        return QVariant(QByteArray(d, sqlite3_column_bytes(st, i)));
    }
    case SQLITE_TEXT: {
        // SQLite gives no text when it cannot have the memory to end it with a zero.
        const auto *d = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        if (!d) {
            if (sqlite3_errcode(sqlite3_db_handle(st)) == SQLITE_NOMEM)
                throw std::bad_alloc();
            return QVariant(QString(u""_s));
        }
        return QVariant(QString::fromUtf8(d, sqlite3_column_bytes(st, i)));
    }
    default:
        // SQL NULL becomes a null QString, so isNull() tells it from an empty text.
        return QVariant(QMetaType::fromType<QString>());
    }
}

// How long a statement run again after SQLITE_BUSY keeps trying: a time-out set on the handle (PRAGMA
// busy_timeout, which replaces the connection's busy handler) bounds it too.
int limiteDeEspera(sqlite3 *h) {
    sqlite3_stmt *p = nullptr;
    int ms = 0;
    if (sqlite3_prepare_v2(h, "PRAGMA busy_timeout", -1, &p, nullptr) == SQLITE_OK &&
        sqlite3_step(p) == SQLITE_ROW)
        ms = sqlite3_column_int(p, 0);
    sqlite3_finalize(p);
    return ms > 0 ? ms : TConexaoBD::TempoEsperaMs;
}

// Leaves the statement ready for its next use whatever happens. Its bindings are not cleared: every use
// binds every parameter before stepping, and SQLite reads a bound value only while stepping.
struct Reinicia {
    // Resetting also ends a read left halfway by an exception, whose shared locks would otherwise
    // stay held.
    sqlite3_stmt *st;
    ~Reinicia() { sqlite3_reset(st); }
};
} // namespace

// The result points into this object's storage and is valid only while that is unchanged; null
// means no such parameter. A key written ":Nome" also answers to "nome".
const QVariant *TValoresSQL::valor(const QString &nome) const {
    // Names are almost always written as the statement writes them: that first, then any case or ':'.
    auto igual = [&nome](QStringView k) {
        if (k.startsWith(QLatin1Char(':')))
            k = k.mid(1);
        return k.compare(nome, Qt::CaseInsensitive) == 0;
    };
    if (m_hash) {
        const auto exato = m_hash->constFind(nome);
        if (exato != m_hash->cend())
            return &exato.value();
        for (auto it = m_hash->cbegin(); it != m_hash->cend(); ++it)
            if (igual(it.key()))
                return &it.value();
        return nullptr;
    }
    for (const Par &p : m_lista)
        if (p.first == nome)
            return &p.second;
    for (const Par &p : m_lista)
        if (igual(p.first))
            return &p.second;
    return nullptr;
}

int TConexaoBD::executa(const QString &sql, const TValoresSQL &parametros, QStringList *colunas,
                        QVector<QVector<QVariant>> *linhas) {
    // The value's name is written only for the message: most statements carry no NUL.
    parametros.paraCada([](const QString &nome, const QVariant &valor) {
        // All values are checked before either back end sees the statement, so a refused one
        // leaves nothing written.
        if (valor.typeId() == QMetaType::QString &&
            static_cast<const QString *>(valor.constData())->contains(QChar(0)))
            DadosSQL::confereTexto(nome.startsWith(QLatin1Char(':')) ? nome : u":"_s + nome, valor);
        else if (valor.metaType() == QMetaType::fromType<Dinheiro>())
            DadosSQL::confereDinheiro(nome.startsWith(QLatin1Char(':')) ? nome : u":"_s + nome, valor);
    });
    if (m_pg) {
        try {
            return m_pg->executa(sql, parametros, colunas, linhas);
        } catch (EOleException &e) {
            // The handler reconnects the connection the error came from; a transaction it held is gone.
            e.setConexao(this);
            if (m_emTransacao && (!m_pg->conectada() || e.Message() == TextosBD::ConexaoPerdida))
                m_transacaoPerdida = true;
            throw;
        }
    }
    // From here on the statement runs on SQLite. The order of the guards matters: they are undone
    // in reverse, so the statement is reset before its bound bytes are freed and before the wait
    // is closed.
    Preparada &p = preparada(sql);
    sqlite3_stmt *st = p.stmt;
    antesDoPasso();
    const auto esperou = qScopeGuard([this] { fimDaEspera(); });
    // Declared before the reset below, so the bound bytes outlive the statement's use of them.
    QVarLengthArray<QByteArray, 8> guardas(p.nomes.size());
    Reinicia reinicia{st};
    // Every slot is bound at each run because the cached statement keeps its old bindings. A name
    // without a value gives NULL, not an error.
    for (int i = 0; i < p.nomes.size(); ++i)
        if (const QVariant *v = parametros.valor(p.nomes.at(i)))
            liga(st, i + 1, *v, guardas[i]);
        else
            sqlite3_bind_null(st, i + 1);
    const int n = sqlite3_column_count(st);
    if (colunas) {
        colunas->clear();
        for (int i = 0; i < n; ++i)
            *colunas << QString::fromUtf8(sqlite3_column_name(st, i));
    }
    // A statement that takes a lock on each attached file in turn, holding none before (a read outside a
    // transaction: shared locks; the BEGIN IMMEDIATE of a write: reserved locks), takes them in its
    // connection's order of files, its catalogue first: the main and the corporate connection differ.
    // Waiting for one file while holding another deadlocked with another workstation taking the same
    // files in the other order (both waited out the time-out, and one was told nothing was saved after
    // its save). Such a statement does not wait holding its locks: it lets them go and starts again,
    // until the same time-out.
    static const QString beginImmediate = u"BEGIN IMMEDIATE"_s;
    const bool escrita = sql == beginImmediate;
    // Restarting is limited to cases with nothing to undo: outside a transaction, a BEGIN
    // IMMEDIATE or a read whose rows are being collected.
    const bool tudoOuNada = sqlite3_get_autocommit(m_h) && (escrita || (linhas && sqlite3_stmt_readonly(st)));
    // The caller may pass a list that already has rows. A restart cuts back to this size, dropping
    // only the rows of the abandoned attempt, which would otherwise appear twice.
    const qsizetype linhasAntes = linhas ? linhas->size() : 0;
    QElapsedTimer desde;
    int esperaMaxima = 0;
    if (tudoOuNada)
        desde.start();
    // Makes ocupado refuse at once, so that the lock clash reaches the loop below instead of being
    // waited out inside SQLite.
    m_semEspera = tudoOuNada;
    const auto esperaDeNovo = qScopeGuard([this] { m_semEspera = false; });
    for (;;) {
        const int r = sqlite3_step(st);
        if (r == SQLITE_DONE)
            break;
        if ((r & 0xff) == SQLITE_BUSY && tudoOuNada) {
            // The limit is read at the first refusal, and the statement runs at least once more, so
            // that the handle holds the statement's own error when it gives up.
            const bool primeira = esperaMaxima == 0;
            if (primeira)
                esperaMaxima = limiteDeEspera(m_h);
            if (primeira || desde.elapsed() < esperaMaxima) {
                // Lets go of the locks this attempt had gained, which is what allows the other
                // workstation to finish.
                sqlite3_reset(st);
                if (linhas)
                    linhas->resize(linhasAntes);
                if (escrita) {
                    // The first wait of a save: it opens with it.
                    m_esperaNesta = desde.elapsed();
                    m_emEspera = true;
                    if (m_aoEsperar) {
                        m_esperando = true;
                        m_aoEsperar(int(m_esperaNesta));
                    }
                }
                sqlite3_sleep(2);
                continue;
            }
        }
        // Reached by any real error and by a busy answer that is past its limit or may not be
        // restarted.
        if (r != SQLITE_ROW)
            lancaErro(&sql, &parametros);
        if (linhas) {
            QVector<QVariant> linha(n);
            for (int i = 0; i < n; ++i)
                linha[i] = coluna(st, i);
            linhas->push_back(std::move(linha));
        }
    }
    m_ultimoId = sqlite3_last_insert_rowid(m_h);
    // SQLite keeps the count of the latest INSERT, UPDATE or DELETE, so after a SELECT this number
    // says nothing about that SELECT.
    return sqlite3_changes(m_h);
}

// Asks the handle rather than m_emTransacao, so a transaction begun by plain SQL or by
// TEscritaAtomica is seen too. Without an embedded handle the answer is false.
bool TConexaoBD::semTransacao() const {
    return m_h && sqlite3_get_autocommit(m_h) != 0;
}

// Levels count from 1, and level 2 uses the name vzsp2. The texts are built once and reused.
// Asking for a deeper level may grow the list, so a reference should not be kept across such a
// call.
TConexaoBD::NivelSavepoint &TConexaoBD::nivelSavepoint(int nivel) {
    if (m_niveis.size() < nivel)
        m_niveis.resize(nivel);
    NivelSavepoint &n = m_niveis[nivel - 1];
    if (n.abre.isEmpty()) {
        const QString nome = u"vzsp"_s + QString::number(nivel);
        n.abre = u"SAVEPOINT "_s + nome;
        n.confirma = u"RELEASE "_s + nome;
        n.desfaz = u"ROLLBACK TO "_s + nome;
    }
    return n;
}

// Keeps the prepared statement in the caller's st to skip the cache lookup next time. The cache
// still owns it, so the caller must not finalize it.
void TConexaoBD::executaControle(const QString &sql, sqlite3_stmt *&st) {
    if (m_pg) {
        Executar(sql);
        return;
    }
    // A kept statement means an open handle: closing finalizes it and forgets it.
    if (!st)
        st = preparada(sql).stmt;
    const auto reinicia = qScopeGuard([st] { sqlite3_reset(st); });
    antesDoPasso();
    const auto esperou = qScopeGuard([this] { fimDaEspera(); });
    if (sqlite3_step(st) != SQLITE_DONE)
        lancaErro();
}

// Outside a transaction it begins one of its own, level 0; inside one it opens a savepoint, so
// that a nested write can fail without undoing the outer one.
TEscritaAtomica::TEscritaAtomica(TConexaoBD &conexao) : m_conexao(conexao) {
    m_conexao.verificaAberta();
    if (m_conexao.semTransacao()) {
        m_conexao.Executar(u"BEGIN IMMEDIATE"_s);
    } else {
        m_nivel = m_conexao.m_savepoints + 1;
        TConexaoBD::NivelSavepoint &n = m_conexao.nivelSavepoint(m_nivel);
        m_conexao.executaControle(n.abre, n.stAbre);
        // Raised only once the savepoint exists: if opening it throws, no destructor runs to lower
        // the count again.
        m_conexao.m_savepoints = m_nivel;
    }
    m_aberta = true;
}

// Undoes whatever confirma did not complete. Objects must end in the reverse order of their
// creation, since each sets the shared level back to the one below its own.
TEscritaAtomica::~TEscritaAtomica() {
    if (m_aberta) {
        if (m_nivel == 0) {
            m_conexao.Desfaz(u"ROLLBACK"_s);
        } else {
            const TConexaoBD::NivelSavepoint &n = m_conexao.nivelSavepoint(m_nivel);
            m_conexao.Desfaz(n.desfaz);
            // ROLLBACK TO undoes the changes but leaves the savepoint open, so it is released as
            // well.
            m_conexao.Desfaz(n.confirma);
        }
    }
    if (m_nivel > 0)
        m_conexao.m_savepoints = m_nivel - 1;
}

void TEscritaAtomica::confirma() {
    if (m_nivel == 0) {
        m_conexao.Executar(u"COMMIT"_s);
    } else {
        TConexaoBD::NivelSavepoint &n = m_conexao.nivelSavepoint(m_nivel);
        m_conexao.executaControle(n.confirma, n.stConfirma);
    }
    // Reached only if the statement succeeded; after an exception the object still counts as open
    // and the destructor rolls back.
    m_aberta = false;
}

qint64 TConexaoBD::ultimoId() const {
    return m_pg ? m_pg->ultimoId() : m_ultimoId;
}

int TConexaoBD::Executar(const QString &sql, const TValoresSQL &parametros) {
    return executa(sql, parametros, nullptr, nullptr);
}

namespace DadosSQL {

// Rewrites named parameters and returns their names in order. "a = :x AND b = :x" gives two "?"
// and the names x, x; numbered, it gives "$1" twice and a single x. Quoted text and comments are
// copied untouched, so a colon inside them is not a parameter.
QString posicional(const QString &sql, QStringList &nomes, bool numerados) {
    nomes.clear();
    QString out;
    out.reserve(sql.size() + 8);
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar fim = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            out += c;
            ++i;
            while (i < n) {
                out += sql.at(i);
                if (sql.at(i) == fim) {
                    // A doubled quote is part of the text: in 'd''agua :x' the literal goes on to
                    // the last quote. Brackets have no such doubling here.
                    if (i + 1 < n && sql.at(i + 1) == fim && fim != QLatin1Char(']')) {
                        out += sql.at(++i);
                    } else {
                        break;
                    }
                }
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                out += sql.at(i++);
            if (i < n)
                out += sql.at(i);
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            // A comment left open runs to the end of the statement. The index stops one short
            // because the loop adds one.
            const int f = sql.indexOf(u"*/"_s, i + 2);
            const int ate = f < 0 ? n : f + 2;
            out += sql.mid(i, ate - i);
            i = ate - 1;
            continue;
        }
        // A letter or underscore must follow, so 10:30 is left alone, and a colon preceded by
        // another is skipped, so a cast such as valor::text stays whole.
        if (c == QLatin1Char(':') && i + 1 < n &&
            (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_')) &&
            !(i > 0 && sql.at(i - 1) == QLatin1Char(':'))) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            const QString nome = sql.mid(i + 1, j - i - 1);
            if (numerados) {
                // A name used twice is one parameter: "$n" of its first use.
                int k = 0;
                while (k < nomes.size() && nomes.at(k).compare(nome, Qt::CaseInsensitive) != 0)
                    ++k;
                if (k == nomes.size())
                    nomes << nome;
                out += u"$"_s + QString::number(k + 1);
            } else {
                // Each occurrence gets its own "?": the driver counts placeholders one by one.
                nomes << nome;
                out += QLatin1Char('?');
            }
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// Dates become text with the year first, so that comparing the text compares the dates; fractions
// of a second are dropped. Invalid and null values both become an invalid QVariant, which is bound
// as NULL.
QVariant paraBanco(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<Dinheiro>())
        return v.value<Dinheiro>().emReais();
    return v;
}

// Accepts an amount as Dinheiro, text or number and throws if its size passes the maximum in
// either direction. Null passes, and so does text that does not parse as money.
void confereDinheiro(const QString &nome, const QVariant &valor) {
    if (!valor.isValid() || valor.isNull())
        return;
    bool acima = false;
    if (valor.metaType() == QMetaType::fromType<Dinheiro>()) {
        const qint64 c = valor.value<Dinheiro>().emCentavos();
        acima = c > Dinheiro::MaximoCentavos || c < -Dinheiro::MaximoCentavos;
    } else if (valor.typeId() == QMetaType::QString) {
        const auto d = Dinheiro::parse(valor.toString());
        acima =
            d && (d->emCentavos() > Dinheiro::MaximoCentavos || d->emCentavos() < -Dinheiro::MaximoCentavos);
    } else {
        bool ok = false;
        const double d = valor.toDouble(&ok);
        // Half a cent over the largest amount, or not a finite number at all.
        acima = ok && !(std::fabs(d) < (double(Dinheiro::MaximoCentavos) + 0.5) / 100.0);
    }
    if (!acima)
        return;
    EOleException e(textoAcimaDoMaximo(u"de "_s + nome));
    e.setParaOUsuario(true);
    throw e;
}

// The argument is a whole phrase with its preposition, such as "de :valor", because it lands in
// the middle of the sentence.
QString textoAcimaDoMaximo(const QString &doValor) {
    return u"O valor %1 passa do máximo aceito (%2). Nada foi gravado; corrija o valor e repita a operação."_s
        .arg(doValor, Dinheiro::centavos(Dinheiro::MaximoCentavos).moeda());
}

QString textoFaturaAcimaDoMaximo(const QString &referencia, const QString &parcela, qint64 idContrato) {
    return textoAcimaDoMaximo(
        u"da fatura %1 (parcela %2) do contrato %3"_s.arg(referencia.trimmed(), parcela.trimmed())
            .arg(idContrato));
}

void confereTexto(const QString &nome, const QVariant &valor) {
    if (valor.typeId() != QMetaType::QString)
        return;
    // The message counts from 1: in a text whose third character is the null one, the index is 2
    // and the user reads 3.
    const qsizetype nulo = valor.toString().indexOf(QChar(0));
    if (nulo < 0)
        return;
    EOleException e(u"O texto de %1 tem um caractere nulo (código 0) na posição %2, que o banco de dados "
                    "não aceita. Nada foi gravado; corrija o texto e repita a operação."_s.arg(nome)
                        .arg(nulo + 1));
    e.setParaOUsuario(true);
    throw e;
}

// Turns SQLite's English text into the message to show; the two flags are optional outputs. The
// conditions someone can act on are tried first, and a match there ends the search with
// paraOUsuario set.
QString traduzErro(const QString &t, bool *conexaoPerdida, bool *paraOUsuario) {
    if (conexaoPerdida)
        *conexaoPerdida = false;
    // Conditions the user or the administrator can act on, in their words.
    static const std::pair<const char *, QString> Acionaveis[] = {
        {"LIKE or GLOB pattern too complex",
         u"O texto da pesquisa é longo ou complexo demais. Encurte-o e pesquise de novo."_s},
        {"attempt to write a readonly database",
         u"Os arquivos do servidor não aceitam gravação (somente leitura): nada foi gravado. Peça ao "
         "administrador permissão de gravação na pasta do servidor e nos seus arquivos."_s},
        {"database or disk is full", TextosBD::DiscoCheio},
        {"database is locked", TextosBD::OutraEstacaoGravando},
        {"database is busy", TextosBD::OutraEstacaoGravando},
        {"database disk image is malformed",
         u"Um arquivo do servidor está corrompido: a operação não foi concluída e nada foi gravado. Peça ao "
         "administrador que restaure o arquivo da cópia de segurança."_s},
    };
    for (const auto &[ingles, portugues] : Acionaveis)
        if (t.contains(QLatin1String(ingles))) {
            if (paraOUsuario)
                *paraOUsuario = true;
            return portugues;
        }
    if (paraOUsuario)
        *paraOUsuario = false;
    static const QRegularExpression coluna(u"no such column: ([^\\s]+)"_s);
    static const QRegularExpression perto(u"near \"([^\"]*)\": syntax error"_s);
    static const QRegularExpression tabela(u"no such table: ([^\\s]+)"_s);
    static const QRegularExpression funcao(u"no such function: ([^\\s]+)"_s);
    static const QRegularExpression naoNulo(u"NOT NULL constraint failed: ([^.\\s]+)\\.([^\\s]+)"_s);
    QRegularExpressionMatch m;
    if ((m = coluna.match(t)).hasMatch()) {
        QString c = m.captured(1);
        // Drops the qualifier: "V.nome" is reported as nome.
        c = c.mid(c.lastIndexOf(QLatin1Char('.')) + 1);
        return u"Invalid column name '%1'."_s.arg(c);
    }
    if ((m = perto.match(t)).hasMatch())
        return u"Incorrect syntax near '%1'."_s.arg(m.captured(1));
    // Comes after the pattern that quotes the offending word, so it only catches syntax errors
    // that name none.
    if (t.contains(QLatin1String("syntax error")) || t.contains(QLatin1String("incomplete input")))
        return u"Incorrect syntax near the end of the statement."_s;
    if ((m = tabela.match(t)).hasMatch())
        return u"Invalid object name '%1'."_s.arg(m.captured(1));
    if ((m = funcao.match(t)).hasMatch())
        return u"'%1' is not a recognized built-in function name."_s.arg(m.captured(1));
    if (t.contains(QLatin1String("FOREIGN KEY constraint failed")))
        return Restricoes::referenciaAusente(QString(), QString(), QString());
    if ((m = chaveUnica().match(t)).hasMatch()) {
        const QString nome = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        // The table is what precedes the first dot: "t.a, t.b" gives t. When the message names an
        // index, the table is empty.
        return Restricoes::unica(nome, m.captured(2).section(QLatin1Char('.'), 0, 0), {});
    }
    // SQLite gives table and then column, while the message wants the column first, hence the
    // swapped groups.
    if ((m = naoNulo.match(t)).hasMatch())
        return u"Cannot insert the value NULL into column '%1', table '%2'; column does not "
               "allow nulls. The statement has been terminated."_s.arg(m.captured(2), m.captured(1));
    if (t.contains(QLatin1String("CHECK constraint failed")))
        return u"The statement conflicted with the CHECK constraint. "
               "The statement has been terminated."_s;
    // These texts are all reported as a lost connection, and the flag tells the caller so.
    if (t.contains(QLatin1String("unable to open database")) || t.contains(QLatin1String("disk I/O error")) ||
        t.contains(QLatin1String("file is not a database")) ||
        t.contains(QLatin1String("no such savepoint")) || t.contains(QLatin1String("Driver not loaded"))) {
        if (conexaoPerdida)
            *conexaoPerdida = true;
        return TextosBD::ConexaoPerdida;
    }
    // A text not recognised above is returned unchanged, so its detail is not lost.
    return t;
}

// For callers that have only the error text: the exception carries no connection and neither flag.
void lancaErroTexto(const QString &texto) {
    throw EOleException(traduzErro(texto));
}

} // namespace DadosSQL

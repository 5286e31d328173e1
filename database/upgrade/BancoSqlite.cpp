/*
 * Runs the upgrade's SQL on a single SQLite handle and keeps the window alive while it does.
 * Statements are prepared and stepped in executaTodos or linhas; meanwhile SQLite calls back into
 * trabalhando during long work and into ocupado when a lock is in the way. A wait warns the
 * administrator once, naming the programs found in /proc/locks, and fimDeEspera withdraws the
 * warning when the statement ends or fails. Versions come from user_version, or from the shape
 * that leForma reads through existe.
 */
#include "BancoSqlite.h"

#include "Formas.h"
#include "FuncoesSQL.h"
#include "ServidorLocal.h"

#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

// The programs (other than this one) that hold SQLite's locks on `arquivo`, from /proc/locks:
// "sqlite3, processo 4321".
QStringList quemUsa(const QString &arquivo) {
    // The result only serves a message, so a file or a lock list that cannot be read gives an
    // empty list and no error.
    struct stat st {};
    if (::stat(QFile::encodeName(arquivo).constData(), &st) != 0)
        return {};
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    // SQLite's lock bytes: the pending and reserved bytes and the shared range after them.
    constexpr qint64 Inicio = 0x40000000, Fim = Inicio + 512;
    QStringList r;
    const qint64 eu = ::getpid();
    for (const QByteArray &linha : locks.readAll().split('\n')) {
        // A line reads like "1: POSIX ADVISORY WRITE 4321 08:02:131099 1073741824 1073742335": the
        // process is field 4, the device and inode field 5, the first and last byte fields 6 and
        // 7. A waiting request has "->" after its number, which is removed so that the fields keep
        // these places.
        QList<QByteArray> c = linha.simplified().split(' ');
        c.removeAll("->");
        if (c.size() < 8 || c.at(1) != "POSIX")
            continue;
        const qint64 pid = c.at(4).toLongLong();
        const QList<QByteArray> disp = c.at(5).split(':');
        if (pid <= 0 || pid == eu || disp.size() != 3)
            continue;
        bool ok1 = false, ok2 = false;
        // The device numbers are hexadecimal and the inode is decimal. All three must match, since
        // an inode number is unique only within its device.
        const uint maior = disp.at(0).toUInt(&ok1, 16), menor = disp.at(1).toUInt(&ok2, 16);
        if (!ok1 || !ok2 || maior != major(st.st_dev) || menor != minor(st.st_dev) ||
            disp.at(2).toULongLong() != st.st_ino)
            continue;
        const qint64 de = c.at(6).toLongLong();
        const qint64 ate = c.at(7) == "EOF" ? Fim : c.at(7).toLongLong();
        // The last byte in /proc/locks is inclusive while Fim is exclusive. Inicio is 1073741824,
        // so a lock that ends at 1073741823 is skipped and one that starts at 1073742335 still
        // counts.
        if (ate < Inicio || de >= Fim)
            continue;
        QFile comm(u"/proc/%1/comm"_s.arg(pid));
        const QString nome = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                                            : u"programa desconhecido"_s;
        const QString quem = u"%1, processo %2"_s.arg(nome).arg(pid);
        // A process may hold several of these bytes at once, yet it is named once per file.
        if (!r.contains(quem))
            r << quem;
    }
    return r;
}

QString primeiraMaiuscula(QString t) {
    if (!t.isEmpty())
        t[0] = t[0].toUpper();
    return t;
}

} // namespace

QString arquivoDe(const QString &pasta, const QString &banco) {
    return pasta + QLatin1Char('/') + banco + u".db"_s;
}

// "o arquivo dbCorporativo.db está em uso por outro programa (sqlite3, processo 4321)".
QString descreveUso(const QString &pasta) {
    QStringList l;
    for (const QString &b : TServidorLocal::Bancos()) {
        const QStringList quem = quemUsa(arquivoDe(pasta, b));
        if (!quem.isEmpty())
            l << u"o arquivo %1.db está em uso por outro programa (%2)"_s.arg(b, quem.join(u"; "_s));
    }
    // The holder may have let go before /proc/locks was read, or may not be listed there; the
    // message then names the folder only.
    if (l.isEmpty())
        return u"um arquivo do banco de dados em %1 está em uso por outro programa"_s.arg(pasta);
    return l.join(u", e "_s);
}

TBancoSqlite::TBancoSqlite(const QString &pasta, IProgresso *progresso)
    : m_pasta(pasta), m_progresso(progresso) {
    const QString principal = arquivoDe(pasta, u"dbVarzelonte"_s);
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(principal.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually leaves a handle even when opening fails, and the message and code are
        // read from it, so the exception is built before the close. The destructor does not run
        // for a constructor that throws, hence the close here.
        const EFalhaSqlite e(u"Não foi possível abrir %1: %2"_s.arg(principal, erro()), codigo());
        sqlite3_close(m_db);
        m_db = nullptr;
        throw e;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_handler(m_db, &TBancoSqlite::ocupado, this);
    // SQLite calls trabalhando about every 1000 instructions of its virtual machine. The timer
    // that it reads is started below, before the first statement runs.
    sqlite3_progress_handler(m_db, 1000, &TBancoSqlite::trabalhando, this);
    m_continua.start();
    FuncoesSQL::registra(m_db, nullptr);
    // ATTACH is refused inside a transaction, so it is done here, before one can be open. The path
    // goes as a value and needs no quoting.
    for (const QString &b : TServidorLocal::Bancos())
        if (b != u"dbVarzelonte"_s)
            executa(u"ATTACH DATABASE $1 AS "_s + b, {arquivoDe(pasta, b)});
}

TBancoSqlite::~TBancoSqlite() {
    sqlite3_close(m_db);
}

QString TBancoSqlite::esquema(const QString &banco) {
    return banco == u"dbVarzelonte"_s ? u"main"_s : banco;
}

void TBancoSqlite::executa(const QString &sql, const QStringList &valores) {
    if (valores.isEmpty())
        executaTodos(sql);
    else
        linhas(sql, valores);
}

void TBancoSqlite::executaTodos(const QString &sql) {
    const QByteArray texto = sql.toUtf8();
    const char *resto = texto.constData();
    while (resto && *resto) {
        sqlite3_stmt *st = nullptr;
        const char *seguinte = nullptr;
        // Each statement is compiled only after the one before it has run, so in "CREATE TABLE a
        // (x); INSERT INTO a VALUES (1)" the second already finds the table. `seguinte` is left at
        // the start of the next one.
        if (sqlite3_prepare_v2(m_db, resto, -1, &st, &seguinte) != SQLITE_OK)
            falha();
        // Finalises the statement on every way out, falha's exception included.
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> dono(st, &sqlite3_finalize);
        resto = seguinte;
        if (!st)
            continue; // blanks or a comment
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        fimDeEspera();
        if (rc != SQLITE_DONE)
            falha();
    }
    // Short statements may never reach the progress handler's 1000 instructions, so the progress
    // is also fed after each text.
    continua();
}

QList<QStringList> TBancoSqlite::linhas(const QString &sql, const QStringList &valores) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        falha();
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> dono(st, &sqlite3_finalize);
    QList<QByteArray> textos;
    for (const QString &v : valores)
        textos << v.toUtf8();
    // Parameters are numbered from 1. SQLITE_STATIC means that SQLite keeps the pointers without
    // copying, so `textos` has to outlive the stepping.
    for (int i = 0; i < textos.size(); ++i)
        sqlite3_bind_text(st, i + 1, textos.at(i).constData(), int(textos.at(i).size()), SQLITE_STATIC);
    QList<QStringList> r;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList l;
        // A NULL column gives a null pointer, which fromUtf8 turns into an empty string.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            l << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
        r << l;
    }
    fimDeEspera();
    if (rc != SQLITE_DONE)
        falha();
    return r;
}

TVersoes TBancoSqlite::versoes() {
    TVersoes v;
    for (const QString &b : TServidorLocal::Bancos()) {
        const int n = linhas(u"PRAGMA %1.user_version"_s.arg(esquema(b))).value(0).value(0).toInt();
        if (n >= 1) {
            v.numeros[b] = n;
            continue;
        }
        const TForma f = leForma(false, b, [&](const TMarca &m) { return existe(b, m); });
        v.numeros[b] = f.versao;
        v.formas[b] = f;
    }
    completaSemEtapas(false, v);
    return v;
}

TLinhas TBancoSqlite::linhasDasTabelas() {
    QStringList tabelas;
    QHash<QString, QString> esquemas;
    for (const QString &b : TServidorLocal::Bancos())
        for (const QStringList &t :
             linhas(u"SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                    "AND sql NOT LIKE 'CREATE VIRTUAL%'"_s.arg(esquema(b)))) {
            tabelas << t.value(0);
            esquemas.insert(t.value(0), esquema(b));
        }
    // The function keeps `this` and counts on this handle when called, so the result must not be
    // used after this object is gone. `esquemas` is copied, since the local one ends here.
    return TLinhas(tabelas, [this, esquemas](const QString &t) {
        return linhas(u"SELECT COUNT(*) FROM %1.\"%2\""_s.arg(esquemas.value(t), t))
            .value(0)
            .value(0)
            .toLongLong();
    });
}

bool TBancoSqlite::existe(const QString &banco, const TMarca &m) {
    const QString s = esquema(banco);
    // sqlite_master keeps names as they were written, so the queries below put both sides in lower
    // case.
    const auto algum = [&](const QString &sql, const QStringList &valores) {
        return !linhas(sql, valores).isEmpty();
    };
    switch (m.tipo) {
    case TMarca::Tipo::Tabela:
        return algum(u"SELECT 1 FROM %1.sqlite_master WHERE type IN ('table', 'view') AND lower(name) = "
                     "lower($1)"_s.arg(s),
                     {m.tabela});
    case TMarca::Tipo::Coluna:
        return algum(u"SELECT 1 FROM pragma_table_info($1, $2) WHERE lower(name) = lower($3)"_s,
                     {m.tabela, s, m.nome});
    case TMarca::Tipo::Indice: {
        if (!algum(u"SELECT 1 FROM %1.sqlite_master WHERE type = 'index' AND lower(name) = lower($1) AND "
                   "lower(tbl_name) = lower($2)"_s.arg(s),
                   {m.nome, m.tabela}))
            return false;
        if (m.primeiroTermo.isEmpty())
            return true;
        const QString nome =
            linhas(
                u"SELECT name FROM %1.sqlite_master WHERE type = 'index' AND lower(name) = lower($1)"_s.arg(
                    s),
                {m.nome})
                .value(0)
                .value(0);
        // key = 1 leaves out the auxiliary columns that SQLite appends to an index, such as the
        // rowid. A first term that is an expression has no name and becomes '', which cannot equal
        // the non-empty term sought.
        return linhas(
                   u"SELECT coalesce(name, '') FROM pragma_index_xinfo($1, $2) WHERE key = 1 ORDER BY seqno "
                   "LIMIT 1"_s,
                   {nome, s})
                   .value(0)
                   .value(0)
                   .compare(m.primeiroTermo, Qt::CaseInsensitive) == 0;
    }
    case TMarca::Tipo::Gatilho:
        // instr is case-sensitive and searches the CREATE TRIGGER text as it was written.
        return algum(u"SELECT 1 FROM %1.sqlite_master WHERE type = 'trigger' AND lower(name) = lower($1) AND "
                     "lower(tbl_name) = lower($2) AND instr(sql, $3) > 0"_s.arg(s),
                     {m.nome, m.tabela, m.contem});
    case TMarca::Tipo::ChaveSemReuso:
        // Read from the table's CREATE text, where the keyword appears if it was declared. A table
        // that does not exist gives an empty text and so false.
        return linhas(
                   u"SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND lower(name) = lower($1)"_s.arg(
                       s),
                   {m.tabela})
            .value(0)
            .value(0)
            .contains(u"AUTOINCREMENT"_s, Qt::CaseInsensitive);
    }
    return false;
}

QString TBancoSqlite::erro() const {
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

int TBancoSqlite::codigo() const {
    // The handle is null when SQLite could not even allocate one; there is no code to ask for
    // then.
    return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
}

void TBancoSqlite::falha() {
    // Withdraws a pending warning first, so that it does not stay on screen beside the failure.
    fimDeEspera();
    throw EFalhaSqlite(erro(), codigo());
}

void TBancoSqlite::continua() {
    // Called very often during a long statement, so the timer limits how often the progress is
    // really told.
    if (m_progresso && m_continua.elapsed() >= IntervaloContinuaMs) {
        m_continua.restart();
        m_progresso->continua();
    }
}

int TBancoSqlite::trabalhando(void *p) {
    static_cast<TBancoSqlite *>(p)->continua();
    // Any other value would make SQLite interrupt the running statement.
    return 0;
}

int TBancoSqlite::ocupado(void *p, int vezes) {
    return static_cast<TBancoSqlite *>(p)->espera(vezes);
}

// Another program holds a lock this handle needs: the administrator is told at once, the wait goes
// on while the window paints, and ends after the progress's limit.
int TBancoSqlite::espera(int vezes) {
    // SQLite counts the calls made for the same lock from 0, so 0 marks a new wait and restarts
    // its limit.
    if (vezes == 0)
        m_espera.start();
    const int limite = m_progresso ? m_progresso->esperaMaximaMs() : IProgresso::EsperaPadraoMs;
    // Returning 0 makes SQLite give up: the statement fails with SQLITE_BUSY and goes the way of
    // any other error.
    if (m_espera.elapsed() >= limite)
        return 0;
    // Once per wait, although SQLite calls again after each pause. A limit of 30000 ms is shown as
    // 30 seconds.
    if (m_progresso && !m_avisado) {
        m_avisado = true;
        m_progresso->aguarda(u"%1. O programa aguarda que ele o libere (até %2 segundos)…"_s
                                 .arg(primeiraMaiuscula(descreveUso(m_pasta)))
                                 .arg(limite / 1000));
    }
    if (m_progresso)
        m_progresso->continua();
    // Pauses before SQLite tries the lock again, which the 1 below asks for.
    sqlite3_sleep(IntervaloContinuaMs);
    return 1;
}

void TBancoSqlite::fimDeEspera() {
    // An empty text takes the warning away, and only if one was given. Clearing the flag lets a
    // later wait warn again.
    if (m_avisado && m_progresso)
        m_progresso->aguarda({});
    m_avisado = false;
}

} // namespace Esquema

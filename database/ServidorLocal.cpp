/*
 * Creates, checks and opens the embedded server, a folder holding dbMaster.db and one SQLite file
 * for each name in Bancos(). abrir() opens the master file through Qt and attaches the others, so
 * a single connection reaches them all by schema name, while criaBancos() and executaScript() work
 * on SQLite handles of their own. The schemas come from scripts in the program's resources, which
 * have to be initialized before they are read. The helpers report failures as Exception, and
 * abrir() turns those of its setup into the EOleException its callers expect. The constructor also
 * fills the table of procedures that procedimento() searches.
 */
#include "ServidorLocal.h"

#include "Erros.h"
#include "Esquema.h"
#include "FuncoesSQL.h"
#include "Procedimento.h"
#include "procedures/Procedimentos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

static void inicializaRecursos() {
    Q_INIT_RESOURCE(scripts);
}

namespace {

// Not one of Bancos(): it is the file a connection opens as main, and criaBancos() gives it a
// version but no script.
const QString Master = u"dbMaster"_s;

QString arquivo(const QString &pasta, const QString &banco) {
    return pasta + QLatin1Char('/') + banco + ".db";
}

// Encoded so that a blank, # or ? in the folder's name is not read as part of the URI. mode=rw
// refuses a missing file, where SQLite would otherwise create an empty one.
QString uri(const QString &caminho) {
    return QUrl::fromLocalFile(QFileInfo(caminho).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           u"?mode=rw"_s;
}

QString leRecurso(const QString &nome) {
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(u"Recurso ausente: %1"_s.arg(nome));
    return QString::fromUtf8(f.readAll());
}

// SQLite allocates the message, so it is copied and freed before the throw. `onde` tells the
// reader which script or setting failed.
void exec(sqlite3 *db, const QString &sql, const QString &onde) {
    char *erro = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &erro) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(erro ? erro : "erro desconhecido");
        sqlite3_free(erro);
        throw Exception(u"%1: %2"_s.arg(onde, msg));
    }
}

// Null when the driver is not Qt's SQLite one. The handle still belongs to the connection: do not
// close it here, nor use it after the connection closes.
sqlite3 *handle(const QSqlDatabase &db) {
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

struct Sqlite {
    sqlite3 *db = nullptr;
    explicit Sqlite(const QString &caminho, bool cria) {
        const int flags = SQLITE_OPEN_READWRITE | (cria ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(caminho.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
            // A constructor that throws gets no destructor call, so the handle is closed here,
            // after its message is copied.
            sqlite3_close(db);
            db = nullptr;
            throw Exception(u"Não foi possível abrir %1: %2"_s.arg(caminho, msg));
        }
    }
    ~Sqlite() { sqlite3_close(db); }
    // A copy would close the same handle twice.
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;
};

} // namespace

TServidorLocal::TServidorLocal() {
    inicializaRecursos();
    Procedimentos::registraTodos(*this);
}
TServidorLocal::~TServidorLocal() = default;

// Each name serves as file name, as schema name and, unquoted, inside SQL text, so it must stay a
// plain identifier.
const QStringList &TServidorLocal::Bancos() {
    static const QStringList b{u"dbVarzelonte"_s, u"dbCorporativo"_s, u"dbFolha"_s};
    return b;
}

// Looks at the files from outside only; what they contain is the business of problemaArquivo().
bool TServidorLocal::existe(const QString &pasta) {
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
        return false;
    if (!QFileInfo(arquivo(pasta, Master)).isFile())
        return false;
    for (const QString &b : Bancos())
        if (!QFileInfo(arquivo(pasta, b)).isFile() || !QFileInfo(arquivo(pasta, b)).isReadable())
            return false;
    return true;
}

QDateTime TServidorLocal::agora() const {
    return m_relogioFixo.isValid() ? m_relogioFixo : QDateTime::currentDateTime();
}

QSqlDatabase TServidorLocal::abrir(const QString &nomeConexao, const QString &servidor,
                                   const QString &catalogo) {
    if (servidor.isEmpty())
        throw EOleException(TextosBD::SemConexao);
    if (!QFileInfo(servidor).isDir())
        throw EOleException(TextosBD::SemConexao + u" (a pasta do servidor %1 não existe)"_s.arg(servidor));
    // Checked before opening so that the user learns which file is at fault; past this point a
    // failure gives just the general text.
    for (const QString &a : Arquivos()) {
        const QString problema = problemaArquivo(servidor + QLatin1Char('/') + a);
        if (!problema.isEmpty())
            throw EOleException(TextosBD::SemConexao + u" ("_s + problema + u")"_s);
    }
    // Keeps the spelling of Bancos(), not the caller's: " DBFOLHA " gives dbFolha, which is then
    // compared exactly and written into SQL.
    QString atual;
    for (const QString &b : Bancos())
        if (b.compare(catalogo.trimmed(), Qt::CaseInsensitive) == 0)
            atual = b;
    if (atual.isEmpty())
        throw EOleException(
            u"Cannot open database \"%1\" requested by the login. The login failed."_s.arg(catalogo));

    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, nomeConexao);
    db.setDatabaseName(uri(arquivo(servidor, Master)));
    db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=15000"_s);
    // Always throws, so the lines after a call to it are not reached. Qt wants no QSqlDatabase
    // copy alive when a connection is removed, hence the empty assignment first.
    auto falha = [&](const QString &) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(nomeConexao);
        throw EOleException(TextosBD::SemConexao);
    };
    if (!db.open())
        falha(db.lastError().text());
    sqlite3 *h = handle(db);
    if (!h)
        falha(u"driver"_s);
    FuncoesSQL::registra(h, this);
    try {
        // SQLite leaves foreign keys off on each new connection, and ignores this setting inside a
        // transaction.
        exec(h, u"PRAGMA foreign_keys = ON"_s, u"pragma"_s);
        // SQLite looks for an unqualified table name in the attached databases in the order they
        // were attached, so the one asked for goes first: for dbFolha, the order is dbFolha,
        // dbVarzelonte, dbCorporativo.
        QStringList ordem{atual};
        for (const QString &b : Bancos())
            if (b != atual)
                ordem << b;
        for (const QString &b : ordem) {
            QSqlQuery q(db);
            // The path can be bound, but the schema name has to be in the text; it comes from
            // Bancos(), not from the caller.
            q.prepare(u"ATTACH DATABASE ? AS "_s + b);
            q.addBindValue(uri(arquivo(servidor, b)));
            if (!q.exec())
                throw Exception(q.lastError().text());
            // With a rollback journal, a transaction over several attached files commits in all or
            // in none. Under WAL that would hold for each file by itself only.
            exec(h, u"PRAGMA %1.journal_mode = DELETE; PRAGMA %1.synchronous = FULL"_s.arg(b), b);
            // Room for the invoice table's indexes at scale (the default 2 MiB rereads them from
            // disk on every month of a report); pages are taken only as they are read.
            exec(h, u"PRAGMA %1.cache_size = %2"_s.arg(b).arg(TamanhoCache), b);
        }
        exec(h, leRecurso(u":/vz/schema/conexao.sql"_s), u"conexao.sql"_s);
    } catch (const Exception &) {
        falha(QString());
    }
    return db;
}

// The pointer leads into m_procs, so do not keep it across a call to registra(). An unknown name
// gives null.
const TDefProcedimento *TServidorLocal::procedimento(const QString &nome) const {
    auto it = m_procs.constFind(TProcedimento::normalizaNome(nome));
    return it == m_procs.cend() ? nullptr : &it.value();
}

void TServidorLocal::registra(TDefProcedimento def) {
    // Taken before `def` is moved from. A second definition whose name normalizes to the same key
    // replaces the first.
    const QString chave = TProcedimento::normalizaNome(def.nome);
    m_procs.insert(chave, std::move(def));
}

QStringList TServidorLocal::Arquivos() {
    QStringList r;
    for (const QString &b : Bancos() + QStringList{Master})
        r << b + u".db"_s;
    return r;
}

// Anything by one of these names counts, even a folder, as it would stand in the way of
// criaBancos().
QStringList TServidorLocal::presentes(const QString &pasta) {
    QStringList r;
    for (const QString &a : Arquivos())
        if (QFileInfo(pasta + QLatin1Char('/') + a).exists())
            r << a;
    return r;
}

// Returns what is wrong with the file, in words for the user, or an empty text when these checks
// find nothing. They read the header and the size, not the pages.
QString TServidorLocal::problemaArquivo(const QString &caminho) {
    const QFileInfo fi(caminho);
    const QString nome = fi.fileName();
    if (!fi.exists())
        return u"%1: arquivo não encontrado"_s.arg(nome);
    if (!fi.isFile())
        return u"%1: não é um arquivo"_s.arg(nome);
    QFile f(caminho);
    // The file is really opened too, since the permission flags alone may not tell whether that
    // works.
    if (!fi.isReadable() || !fi.isWritable() || !f.open(QIODevice::ReadOnly))
        return u"%1: sem permissão de leitura e gravação"_s.arg(nome);
    // The first 100 bytes are SQLite's header: its magic text, the page size and, when the
    // header is current, the number of pages the file must hold.
    const QByteArray h = f.read(100);
    const qint64 tamanho = fi.size();
    if (h.size() < 100)
        return u"%1: arquivo truncado"_s.arg(nome);
    // The literal's zero byte is part of the 16 compared; QByteArrayLiteral keeps it, where a
    // plain C string would end before it.
    if (!h.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return u"%1: arquivo corrompido"_s.arg(nome);
    // Reads `n` bytes, the highest first: 0x10 0x00 gives 4096. With more than 4 the first ones
    // would be shifted out.
    auto be = [&h](int pos, int n) {
        quint32 v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | quint8(h.at(pos + i));
        return v;
    };
    const quint32 bruto = be(16, 2);
    // 65536 does not fit in two bytes, so the format writes it as 1.
    const quint32 pagina = bruto == 1 ? 65536 : bruto;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
    // not and is refused.
    if (pagina < 512 || pagina > 65536 || (pagina & (pagina - 1)) != 0)
        return u"%1: arquivo corrompido"_s.arg(nome);
    const quint32 paginas = be(28, 4);
    // The page count holds only when the change counter at 24 equals the one noted at 92;
    // otherwise a program that does not keep the count wrote last, and the size is checked against
    // one page alone.
    const bool contagemValida = paginas > 0 && be(24, 4) == be(92, 4);
    // Multiplied in 64 bits: 2,000,000 pages of 4096 bytes are over 8 billion, past what 32 bits
    // hold. A file longer than its count passes.
    if (tamanho < pagina || (contagemValida && tamanho < qint64(paginas) * pagina))
        return u"%1: arquivo truncado"_s.arg(nome);
    return QString();
}

void TServidorLocal::criaBancos(const QString &pasta) {
    const QStringList existentes = presentes(pasta);
    if (!existentes.isEmpty())
        throw Exception(u"A pasta %1 já contém bancos de dados (%2)."_s.arg(pasta, existentes.join(u", "_s)));
    inicializaRecursos();
    if (!QDir().mkpath(pasta))
        throw Exception(u"Não foi possível criar a pasta %1."_s.arg(pasta));
    // Declared before the connections below, so that when something throws they close before this
    // list goes.
    TArquivosCriados criados;
    auto novo = [&](const QString &banco) {
        const QString caminho = arquivo(pasta, banco);
        // Created here, readable by its owner only, so that nothing else is ever overwritten;
        // SQLite gives its journals the permissions of the file.
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw Exception(u"Não foi possível criar %1: %2"_s.arg(caminho, f.errorString()));
        // Noted only once this call has created it, so a file that was already there never enters
        // the list desfaz() removes.
        criados.adiciona(caminho);
        return caminho;
    };
    {
        // No create flag is needed: novo() left an empty file, which SQLite takes as a new
        // database.
        Sqlite m(novo(Master), false);
        exec(m.db, u"PRAGMA journal_mode = DELETE; PRAGMA user_version = 1"_s, Master);
    }
    for (const QString &b : Bancos()) {
        Sqlite s(novo(b), false);
        FuncoesSQL::registra(s.db, nullptr);
        // Stands apart from the script because the journal mode cannot change inside a
        // transaction.
        exec(s.db, u"PRAGMA journal_mode = DELETE"_s, b);
        // A new database is in the newest shape: its version is the program's.
        exec(s.db,
             u"BEGIN;"_s + scripts(u"schema"_s, b) +
                 u";PRAGMA user_version = %1;COMMIT;"_s.arg(Esquema::versaoDoPrograma()),
             b + u".sql"_s);
    }
    criados.confirma();
}

void TArquivosCriados::desfaz() {
    for (const QString &c : std::as_const(m_arquivos)) {
        // The journal goes first: left alone beside a later database of the same name, it could be
        // rolled back into it.
        QFile::remove(c + u"-journal"_s);
        QFile::remove(c);
    }
    m_arquivos.clear();
}

// The single file comes first, then those of the folder by name, so a later script may use what an
// earlier one made. Either may be missing; with neither the text is empty.
QString TServidorLocal::scripts(const QString &pasta, const QString &banco) {
    inicializaRecursos();
    const QString base = u":/vz/%1/"_s.arg(pasta);
    QString sql;
    if (QFile::exists(base + banco + u".sql"_s))
        sql = leRecurso(base + banco + u".sql"_s);
    QDir dir(base + banco);
    // The semicolon closes the previous script in case it ends without one.
    for (const QString &f : dir.entryList({u"*.sql"_s}, QDir::Files, QDir::Name))
        sql += u";\n"_s + leRecurso(dir.filePath(f));
    return sql;
}

// `banco` is attached first, so its tables answer to unqualified names in the script, as in
// abrir().
void TServidorLocal::executaScript(const QString &pasta, const QString &banco, const QString &sql) {
    if (!existe(pasta))
        throw Exception(u"Servidor inexistente: %1"_s.arg(pasta));
    Sqlite s(arquivo(pasta, Master), false);
    FuncoesSQL::registra(s.db, nullptr);
    exec(s.db, u"PRAGMA foreign_keys = ON"_s, u"pragma"_s);
    QStringList ordem{banco};
    for (const QString &b : Bancos())
        if (b != banco)
            ordem << b;
    for (const QString &b : ordem) {
        QString caminho = QFileInfo(arquivo(pasta, b)).absoluteFilePath();
        // The path goes into a quoted SQL literal, so a quote in it is doubled: /d'oeste becomes
        // /d''oeste.
        caminho.replace(QLatin1Char('\''), u"''"_s);
        exec(s.db, u"ATTACH DATABASE '%1' AS %2"_s.arg(caminho, b), b);
    }
    // If a statement fails, COMMIT is not reached and closing the connection undoes the rest. The
    // script must not open a transaction of its own, since SQLite refuses a BEGIN inside another.
    exec(s.db, u"BEGIN;"_s + sql + u";COMMIT;"_s, banco);
}

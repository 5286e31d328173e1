#include "Esquema.h"

#include "FuncoesSQL.h"
#include "ServidorLocal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <libpq-fe.h>
#include <poll.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// "dbVarzelonte na versão 1, dbCorporativo na versão 1 e dbFolha na versão 1".
QString listaVersoes(const QMap<QString, int> &v) {
    QStringList l;
    for (const QString &b : TServidorLocal::Bancos())
        if (v.contains(b))
            l << u"%1 na versão %2"_s.arg(b).arg(v.value(b));
    if (l.size() < 2)
        return l.join(QString());
    const QString ultimo = l.takeLast();
    return l.join(u", "_s) + u" e "_s + ultimo;
}

// The failure of an upgrade: where, why, and the state the databases are in after it.
EOleException falhaAtualizacao(const QString &onde, const QString &causa, const QString &estado) {
    return paraOUsuario(
        u"A atualização do banco de dados para a versão %1 do esquema não foi feita%2: %3.\n\n%4"_s
            .arg(versaoDoPrograma())
            .arg(onde.isEmpty() ? QString() : u" ("_s + onde + u")"_s, causa, estado));
}

QString estadoInalterado(const QMap<QString, int> &versoes) {
    return u"Nenhum banco foi alterado: %1, como antes. Resolva a causa e tente de novo: a atualização "
           "é refeita do início."_s.arg(listaVersoes(versoes));
}

// ---- What a statement costs: the rows it goes through.

// The rows of the databases' tables by lower-case name, each table counted the first time a step
// names it.
class TLinhas {
public:
    TLinhas(const QStringList &tabelas, std::function<qint64(const QString &)> conta)
        : m_conta(std::move(conta)) {
        for (const QString &t : tabelas)
            m_tabelas.insert(t.toLower(), t);
    }
    bool contem(const QString &tabela) const { return m_tabelas.contains(tabela.toLower()); }
    qint64 de(const QString &tabela) const {
        const QString t = tabela.toLower();
        if (!m_tabelas.contains(t))
            return 0;
        auto it = m_contadas.constFind(t);
        if (it == m_contadas.cend())
            it = m_contadas.insert(t, m_conta(m_tabelas.value(t)));
        return it.value();
    }

private:
    QHash<QString, QString> m_tabelas;
    std::function<qint64(const QString &)> m_conta;
    mutable QHash<QString, qint64> m_contadas;
};

qint64 linhasDe(const TLinhas &linhas, const QString &tabela) {
    return linhas.de(tabela);
}

// A statement's work: 1, plus the rows of the tables it reads or writes row by row. Adding a column
// with a constant default, creating a trigger or a function, dropping an index cost no rows.
qint64 peso(const QString &comando, const TLinhas &linhas) {
    static const QRegularExpression palavra(u"[a-z_][a-z0-9_]*"_s);
    static const QRegularExpression indice(u"^create\\s+(unique\\s+)?index\\b.*?\\bon\\s+([a-z0-9_\\.]+)"_s,
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression alteraLinhas(
        u"^alter\\s+table\\s+([a-z0-9_\\.]+)\\b.*\\b(set\\s+not\\s+null|type|add\\s+constraint|validate)\\b"_s,
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression dados(
        u"^(insert|update|delete|select|with|replace|create\\s+table\\s+\\S+\\s+as)\\b"_s);
    const QString c = comando.toLower().simplified();
    const auto semEsquema = [](const QString &t) { return t.mid(t.lastIndexOf(QLatin1Char('.')) + 1); };
    if (const auto m = indice.match(c); m.hasMatch())
        return 1 + linhasDe(linhas, semEsquema(m.captured(2)));
    if (const auto m = alteraLinhas.match(c); m.hasMatch())
        return 1 + linhasDe(linhas, semEsquema(m.captured(1)));
    if (!dados.match(c).hasMatch())
        return 1;
    qint64 p = 1;
    QSet<QString> vistas;
    for (auto it = palavra.globalMatch(c); it.hasNext();) {
        const QString w = it.next().captured(0);
        if (!vistas.contains(w) && linhas.contem(w)) {
            vistas.insert(w);
            p += linhas.de(w);
        }
    }
    return p;
}

// One step as it runs: its statements with their work, and its hook's.
struct TPlano {
    QString banco;
    TPasso passo;
    QStringList comandos;
    QList<qint64> pesos;
    qint64 pesoGancho = 0;
    qint64 total() const {
        qint64 t = pesoGancho;
        for (qint64 p : pesos)
            t += p;
        return t;
    }
    static qint64 soma(const QList<TPlano> &planos) {
        qint64 t = 0;
        for (const TPlano &p : planos)
            t += p.total();
        return t;
    }
};

// The steps each database still needs, in order, with the work each statement and hook stands for.
QList<TPlano> planeja(bool postgresql, const QMap<QString, int> &versoes, const TLinhas &linhas) {
    QList<TPlano> planos;
    for (const QString &b : TServidorLocal::Bancos())
        for (const TPasso &p : passos(postgresql, b)) {
            if (p.numero <= versoes.value(b))
                continue;
            TPlano pl{b, p, comandos(p.sql, postgresql), {}, 0};
            for (const QString &c : std::as_const(pl.comandos))
                pl.pesos << peso(c, linhas);
            if (gancho(p.numero, b)) {
                pl.pesoGancho = 1;
                for (const QString &t : declaracao(p.numero, b).percorre)
                    pl.pesoGancho += linhasDe(linhas, t);
            }
            planos << pl;
        }
    return planos;
}

// Tells the progress what is done, in thousandths of the whole work.
class TContador {
public:
    TContador(IProgresso *p, qint64 total) : m_p(p), m_total(qMax<qint64>(total, 1)) {}
    void soma(qint64 n) {
        m_feito = qMin(m_feito + n, m_total);
        if (m_p)
            m_p->avanca(int(m_feito * 1000 / m_total), 1000);
    }
    void ate(qint64 feito) { soma(feito - m_feito); }
    qint64 feito() const { return m_feito; }

private:
    IProgresso *m_p;
    qint64 m_total;
    qint64 m_feito = 0;
};

// How often the work lets a window paint.
constexpr int IntervaloContinuaMs = 25;

// ---- The shape of a database that records no version.

int versaoPelaForma(bool postgresql, const QString &banco,
                    const std::function<bool(const TMarca &)> &existe) {
    int v = 1;
    for (const TPasso &p : passos(postgresql, banco)) {
        QList<TMarca> marcas;
        for (const TMarca &m : declaracao(p.numero, banco).marcas)
            if (m.servidor == TMarca::Servidor::Ambos ||
                (m.servidor == TMarca::Servidor::PostgreSQL) == postgresql)
                marcas << m;
        // A step that changes data only leaves nothing to see: it runs again (Esquema.h).
        if (marcas.isEmpty())
            continue;
        if (!std::all_of(marcas.cbegin(), marcas.cend(), existe))
            break;
        v = p.numero;
    }
    return v;
}

// ---- The embedded server: the three files on one handle, so that they commit together.

class EFalhaSqlite : public Exception {
public:
    EFalhaSqlite(const QString &texto, int codigo) : Exception(texto), m_codigo(codigo) {}
    int codigo() const { return m_codigo; }

private:
    int m_codigo;
};

QString arquivoDe(const QString &pasta, const QString &banco) {
    return pasta + QLatin1Char('/') + banco + u".db"_s;
}

// The programs (other than this one) that hold SQLite's locks on `arquivo`, from /proc/locks:
// "sqlite3, processo 4321".
QStringList quemUsa(const QString &arquivo) {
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
        QList<QByteArray> c = linha.simplified().split(' ');
        c.removeAll("->");
        if (c.size() < 8 || c.at(1) != "POSIX")
            continue;
        const qint64 pid = c.at(4).toLongLong();
        const QList<QByteArray> disp = c.at(5).split(':');
        if (pid <= 0 || pid == eu || disp.size() != 3)
            continue;
        bool ok1 = false, ok2 = false;
        const uint maior = disp.at(0).toUInt(&ok1, 16), menor = disp.at(1).toUInt(&ok2, 16);
        if (!ok1 || !ok2 || maior != major(st.st_dev) || menor != minor(st.st_dev) ||
            disp.at(2).toULongLong() != st.st_ino)
            continue;
        const qint64 de = c.at(6).toLongLong();
        const qint64 ate = c.at(7) == "EOF" ? Fim : c.at(7).toLongLong();
        if (ate < Inicio || de >= Fim)
            continue;
        QFile comm(u"/proc/%1/comm"_s.arg(pid));
        const QString nome = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                                            : u"programa desconhecido"_s;
        const QString quem = u"%1, processo %2"_s.arg(nome).arg(pid);
        if (!r.contains(quem))
            r << quem;
    }
    return r;
}

// "o arquivo dbCorporativo.db está em uso por outro programa (sqlite3, processo 4321)".
QString descreveUso(const QString &pasta) {
    QStringList l;
    for (const QString &b : TServidorLocal::Bancos()) {
        const QStringList quem = quemUsa(arquivoDe(pasta, b));
        if (!quem.isEmpty())
            l << u"o arquivo %1.db está em uso por outro programa (%2)"_s.arg(b, quem.join(u"; "_s));
    }
    if (l.isEmpty())
        return u"um arquivo do banco de dados em %1 está em uso por outro programa"_s.arg(pasta);
    return l.join(u", e "_s);
}

QString contaDoProcesso() {
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

QString permissoes(const QString &caminho) {
    const QFileInfo fi(caminho);
    const auto p = fi.permissions();
    QString t;
    for (const auto &[bit, letra] : {std::pair{QFileDevice::ReadOwner, u'r'},
                                     {QFileDevice::WriteOwner, u'w'},
                                     {QFileDevice::ExeOwner, u'x'},
                                     {QFileDevice::ReadGroup, u'r'},
                                     {QFileDevice::WriteGroup, u'w'},
                                     {QFileDevice::ExeGroup, u'x'},
                                     {QFileDevice::ReadOther, u'r'},
                                     {QFileDevice::WriteOther, u'w'},
                                     {QFileDevice::ExeOther, u'x'}})
        t += (p & bit) ? QChar(letra) : u'-';
    return u"%1, dono %2, grupo %3"_s.arg(t, fi.owner(), fi.group());
}

// The cause of an SQLite failure in the administrator's words.
QString causaEmbutido(const EFalhaSqlite &e, const QString &pasta, int esperaMs) {
    switch (e.codigo() & 0xff) {
    case SQLITE_FULL:
        return u"o disco da pasta do servidor (%1) está cheio. Libere espaço nele: a atualização precisa, "
               "além dos bancos, de espaço livre do tamanho de dbVarzelonte.db"_s.arg(pasta);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"%1 e não o liberou em %2 segundos. Feche esse programa (ou o Varzelonte aberto em outra "
               "sessão) e tente de novo"_s.arg(descreveUso(pasta))
                   .arg(esperaMs / 1000);
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: {
        const QString conta = contaDoProcesso();
        if (::access(QFile::encodeName(pasta).constData(), W_OK | X_OK) != 0)
            return u"a pasta do servidor %1 não permite gravação à conta %2 (%3), e o programa cria nela, "
                   "ao lado de cada banco, o diário da transação. Dê a essa conta permissão de gravação na "
                   "pasta e nos seus arquivos (veja \"Sharing the server folder\" no README)"_s.arg(
                       pasta, conta, permissoes(pasta));
        for (const QString &b : TServidorLocal::Bancos())
            if (::access(QFile::encodeName(arquivoDe(pasta, b)).constData(), W_OK) != 0)
                return u"o arquivo %1 não permite gravação à conta %2 (%3). Dê a essa conta permissão de "
                       "gravação nos arquivos da pasta do servidor"_s.arg(arquivoDe(pasta, b), conta,
                                                                          permissoes(arquivoDe(pasta, b)));
        return u"os arquivos do servidor em %1 não aceitam gravação (%2): o disco pode estar montado "
               "somente para leitura"_s.arg(pasta, e.Message());
    }
    case SQLITE_IOERR:
        return u"houve um erro de leitura ou gravação no disco da pasta do servidor %1 (%2). Verifique o "
               "disco"_s.arg(pasta, e.Message());
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return u"um arquivo do banco de dados em %1 está corrompido (%2). Restaure-o da cópia de "
               "segurança"_s.arg(pasta, e.Message());
    default:
        return e.Message();
    }
}

class TServidorSqlite : public IBanco {
public:
    // dbVarzelonte.db is the main file, a real file beside the others: SQLite then commits a
    // transaction that wrote several attached files through a super-journal, all of them or none.
    // A step of dbVarzelonte runs with its names unqualified; a step of another database names its
    // objects with the database's name (dbCorporativo.tabela).
    TServidorSqlite(const QString &pasta, IProgresso *progresso) : m_pasta(pasta), m_progresso(progresso) {
        const QString principal = arquivoDe(pasta, u"dbVarzelonte"_s);
        if (sqlite3_open_v2(principal.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK) {
            const EFalhaSqlite e(u"Não foi possível abrir %1: %2"_s.arg(principal, erro()), codigo());
            sqlite3_close(m_db);
            m_db = nullptr;
            throw e;
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_handler(m_db, &TServidorSqlite::ocupado, this);
        sqlite3_progress_handler(m_db, 1000, &TServidorSqlite::trabalhando, this);
        m_continua.start();
        FuncoesSQL::registra(m_db, nullptr);
        for (const QString &b : TServidorLocal::Bancos())
            if (b != u"dbVarzelonte"_s)
                executa(u"ATTACH DATABASE $1 AS "_s + b, {arquivoDe(pasta, b)});
    }
    ~TServidorSqlite() override { sqlite3_close(m_db); }
    TServidorSqlite(const TServidorSqlite &) = delete;
    TServidorSqlite &operator=(const TServidorSqlite &) = delete;

    static QString esquema(const QString &banco) { return banco == u"dbVarzelonte"_s ? u"main"_s : banco; }

    bool postgresql() const override { return false; }
    void executa(const QString &sql, const QStringList &valores = {}) override {
        if (valores.isEmpty())
            executaTodos(sql);
        else
            linhasComValores(sql, valores);
    }
    QList<QStringList> linhas(const QString &sql) override { return linhasComValores(sql, {}); }
    QList<QStringList> linhas(const QString &sql, const QStringList &valores) {
        return linhasComValores(sql, valores);
    }

    // Every statement of `sql` in turn.
    void executaTodos(const QString &sql) {
        const QByteArray texto = sql.toUtf8();
        const char *resto = texto.constData();
        while (resto && *resto) {
            sqlite3_stmt *st = nullptr;
            const char *seguinte = nullptr;
            if (sqlite3_prepare_v2(m_db, resto, -1, &st, &seguinte) != SQLITE_OK)
                falha();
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
        continua();
    }

    int versao(const QString &banco) {
        const int v = linhas(u"PRAGMA %1.user_version"_s.arg(esquema(banco))).value(0).value(0).toInt();
        if (v >= 1)
            return v;
        return versaoPelaForma(false, banco, [&](const TMarca &m) { return existe(banco, m); });
    }

    // The rows of every table, counted when a step names it.
    TLinhas linhasDasTabelas() {
        QStringList tabelas;
        QHash<QString, QString> esquemas;
        for (const QString &b : TServidorLocal::Bancos())
            for (const QStringList &t : linhas(
                     u"SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                     "AND sql NOT LIKE 'CREATE VIRTUAL%'"_s.arg(esquema(b)))) {
                tabelas << t.value(0);
                esquemas.insert(t.value(0), esquema(b));
            }
        return TLinhas(tabelas, [this, esquemas](const QString &t) {
            return linhas(u"SELECT COUNT(*) FROM %1.\"%2\""_s.arg(esquemas.value(t), t))
                .value(0)
                .value(0)
                .toLongLong();
        });
    }

private:
    bool existe(const QString &banco, const TMarca &m) {
        const QString s = esquema(banco);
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
            const QString nome = linhas(u"SELECT name FROM %1.sqlite_master WHERE type = 'index' AND "
                                        "lower(name) = lower($1)"_s.arg(s),
                                        {m.nome})
                                     .value(0)
                                     .value(0);
            return linhas(u"SELECT coalesce(name, '') FROM pragma_index_xinfo($1, $2) WHERE key = 1 ORDER BY "
                          "seqno LIMIT 1"_s,
                          {nome, s})
                       .value(0)
                       .value(0)
                       .compare(m.primeiroTermo, Qt::CaseInsensitive) == 0;
        }
        case TMarca::Tipo::Gatilho:
            return algum(u"SELECT 1 FROM %1.sqlite_master WHERE type = 'trigger' AND lower(name) = lower($1) "
                         "AND lower(tbl_name) = lower($2) AND instr(sql, $3) > 0"_s.arg(s),
                         {m.nome, m.tabela, m.contem});
        case TMarca::Tipo::ChaveSemReuso:
            return linhas(
                       u"SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND lower(name) = lower($1)"_s
                           .arg(s),
                       {m.tabela})
                .value(0)
                .value(0)
                .contains(u"AUTOINCREMENT"_s, Qt::CaseInsensitive);
        }
        return false;
    }

    QString erro() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    int codigo() const { return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN; }
    [[noreturn]] void falha() {
        fimDeEspera();
        throw EFalhaSqlite(erro(), codigo());
    }

    QList<QStringList> linhasComValores(const QString &sql, const QStringList &valores) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            falha();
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
        fimDeEspera();
        if (rc != SQLITE_DONE)
            falha();
        return r;
    }

    void continua() {
        if (m_progresso && m_continua.elapsed() >= IntervaloContinuaMs) {
            m_continua.restart();
            m_progresso->continua();
        }
    }
    static int trabalhando(void *p) {
        static_cast<TServidorSqlite *>(p)->continua();
        return 0;
    }

    // Another program holds a lock this handle needs: the administrator is told at once, the wait
    // goes on while the window paints, and ends after the progress's limit.
    static int ocupado(void *p, int vezes) { return static_cast<TServidorSqlite *>(p)->espera(vezes); }
    int espera(int vezes) {
        if (vezes == 0)
            m_espera.start();
        const int limite = m_progresso ? m_progresso->esperaMaximaMs() : IProgresso::EsperaPadraoMs;
        if (m_espera.elapsed() >= limite)
            return 0;
        if (m_progresso && !m_avisado) {
            m_avisado = true;
            m_progresso->aguarda(u"%1. O programa aguarda que ele o libere (até %2 segundos)…"_s
                                     .arg(primeiraMaiuscula(descreveUso(m_pasta)))
                                     .arg(limite / 1000));
        }
        if (m_progresso)
            m_progresso->continua();
        sqlite3_sleep(IntervaloContinuaMs);
        return 1;
    }
    void fimDeEspera() {
        if (m_avisado && m_progresso)
            m_progresso->aguarda({});
        m_avisado = false;
    }
    static QString primeiraMaiuscula(QString t) {
        if (!t.isEmpty())
            t[0] = t[0].toUpper();
        return t;
    }

    QString m_pasta;
    IProgresso *m_progresso;
    sqlite3 *m_db = nullptr;
    QElapsedTimer m_continua;
    QElapsedTimer m_espera;
    bool m_avisado = false;
};

// The databases of a folder that can be opened, or none (the connection then says why not).
bool embutidoUtilizavel(const QString &pasta) {
    if (!TServidorLocal::existe(pasta))
        return false;
    for (const QString &a : TServidorLocal::Arquivos())
        if (!TServidorLocal::problemaArquivo(pasta + QLatin1Char('/') + a).isEmpty())
            return false;
    return true;
}

QMap<QString, int> versoesEmbutido(TServidorSqlite &s) {
    QMap<QString, int> v;
    for (const QString &b : TServidorLocal::Bancos())
        v[b] = s.versao(b);
    return v;
}

// The versions after a failure, read afresh; a text that says so when they cannot be read.
QString estadoEmbutido(const QString &pasta) {
    try {
        TServidorSqlite s(pasta, nullptr);
        return u"Os bancos estão assim: %1."_s.arg(listaVersoes(versoesEmbutido(s)));
    } catch (const Exception &e) {
        return u"Não foi possível ler a versão de cada banco depois da falha (%1). A atualização é uma só "
               "transação para os três arquivos: ou todos foram atualizados, ou nenhum. Tente de novo: a "
               "versão de cada banco é conferida e a atualização refeita se ela não foi gravada."_s.arg(
                   e.Message());
    }
}

void desfaz(TServidorSqlite &s) {
    try {
        s.executa(u"ROLLBACK"_s);
    } catch (const Exception &) {
        // SQLite already rolled back a transaction that failed its commit with a full disk.
    }
}

bool atualizaEmbutido(const QString &pasta, IProgresso *progresso) {
    if (!embutidoUtilizavel(pasta))
        return false;
    const int programa = versaoDoPrograma();
    const int esperaMs = progresso ? progresso->esperaMaximaMs() : IProgresso::EsperaPadraoMs;
    QMap<QString, int> versoes;
    std::unique_ptr<TServidorSqlite> s;
    try {
        s = std::make_unique<TServidorSqlite>(pasta, progresso);
        versoes = versoesEmbutido(*s);
    } catch (const EFalhaSqlite &e) {
        throw falhaAtualizacao(u"ao ler a versão dos bancos"_s, causaEmbutido(e, pasta, esperaMs),
                               u"Nada foi alterado."_s);
    }
    recusaMaisNovos(versoes);
    const auto atual = [&] {
        for (int v : std::as_const(versoes))
            if (v != programa)
                return false;
        return true;
    };
    if (atual())
        return false;

    bool aberta = false;
    bool gravando = false;
    QString onde;
    try {
        // Off for the steps (a step may rebuild a table); checked below before the commit. The
        // pragma cannot change inside a transaction.
        s->executa(u"PRAGMA foreign_keys = OFF"_s);
        for (const QString &b : TServidorLocal::Bancos())
            s->executa(
                u"PRAGMA %1.journal_mode = DELETE; PRAGMA %1.synchronous = FULL; PRAGMA %1.cache_size = %2"_s
                    .arg(TServidorSqlite::esquema(b))
                    .arg(TServidorLocal::TamanhoCache));
        onde = u"ao reservar os bancos"_s;
        s->executa(u"BEGIN IMMEDIATE"_s);
        aberta = true;
        // Another workstation may have upgraded while this one waited for the locks.
        versoes = versoesEmbutido(*s);
        recusaMaisNovos(versoes);
        if (atual()) {
            s->executa(u"ROLLBACK"_s);
            return false;
        }
        if (progresso)
            progresso->informa(descreveVersoes(versoes, programa));

        const TLinhas linhas = s->linhasDasTabelas();
        const QList<TPlano> planos = planeja(false, versoes, linhas);
        TContador contador(progresso, TPlano::soma(planos));
        for (int i = 0; i < planos.size(); ++i) {
            const TPlano &pl = planos.at(i);
            onde = u"etapa %1 de %2"_s.arg(pl.passo.nome, pl.banco);
            if (progresso)
                progresso->etapa(
                    u"%1: etapa %2 (%3 de %4)"_s.arg(pl.banco, QFileInfo(pl.passo.nome).baseName())
                        .arg(i + 1)
                        .arg(planos.size()));
            const TGancho *g = gancho(pl.passo.numero, pl.banco);
            if (g && g->antes) {
                const QStringList conflitos = g->antes(*s);
                if (!conflitos.isEmpty())
                    throw paraOUsuario(mensagemConflitos(pl.passo.numero, pl.banco, conflitos));
            }
            for (int c = 0; c < pl.comandos.size(); ++c) {
                s->executaTodos(pl.comandos.at(c));
                contador.soma(pl.pesos.at(c));
            }
            if (g && g->depois)
                g->depois(*s);
            contador.soma(pl.pesoGancho);
        }
        onde = u"ao conferir as referências"_s;
        for (const QString &b : TServidorLocal::Bancos()) {
            const QList<QStringList> orfas =
                s->linhas(u"PRAGMA %1.foreign_key_check"_s.arg(TServidorSqlite::esquema(b)));
            if (!orfas.isEmpty()) {
                QStringList l;
                for (const QStringList &o : orfas)
                    l << u"%1 (linha %2) → %3"_s.arg(o.value(0), o.value(1), o.value(2));
                throw paraOUsuario(u"A atualização do banco de dados %1 deixaria referências sem o registro "
                                   "referido: %2. Nada foi alterado."_s.arg(b, l.join(u"; "_s)));
            }
        }
        for (const QString &b : TServidorLocal::Bancos())
            s->executa(u"PRAGMA %1.user_version = %2"_s.arg(TServidorSqlite::esquema(b)).arg(programa));
        if (progresso)
            progresso->informa(GravandoAtualizacao);
        onde = u"ao gravá-la"_s;
        gravando = true;
        s->executa(u"COMMIT"_s);
        aberta = false;
    } catch (const EOleException &) {
        if (aberta)
            desfaz(*s);
        throw;
    } catch (const EFalhaSqlite &e) {
        if (aberta)
            desfaz(*s);
        s.reset();
        const QString causa = causaEmbutido(e, pasta, esperaMs);
        throw falhaAtualizacao(onde, causa,
                               gravando ? estadoEmbutido(pasta)
                                        : u"%1 %2"_s.arg(u"Nada foi alterado: a transação foi desfeita."_s,
                                                         estadoEmbutido(pasta)));
    } catch (const Exception &e) {
        if (aberta)
            desfaz(*s);
        throw falhaAtualizacao(onde, e.Message(), estadoInalterado(versoes));
    }
    return true;
}

// ---- PostgreSQL: the three schemas of one database, in one transaction.

// Whether libpq's text or the SQLSTATE says that the server ended the connection.
bool conexaoEncerrada(PGconn *c, const QString &estado, const QString &texto) {
    return (c && PQstatus(c) == CONNECTION_BAD) || estado.startsWith(u"08"_s) || estado == u"57P01"_s ||
           estado == u"57P02"_s || estado == u"57P03"_s ||
           texto.contains(u"server closed the connection"_s) || texto.contains(u"SSL SYSCALL error"_s) ||
           texto.contains(u"terminating connection"_s) || texto.contains(u"no connection to the server"_s) ||
           texto.contains(u"SSL connection has been closed unexpectedly"_s);
}

class EFalhaPG : public Exception {
public:
    EFalhaPG(const QString &texto, const QString &estado, bool encerrada)
        : Exception(texto), m_estado(estado), m_encerrada(encerrada) {}
    const QString &estado() const { return m_estado; }
    bool encerrada() const { return m_encerrada; }

private:
    QString m_estado;
    bool m_encerrada;
};

using ResultadoPG = std::unique_ptr<PGresult, decltype(&PQclear)>;

class TBancoPG : public IBanco {
public:
    TBancoPG(PGconn *c, IProgresso *progresso) : m_c(c), m_progresso(progresso) {}
    bool postgresql() const override { return true; }
    void executa(const QString &sql, const QStringList &valores = {}) override { resultado(sql, valores); }
    QList<QStringList> linhas(const QString &sql) override { return linhas(sql, {}); }
    QList<QStringList> linhas(const QString &sql, const QStringList &valores) {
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

    // Sends `sql` (one statement with its values, or several) and waits for every answer while the
    // progress goes on; `aoTerminar(n)` after the n-th statement's answer. The last answer.
    ResultadoPG resultado(const QString &sql, const QStringList &valores,
                          const std::function<void(int)> &aoTerminar = {}) {
        const QByteArray texto = sql.toUtf8();
        int enviado;
        if (valores.isEmpty()) {
            enviado = PQsendQuery(m_c, texto.constData());
        } else {
            QList<QByteArray> textos;
            QVector<const char *> ponteiros;
            for (const QString &v : valores)
                textos << v.toUtf8();
            for (const QByteArray &t : std::as_const(textos))
                ponteiros << t.constData();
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
                if (!comErro) {
                    comErro = true;
                    estadoErro = QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
                    const char *m = PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
                    textoErro = m ? QString::fromUtf8(m) : QString::fromUtf8(PQerrorMessage(m_c)).trimmed();
                }
                continue;
            }
            ++n;
            if (aoTerminar)
                aoTerminar(n);
            ultimo = std::move(r);
        }
        if (comErro || PQstatus(m_c) == CONNECTION_BAD)
            falha(estadoErro, textoErro);
        return ultimo;
    }

    [[noreturn]] void falha(const QString &estado, const QString &texto = {}) {
        const QString t = texto.isEmpty() ? QString::fromUtf8(PQerrorMessage(m_c)).trimmed() : texto;
        throw EFalhaPG(t, estado, conexaoEncerrada(m_c, estado, t));
    }

    int versao(const QString &banco, const QString &comentario) {
        static const QRegularExpression numero(u"versão (\\d+) do esquema"_s);
        if (const auto m = numero.match(comentario); m.hasMatch())
            return m.captured(1).toInt();
        return versaoPelaForma(true, banco, [&](const TMarca &m) { return existe(banco, m); });
    }

    // The rows of every table of the three schemas, estimated from the size of its data.
    TLinhas linhasDasTabelas() {
        QStringList tabelas;
        QHash<QString, qint64> tamanhos;
        for (const QStringList &l :
             linhas(u"SELECT c.relname, pg_relation_size(c.oid) / 100 FROM pg_class c JOIN pg_namespace n "
                    "ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'p', 'm') AND n.nspname IN "
                    "('dbvarzelonte', 'dbcorporativo', 'dbfolha')"_s)) {
            tabelas << l.value(0);
            tamanhos[l.value(0)] = qMax(tamanhos.value(l.value(0)), l.value(1).toLongLong());
        }
        return TLinhas(tabelas, [tamanhos](const QString &t) { return tamanhos.value(t); });
    }

private:
    bool existe(const QString &banco, const TMarca &m) {
        const QString esquema = banco.toLower(), tabela = m.tabela.toLower(), nome = m.nome.toLower();
        const auto algum = [&](const QString &sql, const QStringList &valores) {
            return !linhas(sql, valores).isEmpty();
        };
        const QString daTabela =
            u"SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = $1 AND c.relname = $2"_s;
        switch (m.tipo) {
        case TMarca::Tipo::Tabela:
            return algum(daTabela + u" AND c.relkind IN ('r', 'p', 'v', 'm')"_s, {esquema, tabela});
        case TMarca::Tipo::Coluna:
            return algum(u"SELECT 1 FROM pg_attribute WHERE attrelid IN (%1) AND attname = $3 AND attnum > 0 "
                         "AND NOT attisdropped"_s.arg(daTabela),
                         {esquema, tabela, nome});
        case TMarca::Tipo::Indice:
            return algum(
                u"SELECT 1 FROM pg_index i JOIN pg_class x ON x.oid = i.indexrelid "
                "LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] "
                "WHERE i.indrelid IN (%1) AND x.relname = $3 AND ($4 = '' OR a.attname = $4)"_s.arg(daTabela),
                {esquema, tabela, nome, m.primeiroTermo.toLower()});
        case TMarca::Tipo::Gatilho:
            return algum(
                u"SELECT 1 FROM pg_trigger t WHERE tgrelid IN (%1) AND tgname = $3 AND NOT tgisinternal "
                "AND strpos(pg_get_triggerdef(t.oid), $4) > 0"_s.arg(daTabela),
                {esquema, tabela, nome, m.contem});
        case TMarca::Tipo::ChaveSemReuso:
            return algum(
                u"SELECT 1 FROM pg_attribute WHERE attrelid IN (%1) AND attidentity <> ''"_s.arg(daTabela),
                {esquema, tabela});
        }
        return false;
    }

    PGconn *m_c;
    IProgresso *m_progresso;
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

// The versions of the schemas present.
QMap<QString, int> versoesPG(TBancoPG &pg) {
    QMap<QString, int> v;
    for (const QStringList &l :
         pg.linhas(u"SELECT nspname, coalesce(obj_description(oid, 'pg_namespace'), '') FROM pg_namespace "
                   "WHERE nspname IN ('dbvarzelonte', 'dbcorporativo', 'dbfolha')"_s))
        for (const QString &b : TServidorLocal::Bancos())
            if (b.toLower() == l.value(0))
                v[b] = pg.versao(b, l.value(1));
    return v;
}

QString caminhoPG(const QString &banco) {
    QStringList c{banco};
    for (const QString &b : TServidorLocal::Bancos())
        if (b != banco)
            c << b;
    return c.join(u", "_s);
}

// The role that owns the schemas, for the message that names it.
QString donoDosEsquemas(const TAlvoPG &alvo, const QString &usuario, const QString &senha) {
    ConexaoPG c = conectaPG(alvo, usuario, senha);
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        return {};
    TBancoPG pg(c.get(), nullptr);
    try {
        return pg
            .linhas(u"SELECT pg_get_userbyid(nspowner) FROM pg_namespace WHERE nspname = 'dbvarzelonte'"_s)
            .value(0)
            .value(0);
    } catch (const Exception &) {
        return {};
    }
}

QString causaPG(const EFalhaPG &e, const TAlvoPG &alvo, PGconn *c, const QString &usuario,
                const QString &senha) {
    if (e.encerrada())
        return u"o servidor PostgreSQL fechou a conexão (%1): ele foi reiniciado ou desligado, ou a rede "
               "caiu"_s.arg(e.Message().simplified());
    if (e.estado() == u"42501"_s) {
        const QString dono = donoDosEsquemas(alvo, usuario, senha);
        const QString conta = c ? QString::fromUtf8(PQuser(c)) : usuario;
        return u"a conta %1 não pode alterar o esquema (%2). Atualize o banco com a conta dona dos "
               "esquemas%3: num arquivo de configurações só do administrador, ponha essa conta em "
               "UsuarioBanco (e a senha em SenhaBanco, ou em ~/.pgpass) e rode "
               "VARZELONTE_CONFIG=/caminho/desse/arquivo.ini varzelonte-pg %4 --atualiza"_s.arg(
                   conta, e.Message().simplified(), dono.isEmpty() ? QString() : u" (%1)"_s.arg(dono),
                   u"postgresql://%1:%2/%3"_s
                       .arg(alvo.local() ? QString::fromLatin1(QUrl::toPercentEncoding(alvo.host))
                                         : alvo.host)
                       .arg(alvo.porta)
                       .arg(alvo.banco));
    }
    if (e.estado() == u"55P03"_s)
        return u"outra estação está usando o banco de dados e não o liberou em 15 segundos. Feche o programa "
               "nas outras estações e abra-o de novo"_s;
    if (e.estado() == u"53100"_s)
        return u"o disco do servidor PostgreSQL está cheio (%1). Libere espaço no servidor"_s.arg(
            e.Message().simplified());
    if (e.estado() == u"25006"_s)
        return u"o servidor PostgreSQL só aceita leitura (uma réplica, ou em modo somente leitura)"_s;
    return e.Message().simplified();
}

// The versions after a failure, on a new connection; a text that says so when they cannot be read.
QString estadoPG(const TAlvoPG &alvo, const QString &usuario, const QString &senha, bool commitEnviado,
                 const QMap<QString, int> &antes) {
    ConexaoPG c = conectaPG(alvo, usuario, senha);
    if (c && PQstatus(c.get()) == CONNECTION_OK) {
        try {
            TBancoPG pg(c.get(), nullptr);
            const QMap<QString, int> v = versoesPG(pg);
            if (v == antes)
                return estadoInalterado(v);
            return u"Os bancos estão assim: %1."_s.arg(listaVersoes(v));
        } catch (const Exception &) {
            // Said below.
        }
    }
    if (commitEnviado)
        return u"Não foi possível ler a versão dos bancos depois da falha, e a conexão caiu enquanto a "
               "atualização era gravada: ela pode ter sido gravada ou não (a transação é uma só para os três "
               "bancos: ou todos mudaram, ou nenhum). Tente de novo quando o servidor responder: a versão "
               "de cada banco é conferida e a atualização refeita se ela não foi gravada."_s;
    return u"Nenhum banco foi alterado: o servidor desfaz a transação interrompida, e os bancos continuam "
           "como antes (%1). Tente de novo quando o servidor responder."_s.arg(listaVersoes(antes));
}

bool atualizaPG(const TAlvoPG &alvo, const QString &usuario, const QString &senha, IProgresso *progresso) {
    ConexaoPG c = conectaPG(alvo, usuario, senha);
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        return false; // the program's own connection reports it
    TBancoPG pg(c.get(), progresso);
    const int programa = versaoDoPrograma();
    QMap<QString, int> versoes;
    try {
        versoes = versoesPG(pg);
    } catch (const EFalhaPG &e) {
        throw falhaAtualizacao(u"ao ler a versão dos bancos"_s, causaPG(e, alvo, c.get(), usuario, senha),
                               u"Nada foi alterado."_s);
    }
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

    QString onde;
    bool commitEnviado = false;
    const QMap<QString, int> lidas = versoes;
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
        // What exists before the steps: what they create goes to the schemas' owner, with the rights.
        notaObjetosPG(pg);

        const TLinhas linhas = pg.linhasDasTabelas();
        const QList<TPlano> planos = planeja(true, versoes, linhas);
        TContador contador(progresso, TPlano::soma(planos));
        QString caminho;
        for (int i = 0; i < planos.size(); ++i) {
            const TPlano &pl = planos.at(i);
            onde = u"etapa %1 de %2"_s.arg(pl.passo.nome, pl.banco);
            if (progresso)
                progresso->etapa(
                    u"%1: etapa %2 (%3 de %4)"_s.arg(pl.banco, QFileInfo(pl.passo.nome).baseName())
                        .arg(i + 1)
                        .arg(planos.size()));
            if (caminho != pl.banco) {
                pg.executa(u"SET LOCAL search_path TO "_s + caminhoPG(pl.banco));
                caminho = pl.banco;
            }
            const TGancho *g = gancho(pl.passo.numero, pl.banco);
            if (g && g->antes) {
                const QStringList conflitos = g->antes(pg);
                if (!conflitos.isEmpty())
                    throw paraOUsuario(mensagemConflitos(pl.passo.numero, pl.banco, conflitos));
            }
            const qint64 inicio = contador.feito();
            pg.resultado(pl.passo.sql, {}, [&](int n) {
                qint64 feito = inicio;
                for (int k = 0; k < n && k < pl.pesos.size(); ++k)
                    feito += pl.pesos.at(k);
                contador.ate(feito);
            });
            contador.ate(inicio + pl.total() - pl.pesoGancho);
            if (g && g->depois)
                g->depois(pg);
            contador.soma(pl.pesoGancho);
        }
        onde = u"ao dar os objetos novos à dona dos esquemas, com os direitos das contas"_s;
        acertaObjetosNovosPG(pg);
        onde.clear();
        pg.executa(sqlVersaoPG(programa));
        if (progresso)
            progresso->informa(GravandoAtualizacao);
        onde = u"ao gravá-la"_s;
        commitEnviado = true;
        pg.executa(u"COMMIT"_s);
    } catch (const EOleException &) {
        ResultadoPG r(PQexec(c.get(), "ROLLBACK"), &PQclear);
        throw;
    } catch (const EFalhaPG &e) {
        { ResultadoPG r(PQexec(c.get(), "ROLLBACK"), &PQclear); }
        const QString causa = causaPG(e, alvo, c.get(), usuario, senha);
        c.reset();
        throw falhaAtualizacao(onde, causa, estadoPG(alvo, usuario, senha, commitEnviado, lidas));
    } catch (const Exception &e) {
        ResultadoPG r(PQexec(c.get(), "ROLLBACK"), &PQclear);
        throw falhaAtualizacao(onde, e.Message(), estadoInalterado(lidas));
    }
    return true;
}

} // namespace

QStringList comandos(const QString &sql, bool postgresql) {
    static const QRegularExpression dolar(u"\\$([A-Za-z_][A-Za-z0-9_]*)?\\$"_s);
    QStringList r;
    QString atual;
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
    fecha();
    return r;
}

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
                           const QString &senha, IProgresso *progresso) {
    const auto alvo = TAlvoPG::de(servidor, padroes);
    if (!alvo) {
        if (!embutidoUtilizavel(servidor))
            return {};
        TServidorSqlite s(servidor, progresso);
        return versoesEmbutido(s);
    }
    ConexaoPG c = conectaPG(*alvo, usuario, senha);
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        throw Exception(u"Não foi possível conectar ao servidor %1:\n%2"_s.arg(
            servidor,
            alvo->motivoFalha(c ? QString::fromUtf8(PQerrorMessage(c.get())) : QString(),
                              c ? QString::fromUtf8(PQuser(c.get())) : usuario, !usuario.isEmpty())));
    TBancoPG pg(c.get(), progresso);
    return versoesPG(pg);
}

bool atualiza(const QString &servidor, const TPadroesPG &padroes, const QString &usuario,
              const QString &senha, IProgresso *progresso) {
    const auto alvo = TAlvoPG::de(servidor, padroes);
    return alvo ? atualizaPG(*alvo, usuario, senha, progresso) : atualizaEmbutido(servidor, progresso);
}

void gravaVersaoEmbutido(const QString &arquivo, int versao) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(arquivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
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

QString sqlVersaoPG(int versao) {
    QString sql;
    for (const QString &b : TServidorLocal::Bancos())
        sql += u"COMMENT ON SCHEMA %1 IS 'Varzelonte: versão %2 do esquema';\n"_s.arg(b).arg(versao);
    return sql;
}

} // namespace Esquema

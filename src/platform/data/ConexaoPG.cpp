#include "ConexaoPG.h"

#include "Conexao.h"
#include "Dinheiro.h"
#include "Erros.h"
#include "Restricoes.h"
#include "ServidorBD.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QStringList &bancos() {
    static const QStringList b{u"dbVarzelonte"_s, u"dbCorporativo"_s, u"dbFolha"_s};
    return b;
}

// Type codes of the values the program binds (pg_type); 0 lets the server infer the type from
// where the value is used, which is what text, dates and Null need.
constexpr Oid TipoInt8 = 20;
constexpr Oid TipoFloat8 = 701;
constexpr Oid TipoNumeric = 1700;
constexpr Oid TipoBytea = 17;
constexpr Oid TipoBool = 16;
constexpr Oid TipoInt2 = 21;
constexpr Oid TipoInt4 = 23;
constexpr Oid TipoOid = 26;
constexpr Oid TipoFloat4 = 700;
constexpr Oid TipoText = 25;

struct Valor {
    QByteArray texto;
    Oid tipo = 0;
    bool nulo = true;
    bool binario = false;
};

Valor valorPG(const QVariant &v) {
    Valor r;
    if (!v.isValid() || v.isNull())
        return r;
    r.nulo = false;
    if (v.metaType() == QMetaType::fromType<Dinheiro>()) {
        const qint64 c = v.value<Dinheiro>().emCentavos();
        const qint64 a = c < 0 ? -c : c;
        r.texto = QByteArray(c < 0 ? "-" : "") + QByteArray::number(a / 100) + '.' +
                  QByteArray::number(a % 100).rightJustified(2, '0');
        r.tipo = TipoNumeric;
        return r;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short: {
        // integer when it fits: functions such as substr take integer, and integer widens to
        // bigint wherever a bigint is wanted, not the other way round.
        const qlonglong n = v.toLongLong();
        r.texto = QByteArray::number(n);
        r.tipo = n >= INT32_MIN && n <= INT32_MAX ? TipoInt4 : TipoInt8;
        return r;
    }
    case QMetaType::Bool:
        r.texto = v.toBool() ? "1" : "0";
        r.tipo = TipoInt4;
        return r;
    case QMetaType::Double:
    case QMetaType::Float:
        r.texto = QByteArray::number(v.toDouble(), 'g', 17);
        r.tipo = TipoFloat8;
        return r;
    case QMetaType::QByteArray:
        r.texto = v.toByteArray();
        r.tipo = TipoBytea;
        r.binario = true;
        return r;
    default:
        r.texto = DadosSQL::paraBanco(v).toString().toUtf8();
        return r;
    }
}

QVariant coluna(const PGresult *r, int linha, int col) {
    if (PQgetisnull(r, linha, col))
        return QVariant(QMetaType::fromType<QString>());
    const char *d = PQgetvalue(r, linha, col);
    const int n = PQgetlength(r, linha, col);
    switch (PQftype(r, col)) {
    case TipoInt2:
    case TipoInt4:
    case TipoInt8:
    case TipoOid:
        return QVariant(QByteArray::fromRawData(d, n).toLongLong());
    case TipoBool:
        return QVariant(qlonglong(d[0] == 't' ? 1 : 0));
    case TipoFloat4:
    case TipoFloat8:
    case TipoNumeric:
        // Amounts come back as the embedded server gives them; AsDinheiro rounds them to cents.
        return QVariant(QByteArray::fromRawData(d, n).toDouble());
    case TipoBytea: {
        size_t tamanho = 0;
        unsigned char *b = PQunescapeBytea(reinterpret_cast<const unsigned char *>(d), &tamanho);
        if (!b) // libpq could not have the memory for it
            throw std::bad_alloc();
        const QByteArray copia(reinterpret_cast<const char *>(b), qsizetype(tamanho));
        PQfreemem(b);
        return QVariant(copia);
    }
    default:
        return QVariant(QString::fromUtf8(d, n));
    }
}

QString campoErro(const PGresult *r, int campo) {
    const char *t = r ? PQresultErrorField(r, campo) : nullptr;
    return t ? QString::fromUtf8(t) : QString();
}

// The name as the statement spells it: the server folds unquoted names to lower case.
QString grafiaOriginal(const QString &nome, const QString &sql) {
    if (nome.isEmpty())
        return nome;
    const QRegularExpression re(u"\\b"_s + QRegularExpression::escape(nome) + u"\\b"_s,
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    return m.hasMatch() ? m.captured() : nome;
}

// The (possibly two-part) name at a 1-based position of the statement.
QString nomeNaPosicao(const QString &sql, const QString &posicao) {
    bool ok = false;
    int i = posicao.toInt(&ok) - 1;
    if (!ok || i < 0 || i >= sql.size())
        return QString();
    int f = i;
    while (f < sql.size() && (sql.at(f).isLetterOrNumber() || sql.at(f) == QLatin1Char('_') ||
                              sql.at(f) == QLatin1Char('.') || sql.at(f) == QLatin1Char('"')))
        ++f;
    QString nome = sql.mid(i, f - i);
    nome.remove(QLatin1Char('"'));
    return nome;
}

// A right the administrator did not give this workstation's account: the object and what to ask
// for, the server's words as detail.
QString semDireito(const QString &conta, const QString &texto, const QString &sql) {
    static const QRegularExpression negado(
        u"^permission denied for (table|view|materialized view|foreign table|sequence|schema|function|"
        "procedure|routine|database) (.+)$"_s);
    static const QHash<QString, QString> tipos = {{u"table"_s, u"à tabela"_s},
                                                  {u"view"_s, u"à visão"_s},
                                                  {u"materialized view"_s, u"à visão"_s},
                                                  {u"foreign table"_s, u"à tabela externa"_s},
                                                  {u"sequence"_s, u"à sequência"_s},
                                                  {u"schema"_s, u"ao esquema"_s},
                                                  {u"function"_s, u"à função"_s},
                                                  {u"procedure"_s, u"ao procedimento"_s},
                                                  {u"routine"_s, u"à rotina"_s},
                                                  {u"database"_s, u"ao banco de dados"_s}};
    const QRegularExpressionMatch m = negado.match(texto);
    const QString objeto =
        m.hasMatch() ? u"%1 %2"_s.arg(tipos.value(m.captured(1)), grafiaOriginal(m.captured(2), sql))
                     : u"a um objeto do banco de dados"_s;
    return u"A conta do banco de dados desta estação (%1) não tem direito de acesso %2: a operação não "
           "foi feita. Peça ao administrador que dê a essa conta os direitos das estações, como diz o "
           "README na seção \"Several workstations: a PostgreSQL server\" (passo 4).\n\n"
           "Detalhe do servidor: %3"_s.arg(conta, objeto, texto);
}

bool comeca(const QString &texto, QLatin1StringView prefixo) {
    return texto.startsWith(prefixo, Qt::CaseInsensitive);
}

// Whether the first word makes the statement a transaction statement: most are not, and this
// tells them apart without copying or parsing the text.
bool pareceControle(const QString &sql) {
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    qsizetype f = i;
    while (f < sql.size() && sql.at(f).isLetter())
        ++f;
    const QStringView palavra = QStringView(sql).mid(i, f - i);
    for (const QLatin1StringView k : {"BEGIN"_L1, "COMMIT"_L1, "ROLLBACK"_L1, "SAVEPOINT"_L1, "RELEASE"_L1})
        if (palavra.compare(k, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void TConexaoPG::Liberador::operator()(pg_conn *c) const {
    PQfinish(c);
}
void TConexaoPG::Liberador::operator()(pg_result *r) const {
    PQclear(r);
}

TConexaoPG::TConexaoPG(const TAlvoPG &alvo, const QString &catalogo, const QString &usuario,
                       const QString &senha, const QString &nomeAplicacao, const IServidorBD *servidorBD)
    : m_servidorBD(servidorBD) {
    QString atual;
    for (const QString &b : bancos())
        if (b.compare(catalogo.trimmed(), Qt::CaseInsensitive) == 0)
            atual = b;
    if (atual.isEmpty())
        throw EOleException(
            u"Cannot open database \"%1\" requested by the login. The login failed."_s.arg(catalogo));
    QStringList caminho{atual.toLower()};
    for (const QString &b : bancos())
        if (b != atual)
            caminho << b.toLower();

    const QString aplicacao = nomeAplicacao.isEmpty() ? QCoreApplication::applicationName() : nomeAplicacao;
    // Unqualified names resolve in the catalogue first, as on the embedded server; a lock wait ends
    // as its busy time-out does (and a save's waits together as well, see aguarda).
    const QByteArray opcoes = "-c search_path=" + caminho.join(QLatin1Char(',')).toUtf8() +
                              " -c lock_timeout=15s -c DateStyle=ISO,YMD";
    const TAlvoPG::Parametros p = alvo.parametros(usuario, senha, aplicacao, opcoes);
    m_c.reset(PQconnectdbParams(p.chavesC.constData(), p.valoresC.constData(), 0));
    // The provider's text stays first (the reconnection keys on it); the server's reason follows.
    if (!m_c || PQstatus(m_c.get()) != CONNECTION_OK)
        throw EOleException(TextosBD::SemConexao + u"\n"_s +
                            alvo.motivoFalha(m_c ? QString::fromUtf8(PQerrorMessage(m_c.get())) : QString(),
                                             m_c ? QString::fromUtf8(PQuser(m_c.get())) : usuario,
                                             !usuario.isEmpty()));
    // The server's notices are for its log, not the workstation's terminal.
    PQsetNoticeProcessor(
        m_c.get(), [](void *, const char *) {}, nullptr);
    // A database without the schemas is no server of this program.
    const QByteArray esquema = atual.toLower().toUtf8();
    const char *param[] = {esquema.constData()};
    Resultado r(PQexecParams(m_c.get(), "SELECT 1 FROM pg_namespace WHERE nspname = $1", 1, nullptr, param,
                             nullptr, nullptr, 0));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) {
        m_c.reset();
        throw EOleException(
            u"Cannot open database \"%1\" requested by the login. The login failed."_s.arg(catalogo));
    }
}

TConexaoPG::~TConexaoPG() = default;

bool TConexaoPG::conectada() const {
    return m_c && PQstatus(m_c.get()) == CONNECTION_OK;
}

int TConexaoPG::processoServidor() const {
    return m_c ? PQbackendPID(m_c.get()) : 0;
}

void TConexaoPG::desfaz(const QString &sql) noexcept {
    try {
        controle(sql);
    } catch (...) {
        // The first error is the one the caller reports.
    }
}

TConexaoPG::Resultado TConexaoPG::comando(const QByteArray &sql) {
    if (!conectada())
        throw EOleException(TextosBD::ConexaoPerdida);
    // The deferred statements go first in the same message; the first that fails stops the rest.
    QByteArray texto = sql;
    if (!m_adiados.isEmpty()) {
        texto = m_adiados.join("; ") + "; " + sql;
        m_adiados.clear();
    }
    antesDeEnviar();
    Resultado r = resposta(PQsendQuery(m_c.get(), texto.constData()) == 1);
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        lancaErro(r.get(), sql);
    return r;
}

class TConexaoPG::TObservador {
public:
    // With the watched connection's own settings (server, account, TLS).
    explicit TObservador(PGconn *observada) : m_processo(QByteArray::number(PQbackendPID(observada))) {
        PQconninfoOption *opcoes = PQconninfo(observada);
        if (!opcoes)
            return;
        QVector<const char *> chaves, valores;
        for (const PQconninfoOption *o = opcoes; o->keyword; ++o)
            if (o->val && *o->val) {
                chaves << o->keyword;
                valores << o->val;
            }
        chaves << nullptr;
        valores << nullptr;
        m_c.reset(PQconnectdbParams(chaves.constData(), valores.constData(), 0));
        PQconninfoFree(opcoes);
        if (m_c && PQstatus(m_c.get()) != CONNECTION_OK)
            m_c.reset();
    }
    std::optional<bool> travada() {
        if (!m_c)
            return std::nullopt;
        const char *param[] = {m_processo.constData()};
        Resultado r(PQexecParams(m_c.get(),
                                 "SELECT coalesce(wait_event_type = 'Lock', false) FROM pg_stat_activity "
                                 "WHERE pid = $1",
                                 1, nullptr, param, nullptr, nullptr, 0));
        if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1)
            return std::nullopt;
        return PQgetvalue(r.get(), 0, 0)[0] == 't';
    }

private:
    QByteArray m_processo;
    std::unique_ptr<pg_conn, Liberador> m_c;
};

std::optional<bool> TConexaoPG::travada(std::unique_ptr<TObservador> &observador) {
    if (!observador)
        observador = std::make_unique<TObservador>(m_c.get());
    return observador->travada();
}

void TConexaoPG::antesDeEnviar() {
    m_esperaEsgotada = false;
    if (PQtransactionStatus(m_c.get()) == PQTRANS_IDLE)
        m_esperaGasta = 0;
}

void TConexaoPG::aguarda(bool trava) {
    PGconn *c = m_c.get();
    // Waited for in slices. A statement that locks and is still busy is asked about at each slice:
    // only a wait for another session's lock is told (a slow write is no wait for a workstation)
    // and counted, and the save's waits together end when one lock wait would (lock_timeout): a
    // save that met several locks in turn waited that long for each. When the question cannot be
    // asked, the wait is told as before and left to the server's time-out.
    QElapsedTimer espera;
    espera.start();
    qint64 olhado = 0;
    bool esperou = false;
    std::unique_ptr<TObservador> observador;
    while (PQisBusy(c)) {
        const qint64 resta = TConexaoBD::TempoEsperaMs - m_esperaGasta;
        const int fatia = trava && !m_esperaEsgotada ? int(std::clamp<qint64>(resta, 1, 100)) : 100;
        pollfd fd{PQsocket(c), POLLIN, 0};
        const int n = ::poll(&fd, 1, fatia);
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0 && PQconsumeInput(c) == 0)
            break;
        if (n != 0 || !trava)
            continue;
        const qint64 agora = espera.elapsed();
        const std::optional<bool> emEspera = travada(observador);
        if (emEspera == true)
            m_esperaGasta += agora - olhado;
        olhado = agora;
        if (emEspera == false)
            continue;
        if (m_aoEsperar && *m_aoEsperar) {
            esperou = true;
            (*m_aoEsperar)(int(agora));
        }
        if (emEspera == true && m_esperaGasta >= TConexaoBD::TempoEsperaMs && !m_esperaEsgotada) {
            // Answered as the server's lock time-out is (lancaErro).
            m_esperaEsgotada = true;
            if (PGcancel *cancela = PQgetCancel(c)) {
                char erro[256];
                PQcancel(cancela, erro, sizeof erro);
                PQfreeCancel(cancela);
            }
        }
    }
    if (esperou)
        (*m_aoEsperar)(-1);
}

TConexaoPG::Resultado TConexaoPG::resposta(bool enviado, bool trava) {
    PGconn *c = m_c.get();
    if (!enviado)
        return Resultado(PQgetResult(c));
    aguarda(trava);
    Resultado r;
    for (PGresult *p = PQgetResult(c); p; p = PQgetResult(c)) {
        const bool falhou = r && (PQresultStatus(r.get()) == PGRES_FATAL_ERROR);
        if (falhou)
            PQclear(p); // the first failure is the answer, as PQexec gives it
        else
            r.reset(p);
    }
    return r;
}

TConexaoPG::Resultado TConexaoPG::executaPreparada(const QByteArray &nome, int n, const char *const *dados,
                                                   const int *tamanhos, const int *formatos, bool trava) {
    if (m_adiados.isEmpty())
        return resposta(
            PQsendQueryPrepared(m_c.get(), nome.constData(), n, dados, tamanhos, formatos, 0) == 1, trava);
    const QList<QByteArray> adiados = std::exchange(m_adiados, {});
    PGconn *c = m_c.get();
    // The few savepoint statements are prepared once, so the server does not parse them per call.
    QList<QByteArray> nomes;
    for (const QByteArray &a : adiados) {
        auto it = m_controles.find(a);
        if (it == m_controles.end()) {
            const QByteArray nomeControle = "vzc" + QByteArray::number(m_controles.size() + 1);
            Resultado r(PQprepare(c, nomeControle.constData(), a.constData(), 0, nullptr));
            if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
                lancaErro(r.get(), a);
            it = m_controles.insert(a, nomeControle);
        }
        nomes << *it;
    }
    bool enviado = PQenterPipelineMode(c) == 1;
    for (const QByteArray &a : nomes)
        enviado = enviado && PQsendQueryPrepared(c, a.constData(), 0, nullptr, nullptr, nullptr, 0) == 1;
    enviado = enviado && PQsendQueryPrepared(c, nome.constData(), n, dados, tamanhos, formatos, 0) == 1 &&
              PQpipelineSync(c) == 1;
    // Every result up to the sync is read, so the connection leaves pipeline mode clean. A deferred
    // statement that fails is reported (the statement after it did not run); the statement's own
    // result, failed or not, goes to the caller.
    Resultado resultado;
    qsizetype falhou = -1;
    Resultado erro;
    for (qsizetype i = 0; enviado && i <= adiados.size(); ++i) {
        // The server sends the savepoints' answers only along with the statement's, so a wait for
        // another workstation's lock shows on the first answer awaited.
        aguarda(trava);
        Resultado r(PQgetResult(c));
        while (PGresult *resto = PQgetResult(c))
            PQclear(resto);
        if (i == adiados.size()) {
            resultado = std::move(r);
        } else if (falhou < 0 && (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)) {
            falhou = i;
            erro = std::move(r);
        }
    }
    for (PGresult *r = enviado ? PQgetResult(c) : nullptr; r; r = PQgetResult(c)) {
        const bool sincronizado = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sincronizado)
            break;
    }
    PQexitPipelineMode(c);
    if (!enviado)
        throw EOleException(TextosBD::ConexaoPerdida);
    if (falhou >= 0)
        lancaErro(erro.get(), adiados.at(falhou));
    return resultado;
}

const TConexaoPG::Controle &TConexaoPG::analisa(const QString &sql) {
    auto it = m_analises.constFind(sql);
    if (it != m_analises.cend())
        return *it;
    Controle c;
    c.texto = sql.simplified();
    static const QRegularExpression sp(
        u"^(SAVEPOINT|RELEASE(?: SAVEPOINT)?|ROLLBACK TO(?: SAVEPOINT)?) (\\w+)$"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = sp.match(c.texto);
    if (m.hasMatch()) {
        c.verbo = m.captured(1).toUpper();
        c.nome = m.captured(2);
    }
    return *m_analises.insert(sql, c);
}

// Transaction statements keep the embedded server's meaning: BEGIN IMMEDIATE is a plain BEGIN
// (rows are locked as they are written), and a savepoint outside a transaction opens one that
// its RELEASE commits and its ROLLBACK TO undoes. Returns -1 for any other statement.
int TConexaoPG::controle(const QString &sql) {
    if (!pareceControle(sql))
        return -1;
    const Controle &analise = analisa(sql);
    const QString &s = analise.texto;
    // An undo also takes back the clock a test set inside the transaction.
    if (comeca(s, "ROLLBACK"_L1))
        m_relogioEnviado.reset();
    if (comeca(s, "BEGIN"_L1) && s.size() <= 24) {
        m_savepointImplicito.clear();
        comando("BEGIN");
        return 0;
    }
    if (s.compare("COMMIT"_L1, Qt::CaseInsensitive) == 0 ||
        s.compare("ROLLBACK"_L1, Qt::CaseInsensitive) == 0) {
        m_savepointImplicito.clear();
        if (comeca(s, "ROLLBACK"_L1))
            m_adiados.clear();
        comando(s.toUtf8());
        return 0;
    }
    if (analise.verbo.isEmpty())
        return -1;
    const QString &verbo = analise.verbo;
    const QString &nome = analise.nome;
    const bool implicito = !m_savepointImplicito.isEmpty() && nome == m_savepointImplicito;
    if (verbo == "SAVEPOINT"_L1) {
        if (conectada() && PQtransactionStatus(m_c.get()) == PQTRANS_IDLE) {
            comando("BEGIN");
            m_savepointImplicito = nome;
            return 0;
        }
    } else if (implicito && verbo.startsWith("RELEASE"_L1)) {
        m_savepointImplicito.clear();
        if (conectada() && PQtransactionStatus(m_c.get()) != PQTRANS_IDLE)
            comando("COMMIT");
        return 0;
    } else if (implicito) {
        // The RELEASE that follows an undo finds no transaction left and does nothing.
        m_adiados.clear();
        comando("ROLLBACK");
        return 0;
    }
    if (!verbo.startsWith("ROLLBACK"_L1) && conectada() &&
        PQtransactionStatus(m_c.get()) == PQTRANS_INTRANS) {
        m_adiados << s.toUtf8();
        return 0;
    }
    comando(s.toUtf8());
    return 0;
}

TConexaoPG::Preparada &TConexaoPG::preparada(const QString &sql, const QString &assinatura,
                                             const QVector<unsigned> &tipos) {
    const QString chave = sql + QChar(0x1f) + assinatura;
    auto it = m_cache.find(chave);
    if (it != m_cache.end())
        return *it;
    Preparada p;
    QString texto = DadosSQL::posicional(sql, p.nomes, true);
    for (QString &n : p.nomes)
        n = n.toLower();
    // The key of a new row comes back with it (the first column of every table is its key).
    static const QRegularExpression insert(u"^\\s*INSERT\\b"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression returning(u"\\bRETURNING\\b"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    if (insert.match(texto).hasMatch() && !returning.match(texto).hasMatch()) {
        while (!texto.isEmpty() && (texto.back().isSpace() || texto.back() == QLatin1Char(';')))
            texto.chop(1);
        texto += u"\nRETURNING *"_s;
        p.insercao = true;
    }
    p.nome = "vz" + QByteArray::number(m_cache.size() + 1);
    p.texto = texto;
    static const QRegularExpression trava(
        u"^\\s*(INSERT|UPDATE|DELETE|LOCK)\\b|\\bFOR\\s+(NO\\s+KEY\\s+UPDATE|UPDATE|KEY\\s+SHARE|SHARE)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    p.trava = trava.match(texto).hasMatch();
    const QByteArray enviado = texto.toUtf8();
    // Preparing a write takes its table's lock, which another workstation's LOCK TABLE holds: that
    // wait is told and counted as the statement's own.
    Resultado r =
        resposta(PQsendPrepare(m_c.get(), p.nome.constData(), enviado.constData(), int(tipos.size()),
                               reinterpret_cast<const Oid *>(tipos.constData())) == 1,
                 p.trava);
    if (r && PQresultStatus(r.get()) != PGRES_COMMAND_OK &&
        campoErro(r.get(), PG_DIAG_SQLSTATE) == "42P18"_L1) {
        // A text whose use decides nothing (a bare "SELECT :x") is text, as on the embedded server.
        QVector<unsigned> comoTexto = tipos;
        for (unsigned &t : comoTexto)
            if (t == 0)
                t = TipoText;
        r = resposta(PQsendPrepare(m_c.get(), p.nome.constData(), enviado.constData(), int(comoTexto.size()),
                                   reinterpret_cast<const Oid *>(comoTexto.constData())) == 1,
                     p.trava);
    }
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        lancaErro(r.get(), enviado);
    return *m_cache.insert(chave, p);
}

int TConexaoPG::executa(const QString &sql, const TValoresSQL &parametros, QStringList *colunas,
                        QVector<QVector<QVariant>> *linhas) {
    if (!conectada())
        throw EOleException(TextosBD::ConexaoPerdida);
    if (colunas)
        colunas->clear();
    const int c = controle(sql);
    if (c >= 0)
        return c;
    // Its preparation and its run are one statement of the save.
    antesDeEnviar();
    acertaRelogio();

    // The placeholders of the text, in order of first use ($1, $2, ...).
    auto texto = m_nomes.find(sql);
    if (texto == m_nomes.end()) {
        QStringList n;
        DadosSQL::posicional(sql, n, true);
        texto = m_nomes.insert(sql, n);
    }
    const QStringList &nomes = *texto;
    QVector<Valor> valores;
    QVector<unsigned> tipos;
    QString assinatura;
    // A Null takes the type its parameter had the last time, so that the statement is reused and
    // "NULL + 1" keeps meaning what it meant with a number.
    QVector<unsigned> &anteriores = m_tipos[sql];
    anteriores.resize(nomes.size());
    for (qsizetype i = 0; i < nomes.size(); ++i) {
        const QVariant *v = parametros.valor(nomes.at(i).toLower());
        valores << valorPG(v ? *v : QVariant());
        if (valores.back().nulo)
            valores.back().tipo = anteriores.at(i);
        else
            anteriores[i] = valores.back().tipo;
        tipos << valores.back().tipo;
        assinatura += QString::number(valores.back().tipo) + QLatin1Char(',');
    }
    Preparada &p = preparada(sql, assinatura, tipos);
    QVector<const char *> dados;
    QVector<int> tamanhos;
    QVector<int> formatos;
    for (const Valor &v : valores) {
        dados << (v.nulo ? nullptr : v.texto.constData());
        tamanhos << int(v.texto.size());
        formatos << (v.binario ? 1 : 0);
    }
    Resultado r = executaPreparada(p.nome, int(valores.size()), dados.constData(), tamanhos.constData(),
                                   formatos.constData(), p.trava);
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        lancaErro(r.get(), sql.toUtf8());
    const int afetadas = QByteArray(PQcmdTuples(r.get())).toInt();
    if (p.insercao) {
        const int n = PQntuples(r.get());
        if (n > 0 && PQnfields(r.get()) > 0 && !PQgetisnull(r.get(), n - 1, 0))
            m_ultimoId = QByteArray(PQgetvalue(r.get(), n - 1, 0)).toLongLong();
        return afetadas;
    }
    if (st != PGRES_TUPLES_OK)
        return afetadas;
    const int ncol = PQnfields(r.get());
    if (p.colunas.size() != ncol) {
        // The server folds unquoted names to lower case; grids and reports know them as written.
        p.colunas.clear();
        for (int i = 0; i < ncol; ++i)
            p.colunas << grafiaOriginal(QString::fromUtf8(PQfname(r.get(), i)), p.texto);
    }
    if (colunas)
        *colunas = p.colunas;
    if (linhas) {
        const int n = PQntuples(r.get());
        linhas->reserve(linhas->size() + n);
        for (int l = 0; l < n; ++l) {
            QVector<QVariant> linha(ncol);
            for (int i = 0; i < ncol; ++i)
                linha[i] = coluna(r.get(), l, i);
            linhas->push_back(std::move(linha));
        }
    }
    return afetadas;
}

void TConexaoPG::lancaErro(const pg_result *r, const QByteArray &sqlEnviado) {
    const QString estado = campoErro(r, PG_DIAG_SQLSTATE);
    // Memory refused to this process (libpq keeps a whole result in memory): it ends the operation
    // as anywhere else, not as a lost connection.
    if (estado.isEmpty() &&
        std::strstr(r ? PQresultErrorMessage(r) : PQerrorMessage(m_c.get()), "out of memory") != nullptr)
        throw std::bad_alloc();
    const QString texto = campoErro(r, PG_DIAG_MESSAGE_PRIMARY);
    const QString sql = QString::fromUtf8(sqlEnviado);
    if (!conectada() || estado.startsWith("08"_L1) || estado.startsWith("57P"_L1) || estado == "3B001"_L1)
        throw EOleException(TextosBD::ConexaoPerdida);
    // Conditions the administrator can act on, in the user's words, as the embedded server gives them.
    QString paraOUsuario;
    if (estado == "40P01"_L1 || estado == "40001"_L1)
        paraOUsuario = TextosBD::AlteradoAoMesmoTempo;
    else if (estado == "25006"_L1)
        paraOUsuario =
            u"O servidor de banco de dados não aceita gravação (somente leitura): nada foi gravado. "
            "Peça ao administrador que libere a gravação no servidor."_s;
    else if (estado == "53100"_L1)
        paraOUsuario = TextosBD::DiscoCheio;
    else if (estado == "55P03"_L1 || (estado == "57014"_L1 && m_esperaEsgotada))
        paraOUsuario = TextosBD::OutraEstacaoGravando;
    if (!paraOUsuario.isEmpty()) {
        EOleException e(paraOUsuario);
        e.setParaOUsuario(true);
        throw e;
    }
    if (estado == "42501"_L1) {
        EOleException e(semDireito(QString::fromUtf8(PQuser(m_c.get())), texto, sql));
        e.setParaOUsuario(true);
        throw e;
    }
    const QString tabela = grafiaOriginal(campoErro(r, PG_DIAG_TABLE_NAME), sql);
    const QString posicao = campoErro(r, PG_DIAG_STATEMENT_POSITION);
    if (estado == "42703"_L1) {
        QString c = nomeNaPosicao(sql, posicao);
        c = c.mid(c.lastIndexOf(QLatin1Char('.')) + 1);
        throw EOleException(u"Invalid column name '%1'."_s.arg(c));
    }
    if (estado == "42601"_L1) {
        static const QRegularExpression perto(u"at or near \"([^\"]*)\""_s);
        const QRegularExpressionMatch m = perto.match(texto);
        if (m.hasMatch())
            throw EOleException(u"Incorrect syntax near '%1'."_s.arg(m.captured(1)));
        throw EOleException(u"Incorrect syntax near the end of the statement."_s);
    }
    if (estado == "42P01"_L1)
        throw EOleException(u"Invalid object name '%1'."_s.arg(nomeNaPosicao(sql, posicao)));
    if (estado == "42883"_L1 && !posicao.isEmpty())
        throw EOleException(
            u"'%1' is not a recognized built-in function name."_s.arg(nomeNaPosicao(sql, posicao)));
    if (estado == "23503"_L1 || estado == "23505"_L1) {
        // The constraint and the detail name the key and its value.
        const Restricoes::TDetalhe d = Restricoes::leDetalhe(campoErro(r, PG_DIAG_MESSAGE_DETAIL));
        QString motivo;
        if (estado == "23505"_L1) {
            motivo = Restricoes::unica(campoErro(r, PG_DIAG_CONSTRAINT_NAME), tabela, d.valores);
        } else if (texto.startsWith("update or delete"_L1)) {
            static const QRegularExpression pai(u"on table \"([^\"]+)\""_s);
            motivo = Restricoes::referenciaEmUso(grafiaOriginal(pai.match(texto).captured(1), sql),
                                                 d.valores.value(0), tabela);
        } else {
            motivo = Restricoes::referenciaAusente(tabela, grafiaOriginal(d.tabelaCitada, sql),
                                                   d.valores.value(0));
        }
        EOleException e(motivo);
        e.setRecusa(true);
        throw e;
    }
    if (estado == "23502"_L1)
        throw EOleException(u"Cannot insert the value NULL into column '%1', table '%2'; column does not "
                            "allow nulls. The statement has been terminated."_s.arg(
                                grafiaOriginal(campoErro(r, PG_DIAG_COLUMN_NAME), sql), tabela));
    if (estado == "23514"_L1)
        throw EOleException(u"The statement conflicted with the CHECK constraint. "
                            "The statement has been terminated."_s);
    if (estado == "57014"_L1)
        throw EOleException(u"Lock request time out period exceeded."_s);
    throw EOleException(texto.isEmpty() ? TextosBD::ConexaoPerdida : texto);
}

void TConexaoPG::acertaRelogio() {
    const QDateTime fixo = m_servidorBD ? m_servidorBD->relogioFixo() : QDateTime();
    if (m_relogioEnviado && *m_relogioEnviado == fixo)
        return;
    // Only tests fix the clock; an empty value lets GETDATE run free again.
    if (!m_adiados.isEmpty())
        comando(std::exchange(m_adiados, {}).join("; "));
    // With its milliseconds: GETDATE cuts them as the embedded server's does.
    const QByteArray valor =
        fixo.isValid() ? fixo.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s).toUtf8() : QByteArray();
    const char *param[] = {valor.constData()};
    Resultado r(PQexecParams(m_c.get(), "SELECT set_config('vz.agora', $1, false)", 1, nullptr, param,
                             nullptr, nullptr, 0));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        lancaErro(r.get(), "SELECT set_config('vz.agora', $1, false)");
    m_relogioEnviado = fixo;
}

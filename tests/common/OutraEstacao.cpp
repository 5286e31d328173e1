/*
 * Runs a second copy of the test program as another workstation and lets the test follow it. The
 * constructor passes task, server, user, clock and permissions through environment variables; in
 * the child, rodaTestes sees the task variable and roda() connects, runs the task and prints one
 * final JSON line. Signals travel as whole lines on the child's standard output, and a newline on
 * its standard input releases a pause. The parent gathers that output in m_saida, which is never
 * cleared, so a line read by one wait is still there for the next and for termina().
 */
#include "OutraEstacao.h"

#include "Conexao.h"
#include "Consulta.h"
#include "Local.h"
#include "ServidorLocal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The task variable doubles as the marker of a child process: souOutraEstacao() only checks that
// it is not empty.
const char *const VarTarefa = "VZ_ESTACAO_TAREFA";
const char *const VarServidor = "VZ_ESTACAO_SERVIDOR";
const char *const VarArgumentos = "VZ_ESTACAO_ARGUMENTOS";
const char *const VarUsuario = "VZ_ESTACAO_USUARIO";
const char *const VarRelogio = "VZ_ESTACAO_RELOGIO";
const char *const VarPermissoes = "VZ_ESTACAO_PERMISSOES";
// The other workstation's sessions on PostgreSQL, so the test watches only them.
const QString NomeAplicacao = u"vz-outra-estacao"_s;
const QByteArray LinhaBloqueada = "@bloqueada";
// The trailing blank is part of the mark; the JSON report starts right after it.
const QByteArray LinhaFim = "@fim ";
// Milliseconds: one minute, for each wait on the other process.
constexpr int Prazo = 60000;

// JSON keeps items apart whatever they contain: the items "a, b" and "c" become ["a, b","c"]. The
// overload below reads it back, and gives an empty list for empty or invalid text.
QString lista(const QStringList &l) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(l)).toJson(QJsonDocument::Compact));
}

QStringList lista(const QByteArray &json) {
    QStringList r;
    for (const QJsonValue &v : QJsonDocument::fromJson(json).array())
        r << v.toString();
    return r;
}

// The other workstation says once that its write waits for this test's transaction; the program's own
// wait (its busy handler, 15 s) and its wait sign go on as they are.
void avisaQuandoEsperar(TConexaoBD &c) {
    // The handler already installed is copied and called after the notice, so replacing it loses
    // none of its behaviour. A negative value gives no notice but is still passed on.
    const TConexaoBD::TAoEsperar programa = c.aoEsperar();
    c.setAoEsperar([programa](int ms) {
        static bool avisou = false;
        if (ms >= 0 && !avisou) {
            avisou = true;
            std::fputs(LinhaBloqueada.constData(), stdout);
            std::fputc('\n', stdout);
            // Output to a pipe is buffered; without the flush the line could stay here while the
            // test waits for it.
            std::fflush(stdout);
        }
        if (programa)
            programa(ms);
    });
}

} // namespace

// Needs DM and Geral already set, since server, clock and permissions are copied from them. The
// caller's variables go in first, so the ones set here win over an equal name.
TOutraEstacao::TOutraEstacao(const QString &tarefa, const QStringList &argumentos, int idUsuario,
                             const QMap<QString, QString> &ambiente)
    : m_processo(std::make_unique<QProcess>()), m_postgresql(DM->ADOConnectionVarzelonte.postgresql()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto v = ambiente.cbegin(); v != ambiente.cend(); ++v)
        env.insert(v.key(), v.value());
    env.insert(QString::fromLatin1(VarTarefa), tarefa);
    env.insert(QString::fromLatin1(VarServidor), Geral->Servidor);
    env.insert(QString::fromLatin1(VarArgumentos), lista(argumentos));
    env.insert(QString::fromLatin1(VarUsuario), QString::number(idUsuario));
    // An invalid clock becomes an empty text, which roda() reads back as invalid and then takes
    // the server's date instead. ISODate carries whole seconds only.
    env.insert(QString::fromLatin1(VarRelogio), DM->Servidor().relogioFixo().toString(Qt::ISODate));
    env.insert(QString::fromLatin1(VarPermissoes), lista(Geral->Permissoes));
    m_processo->setProcessEnvironment(env);
    // Errors go straight to the test's own error output, leaving standard output for the signal
    // lines.
    m_processo->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_processo->start(QCoreApplication::applicationFilePath(), {});
    if (!m_processo->waitForStarted(Prazo))
        QTest::qFail("A outra estação não iniciou.", __FILE__, __LINE__);
}

// Reached with the process still running when a test gives up early; killing it keeps it from
// outliving the test.
TOutraEstacao::~TOutraEstacao() {
    if (m_processo->state() != QProcess::NotRunning) {
        m_processo->kill();
        m_processo->waitForFinished(Prazo);
    }
}

bool TOutraEstacao::esperaBloqueio() {
    const QDeadlineTimer prazo(Prazo);
    if (m_postgresql && !m_observador) {
        // From outside both workstations' transactions: a statistics view read inside one keeps
        // showing what it showed first.
        m_observador = std::make_unique<TConexaoBD>(&DM->Servidor());
        m_observador->setServidor(Geral->Servidor);
        m_observador->setDatabase(u"dbVarzelonte"_s);
        m_observador->Open();
    }
    while (!prazo.hasExpired()) {
        if (m_postgresql) {
            TConsulta q(m_observador.get(), u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                            "current_database() AND application_name = :n AND "
                                            "wait_event_type = 'Lock'"_s);
            q.setParam(u"n"_s, NomeAplicacao);
            q.Open();
            if (q.valor(0, 0).toInt() > 0)
                return true;
        } else {
            // On the embedded server the notice is written once per process and stays in m_saida,
            // so after a first success later calls return true at once.
            m_saida += m_processo->readAllStandardOutput();
            for (const QByteArray &linha : m_saida.split('\n'))
                if (linha == LinhaBloqueada)
                    return true;
        }
        if (m_processo->state() == QProcess::NotRunning)
            return false;
        // Until the next look: the other workstation's output, its end, or a few milliseconds.
        if (m_postgresql)
            m_processo->waitForFinished(5);
        else
            m_processo->waitForReadyRead(int(qMin<qint64>(prazo.remainingTime(), 1000)));
    }
    QTest::qFail("A outra estação não esperou nem terminou em um minuto.", __FILE__, __LINE__);
    return false;
}

// A line that carries data also counts: waiting for "@x" accepts "@x 12".
bool TOutraEstacao::esperaLinha(const QByteArray &linha) {
    return esperaLinhaCom(linha).has_value();
}

std::optional<QByteArray> TOutraEstacao::esperaLinhaCom(const QByteArray &marca) {
    const QDeadlineTimer prazo(Prazo);
    while (!prazo.hasExpired()) {
        m_saida += m_processo->readAllStandardOutput();
        QList<QByteArray> linhas = m_saida.split('\n');
        // What follows the last newline may be half a line: "a\nb" gives "a" now and leaves "b"
        // for a later pass. If the text ends in a newline, the piece dropped is empty.
        linhas.removeLast(); // not yet whole
        for (const QByteArray &l : std::as_const(linhas)) {
            if (l == marca)
                return QByteArray();
            // The blank is required, so for the mark "@x" the line "@x 12" gives "12", while "@xy"
            // does not match.
            if (l.startsWith(marca + ' '))
                return l.mid(marca.size() + 1);
        }
        if (m_processo->state() == QProcess::NotRunning)
            return std::nullopt;
        m_processo->waitForReadyRead(int(qMin<qint64>(prazo.remainingTime(), 1000)));
    }
    QTest::qFail("A outra estação não escreveu a linha esperada em um minuto.", __FILE__, __LINE__);
    return std::nullopt;
}

// The newline completes the fgets in pausa(), so each pause needs one call.
void TOutraEstacao::libera() {
    m_processo->write("\n");
    m_processo->waitForBytesWritten(Prazo);
}

void TOutraEstacao::pausa(const QByteArray &linha) {
    std::fputs(linha.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    char resposta[8];
    if (!std::fgets(resposta, sizeof resposta, stdin))
        std::clearerr(stdin); // the test ended: go on
}

TResultadoEstacao TOutraEstacao::termina() {
    TResultadoEstacao r;
    // waitForFinished also returns false for a process that had already ended, so only one still
    // running counts as a timeout.
    if (!m_processo->waitForFinished(Prazo) && m_processo->state() != QProcess::NotRunning) {
        QTest::qFail("A outra estação não terminou em um minuto.", __FILE__, __LINE__);
        return r;
    }
    m_saida += m_processo->readAllStandardOutput();
    // Other output is skipped. If the process died before reporting, codigo keeps its initial -1,
    // which differs from both 0 for success and 1 for an error.
    for (const QByteArray &linha : m_saida.split('\n')) {
        if (!linha.startsWith(LinhaFim))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(linha.mid(LinhaFim.size())).object();
        r.resultado = o.value(u"resultado"_s).toString();
        r.codigo = o.value(u"codigo"_s).toInt();
        for (const QJsonValue &m : o.value(u"mensagens"_s).toArray())
            r.mensagens << m.toString();
    }
    return r;
}

bool TOutraEstacao::souOutraEstacao() {
    return !qEnvironmentVariableIsEmpty(VarTarefa);
}

// The outcome r lives outside the inner block, so it can be printed after the connection objects
// are gone. Inside, the data module comes first, then the clock, then Geral and the login, and
// only then the task.
int TOutraEstacao::roda(const TTarefasEstacao &tarefas) {
    TServicosTeste fakes;
    TConfiguracao c;
    c.ServidorPadrao = qEnvironmentVariable(VarServidor);
    TResultadoEstacao r;
    r.codigo = 0;
    // An error that escapes a window is this workstation's outcome, never a message box.
    TAplicacao::instancia()->setOnException([&r](const Exception &e) {
        r.resultado = e.Message();
        r.codigo = 1;
    });
    {
        TDM dm(c);
        DM = &dm;
        const QDateTime relogio = QDateTime::fromString(qEnvironmentVariable(VarRelogio), Qt::ISODate);
        DM->Servidor().fixaRelogio(relogio);
        TLocal g(fakes.servicos());
        Geral = &g;
        try {
            g.Servidor = c.ServidorPadrao;
            // Set before connecting; esperaBloqueio() looks for sessions with this same name on
            // PostgreSQL.
            g.nmSistema = NomeAplicacao;
            g.DataBase = u"dbVarzelonte"_s;
            QString erro;
            if (!g.ConectaBD(erro))
                throw Exception(u"Sem conexão: "_s + erro);
            g.idUsuario = qEnvironmentVariableIntValue(VarUsuario);
            g.nmLogin = u"estacao%1"_s.arg(g.idUsuario);
            g.idFilialUsuario = 1;
            g.Logado = true;
            g.dtServidor = relogio.isValid() ? relogio : g.DataServidor();
            g.Permissoes = lista(qgetenv(VarPermissoes));
            // PostgreSQL waits are seen from outside through pg_stat_activity; only the embedded
            // server needs the handler that announces them.
            if (!DM->ADOConnectionVarzelonte.postgresql())
                avisaQuandoEsperar(DM->ADOConnectionVarzelonte);
            const QString nome = qEnvironmentVariable(VarTarefa);
            const auto tarefa = tarefas.constFind(nome);
            if (tarefa == tarefas.cend())
                throw Exception(u"Tarefa desconhecida: "_s + nome);
            TEstacao estacao{g, *fakes.mensagens, lista(qgetenv(VarArgumentos))};
            const QString saida = (*tarefa)(estacao);
            // An error caught by the handler above does not stop the task, which may still return
            // normally; its text must then not replace the error's.
            if (r.codigo == 0)
                r.resultado = saida;
        } catch (const Exception &e) {
            r.resultado = e.Message();
            r.codigo = 1;
        }
        // Copied after the try block, so messages shown before a failure are reported too.
        for (const TMensagensTeste::Registro &m : fakes.mensagens->registros)
            r.mensagens << m.texto;
        // Cleared while both objects still exist; at the end of the block g is destroyed before
        // dm, and no global is left dangling.
        Geral = nullptr;
        DM = nullptr;
    }
    QJsonArray mensagens;
    for (const QString &m : std::as_const(r.mensagens))
        mensagens.append(m);
    const QJsonObject o{{u"resultado"_s, r.resultado}, {u"codigo"_s, r.codigo}, {u"mensagens"_s, mensagens}};
    // Compact JSON escapes line breaks inside messages, so the whole report stays on the single
    // line that termina() looks for.
    const QByteArray linha = LinhaFim + QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    std::fputs(linha.constData(), stdout);
    std::fflush(stdout);
    return r.codigo;
}

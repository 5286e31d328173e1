/*
 * Gives each test a private environment: temporary user folders, a fresh server (embedded, or
 * PostgreSQL when VZ_SERVIDOR_TESTE says so), and the global DM and Geral pointing at objects the
 * fixture owns. Databases are created before the data module, because its constructor already
 * opens a connection. Geral exists only after criaGeral or one of the connecting helpers built on
 * it. Message boxes are recorded and answered from a queue, so no test waits for a user.
 */
#include "Fixtures.h"

#include "Consulta.h"
#include "Demo.h"
#include "Local.h"
#include "OutraEstacao.h"
#include "ServidorLocal.h"
#include "database/AmbientePG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

using namespace Qt::StringLiterals;

// Must run before anything reads these variables, so rodaTestes calls it ahead of creating the
// application object.
void prepararAmbienteDoProcesso(const QString &pasta) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(pasta + u"/dados"_s));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(pasta + u"/config"_s));
    // An empty settings file: every value at its default. A named file that is missing stops the program.
    const QString configuracao = pasta + u"/sem-configuracao.ini"_s;
    qputenv("VARZELONTE_CONFIG", QFile::encodeName(configuracao));
    // Append creates the file when it is missing and leaves existing contents alone, where plain
    // WriteOnly would truncate them.
    if (!QFile(configuracao).open(QIODevice::WriteOnly | QIODevice::Append))
        qFatal("Não foi possível criar %s", qPrintable(configuracao));
    QDir().mkpath(pasta + u"/dados"_s);
}

int rodaTestes(int argc, char *argv[], const std::function<int(int, char **)> &testes,
               const std::function<int()> &estacao) {
    // A platform chosen by the caller is kept; only an unset or empty one becomes offscreen.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application object, so the folder is removed only after that object is
    // gone.
    QTemporaryDir casaTeste;
    prepararAmbienteDoProcesso(casaTeste.path());
    TAplicacao app(argc, argv);
    QApplication::setApplicationDisplayName(u"Varzelonte"_s);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // The other workstation leaves before the fallback below is set: its errors belong in its
    // report, not in a QTest failure.
    if (estacao && TOutraEstacao::souOutraEstacao())
        return estacao();
    app.setReserva(falhaPorExcecaoNaoTratada);
    return testes(argc, argv);
}

// qFail only records the failure and returns; it does not leave the test function that is running.
void falhaPorExcecaoNaoTratada(const Exception &e) {
    const QByteArray texto = u"Exceção não tratada (%1): %2"_s.arg(e.ClassName(), e.Message()).toUtf8();
    QTest::qFail(texto.constData(), __FILE__, __LINE__);
}

int TMensagensTeste::mostra(const QString &titulo, const QString &texto, TIconeMsg icone, TBotoesMsg botoes) {
    registros.push_back({titulo, texto, icone, botoes});
    // The slot is emptied before the callback runs, so a second box opened from inside it does not
    // call it again, and the callback may set a successor.
    if (m_enquantoAberta)
        std::exchange(m_enquantoAberta, {})();
    if (!respostas.empty()) {
        const int r = respostas.front();
        respostas.pop_front();
        return r;
    }
    return botoes == TBotoesMsg::SimNao ? Resultado::Nao : Resultado::OK;
}

TAmbienteTeste::TAmbienteTeste(bool comDemo) {
    if (qEnvironmentVariable("VZ_SERVIDOR_TESTE") == "postgresql"_L1) {
        m_pg = std::make_unique<TAmbientePG>(comDemo, u"senha123"_s);
    } else {
        TServidorLocal::criaBancos(pasta());
        if (comDemo)
            Demo::carrega(pasta(), u"senha123"_s);
    }
    abreDM();
}

TAmbienteTeste::TAmbienteTeste(const TPreparaBancos &bancos) {
    // Set before the callback, because pasta() and script() choose the server by m_pg. The
    // callback may use those two, but not dm(), which does not exist until abreDM().
    if (qEnvironmentVariable("VZ_SERVIDOR_TESTE") == "postgresql"_L1)
        m_pg = std::make_unique<TAmbientePG>(TAmbientePG::TVazio{});
    bancos.prepara(*this);
    abreDM();
}

void TAmbienteTeste::abreDM() {
    // The test's own installation settings file when it wrote one ($VARZELONTE_CONFIG).
    TConfiguracao c = TConfiguracao::carrega();
    c.ServidorPadrao = pasta();
    m_dm = std::make_unique<TDM>(c);
    DM = m_dm.get();
}

// Geral goes before the data module, the reverse of their creation. Each global is cleared only if
// it still points to this fixture's object, so one set by someone else survives.
TAmbienteTeste::~TAmbienteTeste() {
    if (Geral == m_geral.get())
        Geral = nullptr;
    m_geral.reset();
    if (DM == m_dm.get())
        DM = nullptr;
    m_dm.reset();
}

TGeral &TAmbienteTeste::criaGeral() {
    m_geral = std::make_unique<TLocal>(fakes.servicos());
    Geral = m_geral.get();
    Geral->Servidor = pasta();
    return *m_geral;
}

TGeral &TAmbienteTeste::conecta(const QString &banco) {
    TGeral &g = criaGeral();
    g.DataBase = banco;
    QString erro;
    if (!g.ConectaBD(erro))
        throw Exception(u"Falha ao conectar a %1: %2"_s.arg(banco, erro));
    return g;
}

TGeral &TAmbienteTeste::conectaParaRelatorios() {
    TGeral &g = conecta(u"dbVarzelonte"_s);
    g.Nome = u"ANA CAIXA"_s;
    g.Versao = u"1.0.0.1"_s;
    g.Copyright = u"© Varzelonte Empreendimentos"_s;
    return g;
}

QString TAmbienteTeste::pasta() const {
    return m_pg ? m_pg->servidor() : m_dir.path() + u"/servidor"_s;
}

void TAmbienteTeste::script(const QString &banco, const QString &sql) {
    if (m_pg)
        m_pg->script(banco, sql);
    else
        TServidorLocal::executaScript(pasta(), banco, sql);
}

void TAmbienteTeste::perdeConexao(TConexaoBD &c) {
    if (!m_pg) {
        c.Close();
        return;
    }
    // Asked through the connection itself, since pg_backend_pid() names the session that runs it.
    // The terminate call then waits up to 5000 ms for that session to end.
    TConsulta q(&c, u"SELECT pg_backend_pid() AS pid"_s);
    q.Open();
    m_pg->script(u"dbVarzelonte"_s, u"SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                                    "WHERE datname = current_database() AND pid = %1"_s.arg(
                                        q.FieldByName(u"pid"_s).AsInteger()));
}

QStringList TAmbienteTeste::primeiraColuna(const QString &sql) {
    TConsulta q(&m_dm->ADOConnectionVarzelonte, sql);
    q.Open();
    QStringList r;
    for (const QVector<QVariant> &linha : q.Linhas())
        r << linha.at(0).toString();
    return r;
}

QVariant TAmbienteTeste::primeiroValor(const QString &sql) {
    TConsulta q(&m_dm->ADOConnectionVarzelonte, sql);
    q.Open();
    // Without rows the result is an invalid QVariant, so valor(0, 0) is reached only when a first
    // row exists.
    return q.IsEmpty() ? QVariant() : q.valor(0, 0);
}

bool instalaRelatorio(const QString &origem) {
    QFile fonte(origem);
    if (!fonte.open(QIODevice::ReadOnly))
        return false;
    const QByteArray conteudo = fonte.readAll();
    QDir().mkpath(TGeral::PastaRelatorios());
    const QString destino = TGeral::PastaRelatorios() + QFileInfo(origem).fileName();
    QFile atual(destino);
    // An identical copy is left untouched. Otherwise QSaveFile writes a temporary file and renames
    // it on commit; after a short write commit is skipped and the old file stays.
    if (atual.open(QIODevice::ReadOnly) && atual.readAll() == conteudo)
        return true;
    QSaveFile novo(destino);
    return novo.open(QIODevice::WriteOnly) && novo.write(conteudo) == conteudo.size() && novo.commit();
}

double residenteMB() {
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The line gives kB: "VmRSS:   204800 kB" loses its six-character label, is trimmed and split
    // at the blank, and 204800 / 1024 gives 200 MB.
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

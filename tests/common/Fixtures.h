#pragma once
// Test fixtures: a fresh embedded server in a temporary folder, a data module on it, a scripted
// message service, fake workstation services, and a test main that uses the program's application.

#include "Aplicacao.h"
#include "Geral.h"
#include "Mensagens.h"
#include "Servicos.h"
#include "uDM.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// Records every message box and answers from a queue (OK / No when the queue is empty).
class TMensagensTeste : public IMensagens {
public:
    struct Registro {
        QString titulo, texto;
        TIconeMsg icone;
        TBotoesMsg botoes;
    };
    int mostra(const QString &titulo, const QString &texto, TIconeMsg icone, TBotoesMsg botoes) override;
    void responde(int r) { respostas.push_back(r); }
    // Runs once, while the next box is open (what happens as the user reads it).
    void enquantoAberta(std::function<void()> f) { m_enquantoAberta = std::move(f); }
    QString ultimo() const { return registros.isEmpty() ? QString() : registros.last().texto; }
    QVector<Registro> registros;
    std::deque<int> respostas;

private:
    std::function<void()> m_enquantoAberta;
};

class TRelogioTeste : public IRelogioEstacao {
public:
    QDateTime agora() const override { return atual; }
    bool define(const QDateTime &dh) override {
        definidos << dh;
        atual = dh;
        return recusa ? false : true;
    }
    QDateTime atual = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678));
    QList<QDateTime> definidos;
    bool recusa = false;
};

class TProcessosTeste : public IIniciadorProcesso {
public:
    bool inicia(const QString &programa, const QStringList &argumentos) override {
        chamadas.append({programa, argumentos});
        return true;
    }
    QList<QPair<QString, QStringList>> chamadas;
};

class TUrlsTeste : public IAbridorUrl {
public:
    bool abre(const QUrl &url) override {
        urls << url;
        return true;
    }
    bool abreArquivo(const QString &caminho) override {
        arquivos << caminho;
        return true;
    }
    QList<QUrl> urls;
    QStringList arquivos;
};

// Services for a test, with handles to the fakes.
struct TServicosTeste {
    std::shared_ptr<TMensagensTeste> mensagens = std::make_shared<TMensagensTeste>();
    std::shared_ptr<TRelogioTeste> relogio = std::make_shared<TRelogioTeste>();
    std::shared_ptr<TProcessosTeste> processos = std::make_shared<TProcessosTeste>();
    std::shared_ptr<TUrlsTeste> urls = std::make_shared<TUrlsTeste>();
    TServicos servicos() const { return {mensagens, {relogio, processos, urls}}; }
};

// A new server folder with the schema (and optionally the demo data), a data module on it, and
// the settings folder of the test user redirected into the temporary folder.
class TAmbientePG;

class TAmbienteTeste {
public:
    explicit TAmbienteTeste(bool comDemo = false);
    // The databases made by `prepara` (an older shape, say: on PostgreSQL in an empty database of
    // its own) instead of created new; the data module then opens them as the program does.
    struct TPreparaBancos {
        std::function<void(TAmbienteTeste &)> prepara;
    };
    explicit TAmbienteTeste(const TPreparaBancos &bancos);
    ~TAmbienteTeste();
    // The server text: a folder of the embedded server, or, when VZ_SERVIDOR_TESTE=postgresql, a
    // database of its own on the run's PostgreSQL server.
    QString pasta() const;
    bool postgresql() const { return m_pg != nullptr; }
    // The PostgreSQL test database (null on the embedded server), for what only a server does.
    TAmbientePG *pg() const { return m_pg.get(); }
    QString raiz() const { return m_dir.path(); }
    TDM &dm() { return *m_dm; }
    TServicosTeste fakes;
    // Creates Geral (TLocal) with the fake services, logged in as the given user of the demo data.
    TGeral &criaGeral();
    // criaGeral(), connected to `banco`; throws with the reason when the connection fails.
    TGeral &conecta(const QString &banco);
    // conecta("dbVarzelonte") as the user whose identity the report footers print: "ANA CAIXA",
    // version 1.0.0.1 and the company's copyright line.
    TGeral &conectaParaRelatorios();
    // Runs SQL (several statements) on one database of the test server.
    void script(const QString &banco, const QString &sql);
    // The connection is lost under the program: the server ends its session, as a restart or a
    // network failure does; the embedded server never loses one, so the connection is closed instead.
    void perdeConexao(TConexaoBD &c);
    // First column of the first row of a query on the main connection (invalid without rows).
    QVariant primeiroValor(const QString &sql);
    // The first column of every row of a query on the main connection.
    QStringList primeiraColuna(const QString &sql);

private:
    void abreDM();

    QTemporaryDir m_dir;
    std::unique_ptr<TAmbientePG> m_pg;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TGeral> m_geral;
};

// Points the user's data folder and the installation settings into `pasta`, so no test reads or
// writes the real ones.
void prepararAmbienteDoProcesso(const QString &pasta);

// Resident memory of this process (VmRSS), in MB; -1 when the system does not say.
double residenteMB();

// Installs the report definition `origem` in the program's report folder, as beside the program. Tests
// running at once share that folder: the file is replaced whole, never seen missing or half-written.
bool instalaRelatorio(const QString &origem);

// An exception that reaches the application while no window handles it fails the running test with
// its message (the program would show a box that, offscreen, nobody answers).
void falhaPorExcecaoNaoTratada(const Exception &e);

// The body of a test program's main: the program's application object (exception routing,
// Terminate) in a process whose user folders are temporary, then `testes`; or, in a process started
// as another workstation (OutraEstacao.h), `estacao` instead.
int rodaTestes(int argc, char *argv[], const std::function<int(int, char **)> &testes,
               const std::function<int()> &estacao = {});

// Like QTEST_MAIN, with the program's application object.
#define VZ_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char *argv[]) {                                                                       \
        return rodaTestes(argc, argv, [](int c, char **v) {                                                  \
            TestObject tc;                                                                                   \
            QTEST_SET_MAIN_SOURCE_PATH                                                                       \
            return QTest::qExec(&tc, c, v);                                                                  \
        });                                                                                                  \
    }

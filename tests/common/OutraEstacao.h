#pragma once
// Another workstation on the same server: this test program started again as a process of its own,
// logged in with the test's clock and permissions, running one task through the real windows and
// reporting what it ended with. The test holds its own transaction open at a chosen point and waits
// until the other workstation is blocked by it, or has finished: on PostgreSQL by watching
// pg_stat_activity, on the embedded server by a line its busy handler writes when its write
// transaction has to wait.

#include "Fixtures.h"

#include <QDateTime>
#include <QMap>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TConexaoBD;

// What a task of the other workstation works with.
struct TEstacao {
    TGeral &geral;
    TMensagensTeste &mensagens;
    QStringList argumentos;
};
// A task returns its outcome (usually the last message it was shown).
using TTarefaEstacao = std::function<QString(TEstacao &)>;
using TTarefasEstacao = QMap<QString, TTarefaEstacao>;

// How the other workstation ended: its task's outcome, every message it was shown, and 0 (or 1 when
// an error escaped the task or one of its windows).
struct TResultadoEstacao {
    QString resultado;
    QStringList mensagens;
    int codigo = -1;
};

class TOutraEstacao {
public:
    // Starts the other workstation on the server of the running test (DM), as user `idUsuario`, with
    // `ambiente` added to its environment (a screen of its own: TTelaVirtual::ambiente).
    TOutraEstacao(const QString &tarefa, const QStringList &argumentos = {}, int idUsuario = 1,
                  const QMap<QString, QString> &ambiente = {});
    ~TOutraEstacao();
    TOutraEstacao(const TOutraEstacao &) = delete;
    TOutraEstacao &operator=(const TOutraEstacao &) = delete;

    // True once the other workstation waits for a lock this one holds; false when it ended first.
    // Fails the running test when neither happens within a minute.
    bool esperaBloqueio();
    // True once the other workstation wrote the line `linha` on its output (its task's own signal);
    // false when it ended first. Fails the running test after a minute.
    bool esperaLinha(const QByteArray &linha);
    // The same for a line `marca` followed by a blank and data: gives the data (empty for the bare
    // mark), nothing when the other workstation ended first.
    std::optional<QByteArray> esperaLinhaCom(const QByteArray &marca);
    // Lets the other workstation go on from pausa().
    void libera();
    // Waits for the end (at most a minute) and reads what it reported.
    TResultadoEstacao termina();

    // In the test program's main: true when this process was started as another workstation.
    static bool souOutraEstacao();
    // In the other workstation's task: writes `linha` and stops until the test calls libera(), so
    // that the test sees it at that point (nothing of it runs meanwhile, not even its event loop).
    static void pausa(const QByteArray &linha);
    // The other workstation's whole life; returns the process's exit code.
    static int roda(const TTarefasEstacao &tarefas);

private:
    std::unique_ptr<QProcess> m_processo;
    std::unique_ptr<TConexaoBD> m_observador;
    QByteArray m_saida;
    bool m_postgresql = false;
};

// VZ_TEST_MAIN for a test program whose other workstations run the given tasks.
#define VZ_TEST_MAIN_ESTACOES(TestObject, tarefas)                                                           \
    int main(int argc, char *argv[]) {                                                                       \
        return rodaTestes(                                                                                   \
            argc, argv,                                                                                      \
            [](int c, char **v) {                                                                            \
                TestObject tc;                                                                               \
                QTEST_SET_MAIN_SOURCE_PATH                                                                   \
                return QTest::qExec(&tc, c, v);                                                              \
            },                                                                                               \
            [] { return TOutraEstacao::roda(tarefas); });                                                    \
    }

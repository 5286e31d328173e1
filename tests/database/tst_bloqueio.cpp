// Two workstations on one server folder: a write waits for the lock another one holds, instead of
// failing at once, whether it is a procedure outside a transaction or a transaction of the caller.

#include "Conexao.h"
#include "Consulta.h"
#include "Erros.h"
#include "Procedimento.h"
#include "ServidorLocal.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// The other workstation: its own connection in its own thread, holding the write lock of a short
// transaction until the test lets it go (or a moment passes, when the waiter cannot signal).
class TOutraEstacao : public QThread {
public:
    TOutraEstacao(TServidorLocal &srv, QString pasta) : m_srv(srv), m_pasta(std::move(pasta)) {}
    QSemaphore travou, solta;
    QString erro;

protected:
    void run() override {
        try {
            TConexaoBD c(&m_srv);
            c.setServidor(m_pasta);
            c.setDatabase(u"dbVarzelonte"_s);
            c.Open();
            c.BeginTrans();
            c.Executar(u"INSERT INTO quadra (cdQuadra) VALUES ('Outra')"_s);
            travou.release();
            // A waiter that read first signals here; one that waits for the lock cannot.
            solta.tryAcquire(1, 300);
            c.CommitTrans();
        } catch (const Exception &e) {
            erro = e.Message();
            travou.release();
        }
    }

private:
    TServidorLocal &m_srv;
    QString m_pasta;
};
} // namespace

// The other workstation as a process of its own (this program run with "--segura <pasta>"): it holds
// the write lock of a short transaction, says so on its output, and commits when the test writes a
// line to its input (or a moment passes, when the waiter cannot write).
int seguraBloqueio(const QString &pasta) {
    TServidorLocal srv;
    TConexaoBD c(&srv);
    c.setServidor(pasta);
    c.setDatabase(u"dbVarzelonte"_s);
    c.Open();
    c.BeginTrans();
    c.Executar(u"INSERT INTO quadra (cdQuadra) VALUES ('Outra')"_s);
    ::write(STDOUT_FILENO, "travou\n", 7);
    pollfd entrada{STDIN_FILENO, POLLIN, 0};
    ::poll(&entrada, 1, 300);
    c.CommitTrans();
    return 0;
}

class TstBloqueio : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<TServidorLocal> m_srv;
    std::unique_ptr<TConexaoBD> m_con;
    TOutraEstacao *m_outra = nullptr;
    QProcess *m_processo = nullptr;
    QString pasta() const { return m_dir.path() + u"/srv"_s; }

    int quadras() {
        TConsulta q(m_con.get(), u"SELECT COUNT(*) AS n FROM quadra"_s);
        q.Open();
        return q.FieldByName(u"n"_s).AsInteger();
    }

private slots:
    void initTestCase() {
        TServidorLocal::criaBancos(pasta());
        m_srv = std::make_unique<TServidorLocal>();
        // Reads before it writes, as most procedures do, and tells the other workstation it has read.
        m_srv->registra({u"SPIlePrimeiro"_s,
                         {{u"@cdQuadra"_s, TTipoParam::Texto, TDirecao::Entrada, 50}},
                         [this](TContextoProc &c) {
                             c.volte(u"SELECT COUNT(*) FROM dbVarzelonte.quadra"_s);
                             if (m_outra)
                                 m_outra->solta.release();
                             if (m_processo) {
                                 m_processo->write("li\n");
                                 m_processo->waitForBytesWritten();
                             }
                             c.exec(u"INSERT INTO dbVarzelonte.quadra (cdQuadra) VALUES (:c)"_s,
                                    {{u"c"_s, c[u"@cdQuadra"_s]}});
                         }});
        m_con = std::make_unique<TConexaoBD>(m_srv.get());
        m_con->setServidor(pasta());
        m_con->setDatabase(u"dbVarzelonte"_s);
        m_con->Open();
    }
    void init() { m_con->Executar(u"DELETE FROM quadra"_s); }

    void escritaEsperaOBloqueioDaOutraEstacao_data() {
        QTest::addColumn<bool>("transacaoDoChamador");
        QTest::newRow("procedimento sozinho") << false;
        QTest::newRow("procedimento numa transação") << true;
    }
    void escritaEsperaOBloqueioDaOutraEstacao() {
        QFETCH(bool, transacaoDoChamador);
        TOutraEstacao outra(*m_srv, pasta());
        m_outra = &outra;
        outra.start();
        outra.travou.acquire();
        QString erro;
        try {
            if (transacaoDoChamador)
                m_con->BeginTrans();
            TProcedimento sp(m_con.get(), u"SPIlePrimeiro"_s);
            sp.set(u"@cdQuadra"_s, u"Minha"_s);
            sp.ExecProc();
            if (transacaoDoChamador)
                m_con->CommitTrans();
        } catch (const Exception &e) {
            erro = e.Message();
            m_con->RollbackTrans();
        }
        outra.wait();
        m_outra = nullptr;
        QCOMPARE(outra.erro, QString());
        QCOMPARE(erro, QString());
        QCOMPARE(quadras(), 2);
        QVERIFY(m_con->semTransacao());
    }

    // The same between two processes, as two workstations are.
    void escritaEsperaOBloqueioDeOutroProcesso() {
        QProcess outro;
        outro.start(QCoreApplication::applicationFilePath(), {u"--segura"_s, pasta()});
        QVERIFY(outro.waitForStarted());
        while (!outro.canReadLine())
            QVERIFY(outro.waitForReadyRead(15000));
        QCOMPARE(outro.readLine(), QByteArray("travou\n"));
        m_processo = &outro;
        QString erro;
        try {
            TProcedimento sp(m_con.get(), u"SPIlePrimeiro"_s);
            sp.set(u"@cdQuadra"_s, u"Minha"_s);
            sp.ExecProc();
        } catch (const Exception &e) {
            erro = e.Message();
        }
        m_processo = nullptr;
        QVERIFY(outro.waitForFinished(15000));
        QCOMPARE(outro.exitCode(), 0);
        QCOMPARE(erro, QString());
        QCOMPARE(quadras(), 2);
    }
};

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--segura") == 0)
        return seguraBloqueio(QString::fromLocal8Bit(argv[2]));
    TstBloqueio tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_bloqueio.moc"

// Two workstations on one server folder: a write waits for the lock another one holds, instead of
// failing at once, whether it is a procedure outside a transaction or a transaction of the caller.

#include "Conexao.h"
#include "Consulta.h"
#include "Erros.h"
#include "Procedimento.h"
#include "ServidorLocal.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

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

class TstBloqueio : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<TServidorLocal> m_srv;
    std::unique_ptr<TConexaoBD> m_con;
    TOutraEstacao *m_outra = nullptr;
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
};

QTEST_GUILESS_MAIN(TstBloqueio)
#include "tst_bloqueio.moc"

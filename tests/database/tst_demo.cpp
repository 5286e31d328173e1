// The demo tool and the server folder it fills: a folder that may hold real data is never
// overwritten or removed, and the files are private to their owner.

#include "Conexao.h"
#include "Consulta.h"
#include "Demo.h"
#include "Erros.h"
#include "ServidorLocal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr auto SoDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString mensagemDe(const std::function<void()> &f) {
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

int quadras(TServidorLocal &srv, const QString &pasta) {
    TConexaoBD c(&srv);
    c.setServidor(pasta);
    c.setDatabase(u"dbVarzelonte"_s);
    c.Open();
    TConsulta q(&c, u"SELECT COUNT(*) AS n FROM quadra WHERE cdQuadra = 'Real'"_s);
    q.Open();
    return q.FieldByName(u"n"_s).AsInteger();
}

void estraga(const QString &caminho, const QByteArray &como) {
    QFile f(caminho);
    if (como == "some") {
        QVERIFY(f.remove());
    } else if (como == "trunca") {
        QVERIFY(f.resize(f.size() / 2));
    } else if (como == "corrompe") {
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(64, 'x'));
    } else if (como == "ilegivel") {
        QVERIFY(f.setPermissions(QFileDevice::Permissions()));
    }
}
} // namespace

class TstDemo : public QObject {
    Q_OBJECT

private slots:
    void pastaVaziaRecebeODemo() {
        QTemporaryDir dir;
        const QString pasta = dir.path() + u"/srv"_s;
        QCOMPARE(Demo::instala(pasta, u"s3nha"_s), Demo::TResultado::Criada);
        for (const QString &a : TServidorLocal::Arquivos())
            QCOMPARE(QFileInfo(pasta + '/' + a).permissions() & 0x7777,
                     SoDono | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // A second run leaves the folder alone.
        QCOMPARE(Demo::instala(pasta, u"outra"_s), Demo::TResultado::Existente);
    }

    // Every paid invoice of the demo has what a settlement writes: its payment of the paid amount,
    // documents adding up to it, and the link.
    void faturasPagasTemSeuPagamento() {
        QTemporaryDir dir;
        const QString pasta = dir.path() + u"/srv"_s;
        Demo::instala(pasta, u"s3nha"_s);
        TServidorLocal srv;
        TConexaoBD c(&srv);
        c.setServidor(pasta);
        c.setDatabase(u"dbVarzelonte"_s);
        c.Open();
        auto conta = [&c](const QString &sql) {
            TConsulta q(&c, sql);
            q.Open();
            return q.valor(0, 0).toInt();
        };
        const int pagas = conta(u"SELECT COUNT(*) FROM fatura WHERE dtPago IS NOT NULL"_s);
        QVERIFY(pagas > 0);
        QCOMPARE(conta(u"SELECT COUNT(*) FROM fatura F WHERE F.dtPago IS NOT NULL AND "
                       "(SELECT COUNT(*) FROM finFaturaPagamento FP JOIN finPagamento P ON P.idPagamento = "
                       "FP.idPagamento WHERE FP.idFatura = F.idFatura AND "
                       "P.vlPagamento = (SELECT SUM(G.vlPago) FROM finFaturaPagamento GP JOIN fatura G "
                       "ON G.idFatura = GP.idFatura WHERE GP.idPagamento = P.idPagamento) AND "
                       "P.vlPagamento = (SELECT SUM(D.vlPagamento) FROM finPagamentoDoc D "
                       "WHERE D.idPagamento = P.idPagamento)) = 1"_s),
                 pagas);
        QCOMPARE(
            conta(u"SELECT COUNT(*) FROM finFaturaPagamento FP JOIN fatura F ON F.idFatura = FP.idFatura "
                  "WHERE F.dtPago IS NULL"_s),
            0);
    }

    // A journal is created with its database's permissions: none for the group or others.
    void diarioTemAsPermissoesDoBanco() {
        QTemporaryDir dir;
        const QString pasta = dir.path() + u"/srv"_s;
        TServidorLocal::criaBancos(pasta);
        TServidorLocal srv;
        TConexaoBD c(&srv);
        c.setServidor(pasta);
        c.setDatabase(u"dbVarzelonte"_s);
        c.Open();
        c.BeginTrans();
        c.Executar(u"INSERT INTO quadra (cdQuadra) VALUES ('A')"_s);
        const QFileInfo diario(pasta + u"/dbVarzelonte.db-journal"_s);
        QVERIFY(diario.exists());
        QCOMPARE(diario.permissions() & 0x0077, QFileDevice::Permissions());
        c.RollbackTrans();
    }

    void pastaComArquivoFaltandoOuEstragadoEhRecusada_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QByteArray>("como");
        QTest::addColumn<QString>("causa");
        QTest::newRow("folha apagada")
            << u"dbFolha.db"_s << QByteArray("some") << u"dbFolha.db: arquivo não encontrado"_s;
        QTest::newRow("master apagado")
            << u"dbMaster.db"_s << QByteArray("some") << u"dbMaster.db: arquivo não encontrado"_s;
        QTest::newRow("corporativo truncado")
            << u"dbCorporativo.db"_s << QByteArray("trunca") << u"dbCorporativo.db: arquivo truncado"_s;
        QTest::newRow("folha corrompida")
            << u"dbFolha.db"_s << QByteArray("corrompe") << u"dbFolha.db: arquivo corrompido"_s;
        QTest::newRow("folha ilegível") << u"dbFolha.db"_s << QByteArray("ilegivel")
                                        << u"dbFolha.db: sem permissão de leitura e gravação"_s;
    }

    // A folder holding some of the files may be a real server with one file lost: nothing in it is
    // replaced, and the message says what is wrong and what to do.
    void pastaComArquivoFaltandoOuEstragadoEhRecusada() {
        QFETCH(QString, arquivo);
        QFETCH(QByteArray, como);
        QFETCH(QString, causa);
        if (como == "ilegivel" && geteuid() == 0)
            QSKIP("o administrador lê qualquer arquivo");
        QTemporaryDir dir;
        const QString pasta = dir.path() + u"/srv"_s;
        Demo::instala(pasta, u"s3nha"_s);
        TServidorLocal::executaScript(pasta, u"dbVarzelonte"_s,
                                      u"INSERT INTO quadra (cdQuadra) VALUES ('Real')"_s);
        QFile::copy(pasta + '/' + arquivo, dir.path() + u"/copia"_s);
        estraga(pasta + '/' + arquivo, como);

        const QString m = mensagemDe([&] { Demo::instala(pasta, u"s3nha"_s); });
        QVERIFY2(m.contains(causa), qPrintable(m));
        QVERIFY2(m.contains(u"cópia de segurança"_s), qPrintable(m));
        // The server opens with the same cause, so an administrator can act.
        TServidorLocal srv;
        const QString aoAbrir = mensagemDe([&] { quadras(srv, pasta); });
        QCOMPARE(aoAbrir, TextosBD::SemConexao + u" ("_s + causa + u")"_s);

        // Put back from the copy, the block typed before is still there.
        QFile::setPermissions(pasta + '/' + arquivo, SoDono);
        QFile::remove(pasta + '/' + arquivo);
        QVERIFY(QFile::copy(dir.path() + u"/copia"_s, pasta + '/' + arquivo));
        QCOMPARE(quadras(srv, pasta), 1);
    }

    // A creation that fails half-way removes the files it made and nothing else.
    void falhaRemoveSoOQueCriou() {
        QTemporaryDir dir;
        const QString pasta = dir.path() + u"/srv"_s;
        QVERIFY(QDir().mkpath(pasta + u"/dbFolha.db-journal"_s));
        QFile notas(pasta + u"/notas.txt"_s);
        QVERIFY(notas.open(QIODevice::WriteOnly));
        notas.write("do administrador");
        notas.close();

        QVERIFY(!mensagemDe([&] { Demo::instala(pasta, u"s3nha"_s); }).isEmpty());
        QVERIFY(QFileInfo(pasta + u"/notas.txt"_s).isFile());
        QVERIFY(QFileInfo(pasta + u"/dbFolha.db-journal"_s).isDir());
        QCOMPARE(TServidorLocal::presentes(pasta), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstDemo)
#include "tst_demo.moc"

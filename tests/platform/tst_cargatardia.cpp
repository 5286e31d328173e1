// The PostgreSQL and file-transfer clients are loaded on first use: the program and its tools start
// without them, and a library or function that cannot be found is refused in Portuguese, naming it.

#include "CargaTardia.h"
#include "Erros.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TstCargaTardia : public QObject {
    Q_OBJECT

    static QString recusa(TCargaTardia &c, const char *funcao) {
        try {
            c.funcao<void (*)()>(funcao);
        } catch (const Exception &e) {
            return e.Message();
        }
        return {};
    }

private slots:
    // The dynamic loader lists what a start loads (and runs nothing of the program).
    void programasIniciamSemElas_data() {
        QTest::addColumn<QString>("programa");
        for (const char *p : {"varzelonte", "varzelonte-demo", "varzelonte-pg"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void programasIniciamSemElas() {
        QFETCH(QString, programa);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LD_TRACE_LOADED_OBJECTS"_s, u"1"_s);
        p.setProcessEnvironment(env);
        p.start(QString::fromUtf8(VZ_PASTA_BINARIOS) + u"/"_s + programa, {});
        QVERIFY(p.waitForFinished(30000));
        const QString carregadas = QString::fromLocal8Bit(p.readAllStandardOutput());
        QVERIFY2(carregadas.contains(u"libQt6Core.so"_s), qPrintable(carregadas));
        QVERIFY2(!carregadas.contains(u"libpq.so"_s), qPrintable(carregadas));
        QVERIFY2(!carregadas.contains(u"libcurl"_s), qPrintable(carregadas));
    }

    void bibliotecaAusente() {
        TCargaTardia c("libvz-inexistente.so.1");
        const QString m = recusa(c, "qualquer");
        QVERIFY2(m.startsWith(u"Não foi possível carregar a biblioteca libvz-inexistente.so.1, de que esta "
                              "operação precisa: "_s),
                 qPrintable(m));
        QVERIFY2(m.endsWith(u"Reinstale o programa."_s), qPrintable(m));
    }

    void funcaoAusenteEPresente() {
        TCargaTardia c("libpq.so.5");
        QCOMPARE(recusa(c, "vz_nao_existe"),
                 u"A biblioteca libpq.so.5 não tem a função vz_nao_existe: reinstale o programa."_s);
        QVERIFY(c.funcao<int (*)()>("PQlibVersion")() > 0);
    }
};

QTEST_GUILESS_MAIN(TstCargaTardia)
#include "tst_cargatardia.moc"

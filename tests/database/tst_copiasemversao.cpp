// Copies that lost their recorded version, made as an administrator makes them: on PostgreSQL
// pg_dump and pg_restore --no-comments, on the embedded server each file rebuilt with sqlite3's
// .dump. The program places such a database by its shape (the last step whose objects, and those
// of every step before it, are there), upgrades it from there, and the copy then holds exactly what
// the original held; a database missing a step's objects is placed before that step. When a step
// then fails, or the database is none of the program's, or a step meets an object its recorded
// version does not explain, the administrator reads what is wrong and what to do, in Portuguese.

#include "AmbientePG.h"
#include "BancoVersao1.h"
#include "Esquema.h"
#include "EstadoBancos.h"
#include "ServidorLocal.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <list>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QMap<QString, int> versoes(const QString &servidor) {
    return Esquema::versoes(servidor, {}, {}, {});
}

QMap<QString, int> todas(int v) {
    QMap<QString, int> r;
    for (const QString &b : TServidorLocal::Bancos())
        r[b] = v;
    return r;
}

// The last step of `banco` that leaves objects on the server: where its shape places a database of
// this program's version.
int ultimaComMarcas(bool pg, const QString &banco) {
    int v = 1;
    for (const Esquema::TPasso &p : Esquema::passos(pg, banco))
        for (const Esquema::TMarca &m : Esquema::declaracao(p.numero, banco).marcas)
            if (m.servidor == Esquema::TMarca::Servidor::Ambos ||
                (m.servidor == Esquema::TMarca::Servidor::PostgreSQL) == pg)
                v = p.numero;
    return v;
}

// A program of the environment, run to its end; its output, or a failure with it.
QString roda(const QString &programa, const QStringList &argumentos, const QByteArray &entrada = {}) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForStarted(30000))
        throw Exception(u"%1 não iniciou: %2"_s.arg(programa, p.errorString()));
    p.write(entrada);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Exception(u"%1 %2 falhou: %3"_s.arg(programa, argumentos.join(u' '),
                                                  QString::fromLocal8Bit(p.readAllStandardError())));
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

} // namespace

class TstCopiaSemVersao : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::list<std::unique_ptr<TAmbientePG>> m_pgs;
    int m_pastas = 0;

    QString novaPasta() { return m_dir.filePath(u"s%1"_s.arg(++m_pastas)); }

    // Runs `sql` (when given) on dbVarzelonte of `s`, the last server made, and records `versao` on
    // its three databases; 0 records none, as a copy that lost it.
    void altera(bool pg, const QString &s, const QString &sql, int versao) {
        if (pg) {
            QString versoes;
            for (const QString &b : TServidorLocal::Bancos())
                versoes += u"COMMENT ON SCHEMA %1 IS NULL;"_s.arg(b);
            m_pgs.back()->script(u"dbVarzelonte"_s, (sql.isEmpty() ? QString() : sql + u";"_s) +
                                                        (versao ? Esquema::sqlVersaoPG(versao) : versoes));
            return;
        }
        if (!sql.isEmpty())
            TServidorLocal::executaScript(s, u"dbVarzelonte"_s, sql);
        for (const QString &b : TServidorLocal::Bancos())
            Esquema::gravaVersaoEmbutido(s + u"/"_s + b + u".db"_s, versao);
    }

    // The upgrade's refusal, for the administrator; empty when it went through.
    static QString falhaDe(const QString &servidor) {
        try {
            Esquema::atualiza(servidor, {}, {}, {}, nullptr);
        } catch (const EOleException &e) {
            return e.Message();
        }
        return {};
    }

    // A database at the program's version: created by it ("novo"), or the first shape upgraded by it.
    QString cria(bool pg, bool novo) {
        if (pg) {
            if (novo) {
                m_pgs.push_back(std::make_unique<TAmbientePG>(true, u"senha123"_s));
                return m_pgs.back()->servidor();
            }
            m_pgs.push_back(std::make_unique<TAmbientePG>(TAmbientePG::TVazio{}));
            BancoVersao1::criaPG(*m_pgs.back());
        } else {
            const QString pasta = novaPasta();
            if (novo) {
                TServidorLocal::criaBancos(pasta);
                return pasta;
            }
            BancoVersao1::criaEmbutido(pasta);
        }
        const QString s = pg ? m_pgs.back()->servidor() : m_dir.filePath(u"s%1"_s.arg(m_pastas));
        if (!Esquema::atualiza(s, {}, {}, {}, nullptr))
            throw Exception(u"a versão 1 não foi atualizada"_s);
        return s;
    }

    // The copy an administrator makes: pg_dump -Fc and pg_restore --no-comments into a new database,
    // or every file through sqlite3's .dump into a new folder.
    QString copiaSemVersao(bool pg, const QString &servidor) {
        if (pg) {
            const TAmbientePG &origem = *m_pgs.back();
            const QString arquivo = m_dir.filePath(u"copia%1.dump"_s.arg(++m_pastas));
            roda(u"pg_dump"_s, {u"-h"_s, origem.pasta(), u"-Fc"_s, u"-f"_s, arquivo, origem.banco()});
            m_pgs.push_back(std::make_unique<TAmbientePG>(TAmbientePG::TVazio{}));
            roda(u"pg_restore"_s, {u"-h"_s, m_pgs.back()->pasta(), u"--no-comments"_s, u"--exit-on-error"_s,
                                   u"-d"_s, m_pgs.back()->banco(), arquivo});
            return m_pgs.back()->servidor();
        }
        const QString pasta = novaPasta();
        QDir().mkpath(pasta);
        // dbMaster.db holds nothing: it is copied as it is.
        QFile::copy(servidor + u"/dbMaster.db"_s, pasta + u"/dbMaster.db"_s);
        for (const QString &b : TServidorLocal::Bancos()) {
            const QString dump = roda(u"sqlite3"_s, {servidor + u"/"_s + b + u".db"_s, u".dump"_s});
            roda(u"sqlite3"_s, {pasta + u"/"_s + b + u".db"_s}, dump.toUtf8());
        }
        return pasta;
    }

private slots:
    void initTestCase_data() {
        QTest::addColumn<bool>("pg");
        QTest::newRow("embutido") << false;
        QTest::newRow("postgresql") << true;
    }
    void cleanupTestCase() { m_pgs.clear(); }

    // The copy reads at the last step with objects (the steps after it that change only data run
    // again and find nothing to change), is upgraded, and then holds every row and object the
    // original held. Before, it read as version 2 and step 4 failed on its existing columns.
    void copiaPosicionadaPelaForma_data() {
        QTest::addColumn<bool>("novo");
        QTest::newRow("criado nesta versão") << true;
        QTest::newRow("versão 1 atualizada") << false;
    }
    void copiaPosicionadaPelaForma() {
        QFETCH_GLOBAL(bool, pg);
        QFETCH(bool, novo);
        const QString original = cria(pg, novo);
        const QStringList antes = EstadoBancos::de(original);
        const QString copia = copiaSemVersao(pg, original);
        // A database no step changes has the shape of every version: the program's.
        QMap<QString, int> esperado;
        for (const QString &b : TServidorLocal::Bancos())
            esperado[b] =
                Esquema::passos(pg, b).isEmpty() ? Esquema::versaoDoPrograma() : ultimaComMarcas(pg, b);
        QCOMPARE(versoes(copia), esperado);
        QVERIFY(Esquema::atualiza(copia, {}, {}, {}, nullptr));
        QCOMPARE(versoes(copia), todas(Esquema::versaoDoPrograma()));
        const QStringList depois = EstadoBancos::de(copia);
        for (const QString &l : antes)
            QVERIFY2(depois.contains(l), qPrintable(u"falta na cópia: "_s + l));
        QCOMPARE(depois.size(), antes.size());
    }

    // Step 5's table missing, later steps' objects present: placed at 4, never past a missing step.
    void lacunaPosicionaAntes() {
        QFETCH_GLOBAL(bool, pg);
        const QString s = cria(pg, true);
        altera(pg, s, u"DROP TABLE estornoFaturaDoc"_s, 0);
        QCOMPARE(versoes(s).value(u"dbVarzelonte"_s), 4);
        QVERIFY(Esquema::atualiza(s, {}, {}, {}, nullptr));
        QCOMPARE(versoes(s), todas(Esquema::versaoDoPrograma()));
    }

    // A copy of this version that lost its version and one index fits no version: placed before the
    // step that made the index, that step fails. The administrator reads which object is missing for
    // which version, that the version was read from the shape (the others' too, at the program's
    // version, not 1), and what to do; nothing changed.
    void formaDeNenhumaVersao() {
        QFETCH_GLOBAL(bool, pg);
        const QString s = cria(pg, true);
        altera(pg, s, u"DROP INDEX ixContratoCliente"_s, 0);
        const QStringList antes = EstadoBancos::de(s);
        const QString m = falhaDe(s);
        const int programa = Esquema::versaoDoPrograma();
        for (const QString &trecho :
             {u"dbVarzelonte na versão 5, dbCorporativo na versão %1 e dbFolha na versão %1 (versões lidas "
              u"pela "
              "forma"_s.arg(programa),
              u"não é a de nenhuma versão"_s,
              u"para ser a versão %1, falta-lhe o índice ixContratoCliente da tabela contrato"_s.arg(
                  programa),
              u"Restaure o banco de uma cópia que guardou a versão"_s})
            QVERIFY2(m.contains(trecho), qPrintable(trecho + u"\n---\n"_s + m));
        QCOMPARE(EstadoBancos::de(s), antes);
    }

    // dbVarzelonte holds some other program's table and no version: it is refused as none of the
    // program's databases before any step runs, and nothing changes.
    void naoEBancoDoPrograma() {
        QFETCH_GLOBAL(bool, pg);
        const QString s = cria(pg, true);
        if (pg) {
            m_pgs.back()->executa(m_pgs.back()->banco(),
                                  u"DROP SCHEMA dbVarzelonte CASCADE; CREATE SCHEMA dbVarzelonte; "
                                  "CREATE TABLE dbVarzelonte.notas (texto text)"_s);
        } else {
            QFile::remove(s + u"/dbVarzelonte.db"_s);
            roda(u"sqlite3"_s, {s + u"/dbVarzelonte.db"_s}, "CREATE TABLE notas (texto TEXT);");
        }
        const QStringList antes = EstadoBancos::de(s);
        const QString m = falhaDe(s);
        const QString esperado = pg ? u"O esquema dbVarzelonte do banco %1"_s.arg(m_pgs.back()->banco())
                                    : u"O arquivo %1/dbVarzelonte.db"_s.arg(s);
        for (const QString &trecho :
             {esperado, u"não é um dos bancos de dados do programa"_s, u"Nada foi alterado"_s})
            QVERIFY2(m.contains(trecho), qPrintable(trecho + u"\n---\n"_s + m));
        QVERIFY2(!m.contains(u"etapa"_s), qPrintable(m));
        QCOMPARE(EstadoBancos::de(s), antes);
    }

    // A database that records its version but whose shape was changed by hand: the step's failure
    // is one the program cannot name, so the administrator reads a Portuguese sentence first and the
    // server's own text after it, and the version as recorded.
    void causaNaoIdentificada_data() {
        QTest::addColumn<QString>("embutido");
        QTest::addColumn<QString>("postgresql");
        QTest::addColumn<int>("versao");
        QTest::addColumn<QString>("objeto");
        QTest::newRow("gatilho que falta")
            << u"DROP TRIGGER trEstadoVersao"_s << u"DROP TRIGGER trEstadoVersao ON estado"_s << 9
            << u"trEstadoVersao"_s;
        QTest::newRow("tabela que já existe") << QString() << QString() << 4 << u"estornoFaturaDoc"_s;
    }
    void causaNaoIdentificada() {
        QFETCH_GLOBAL(bool, pg);
        QFETCH(QString, embutido);
        QFETCH(QString, postgresql);
        QFETCH(int, versao);
        QFETCH(QString, objeto);
        const QString s = cria(pg, true);
        altera(pg, s, pg ? postgresql : embutido, versao);
        const QString m = falhaDe(s);
        const qsizetype frase = m.indexOf(u"o servidor de banco de dados recusou um comando"_s);
        const qsizetype detalhe = m.indexOf(objeto, 0, Qt::CaseInsensitive);
        QVERIFY2(frase > 0 && detalhe > frase, qPrintable(m));
        QVERIFY2(m.contains(u"dbVarzelonte na versão %1,"_s.arg(versao)), qPrintable(m));
        QVERIFY2(!m.contains(u"pela forma"_s), qPrintable(m));
    }
};

QTEST_GUILESS_MAIN(TstCopiaSemVersao)
#include "tst_copiasemversao.moc"

// The upgrade's window as the user meets it when the program starts on an older database (the
// data module runs the upgrade): painted on screen while a step runs (on PostgreSQL step 4 waits to
// alter a table another session reads; on the embedded server while the upgrade's journal is open),
// its text wrapped within 800 px, and, when another program holds a file, saying so at once.
// "Painted" is what the window's backing store holds, compared with a fresh render of the window.

#include "Esquema.h"
#include "Fixtures.h"
#include "database/BancoVersao1.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <libpq-fe.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QProgressDialog *janelaAtualizacao() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == u"frmAtualizacaoBanco"_s && w->isVisible())
            return qobject_cast<QProgressDialog *>(w);
    return nullptr;
}

// The window's pixels on screen are those of its current state, and its text is drawn.
bool pintada(QWidget *w, const QLabel *rotulo) {
    const QImage naTela = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage agora = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (naTela.size() != agora.size() || naTela != agora)
        return false;
    QSet<QRgb> cores;
    const QRect r = rotulo->geometry();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            cores.insert(naTela.pixel(x, y));
    return cores.size() > 2;
}

// Calls `passo` on every turn of the events until it returns true.
class TVigia {
public:
    explicit TVigia(std::function<bool()> passo) : m_passo(std::move(passo)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!m_feito && m_passo())
                m_feito = true;
        });
        m_timer.start(0);
    }
    bool feito() const { return m_feito; }

private:
    std::function<bool()> m_passo;
    QTimer m_timer;
    bool m_feito = false;
};

} // namespace

class TstJanelaAtualizacao : public QObject {
    Q_OBJECT

private slots:
    // The window paints while a step runs, its bar neither empty nor full, and its text, which
    // names the step, wraps within the window of at most 800 px.
    void pintaEnquantoAEtapaRoda() {
        std::unique_ptr<PGconn, decltype(&PQfinish)> leitora(nullptr, &PQfinish);
        QString pastaPG, bancoPG, servidorEmbutido;
        QString rotulo;
        QSize tamanho;
        int linhasDoRotulo = 0;
        bool cabe = false;
        TVigia vigia([&] {
            QProgressDialog *j = janelaAtualizacao();
            const QLabel *l = j ? j->findChild<QLabel *>(u"lblAtualizacao"_s) : nullptr;
            if (!l || !l->text().contains(u"etapa"_s))
                return false;
            if (leitora) {
                // The upgrade's session waits for the lock of the session that reads.
                const QByteArray h = pastaPG.toUtf8(), n = bancoPG.toUtf8();
                const char *chaves[] = {"host", "dbname", nullptr};
                const char *valores[] = {h.constData(), n.constData(), nullptr};
                std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdbParams(chaves, valores, 0),
                                                               &PQfinish);
                std::unique_ptr<PGresult, decltype(&PQclear)> r(
                    PQexec(c.get(), "SELECT 1 FROM pg_stat_activity WHERE application_name = "
                                    "'varzelonte-atualizacao' AND wait_event_type = 'Lock'"),
                    &PQclear);
                if (PQntuples(r.get()) == 0)
                    return false;
            } else if (!QFile::exists(servidorEmbutido + u"/dbVarzelonte.db-journal"_s)) {
                return false;
            }
            if (j->value() <= 0 || j->value() >= j->maximum() || !pintada(j, l))
                return false;
            rotulo = l->text();
            tamanho = j->size();
            linhasDoRotulo = l->height() / l->fontMetrics().lineSpacing();
            cabe = l->heightForWidth(l->width()) <= l->height();
            if (leitora) {
                std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(leitora.get(), "COMMIT"), &PQclear);
            }
            return true;
        });
        {
            TAmbienteTeste amb(TAmbienteTeste::TPreparaBancos{[&](TAmbienteTeste &a) {
                if (!a.postgresql()) {
                    BancoVersao1::criaEmbutido(a.pasta());
                    servidorEmbutido = a.pasta();
                    return;
                }
                BancoVersao1::criaPG(*a.pg());
                pastaPG = a.pg()->pasta();
                bancoPG = a.pg()->banco();
                const QByteArray h = pastaPG.toUtf8(), n = bancoPG.toUtf8();
                const char *chaves[] = {"host", "dbname", nullptr};
                const char *valores[] = {h.constData(), n.constData(), nullptr};
                leitora.reset(PQconnectdbParams(chaves, valores, 0));
                std::unique_ptr<PGresult, decltype(&PQclear)> r(
                    PQexec(leitora.get(), "BEGIN; SELECT 1 FROM dbvarzelonte.estado LIMIT 1"), &PQclear);
                QCOMPARE(PQresultStatus(r.get()), PGRES_TUPLES_OK);
            }});
            QVERIFY2(vigia.feito(), "a janela não foi pintada enquanto uma etapa rodava");
            QCOMPARE(janelaAtualizacao(), nullptr);
        }
        QVERIFY2(rotulo.contains(u"Atualizando o banco de dados para a versão"_s) &&
                     rotulo.contains(u"dbVarzelonte: etapa 0"_s),
                 qPrintable(rotulo));
        QVERIFY2(tamanho.width() <= 800, qPrintable(QString::number(tamanho.width())));
        QVERIFY2(linhasDoRotulo >= 3 && cabe, qPrintable(rotulo));
    }

    // sqlite3 reads dbCorporativo.db while the upgrade wants to commit: the window says so, naming
    // the program, while it waits; once the program lets go the upgrade ends and the program starts.
    void avisaAoEsperarOutroPrograma() {
        if (qEnvironmentVariable("VZ_SERVIDOR_TESTE") == u"postgresql"_s)
            QSKIP("Arquivos presos por outro programa são do servidor embutido.");
        QProcess outro;
        const auto encerra = qScopeGuard([&] {
            outro.closeWriteChannel();
            outro.waitForFinished();
        });
        QString aviso;
        TVigia vigia([&] {
            QProgressDialog *j = janelaAtualizacao();
            const QLabel *l = j ? j->findChild<QLabel *>(u"lblAtualizacao"_s) : nullptr;
            const QString esperado =
                u"O arquivo dbCorporativo.db está em uso por outro programa (sqlite3, processo %1)"_s.arg(
                    outro.processId());
            if (!l || !l->text().contains(esperado) || !pintada(j, l))
                return false;
            aviso = l->text();
            outro.closeWriteChannel();
            return true;
        });
        TAmbienteTeste amb(TAmbienteTeste::TPreparaBancos{[&](TAmbienteTeste &a) {
            BancoVersao1::criaEmbutido(a.pasta());
            outro.start(u"stdbuf"_s, {u"-oL"_s, u"sqlite3"_s, a.pasta() + u"/dbCorporativo.db"_s});
            QVERIFY(outro.waitForStarted());
            outro.write("BEGIN;\nSELECT 'pronto' FROM sqlite_master LIMIT 1;\n");
            while (!outro.readAllStandardOutput().contains("pronto"))
                QVERIFY(outro.waitForReadyRead(30000));
        }});
        QVERIFY2(vigia.feito(), "a janela não disse que o programa espera");
        QVERIFY2(aviso.contains(u"aguarda que ele o libere"_s), qPrintable(aviso));
        for (int v : Esquema::versoes(amb.pasta(), {}, {}, {}))
            QCOMPARE(v, Esquema::versaoDoPrograma());
    }
};

VZ_TEST_MAIN(TstJanelaAtualizacao)
#include "tst_janelaatualizacao.moc"

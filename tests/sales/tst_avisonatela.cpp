// The waiting notice where the clerk looks: the program started as a clerk starts it, on an X server of
// the test's own with a window manager (openbox), driven by real key presses (xdotool), its save held by
// this workstation's lock; where the notice is is read from the X server (xwininfo), not from Qt.

#include "AvisoEspera.h"
#include "Conexao.h"
#include "Fixtures.h"
#include "TelaVirtual.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <csignal>
#include <optional>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace {

const QString Binarios = QString::fromUtf8(VZ_PASTA_BINARIOS);
constexpr int Prazo = 30000;

// A program that goes with the test even when the test dies.
std::unique_ptr<QProcess> inicia(const QString &programa, const QStringList &argumentos,
                                 const QMap<QString, QString> &ambiente) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto v = ambiente.cbegin(); v != ambiente.cend(); ++v)
        env.insert(v.key(), v.value());
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    p->start(programa, argumentos);
    return p;
}

void termina(QProcess *p) {
    if (!p || p->state() == QProcess::NotRunning)
        return;
    p->terminate();
    if (!p->waitForFinished(5000)) {
        p->kill();
        p->waitForFinished(5000);
    }
}

// A window of the X server as the server has it.
struct JanelaX {
    QRect area;
    bool visivel = false;
};

} // namespace

class TstAvisoNaTela : public QObject {
    Q_OBJECT

    std::unique_ptr<TTelaVirtual> tela;
    std::unique_ptr<QProcess> gerente, programa;

    // Runs an X client on the test's screen: its output, trimmed; nothing when it failed.
    std::optional<QString> x(const QString &cliente, const QStringList &argumentos) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, tela->display());
        p.setProcessEnvironment(env);
        p.start(cliente, argumentos);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
            return std::nullopt;
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // Whether `condicao` held within `prazoMs`, asked again every 20 ms.
    template <class F> bool espera(F condicao, int prazoMs = Prazo) {
        const QDeadlineTimer prazo(prazoMs);
        for (;;) {
            if (condicao())
                return true;
            if (prazo.hasExpired())
                return false;
            QThread::msleep(20);
        }
    }
    // `alvo`: "-id" and a window, or "-root".
    JanelaX janela(const QStringList &alvo) {
        const QString s = x(u"xwininfo"_s, alvo).value_or(QString());
        const auto campo = [&s](const char *nome) {
            const QRegularExpression re(QString::fromLatin1(nome) + u":\\s*(-?\\d+)"_s);
            return re.match(s).captured(1).toInt();
        };
        JanelaX j;
        j.area = QRect(campo("Absolute upper-left X"), campo("Absolute upper-left Y"), campo("Width"),
                       campo("Height"));
        j.visivel = s.contains(u"Map State: IsViewable"_s);
        return j;
    }
    // The window the clerk works in, with the frame the window manager put around it.
    QRect molduraDaAtiva() {
        const QString id = x(u"xdotool"_s, {u"getactivewindow"_s}).value_or(QString());
        QRect r = janela({u"-id"_s, id}).area;
        // left, right, top, bottom
        const QStringList m = x(u"xprop"_s, {u"-id"_s, id, u"_NET_FRAME_EXTENTS"_s})
                                  .value_or(QString())
                                  .section(u'=', 1)
                                  .split(u',', Qt::SkipEmptyParts);
        if (m.size() == 4)
            r.adjust(-m[0].toInt(), -m[2].toInt(), m[1].toInt(), m[3].toInt());
        return r;
    }
    QString nomeDaAtiva() {
        return x(u"xdotool"_s, {u"getactivewindow"_s, u"getwindowname"_s}).value_or(QString());
    }
    bool tecla(const QString &t) { return x(u"xdotool"_s, {u"key"_s, t}).has_value(); }
    bool digita(const QString &t) {
        return x(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"20"_s, t}).has_value();
    }

private slots:
    void init() {
        tela = std::make_unique<TTelaVirtual>();
        QVERIFY2(tela->valida(), qPrintable(tela->erro()));
        gerente = inicia(u"openbox"_s, {}, {{u"DISPLAY"_s, tela->display()}});
        QVERIFY2(gerente->waitForStarted(Prazo), "o openbox não iniciou");
        // It runs once it announces itself on the root window.
        QVERIFY2(espera([&] {
                     return x(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s})
                         .value_or(QString())
                         .contains(u"window id"_s);
                 }),
                 "o openbox não assumiu a tela");
    }
    void cleanup() {
        termina(programa.get());
        termina(gerente.get());
        programa.reset();
        gerente.reset();
        tela.reset();
    }

    // The clerk logs in, opens the block registration from the menu and saves a block while this
    // workstation holds the write: the notice is shown whole on the screen, over the main window,
    // until the save goes on, and the block is saved; also with the main window dragged partly off
    // the screen. Or the login itself waits (it writes the access time): the notice is over the login
    // window, in front of the main one.
    void avisoSobreAJanelaQueEspera_data() {
        QTest::addColumn<bool>("noLogin");
        QTest::addColumn<QPoint>("movida");
        QTest::newRow("cadastro") << false << QPoint();
        QTest::newRow("cadastro, janela em parte fora da tela") << false << QPoint(400, 300);
        QTest::newRow("login") << true << QPoint();
    }
    void avisoSobreAJanelaQueEspera() {
        QFETCH(bool, noLogin);
        QFETCH(QPoint, movida);
        TAmbienteTeste amb(true);
        amb.conecta(u"dbVarzelonte"_s);
        const QString ini = amb.raiz() + u"/varzelonte.ini"_s;
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Varzelonte]\nServidorPadrao=" + amb.pasta().toUtf8() + "\n");
        }
        QMap<QString, QString> ambiente = tela->ambiente();
        ambiente.insert(u"VARZELONTE_CONFIG"_s, ini);
        programa = inicia(Binarios + u"/varzelonte"_s, {}, ambiente);
        QVERIFY(programa->waitForStarted(Prazo));

        // The pointer in a corner, off the notice's way (the framebuffer shows it).
        QVERIFY(x(u"xdotool"_s, {u"mousemove"_s, u"--sync"_s, u"1023"_s, u"767"_s}));
        // The login window, with the keyboard.
        QVERIFY2(espera([&] { return nomeDaAtiva().startsWith(u"Acesso ao Sistema"_s); }),
                 "a janela de login não apareceu");
        QVERIFY(digita(u"demo"_s) && tecla(u"Tab"_s) && digita(u"senha123"_s) && tecla(u"Tab"_s));
        // This workstation's write, which the save waits for.
        TConexaoBD &c = DM->ADOConnectionVarzelonte;
        const auto trava = [&c](const QString &tabela) {
            c.BeginTrans();
            if (c.postgresql())
                c.Executar(u"LOCK TABLE %1 IN EXCLUSIVE MODE"_s.arg(tabela));
        };
        // The news of this version come first, once; then the main window.
        bool novidades = false;
        const auto principal = [&] {
            const QString n = nomeDaAtiva();
            if (n == u"Varzelonte"_s && !novidades)
                novidades = tecla(u"Return"_s);
            return n.startsWith(u"Varzelonte - "_s);
        };
        if (noLogin) {
            trava(u"dbCorporativo.segUsuario"_s);
            QVERIFY(tecla(u"Return"_s));
        } else {
            QVERIFY(tecla(u"Return"_s));
            QVERIFY2(espera(principal), "a janela principal não ficou ativa");
            if (!movida.isNull())
                QVERIFY(x(u"xdotool"_s, {u"getactivewindow"_s, u"windowmove"_s, u"--sync"_s,
                                         QString::number(movida.x()), QString::number(movida.y())}));
            // Cadastro > Cadastro de Quadra, Incluir, the code. Keys are taken in order: each one's
            // work is done before the next is read.
            QVERIFY(tecla(u"alt+c"_s) && tecla(u"q"_s) && tecla(u"alt+i"_s) && digita(u"Z9"_s));
            trava(u"quadra"_s);
            QVERIFY(tecla(u"alt+a"_s));
        }
        // The program's window shown over the others without the window manager (no other is, while
        // it waits: no menu, no tool tip).
        QString id;
        espera([&] {
            const QStringList ids =
                x(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--classname"_s, u"^varzelonte$"_s})
                    .value_or(QString())
                    .split(u'\n', Qt::SkipEmptyParts);
            for (const QString &j : ids)
                if (x(u"xwininfo"_s, {u"-id"_s, j})
                        .value_or(QString())
                        .contains(u"Override Redirect State: yes"_s))
                    id = j;
            return !id.isEmpty();
        });
        const JanelaX aviso = id.isEmpty() ? JanelaX() : janela({u"-id"_s, id});
        const QString ativa = nomeDaAtiva();
        const QRect moldura = molduraDaAtiva();
        const QRect raiz = janela({u"-root"_s}).area;
        // The notice's frame and background on the screen there (the framebuffer, read without a word
        // to the X server).
        const auto mostra = [&](const QImage &t) {
            const QRect &r = aviso.area;
            if (!t.rect().contains(r))
                return false;
            int fundo = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QRgb c = t.pixel(x, y) & 0xffffff;
                    if (x == r.left() || x == r.right() || y == r.top() || y == r.bottom()) {
                        if (c != TAvisoEspera::Borda)
                            return false;
                    } else if (c == TAvisoEspera::Fundo) {
                        ++fundo;
                    }
                }
            return fundo * 2 > r.width() * r.height();
        };
        const QImage telaNoAviso = tela->esperaTela(mostra, 3000);
        c.RollbackTrans();

        QVERIFY2(aviso.visivel, "o aviso não apareceu");
        QVERIFY2(ativa.startsWith(noLogin ? u"Acesso ao Sistema"_s : u"Varzelonte - "_s), qPrintable(ativa));
        const auto texto = [](const QRect &r) {
            return u"%1x%2%3%4%5%6"_s.arg(r.width())
                .arg(r.height())
                .arg(r.x() < 0 ? u""_s : u"+"_s)
                .arg(r.x())
                .arg(r.y() < 0 ? u""_s : u"+"_s)
                .arg(r.y());
        };
        QVERIFY2(raiz.contains(aviso.area),
                 qPrintable(u"aviso %1 fora da tela %2"_s.arg(texto(aviso.area), texto(raiz))));
        QVERIFY2(moldura.contains(aviso.area),
                 qPrintable(u"aviso %1 fora da janela %2"_s.arg(texto(aviso.area), texto(moldura))));
        QVERIFY2(mostra(telaNoAviso), "a tela não mostra o aviso onde o servidor X o tem");
        // Gone once the save goes on, and the save done.
        QVERIFY2(espera([&] { return !janela({u"-id"_s, id}).visivel; }), "o aviso ficou na tela");
        if (noLogin)
            QVERIFY2(espera(principal), "o login não terminou");
        else
            QVERIFY(espera([&] {
                return amb.primeiroValor(u"SELECT COUNT(*) FROM quadra WHERE cdQuadra = 'Z9'"_s).toInt() == 1;
            }));
    }
};

VZ_TEST_MAIN(TstAvisoNaTela)
#include "tst_avisonatela.moc"

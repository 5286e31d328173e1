/*
 * Runs Xvfb as a child process and reads its screen from the framebuffer file it keeps in the
 * temporary folder. The constructor ends with either a display name or an error text. captura
 * decodes the whole file anew on each call, and esperaTela polls through it. The destructor ends
 * the server first; only then are the members destroyed, the folder last.
 */
#include "TelaVirtual.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QtEndian>

#include <csignal>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds, given to each wait on its own: a slow start can use it once for the process and
// again for the display number.
constexpr int Prazo = 30000;

} // namespace

TTelaVirtual::TTelaVirtual() : m_pasta(QDir::tempPath() + u"/vz-tela-XXXXXX"_s) {
    if (!m_pasta.isValid()) {
        m_erro = u"Sem pasta temporária para a tela."_s;
        return;
    }
    m_servidor = std::make_unique<QProcess>();
    m_servidor->setProcessChannelMode(QProcess::SeparateChannels);
    m_servidor->setStandardErrorFile(m_pasta.filePath(u"Xvfb.log"_s));
    // The server goes with the test even when the test dies.
    m_servidor->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The display number is written on fd 1 once the server takes connections; only local ones.
    m_servidor->start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s,
                                  u"-fbdir"_s, m_pasta.path(), u"-nolisten"_s, u"tcp"_s, u"-noreset"_s});
    if (!m_servidor->waitForStarted(Prazo)) {
        m_erro = u"Xvfb não iniciou: "_s + m_servidor->errorString();
        return;
    }
    QByteArray saida;
    const QDeadlineTimer prazo(Prazo);
    // The number may arrive in pieces, so output is gathered up to the newline: "12\n" becomes
    // ":12". A server that exits ends the loop before the deadline.
    while (!saida.contains('\n') && m_servidor->state() == QProcess::Running && !prazo.hasExpired()) {
        m_servidor->waitForReadyRead(int(qMax<qint64>(1, prazo.remainingTime())));
        saida += m_servidor->readAllStandardOutput();
    }
    bool ok = false;
    const int numero = saida.trimmed().toInt(&ok);
    // Digits without the newline may be only the start of a longer number, so they are refused
    // too.
    if (!saida.contains('\n') || !ok) {
        QFile log(m_pasta.filePath(u"Xvfb.log"_s));
        log.open(QIODevice::ReadOnly);
        m_erro = u"Xvfb não informou o display: "_s + QString::fromLocal8Bit(log.readAll());
        return;
    }
    m_display = u":"_s + QString::number(numero);
}

TTelaVirtual::~TTelaVirtual() {
    // The process is null when the temporary folder could not be made.
    if (m_servidor && m_servidor->state() != QProcess::NotRunning) {
        m_servidor->terminate();
        if (!m_servidor->waitForFinished(Prazo)) {
            m_servidor->kill();
            m_servidor->waitForFinished(Prazo);
        }
    }
}

QMap<QString, QString> TTelaVirtual::ambiente() const {
    return {{u"DISPLAY"_s, m_display}, {u"QT_QPA_PLATFORM"_s, u"xcb"_s}};
}

QImage TTelaVirtual::captura() const {
    // The framebuffer is an XWD file: a big-endian header, the colour map, then the pixels in the
    // server's order (32 bits, little-endian here: Format_RGB32).
    QFile f(m_pasta.filePath(u"Xvfb_screen0"_s));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray d = f.readAll();
    constexpr int Campos = 25;
    if (d.size() < Campos * 4)
        return {};
    const auto campo = [&d](int i) { return qFromBigEndian<quint32>(d.constData() + i * 4); };
    const quint32 cabecalho = campo(0), largura = campo(4), altura = campo(5), ordem = campo(7);
    const quint32 bitsPorPixel = campo(11), bytesPorLinha = campo(12), cores = campo(19);
    // Each colour entry takes 12 bytes: a header of 160 with 256 colours puts the pixels at 160 +
    // 3072 = 3232.
    const qint64 inicio = qint64(cabecalho) + qint64(cores) * 12;
    // The size test keeps QImage from reading past the end of a short file.
    if (bitsPorPixel != 32 || ordem != 0 || inicio + qint64(bytesPorLinha) * altura > d.size())
        return {};
    // QImage only wraps the bytes of d, which die on return; copy() gives the result its own.
    return QImage(reinterpret_cast<const uchar *>(d.constData() + inicio), int(largura), int(altura),
                  qsizetype(bytesPorLinha), QImage::Format_RGB32)
        .copy();
}

// The condition is tested at least once, even with no time left, and must accept a null image,
// which captura gives on failure.
QImage TTelaVirtual::esperaTela(const std::function<bool(const QImage &)> &condicao, int prazoMs) const {
    const QDeadlineTimer prazo(prazoMs);
    for (;;) {
        QImage tela = captura();
        if (condicao(tela) || prazo.hasExpired())
            return tela;
        QThread::msleep(20);
    }
}

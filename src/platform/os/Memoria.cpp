#include "Memoria.h"

#include <QByteArray>
#include <QFile>

#include <new>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The first number after `chave` in a /proc file of "chave: número kB" lines, in bytes; -1 if absent.
qint64 campoEmKB(const char *arquivo, const QByteArray &chave) {
    QFile f(QString::fromLatin1(arquivo));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    const QByteArray t = f.read(4096);
    const qsizetype i = t.indexOf(chave);
    if (i < 0)
        return -1;
    bool ok = false;
    const qint64 kb = t.mid(i + chave.size()).trimmed().split(' ').value(0).toLongLong(&ok);
    return ok ? kb * 1024 : -1;
}

} // namespace

namespace Memoria {

qint64 folga() {
    qint64 r = -1;
    rlimit limite{};
    if (getrlimit(RLIMIT_AS, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY) {
        // The address space in use, the first figure of statm, in pages.
        QFile f(u"/proc/self/statm"_s);
        if (f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            const qint64 paginas = f.read(64).split(' ').value(0).toLongLong();
            r = qint64(limite.rlim_cur) - paginas * sysconf(_SC_PAGESIZE);
        }
    }
    const qint64 disponivel = campoEmKB("/proc/meminfo", "MemAvailable:");
    if (disponivel >= 0 && (r < 0 || disponivel < r))
        r = disponivel;
    return r;
}

void confereFolga(qint64 reserva) {
    const qint64 f = folga();
    if (f >= 0 && f < reserva)
        throw std::bad_alloc();
}

} // namespace Memoria

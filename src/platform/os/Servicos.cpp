/*
 * Implements the workstation interfaces with the real system: the clock through clock_settime,
 * programs through QProcess, addresses and files through the desktop. reais() bundles one of each,
 * and callers see them only as interfaces. Refusals come back as false.
 */
#include "Servicos.h"

#include <QDesktopServices>
#include <QProcess>
#include <ctime>

namespace {
class TRelogioSistema : public IRelogioEstacao {
public:
    QDateTime agora() const override { return QDateTime::currentDateTime(); }
    bool define(const QDateTime &dh) override {
        timespec ts{};
        // Milliseconds since the epoch are in UTC, as CLOCK_REALTIME is, so the time zone of `dh`
        // is already accounted for. 1500 ms becomes 1 s and 500000000 ns.
        const qint64 ms = dh.toMSecsSinceEpoch();
        ts.tv_sec = time_t(ms / 1000);
        ts.tv_nsec = long(ms % 1000) * 1000000L;
        // Without the right to set the clock the system refuses; that is not an error here.
        return clock_settime(CLOCK_REALTIME, &ts) == 0;
    }
};

class TIniciadorReal : public IIniciadorProcesso {
public:
    bool inicia(const QString &programa, const QStringList &argumentos) override {
        // The program is detached and outlives this one; true means that it started, not that it
        // ended well.
        return QProcess::startDetached(programa, argumentos);
    }
};

class TAbridorReal : public IAbridorUrl {
public:
    bool abre(const QUrl &url) override {
        const QString s = url.scheme().toLower();
        // Other schemes, such as file:, would be handed to whatever program the desktop ties to
        // them.
        if (!url.isValid() || (s != QLatin1String("http") && s != QLatin1String("https")))
            return false;
        return QDesktopServices::openUrl(url);
    }
    bool abreArquivo(const QString &caminho) override {
        // fromLocalFile takes the text as a path, so a "#" in a file name does not start a
        // fragment.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
    }
};
} // namespace

TServicosSO TServicosSO::reais() {
    return {std::make_shared<TRelogioSistema>(), std::make_shared<TIniciadorReal>(),
            std::make_shared<TAbridorReal>()};
}

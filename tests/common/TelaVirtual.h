#pragma once
// A screen of its own for a test: an X server (Xvfb) on a free display, whose framebuffer is a file
// the test reads at any moment (Xvfb -fbdir). What the file holds is what a monitor would show,
// the pointer's cursor included (Xvfb draws it into the framebuffer), and reading it sends nothing
// to the X server nor to the programs on it. Programs shown there run with ambiente().

#include <QImage>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class TTelaVirtual {
public:
    // Starts the server (1024×768, 24 bits); valida() says whether it runs.
    TTelaVirtual();
    ~TTelaVirtual();
    TTelaVirtual(const TTelaVirtual &) = delete;
    TTelaVirtual &operator=(const TTelaVirtual &) = delete;

    bool valida() const { return !m_display.isEmpty(); }
    // Why it does not run.
    QString erro() const { return m_erro; }
    // ":N"
    QString display() const { return m_display; }
    // What a program needs to show its windows here: DISPLAY and the xcb platform.
    QMap<QString, QString> ambiente() const;
    // The whole screen as it is now.
    QImage captura() const;
    // The screen once `condicao` holds for it, or as it is when `prazoMs` have passed (the
    // framebuffer tells nobody that it changed: it is read again every 20 ms). Processes no events.
    QImage esperaTela(const std::function<bool(const QImage &)> &condicao, int prazoMs) const;

private:
    QTemporaryDir m_pasta;
    std::unique_ptr<QProcess> m_servidor;
    QString m_display;
    QString m_erro;
};

/*
 * Keeps exceptions from unwinding through Qt's event loop: notify catches what escapes event
 * delivery, Guard what escapes a handler body, and both hand it to trataExcecao for reporting.
 */
#include "Aplicacao.h"

#include "Erros.h"

#include <QMessageBox>

TAplicacao::TAplicacao(int &argc, char **argv) : QApplication(argc, argv) {}

TAplicacao *TAplicacao::instancia() {
    return qobject_cast<TAplicacao *>(QCoreApplication::instance());
}

bool TAplicacao::notify(QObject *receptor, QEvent *evento) {
    try {
        return QApplication::notify(receptor, evento);
    } catch (const Exception &e) {
        trataExcecao(e);
    } catch (const std::bad_alloc &) {
        // bad_alloc derives from std::exception, so its handler must stand before the general one.
        trataExcecao(Exception(MsgMemoriaInsuficiente));
    } catch (const std::exception &e) {
        trataExcecao(Exception(QString::fromUtf8(e.what())));
    }
    return false;
}

void TAplicacao::trataExcecao(const Exception &e) {
    if (e.ClassName() == QLatin1String("EAbort"))
        return;
    // The window's handler wins over the reserve one; with neither set, the message box below is
    // used.
    if (const TManipulador &m = m_onException ? m_onException : m_reserva) {
        // The handler itself may fail (a message box during shutdown); never let that escape.
        try {
            m(e);
        } catch (...) {
        }
        return;
    }
    QMessageBox::critical(nullptr, applicationDisplayName(), e.Message());
}

void TAplicacao::Terminate() {
    m_terminado = true;
    quit();
}

void Guard(const std::function<void()> &corpo) {
    try {
        corpo();
    } catch (const Exception &e) {
        // With no TAplicacao to report to, the exception goes on to the caller, except EAbort,
        // which ends here silently.
        if (TAplicacao *a = TAplicacao::instancia())
            a->trataExcecao(e);
        else if (e.ClassName() != QLatin1String("EAbort"))
            throw;
    } catch (const std::bad_alloc &) {
        TAplicacao *a = TAplicacao::instancia();
        if (!a)
            throw;
        a->trataExcecao(Exception(MsgMemoriaInsuficiente));
    }
}

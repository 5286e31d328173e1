#pragma once
// The application object: routes every exception that escapes an event handler to one handler
// (the main window's), swallows the silent abort, and knows whether the program was told to end
// before its message loop started.

#include <QApplication>

#include <functional>

class Exception;

class TAplicacao : public QApplication {
    Q_OBJECT
public:
    TAplicacao(int &argc, char **argv);

    bool notify(QObject *receptor, QEvent *evento) override;

    using TManipulador = std::function<void(const Exception &)>;
    void setOnException(TManipulador m) { m_onException = std::move(m); }
    // What reports an exception while no window has taken it (before the main window exists): a
    // message box unless replaced. The tests replace it so an unexpected error fails the test instead
    // of waiting on a box nobody answers.
    void setReserva(TManipulador m) { m_reserva = std::move(m); }
    // Reports an exception as an escaped one would be (EAbort is ignored).
    void trataExcecao(const Exception &e);

    // Ends the program: before the loop runs, main() sees Terminated() and never enters it.
    void Terminate();
    bool Terminated() const { return m_terminado; }
    // Forgets an earlier Terminate (one process running several start-ups, as the tests do).
    void limpaTerminado() { m_terminado = false; }

    static TAplicacao *instancia();

private:
    TManipulador m_onException;
    TManipulador m_reserva;
    bool m_terminado = false;
};

// Runs an event handler body; an exception goes to the application's handler instead of
// unwinding through Qt's event dispatch.
void Guard(const std::function<void()> &corpo);

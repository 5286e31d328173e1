#pragma once
// The sign that a write waits for another workstation: after a moment of waiting, the wait cursor and
// a small notice that takes no input (never a dialog: the transaction is open). Driven by the data
// layer's wait reports (TConexaoBD::setAoEsperar) of the connections of the data module.

#include <QPointer>
#include <QString>

class QLabel;

class TAvisoEspera {
public:
    TAvisoEspera() = default;
    ~TAvisoEspera();
    TAvisoEspera(const TAvisoEspera &) = delete;
    TAvisoEspera &operator=(const TAvisoEspera &) = delete;

    // Waits shorter than this pass without a sign.
    static constexpr int AtrasoMs = 400;
    static const QString Texto;

    // A wait report: the milliseconds waited, or -1 when the wait is over.
    void operator()(int ms);
    bool visivel() const { return m_visivel; }
    // How many waits were shown (tests).
    int vezesMostrado() const { return m_vezes; }

private:
    void mostra();
    void esconde();
    QPointer<QLabel> m_aviso;
    bool m_visivel = false;
    int m_vezes = 0;
};

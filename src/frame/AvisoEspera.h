#pragma once
// The sign that a write waits for another workstation: after a moment of waiting, the wait cursor and
// a small notice that takes no input (never a dialog: the transaction is open). Driven by the data
// layer's wait reports (TConexaoBD::setAoEsperar) of the connections of the data module.
//
// The wait blocks the event loop, so nothing of the usual painting runs: the notice is a window of
// its own that draws itself into its backing store and hands it to the window system at once (an X
// server gets the pixels and the cursor change before the statement goes on waiting), and again now
// and then while the wait lasts. No event is processed meanwhile: nothing re-enters the waiting window.

#include <QColor>
#include <QRect>
#include <QString>

#include <memory>

class TJanelaAviso;

class TAvisoEspera {
public:
    TAvisoEspera();
    ~TAvisoEspera();
    TAvisoEspera(const TAvisoEspera &) = delete;
    TAvisoEspera &operator=(const TAvisoEspera &) = delete;

    // Waits shorter than this pass without a sign.
    static constexpr int AtrasoMs = 400;
    // While it is shown it is drawn again at this interval (another window may have covered it).
    static constexpr int RepinturaMs = 500;
    static const QString Texto;
    // Its colours: the background and the one-pixel frame; the text is black.
    static constexpr QRgb Fundo = 0xfff8c4, Borda = 0xb0a040;

    // A wait report: the milliseconds waited, or -1 when the wait is over.
    void operator()(int ms);
    bool visivel() const { return m_visivel; }
    // Where it is on the screen, empty while it is not shown.
    QRect geometria() const;

private:
    void mostra();
    void esconde();
    std::unique_ptr<TJanelaAviso> m_janela;
    bool m_visivel = false;
    int m_pintadoEm = 0;
};

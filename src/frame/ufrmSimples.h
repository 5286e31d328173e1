#pragma once
// The root of every window. A window is a QWidget that hosts itself either as a child window of the
// main window's MDI area or inside a modal dialog, with one close path for Esc, the close box and
// code: FormCloseQuery, then FormClose with its action. The window sees keys before its controls
// (FormKeyDown), as every window needs Esc wherever the focus is.

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QMdiArea;
class QMdiSubWindow;
class QKeyEvent;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

namespace ModalResult {
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
} // namespace ModalResult

class TfrmSimples : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSimples(QWidget *parent = nullptr);
    ~TfrmSimples() override;

    bool flBloqueiaESC = false;
    int Altura = 0;
    int Largura = 0;

    int Tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }

    // Shows the window modally in a dialog host; returns the modal result (mrCancel when closed
    // without one). The caller keeps ownership.
    int ShowModal();
    // Shows the window as a child of `area`; it frees itself when closed.
    QMdiSubWindow *ShowChild(QMdiArea *area);
    bool IsModal() const { return m_host != nullptr; }
    bool IsChild() const;
    QMdiSubWindow *subJanela() const;

    // Sets the modal result; a modal window closes with it (unless its close is refused).
    void setModalResult(int r);
    int modalResult() const { return m_modalResult; }

    // The one close path. Returns false when the close was refused.
    bool Close();

    // Handlers of the window's events; subclasses call the inherited one first.
    virtual void FormShow();
    virtual void FormActivate() {}
    virtual void FormCloseQuery(bool &CanClose);
    virtual void FormClose(TCloseAction &Action);
    // Key preview: called before the focused control gets the key; set `tratada` to swallow it.
    virtual void FormKeyDown(QKeyEvent *tecla, bool &tratada);
    // A small window (a report's filters): as a child window it opens at its own size even while
    // the others are maximized, and is never maximized itself.
    virtual bool TamanhoProprio() const { return false; }
    // The width a frame (sub-window or dialog) with these flags needs for `titulo` to show whole in
    // its title bar: the text in the bar's font (a dialog's with the program's name the window system
    // adds) and what else the style puts in the bar.
    static int LarguraParaTitulo(const QWidget &moldura, const QString &titulo, Qt::WindowFlags flags);

protected:
    // The window that owns the modal dialog (the active window by default) and a last look at the
    // dialog before it is shown (flags, size).
    virtual QWidget *DonoModal() const;
    virtual void ConfiguraHostModal(QDialog &host);
    // The size a child window asks for once shown (its content laid out); invalid: as it is.
    virtual QSize TamanhoDesejado() const { return QSize(); }

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;
    bool event(QEvent *e) override;

private:
    static void NaoMaximizaAoAtivar(QMdiSubWindow &sub, QMdiArea &area);
    bool executaFechamento(); // close query + close handler; false when refused
    // A key sent to the frame around this window while nothing inside it has the focus.
    bool RecebeTeclaDaMoldura(QWidget *receptor, QWidget *foco) const;
    // The key this window already looked at on its way up, so the frame does not handle it twice.
    struct TTeclaVista {
        const QEvent *evento = nullptr;
        int tecla = 0;
        quint64 instante = 0;
    } m_teclaVista;
    // Alt and a letter of one of this child window's buttons: the window's own letters come before
    // the main menu's. The button that the key pressed next belongs to.
    QAbstractButton *BotaoDoAtalho(const QKeyEvent *tecla) const;
    bool AtalhoDaJanela(QWidget *receptor, QKeyEvent *tecla);
    struct TAtalho {
        QPointer<QAbstractButton> botao;
        QKeyCombination tecla;
        quint64 instante = 0;
    } m_atalho;

    int m_tag = 0;
    int m_modalResult = ModalResult::mrNone;
    QPointer<QDialog> m_host;
    bool m_mostrada = false;
    bool m_fechando = false;
    bool m_fechamentoAprovado = false;
};

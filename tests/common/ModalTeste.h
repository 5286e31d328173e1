#pragma once
// Modal windows in tests: the next one that opens is handed to a callback from inside its own
// event loop, so a test can look at it and close it without sleeping.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Ends a modal window as a cancel, whatever the window would ask first.
inline void encerraModal(QWidget *m) {
    if (auto *d = qobject_cast<QDialog *>(m); d && d->isVisible())
        d->done(QDialog::Rejected);
}

// Hands the modal window `w` to `f`. A callback that fails (a failed check returns early, an
// exception escapes) would leave its window open and the test waiting on it for ever: the window is
// then ended as a cancel.
inline void entregaModal(QWidget *w, const std::function<void(QWidget *)> &f) {
    const QPointer<QWidget> m = w;
    try {
        f(w);
    } catch (...) {
        encerraModal(m);
        throw;
    }
    if (QTest::currentTestFailed())
        encerraModal(m);
}

// `f` gets the modal window that is open when the event loop next runs (null when none opened).
inline void naModal(std::function<void(QWidget *)> f) {
    QTimer::singleShot(0, qApp, [f = std::move(f)] { entregaModal(QApplication::activeModalWidget(), f); });
}

// `acao` gets the next modal window that opens, once it is shown (polled, so a dialog opened after
// some work of its caller is caught too).
inline void naProximaModal(std::function<void(QWidget *)> acao) {
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, acao = std::move(acao)] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            entregaModal(w, acao);
        }
    });
    timer->start();
}

// ---- Typing as a person does: into the control that has the focus (once its window is active).
inline void digita(const QString &teclas) {
    QWidget *foco = QApplication::focusWidget();
    QVERIFY2(foco, "nenhum controle tem o foco");
    QTest::keyClicks(foco, teclas);
}
inline void tecla(Qt::Key k) {
    QWidget *foco = QApplication::focusWidget();
    QVERIFY2(foco, "nenhum controle tem o foco");
    QTest::keyClick(foco, k);
}
// A click at the left end of the control that has the focus: in front of a right-aligned amount.
inline void cliqueNoFoco() {
    QWidget *foco = QApplication::focusWidget();
    QVERIFY2(foco, "nenhum controle tem o foco");
    QTest::mouseClick(foco, Qt::LeftButton, {}, QPoint(3, foco->height() / 2));
}
inline QString nomeDoFoco() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// Offscreen windows are never activated by a window manager; keys need an active window with focus.
inline void ativa(QWidget *w) {
    QApplication::setActiveWindow(w->window());
}

template <class T> T *formDe(QWidget *modal) {
    return modal ? modal->findChild<T *>() : nullptr;
}

// The user picks the item with key `chave` (the combo's activated signal, as a click does).
inline void escolhe(QComboBox *cb, int chave) {
    const int i = cb->findData(chave);
    cb->setCurrentIndex(i);
    emit cb->activated(i);
}

inline QStringList textos(const QComboBox *cb) {
    QStringList r;
    for (int i = 0; i < cb->count(); ++i)
        r << cb->itemText(i);
    return r;
}

// Calls `acao` with every window of class T when it is shown, however briefly (the reconnection
// window shows and closes inside the call that lost the connection).
template <class T> class TVigiaJanela : public QObject {
public:
    explicit TVigiaJanela(std::function<void(T *)> acao) : m_acao(std::move(acao)) {
        qApp->installEventFilter(this);
    }
    ~TVigiaJanela() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Show)
            if (auto *f = qobject_cast<T *>(o))
                m_acao(f);
        return false;
    }

private:
    std::function<void(T *)> m_acao;
};

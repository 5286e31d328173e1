#include "ufrmSimples.h"

#include "Aplicacao.h"
#include "Erros.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The modal host: Esc and the close box both go through the window's close path.
class THostModal : public QDialog {
public:
    THostModal(TfrmSimples *form, QWidget *parent) : QDialog(parent), m_form(form) {}
    void reject() override {
        if (m_form && !m_form->Close())
            return;
    }
    void fecha(int r) { QDialog::done(r); }

protected:
    void closeEvent(QCloseEvent *e) override {
        if (m_form && m_form->isVisible() && !m_form->Close()) {
            e->ignore();
            return;
        }
        e->accept();
    }

private:
    QPointer<TfrmSimples> m_form;
};
} // namespace

TfrmSimples::TfrmSimples(QWidget *parent) : QWidget(parent) {
    qApp->installEventFilter(this);
}

TfrmSimples::~TfrmSimples() = default;

bool TfrmSimples::IsChild() const {
    return subJanela() != nullptr;
}

QMdiSubWindow *TfrmSimples::subJanela() const {
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

int TfrmSimples::ShowModal() {
    // A window never shown nor resized reports Qt's default 640×480, not a size it asked for: it
    // opens at its layout's size (one without a layout has nothing else to go by).
    const QSize proprio = testAttribute(Qt::WA_Resized) ? size() : QSize();
    THostModal host(this, DonoModal());
    host.setWindowTitle(windowTitle());
    host.setWindowIcon(windowIcon());
    host.setWindowFlags(host.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *lay = new QVBoxLayout(&host);
    lay->setContentsMargins(0, 0, 0, 0);
    QWidget *paiAnterior = parentWidget();
    setParent(&host);
    lay->addWidget(this);
    setVisible(true);
    const QSize conteudo = sizeHint();
    host.resize(conteudo.isValid() ? conteudo.expandedTo(proprio) : size());
    ConfiguraHostModal(host);
    m_host = &host;
    m_modalResult = ModalResult::mrNone;
    m_fechamentoAprovado = false;
    connect(this, &QWidget::windowTitleChanged, &host, &QWidget::setWindowTitle);
    host.exec();
    m_host = nullptr;
    disconnect(this, &QWidget::windowTitleChanged, &host, &QWidget::setWindowTitle);
    lay->removeWidget(this);
    hide();
    setParent(paiAnterior);
    if (m_modalResult == ModalResult::mrNone)
        m_modalResult = ModalResult::mrCancel;
    return m_modalResult;
}

QMdiSubWindow *TfrmSimples::ShowChild(QMdiArea *area) {
    // The size the window gave itself is what it needs; the sub-window would otherwise shrink it.
    const QSize proprio = testAttribute(Qt::WA_Resized) ? size() : QSize();
    QMdiSubWindow *sub = area->addSubWindow(this);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(windowIcon());
    connect(this, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    sub->setWindowTitle(windowTitle());
    sub->show();
    const QSize pedido = TamanhoDesejado();
    if (const QSize desejado = pedido.isValid() ? pedido : proprio; desejado.isValid()) {
        // Within the main window's area, moved back into it when the larger size would spill over.
        const QSize vp = area->viewport()->size();
        sub->resize((desejado + (sub->size() - size())).boundedTo(vp));
        sub->move(std::clamp(sub->x(), 0, std::max(0, vp.width() - sub->width())),
                  std::clamp(sub->y(), 0, std::max(0, vp.height() - sub->height())));
    }
    area->setActiveSubWindow(sub);
    return sub;
}

void TfrmSimples::setModalResult(int r) {
    m_modalResult = r;
    if (r != ModalResult::mrNone && m_host) {
        if (!Close())
            m_modalResult = ModalResult::mrNone;
    }
}

bool TfrmSimples::executaFechamento() {
    bool podeFechar = true;
    FormCloseQuery(podeFechar);
    if (!podeFechar)
        return false;
    TCloseAction acao = TCloseAction::caHide;
    try {
        FormClose(acao);
    } catch (const EAbort &) {
        return false;
    }
    return acao != TCloseAction::caNone;
}

bool TfrmSimples::Close() {
    if (m_fechando)
        return false;
    m_fechando = true;
    bool ok = false;
    try {
        ok = executaFechamento();
    } catch (...) {
        m_fechando = false;
        throw;
    }
    m_fechando = false;
    if (!ok)
        return false;
    m_fechamentoAprovado = true;
    if (m_host) {
        const int r = m_modalResult == ModalResult::mrNone ? ModalResult::mrCancel : m_modalResult;
        m_modalResult = r;
        static_cast<THostModal *>(m_host.data())->fecha(r);
    } else if (QMdiSubWindow *sub = subJanela()) {
        sub->close();
    } else {
        QWidget::close();
    }
    m_fechamentoAprovado = false;
    return true;
}

void TfrmSimples::closeEvent(QCloseEvent *e) {
    // Closes that did not come through Close() (the MDI close box, window commands) still pass
    // through the window's own questions.
    if (m_fechamentoAprovado) {
        e->accept();
        return;
    }
    bool ok = false;
    m_fechando = true;
    try {
        ok = executaFechamento();
    } catch (const Exception &err) {
        m_fechando = false;
        e->ignore();
        if (TAplicacao *a = TAplicacao::instancia())
            a->trataExcecao(err);
        return;
    }
    m_fechando = false;
    if (ok)
        e->accept();
    else
        e->ignore();
}

void TfrmSimples::FormCloseQuery(bool &) {}

void TfrmSimples::FormClose(TCloseAction &Action) {
    if (IsChild())
        Action = TCloseAction::caFree;
}

void TfrmSimples::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
    if (tecla->key() == Qt::Key_Escape && !flBloqueiaESC) {
        tratada = true;
        Close();
    } else if (tecla->key() == Qt::Key_Escape) {
        tratada = true;
    }
}

void TfrmSimples::FormShow() {}

QWidget *TfrmSimples::DonoModal() const {
    return QApplication::activeWindow();
}

void TfrmSimples::ConfiguraHostModal(QDialog &) {}

void TfrmSimples::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    if (!m_mostrada) {
        m_mostrada = true;
        Guard([this] { FormShow(); });
    }
}

bool TfrmSimples::event(QEvent *e) {
    if (e->type() == QEvent::WindowActivate)
        Guard([this] { FormActivate(); });
    return QWidget::event(e);
}

bool TfrmSimples::RecebeTeclaDaMoldura(QWidget *receptor, QWidget *foco) const {
    if (foco && foco != receptor)
        return false;
    if (receptor == parentWidget())
        return true;
    const QMdiSubWindow *sub = subJanela();
    return sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub && receptor == window();
}

bool TfrmSimples::eventFilter(QObject *obj, QEvent *e) {
    if (e->type() != QEvent::KeyPress || !isVisible())
        return false;
    auto *w = qobject_cast<QWidget *>(obj);
    if (!w)
        return false;
    QWidget *foco = QApplication::focusWidget();
    const auto *tecla = static_cast<QKeyEvent *>(e);
    const TTeclaVista esta{e, tecla->key(), tecla->timestamp()};
    const bool jaVista = m_teclaVista.evento == esta.evento && m_teclaVista.tecla == esta.tecla &&
                         m_teclaVista.instante == esta.instante;
    if (w != this && !isAncestorOf(w)) {
        // With no control able to take the focus (a page of disabled edits, or the edit that had
        // it disabled by a save) the key goes to the frame around the window: the dialog or MDI
        // sub-window hosting it, or the main window while its sub-window is the active one. The
        // main window being one of ours does not make it the inner window. A key that came up
        // through this window was already looked at.
        if (jaVista || !RecebeTeclaDaMoldura(w, foco))
            return false;
    } else if (m_teclaVista = esta; foco ? w != foco : w != this) {
        // A key ignored by a control travels up to its parents; look at it once, at its first receiver.
        return false;
    } else {
        // Only the innermost window handles a key that reaches several nested windows.
        for (QWidget *p = w; p && p != this; p = p->parentWidget())
            if (qobject_cast<TfrmSimples *>(p))
                return false;
    }
    bool tratada = false;
    Guard([&] { FormKeyDown(static_cast<QKeyEvent *>(e), tratada); });
    return tratada;
}

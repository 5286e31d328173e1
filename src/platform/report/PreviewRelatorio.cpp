/*
 * Shows a report in a dialog while its pages are still being laid out. The constructor lays out a
 * first batch and builds the bar; then m_montagem fires continua, which lays out a slice in fatia
 * and hands the result to the view and the page label through acompanha. Commands that need the
 * whole document go through completa, which stops that timer and runs the same slices under a
 * progress dialog. A failure in a slice, or memory refused later, is stored in m_erro, stops the
 * timer and is raised again by the next completa.
 */
#include "PreviewRelatorio.h"

#include "Erros.h"
#include "PaginasPreview.h"
#include "Relatorio.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Layout done in one go between two turns of the event loop: short enough to keep scrolling smooth.
constexpr int FatiaMs = 25;
} // namespace

const QString TPreviewRelatorio::MsgSemMemoria =
    u"Não há memória suficiente para montar o relatório: ele foi fechado. Feche outros programas ou "
    "escolha um período menor e tente de novo."_s;

TPreviewRelatorio::TPreviewRelatorio(const TRelatorio &relatorio, QWidget *pai)
    : QDialog(pai), m_dialogos(relatorio.dialogos()), m_nome(relatorio.nome()) {
    try {
        m_documento = std::make_unique<TDocumentoSobDemanda>(relatorio.paginador());
        // Ends once ten pages exist or avanca returns false. Memory refused here becomes a plain
        // Exception instead of going through semMemoria, as there is no open window to close yet.
        while (documento().total() < PaginasAntesDeMostrar && m_documento->avanca()) {
        }
    } catch (const std::bad_alloc &) {
        throw Exception(MsgSemMemoria);
    }
    setObjectName(u"frmPreviewRelatorio"_s);
    setWindowTitle(u"Visualização de relatório - %1"_s.arg(m_nome));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 700);
    setWindowState(windowState() | Qt::WindowMaximized);

    auto *barra = new QToolBar(this);
    barra->setObjectName(u"tbPreview"_s);
    m_visualizador = new TPaginasPreview(documento(), this);
    m_visualizador->setObjectName(u"pvwRelatorio"_s);
    m_lblPagina = new QLabel(this);
    m_lblPagina->setObjectName(u"lblPagina"_s);

    connect(m_visualizador, &TPaginasPreview::previewChanged, this, &TPreviewRelatorio::atualizaPagina);
    connect(m_visualizador, &TPaginasPreview::semMemoria, this, &TPreviewRelatorio::semMemoria);
    // The rest is laid out once the first page is on screen, which waits for nothing else.
    connect(m_visualizador, &TPaginasPreview::pintada, this, [this] {
        if (!m_documento->completo() && !m_erro)
            m_montagem.start();
    });

    // The commands first, so that no window width hides them behind the bar's overflow button.
    connect(acao(u"actImprimir"_s, u"Imprimir"_s, QKeySequence::Print), &QAction::triggered, this,
            &TPreviewRelatorio::imprime);
    connect(acao(u"actSalvaPDF"_s, u"Salvar PDF"_s), &QAction::triggered, this, &TPreviewRelatorio::salvaPDF);
    connect(acao(u"actSalvaJPEG"_s, u"Salvar JPEG"_s), &QAction::triggered, this,
            &TPreviewRelatorio::salvaJPEG);
    connect(acao(u"actFechar"_s, u"Fechar"_s), &QAction::triggered, this, &QDialog::reject);
    barra->addActions(actions());
    barra->addSeparator();
    // Remembers how many actions the dialog already has, so that mid() puts only the new ones on
    // the bar: four commands come before, and mid(4) yields the four navigation actions.
    const int antesNavegacao = int(actions().size());
    connect(acao(u"actPrimeira"_s, u"Primeira página"_s, Qt::Key_Home), &QAction::triggered, this, [this] {
        m_visualizador->setCurrentPage(1);
        atualizaPagina();
    });
    connect(acao(u"actAnterior"_s, u"Página anterior"_s, Qt::Key_PageUp), &QAction::triggered, this, [this] {
        m_visualizador->setCurrentPage(std::max(1, paginaAtual() - 1));
        atualizaPagina();
    });
    connect(acao(u"actProxima"_s, u"Próxima página"_s, Qt::Key_PageDown), &QAction::triggered, this, [this] {
        m_visualizador->setCurrentPage(std::min(documento().total(), paginaAtual() + 1));
        atualizaPagina();
    });
    connect(acao(u"actUltima"_s, u"Última página"_s, Qt::Key_End), &QAction::triggered, this, [this] {
        if (!completa())
            return;
        m_visualizador->setCurrentPage(documento().total());
        atualizaPagina();
    });
    barra->addActions(actions().mid(antesNavegacao));
    barra->addWidget(m_lblPagina);
    m_progresso = new QProgressBar(this);
    m_progresso->setObjectName(u"pbMontagem"_s);
    m_progresso->setRange(0, 1000);
    m_progresso->setTextVisible(false);
    m_progresso->setMaximumWidth(120);
    m_progresso->setToolTip(u"Montando as páginas do relatório"_s);
    // The returned action is kept because a widget on a QToolBar is hidden through its action, not
    // by its own setVisible.
    m_acaoProgresso = barra->addWidget(m_progresso);
    m_acaoProgresso->setObjectName(u"actMontagem"_s);
    barra->addSeparator();
    const int antes = int(actions().size());
    connect(acao(u"actZoomMais"_s, u"Aumentar zoom"_s, QKeySequence::ZoomIn), &QAction::triggered,
            m_visualizador, [this] { m_visualizador->zoomIn(); });
    connect(acao(u"actZoomMenos"_s, u"Diminuir zoom"_s, QKeySequence::ZoomOut), &QAction::triggered,
            m_visualizador, [this] { m_visualizador->zoomOut(); });
    connect(acao(u"actLarguraPagina"_s, u"Largura da página"_s), &QAction::triggered, m_visualizador,
            &TPaginasPreview::fitToWidth);
    connect(acao(u"actPaginaInteira"_s, u"Página inteira"_s), &QAction::triggered, m_visualizador,
            &TPaginasPreview::fitInView);
    barra->addActions(actions().mid(antes));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(barra);
    layout->addWidget(m_visualizador, 1);

    m_montagem.setInterval(0);
    connect(&m_montagem, &QTimer::timeout, this, &TPreviewRelatorio::continua);
    if (!m_documento->completo())
        m_montagem.start();
    // Fills the label and the bar for the first batch. For a document already complete, completo()
    // is emitted here, before a caller can connect to it.
    acompanha();
}

// Members are destroyed before the QWidget base deletes its children, so without the delete the
// view would outlive m_documento, to which it holds a reference.
TPreviewRelatorio::~TPreviewRelatorio() {
    // The view reads the document the layout owns.
    delete m_visualizador;
}

// Adding the action to the dialog makes its shortcut work in the window and puts it in actions(),
// whose order the constructor relies on to fill the bar.
QAction *TPreviewRelatorio::acao(const QString &nome, const QString &texto, QKeySequence atalho) {
    auto *a = new QAction(texto, this);
    a->setObjectName(nome);
    a->setShortcut(atalho);
    addAction(a);
    return a;
}

int TPreviewRelatorio::paginaAtual() const {
    return m_visualizador->currentPage();
}

// The clock is read between steps, so a long avanca can overrun FatiaMs. What semMemoria throws
// from the first handler is not caught by the catch (...) beside it, so m_erro keeps the memory
// message.
void TPreviewRelatorio::fatia() {
    try {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < FatiaMs && m_documento->avanca()) {
        }
    } catch (const std::bad_alloc &) {
        semMemoria();
    } catch (...) {
        // The layout cannot go on: the error is shown now and again by whatever needs every page.
        m_erro = std::current_exception();
        m_montagem.stop();
        throw;
    }
}

void TPreviewRelatorio::semMemoria() {
    m_erro = std::make_exception_ptr(Exception(MsgSemMemoria));
    m_montagem.stop();
    // Queued so that the dialog closes from the event loop and not inside the paint or layout that
    // failed; it has to come before the rethrow, which leaves the function.
    QTimer::singleShot(0, this, &QDialog::reject);
    std::rethrow_exception(m_erro);
}

void TPreviewRelatorio::continua() {
    // A visible window gets its first paint before more layout. A dialog that is not shown gets no
    // paint to wait for, so there the slices go on.
    if (isVisible() && !m_visualizador->foiPintada()) {
        m_montagem.stop(); // goes on at the first paint
        return;
    }
    fatia();
    acompanha();
}

void TPreviewRelatorio::acompanha() {
    m_visualizador->acompanhaDocumento();
    atualizaPagina();
    m_progresso->setValue(int(m_documento->progresso() * 1000));
    if (!m_documento->completo() || m_anunciado)
        return;
    // completo() goes out once, and last, when the timer is stopped and the bar hidden.
    m_anunciado = true;
    m_montagem.stop();
    m_acaoProgresso->setVisible(false);
    emit completo();
}

bool TPreviewRelatorio::completa() {
    if (m_erro)
        std::rethrow_exception(m_erro);
    if (m_documento->completo())
        return true;
    // processEvents below would otherwise let the timer run continua in the middle of this loop.
    m_montagem.stop();
    {
        QProgressDialog progresso(u"Montando as páginas do relatório…"_s, u"Cancelar"_s, 0, 1000, this);
        progresso.setObjectName(u"dlgMontagem"_s);
        progresso.setWindowTitle(windowTitle());
        progresso.setWindowModality(Qt::WindowModal);
        progresso.setMinimumDuration(0);
        progresso.show();
        while (!m_documento->completo()) {
            progresso.setValue(int(m_documento->progresso() * 1000));
            QCoreApplication::processEvents(); // draws the bar and takes a click on "Cancelar"
            if (progresso.wasCanceled())
                break;
            fatia();
        }
    }
    // Events handled in the loop can repaint the view and store an error there, without fatia
    // throwing.
    if (m_erro)
        std::rethrow_exception(m_erro);
    if (!m_documento->completo())
        m_montagem.start();
    acompanha();
    return m_documento->completo();
}

// Also runs after each slice, since the total's text can change while the page in view does not.
void TPreviewRelatorio::atualizaPagina() {
    m_lblPagina->setText(u" Página %1 de %2 "_s.arg(paginaAtual()).arg(documento().textoTotal()));
}

void TPreviewRelatorio::imprime() {
    try {
        if (completa())
            TRelatorio::imprime(documento(), m_dialogos, this);
    } catch (const std::bad_alloc &) {
        semMemoria();
    }
}

void TPreviewRelatorio::salvaPDF() {
    QString arquivo = m_dialogos.arquivoParaSalvar(this, u"Salvar como PDF"_s, u"Arquivos PDF (*.pdf)"_s,
                                                   m_nome + u".pdf"_s);
    // The name is asked first, so giving up there costs no layout; a cancelled layout writes
    // nothing.
    if (arquivo.isEmpty() || !completa())
        return;
    // A name typed as vendas becomes vendas.pdf, while vendas.PDF stays as it is.
    if (!arquivo.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        arquivo += u".pdf"_s;
    try {
        TRelatorio::exportaPDF(documento(), arquivo);
    } catch (const std::bad_alloc &) {
        semMemoria();
    }
}

void TPreviewRelatorio::salvaJPEG() {
    QString arquivo = m_dialogos.arquivoParaSalvar(this, u"Salvar como JPEG"_s,
                                                   u"Imagens JPEG (*.jpg *.jpeg)"_s, m_nome + u".jpg"_s);
    if (arquivo.isEmpty() || !completa())
        return;
    // Both usual endings are accepted: vendas.jpeg stays, while vendas.png becomes vendas.png.jpg.
    if (!arquivo.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) &&
        !arquivo.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        arquivo += u".jpg"_s;
    try {
        TRelatorio::exportaJPEG(documento(), arquivo);
    } catch (const std::bad_alloc &) {
        semMemoria();
    }
}

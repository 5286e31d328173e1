/*
 * Stacks the pages of a report in one scrollable column and paints those that meet the area being
 * redrawn. Positions come from m_topos: defineZoom rebuilds it for a new zoom or window size,
 * acompanhaDocumento extends it as the document grows, and scrolling, page numbers and painting
 * read it. A paint goes from pinta to imagem, which renders a page into m_cache so that later
 * paints can reuse it. Whoever makes the document grow calls acompanhaDocumento afterwards.
 */
#include "PaginasPreview.h"

#include "PintorRelatorio.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {
constexpr int Margem = 12; // space around and between pages, in pixels
constexpr double ZoomMinimo = 0.1, ZoomMaximo = 8.0;
} // namespace

TPaginasPreview::TPaginasPreview(IDocumentoRelatorio &doc, QWidget *pai)
    : QAbstractScrollArea(pai), m_doc(doc) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    // Leaves at least one entry in m_topos even for an empty document; m_topos.back() and end() -
    // 1 elsewhere depend on it.
    defineZoom(1.0, Ajuste::Largura);
}

QSizeF TPaginasPreview::tamanhoMm(int pagina) const {
    return m_doc.tamanhoMm(pagina);
}

QSize TPaginasPreview::tamanhoPx(int pagina) const {
    const double pxPorMm = m_zoom * logicalDpiX() / 25.4;
    const QSizeF mm = tamanhoMm(pagina);
    return QSize(qRound(mm.width() * pxPorMm), qRound(mm.height() * pxPorMm));
}

int TPaginasPreview::topo(int pagina) const {
    return m_topos.at(pagina);
}

void TPaginasPreview::defineZoom(double zoom, Ajuste ajuste) {
    m_ajuste = ajuste;
    if (ajuste != Ajuste::Nenhum && m_doc.total() > 0) {
        // The first page alone sets the fit. For a 210 mm page at 96 dpi in an 818 px wide
        // viewport, (818 - 24) / 793.7 gives a zoom of about 1.0.
        const QSizeF mm = tamanhoMm(0);
        const double pxPorMm1 = logicalDpiX() / 25.4;
        const double largura = (viewport()->width() - 2 * Margem) / (mm.width() * pxPorMm1);
        const double altura = (viewport()->height() - 2 * Margem) / (mm.height() * pxPorMm1);
        zoom = ajuste == Ajuste::Largura ? largura : std::min(largura, altura);
    }
    // Kept because the new ranges set in atualizaBarras can move the bar, and scrollContentsBy
    // then overwrites m_atual before setCurrentPage restores it.
    const int atual = m_atual;
    m_zoom = std::clamp(zoom, ZoomMinimo, ZoomMaximo);
    m_cache.clear();
    m_topos.assign(1, Margem);
    m_largura = 0;
    acrescentaPaginas();
    atualizaBarras();
    setCurrentPage(atual);
    viewport()->update();
}

void TPaginasPreview::acrescentaPaginas() {
    m_completo = m_doc.completo();
    for (int i = pageCount(); i < m_doc.total(); ++i) {
        const QSize t = tamanhoPx(i);
        m_topos.push_back(m_topos.back() + t.height() + Margem);
        m_largura = std::max(m_largura, t.width());
    }
}

void TPaginasPreview::acompanhaDocumento() {
    // Read before acrescentaPaginas, which overwrites m_completo.
    const bool completou = m_doc.completo() && !m_completo;
    const int antes = pageCount();
    if (antes == 0 && m_doc.total() > 0) {
        // The first pages decide the zoom that fits them.
        defineZoom(m_zoom, m_ajuste);
        return;
    }
    acrescentaPaginas();
    atualizaBarras();
    if (completou)
        m_cache.clear();
    if (completou || pageCount() > antes)
        viewport()->update();
}

void TPaginasPreview::atualizaBarras() {
    horizontalScrollBar()->setRange(0, std::max(0, m_largura + 2 * Margem - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, m_topos.back() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

int TPaginasPreview::currentPage() const {
    return pageCount() == 0 ? 0 : m_atual;
}

int TPaginasPreview::paginaEmVista() const {
    // The page that holds the view's top third.
    const int y = verticalScrollBar()->value() + viewport()->height() / 3;
    // Counts the tops at or above y, which gives the 1-based page number. With m_topos {12, 1024,
    // 2036} and y = 1100 both tops count, so page 2; the last entry is the total height and stays
    // out of the search.
    const auto it = std::upper_bound(m_topos.begin(), m_topos.end() - 1, y);
    return std::clamp(int(it - m_topos.begin()), 1, std::max(1, pageCount()));
}

void TPaginasPreview::setCurrentPage(int pagina) {
    if (pageCount() == 0)
        return;
    m_atual = std::clamp(pagina, 1, pageCount());
    // setValue calls scrollContentsBy at once. Without the flag that would recompute m_atual from
    // the position, and a page near the end that cannot reach the top could lose its number to a
    // neighbour.
    m_movendo = true;
    verticalScrollBar()->setValue(topo(m_atual - 1) - Margem);
    m_movendo = false;
    viewport()->update();
    emit previewChanged();
}

void TPaginasPreview::zoomIn() {
    defineZoom(m_zoom * 1.25, Ajuste::Nenhum);
}

void TPaginasPreview::zoomOut() {
    defineZoom(m_zoom / 1.25, Ajuste::Nenhum);
}

void TPaginasPreview::fitToWidth() {
    defineZoom(m_zoom, Ajuste::Largura);
}

void TPaginasPreview::fitInView() {
    defineZoom(m_zoom, Ajuste::Pagina);
}

const QImage &TPaginasPreview::imagem(int pagina) {
    auto it = m_cache.find(pagina);
    if (it != m_cache.end())
        return it->second;
    const qreal escala = devicePixelRatioF();
    const double dpi = m_zoom * logicalDpiX() * escala;
    // tamanhoPx is in logical pixels, the image in device pixels: 794 wide at a ratio of 2 becomes
    // 1588, with dpi doubled to match.
    const QSize px = tamanhoPx(pagina) * escala;
    QImage img(px, QImage::Format_RGB32);
    // Font sizes in points follow the image's resolution, so text grows with the zoom like the
    // rest.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.setDevicePixelRatio(escala);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::Antialiasing);
        // Undoes the scaling QPainter takes from the device pixel ratio, since dpi already
        // includes it.
        p.scale(1 / escala, 1 / escala);
        pintaPaginaRelatorio(p, m_doc.pagina(pagina), m_doc.textoTotal(), dpi / 25.4);
    }
    return m_cache.emplace(pagina, std::move(img)).first->second;
}

void TPaginasPreview::paintEvent(QPaintEvent *e) {
    try {
        pinta(e->rect());
    } catch (const std::bad_alloc &) {
        m_cache.clear();
        emit semMemoria();
    }
}

void TPaginasPreview::pinta(const QRect &area) {
    QPainter p(viewport());
    const int dy = verticalScrollBar()->value();
    const int dx = horizontalScrollBar()->value();
    const QRect visivel = area.translated(dx, dy);
    const int largura = m_largura;
    const int esquerda = std::max(Margem, (viewport()->width() - largura) / 2);
    std::map<int, QImage> mantidas;
    const auto primeira = std::upper_bound(m_topos.begin(), m_topos.end() - 1, visivel.top() - Margem);
    // Steps back to the page that may begin above the area; if it also ends above it, the
    // intersects test skips it.
    const int inicio = std::max(0, int(primeira - m_topos.begin()) - 1);
    // The document keeps the pages around the one in sight; a page far from it is laid out again.
    m_doc.setFoco(inicio);
    for (int i = inicio; i < pageCount() && topo(i) <= visivel.bottom(); ++i) {
        const QSize t = tamanhoPx(i);
        const QRect r(esquerda - dx + (largura - t.width()) / 2, topo(i) - dy, t.width(), t.height());
        if (!r.intersects(area))
            continue;
        p.fillRect(r.translated(3, 3), palette().shadow());
        p.drawImage(r.topLeft(), imagem(i));
        mantidas.emplace(i, m_cache.at(i));
    }
    m_cache.swap(mantidas); // only the pages in sight stay drawn
    if (!m_pintada && !m_cache.empty()) {
        m_pintada = true;
        emit pintada();
    }
}

void TPaginasPreview::resizeEvent(QResizeEvent *e) {
    QAbstractScrollArea::resizeEvent(e);
    // Follows the new size when a fit is active; with Ajuste::Nenhum the zoom stays. Either way
    // the current page returns to the top.
    defineZoom(m_zoom, m_ajuste);
}

void TPaginasPreview::scrollContentsBy(int, int) {
    viewport()->update();
    if (m_movendo)
        return;
    m_atual = paginaEmVista();
    emit previewChanged();
}

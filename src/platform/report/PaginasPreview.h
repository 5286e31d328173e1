#pragma once
// The pages of a laid-out report in a scrolling view that draws only the pages in sight, so a
// report of thousands of pages shows its first page at once (the printer preview of Qt records
// every page before it shows one). The document may still be growing: see acompanhaDocumento.

#include "PaginadorRelatorio.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <map>

class TPaginasPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TPaginasPreview(IDocumentoRelatorio &doc, QWidget *pai = nullptr);

    // The pages taken in: the document may already hold more (see acompanhaDocumento).
    int pageCount() const { return std::max(0, int(m_topos.size()) - 1); }
    // 1-based: the page at the top of the view.
    int currentPage() const;
    void setCurrentPage(int pagina);
    double zoom() const { return m_zoom; }
    // Pages were drawn on screen.
    bool foiPintada() const { return m_pintada; }

    void zoomIn();
    void zoomOut();
    void fitToWidth();
    void fitInView();
    // Takes in the pages laid out since the last call and, once the document is complete, draws
    // again the pages in sight, whose page count was not known yet.
    void acompanhaDocumento();

signals:
    void previewChanged();
    // The pages were drawn on screen for the first time.
    void pintada();
    // A page could not be laid out or drawn for lack of memory.
    void semMemoria();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Ajuste { Nenhum, Largura, Pagina };
    QSizeF tamanhoMm(int pagina) const;
    QSize tamanhoPx(int pagina) const;
    int topo(int pagina) const; // y of a page in the content
    int paginaEmVista() const;
    void defineZoom(double zoom, Ajuste ajuste);
    void atualizaBarras();
    void acrescentaPaginas(); // the pages not yet in m_topos
    const QImage &imagem(int pagina);
    void pinta(const QRect &area);

    IDocumentoRelatorio &m_doc;
    std::vector<int> m_topos; // content y of each page at the current zoom, then the total height
    int m_largura = 0;        // of the widest page at the current zoom
    bool m_completo = false;  // the document was complete when last taken in
    double m_zoom = 1.0;
    int m_atual = 1;
    bool m_movendo = false; // scrolling to a chosen page, not by the user
    bool m_pintada = false;
    Ajuste m_ajuste = Ajuste::Largura;
    std::map<int, QImage> m_cache; // pages drawn at the current zoom, only those in sight
};

#include "PintorRelatorio.h"

#include "Erros.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void pintaMoldura(QPainter &p, const QRectF &r, const TObjetoRelatorio &o, double pxPorMm) {
    if (o.moldura == Qt::Edges())
        return;
    QPen caneta(o.corMoldura, std::max(1.0, o.espessura * pxPorMm));
    caneta.setCapStyle(Qt::SquareCap);
    p.setPen(caneta);
    p.setBrush(Qt::NoBrush);
    if (o.moldura == (Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge)) {
        p.drawRect(r);
        return;
    }
    if (o.moldura & Qt::LeftEdge)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (o.moldura & Qt::TopEdge)
        p.drawLine(r.topLeft(), r.topRight());
    if (o.moldura & Qt::RightEdge)
        p.drawLine(r.topRight(), r.bottomRight());
    if (o.moldura & Qt::BottomEdge)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

// Draws the part of a rich text between two line ends: the paginator cuts it on page breaks. The
// document layout draws every line that touches its clip, and the line before it within a block,
// leaving the painter's clip to hide them; a PDF keeps that hidden text, so a reader would find
// the neighbour page's line on this one too. Blocks the part cuts are therefore drawn line by
// line, only the lines of the part, and the layout draws the whole blocks between them.
void pintaRichText(QPainter &p, const TItemPronto &it, const QRectF &r, double pxPorMm) {
    const double escala = pxPorMm / kPxPorMmReferencia;
    p.save();
    p.translate(r.topLeft());
    p.scale(escala, escala);
    const double topo = it.docTopo * kPxPorMmReferencia;
    const double fundo = topo + it.ret.height() * kPxPorMmReferencia;
    const double largura = it.ret.width() * kPxPorMmReferencia;
    constexpr double meio = 0.5; // half a reference pixel: what touches a cut is not inside it
    p.translate(0, -topo);
    p.setClipRect(QRectF(0, topo, largura, fundo - topo));
    p.setPen(it.objeto->cor);

    auto *layout = it.doc->documentLayout();
    double inteirosTopo = topo;
    double inteirosFundo = fundo;
    for (QTextBlock b = it.doc->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *tl = b.layout();
        if (!tl || tl->lineCount() == 0)
            continue;
        const QRectF rb = layout->blockBoundingRect(b);
        const QTextLine ultima = tl->lineAt(tl->lineCount() - 1);
        const double inicio = rb.top() + tl->lineAt(0).y();
        const double fim = rb.top() + ultima.y() + ultima.height();
        const bool cortadoNoTopo = inicio < topo - meio && fim > topo + meio;
        const bool cortadoNoFundo = inicio < fundo - meio && fim > fundo + meio;
        if (!cortadoNoTopo && !cortadoNoFundo)
            continue;
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine linha = tl->lineAt(i);
            const double y = rb.top() + linha.y();
            if (y >= topo - meio && y + linha.height() <= fundo + meio)
                linha.draw(&p, rb.topLeft());
        }
        if (cortadoNoTopo)
            inteirosTopo = std::max(inteirosTopo, fim);
        if (cortadoNoFundo)
            inteirosFundo = std::min(inteirosFundo, inicio);
    }
    // An invalid clip would draw the whole document: nothing is left when one block fills the part.
    if (inteirosFundo - inteirosTopo > 2 * meio) {
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, inteirosTopo + meio, largura, inteirosFundo - inteirosTopo - 2 * meio);
        ctx.palette.setColor(QPalette::Text, it.objeto->cor);
        layout->draw(&p, ctx);
    }
    p.restore();
}

// A line wider than its box is drawn in a smaller font, down to half its size, rather than cut: an
// amount missing its leading digits reads as another amount.
QFont fonteQueCabe(const QFont &fonte, const QString &texto, double largura, QPaintDevice *dispositivo) {
    const auto maiorLinha = [&](const QFont &f) {
        const QFontMetricsF fm(f, dispositivo);
        double maior = 0;
        for (const QStringView linha : QStringView(texto).split(QLatin1Char('\n')))
            maior = std::max(maior, fm.horizontalAdvance(linha.toString()));
        return maior;
    };
    double maior = maiorLinha(fonte);
    const double tamanho = fonte.pointSizeF();
    if (maior <= largura || largura <= 0 || tamanho <= 0)
        return fonte;
    QFont f = fonte;
    double novo = tamanho;
    // Glyph widths do not scale exactly with the size (hinting): a few steps settle it.
    for (int i = 0; i < 8 && maior > largura && novo > tamanho / 2; ++i) {
        novo = std::max(tamanho / 2, novo * largura / maior * 0.99);
        f.setPointSizeF(novo);
        maior = maiorLinha(f);
    }
    return f;
}

} // namespace

void pintaPaginaRelatorio(QPainter &p, const TPaginaPronta &pagina, const QString &total, double pxPorMm) {
    for (const TItemPronto &it : pagina.itens) {
        const TObjetoRelatorio &o = *it.objeto;
        const QRectF r(it.ret.left() * pxPorMm, it.ret.top() * pxPorMm, it.ret.width() * pxPorMm,
                       it.ret.height() * pxPorMm);
        switch (o.tipo) {
        case TipoObjeto::Linha: {
            QPen caneta(o.cor, std::max(1.0, o.espessura * pxPorMm));
            caneta.setCapStyle(Qt::FlatCap);
            p.setPen(caneta);
            p.drawLine(QPointF(it.ret.left() * pxPorMm, it.ret.top() * pxPorMm),
                       QPointF(it.ret.right() * pxPorMm, it.ret.bottom() * pxPorMm));
            break;
        }
        case TipoObjeto::Retangulo:
            if (o.fundo.isValid())
                p.fillRect(r, o.fundo);
            pintaMoldura(p, r, o, pxPorMm);
            break;
        case TipoObjeto::Texto: {
            if (o.fundo.isValid())
                p.fillRect(r, o.fundo);
            const double m = o.margem * pxPorMm;
            const QString texto = it.texto(total);
            const QRectF caixa = r.adjusted(m, 0, -m, 0);
            p.setFont(o.quebra ? o.fonte : fonteQueCabe(o.fonte, texto, caixa.width(), p.device()));
            p.setPen(o.cor);
            const int flags = int(o.alinhamento) | (o.quebra ? Qt::TextWordWrap : 0);
            p.drawText(caixa, flags, texto);
            pintaMoldura(p, r, o, pxPorMm);
            break;
        }
        case TipoObjeto::Imagem: {
            QRectF alvo = r;
            if (o.proporcional && !o.imagem.isNull()) {
                const QSizeF s = QSizeF(o.imagem.size()).scaled(r.size(), Qt::KeepAspectRatio);
                alvo = QRectF(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2,
                              s.width(), s.height());
            }
            p.drawImage(alvo, o.imagem);
            pintaMoldura(p, r, o, pxPorMm);
            break;
        }
        case TipoObjeto::CodigoBarras:
            if (it.barras)
                desenhaCodigoBarras(p, r, *it.barras, o.mostraTexto, o.fonte);
            break;
        case TipoObjeto::RichText:
            if (o.fundo.isValid())
                p.fillRect(r, o.fundo);
            pintaRichText(p, it, r, pxPorMm);
            pintaMoldura(p, r, o, pxPorMm);
            break;
        }
    }
}

void pintaDocumentoRelatorio(QPagedPaintDevice &dispositivo, IDocumentoRelatorio &doc, int de, int ate) {
    const int primeira = std::max(1, de) - 1;
    const int ultima = ate <= 0 ? doc.total() - 1 : std::min(ate, doc.total()) - 1;
    if (primeira > ultima)
        return;
    const QString total = doc.textoTotal();
    QPainter p;
    double pxPorMm = 0;
    for (int i = primeira; i <= ultima; ++i) {
        // A document laid out on demand holds the page only until the next one is asked for.
        const TPaginaPronta &pg = doc.pagina(i);
        const QPageLayout layout(pg.papel, pg.paisagem ? QPageLayout::Landscape : QPageLayout::Portrait,
                                 QMarginsF(), QPageLayout::Millimeter);
        if (i == primeira) {
            dispositivo.setPageLayout(layout);
            if (!p.begin(&dispositivo))
                throw Exception(u"Não foi possível gerar o relatório no destino escolhido."_s);
            p.setRenderHint(QPainter::Antialiasing, false);
            pxPorMm = dispositivo.logicalDpiX() / 25.4;
        } else {
            if (!layout.isEquivalentTo(dispositivo.pageLayout()))
                dispositivo.setPageLayout(layout);
            dispositivo.newPage();
        }
        pintaPaginaRelatorio(p, pg, total, pxPorMm);
    }
    p.end();
}

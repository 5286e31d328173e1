#include "PintorRelatorio.h"

#include "Erros.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>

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

void pintaRichText(QPainter &p, const TItemPronto &it, const QRectF &r, double pxPorMm) {
    const double escala = pxPorMm / kPxPorMmReferencia;
    p.save();
    p.translate(r.topLeft());
    p.scale(escala, escala);
    const double topo = it.docTopo * kPxPorMmReferencia;
    p.translate(0, -topo);
    const QRectF recorte(0, topo, it.ret.width() * kPxPorMmReferencia, it.ret.height() * kPxPorMmReferencia);
    p.setClipRect(recorte);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = recorte;
    ctx.palette.setColor(QPalette::Text, it.objeto->cor);
    it.doc->documentLayout()->draw(&p, ctx);
    p.restore();
}

} // namespace

void pintaPaginaRelatorio(QPainter &p, const TDocumentoPronto &doc, int pagina, double pxPorMm) {
    const QString total = doc.textoTotal();
    for (const TItemPronto &it : doc.paginas.at(pagina).itens) {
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
            p.setFont(o.fonte);
            p.setPen(o.cor);
            const int flags = int(o.alinhamento) | (o.quebra ? Qt::TextWordWrap : 0);
            p.drawText(r.adjusted(m, 0, -m, 0), flags, it.texto(total));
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

void pintaDocumentoRelatorio(QPagedPaintDevice &dispositivo, const TDocumentoPronto &doc, int de, int ate) {
    const int primeira = std::max(1, de) - 1;
    const int ultima = ate <= 0 ? doc.total() - 1 : std::min(ate, doc.total()) - 1;
    if (primeira > ultima)
        return;
    auto layout = [&](int i) {
        const TPaginaPronta &pg = doc.paginas.at(i);
        return QPageLayout(pg.papel, pg.paisagem ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(), QPageLayout::Millimeter);
    };
    dispositivo.setPageLayout(layout(primeira));
    QPainter p;
    if (!p.begin(&dispositivo))
        throw Exception(u"Não foi possível gerar o relatório no destino escolhido."_s);
    p.setRenderHint(QPainter::Antialiasing, false);
    const double pxPorMm = dispositivo.logicalDpiX() / 25.4;
    for (int i = primeira; i <= ultima; ++i) {
        if (i > primeira) {
            const QPageLayout l = layout(i);
            if (!l.isEquivalentTo(dispositivo.pageLayout()))
                dispositivo.setPageLayout(l);
            dispositivo.newPage();
        }
        pintaPaginaRelatorio(p, doc, i, pxPorMm);
    }
    p.end();
}

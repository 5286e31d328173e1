/*
 * Encodes digits into a row of dark and light modules with libzint, then paints that row. codifica
 * validates and completes the digits, lets zint encode them and unpacks its bits into `modulos`;
 * desenhaCodigoBarras needs nothing from zint, only the finished TSimboloBarras. Bad data raises
 * an Exception while encoding, whereas an empty symbol or rectangle is not drawn.
 */
#include "CodigoBarras.h"

#include "Erros.h"

#include <QPainter>
#include <memory>
#include <zint.h>

using namespace Qt::StringLiterals;

namespace {

struct LiberaSimbolo {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

// Compares with '0' to '9' because QChar::isDigit also accepts the digits of other scripts, which
// toLatin1 could not carry to zint. An empty text is refused.
bool soDigitos(const QString &s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

TSimboloBarras TSimboloBarras::codifica(TipoCodigoBarras tipo, const QString &dados) {
    TSimboloBarras r;
    r.tipo = tipo;
    r.dados = dados.trimmed();
    if (!soDigitos(r.dados))
        throw Exception(u"Código de barras inválido: \"%1\" (somente dígitos)."_s.arg(dados));
    int simbologia = BARCODE_C25INTER;
    if (tipo == TipoCodigoBarras::Intercalado2de5) {
        // Interleaved 2 of 5 encodes digits in pairs, so "123" becomes "0123".
        if (r.dados.size() % 2 != 0)
            r.dados.prepend(QLatin1Char('0'));
    } else {
        simbologia = BARCODE_EANX;
        if (r.dados.size() != 12 && r.dados.size() != 13)
            throw Exception(u"Código de barras EAN-13 inválido: \"%1\" (12 ou 13 dígitos)."_s.arg(dados));
    }

    // The deleter also frees the symbol when an Exception is raised below.
    std::unique_ptr<zint_symbol, LiberaSimbolo> s(ZBarcode_Create());
    if (!s)
        throw Exception(u"Sem memória para o código de barras."_s);
    s->symbology = simbologia;
    const QByteArray bytes = r.dados.toLatin1();
    const int erro = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                     int(bytes.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still made.
    if (erro >= ZINT_ERROR)
        throw Exception(
            u"Código de barras inválido: \"%1\" (%2)."_s.arg(dados, QString::fromLatin1(s->errtxt)));
    // zint's text includes the check digit, so 12 digits given come back as 13.
    if (tipo == TipoCodigoBarras::EAN13)
        r.dados = QString::fromLatin1(reinterpret_cast<const char *>(s->text)).remove(QLatin1Char(' '));
    r.textoLegivel = QString::fromUtf8(reinterpret_cast<const char *>(s->text));
    // EAN symbols keep the bars of the main row in the row zint reports last.
    const int linha = s->rows - 1;
    r.modulos.resize(s->width);
    // zint packs eight modules to a byte, lowest bit first: module 10 is bit 2 of byte 1.
    for (int i = 0; i < s->width; ++i)
        r.modulos[i] = ((s->encoded_data[linha][i >> 3] >> (i & 7)) & 1) != 0;
    return r;
}

void desenhaCodigoBarras(QPainter &p, const QRectF &ret, const TSimboloBarras &simbolo, bool mostraTexto,
                         const QFont &fonte) {
    const int n = int(simbolo.modulos.size());
    if (n == 0 || ret.width() <= 0 || ret.height() <= 0)
        return;
    double alturaBarras = ret.height();
    if (mostraTexto) {
        const QFontMetricsF fm(fonte, p.device());
        // The text takes its line height, but the bars keep at least 40% of the rectangle: a
        // height of 100 with a line of 20 leaves 80 for the bars, a height of 20 with a line of 15
        // leaves 8 and not 5.
        alturaBarras = std::max(ret.height() * 0.4, ret.height() - fm.height());
    }
    // Whole pixels per module when the device allows it; a coarse device still gets the full width.
    const double modulo = ret.width() / n >= 1.0 ? std::floor(ret.width() / n) : ret.width() / n;
    // What rounding down leaves over is split between the two sides: 95 modules in 250 pixels take
    // 2 each, 190 in all, and start 30 pixels in.
    const double x0 = std::round(ret.left() + (ret.width() - modulo * n) / 2);
    const double y0 = std::round(ret.top());
    const double h = std::round(alturaBarras);
    for (int i = 0; i < n;) {
        if (!simbolo.modulos[i]) {
            ++i;
            continue;
        }
        // Adjacent dark modules are painted as one rectangle, so no seam can show inside a bar
        // when the module is a fraction of a pixel.
        int j = i;
        while (j < n && simbolo.modulos[j])
            ++j;
        p.fillRect(QRectF(x0 + i * modulo, y0, (j - i) * modulo, h), Qt::black);
        i = j;
    }
    if (mostraTexto) {
        p.setFont(fonte);
        p.setPen(Qt::black);
        p.drawText(QRectF(ret.left(), ret.top() + alturaBarras, ret.width(), ret.height() - alturaBarras),
                   Qt::AlignHCenter | Qt::AlignTop, simbolo.textoLegivel);
    }
}

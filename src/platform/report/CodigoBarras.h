#pragma once
// Bar codes through libzint: the modules of a symbol, drawn as whole device pixels so that every
// bar keeps its width on the printer.

#include <QFont>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

enum class TipoCodigoBarras { Intercalado2de5, EAN13 };

struct TSimboloBarras {
    TipoCodigoBarras tipo = TipoCodigoBarras::Intercalado2de5;
    QString dados; // what the bars encode (Interleaved 2 of 5 padded with a leading zero to even length)
    QString textoLegivel;  // the digits zint prints under the symbol
    QVector<bool> modulos; // true for a dark module, left to right

    // Raises Exception for data the symbology cannot encode.
    static TSimboloBarras codifica(TipoCodigoBarras tipo, const QString &dados);
};

// Draws `simbolo` into `ret` (device pixels); with `mostraTexto` the readable digits go under the bars.
void desenhaCodigoBarras(QPainter &p, const QRectF &ret, const TSimboloBarras &simbolo, bool mostraTexto,
                         const QFont &fonte);

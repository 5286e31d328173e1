#pragma once
// Draws laid-out pages on any paint device (PDF writer, printer, preview, image).

#include "PaginadorRelatorio.h"

class QPainter;
class QPagedPaintDevice;

// Draws one page; the painter's origin is the paper's top-left corner, `pxPorMm` the device's scale,
// `totalPaginas` what [TotalPages#] prints.
void pintaPaginaRelatorio(QPainter &p, const TPaginaPronta &pagina, const QString &totalPaginas,
                          double pxPorMm);

// Sets the device's page layout per page (no margins: the definition holds them) and draws every
// page from `de` to `ate` (1-based; 0 for the last), in turn. Raises Exception when the device cannot
// be painted on.
void pintaDocumentoRelatorio(QPagedPaintDevice &dispositivo, IDocumentoRelatorio &doc, int de = 1,
                             int ate = 0);

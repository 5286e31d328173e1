// A 240-coupon booklet (80 pages) of the program's own "Carnê.fr3" written to PDF through the report
// engine, against the same layout (every box, line, text and bar code of the definition) drawn
// directly with QPainter into a QPdfWriter, in interleaved rounds (Medicao.h).
// Last line: "ratio <engine / direct, ratio of the medians>".
// Usage: bench_report [rounds]

#include "CodigoBarras.h"
#include "Dinheiro.h"
#include "Medicao.h"
#include "Relatorio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Divides evenly by the 12 instalments cupons() gives each contract and by the 3 coupons direto()
// puts on a page, so the booklet is 20 whole contracts on 80 full pages.
constexpr int kCupons = 240;
// Millimetres, as kMargem. Three coupons under the top margin end at 10 + 3 * 92 = 286, within the
// 297 of an A4 page.
constexpr double kAlturaCupom = 92;
constexpr double kMargem = 10;

// An aggregate that cupons() fills by position: fields moved here must move there too, and two
// neighbouring strings swapped would still compile.
struct TCupom {
    int idContrato;
    QString cdParcela, cdReferencia, nmCliente, cdRG, cdCPF, cdQuadra, cdLote;
    QDate dtVencimento;
    Dinheiro vlFatura;
    QString dsObservacao, cdBarras;
};

// The data depends on the index alone, so both sides and every round print the same booklet.
// Coupon 13, for instance, is contract 1001, instalment 2/12, due 10/02/2024, for 50091 centavos,
// with the bar code 13 0001001 00000013 written without the blanks.
QVector<TCupom> cupons() {
    QVector<TCupom> r;
    for (int i = 0; i < kCupons; ++i)
        r.append({1000 + i / 12, u"%1/12"_s.arg(i % 12 + 1),
                  QDate(2024, 1, 10).addMonths(i % 12).toString(u"MM/yyyy"_s), u"CLIENTE NÚMERO %1"_s.arg(i),
                  u"12.345.678-9"_s, u"529.982.247-25"_s, u"A"_s, QString::number(i % 40 + 1),
                  QDate(2024, 1, 10).addMonths(i % 12), Dinheiro::centavos(50000 + i * 7),
                  u"Não receber após 30 dias do vencimento. Multa de 2% e juros de 1% ao mês."_s,
                  u"13%1%2"_s.arg(1000 + i / 12, 7, 10, QLatin1Char('0')).arg(i, 8, 10, QLatin1Char('0'))});
    return r;
}

// The clock starts before the definition is loaded, so each round pays for reading the layout,
// building the rows and exporting, not for the export alone.
double viaMotor(const QVector<TCupom> &dados, const QString &pdf) {
    QElapsedTimer t;
    t.start();
    TRelatorio r;
    r.carrega(QCoreApplication::applicationDirPath() + u"/Relatorios/Carnê.fr3"_s);
    QVector<QVector<QVariant>> linhas;
    // The values pair with the column names given to setDataset by position, so the two lists must
    // keep one order. Dinheiro is the program's own type and enters the QVariant through
    // fromValue.
    for (const TCupom &c : dados)
        linhas.append({c.idContrato, c.cdParcela, c.cdReferencia, c.nmCliente, c.cdRG, c.cdCPF, c.cdQuadra,
                       c.cdLote, c.dtVencimento, QVariant::fromValue(c.vlFatura), c.dsObservacao,
                       c.cdBarras});
    r.setDataset(u"Parcelas"_s,
                 {u"idContrato"_s, u"cdParcela"_s, u"cdReferencia"_s, u"nmCliente"_s, u"cdRG"_s, u"cdCPF"_s,
                  u"cdQuadra"_s, u"cdLote"_s, u"dtVencimento"_s, u"vlFatura"_s, u"dsObservacao"_s,
                  u"cdBarras"_s},
                 linhas);
    r.setVariavel(u"Copyright"_s, u"Varzelonte Loteamentos"_s);
    r.exportaPDF(pdf);
    return double(t.nsecsElapsed()) / 1e6;
}

// Repeats by hand what the definition holds, with its measures written as millimetres: a change in
// the layout has to be copied here, or the ratio compares two different drawings.
double direto(const QVector<TCupom> &dados, const QString &pdf) {
    QElapsedTimer t;
    t.start();
    QPdfWriter w(pdf);
    // The painter's units follow this resolution, and k below repeats the number: 1200 / 25.4
    // gives about 47.24 units a millimetre. Change both together. Like the page layout, it is set
    // before the painter begins the first page.
    w.setResolution(1200);
    // With no page margins the painter's origin is the corner of the sheet, and kMargem alone sets
    // the drawing in.
    w.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
    QPainter p(&w);
    const double k = 1200 / 25.4;
    auto ret = [&](double x, double y, double l, double a) { return QRectF(x * k, y * k, l * k, a * k); };
    QFont normal(u"DejaVu Sans"_s);
    normal.setPointSizeF(9);
    normal.setKerning(false);
    const double m = 0.5 * k;
    // Copies normal, so the family and the kerning setting hold for every size and weight made
    // from it.
    auto fonte = [&](double tamanho, bool negrito) {
        QFont f = normal;
        f.setPointSizeF(tamanho);
        f.setBold(negrito);
        return f;
    };
    const QFont f6 = fonte(6, false), f7 = fonte(7, false), f8b = fonte(8, true), f9 = fonte(9, false),
                f9b = fonte(9, true), f10b = fonte(10, true), f11b = fonte(11, true);
    // Sets its own font and pen, so the result does not depend on what was drawn before. The text
    // is set in by half a millimetre, about 24 units, on the left and on the right.
    auto texto = [&](const QFont &f, const QRectF &r, int flags, const QString &s) {
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(r.adjusted(m, 0, -m, 0), flags, s);
    };
    // The thickness comes in millimetres: 0.3 makes a pen of about 14 units. An invalid colour
    // means no fill, and the brush is set on each call so that the grey of one box does not stay
    // for the next.
    auto caixa = [&](const QRectF &r, double esp, const QColor &fundo = QColor()) {
        p.setPen(QPen(Qt::black, esp * k));
        p.setBrush(fundo.isValid() ? QBrush(fundo) : QBrush(Qt::NoBrush));
        p.drawRect(r);
    };
    constexpr int E = Qt::AlignLeft | Qt::AlignTop, D = Qt::AlignRight | Qt::AlignTop,
                  C = Qt::AlignHCenter | Qt::AlignTop;
    const QString copyright = u"Varzelonte Loteamentos"_s;
    for (int i = 0; i < dados.size(); ++i) {
        const TCupom &c = dados[i];
        // The painter opens the first page by itself, hence i > 0. Coupon 3 starts the second
        // page, and 240 coupons ask for 79 new ones.
        if (i > 0 && i % 3 == 0)
            w.newPage();
        const double y = kMargem + (i % 3) * kAlturaCupom, x = kMargem;
        // Takes offsets from the coupon's corner. In the second coupon of a page, where y is 10 +
        // 92 = 102, R(50, 21, 34, 11) lies 60 mm from the left and 123 mm from the top.
        auto R = [&](double dx, double dy, double l, double a) { return ret(x + dx, y + dy, l, a); };
        const QString contrato = QString::number(c.idContrato),
                      venc = c.dtVencimento.toString(u"dd/MM/yyyy"_s), valor = c.vlFatura.moeda(),
                      quadraLote = u"Quadra "_s + c.cdQuadra + u" - Lote "_s + c.cdLote;
        caixa(R(0, 1, 190, 88), 0.3);
        p.setPen(QPen(Qt::black, 0.2 * k));
        // Parts the stub from the coupon, from the top of the frame (1) to its bottom (1 + 88 =
        // 89). The points bypass R, so x, y and k are applied here.
        p.drawLine(QPointF((x + 48) * k, (y + 1) * k), QPointF((x + 48) * k, (y + 89) * k));
        // Stub
        texto(f8b, R(1, 2, 46, 5), C, u"RECIBO DO PAGADOR"_s);
        texto(f7, R(1, 8, 46, 4), E, u"Contrato"_s);
        texto(f9b, R(1, 11.5, 46, 5), E, contrato);
        texto(f7, R(1, 17, 22, 4), E, u"Parcela"_s);
        texto(f7, R(24, 17, 23, 4), E, u"Referência"_s);
        texto(f9, R(1, 20.5, 22, 5), E, c.cdParcela);
        texto(f9, R(24, 20.5, 23, 5), E, c.cdReferencia);
        texto(f7, R(1, 26, 46, 4), E, u"Vencimento"_s);
        texto(f9b, R(1, 29.5, 46, 5), E, venc);
        texto(f7, R(1, 35, 46, 4), E, u"Valor"_s);
        texto(f9b, R(1, 38.5, 46, 5), E, valor);
        caixa(R(1, 45, 46, 9), 0.2);
        texto(f6, R(2, 45.5, 44, 3.5), E, u"Acréscimo"_s);
        caixa(R(1, 55, 46, 9), 0.2);
        texto(f6, R(2, 55.5, 44, 3.5), E, u"Valor Total"_s);
        // The name here and the note in the coupon are the two texts allowed to wrap; their
        // rectangles are tall enough for more than one line.
        texto(f7, R(1, 66, 46, 8), E | Qt::TextWordWrap, c.nmCliente);
        texto(f7, R(1, 75, 46, 4), E, quadraLote);
        // Coupon
        texto(f11b, R(50, 2, 90, 6), E, u"CARNÊ DE PAGAMENTO"_s);
        texto(f10b, R(140, 2, 48, 6), D, u"Contrato Nº "_s + contrato);
        texto(f9, R(50, 9, 138, 5), E, u"Pagador: "_s + c.nmCliente);
        texto(f9, R(50, 14.5, 45, 5), E, u"RG: "_s + c.cdRG);
        texto(f9, R(96, 14.5, 45, 5), E, u"CPF: "_s + c.cdCPF);
        texto(f9, R(142, 14.5, 46, 5), D, quadraLote);
        // The row's four boxes share their edges: 50 + 34 = 84, 84 + 34 = 118, 118 + 35 = 153, and
        // 153 + 35 = 188. A new width must move the boxes after it.
        caixa(R(50, 21, 34, 11), 0.2);
        texto(f6, R(51, 21.5, 32, 3.5), E, u"Parcela"_s);
        texto(f9b, R(51, 25.5, 32, 5), E, c.cdParcela);
        caixa(R(84, 21, 34, 11), 0.2);
        texto(f6, R(85, 21.5, 32, 3.5), E, u"Referência"_s);
        texto(f9b, R(85, 25.5, 32, 5), E, c.cdReferencia);
        caixa(R(118, 21, 35, 11), 0.2);
        texto(f6, R(119, 21.5, 33, 3.5), E, u"Vencimento"_s);
        texto(f9b, R(119, 25.5, 33, 5), E, venc);
        caixa(R(153, 21, 35, 11), 0.2, QColor(0xEE, 0xEE, 0xEE));
        texto(f6, R(154, 21.5, 33, 3.5), E, u"Valor"_s);
        texto(f9b, R(154, 25.5, 33, 5), D, valor);
        texto(f6, R(50, 33.5, 100, 3.5), E, u"Observação"_s);
        texto(f7, R(50, 37, 100, 19), E | Qt::TextWordWrap, c.dsObservacao);
        caixa(R(153, 33, 35, 11), 0.2);
        texto(f6, R(154, 33.5, 33, 3.5), E, u"Acréscimo"_s);
        caixa(R(153, 45, 35, 11), 0.2);
        texto(f6, R(154, 45.5, 33, 3.5), E, u"Valor Total"_s);
        // Encoded anew for each coupon, so the time of the encoding counts as well as that of the
        // drawing.
        desenhaCodigoBarras(p, R(50, 60, 100, 15),
                            TSimboloBarras::codifica(TipoCodigoBarras::Intercalado2de5, c.cdBarras), false,
                            f9);
        texto(f8b, R(151, 64.5, 37, 5), E, c.cdBarras);
        texto(f6, R(50, 80, 138, 4), E, copyright);
    }
    // Ending the painter finishes the PDF, so it has to come before the clock is read; left to the
    // destructor, that work would go unmeasured.
    p.end();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    // Must be set before QApplication, which picks its platform plugin when constructed. Without a
    // display the run still works, and a platform the user has chosen is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Every round writes over the same two files, and the folder goes away with them when main
    // returns.
    QTemporaryDir dir;
    const QVector<TCupom> dados = cupons();
    // Without an argument 7 rounds; text that is no number reads as 0 and, like a negative one,
    // becomes 1.
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTextStream out(stdout);
    out << "rodadas intercaladas: " << rodadas << " (mais uma de aquecimento, não contada)" << Qt::endl;
    // The engine goes first and the direct drawing second, the order in which the ratio is taken.
    // Both return milliseconds.
    const Medicao::TComparacao c = Medicao::comparaTempos(
        rodadas, [&] { return viaMotor(dados, dir.filePath(u"motor.pdf"_s)); },
        [&] { return direto(dados, dir.filePath(u"direto.pdf"_s)); });
    const double razao = Medicao::imprime(
        out,
        u"carnê de %1 cupons (%2 páginas) em PDF: motor de relatórios contra QPainter direto"_s.arg(kCupons)
            .arg((kCupons + 2) / 3),
        c);
    Medicao::imprimeRazaoFinal(out, razao);
    return 0;
}

// A 240-coupon booklet (80 pages) written to PDF through the report engine, against the same boxes,
// texts and bar codes drawn directly with QPainter into a QPdfWriter.
// Last line: "ratio <engine time / direct time>".

#include "CodigoBarras.h"
#include "Dinheiro.h"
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

constexpr int kCupons = 240;
constexpr double kAlturaCupom = 92;
constexpr double kMargem = 10;

const char *kDefinicao = R"(<relatorio nome="Carnê">
  <pagina papel="A4" margens="10 10 10 10">
    <dados alias="Parcelas">
      <banda tipo="registro" altura="92">
        <retangulo x="0" y="2" largura="190" altura="86" espessura="0.3"/>
        <texto x="2" y="4" largura="90" altura="5" negrito="sim">Contrato: [Parcelas."idContrato"]</texto>
        <texto x="95" y="4" largura="93" altura="5" alinhamento="direita">Parcela [Parcelas."cdParcela"]</texto>
        <texto x="2" y="10" largura="186" altura="5">Pagador: [Parcelas."nmCliente"]</texto>
        <texto x="2" y="16" largura="60" altura="5" formato="dd/mm/yyyy">Vencimento: [Parcelas."dtVencimento"]</texto>
        <texto x="62" y="16" largura="60" altura="5" formato="moeda">Valor: [Parcelas."vlFatura"]</texto>
        <retangulo x="124" y="16" largura="64" altura="12"/>
        <texto x="125" y="16.5" largura="62" altura="4" tamanho="7">Acréscimo</texto>
        <texto x="2" y="24" largura="120" altura="10" tamanho="8" quebra="sim">[Parcelas."dsObservacao"]</texto>
        <codigoBarras x="2" y="60" largura="110" altura="15" tipo="I2de5">[Parcelas."cdBarras"]</codigoBarras>
        <texto x="2" y="76" largura="110" altura="5" tamanho="10">[Parcelas."cdBarras"]</texto>
        <texto x="2" y="82" largura="186" altura="5" tamanho="7">[Copyright]</texto>
      </banda>
    </dados>
  </pagina>
</relatorio>)";

struct TCupom {
    int idContrato;
    QString cdParcela, nmCliente;
    QDate dtVencimento;
    Dinheiro vlFatura;
    QString dsObservacao, cdBarras;
};

QVector<TCupom> cupons() {
    QVector<TCupom> r;
    for (int i = 0; i < kCupons; ++i)
        r.append({1000 + i / 12, u"%1/12"_s.arg(i % 12 + 1), u"CLIENTE NÚMERO %1"_s.arg(i),
                  QDate(2024, 1, 10).addMonths(i % 12), Dinheiro::centavos(50000 + i * 7),
                  u"Não receber após 30 dias do vencimento. Multa de 2% e juros de 1% ao mês."_s,
                  u"13%1%2"_s.arg(1000 + i / 12, 7, 10, QLatin1Char('0')).arg(i, 8, 10, QLatin1Char('0'))});
    return r;
}

double viaMotor(const QVector<TCupom> &dados, const QString &pdf) {
    QElapsedTimer t;
    t.start();
    TRelatorio r;
    r.carregaTexto(QString::fromUtf8(kDefinicao), QString(), u"Carnê"_s);
    QVector<QVector<QVariant>> linhas;
    for (const TCupom &c : dados)
        linhas.append({c.idContrato, c.cdParcela, c.nmCliente, c.dtVencimento,
                       QVariant::fromValue(c.vlFatura), c.dsObservacao, c.cdBarras});
    r.setDataset(u"Parcelas"_s,
                 {u"idContrato"_s, u"cdParcela"_s, u"nmCliente"_s, u"dtVencimento"_s, u"vlFatura"_s,
                  u"dsObservacao"_s, u"cdBarras"_s},
                 linhas);
    r.setVariavel(u"Copyright"_s, u"Varzelonte Loteamentos"_s);
    r.exportaPDF(pdf);
    return double(t.nsecsElapsed()) / 1e6;
}

double direto(const QVector<TCupom> &dados, const QString &pdf) {
    QElapsedTimer t;
    t.start();
    QPdfWriter w(pdf);
    w.setResolution(1200);
    w.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
    QPainter p(&w);
    const double k = 1200 / 25.4;
    auto ret = [&](double x, double y, double l, double a) { return QRectF(x * k, y * k, l * k, a * k); };
    QFont normal(u"DejaVu Sans"_s);
    normal.setPointSizeF(9);
    normal.setKerning(false);
    QFont negrito = normal;
    negrito.setBold(true);
    QFont f7 = normal, f8 = normal, f10 = normal;
    f7.setPointSizeF(7);
    f8.setPointSizeF(8);
    f10.setPointSizeF(10);
    const double m = 0.5 * k;
    auto texto = [&](const QFont &f, const QRectF &r, int flags, const QString &s) {
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(r.adjusted(m, 0, -m, 0), flags, s);
    };
    auto caixa = [&](const QRectF &r, double esp) {
        p.setPen(QPen(Qt::black, esp * k));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    };
    for (int i = 0; i < dados.size(); ++i) {
        const TCupom &c = dados[i];
        if (i > 0 && i % 3 == 0)
            w.newPage();
        const double y = kMargem + (i % 3) * kAlturaCupom, x = kMargem;
        caixa(ret(x, y + 2, 190, 86), 0.3);
        texto(negrito, ret(x + 2, y + 4, 90, 5), Qt::AlignLeft | Qt::AlignTop,
              u"Contrato: %1"_s.arg(c.idContrato));
        texto(normal, ret(x + 95, y + 4, 93, 5), Qt::AlignRight | Qt::AlignTop, u"Parcela "_s + c.cdParcela);
        texto(normal, ret(x + 2, y + 10, 186, 5), Qt::AlignLeft | Qt::AlignTop, u"Pagador: "_s + c.nmCliente);
        texto(normal, ret(x + 2, y + 16, 60, 5), Qt::AlignLeft | Qt::AlignTop,
              u"Vencimento: "_s + c.dtVencimento.toString(u"dd/MM/yyyy"_s));
        texto(normal, ret(x + 62, y + 16, 60, 5), Qt::AlignLeft | Qt::AlignTop,
              u"Valor: "_s + c.vlFatura.moeda());
        caixa(ret(x + 124, y + 16, 64, 12), 0.2);
        texto(f7, ret(x + 125, y + 16.5, 62, 4), Qt::AlignLeft | Qt::AlignTop, u"Acréscimo"_s);
        texto(f8, ret(x + 2, y + 24, 120, 10), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
              c.dsObservacao);
        desenhaCodigoBarras(p, ret(x + 2, y + 60, 110, 15),
                            TSimboloBarras::codifica(TipoCodigoBarras::Intercalado2de5, c.cdBarras), false,
                            normal);
        texto(f10, ret(x + 2, y + 76, 110, 5), Qt::AlignLeft | Qt::AlignTop, c.cdBarras);
        texto(f7, ret(x + 2, y + 82, 186, 5), Qt::AlignLeft | Qt::AlignTop, u"Varzelonte Loteamentos"_s);
    }
    p.end();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QVector<TCupom> dados = cupons();
    // One warm-up of each path (fonts, glyph caches), then the best of three runs.
    viaMotor(dados, dir.filePath(u"aquece1.pdf"_s));
    direto(dados, dir.filePath(u"aquece2.pdf"_s));
    double motor = 1e18, base = 1e18;
    for (int i = 0; i < 3; ++i) {
        motor = std::min(motor, viaMotor(dados, dir.filePath(u"motor.pdf"_s)));
        base = std::min(base, direto(dados, dir.filePath(u"direto.pdf"_s)));
    }
    QTextStream out(stdout);
    out << "cupons " << kCupons << ", páginas " << (kCupons + 2) / 3 << "\n";
    out << "motor de relatórios: " << QString::number(motor, 'f', 1) << " ms\n";
    out << "QPainter direto:     " << QString::number(base, 'f', 1) << " ms\n";
    out << "ratio " << QString::number(motor / base, 'f', 3) << "\n";
    return 0;
}

// The delinquency report's dataset for a whole year (every invoice of 2025 overdue and unpaid, with
// its late charges computed by the database) on 5,000 contracts with 600,000 invoices: through the
// data-access layer against the same SQL run with plain sqlite3 calls on the same files; then the
// time from the query to the report's first page drawn, as the preview would show it.
// Last line: "ratio <layer time / sqlite3 time>".

#include "BaseBench.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Inadimplencia.h"
#include "PintorRelatorio.h"
#include "PreviewRelatorio.h"
#include "Relatorio.h"
#include "ServidorLocal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int Contratos = 5000;
constexpr int Rodadas = 3;

void abre(TConsulta &q, const Inadimplencia::TFiltro &f) {
    q.Close();
    q.setSQL(Inadimplencia::sql(f));
    q.limpaParametros();
    const QVariantHash p = Inadimplencia::parametros(f);
    for (auto it = p.begin(); it != p.end(); ++it)
        q.setParam(it.key(), it.value());
    q.Open();
}

} // namespace

int main(int argc, char *argv[]) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString pasta = dir.path() + u"/srv"_s;

    QElapsedTimer t;
    t.start();
    BaseBench::cria(pasta, Contratos);
    out << "base: " << Contratos << " contratos, " << Contratos * BaseBench::FaturasPorContrato
        << " faturas, criada em " << t.elapsed() << " ms\n";

    // Everything due from 12/2024 on is open: the year 2025 is overdue a fortnight into 2026.
    TServidorLocal srv;
    srv.fixaRelogio(QDateTime(QDate(2026, 1, 15), QTime(10, 0)));
    TConexaoBD con(&srv);
    con.setServidor(pasta);
    con.setDatabase(u"dbVarzelonte"_s);
    con.Open();
    BaseBench::TBase base(pasta, &srv);

    Inadimplencia::TFiltro ano;
    ano.inicio = QDate(2025, 1, 1);
    ano.fim = QDate(2025, 12, 31);
    const QString sql = Inadimplencia::sql(ano);
    const QVariantHash params = Inadimplencia::parametros(ano);

    TConsulta q(&con);
    abre(q, ano); // warm-up of both sides: pages in cache, statements prepared
    base.roda(sql, params);

    qint64 linhasNossa = 0, linhasBase = 0;
    t.restart();
    for (int r = 0; r < Rodadas; ++r) {
        abre(q, ano);
        linhasNossa += q.RecordCount();
    }
    const double nossa = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    for (int r = 0; r < Rodadas; ++r)
        linhasBase += base.roda(sql, params);
    const double sqlite = double(t.nsecsElapsed()) / 1e6;
    if (linhasNossa != linhasBase || linhasNossa == 0)
        qFatal("inadimplência: %lld linhas contra %lld", linhasNossa, linhasBase);

    // What "Visualizar" does before the preview shows its first page.
    const QString relatorios = QApplication::applicationDirPath() + u"/Relatorios/"_s;
    t.restart();
    abre(q, ano);
    const double consulta = double(t.nsecsElapsed()) / 1e6;
    TRelatorio rel;
    rel.carrega(relatorios + u"Inadimplencia.fr3"_s);
    rel.setDataset(u"ListaBaixas"_s, q);
    rel.setVariavel(u"Periodo"_s, u"Período: 01/01/2025 Até 31/12/2025"_s);
    const TDocumentoPronto doc = rel.prepara();
    const double montagem = double(t.nsecsElapsed()) / 1e6 - consulta;
    QImage tela(827, 1170, QImage::Format_RGB32); // an A4 page at 100 dpi
    tela.fill(Qt::white);
    {
        QPainter p(&tela);
        pintaPaginaRelatorio(p, doc, 0, 100 / 25.4);
    }
    const double primeira = double(t.nsecsElapsed()) / 1e6;

    // The preview window itself, as the user gets it from "Visualizar".
    t.restart();
    abre(q, ano);
    rel.setDataset(u"ListaBaixas"_s, q);
    double preview = 0;
    {
        TPreviewRelatorio janela(rel);
        janela.show();
        QApplication::processEvents();
        preview = double(t.nsecsElapsed()) / 1e6;
    }

    const double razao = nossa / sqlite;
    out << QString(
               u"inadimplência de um ano (%1 linhas, %2 rodadas): camada %3 ms (%4 ms/rodada), sqlite3 %5 ms "
               "(%6 ms/rodada), razão %7\n"_s)
               .arg(linhasNossa / Rodadas)
               .arg(Rodadas)
               .arg(nossa, 0, 'f', 1)
               .arg(nossa / Rodadas, 0, 'f', 1)
               .arg(sqlite, 0, 'f', 1)
               .arg(sqlite / Rodadas, 0, 'f', 1)
               .arg(razao, 0, 'f', 3);
    out << QString(
               u"primeira página na tela: %1 ms (consulta %2 ms, montagem de %3 páginas %4 ms, desenho %5 ms)\n"_s)
               .arg(primeira, 0, 'f', 0)
               .arg(consulta, 0, 'f', 0)
               .arg(doc.total())
               .arg(montagem, 0, 'f', 0)
               .arg(primeira - consulta - montagem, 0, 'f', 0);
    out << QString(u"janela de visualização aberta: %1 ms\n"_s).arg(preview, 0, 'f', 0);
    out << "ratio " << QString::number(razao, 'f', 3) << "\n";
    return 0;
}

// The settlement's open-invoice query (late charges computed by the database) and the cash report's
// five datasets for one month, on 5,000 contracts with 600,000 invoices: through the data-access
// layer against the same SQL run with plain sqlite3 calls on the same files. Prints the absolute
// times and the ratios, the larger ratio last.

#include "Baixas.h"
#include "BaseFaturas.h"
#include "Conexao.h"
#include "Consulta.h"
#include "ServidorLocal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

using namespace Qt::StringLiterals;

using namespace BaseFaturas;

namespace {

constexpr int ConsultasAbertas = 200; // contracts whose open invoices are listed
constexpr int RodadasCaixa = 3;

int contrato(int i) {
    return 1 + (i * 97) % Contratos;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString pasta = dir.path() + "/srv";

    QElapsedTimer t;
    t.start();
    BaseFaturas::cria(pasta);
    out << "base: " << Contratos << " contratos, " << Contratos * FaturasPorContrato << " faturas, criada em "
        << t.elapsed() << " ms\n";

    TServidorLocal srv;
    srv.fixaRelogio(QDateTime(QDate(2025, 1, 15), QTime(10, 0)));
    TConexaoBD con(&srv);
    con.setServidor(pasta);
    con.setDatabase("dbVarzelonte");
    con.Open();
    TBase base(pasta, &srv);

    Baixas::TFiltroCaixa mes;
    mes.inicio = QDate(2024, 6, 1);
    mes.fim = QDate(2024, 6, 30);
    const QVariantHash pc = Baixas::parametros(mes);
    const QStringList sqlCaixa = {Baixas::sqlListaBaixas(mes) + " ORDER BY F.idContrato, F.dtPago",
                                  Baixas::sqlResumo(mes, "Usuario"), Baixas::sqlResumo(mes, "nmFilial"),
                                  Baixas::sqlResumo(mes, "nmTipoFatura"),
                                  Baixas::sqlResumoFormaPagamento(mes)};

    // One warm-up of each, so both sides start with the pages in cache and statements prepared.
    TConsulta q(&con, Baixas::sqlFaturasAbertas());
    Baixas::TDadosCaixa caixa(&con);
    q.setParam("idContrato", 1).Open();
    caixa.monta(mes);
    base.roda(Baixas::sqlFaturasAbertas(), {{"idContrato", 1}});
    for (const QString &s : sqlCaixa)
        base.roda(s, pc);

    qint64 linhasNossa = 0, linhasBase = 0;
    t.restart();
    for (int i = 0; i < ConsultasAbertas; ++i) {
        q.Close();
        q.setParam("idContrato", contrato(i));
        q.Open();
        linhasNossa += q.RecordCount();
    }
    const double abertasNossa = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    for (int i = 0; i < ConsultasAbertas; ++i)
        linhasBase += base.roda(Baixas::sqlFaturasAbertas(), {{"idContrato", contrato(i)}});
    const double abertasBase = double(t.nsecsElapsed()) / 1e6;
    if (linhasNossa != linhasBase)
        qFatal("faturas abertas: %lld linhas contra %lld", linhasNossa, linhasBase);

    qint64 caixaNossa = 0, caixaBase = 0;
    t.restart();
    for (int r = 0; r < RodadasCaixa; ++r) {
        caixa.monta(mes);
        caixaNossa += caixa.qryRelatorio.RecordCount();
    }
    const double tempoCaixaNossa = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    for (int r = 0; r < RodadasCaixa; ++r)
        for (int s = 0; s < sqlCaixa.size(); ++s) {
            const qint64 n = base.roda(sqlCaixa.at(s), pc);
            if (s == 0)
                caixaBase += n;
        }
    const double tempoCaixaBase = double(t.nsecsElapsed()) / 1e6;
    if (caixaNossa != caixaBase)
        qFatal("caixa: %lld linhas contra %lld", caixaNossa, caixaBase);

    const double r1 = abertasNossa / abertasBase;
    const double r2 = tempoCaixaNossa / tempoCaixaBase;
    out << QString("faturas abertas com encargos (%1 contratos, %2 linhas): camada %3 ms (%4 ms/consulta), "
                   "sqlite3 %5 ms (%6 ms/consulta), razão %7\n")
               .arg(ConsultasAbertas)
               .arg(linhasNossa)
               .arg(abertasNossa, 0, 'f', 1)
               .arg(abertasNossa / ConsultasAbertas, 0, 'f', 3)
               .arg(abertasBase, 0, 'f', 1)
               .arg(abertasBase / ConsultasAbertas, 0, 'f', 3)
               .arg(r1, 0, 'f', 3);
    out << QString("caixa de um mês (5 conjuntos, %1 baixas, %2 rodadas): camada %3 ms (%4 ms/rodada), "
                   "sqlite3 %5 ms (%6 ms/rodada), razão %7\n")
               .arg(caixaNossa / RodadasCaixa)
               .arg(RodadasCaixa)
               .arg(tempoCaixaNossa, 0, 'f', 1)
               .arg(tempoCaixaNossa / RodadasCaixa, 0, 'f', 1)
               .arg(tempoCaixaBase, 0, 'f', 1)
               .arg(tempoCaixaBase / RodadasCaixa, 0, 'f', 1)
               .arg(r2, 0, 'f', 3);
    out << "ratio " << QString::number(std::max(r1, r2), 'f', 3) << "\n";
    return 0;
}

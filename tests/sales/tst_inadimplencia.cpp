// The delinquency report through its window over a real database: which invoices are overdue (to the
// second), their late charges and debt in cents (amounts up to the largest the program accepts), the
// contract and period filters, the same charges as the settlement window on the demo data, the rows
// read in report order from the indexes, and "Inadimplencia.fr3" rendered to PDF.

#include "Aplicacao.h"
#include "Consulta.h"
#include "Fixtures.h"
#include "Inadimplencia.h"
#include "Memoria.h"
#include "OutraEstacao.h"
#include "PreviewRelatorio.h"
#include "Relatorio.h"
#include "TextoPdf.h"
#include "uDM.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmImpInadimplencia.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pthread.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

const char *const Corporativo = R"(
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'VARZELONTE');
INSERT INTO tbgFilial (idFilial, nmFilial, idEmpresa) VALUES (1, 'MATRIZ', 1);
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA CAIXA');
INSERT INTO segUsuario (idPessoa, nmLogin, idFilial) VALUES (1, 'ana', 1);
)";

// Charge type 1 has every percentage; type 2 has none (all NULL). Contracts 10 and 12 belong to the
// same client; contract 11 is cancelled; contract 13 is another client, first by name. Invoice 8 is
// open but still names a settling user (as a reversal of older systems left it).
const char *const Programa = R"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua das Acácias');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A'), (2, 'B');
INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (1, '7', 1), (2, '3', 2), (3, '9', 1);
INSERT INTO TipoCobranca (idTipoCobranca, nmTipoCobranca, prMulta, prJuros, vlDespesaAdministrativa,
                          vlDespesaJudicial, vlDespesaExtraJudicial, flUtilizarIGPM, prIGPM)
VALUES (1, 'PADRAO', 2, 1, 10, NULL, 5, 1, 0.5), (2, 'VAZIO', NULL, NULL, NULL, NULL, NULL, 0, NULL);
INSERT INTO contrato (idContrato, nmCliente, cdCPF, dtCadastro, idLote, qtdParcelas, vlParcela,
                      dtPrimeiroVencimento, idLogradouro, nnResidencia, idTipoCobranca, flCancelado)
VALUES (10, 'BEATRIZ <b>&amp;</b> D''ÁVILA', '52998224725', '2024-12-20', 1, 5, 100, '2025-03-01', 1, '15', 1, 0),
       (11, 'CARLOS CANCELADO', '11144477735', '2024-12-20', 2, 5, 100, '2025-03-01', 1, '20', 1, 1),
       (12, 'BEATRIZ <b>&amp;</b> D''ÁVILA', '52998224725', '2025-01-05', 2, 5, 100, '2025-03-10', 1, '15', 2, 0),
       (13, 'ANTONIO PRIMEIRO', '15350946056', '2024-11-01', 3, 5, 200, '2025-01-10', 1, '1', 1, 0);
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento,
                    vlPago, dtPago, idUsuarioBaixa, idFilialBaixa, flDeletado)
VALUES (1, 10, 2, '03/2025', '1/5', 100, '2025-03-01', NULL, NULL, NULL, NULL, 0),
       (2, 10, 2, '03/2025B', '2/5', 100, '2025-03-02', NULL, NULL, NULL, NULL, 0),
       (3, 10, 2, '04/2025', '3/5', 150.7, '2025-04-01', NULL, NULL, NULL, NULL, 0),
       (4, 10, 2, '05/2025', '4/5', 100, '2025-04-02', NULL, NULL, NULL, NULL, 0),
       (5, 10, 1, 'E02/2025', '1/1', 100, '2025-02-10', 100, '2025-02-10 10:00:00', 1, 1, 0),
       (6, 10, 2, '06/2025', '5/5', 100, '2025-03-05', NULL, NULL, NULL, NULL, 1),
       (7, 11, 2, '03/2025', '1/5', 100, '2025-03-01', NULL, NULL, NULL, NULL, 0),
       (8, 12, 2, '03/2025', '1/5', 100.1, '2025-03-10', NULL, NULL, 1, NULL, 0),
       (9, 13, 2, '01/2025', '1/5', 200, '2025-01-10', NULL, NULL, NULL, NULL, 0),
       (10, 13, 2, '12/2024', '0/5', 100, '2024-12-31', NULL, NULL, NULL, NULL, 0);
)";

const QDateTime AgoraServidor(QDate(2025, 4, 1), QTime(9, 0));

// The benchmarks' 1× portfolio for the whole-year report: 5.000 contracts (keys from 101, beside the
// fixture's) with the instalments of 2025, a fortnight into 2026. Clients hold one to three contracts
// (so a client crosses the parts the report reads), some without a CPF or a charge type; some
// instalments are paid or deleted, and every fiftieth contract has nothing open.
QString carteira1x(bool postgresql) {
    const QString venc = postgresql ? u"make_date(2025, k, 10)"_s : u"printf('2025-%02d-10', k)"_s;
    const QString ref =
        postgresql ? u"lpad(k::text, 2, '0') || '/2025'"_s : u"printf('%02d', k) || '/2025'"_s;
    const QString pago =
        postgresql ? u"make_timestamp(2025, k, 10, 9, 0, 0)"_s : u"printf('2025-%02d-10 09:00:00', k)"_s;
    const QString cpf = postgresql ? u"lpad((((i + 2) / 3) * 7919)::text, 11, '0')"_s
                                   : u"printf('%011d', ((i + 2) / 3) * 7919)"_s;
    return uR"(
WITH RECURSIVE c(i) AS (SELECT 101 UNION ALL SELECT i + 1 FROM c WHERE i < 5100)
INSERT INTO lote (idLote, cdLote, idQuadra) SELECT i, CAST(i AS VARCHAR(10)), 1 + i % 2 FROM c;
WITH RECURSIVE c(i) AS (SELECT 101 UNION ALL SELECT i + 1 FROM c WHERE i < 5100)
INSERT INTO contrato (idContrato, nmCliente, cdCPF, dtCadastro, idLote, qtdParcelas, vlParcela,
                      dtPrimeiroVencimento, idLogradouro, nnResidencia, idTipoCobranca, flCancelado)
SELECT i, 'CLIENTE ' || ((i + 2) / 3), CASE WHEN ((i + 2) / 3) % 5 = 0 THEN NULL ELSE $cpf END,
       '2024-12-01', i, 12, 100, '2025-01-10', 1, CAST(i % 300 AS VARCHAR(10)),
       CASE WHEN i % 10 = 0 THEN NULL WHEN i % 7 = 0 THEN 2 ELSE 1 END, 0 FROM c;
WITH RECURSIVE c(i) AS (SELECT 101 UNION ALL SELECT i + 1 FROM c WHERE i < 5100),
               m(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM m WHERE k < 12)
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento,
                    vlPago, dtPago, idUsuarioBaixa, idFilialBaixa, flDeletado)
SELECT 1000 + i * 12 + k, i, 2, $ref, k || '/12', 100 + (i % 7) * 0.15 + k, $venc,
       CASE WHEN (i + k) % 11 = 0 OR i % 50 = 0 THEN 100 END,
       CASE WHEN (i + k) % 11 = 0 OR i % 50 = 0 THEN $pago END,
       CASE WHEN (i + k) % 11 = 0 OR i % 50 = 0 THEN 1 END,
       CASE WHEN (i + k) % 11 = 0 OR i % 50 = 0 THEN 1 END,
       CASE WHEN (i * k) % 17 = 5 THEN 1 ELSE 0 END
FROM c, m;
)"_s.replace(u"$cpf"_s, cpf)
        .replace(u"$ref"_s, ref)
        .replace(u"$venc"_s, venc)
        .replace(u"$pago"_s, pago);
}

// Each page's text as a reader compares it (the blanks pdftotext puts between columns left out), as
// the first 16 hexadecimal digits of its SHA-256.
QStringList resumoDasPaginas(const QStringList &paginas) {
    QStringList r;
    for (const QString &p : paginas) {
        QStringList linhas;
        for (const QString &l : p.split(QLatin1Char('\n')))
            if (const QString s = l.simplified(); !s.isEmpty())
                linhas << s;
        r << QString::fromLatin1(
            QCryptographicHash::hash(linhas.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256)
                .toHex()
                .left(16));
    }
    return r;
}

QString centavos(const QVariant &v) {
    return v.isNull() ? u"NULL"_s : Dinheiro::deReais(v.toDouble()).formatado();
}

// This process's address space (VmSize), in bytes.
rlim_t espacoDeEnderecos() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmSize:"))
            return rlim_t(l.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}

// Another workstation whose address space is capped (setrlimit) at what it already holds and a little
// less than the room the report keeps free, as a workstation with its memory taken would be: from the click
// on "Visualizar" ("clique") or once the preview has opened ("aberta"), while the whole year's preview goes
// to its last page; then the cap is lifted and a short report is made. Reports every error the windows let
// escape, one a line, then the short report's page count.
QString semMemoria(TEstacao &e) {
    QStringList erros;
    TAplicacao::instancia()->setOnException([&erros](const Exception &x) { erros << x.Message(); });
    rlimit livre{};
    getrlimit(RLIMIT_AS, &livre);
    // The threads Qt's painter starts get a small stack: the room left holds one for each core.
    pthread_attr_t atributos;
    pthread_attr_init(&atributos);
    pthread_attr_setstacksize(&atributos, 1024 * 1024);
    pthread_setattr_default_np(&atributos);
    pthread_attr_destroy(&atributos);
    const auto limita = [&livre] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        const rlimit limite{espacoDeEnderecos() + rlim_t(Memoria::Reserva * 3 / 4), livre.rlim_max};
        setrlimit(RLIMIT_AS, &limite);
    };
    class TDialogosUltima : public TDialogosRelatorio {
    public:
        int paginas = 0;
        std::function<void()> aoAbrir;
        void mostraPreview(TRelatorio &relatorio, QWidget *pai) override {
            TPreviewRelatorio dlg(relatorio, pai);
            QTimer::singleShot(0, &dlg, [this, &dlg] {
                if (aoAbrir)
                    aoAbrir();
                dlg.findChild<QAction *>("actUltima")->trigger();
                paginas = dlg.documento().total();
                dlg.accept();
            });
            dlg.exec();
        }
    };
    auto dialogos = std::make_shared<TDialogosUltima>();
    TfrmImpInadimplencia frm;
    frm.setDialogosRelatorio(dialogos);
    frm.show();
    auto visualiza = [&](const QString &inicio, const QString &fim) {
        dialogos->paginas = 0;
        frm.dtIni->setText(inicio);
        frm.dtFin->setText(fim);
        frm.btnVisualizar->click();
        return dialogos->paginas;
    };
    visualiza("11/01/2025", "11/01/2025"); // no rows: the fonts and the preview's code, before the cap
    if (e.argumentos.value(0) == "aberta")
        dialogos->aoAbrir = limita;
    else
        limita();
    visualiza("01/01/2025", "31/12/2025");
    dialogos->aoAbrir = nullptr;
    setrlimit(RLIMIT_AS, &livre);
    const QStringList durante = erros;
    const int depois = visualiza("11/01/2025", "11/01/2025");
    return (erros + QStringList{u"páginas depois: %1"_s.arg(depois)}).join('\n');
}

const TTarefasEstacao &tarefas() {
    static const TTarefasEstacao t{{u"semMemoria"_s, semMemoria}};
    return t;
}

} // namespace

class TstInadimplencia : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    TfrmImpInadimplencia *frm = nullptr;

    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }

    void conecta(bool comDemo, const QDateTime &agora) {
        amb = std::make_unique<TAmbienteTeste>(comDemo);
        if (!comDemo) {
            amb->script("dbCorporativo", Corporativo);
            amb->script("dbVarzelonte", Programa);
        }
        amb->dm().Servidor().fixaRelogio(agora);
        TGeral &g = amb->conectaParaRelatorios();
        g.dtServidor = QDateTime(QDate(2025, 3, 30), QTime(8, 0)); // the login day; not the defaults' source
        g.nmFilial = "MATRIZ";
        amb->fakes.relogio->atual = QDateTime(QDate(2025, 4, 3), QTime(18, 30, 5));
        frm = new TfrmImpInadimplencia;
        frm->show();
        QApplication::setActiveWindow(frm);
    }
    void filtra(const QString &ini, const QString &fim, const QString &contrato = QString()) {
        frm->dtIni->setText(ini);
        frm->dtFin->setText(fim);
        frm->edtContrato->setText(contrato);
    }
    // Invoice keys of the dataset, in its order.
    QList<int> faturas() {
        frm->Dados.completa();
        QList<int> r;
        for (const auto &l : frm->Dados.linhas())
            r << l.at(0).toInt();
        return r;
    }
    QString campo(int idFatura, const QString &nome) {
        frm->Dados.completa();
        const int c = frm->Dados.coluna(nome);
        for (const auto &l : frm->Dados.linhas())
            if (l.at(0).toInt() == idFatura)
                return centavos(l.at(c));
        return {};
    }

private slots:
    void initTestCase() {
        // The program's own definition, installed beside the test as beside the program.
        QVERIFY(instalaRelatorio(QFINDTESTDATA("../../reports/Inadimplencia.fr3")));
    }
    void cleanup() {
        delete frm;
        frm = nullptr;
        amb.reset();
    }

    void datasIniciaisDaEstacao() {
        conecta(false, AgoraServidor);
        QCOMPARE(frm->windowTitle(), QString("Inadimplência"));
        QCOMPARE(frm->dtIni->text(), QString("03/04/2025"));
        QCOMPARE(frm->dtFin->text(), QString("03/04/2025"));
        QVERIFY(frm->edtContrato->text().isEmpty());
    }

    // Each invoice of the fixture: listed with its charges and debt ("multa|juros|igpm|despesas|divida"),
    // or left out (empty).
    void encargosPorFatura_data() {
        QTest::addColumn<int>("fatura");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("31 dias: com despesas") << 1 << "2,00|1,00|0,50|15,45|118,95";
        QTest::newRow("30 dias: sem despesas") << 2 << "2,00|1,00|0,50|0,00|103,50";
        QTest::newRow("vence hoje: encargos zero") << 3 << "0,00|0,00|0,00|0,00|150,70";
        QTest::newRow("vence amanhã") << 4 << "";
        QTest::newRow("paga") << 5 << "";
        QTest::newRow("excluída") << 6 << "";
        QTest::newRow("contrato cancelado") << 7 << "";
        QTest::newRow("tipo de cobrança sem percentuais") << 8 << "0,00|0,00|0,00|0,00|100,10";
        QTest::newRow("três meses") << 9 << "4,00|6,00|1,00|31,50|242,50";
        QTest::newRow("antes do período") << 10 << "";
    }
    void encargosPorFatura() {
        QFETCH(int, fatura);
        QFETCH(QString, esperado);
        conecta(false, AgoraServidor);
        filtra("01/01/2025", "30/04/2025");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        if (esperado.isEmpty()) {
            QVERIFY(!faturas().contains(fatura));
            return;
        }
        QStringList v;
        for (const char *c : {"vlMultaAtraso", "vlJuros", "vlIGPM", "vlDespesas", "vlDivida"})
            v << campo(fatura, QString::fromLatin1(c));
        QCOMPARE(v.join('|'), esperado);
    }

    // A due date is its day's midnight: at 00:00:00 an invoice due that day is not late yet, a second
    // later it is (with no charges until the next day). The same on both servers.
    void vencidaAPartirDaMeiaNoite_data() {
        QTest::addColumn<QTime>("hora");
        QTest::addColumn<QList<int>>("esperadas");
        QTest::newRow("00:00:00") << QTime(0, 0) << QList<int>({9, 1, 2, 8});
        QTest::newRow("00:00:01") << QTime(0, 0, 1) << QList<int>({9, 1, 2, 3, 8});
        QTest::newRow("23:59:59") << QTime(23, 59, 59) << QList<int>({9, 1, 2, 3, 8});
    }
    void vencidaAPartirDaMeiaNoite() {
        QFETCH(QTime, hora);
        QFETCH(QList<int>, esperadas);
        conecta(false, QDateTime(QDate(2025, 4, 1), hora));
        filtra("01/01/2025", "30/04/2025");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        QCOMPARE(faturas(), esperadas);
        if (esperadas.contains(3))
            QCOMPARE(campo(3, "vlDivida"), QString("150,70"));
        // Thirty days after 02/03 at any time of 01/04: no expenses yet.
        QCOMPARE(campo(2, "vlDespesas"), QString("0,00"));
    }

    // Amounts far above 32 bits of cents, up to the largest the program accepts, listed with exact
    // charges and debt ("multa|juros|igpm|despesas|divida") and printed in the totals.
    void valoresAltos_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("R$ 30 milhões") << "30000000.00"
                                       << "600.000,00|300.000,00|150.000,00|4.635.000,00|35.685.000,00";
        QTest::newRow("o maior valor aceito")
            << "9999999999999.99"
            << "200.000.000.000,00|100.000.000.000,00|50.000.000.000,00|1.545.000.000.000,00|"
               "11.894.999.999.999,99";
    }
    void valoresAltos() {
        QFETCH(QString, valor);
        QFETCH(QString, esperado);
        conecta(false, AgoraServidor);
        amb->script(
            "dbVarzelonte",
            "INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (4, '10', 1); "
            "INSERT INTO contrato (idContrato, nmCliente, cdCPF, dtCadastro, idLote, qtdParcelas, "
            "vlParcela, dtPrimeiroVencimento, idLogradouro, nnResidencia, idTipoCobranca, flCancelado) "
            "VALUES (14, 'ZULMIRA GRANDE', '11144477735', '2024-12-20', 4, 1, 1, '2025-03-01', 1, '2', "
            "1, 0); "
            "INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
            "dtVencimento, flDeletado) VALUES (20, 14, 2, '03/2025', '1/1', " +
                valor + ", '2025-03-01', 0);");
        filtra("01/03/2025", "01/03/2025");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        QCOMPARE(faturas(), QList<int>({1, 20}));
        QStringList v;
        for (const char *c : {"vlMultaAtraso", "vlJuros", "vlIGPM", "vlDespesas", "vlDivida"})
            v << campo(20, QString::fromLatin1(c));
        QCOMPARE(v.join('|'), esperado);
        const QString pdf = amb->raiz() + "/valores.pdf";
        rel.exportaPDF(pdf);
        QVERIFY(textoPdf(pdf).join('\n').contains(esperado.section('|', 4)));
    }

    // The contracts come in report order from the client index, and each contract's open invoices of
    // the period from the open-invoice index: nothing scans every invoice or sorts the whole period.
    void planoPelosIndices() {
        conecta(false, AgoraServidor);
        if (amb->postgresql())
            QSKIP("plano de consulta do servidor embutido");
        Inadimplencia::TFiltro f;
        f.inicio = QDate(2025, 1, 1);
        f.fim = QDate(2025, 12, 31);
        const QVariantHash p = Inadimplencia::parametros(f, AgoraServidor);
        auto plano = [&p](const QString &sql, const QVariantHash &mais = {}) {
            TConsulta q(&DM->ADOConnectionVarzelonte, "EXPLAIN QUERY PLAN " + sql);
            for (auto it = p.begin(); it != p.end(); ++it)
                q.setParam(it.key(), it.value());
            for (auto it = mais.begin(); it != mais.end(); ++it)
                q.setParam(it.key(), it.value());
            q.setParam("contratos", "[10, 12, 13]");
            q.Open();
            QStringList linhas;
            for (const auto &l : q.Linhas())
                linhas << l.last().toString();
            return linhas.join('\n');
        };
        // The first part reads the client index from its start, the next ones from where the last
        // stopped (with and without a CPF there); neither sorts nor reads every contract.
        const QString primeira = plano(Inadimplencia::sqlContratos(f, false));
        QVERIFY2(primeira.contains("SCAN C USING INDEX ixContratoCliente"), qPrintable(primeira));
        for (const QVariant &cpf : {QVariant("52998224725"), QVariant()}) {
            const Inadimplencia::TPosicao pos{"beatriz", "BEATRIZ", cpf, 10};
            const QString seguinte =
                plano(Inadimplencia::sqlContratos(f, false, pos), Inadimplencia::parametrosPosicao(pos));
            QVERIFY2(seguinte.contains("SEARCH C USING INDEX ixContratoCliente (nmClienteBusca>?)"),
                     qPrintable(seguinte));
        }
        const QString faturas = plano(Inadimplencia::sql(false));
        QVERIFY2(faturas.contains("SEARCH F USING INDEX ixFaturaAbertaContrato"), qPrintable(faturas));
    }

    // A long list is read a part of the contracts at a time, as the report asks for its rows: the
    // first part at once, then the rest, in the same order and with the same values as in one go.
    // Seven contracts share each name, with and without a CPF, so parts end inside a client.
    void leituraEmPartes() {
        conecta(false, AgoraServidor);
        QString contratos, faturas;
        QString lotes; // a lot of its own for each live contract
        for (int c = 100; c < 100 + 3 * Inadimplencia::ContratosPorParte; ++c) {
            lotes += QString("%1(%2, 'L%2', 1)").arg(lotes.isEmpty() ? "" : ", ").arg(c);
            contratos +=
                QString("%1(%2, 'CLIENTE %3', %4, '2024-12-20', %2, 2, 100, '2025-01-10', 1, '1', %5, 0)")
                    .arg(contratos.isEmpty() ? "" : ", ")
                    .arg(c)
                    .arg((1000 - c) / 7, 4, 10, QChar('0'))
                    .arg(c % 3 == 0   ? "NULL"
                         : c % 3 == 1 ? "''"
                                      : "'52998224725'")
                    .arg(c % 2 ? "1" : "NULL");
            for (int k = 0; k < 2; ++k)
                faturas += QString("%1(%2, %3, 2, '0%4/2025', '%4/2', %5, '2025-0%4-10', 0)")
                               .arg(faturas.isEmpty() ? "" : ", ")
                               .arg(c * 10 + k)
                               .arg(c)
                               .arg(k + 1)
                               .arg(100 + c % 7);
        }
        amb->script(
            "dbVarzelonte",
            "INSERT INTO lote (idLote, cdLote, idQuadra) VALUES " + lotes +
                "; INSERT INTO contrato (idContrato, nmCliente, cdCPF, dtCadastro, idLote, qtdParcelas, "
                "vlParcela, dtPrimeiroVencimento, idLogradouro, nnResidencia, idTipoCobranca, flCancelado) "
                "VALUES " +
                contratos +
                "; INSERT INTO fatura (idFatura, idContrato, idTipoFatura, "
                "cdReferencia, cdParcela, vlFatura, dtVencimento, flDeletado) VALUES " +
                faturas + ";");
        filtra("01/01/2025", "30/04/2025");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        QVERIFY(!frm->Dados.completo());
        QVERIFY(frm->Dados.quantidade() > 0);
        QVERIFY(frm->Dados.quantidade() <= 2 * Inadimplencia::ContratosPorParte + 5);
        frm->Dados.completa();
        const int total = frm->Dados.quantidade();
        QCOMPARE(total, 5 + 2 * 3 * Inadimplencia::ContratosPorParte);

        // The same invoices in report order, read in one statement written here, compared one by one:
        // a client's contracts together, each contract's invoices by due date.
        Inadimplencia::TFiltro f;
        f.inicio = QDate(2025, 1, 1);
        f.fim = QDate(2025, 4, 30);
        TConsulta t(&DM->ADOConnectionVarzelonte,
                    "SELECT F.idFatura FROM contrato C JOIN fatura F ON F.idContrato = C.idContrato "
                    "WHERE C.flCancelado = 0 AND F.dtPago IS NULL AND F.flDeletado = 0 "
                    "AND F.dtVencimento >= :inicio AND F.dtVencimento < :fim "
                    "ORDER BY C.nmCliente, C.cdCPF, C.idContrato, F.dtVencimento, F.idFatura");
        const QVariantHash p = Inadimplencia::parametros(f, AgoraServidor);
        t.setParam("inicio", p.value("inicio"));
        t.setParam("fim", p.value("fim"));
        t.Open();
        QCOMPARE(t.RecordCount(), total);
        const int cFatura = frm->Dados.coluna("idFatura");
        for (int i = 0; i < total; ++i)
            QCOMPARE(frm->Dados.valor(i, cFatura).toInt(), t.valor(i, 0).toInt());
        // Totals of the whole list in the report.
        const QString pdf = amb->raiz() + "/partes.pdf";
        rel.exportaPDF(pdf);
        Dinheiro soma;
        for (const auto &l : frm->Dados.linhas())
            soma += Dinheiro::deReais(l.at(frm->Dados.coluna("vlDivida")).toDouble());
        QVERIFY(textoPdf(pdf).join('\n').contains(
            QRegularExpression("TOTAL GERAL[^\n]*" + QRegularExpression::escape(soma.formatado()))));
    }

    // Grouped by client, contracts kept together, by due date inside a contract; every field of the
    // dataset in its order.
    void ordemEGrupos() {
        conecta(false, AgoraServidor);
        filtra("01/01/2025", "30/04/2025");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        QCOMPARE(faturas(), QList<int>({9, 1, 2, 3, 8}));
        QStringList logins;
        for (const auto &l : frm->Dados.linhas())
            logins << l.at(frm->Dados.coluna("nmLogin")).toString();
        QCOMPARE(logins, QStringList({"", "", "", "", "ana"}));
        QCOMPARE(
            frm->Dados.campos(),
            QStringList({"idFatura",      "cdReferencia", "vlFatura",     "dtVencimento",   "cdParcela",
                         "dtCadastro",    "nmCliente",    "cdRG",         "cdCPF",          "idContrato",
                         "dsLogradouro",  "nnResidencia", "dsObservacao", "qtdParcelas",    "cdLote",
                         "cdQuadra",      "vlPago",       "dtPago",       "idUsuarioBaixa", "nmLogin",
                         "vlMultaAtraso", "vlIGPM",       "vlJuros",      "vlDespesas",     "vlDivida"}));
    }

    // Clients come as a reader looks them up: case and accents ignored, the same on both servers
    // (byte order put "CLIENTE TESTE" before "CLÁUDIO" and "MARIA APARECIDA" before "Marcos").
    void nomesEmOrdemDeLeitor() {
        conecta(false, AgoraServidor);
        amb->script("dbVarzelonte", R"(
INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (20, '20', 1), (21, '21', 1), (22, '22', 1), (23, '23', 1);
INSERT INTO contrato (idContrato, nmCliente, cdCPF, dtCadastro, idLote, qtdParcelas, vlParcela,
                      dtPrimeiroVencimento, idLogradouro, nnResidencia, idTipoCobranca, flCancelado)
VALUES (20, 'CLIENTE TESTE', '1', '2024-12-20', 20, 1, 100, '2025-03-01', 1, '1', 1, 0),
       (21, 'CLÁUDIO', '2', '2024-12-20', 21, 1, 100, '2025-03-01', 1, '1', 1, 0),
       (22, 'MARIA APARECIDA', '3', '2024-12-20', 22, 1, 100, '2025-03-01', 1, '1', 1, 0),
       (23, 'Marcos', '4', '2024-12-20', 23, 1, 100, '2025-03-01', 1, '1', 1, 0);
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento, flDeletado)
VALUES (20, 20, 2, '03/2025', '1/1', 100, '2025-03-01', 0), (21, 21, 2, '03/2025', '1/1', 100, '2025-03-01', 0),
       (22, 22, 2, '03/2025', '1/1', 100, '2025-03-01', 0), (23, 23, 2, '03/2025', '1/1', 100, '2025-03-01', 0);
)");
        filtra("01/01/2025", "30/04/2025");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        const QString pdf = amb->raiz() + "/ordem.pdf";
        rel.exportaPDF(pdf);
        const QString texto = textoPdf(pdf).join('\n');
        QList<qsizetype> posicoes;
        for (const char *nome :
             {"ANTONIO PRIMEIRO", "BEATRIZ", "CLÁUDIO", "CLIENTE TESTE", "Marcos", "MARIA APARECIDA"}) {
            posicoes << texto.indexOf(QString("Cliente: ") + QString::fromUtf8(nome));
            QVERIFY2(posicoes.last() >= 0, nome);
        }
        QVERIFY2(std::is_sorted(posicoes.begin(), posicoes.end()), qPrintable(texto));
    }

    void filtroDeContrato_data() {
        QTest::addColumn<QString>("contrato");
        QTest::addColumn<QList<int>>("esperadas");
        QTest::addColumn<bool>("recusado");
        QTest::newRow("vazio: todos") << "" << QList<int>({9, 1, 2, 3, 8}) << false;
        QTest::newRow("só brancos: todos") << "   " << QList<int>({9, 1, 2, 3, 8}) << false;
        QTest::newRow("com brancos") << " 10 " << QList<int>({1, 2, 3}) << false;
        QTest::newRow("cancelado digitado") << "11" << QList<int>() << false;
        QTest::newRow("inexistente") << "99" << QList<int>() << false;
        QTest::newRow("injeção") << "1 OR 1=1" << QList<int>() << true;
        QTest::newRow("letras") << "abc" << QList<int>() << true;
        QTest::newRow("negativo") << "-10" << QList<int>() << true;
        QTest::newRow("grande demais") << "99999999999999999999" << QList<int>() << true;
    }
    void filtroDeContrato() {
        QFETCH(QString, contrato);
        QFETCH(QList<int>, esperadas);
        QFETCH(bool, recusado);
        conecta(false, AgoraServidor);
        filtra("01/01/2025", "30/04/2025", contrato);
        TRelatorio rel;
        QCOMPARE(frm->Prepara(rel), !recusado);
        if (recusado) {
            QCOMPARE(msgs().ultimo(), QString("Código de contrato inválido: informe somente números."));
            QVERIFY(frm->Dados.campos().isEmpty());
            QCOMPARE(QApplication::focusWidget(), frm->edtContrato);
            return;
        }
        QVERIFY(msgs().registros.isEmpty());
        QCOMPARE(faturas(), esperadas);
    }

    void periodo_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QList<int>>("esperadas");
        QTest::newRow("um dia") << "02/03/2025"
                                << "02/03/2025" << QList<int>({2});
        QTest::newRow("o dia final inteiro") << "01/03/2025"
                                             << "10/03/2025" << QList<int>({1, 2, 8});
        QTest::newRow("até hoje") << "01/04/2025"
                                  << "01/04/2025" << QList<int>({3});
        QTest::newRow("início no futuro") << "02/04/2025"
                                          << "31/12/2025" << QList<int>();
        QTest::newRow("fim antes do início") << "01/04/2025"
                                             << "01/03/2025" << QList<int>();
    }
    void periodo() {
        QFETCH(QString, ini);
        QFETCH(QString, fim);
        QFETCH(QList<int>, esperadas);
        conecta(false, AgoraServidor);
        filtra(ini, fim);
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        QCOMPARE(faturas(), esperadas);
    }

    void datasInvalidas_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        QTest::newRow("inicial vazia") << ""
                                       << "01/04/2025"
                                       << "Digite a data inicial!"
                                       << "dtIni";
        QTest::newRow("inicial inexistente") << "31/02/2025"
                                             << "01/04/2025"
                                             << "Digite a data inicial!"
                                             << "dtIni";
        QTest::newRow("final inexistente") << "01/04/2025"
                                           << "01/13/2025"
                                           << "Digite a data final!"
                                           << "dtFin";
    }
    void datasInvalidas() {
        QFETCH(QString, ini);
        QFETCH(QString, fim);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        conecta(false, AgoraServidor);
        filtra(ini, fim);
        frm->btnVisualizar->click();
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Informacao);
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);
        QVERIFY(frm->Dados.campos().isEmpty());
    }

    // On the demo data, every overdue invoice the settlement window lists carries, to the cent, the
    // charges this report computes on the same day.
    void mesmosEncargosDaBaixa() {
        conecta(true, QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
        filtra("01/01/2020", "31/12/2030");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        QHash<int, QStringList> relatorio;
        for (int id : faturas())
            relatorio[id] = {campo(id, "vlMultaAtraso"), campo(id, "vlJuros"), campo(id, "vlIGPM"),
                             campo(id, "vlDespesas")};
        QVERIFY(relatorio.size() > 10);

        Geral->idUsuario = 1;
        Geral->nmLogin = "demo";
        Geral->idFilialUsuario = 1;
        TfrmBaixaFaturas baixa;
        baixa.show();
        int comparadas = 0;
        QSet<int> contratos;
        frm->Dados.completa();
        for (const auto &l : frm->Dados.linhas())
            contratos << l.at(frm->Dados.coluna("idContrato")).toInt();
        QVERIFY(contratos.size() >= 2);
        for (int contrato : contratos) {
            baixa.edtCodigo->setText(QString::number(contrato));
            QTest::keyClick(baixa.edtCodigo, Qt::Key_Return);
            for (int i = 0; i < baixa.lsvFaturas->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *it = baixa.lsvFaturas->topLevelItem(i);
                const int id = it->data(0, Qt::UserRole).toInt();
                if (!relatorio.contains(id))
                    continue;
                const QStringList tela{
                    it->text(TfrmBaixaFaturas::colMulta), it->text(TfrmBaixaFaturas::colJuros),
                    it->text(TfrmBaixaFaturas::colIGPM), it->text(TfrmBaixaFaturas::colDespesas)};
                QCOMPARE(tela, relatorio.value(id));
                ++comparadas;
            }
        }
        QCOMPARE(comparadas, relatorio.size());
    }

    // What the report read lives while its preview is open and goes when the preview closes: the
    // window keeps no rows for the next click to free.
    void liberaAoFecharPreview() {
        conecta(false, AgoraServidor);
        filtra("01/01/2025", "30/04/2025");
        // A preview that lays every page out and notes what the window holds meanwhile.
        class TDialogosVigia : public TDialogosRelatorio {
        public:
            explicit TDialogosVigia(TfrmImpInadimplencia *frm) : m_frm(frm) {}
            void mostraPreview(TRelatorio &relatorio, QWidget *) override {
                paginas = relatorio.prepara().total();
                linhasAberto = m_frm->Dados.quantidade();
            }
            int paginas = 0, linhasAberto = -1;

        private:
            TfrmImpInadimplencia *m_frm;
        };
        auto dialogos = std::make_shared<TDialogosVigia>(frm);
        frm->setDialogosRelatorio(dialogos);
        for (int vez = 0; vez < 2; ++vez) {
            dialogos->linhasAberto = -1;
            frm->btnVisualizar->click();
            QCOMPARE(dialogos->paginas, 1);
            QCOMPARE(dialogos->linhasAberto, 5);
            QCOMPARE(frm->Dados.quantidade(), 0);
            QVERIFY(frm->Dados.campos().isEmpty());
        }
        QVERIFY(msgs().registros.isEmpty());
    }

    // The whole year of the 1× portfolio saved as PDF from the preview, page by page, as the engine
    // that held every page and row in memory saved it: the reference holds each page's text in
    // short (resumoDasPaginas), made by that engine from this data.
    void anoInteiroIgualAoDeAntes() {
        conecta(false, QDateTime(QDate(2026, 1, 15), QTime(10, 0)));
        amb->script("dbVarzelonte", carteira1x(amb->postgresql()));
        filtra("01/01/2025", "31/12/2025");
        class TDialogosPDF : public TDialogosRelatorio {
        public:
            QString arquivo;
            void mostraPreview(TRelatorio &relatorio, QWidget *pai) override {
                TPreviewRelatorio dlg(relatorio, pai);
                dlg.findChild<QAction *>("actSalvaPDF")->trigger();
            }
            QString arquivoParaSalvar(QWidget *, const QString &, const QString &, const QString &) override {
                return arquivo;
            }
        };
        auto dialogos = std::make_shared<TDialogosPDF>();
        dialogos->arquivo = amb->raiz() + "/ano.pdf";
        frm->setDialogosRelatorio(dialogos);
        frm->btnVisualizar->click();
        QVERIFY(msgs().registros.isEmpty());
        const QStringList paginas = textoPdf(dialogos->arquivo, false);
        const QStringList resumo = resumoDasPaginas(paginas);
        // CTest names the source tree: a compiler cache may leave __FILE__ relative to another folder.
        const QString fonte = qEnvironmentVariable("VZ_SOURCE_DIR");
        QFile f(fonte.isEmpty() ? QFINDTESTDATA("referencias/inadimplencia-1x.txt")
                                : fonte + "/tests/sales/referencias/inadimplencia-1x.txt");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList referencia = QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(resumo.size(), referencia.size());
        for (int i = 0; i < resumo.size(); ++i)
            QVERIFY2(resumo.at(i) == referencia.at(i),
                     qPrintable(QString("página %1 difere:\n%2").arg(i + 1).arg(paginas.at(i))));
    }

    // The count of every live contract scans the portfolio and serves only the progress bar: the first
    // page of the year is on screen before it runs. The window's report, its rows read through a
    // wrapper of the window's own opening that notes whether the page was painted when the count came.
    void primeiraPaginaNaoEsperaAContagem() {
        conecta(false, QDateTime(QDate(2026, 1, 15), QTime(10, 0)));
        amb->script("dbVarzelonte", carteira1x(amb->postgresql()));
        filtra("01/01/2025", "31/12/2025");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        frm->Dados = TDadosRelatorio();
        Inadimplencia::TFiltro f;
        f.inicio = QDate(2025, 1, 1);
        f.fim = QDate(2025, 12, 31);
        TPreviewRelatorio *preview = nullptr;
        int contagens = 0;
        bool pintadaAoContar = false;
        const auto abre = [&](TConsulta &q) {
            if (q.SQL().contains("COUNT(")) {
                ++contagens;
                pintadaAoContar = preview && preview->visualizador()->foiPintada();
            }
            Geral->AbreConexao(q);
        };
        rel.setDataset("ListaBaixas",
                       Inadimplencia::dados(&DM->ADOConnectionVarzelonte, f, Geral->DataServidor(), abre));
        TPreviewRelatorio dlg(rel, frm);
        preview = &dlg;
        QCOMPARE(contagens, 0); // its first pages laid out, not yet shown
        dlg.show();
        QTRY_COMPARE(contagens, 1);
        QVERIFY(pintadaAoContar);
    }

    // The preview of the whole year at 1× left open on its last page holds the pages near it and a
    // few parts of the rows, not the 2.264 pages and 50.000 rows (about 180 MB more when it held
    // them): the process's resident memory says so, with the real window, preview and engine.
    void memoriaDaUltimaPagina() {
        conecta(false, QDateTime(QDate(2026, 1, 15), QTime(10, 0)));
        amb->script("dbVarzelonte", carteira1x(amb->postgresql()));
        class TDialogosUltima : public TDialogosRelatorio {
        public:
            double residente = 0;
            QString rotulo, ultima;
            void mostraPreview(TRelatorio &relatorio, QWidget *pai) override {
                TPreviewRelatorio dlg(relatorio, pai);
                dlg.show();
                QVERIFY(QTest::qWaitForWindowExposed(&dlg));
                dlg.findChild<QAction *>("actUltima")->trigger();
                dlg.visualizador()->viewport()->repaint();
                residente = residenteMB();
                rotulo = dlg.findChild<QLabel *>("lblPagina")->text().trimmed();
                ultima = dlg.documento().textos(dlg.paginaAtual() - 1).join('\n');
            }
        };
        auto dialogos = std::make_shared<TDialogosUltima>();
        frm->setDialogosRelatorio(dialogos);
        // The fonts, the preview's code and the page cache of the server are loaded by a short report.
        filtra("10/01/2025", "10/01/2025");
        frm->btnVisualizar->click();
        filtra("01/01/2025", "31/12/2025");
        const double antes = residenteMB();
        frm->btnVisualizar->click();
        QVERIFY(msgs().registros.isEmpty());
        QCOMPARE(dialogos->rotulo, QString("Página 2264 de 2264"));
        QVERIFY2(dialogos->ultima.contains("TOTAL GERAL"), qPrintable(dialogos->ultima));
        QVERIFY2(
            dialogos->residente - antes < 60,
            qPrintable(QString("%1 MB antes, %2 MB na última página").arg(antes).arg(dialogos->residente)));
    }

    // Memory the system refuses while the report is made ends the report with a message in
    // Portuguese, never the program: another workstation capped at the address space it holds makes
    // the whole year's preview, and then a short report as if nothing had happened.
    void semMemoriaTerminaORelatorio_data() {
        QTest::addColumn<QString>("momento");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("ao clicar") << "clique" << MsgMemoriaInsuficiente;
        QTest::newRow("com a visualização aberta") << "aberta" << TPreviewRelatorio::MsgSemMemoria;
    }
    void semMemoriaTerminaORelatorio() {
        QFETCH(QString, momento);
        QFETCH(QString, mensagem);
        conecta(false, QDateTime(QDate(2026, 1, 15), QTime(10, 0)));
        amb->script("dbVarzelonte", carteira1x(amb->postgresql()));
        TOutraEstacao outra("semMemoria", {momento});
        const TResultadoEstacao r = outra.termina();
        QCOMPARE(r.codigo, 0); // it ended by itself and said so
        QCOMPARE(r.resultado, mensagem + "\npáginas depois: 1");
    }

    void relatorioEmPDF() {
        conecta(false, AgoraServidor);
        filtra("01/01/2025", "30/04/2025");
        TRelatorio rel;
        QVERIFY(frm->Prepara(rel));
        const QString pdf = amb->raiz() + "/inadimplencia.pdf";
        rel.exportaPDF(pdf);
        const QStringList paginas = textoPdf(pdf);
        QCOMPARE(paginas.size(), 1);
        const QString p = paginas.at(0);
        for (const char *t : {"Relatório de Inadimplência",
                              "Filial: MATRIZ",
                              "Período: 01/01/2025 Até 30/04/2025",
                              "Emitido em 03/04/2025 18:30:05",
                              "Cliente: BEATRIZ <b>&amp;</b> D'ÁVILA",
                              "CPF: 529.982.247-25",
                              "Contrato: 10",
                              "Contrato: 12",
                              "Quadra A - Lote 7",
                              "Referência",
                              "vl. original",
                              "Vencimento",
                              "Parcela",
                              "vl. Multa",
                              "vl. Juros",
                              "vl. IGPM",
                              "vl. Despesas",
                              "sub Total",
                              "01/03/2025",
                              "Impresso em 03/04/2025 18:30:05 por ANA CAIXA",
                              "Varzelonte - Versão 1.0.0.1",
                              "© Varzelonte Empreendimentos",
                              "Página 1 de 1"})
            QVERIFY2(p.contains(QString::fromUtf8(t)), t);
        auto linha = [&p](const QString &inicio) {
            const auto m = QRegularExpression(QRegularExpression::escape(inicio) + "[^\\n]*").match(p);
            return m.captured(0).simplified();
        };
        // Contract 10: 100 + 100 + 150,70 with their charges; contract 12 alone; the client both.
        QCOMPARE(p.count("Total Contrato"), 3);
        QVERIFY(p.contains(
            QRegularExpression("Total Contrato\\s+200,00\\s+4,00\\s+6,00\\s+1,00\\s+31,50\\s+242,50")));
        QVERIFY(p.contains(
            QRegularExpression("Total Contrato\\s+350,70\\s+4,00\\s+2,00\\s+1,00\\s+15,45\\s+373,15")));
        QVERIFY(p.contains(
            QRegularExpression("Total Contrato\\s+100,10\\s+0,00\\s+0,00\\s+0,00\\s+0,00\\s+100,10")));
        QVERIFY(p.contains(
            QRegularExpression("TOTAL CLIENTE\\s+450,80\\s+4,00\\s+2,00\\s+1,00\\s+15,45\\s+473,25")));
        QCOMPARE(linha("TOTAL GERAL"), QString("TOTAL GERAL 650,80 8,00 8,00 2,00 46,95 715,75"));
    }
};

VZ_TEST_MAIN_ESTACOES(TstInadimplencia, tarefas())
#include "tst_inadimplencia.moc"

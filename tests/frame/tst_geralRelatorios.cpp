// Report loading and the spreadsheet cell writers of the shared object.

#include "Fixtures.h"

#include "Erros.h"
#include "EscritoresExcel.h"
#include "Relatorio.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Loads a small report through TGeral and checks the variables and texts it ends up with, the
// exception for a report that is not there, and the colors and texts the spreadsheet writers leave
// in the cells. The definition below is written to the report folder once, and the loading test
// finds it by file name alone. Its four texts hold the placeholders that loading must fill. Each
// test function runs in an environment that init builds and cleanup destroys.
const char *kDefinicao = R"(<relatorio nome="Teste"><pagina>
  <banda tipo="titulo" altura="20">
    <texto x="0" y="0" largura="190" altura="5">CNPJ [CNPJ]</texto>
    <texto x="0" y="5" largura="190" altura="5">LOJA [LOJA]</texto>
    <texto x="0" y="10" largura="190" altura="5">USUARIO [USUARIO]</texto>
    <texto x="0" y="15" largura="190" altura="5">EM [Date] [Time]</texto>
  </banda></pagina></relatorio>)";

} // namespace

class TstGeralRelatorios : public QObject {
    Q_OBJECT
    std::unique_ptr<TAmbienteTeste> amb;
    // Full path of the definition, set in initTestCase and needed at the end to delete it.
    QString arquivo;

private slots:
    void initTestCase() {
        // A definition of this test only, beside the test program like the installed ones.
        QDir().mkpath(TGeral::PastaRelatorios());
        arquivo = TGeral::PastaRelatorios() + u"Recibo Teste.fr3"_s;
        // The local QFile closes on leaving this method, so the whole definition is on disk before
        // the first test reads it.
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kDefinicao);
    }
    void cleanupTestCase() { QFile::remove(arquivo); }
    void init() { amb = std::make_unique<TAmbienteTeste>(true); }
    void cleanup() { amb.reset(); }

    void diretorioAplicacaoTerminaComSeparador() {
        const QString d = TGeral::DiretorioAplicacao();
        QVERIFY(d.endsWith(QLatin1Char('/')));
        QCOMPARE(d, QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + QLatin1Char('/'));
        QCOMPARE(TGeral::PastaRelatorios(), d + u"Relatorios/"_s);
    }

    void carregaRelatorioComAsVariaveisPadrao_data() {
        QTest::addColumn<QString>("filial");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("usuario");
        QTest::newRow("filial com apóstrofo") << "D'ÁVILA"
                                              << "Maria Souza"
                                              << "demo - Maria Souza";
        // The angle brackets must come through as plain text, although the report definition
        // itself is XML. An empty name still leaves the separator, with its trailing space.
        QTest::newRow("nome vazio") << "MATRIZ <CENTRO>"
                                    << ""
                                    << "demo - ";
    }
    void carregaRelatorioComAsVariaveisPadrao() {
        QFETCH(QString, filial);
        QFETCH(QString, nome);
        QFETCH(QString, usuario);
        TGeral &g = amb->criaGeral();
        // These fields are set before the load because CarregaRelatorio is what turns them into
        // the report's variables.
        g.nmLogin = u"demo"_s;
        g.Nome = nome;
        g.nmFilial = filial;
        g.cdCNPJL = u"00.000.000/0000-00"_s;
        TRelatorio r;
        g.CarregaRelatorio(u"Recibo Teste.fr3"_s, r);
        QCOMPARE(r.variavel(u"LOJA"_s), filial);
        QCOMPARE(r.variavel(u"USUARIO"_s), usuario);
        const QStringList textos = r.prepara().textos(0);
        QCOMPARE(textos,
                 QStringList({u"CNPJ 00.000.000/0000-00"_s, u"LOJA "_s + filial, u"USUARIO "_s + usuario,
                              u"EM 02/01/2026 03:04:05"_s})); // the workstation's clock
    }

    void carregaRelatorioAusenteAvisa() {
        TGeral &g = amb->criaGeral();
        TRelatorio r;
        try {
            g.CarregaRelatorio(u"Não Existe.fr3"_s, r);
            QFAIL("carregou um relatório inexistente");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), u"Arquivo de relatório não encontrado: "_s + TGeral::PastaRelatorios() +
                                      u"Não Existe.fr3"_s);
        }
        // A failed load must leave the report object unloaded, not half filled.
        QVERIFY(!r.carregado());
    }

    void escritoresExcel() {
        TPlanilhaExcel p(u"Despesas"_s);
        TGeral::AddCabecalhoExcel(1, 1, u"Parcela"_s, p, CorExcel::clWhite,
                                  CorExcel::deQColor(QColor(0x8B, 0x7D, 0x60)), false, 10, true, false);
        for (int l = 2; l <= 3; ++l)
            TGeral::AddConteudoExcel(l, 1, 10.5 * l, true, p, false);
        TGeral::AddRodapeExcel(4, 1, u"=SUM(A2:A3)"_s, true, true, p, CorExcel::clWhite,
                               CorExcel::deQColor(QColor(0x8B, 0x7D, 0x60)));
        // The writers take red in the lowest byte while the stored style has it in the highest, so
        // 0x0000FF is read back as 0xFF0000.
        TGeral::PintaCelulaExcel(5, 1, p, 0x0000FF);
        QCOMPARE(p.celula(1, 1).estilo.fundo, std::optional<quint32>(0x8B7D60));
        QCOMPARE(p.celula(2, 1).estilo.fundo, std::optional<quint32>(0xD7D9DB));
        QCOMPARE(p.celula(3, 1).estilo.fundo, std::optional<quint32>(0xFFFFFF));
        QCOMPARE(p.textoExibido(4, 1), u"R$ 52,50"_s);
        QCOMPARE(p.celula(5, 1).estilo.fundo, std::optional<quint32>(0xFF0000));
    }
};

VZ_TEST_MAIN(TstGeralRelatorios)
#include "tst_geralRelatorios.moc"

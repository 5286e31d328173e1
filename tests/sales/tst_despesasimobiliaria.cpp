// The real-estate fee export through its window over a real database: which fees are exported, the
// save dialog and what cancelling it leaves, and the workbook read back from its zip (cell types,
// texts, formulas with their stored results, formats, fills, paper).

#include "DialogosArquivo.h"
#include "Fixtures.h"
#include "ModalTeste.h"
#include "PlanilhaExcel.h"
#include "XlsxLido.h"
#include "ufrmImpDespesasImobiliaria.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const char *const Corporativo = R"(
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA CAIXA'), (2, 'BRUNO BALCAO');
)";

// Type 2 is sold through the agency. Invoices 1 and 2 are the fees of April (2 is due first);
// 3 to 9 are left out: no fee (0 and NULL), deleted, another contract type, paid the day after and
// the day before the period, received by someone missing from the people table.
const char *const Programa = R"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua das Acácias');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (1, '7', 1), (2, '8', 1), (3, '9', 1);
INSERT INTO TipoContrato (idTipoContrato, nmTipoContrato) VALUES (1, 'DIRETA'), (2, 'IMOBILIÁRIA');
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro, idTipoContrato)
VALUES (20, '=2+3 CLIENTE', '2024-12-20', 1, 10, 100, '2025-01-10', 1, 2),
       (67, ' MARIA DA SILVA ', '2024-12-20', 2, 10, 100, '2025-01-10', 1, 2),
       (21, 'DIRETO', '2024-12-20', 3, 10, 100, '2025-01-10', 1, 1);
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento,
                    vlPago, dtPago, idUsuarioBaixa, idFilialBaixa, vlDespesas, flDeletado)
VALUES (1, 67, 2, '03/2025', ' 1/10 ', 100, '2025-03-10', 130.1, '2025-04-30 23:59:59', 1, 1, 15.45, 0),
       (2, 20, 2, '02/2025', '2/10', 150, '2025-02-10', 200, '2025-04-01 00:00:00', 2, 1, 20.05, 0),
       (3, 67, 2, '04/2025', '3/10', 100, '2025-04-10', 100, '2025-04-10 10:00:00', 1, 1, 0, 0),
       (4, 67, 2, '05/2025', '4/10', 100, '2025-01-10', 100, '2025-04-10 10:00:00', 1, 1, NULL, 0),
       (5, 67, 2, '06/2025', '5/10', 100, '2025-01-10', 120, '2025-04-10 10:00:00', 1, 1, 10, 1),
       (6, 21, 2, '01/2025', '1/10', 100, '2025-01-10', 120, '2025-04-10 10:00:00', 1, 1, 10, 0),
       (7, 67, 2, '07/2025', '6/10', 100, '2025-01-10', 120, '2025-05-01 00:00:00', 1, 1, 10, 0),
       (8, 67, 2, '08/2025', '7/10', 100, '2025-01-10', 120, '2025-03-31 23:59:59', 1, 1, 10, 0),
       (9, 67, 2, '09/2025', '8/10', 100, '2025-01-10', 120, '2025-04-10 10:00:00', 99, 1, 10, 0);
)";

class TUrlsRecusa : public TUrlsTeste {
public:
    bool abreArquivo(const QString &caminho) override {
        arquivos << caminho;
        return false;
    }
};

} // namespace

class TstDespesasImobiliaria : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    TfrmImpDespesasImobiliaria *frm = nullptr;
    QStringList sugestoes; // what the save dialog was offered
    QString resposta;      // what the user picks there (empty: cancel)

    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    QString pasta() const { return amb->raiz() + "/saida"; }

    void gera(const QString &ini, const QString &fim) {
        frm->dtIni->setText(ini);
        frm->dtFim->setText(fim);
        frm->btnGerar->click();
    }
    static QString valor(const TXlsxLido &x, const QString &ref) {
        return x.celula(ref).firstChildElement("v").text();
    }
    static QString formula(const TXlsxLido &x, const QString &ref) {
        return x.celula(ref).firstChildElement("f").text();
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        amb->script("dbCorporativo", Corporativo);
        amb->script("dbVarzelonte", Programa);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.dtServidor = QDateTime(QDate(2025, 4, 17), QTime(8, 0));
        QDir().mkpath(pasta());
        sugestoes.clear();
        resposta = pasta() + "/honorarios.xlsx";
        frm = new TfrmImpDespesasImobiliaria;
        // Answers the window's own dialog as a user typing `resposta` would: the dialog decides the name.
        frm->escolheArquivo = [this](QFileDialog &d) {
            sugestoes << d.selectedFiles().value(0);
            if (resposta.isEmpty())
                return QString();
            d.selectFile(resposta);
            return d.selectedFiles().value(0);
        };
        frm->show();
        QApplication::setActiveWindow(frm);
    }
    void cleanup() {
        delete frm;
        frm = nullptr;
        amb.reset();
    }

    void datasIniciaisDoLogin() {
        QCOMPARE(frm->windowTitle(), QString("Honorários Imobiliária"));
        QCOMPARE(frm->dtIni->text(), QString("01/04/2025"));
        QCOMPARE(frm->dtFim->text(), QString("17/04/2025"));
    }

    void datasInvalidas_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        QTest::newRow("inicial vazia") << ""
                                       << "30/04/2025"
                                       << "Digite a data inicial!"
                                       << "dtIni";
        QTest::newRow("final inexistente") << "01/04/2025"
                                           << "31/04/2025"
                                           << "Digite a data final!"
                                           << "dtFim";
    }
    void datasInvalidas() {
        QFETCH(QString, ini);
        QFETCH(QString, fim);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        gera(ini, fim);
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);
        QVERIFY(sugestoes.isEmpty());
    }

    void semDadosNadaGravado() {
        gera("01/06/2025", "30/06/2025");
        QCOMPARE(msgs().ultimo(), QString("Ná Há dados para Gerar!"));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Informacao);
        QVERIFY(sugestoes.isEmpty());
        QVERIFY(QDir(pasta()).isEmpty());
        QVERIFY(amb->fakes.urls->arquivos.isEmpty());
    }

    void cancelarNaoGrava() {
        resposta.clear();
        gera("01/04/2025", "30/04/2025");
        QCOMPARE(sugestoes.size(), 1);
        QVERIFY(sugestoes.at(0).endsWith("/Honorarios_01-04-2025_30-04-2025.xlsx"));
        QVERIFY(QDir(pasta()).isEmpty());
        QVERIFY(amb->fakes.urls->arquivos.isEmpty());
        QVERIFY(msgs().registros.isEmpty());
    }

    // The proposal and the save dialog start in the user's documents folder, else the home folder:
    // never the program's folder, with or without ~/Documents.
    void pastaProposta_data() {
        QTest::addColumn<QString>("criada"); // folder made under the home folder; empty: none
        QTest::addColumn<QString>("esperada");
        QTest::newRow("sem pasta de documentos") << ""
                                                 << "";
        QTest::newRow("Documents") << "Documents"
                                   << "Documents";
        QTest::newRow("Documentos") << "Documentos"
                                    << "Documentos";
    }
    void pastaProposta() {
        QFETCH(QString, criada);
        QFETCH(QString, esperada);
        QTemporaryDir casa;
        const QByteArray casaAntes = qgetenv("HOME");
        const auto volta = qScopeGuard([&] { qputenv("HOME", casaAntes); });
        qputenv("HOME", QFile::encodeName(casa.path()));
        if (!criada.isEmpty())
            QVERIFY(QDir(casa.path()).mkpath(criada));
        const QString pastaEsperada = esperada.isEmpty() ? casa.path() : casa.path() + "/" + esperada;
        frm->dtIni->setText("01/04/2025");
        frm->dtFim->setText("30/04/2025");
        QCOMPARE(frm->ArquivoSugerido(), pastaEsperada + "/Honorarios_01-04-2025_30-04-2025.xlsx");
        const auto d = frm->DialogoSalvar();
        QCOMPARE(QDir(d->directory()).absolutePath(), QDir(pastaEsperada).absolutePath());
        QVERIFY(!d->directory().absolutePath().startsWith(QCoreApplication::applicationDirPath()));
    }

    // The period's fees by due date, everything else left out, written and read back as a viewer would.
    void planilhaCompleta() {
        gera("01/04/2025", "30/04/2025");
        QVERIFY(msgs().registros.isEmpty());
        QCOMPARE(amb->fakes.urls->arquivos, QStringList({resposta}));
        // Only the workbook: the temporary name is gone.
        QCOMPARE(QDir(pasta()).entryList(QDir::Files | QDir::Hidden), QStringList({"honorarios.xlsx"}));

        const TXlsxLido x(resposta);
        QVERIFY(membroZip(resposta, "xl/workbook.xml").contains("name=\"Despesas\""));
        QVERIFY(membroZip(resposta, "xl/worksheets/sheet1.xml").contains("paperSize=\"9\""));
        QCOMPARE(x.texto("A1"), QString("Relatório de Comissão"));
        QCOMPARE(x.estilo("A1").tamanho, 14.0);
        QVERIFY(x.estilo("A1").negrito);
        QCOMPARE(x.texto("A2"), QString("Período: 01/04/2025 Até 30/04/2025"));
        QCOMPARE(x.estilo("A2").tamanho, 8.0);
        QVERIFY(x.celula("A3").isNull() && x.celula("A4").isNull());
        QCOMPARE(x.texto("A5"), QString(" Detalhamento"));
        QCOMPARE(x.celula("I5").attribute("t"), QString("s")); // a single blank, as text
        QVERIFY(membroZip(resposta, "xl/sharedStrings.xml").contains("<t xml:space=\"preserve\"> </t>"));
        QCOMPARE(x.estilo("A5").fundo, "FF" + Geral->CorSistema.name().mid(1).toUpper());
        QCOMPARE(x.estilo("A5").corFonte, QString("FFFFFFFF"));
        QStringList titulos;
        for (const char *c : {"A6", "B6", "C6", "D6", "E6", "F6", "G6", "H6", "I6"})
            titulos << x.texto(c);
        QCOMPARE(titulos, QStringList({"Contrato", "Cliente", "Referência", "Parcela", "Vencimento",
                                       "vl. Pago", "Pagamento", "Honorários", "Usuário"}));

        // Row 7: invoice 2 (due first), row 8: invoice 1.
        QCOMPARE(x.celula("A7").attribute("t"), QString("s"));
        QCOMPARE(x.texto("A7"), QString("20"));
        QCOMPARE(x.estilo("A7").formato, QString("@"));
        QCOMPARE(x.texto("B7"), QString("=2+3 CLIENTE")); // a name stays text
        QVERIFY(x.celula("B7").firstChildElement("f").isNull());
        QCOMPARE(x.texto("C7"), QString("02/2025"));
        QCOMPARE(x.texto("E7"), QString("10/02/2025"));
        QCOMPARE(x.estilo("E7").formato, QString("@"));
        QVERIFY(x.celula("F7").attribute("t").isEmpty());
        QCOMPARE(valor(x, "F7"), QString("200"));
        QCOMPARE(x.estilo("F7").formato, FormatoExcel::Moeda);
        QCOMPARE(x.texto("G7"), QString("01/04/2025"));
        QCOMPARE(valor(x, "H7"), QString("20.05"));
        QCOMPARE(x.texto("I7"), QString("BRUNO BALCAO"));
        QCOMPARE(x.texto("A8"), QString("67"));
        QCOMPARE(x.texto("B8"), QString("MARIA DA SILVA"));
        QCOMPARE(x.texto("D8"), QString("1/10"));
        QCOMPARE(x.texto("G8"), QString("30/04/2025"));
        QCOMPARE(valor(x, "H8"), QString("15.45"));
        QCOMPARE(x.estilo("A7").fundo, QString("FFFFFFFF"));
        QCOMPARE(x.estilo("A8").fundo, QString("FFD7D9DB"));
        QCOMPARE(x.estilo("B8").fonte, QString("Tahoma"));
        QCOMPARE(x.estilo("B8").tamanho, 9.0);

        QCOMPARE(x.texto("A9"), QString("TOTAIS"));
        QCOMPARE(formula(x, "H9"), QString("COUNT(H7:H8)"));
        QCOMPARE(valor(x, "H9"), QString("2"));
        QCOMPARE(formula(x, "I9"), QString("SUM(H7:H8)"));
        QCOMPARE(valor(x, "I9"), QString("35.5"));
        QCOMPARE(x.estilo("I9").formato, FormatoExcel::Moeda);
        QVERIFY(x.estilo("I9").negrito);
        QVERIFY(x.celula("A10").isNull());
        QVERIFY(x.largura(2) > QString("MARIA DA SILVA").size() * 9.0 / 11); // the longest name fits
    }

    // One fee (paid in the last second of the end day): data row 7, totals row 8 over H7:H7.
    void umaLinha() {
        gera("30/04/2025", "30/04/2025");
        const TXlsxLido x(resposta);
        QCOMPARE(x.texto("A7"), QString("67"));
        QCOMPARE(x.texto("A8"), QString("TOTAIS"));
        QCOMPARE(formula(x, "H8"), QString("COUNT(H7:H7)"));
        QCOMPARE(valor(x, "H8"), QString("1"));
        QCOMPARE(formula(x, "I8"), QString("SUM(H7:H7)"));
        QCOMPARE(valor(x, "I8"), QString("15.45"));
    }

    // The real save dialog: a name typed without ".xlsx" gets it before the dialog asks whether to
    // replace the file, so the question is about the file written, and "No" leaves it as it was.
    void dialogoPerguntaSobreOArquivoGravado_data() {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<int>("botao"); // the answer to the replace question; 0: none expected
        QTest::addColumn<QString>("gravado");
        QTest::newRow("sem extensão, não substitui") << "honorarios" << int(QMessageBox::No) << QString();
        QTest::newRow("sem extensão, substitui")
            << "honorarios" << int(QMessageBox::Yes) << "honorarios.xlsx";
        QTest::newRow("com extensão, substitui")
            << "honorarios.xlsx" << int(QMessageBox::Yes) << "honorarios.xlsx";
        QTest::newRow("arquivo novo") << "novo" << 0 << "novo.xlsx";
    }
    void dialogoPerguntaSobreOArquivoGravado() {
        QFETCH(QString, digitado);
        QFETCH(int, botao);
        QFETCH(QString, gravado);
        QFile antigo(resposta);
        QVERIFY(antigo.open(QIODevice::WriteOnly));
        antigo.write("conteúdo antigo");
        antigo.close();
        frm->escolheArquivo = &TDialogosArquivoQt::executa;
        QString pergunta, proposto;
        naProximaModal([&](QWidget *w) {
            auto *d = qobject_cast<QFileDialog *>(w);
            QVERIFY(d);
            proposto = d->selectedFiles().value(0);
            auto *nome = d->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(nome);
            nome->setText(pasta() + "/" + digitado);
            // The replace question opens inside the click, as a modal box of its own.
            QTimer espera;
            espera.setInterval(5);
            connect(&espera, &QTimer::timeout, this, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    espera.stop();
                    pergunta = box->text();
                    box->button(QMessageBox::StandardButton(botao))->click();
                }
            });
            espera.start();
            auto *botoes = d->findChild<QDialogButtonBox *>("buttonBox");
            QVERIFY(botoes && botoes->button(QDialogButtonBox::Save));
            botoes->button(QDialogButtonBox::Save)->click();
            espera.stop();
            if (d->isVisible()) // "No" keeps the dialog open; the user then cancels it
                d->reject();
        });
        gera("01/04/2025", "30/04/2025");
        QVERIFY(proposto.endsWith("/Honorarios_01-04-2025_30-04-2025.xlsx"));
        QCOMPARE(pergunta.isEmpty(), botao == 0);
        if (botao)
            QVERIFY2(pergunta.contains("honorarios.xlsx"), qPrintable(pergunta));
        QStringList esperados{"honorarios.xlsx"};
        if (!gravado.isEmpty() && !esperados.contains(gravado))
            esperados << gravado;
        esperados.sort();
        QCOMPARE(QDir(pasta()).entryList(QDir::Files | QDir::Hidden), esperados);
        if (gravado.isEmpty()) {
            QFile f(resposta);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("conteúdo antigo"));
            QVERIFY(amb->fakes.urls->arquivos.isEmpty());
            return;
        }
        QCOMPARE(amb->fakes.urls->arquivos, QStringList({pasta() + "/" + gravado}));
        QCOMPARE(TXlsxLido(pasta() + "/" + gravado).texto("A9"), QString("TOTAIS"));
    }

    // Without a program for workbooks the user is told where the file is.
    void semProgramaParaAbrir() {
        auto recusa = std::make_shared<TUrlsRecusa>();
        Geral->Servicos().so.urls = recusa;
        gera("01/04/2025", "30/04/2025");
        QCOMPARE(recusa->arquivos, QStringList({resposta}));
        QVERIFY(msgs().ultimo().contains(resposta));
        QVERIFY(QFile::exists(resposta));
    }

    // A folder that cannot be written: an error, and nothing left behind.
    void pastaSemPermissao() {
        resposta = amb->raiz() + "/nao-existe/honorarios.xlsx";
        QVERIFY_THROWS_EXCEPTION(Exception, frm->btnGerarClick());
        QVERIFY(!QFile::exists(resposta));
        QVERIFY(amb->fakes.urls->arquivos.isEmpty());
    }
};

VZ_TEST_MAIN(TstDespesasImobiliaria)
#include "tst_despesasimobiliaria.moc"

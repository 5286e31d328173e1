// Contract cancellation through the real contract window over the demo database: the question
// names the contract on the data page, the state is read again from the database, the lot goes
// back on sale, the window sees the cancelled contract at once; the refund rule; the purchase
// contract and the cancellation agreement rendered to PDF and read back with pdftotext.

#include "Baixas.h"
#include "Consulta.h"
#include "Extenso.h"
#include "Faturas.h"
#include "Fixtures.h"
#include "ImpressaoContrato.h"
#include "ModalTeste.h"
#include "Procedimento.h"
#include "Razao.h"
#include "Relatorio.h"
#include "TextoPdf.h"
#include "ufrmCadContrato.h"
#include "ufrmMensagens.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// The documents go to a PDF instead of the preview; `falha` makes the preview fail.
class TDialogosPDF : public TDialogosRelatorio {
public:
    explicit TDialogosPDF(QString arquivo) : m_arquivo(std::move(arquivo)) {}
    void mostraPreview(TRelatorio &relatorio, QWidget *) override {
        if (falha)
            throw Exception(u"Impressora indisponível"_s);
        relatorio.exportaPDF(m_arquivo);
        ++mostrados;
    }
    int mostrados = 0;
    bool falha = false;

private:
    QString m_arquivo;
};

// Blanks and line breaks of the PDF's layout made single spaces, so sentences can be searched.
QString corrido(const QString &texto) {
    return texto.simplified();
}

} // namespace

class TstDistrato : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    QVariant volte(const QString &sql) { return amb->primeiroValor(sql); }

    std::unique_ptr<TfrmCadContrato> janela() {
        auto f = std::make_unique<TfrmCadContrato>();
        f->show();
        ativa(f.get());
        return f;
    }
    // Finds the contract by number and opens it on the data page.
    void abre(TfrmCadContrato &f, int id) {
        f.cmbLocalizaPor->setCurrentIndex(0);
        f.EdtTextoLocaliza->setText(QString::number(id));
        f.btnLocalizaClick();
        QCOMPARE(f.QRY.RecordCount(), 1);
        naModal([](QWidget *m) {
            if (auto *b = formDe<TfrmMensagens>(m))
                b->setModalResult(ModalResult::mrCancel);
        });
        f.dbgDblClick();
        QCoreApplication::processEvents();
        QCOMPARE(f.ChaveID(), id);
    }
    std::shared_ptr<TDialogosPDF> pdfs(TfrmCadContrato &f, const QString &nome) {
        auto d = std::make_shared<TDialogosPDF>(amb->raiz() + "/" + nome);
        f.setDialogosRelatorio(d);
        return d;
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>(true);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 2;
        g.Copyright = "© Varzelonte Empreendimentos";
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    }
    // Another workstation's cancellation, written directly: the contract and its lot free again.
    void cancelaPorFora(int contrato) {
        amb->script("dbVarzelonte",
                    QString("UPDATE lote SET flVendido = 0 WHERE idLote = (SELECT idLote FROM contrato WHERE "
                            "idContrato = %1); UPDATE contrato SET flCancelado = 1 WHERE idContrato = %1")
                        .arg(contrato));
    }

    void cleanup() {
        if (amb && DM && !QTest::currentTestFailed())
            VZ_VERIFICA_RAZAO(DM->ADOConnectionVarzelonte);
        amb.reset();
    }

    // Half of what was paid once 13 or more invoices were paid, in cents, and the same value in words.
    void restituicao_data() {
        QTest::addColumn<int>("pagas");
        QTest::addColumn<bool>("iptu");
        QTest::addColumn<bool>("excluida");
        QTest::addColumn<QString>("ultima");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("extenso");
        QTest::newRow("12 pagas") << 12 << false << false << "100"
                                  << "R$ 0,00"
                                  << "zero";
        QTest::newRow("13 pagas") << 13 << false << false << "100"
                                  << "R$ 650,00"
                                  << "seiscentos e cinquenta reais";
        QTest::newRow("IPTU conta") << 12 << true << false << "100"
                                    << "R$ 650,00"
                                    << "seiscentos e cinquenta reais";
        QTest::newRow("excluída não conta") << 12 << false << true << "100"
                                            << "R$ 0,00"
                                            << "zero";
        QTest::newRow("meio centavo arredonda para cima") << 13 << false << false << "100.01"
                                                          << "R$ 650,01"
                                                          << "seiscentos e cinquenta reais e um centavo";
    }
    void restituicao() {
        QFETCH(int, pagas);
        QFETCH(bool, iptu);
        QFETCH(bool, excluida);
        QFETCH(QString, ultima);
        QFETCH(QString, valor);
        QFETCH(QString, extenso);
        // Contract 3 has no invoice in the demo data; an open one never counts.
        QString sql;
        for (int i = 1; i <= pagas; ++i)
            sql +=
                QString("INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
                        "dtVencimento, vlPago, dtPago) VALUES (3, 2, 'P%1', '%1/60', %2, '2026-01-20', %2, "
                        "'2026-01-19 10:00:00');")
                    .arg(i)
                    .arg(i == pagas ? ultima : "100");
        if (iptu)
            sql += "INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
                   "dtVencimento, "
                   "vlPago, dtPago) VALUES (3, 3, '2026', '1/1', 100, '2026-03-20', 100, '2026-03-01 "
                   "10:00:00');";
        if (excluida)
            sql += "INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
                   "dtVencimento, "
                   "vlPago, dtPago, flDeletado) VALUES (3, 2, 'X', '99/60', 100, '2026-01-20', 100, "
                   "'2026-01-19 10:00:00', 1);";
        sql +=
            "INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento) "
            "VALUES (3, 2, 'A', '60/60', 100, '2030-01-20');";
        amb->script("dbVarzelonte", sql);

        ImpressaoContrato::TDadosContrato dados(&amb->dm().ADOConnectionVarzelonte);
        dados.monta(3, true);
        QCOMPARE(dados.valor("vlRestituir").toString(), valor);
        QCOMPARE(dados.valor("vlRestituirExt").toString(), extenso);
        // The purchase contract carries no refund.
        dados.monta(3, false);
        QVERIFY(!dados.valor("vlRestituir").isValid());
    }

    // The contract of the data page is the one asked about and cancelled, even when the list's
    // cursor was moved to another contract; the lot is free and the window sees it at once.
    void cancelaOContratoDaPaginaDeDados() {
        auto f = janela();
        abre(*f, 50);
        // Back on the list, every contract listed again (F5) and the cursor on another one.
        f->PGC->setCurrentWidget(f->tbsLista);
        QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        bool tratada = false;
        f->dbgKeyDown(&f5, tratada);
        QVERIFY(f->QRY.RecordCount() > 1);
        for (f->QRY.First(); f->QRY.FieldByName("idContrato").AsInteger() != 51; f->QRY.Next())
            QVERIFY(!f->QRY.Eof());
        msgs().registros.clear();
        msgs().responde(Resultado::Sim); // cancel
        msgs().responde(Resultado::OK);
        msgs().responde(Resultado::Nao); // print later
        f->btnCancelarContrato->click();
        QCOMPARE(msgs().registros.at(0).texto,
                 QString("Deseja Realmente Cancelar o Contrato 50 - LUCIO BENEDITO "
                         "FIGUEIREDO?"));
        QCOMPARE(msgs().registros.at(1).texto, QString("Contrato cancelado com sucesso!"));
        QCOMPARE(msgs().registros.at(2).texto, QString("Deseja Imprimir o Distrato do Contrato Agora?"));
        QCOMPARE(
            volte("SELECT flCancelado || '|' || dtCancelado || '|' || idUsuarioCancelamento FROM contrato "
                  "WHERE idContrato = 50")
                .toString(),
            QString("1|2026-03-04 10:00:00|2"));
        QCOMPARE(volte("SELECT flCancelado FROM contrato WHERE idContrato = 51").toInt(), 0);
        QCOMPARE(volte("SELECT flVendido FROM lote WHERE idLote = 6").toInt(), 0);
        // Paid and open invoices stay as they were.
        QCOMPARE(volte("SELECT COUNT(*) FROM fatura WHERE idContrato = 50 AND dtPago IS NOT NULL").toInt(),
                 14);
        QCOMPARE(volte("SELECT COUNT(*) FROM fatura WHERE idContrato = 50 AND flDeletado = 0").toInt(), 24);
        QVERIFY(f->ContratoCancelado());
        QCOMPARE(f->ChaveID(), 50);
        QVERIFY(f->QRY.FieldByName("flCancelado").AsBoolean());

        // Pressed again: the database says cancelled, nothing is asked.
        msgs().registros.clear();
        f->btnCancelarContrato->click();
        QCOMPARE(msgs().registros.size(), 1);
        QCOMPARE(msgs().ultimo(), QString("Operação não permitida. O contrato está cancelado."));
    }

    // The server restarted while the user read the question: the contract is not cancelled, and the
    // user is told so once the connection is back.
    void conexaoPerdidaNaPergunta() {
        auto f = janela();
        abre(*f, 50);
        msgs().registros.clear();
        msgs().responde(Resultado::Sim);
        msgs().enquantoAberta([this] { amb->perdeConexao(amb->dm().ADOConnectionVarzelonte); });
        f->btnCancelarContrato->click();
        QCOMPARE(msgs().registros.size(), 2);
        QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
        QVERIFY(amb->dm().ADOConnectionVarzelonte.Connected());
        QCOMPARE(volte("SELECT flCancelado FROM contrato WHERE idContrato = 50").toInt(), 0);
        QCOMPARE(volte("SELECT flVendido FROM lote WHERE idLote = 6").toInt(), 1);
        QVERIFY(!f->ContratoCancelado());
    }

    void recusaOuDesistencia() {
        auto f = janela();
        // Listed but never opened: no contract on the data page to cancel.
        f->cmbLocalizaPor->setCurrentIndex(0);
        f->EdtTextoLocaliza->setText("51");
        f->btnLocalizaClick();
        f->btnCancelarContrato->click();
        QCOMPARE(msgs().ultimo(), QString("Abra o contrato na aba Dados para cancelá-lo."));
        QCOMPARE(volte("SELECT flCancelado FROM contrato WHERE idContrato = 51").toInt(), 0);
        abre(*f, 51);
        // Cancelled elsewhere after the window read it.
        cancelaPorFora(51);
        msgs().registros.clear();
        f->btnCancelarContrato->click();
        QCOMPARE(msgs().registros.size(), 1);
        QCOMPARE(msgs().ultimo(), QString("Operação não permitida. O contrato está cancelado."));

        abre(*f, 50);
        msgs().registros.clear();
        msgs().responde(Resultado::Nao);
        f->btnCancelarContrato->click();
        QCOMPARE(msgs().registros.size(), 1);
        QCOMPARE(volte("SELECT flCancelado FROM contrato WHERE idContrato = 50").toInt(), 0);
        QCOMPARE(volte("SELECT flVendido FROM lote WHERE idLote = 6").toInt(), 1);
    }

    // A search that finds nothing leaves no current record: the contract shown before is not
    // offered for cancellation.
    void buscaSemResultadoNaoCancela() {
        auto f = janela();
        abre(*f, 50);
        f->cmbLocalizaPor->setCurrentIndex(0);
        f->EdtTextoLocaliza->setText("99999");
        f->btnLocalizaClick();
        QVERIFY(f->QRY.Active() && f->QRY.IsEmpty());
        msgs().registros.clear();
        msgs().responde(Resultado::Sim);
        f->btnCancelarContrato->click();
        QVERIFY(msgs().registros.isEmpty());
        QCOMPARE(volte("SELECT flCancelado FROM contrato WHERE idContrato = 50").toInt(), 0);
    }

    void procedimentoRecusa() {
        TProcedimento sp(&amb->dm().ADOConnectionVarzelonte, "SPUcontrato_Distrato;1");
        sp.set("@idUsuario", 1);
        for (int id : {4, 999}) { // already cancelled; missing
            sp.set("@idContrato", id);
            QVERIFY_THROWS_EXCEPTION(EOleException, sp.ExecProc());
        }
        QCOMPARE(DadosSQL::dataHora(volte("SELECT dtCancelado FROM contrato WHERE idContrato = 4")),
                 QDateTime(QDate(2025, 5, 15), QTime(0, 0)));
    }

    // The freed lot is offered to a new contract and accepted by the insert procedure; a cancelled
    // contract gets no new invoices and its open ones cannot be settled.
    void loteLivreEContratoFechado() {
        auto f = janela();
        abre(*f, 50);
        msgs().responde(Resultado::Sim);
        msgs().responde(Resultado::OK);
        msgs().responde(Resultado::Nao);
        f->btnCancelarContrato->click();
        f->tbtIncluiClick();
        escolhe(f->cbQuadra, 2);
        QVERIFY(textos(f->cbLote).contains(QString("13 - 300,00m²")));
        f->tbtCancelaClick();

        TConexaoBD &con = amb->dm().ADOConnectionVarzelonte;
        Baixas::TGravaBaixa baixa(&con);
        Baixas::TLinhaBaixa linha;
        linha.idFatura = 5020;
        linha.valor = Dinheiro::centavos(45000);
        con.BeginTrans();
        try {
            baixa.grava({linha}, std::nullopt, {QDate(2026, 3, 4), 1, 1}, 1);
            QFAIL("a settlement of a cancelled contract was accepted");
        } catch (const EOleException &e) {
            QVERIFY2(e.Message().contains("O contrato está cancelado"), qPrintable(e.Message()));
        }
        con.RollbackTrans();
        QVERIFY(volte("SELECT dtPago FROM fatura WHERE idFatura = 5020").isNull());

        cancelaPorFora(3);
        TFaturamento faturamento(con);
        QVERIFY_THROWS_EXCEPTION(ERecusaFatura, faturamento.GeraFaturas(3));
        QCOMPARE(volte("SELECT COUNT(*) FROM fatura WHERE idContrato = 3").toInt(), 0);

        TProcedimento spi(&con, "SPIcontrato;1");
        const char *const textos[] = {"@nmCliente", "@cdCPF", "@cdRG"};
        for (const char *t : textos)
            spi.set(t, "NOVO");
        spi.set("@idLote", 6);
        spi.set("@dtCadastro", QDate(2026, 3, 4));
        spi.set("@qtdParcelas", 10);
        spi.set("@vlParcela", 100);
        spi.set("@vlEntrada", 0);
        spi.set("@dtPrimeiroVencimento", QDate(2026, 4, 4));
        spi.set("@idLogradouro", 7);
        spi.ExecProc();
        QVERIFY(spi.get("@Retorno").toInt() != -1);
        QCOMPARE(volte("SELECT flVendido FROM lote WHERE idLote = 6").toInt(), 1);
    }

    // "Imprimir Distrato" right after cancelling prints the agreement with the stored date and
    // the refund; a print failure then says printing failed, and the contract stays cancelled.
    void distratoLogoAposCancelar() {
        auto f = janela();
        auto pdf = pdfs(*f, "distrato.pdf");
        abre(*f, 50);
        msgs().responde(Resultado::Sim);
        msgs().responde(Resultado::OK);
        msgs().responde(Resultado::Sim);
        f->btnCancelarContrato->click();
        QCOMPARE(pdf->mostrados, 1);
        QVERIFY(!msgs().ultimo().startsWith("Erro"));

        // Reprinted a year later: the agreement keeps its date.
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2027, 3, 4), QTime(9, 0)));
        f->ImprimirDistrato->trigger();
        QCOMPARE(pdf->mostrados, 2);
        const QStringList paginas = textoPdf(amb->raiz() + "/distrato.pdf");
        QCOMPARE(paginas.size(), 2);
        const QString acordo = corrido(paginas.at(0));
        for (const char *t :
             {"DISTRATO DE COMPROMISSO DE COMPRA E VENDA", "Contrato Cancelado", "LUCIO BENEDITO FIGUEIREDO",
              "714.287.938-60", "Lote 13 da Quadra B", "R$ 3.150,00 (três mil, cento e cinquenta reais)",
              "4 de março de 2026", "R$ 10.800,00", "© Varzelonte Empreendimentos"})
            QVERIFY2(acordo.contains(QString::fromUtf8(t)), t);
        QVERIFY(!acordo.contains("2027"));
        const QString recibo = corrido(paginas.at(1));
        for (const char *t :
             {"RECIBO", "R$ 3.150,00 (três mil, cento e cinquenta reais)", "CPF 714.287.938-60"})
            QVERIFY2(recibo.contains(QString::fromUtf8(t)), t);

        pdf->falha = true;
        msgs().registros.clear();
        abre(*f, 51);
        msgs().responde(Resultado::Sim);
        msgs().responde(Resultado::OK);
        msgs().responde(Resultado::Sim);
        f->btnCancelarContrato->click();
        QCOMPARE(msgs().ultimo(), QString("Erro ao imprimir distrato!"));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        for (const auto &r : msgs().registros)
            QVERIFY(!r.texto.contains("Erro ao Cancelar"));
        QCOMPARE(volte("SELECT flCancelado FROM contrato WHERE idContrato = 51").toInt(), 1);
    }

    // Both buyers of the contract are parties to its cancellation: named with their CPF in the
    // agreement, and each signs it and the refund's receipt.
    void distratoComOsDoisCompradores() {
        auto f = janela();
        auto pdf = pdfs(*f, "distrato2.pdf");
        abre(*f, 2);
        msgs().responde(Resultado::Sim);
        msgs().responde(Resultado::OK);
        msgs().responde(Resultado::Sim);
        f->btnCancelarContrato->click();
        QCOMPARE(pdf->mostrados, 1);
        const QStringList paginas = textoPdf(amb->raiz() + "/distrato2.pdf");
        QCOMPARE(paginas.size(), 2);
        const QString acordo = corrido(paginas.at(0));
        for (const char *t :
             {"MARIA APARECIDA SOUZA", "111.444.777-35", "e JOSÉ CARLOS SOUZA",
              "inscrito(a) no CPF sob o nº 390.533.447-05", "MARIA APARECIDA SOUZA - CPF 111.444.777-35",
              "JOSÉ CARLOS SOUZA - CPF 390.533.447-05"})
            QVERIFY2(acordo.contains(QString::fromUtf8(t)), qPrintable(acordo));
        const QString recibo = corrido(paginas.at(1));
        for (const char *t : {"CPF 111.444.777-35", "JOSÉ CARLOS SOUZA", "CPF 390.533.447-05"})
            QVERIFY2(recibo.contains(QString::fromUtf8(t)), qPrintable(recibo));
    }

    void contratoEmPDF() {
        auto f = janela();
        auto pdf = pdfs(*f, "contrato.pdf");
        abre(*f, 2);
        f->ImprimirContrato->trigger();
        QCOMPARE(pdf->mostrados, 1);
        const QStringList paginas = textoPdf(amb->raiz() + "/contrato.pdf");
        QVERIFY(!paginas.isEmpty());
        const QString texto = corrido(paginas.join(" "));
        for (const char *t :
             {"COMPROMISSO DE COMPRA E VENDA DE LOTE", "MARIA APARECIDA SOUZA", "111.444.777-35",
              "JOSÉ CARLOS SOUZA", "390.533.447-05", "Lote 12 da Quadra B", "matrícula nº 45.212",
              // Both CEPs as the forms show them: the buyer's and the lot's.
              "CEP 13201-010", "CEP 13224-110",
              "R$ 40.368,00 (quarenta mil, trezentos e sessenta e oito reais)",
              "96 parcelas mensais e sucessivas de R$ 420,50 (quatrocentos e vinte reais e cinquenta "
              "centavos)",
              "dia 5 de cada mês", "5 de março de 2025", "CLÁUSULA SÉTIMA", "Testemunha 1"})
            QVERIFY2(texto.contains(QString::fromUtf8(t)), t);
        QVERIFY(texto.contains(QString("Página 1 de %1").arg(paginas.size())));
        // Without a down payment its paragraph is left out; with one, it is stated in figures and words.
        QVERIFY(!texto.contains("a título de entrada"));
        abre(*f, 1);
        f->ImprimirContrato->trigger();
        const QString comEntrada = corrido(textoPdf(amb->raiz() + "/contrato.pdf").join(" "));
        QVERIFY2(comEntrada.contains(
                     "a título de entrada, R$ 1.000,00 (um mil reais), em 2 parcela(s), a primeira "
                     "com vencimento em 10/03/2025"),
                 qPrintable(comEntrada));
    }

    // A clause split by the page break is read once: the line before the break is not also kept,
    // hidden, at the top of the next page (nor the next page's first line at the foot of this one).
    void contratoSemLinhaRepetidaNaQuebra() {
        auto f = janela();
        pdfs(*f, "contrato.pdf");
        abre(*f, 2);
        f->ImprimirContrato->trigger();
        const QStringList paginas = textoPdf(amb->raiz() + "/contrato.pdf");
        QVERIFY(paginas.size() >= 2);
        const auto corpo = [](const QString &pagina) {
            QStringList linhas;
            for (const QString &l : pagina.split(QLatin1Char('\n')))
                if (!l.trimmed().isEmpty() && !l.contains(u"Página "_s))
                    linhas << l.simplified();
            return linhas;
        };
        for (int i = 0; i + 1 < paginas.size(); ++i) {
            const QStringList esta = corpo(paginas[i]);
            const QStringList proxima = corpo(paginas[i + 1]);
            QVERIFY(!esta.isEmpty() && !proxima.isEmpty());
            QVERIFY2(!proxima.contains(esta.last()), qPrintable(esta.last()));
            QVERIFY2(!esta.contains(proxima.first()), qPrintable(proxima.first()));
        }
    }

    void impressaoRecusada() {
        auto f = janela();
        auto pdf = pdfs(*f, "nada.pdf");
        // An empty list: nothing happens.
        f->EdtTextoLocaliza->setText("ninguém");
        f->cmbLocalizaPor->setCurrentIndex(1);
        f->btnLocalizaClick();
        QVERIFY(!f->TemRegistros());
        msgs().registros.clear();
        f->ImprimirContrato->trigger();
        f->ImprimirDistrato->trigger();
        QVERIFY(msgs().registros.isEmpty());

        abre(*f, 4);
        f->ImprimirContrato->trigger();
        QCOMPARE(msgs().ultimo(), QString("Operação não permitida. O contrato está cancelado."));
        abre(*f, 1);
        f->ImprimirDistrato->trigger();
        QCOMPARE(msgs().ultimo(), QString("Operação não permitida. O contrato está Ativo."));
        QCOMPARE(pdf->mostrados, 0);
    }
};

VZ_TEST_MAIN(TstDistrato)
#include "tst_distrato.moc"

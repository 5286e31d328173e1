// The company's server restarted in the middle of a session: the next query meets the lost
// connection, the reconnection window tries until the server is back, and the query is opened
// again on the new connection; a settlement pressed after the restart is not written, and the user
// is told so and repeats it. The server is a PostgreSQL cluster of this test's own, stopped and
// started for real (the run's shared cluster serves the other programs meanwhile).

#include "ApoioLogin.h"
#include "Fixtures.h"
#include "ModalTeste.h"

#include "ClickableLabel.h"
#include "FloatEdt.h"
#include "Local.h"
#include "ufrmBaixaDocumentoVarzelonte.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmBoasVindas.h"
#include "ufrmErro.h"
#include "ufrmLogin.h"
#include "ufrmPrincipal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

using namespace ApoioLogin;
using namespace Qt::StringLiterals;

class TstReinicio : public QObject {
    Q_OBJECT

    QString m_pasta;
    std::unique_ptr<TAmbienteTeste> amb;

    // scripts/pg-teste <acao> on this test's cluster.
    bool servidor(const QString &acao) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(qEnvironmentVariable("VZ_SOURCE_DIR") + u"/scripts/pg-teste"_s, {acao, m_pasta});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariable("VZ_SERVIDOR_TESTE") != "postgresql"_L1)
            QSKIP("O servidor embutido não reinicia: a falta da pasta é provada em tst_fundacao.");
        // Short: the server's socket lives in this folder.
        m_pasta = u"/tmp/vz-pgr-%1"_s.arg(QCoreApplication::applicationPid());
        QVERIFY(servidor(u"inicia"_s));
        qputenv("VZ_PG_TESTE", m_pasta.toUtf8());
        amb = std::make_unique<TAmbienteTeste>(true);
    }
    void cleanupTestCase() {
        amb.reset();
        if (!m_pasta.isEmpty())
            servidor(u"para"_s);
    }

    void reinicioNoMeioDaSessao() {
        TGeral &g = amb->criaGeral();
        g.DataBase = u"dbCorporativo"_s; // the login entry's database
        QString erro;
        QVERIFY(g.ConectaBD(erro));
        g.Logado = true;
        g.MetodosAposLogin(); // now on dbVarzelonte
        const QString contagem = u"SELECT COUNT(*) AS n FROM contrato"_s;
        const int contratos = g.Volte(contagem, u"n"_s).toInt();
        QVERIFY(contratos > 0);

        QVERIFY(servidor(u"desliga"_s));
        int tentativas = 0;
        bool religou = false;
        bool janela = false;
        naProximaModal([&](QWidget *w) {
            auto *e = w->findChild<TfrmErro *>();
            janela = e != nullptr;
            if (!e)
                return;
            e->setIntervalo(10);
            // Back after some attempts have failed.
            QTimer::singleShot(50, w, [&, e] {
                tentativas = e->tentativas();
                religou = servidor(u"liga"_s);
            });
        });
        QCOMPARE(g.Volte(contagem, u"n"_s).toInt(), contratos);
        QVERIFY(janela);
        QVERIFY(religou);
        QVERIFY(tentativas >= 1);
        // The work goes on: the session writes on its new connection.
        TConexaoBD &c = amb->dm().ADOConnectionVarzelonte;
        QVERIFY(c.Connected());
        QCOMPARE(c.Database(), u"dbVarzelonte"_s);
        c.Executar(u"INSERT INTO quadra (cdQuadra) VALUES ('R')"_s);
        QCOMPARE(g.Volte(u"SELECT COUNT(*) AS n FROM quadra WHERE cdQuadra = 'R'"_s, u"n"_s).toInt(), 1);
    }

    // The server restarted while the login window was open: "Entrar" reads again on the new
    // connections by itself, with no message of an unfinished operation, and the release notes of the
    // running version, read after it, are there.
    void reinicioComLoginAberto() {
        limpaConfigIni();
        TIniFile(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 u"/Corporativo/Varzelonte/Config.ini"_s)
            .WriteString(u"Varzelonte"_s, u"MensagemUltimaVersao"_s, u"0.0.0.0"_s);
        const TVersaoPrograma v = TVersaoPrograma::doExecutavel();
        amb->script(
            u"dbCorporativo"_s,
            u"DELETE FROM segVersaoSistema WHERE idVersaoSistema = 900;"
            "INSERT INTO segVersaoSistema (idVersaoSistema, idSistema, nnVersao1, nnVersao2, "
            "nnVersao3, nnVersao4, dsVersao, dtLancamento, flAtiva, flVersaoMinima) VALUES (900, 1, "
            "%1, %2, %3, %4, 'Notas da versão em uso', '2026-01-01 00:00:00', 1, 0)"_s.arg(v.partes[0])
                .arg(v.partes[1])
                .arg(v.partes[2])
                .arg(v.partes[3]));
        amb->fakes.mensagens->registros.clear();
        TfrmPrincipalPai::TDependencias dep;
        dep.servicos = amb->fakes.servicos();
        dep.argumentos = {u"varzelonte"_s};
        dep.criaGeral = [](TServicos s) { return std::make_unique<TLocal>(std::move(s)); };
        TfrmPrincipal frm(std::move(dep));
        frm.EsperaLogin = [](int) {};

        bool religou = false;
        QString notas = u"(não abertas)"_s;
        TVigiaJanela<TfrmErro> vigia([](TfrmErro *e) { e->setIntervalo(10); });
        auto login = std::make_shared<TRoteiroModal>();
        quandoModal(login, [&](QWidget *m) {
            auto *lg = m->findChild<TfrmLogin *>();
            if (!lg || !lg->edtLogin->isVisible())
                return false;
            lg->edtLogin->setText(u"demo"_s);
            lg->MontaFiliais(u"demo"_s, 0);
            lg->cmbFilial->setCurrentIndex(lg->cmbFilial->findData(1));
            lg->edtSenha->setText(u"senha123"_s);
            religou = servidor(u"desliga"_s) && servidor(u"liga"_s);
            auto boasVindas = std::make_shared<TRoteiroModal>();
            quandoModal(boasVindas, [&notas](QWidget *b) {
                auto *bv = b->findChild<TfrmBoasVindas *>();
                if (!bv)
                    return false;
                notas = bv->redVersoes->toPlainText();
                bv->btnFecharClick();
                return true;
            });
            lg->lblEntrarClick();
            return true;
        });
        frm.FormCreate();
        QVERIFY(login->executado);
        QVERIFY(religou);
        for (const auto &r : amb->fakes.mensagens->registros)
            QVERIFY2(r.texto != TGeral::MsgConexaoPerdidaNaOperacao, qPrintable(r.texto));
        QVERIFY(Geral->Logado);
        QCOMPARE(Geral->nmLogin, u"demo"_s);
        QVERIFY2(notas.contains(u"Notas da versão em uso"_s), qPrintable(notas));
        QVERIFY(!TAplicacao::instancia()->Terminated());
    }

    // The server restarted between loading a settlement and pressing "Baixar Fatura": nothing is
    // settled, the user is told so once the connection is back, and the documents typed are there
    // when the button is pressed again.
    void reinicioAntesDeBaixar() {
        TGeral &g = amb->criaGeral();
        g.DataBase = u"dbVarzelonte"_s;
        QString erro;
        QVERIFY(g.ConectaBD(erro));
        g.idUsuario = 1; // the demo user, who sees branch 1
        g.idFilialUsuario = 1;
        g.dtServidor = QDateTime::currentDateTime();
        auto frm = std::make_unique<TfrmBaixaFaturas>();
        frm->show();
        frm->edtCodigo->setText(u"1"_s);
        QTest::keyClick(frm->edtCodigo, Qt::Key_Return);
        QVERIFY(frm->lsvFaturas->topLevelItemCount() > 1);
        const int idFatura = frm->lsvFaturas->topLevelItem(0)->data(0, Qt::UserRole).toInt();
        const Dinheiro total = frm->edtTotalFatura->Dinheiro();
        frm->fedtRecebido->setText(total.formatado());
        frm->chkRegistro->setChecked(true);
        const QString pago =
            u"SELECT COUNT(*) AS n FROM fatura WHERE idFatura = %1 AND vlPago IS NOT NULL"_s.arg(idFatura);
        QCOMPARE(g.Volte(pago, u"n"_s).toInt(), 0);

        QVERIFY(servidor(u"desliga"_s));
        QVERIFY(servidor(u"liga"_s));
        naProximaModal([&](QWidget *w) {
            auto *d = formDe<TfrmBaixaDocumentoVarzelonte>(w);
            QVERIFY(d);
            d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText(u"PIX"_s));
            d->EdtValor->setText(total.formatado());
            d->EdtObservacoes->setText(u"remetente BELTRANO"_s);
            d->btnAdicionar->click();
            d->btnGravar->click();
        });
        QString janela;
        TVigiaJanela<TfrmErro> vigia([&](TfrmErro *e) { janela = e->Label2->text(); });
        QTest::mouseClick(frm->btnConfirma, Qt::LeftButton);
        QCOMPARE(janela, u"Sem Conexão"_s);
        QCOMPARE(amb->fakes.mensagens->ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
        QVERIFY(DM->ADOConnectionVarzelonte.Connected());
        QCOMPARE(g.Volte(pago, u"n"_s).toInt(), 0);
        QCOMPARE(frm->lsvFaturas->topLevelItem(0)->checkState(0), Qt::Checked);
        QCOMPARE(frm->fedtRecebido->Dinheiro(), total);

        int linhas = -1;
        naProximaModal([&](QWidget *w) {
            auto *d = formDe<TfrmBaixaDocumentoVarzelonte>(w);
            QVERIFY(d);
            linhas = d->lvDocumentos->topLevelItemCount();
            d->btnGravar->click();
        });
        QTest::mouseClick(frm->btnConfirma, Qt::LeftButton);
        QCOMPARE(linhas, 1);
        QCOMPARE(amb->fakes.mensagens->ultimo(), u"Baixa de faturas efetuada com sucesso!"_s);
        QCOMPARE(g.Volte(pago, u"n"_s).toInt(), 1);
        QCOMPARE(
            g.Volte(u"SELECT COUNT(*) AS n FROM finPagamentoDoc WHERE dsObservacao = 'remetente BELTRANO'"_s,
                    u"n"_s)
                .toInt(),
            1);
    }
};

VZ_TEST_MAIN(TstReinicio)
#include "tst_reinicio.moc"

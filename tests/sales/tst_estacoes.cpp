// Two workstations on one server, each a program process of its own. While the cashier's
// settlement holds its transaction open, the other workstation registers a lot and generates the
// invoices of another contract without waiting; the same invoice settled at once from both is
// settled once. The other workstation is this program started again with a task in its
// environment (VZ_ESTACAO_TAREFA), on the same server, driving the real windows.

#include "ClickableLabel.h"
#include "Consulta.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "Local.h"
#include "ModalTeste.h"
#include "Procedimento.h"
#include "ServidorLocal.h"
#include "ufraFaturamento.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmCadContrato.h"
#include "ufrmCadLote.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const char *const Corporativo = R"(
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'VARZELONTE');
INSERT INTO tbgFilial (idFilial, nmFilial, idEmpresa) VALUES (1, 'MATRIZ', 1);
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA CAIXA'), (2, 'BRUNO BALCAO');
INSERT INTO segUsuario (idPessoa, nmLogin, idFilial) VALUES (1, 'ana', 1), (2, 'bruno', 1);
INSERT INTO segVisibilidadeFilial (idUsuario, idFilial) VALUES (1, 1), (2, 1);
)";

// Contract 10 owes two instalments; contract 20 has no invoices yet.
const char *const Programa = R"(
INSERT INTO estado (idEstado, sgEstado) VALUES (1, 'SP');
INSERT INTO cidade (idCidade, nmCidade, idEstado) VALUES (1, 'Várzea Paulista', 1);
INSERT INTO bairro (idBairro, nmBairro, idCidade) VALUES (1, 'Centro', 1);
INSERT INTO logradouro (idLogradouro, dsLogradouro, idBairro, cdCEP) VALUES (1, 'Rua das Acácias', 1, '13224010');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra, idUF, idCidade, idBairro, idLogradouro, flVendido)
VALUES (1, '7', 1, 1, 1, 1, 1, 1), (2, '8', 1, 1, 1, 1, 1, 1);
INSERT INTO TipoCobranca (idTipoCobranca, nmTipoCobranca, prMulta, prJuros, vlDespesaAdministrativa,
                          vlDespesaJudicial, vlDespesaExtraJudicial, flUtilizarIGPM, prIGPM)
VALUES (1, 'PADRAO', 2, 1, 10, NULL, 5, 0, 0);
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, vlEntrada, qtdParcelas, vlParcela,
                      dtPrimeiroVencimento, idLogradouro, idTipoCobranca, flCancelado)
VALUES (10, 'FULANO DE TAL', '2024-12-20', 1, 0, 2, 100, '2025-05-01', 1, 1, 0),
       (20, 'BELTRANA', '2025-03-20', 2, 0, 4, 350.5, '2025-05-10', 1, 1, 0);
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento, flDeletado)
VALUES (1, 10, 2, '05/2025', '1/2', 100, '2025-05-01', 0),
       (2, 10, 2, '06/2025', '2/2', 100, '2025-06-01', 0);
)";

// The server's clock of both workstations (no charges: nothing is overdue).
const QDateTime AgoraServidor(QDate(2025, 4, 1), QTime(9, 0));

// ---- The other workstation

// Both workstations log in the same way; `idUsuario` tells them apart in the records.
void conectaEstacao(TGeral &g, int idUsuario, const QString &login) {
    g.DataBase = u"dbVarzelonte"_s;
    QString erro;
    if (!g.ConectaBD(erro))
        throw Exception(erro);
    g.idUsuario = idUsuario;
    g.nmLogin = login;
    g.idFilialUsuario = 1;
    g.Logado = true;
    g.dtServidor = AgoraServidor;
    g.Permissoes = QStringList{u"28000005"_s, u"28000006"_s};
}

// Both steps succeed silently: any message is what went wrong.
QString erroRegistrado(const TMensagensTeste &m) {
    return m.registros.isEmpty() ? QString() : m.registros.first().texto;
}

// A new lot through the lot window, then contract 20's invoices through the billing tab.
QString cadastraEGera(TMensagensTeste &msgs) {
    {
        TfrmCadLote f;
        f.show();
        f.tbtIncluiClick();
        f.edtCdLote->setText(u"99"_s);
        escolhe(f.cbQuadra, 1);
        escolhe(f.cbUF, 1);
        escolhe(f.cbCidade, 1);
        escolhe(f.cbBairro, 1);
        escolhe(f.cbLogradouro, 1);
        f.edtMetrosLoteFrente->setValor(10);
        f.edtMetrosLoteFundo->setValor(10);
        f.edtMetrosLoteEsquerdo->setValor(20);
        f.edtMetrosLoteDireito->setValor(20);
        f.tbtGravaClick();
        if (const QString e = erroRegistrado(msgs); !e.isEmpty())
            return e;
    }
    TfrmCadContrato f;
    f.resize(1100, 650);
    f.show();
    f.cmbLocalizaPor->setCurrentIndex(0);
    f.EdtTextoLocaliza->setText(u"20"_s);
    f.btnLocalizaClick();
    f.dbgDblClick();
    f.pgcDados->setCurrentWidget(f.tbsFaturamento);
    auto *fat = f.tbsFaturamento->findChild<TfraFaturamento *>();
    fat->tbGerarFaturas->click();
    if (const QString e = erroRegistrado(msgs); !e.isEmpty())
        return e;
    return u"gerou %1"_s.arg(fat->lsvFaturas->topLevelItemCount());
}

// Settles contract 10's first invoice (invoice 1) through the settlement window.
QString baixa(TMensagensTeste &msgs) {
    TfrmBaixaFaturas f;
    f.show();
    f.edtCodigo->setText(u"10"_s);
    QTest::keyClick(f.edtCodigo, Qt::Key_Return);
    for (int i = 0; i < f.lsvFaturas->topLevelItemCount(); ++i)
        f.lsvFaturas->topLevelItem(i)->setCheckState(0, i == 0 ? Qt::Checked : Qt::Unchecked);
    f.fedtRecebido->setText(u"100"_s);
    f.chkRegistro->setChecked(false);
    QTest::mouseClick(f.btnConfirma, Qt::LeftButton);
    return msgs.ultimo();
}

// The other workstation's whole life: its own data module and login on the given server, one task,
// its outcome on the standard output.
int estacao(const QString &tarefa) {
    TServicosTeste fakes;
    TConfiguracao c;
    c.ServidorPadrao = qEnvironmentVariable("VZ_ESTACAO_SERVIDOR");
    TDM dm(c);
    DM = &dm;
    DM->Servidor().fixaRelogio(AgoraServidor);
    TLocal g(fakes.servicos());
    Geral = &g;
    g.Servidor = c.ServidorPadrao;
    QString resultado;
    int codigo = 0;
    // An error that escapes a window is this workstation's outcome, never a message box.
    TAplicacao::instancia()->setOnException([&](const Exception &e) {
        resultado = e.Message();
        codigo = 1;
    });
    try {
        conectaEstacao(g, 1, u"ana"_s);
        resultado = tarefa == u"cadastra"_s ? cadastraEGera(*fakes.mensagens) : baixa(*fakes.mensagens);
    } catch (const Exception &e) {
        resultado = e.Message();
        codigo = 1;
    }
    std::fputs(resultado.toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
    Geral = nullptr;
    DM = nullptr;
    return codigo;
}

} // namespace

class TstEstacoes : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfrmBaixaFaturas> frm;

    TConexaoBD &con() { return DM->ADOConnectionVarzelonte; }
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    int conta(const QString &sql) {
        TConsulta q(&con(), u"SELECT COUNT(*) FROM "_s + sql);
        q.Open();
        return q.valor(0, 0).toInt();
    }

    std::unique_ptr<QProcess> outraEstacao(const QString &tarefa) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VZ_ESTACAO_TAREFA"_s, tarefa);
        env.insert(u"VZ_ESTACAO_SERVIDOR"_s, amb->pasta());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {});
        return p;
    }

    // Runs `durante` right after this workstation's settlement wrote invoice 1, its transaction
    // still open.
    void comBaixaAberta(const std::function<void()> &durante) {
        const QString nome = TProcedimento::normalizaNome(u"SPUBaixaFatura2"_s);
        TDefProcedimento def = *DM->Servidor().procedimento(nome);
        const TCorpoProc original = def.corpo;
        def.corpo = [original, durante](TContextoProc &c) {
            original(c);
            if (c[u"@idFatura"_s].toInt() == 1)
                durante();
        };
        DM->Servidor().registra(def);
        frm = std::make_unique<TfrmBaixaFaturas>();
        frm->show();
        frm->edtCodigo->setText(u"10"_s);
        QTest::keyClick(frm->edtCodigo, Qt::Key_Return);
        QCOMPARE(frm->lsvFaturas->topLevelItemCount(), 2);
        frm->lsvFaturas->topLevelItem(0)->setCheckState(0, Qt::Checked);
        frm->lsvFaturas->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        frm->fedtRecebido->setText(u"100"_s);
        frm->chkRegistro->setChecked(false);
        QTest::mouseClick(frm->btnConfirma, Qt::LeftButton);
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        if (!amb->postgresql())
            QSKIP("O servidor embutido tem um só escritor: a outra estação espera pela baixa.");
        amb->script(u"dbCorporativo"_s, QString::fromUtf8(Corporativo));
        amb->script(u"dbVarzelonte"_s, QString::fromUtf8(Programa));
        TConfiguracao c;
        c.ServidorPadrao = amb->pasta();
        dm = std::make_unique<TDM>(c);
        DM = dm.get();
        DM->Servidor().fixaRelogio(AgoraServidor);
        conectaEstacao(amb->criaGeral(), 2, u"bruno"_s);
    }
    void cleanup() {
        frm.reset();
        amb.reset();
        dm.reset();
    }

    // The other workstation does all its work while the settlement is open, and the settlement
    // then commits as well.
    void cadastroNaoEsperaABaixa() {
        QString saida;
        int codigo = -1;
        bool terminou = false;
        comBaixaAberta([&] {
            QVERIFY(con().InTransaction());
            auto p = outraEstacao(u"cadastra"_s);
            terminou = p->waitForFinished(60000);
            codigo = p->exitCode();
            saida = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        });
        QVERIFY2(terminou, qPrintable(msgs().ultimo()));
        QCOMPARE(saida, u"gerou 4"_s);
        QCOMPARE(codigo, 0);
        QCOMPARE(msgs().ultimo(), u"Baixa de faturas efetuada com sucesso!"_s);
        QCOMPARE(conta(u"lote WHERE cdLote = '99'"_s), 1);
        QCOMPARE(conta(u"fatura WHERE idContrato = 20 AND flDeletado = 0"_s), 4);
        QCOMPARE(conta(u"fatura WHERE idFatura = 1 AND dtPago IS NOT NULL"_s), 1);
    }

    // The other workstation settles the same invoice while this one holds it: it waits for the row,
    // finds it paid once this settlement commits, and writes nothing.
    void mesmaFaturaBaixadaUmaVez() {
        std::unique_ptr<QProcess> p;
        bool esperou = false;
        // Watches the server from outside both workstations' transactions.
        TConexaoBD observador(&DM->Servidor());
        observador.setServidor(amb->pasta());
        observador.setDatabase(u"dbVarzelonte"_s);
        observador.Open();
        comBaixaAberta([&] {
            p = outraEstacao(u"baixa"_s);
            // Until the other workstation waits for invoice 1's row (or gives up).
            const QDeadlineTimer prazo(30000);
            while (!prazo.hasExpired() && p->state() != QProcess::NotRunning) {
                TConsulta q(&observador, u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                         "current_database() AND wait_event_type = 'Lock'"_s);
                q.Open();
                if (q.valor(0, 0).toInt() > 0) {
                    esperou = true;
                    break;
                }
                QThread::msleep(10);
            }
        });
        QVERIFY(esperou);
        QCOMPARE(msgs().ultimo(), u"Baixa de faturas efetuada com sucesso!"_s);
        QVERIFY(p->waitForFinished(60000));
        const QString saida = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        QVERIFY2(saida.contains(u"A fatura 1 não está em aberto"_s), qPrintable(saida));
        QCOMPARE(conta(u"fatura WHERE idFatura = 1 AND dtPago IS NOT NULL AND idUsuarioBaixa = 2"_s), 1);
        QCOMPARE(conta(u"finFaturaPagamento WHERE idFatura = 1"_s), 1);
        QCOMPARE(conta(u"finPagamento"_s), 1);
    }
};

int main(int argc, char *argv[]) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir casaTeste;
    prepararAmbienteDoProcesso(casaTeste.path());
    TAplicacao app(argc, argv);
    QApplication::setApplicationDisplayName(u"Varzelonte"_s);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const QString tarefa = qEnvironmentVariable("VZ_ESTACAO_TAREFA");
    if (!tarefa.isEmpty())
        return estacao(tarefa);
    TstEstacoes tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_estacoes.moc"

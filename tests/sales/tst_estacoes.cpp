// Two workstations on one server, each a program process of its own. While the cashier's
// settlement holds its transaction open, the other workstation registers a lot and generates the
// invoices of another contract without waiting; the same invoice settled at once from both is
// settled once. The other workstation is this program started again (TOutraEstacao), on the same
// server, driving the real windows.

#include "ClickableLabel.h"
#include "Consulta.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "Local.h"
#include "ModalTeste.h"
#include "OutraEstacao.h"
#include "Procedimento.h"
#include "Razao.h"
#include "ServidorLocal.h"
#include "ufraFaturamento.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmCadContrato.h"
#include "ufrmCadLote.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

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

const TTarefasEstacao &tarefas() {
    static const TTarefasEstacao t{{u"cadastra"_s, [](TEstacao &e) { return cadastraEGera(e.mensagens); }},
                                   {u"baixa"_s, [](TEstacao &e) { return baixa(e.mensagens); }}};
    return t;
}

} // namespace

class TstEstacoes : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfrmBaixaFaturas> frm;
    std::unique_ptr<TOutraEstacao> outra;

    TConexaoBD &con() { return DM->ADOConnectionVarzelonte; }
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    int conta(const QString &sql) {
        TConsulta q(&con(), u"SELECT COUNT(*) FROM "_s + sql);
        q.Open();
        return q.valor(0, 0).toInt();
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
        if (!QTest::currentTestFailed())
            VZ_VERIFICA_RAZAO(con());
        outra.reset();
        frm.reset();
        amb.reset();
        dm.reset();
    }

    // The other workstation does all its work while the settlement is open, and the settlement
    // then commits as well.
    void cadastroNaoEsperaABaixa() {
        if (!amb->postgresql())
            QSKIP("O servidor embutido tem um só escritor: a outra estação espera pela baixa.");
        bool esperou = true;
        comBaixaAberta([&] {
            QVERIFY(con().InTransaction());
            outra = std::make_unique<TOutraEstacao>(u"cadastra"_s);
            esperou = outra->esperaBloqueio();
        });
        QVERIFY(!esperou);
        const TResultadoEstacao r = outra->termina();
        QCOMPARE(r.resultado, u"gerou 4"_s);
        QCOMPARE(r.codigo, 0);
        QCOMPARE(msgs().ultimo(), u"Baixa de faturas efetuada com sucesso!"_s);
        QCOMPARE(conta(u"lote WHERE cdLote = '99'"_s), 1);
        QCOMPARE(conta(u"fatura WHERE idContrato = 20 AND flDeletado = 0"_s), 4);
        QCOMPARE(conta(u"fatura WHERE idFatura = 1 AND dtPago IS NOT NULL"_s), 1);
    }

    // The other workstation settles the same invoice while this one holds it: it waits (for the row,
    // or on the embedded server for the write), finds it paid once this settlement commits, and
    // writes nothing.
    void mesmaFaturaBaixadaUmaVez() {
        bool esperou = false;
        comBaixaAberta([&] {
            outra = std::make_unique<TOutraEstacao>(u"baixa"_s);
            esperou = outra->esperaBloqueio();
        });
        QVERIFY(esperou);
        QCOMPARE(msgs().ultimo(), u"Baixa de faturas efetuada com sucesso!"_s);
        const QString saida = outra->termina().resultado;
        QVERIFY2(saida.contains(u"A fatura 1 não está em aberto"_s), qPrintable(saida));
        QCOMPARE(conta(u"fatura WHERE idFatura = 1 AND dtPago IS NOT NULL AND idUsuarioBaixa = 2"_s), 1);
        QCOMPARE(conta(u"finFaturaPagamento WHERE idFatura = 1"_s), 1);
        QCOMPARE(conta(u"finPagamento"_s), 1);
    }
};

VZ_TEST_MAIN_ESTACOES(TstEstacoes, tarefas())
#include "tst_estacoes.moc"

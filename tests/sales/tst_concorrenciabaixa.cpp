// What a settlement, a reversal and a yearly adjustment read before their transaction is compared at the
// write, on both servers. This workstation drives the real window; another workstation (this program
// started again, TOutraEstacao) changes what the window listed between the list and the click, or holds
// the same contract's rows at the same moment. The outcome is what one after the other gives, a refusal
// naming what changed, and never a deadlock. The ledger's invariants are checked after each case.

#include "ClickableLabel.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Criptografia.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "IntegerEdt.h"
#include "JanelasEstacao.h"
#include "ModalTeste.h"
#include "OutraEstacao.h"
#include "Razao.h"
#include "ServidorLocal.h"
#include "ufraFaturamento.h"
#include "ufrmAdiantamentoParcela.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmCadContrato.h"
#include "ufrmCadTipoCobranca.h"
#include "ufrmEstornarFaturas.h"
#include "ufrmLocalizaContrato.h"
#include "ufrmReajustesParcelas.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

using namespace JanelasEstacao;

const char *const Corporativo = R"(
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'VARZELONTE');
INSERT INTO tbgFilial (idFilial, nmFilial, idEmpresa) VALUES (1, 'MATRIZ', 1);
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA CAIXA'), (2, 'BRUNO BALCAO');
INSERT INTO segUsuario (idPessoa, nmLogin, idFilial, dsSenha) VALUES (1, 'ana', 1, 'x'), (2, 'bruno', 1, 'x');
INSERT INTO segVisibilidadeFilial (idUsuario, idFilial) VALUES (1, 1), (2, 1);
)";

// Contract 10 owes 101 (overdue: it carries charges), 102 and 103. Contract 60 has its anniversary in
// February and owes 612 (April), 613 (May) and 611 (June): the list's order is not the key order.
// Contract 30, also of February, owes 301. All three are residential.
const char *const Programa = R"(
INSERT INTO estado (idEstado, sgEstado) VALUES (1, 'SP');
INSERT INTO cidade (idCidade, nmCidade, idEstado) VALUES (1, 'Várzea Paulista', 1);
INSERT INTO bairro (idBairro, nmBairro, idCidade) VALUES (1, 'Centro', 1);
INSERT INTO logradouro (idLogradouro, dsLogradouro, idBairro, cdCEP) VALUES (1, 'Rua das Acácias', 1, '13224010');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra, idUF, idCidade, idBairro, idLogradouro, flVendido)
VALUES (1, '1', 1, 1, 1, 1, 1, 1), (2, '2', 1, 1, 1, 1, 1, 1), (3, '3', 1, 1, 1, 1, 1, 1);
INSERT INTO TipoContrato (idTipoContrato, nmTipoContrato) VALUES (1, 'RESIDENCIAL'), (2, 'COMERCIAL');
INSERT INTO TipoCobranca (idTipoCobranca, nmTipoCobranca, prMulta, prJuros, flUtilizarIGPM)
VALUES (1, 'PADRAO', 2, 1, 0);
INSERT INTO contrato (idContrato, nmCliente, cdCPF, cdRG, dtCadastro, idLote, vlEntrada, qtdParcelas, vlParcela,
                      dtPrimeiroVencimento, idLogradouro, nnResidencia, idTipoContrato, idTipoCobranca, flCancelado)
VALUES (10, 'FULANO DE TAL', '52998224725', '1', '2025-06-01', 1, 0, 3, 450, '2026-02-10', 1, '1', 1, 1, 0),
       (60, 'CICLANO', '52998224725', '2', '2025-02-10', 2, 0, 3, 300, '2026-04-10', 1, '2', 1, 1, 0),
       (30, 'BELTRANO', '52998224725', '3', '2025-02-15', 3, 0, 1, 100, '2026-04-15', 1, '3', 1, 1, 0);
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento, flDeletado)
VALUES (101, 10, 2, '02/2026', '1/3', 450, '2026-02-10', 0),
       (102, 10, 2, '04/2026', '2/3', 450, '2026-04-10', 0),
       (103, 10, 2, '05/2026', '3/3', 450, '2026-05-10', 0),
       (612, 60, 2, '04/2026', '1/3', 300, '2026-04-10', 0),
       (613, 60, 2, '05/2026', '2/3', 300, '2026-05-10', 0),
       (611, 60, 2, '06/2026', '3/3', 300, '2026-06-10', 0),
       (301, 30, 2, '04/2026', '1/1', 100, '2026-04-15', 0);
)";

const QDateTime Agora(QDate(2026, 3, 10), QTime(9, 0));
const QStringList Permissoes{u"28000005"_s, u"28000006"_s, u"28000007"_s,
                             u"28000008"_s, u"28000009"_s, u"28000010"_s};
const QString Sucesso = u"Baixa de faturas efetuada com sucesso!"_s;

// The adjustment window with the anniversary month listed ("Ativos", of the contract types `tipos`, or
// of every type), kept to `manter`, 5 % from April 2026 typed; "Atualizar" not yet pressed.
std::unique_ptr<TfrmReajustesParcelas> listaReajuste(const QString &aniversario, const QList<int> &manter,
                                                     const QList<int> &tipos = {}) {
    auto f = std::make_unique<TfrmReajustesParcelas>();
    f->show();
    QApplication::setActiveWindow(f.get());
    f->edtAniversario->setText(aniversario);
    f->grpStatus->button(0)->setChecked(true);
    for (int i = 0; i < f->clbTipoContrato->count(); ++i) {
        QListWidgetItem *it = f->clbTipoContrato->item(i);
        it->setCheckState(tipos.contains(it->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    QTest::mouseClick(f->btnListar, Qt::LeftButton);
    JanelasEstacao::deixaNaLista(*f, manter);
    f->edtAliquota->setText(u"5"_s);
    f->edtReferencia->setText(u"04/2026"_s);
    return f;
}

QString reajusta(TMensagensTeste &m, const QString &aniversario, const QList<int> &manter) {
    auto f = listaReajuste(aniversario, manter);
    QTest::mouseClick(f->btnAtualizar, Qt::LeftButton);
    return m.ultimo();
}

std::unique_ptr<TfrmCadContrato> janelaContrato(int id) {
    auto f = std::make_unique<TfrmCadContrato>();
    f->resize(1100, 650);
    f->show();
    ativa(f.get());
    f->cmbLocalizaPor->setCurrentIndex(0);
    f->EdtTextoLocaliza->setText(QString::number(id));
    f->btnLocalizaClick();
    f->dbgDblClick();
    return f;
}

QString cancela(TMensagensTeste &m, int contrato) {
    auto f = janelaContrato(contrato);
    const qsizetype antes = m.registros.size();
    m.responde(Resultado::Sim); // then No to printing the agreement
    f->btnCancelarContrato->click();
    return m.registros.value(antes + 1).texto;
}

// A contract's type (`campo` "tipo", `valor` its key) or registration date ("cadastro", "dd/mm/yyyy")
// changed through the contract window.
QString alteraContrato(TMensagensTeste &m, int contrato, const QString &campo, const QString &valor) {
    auto f = janelaContrato(contrato);
    f->tbtAlteraClick();
    if (campo == u"tipo"_s)
        escolhe(f->cbTipoContrato, valor.toInt());
    else
        f->edtCadastro->setText(valor);
    f->edtQtdeParcelasEntrada->setValor(0);
    f->tbtGravaClick();
    return m.ultimo();
}

// One invoice of a contract changed through the billing tab: its value, or its due date.
QString alteraFatura(TMensagensTeste &m, int contrato, int fatura, const QString &campo,
                     const QString &valor) {
    auto f = janelaContrato(contrato);
    f->pgcDados->setCurrentWidget(f->tbsFaturamento);
    auto *fat = f->tbsFaturamento->findChild<TfraFaturamento *>();
    for (int i = 0; i < fat->lsvFaturas->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = fat->lsvFaturas->topLevelItem(i);
        it->setCheckState(0, it->data(0, Qt::UserRole).toInt() == fatura ? Qt::Checked : Qt::Unchecked);
    }
    m.responde(Resultado::Sim);
    if (campo == u"valor"_s) {
        fat->edtVlFatura->setText(valor);
        fat->btnAlteraValor->click();
    } else {
        fat->edtDtVencFatura->setText(valor);
        fat->btnAlterarVencimentoFatura->click();
    }
    return m.ultimo();
}

// The charge type "PADRAO" gets another fine through its registration window.
QString alteraMulta(TMensagensTeste &m, const QString &multa) {
    TfrmCadTipoCobranca f;
    f.show();
    f.cmbLocalizaPor->setCurrentIndex(0);
    f.EdtTextoLocaliza->setText(u"PADRAO"_s);
    f.btnLocalizaClick();
    f.dbgDblClick();
    f.tbtAlteraClick();
    f.edtMulta->setValor(multa.toDouble());
    f.tbtGravaClick();
    return m.ultimo();
}

const TTarefasEstacao &tarefas() {
    static const TTarefasEstacao t{
        {u"alteraFatura"_s,
         [](TEstacao &e) {
             return alteraFatura(e.mensagens, e.argumentos.at(0).toInt(), e.argumentos.at(1).toInt(),
                                 e.argumentos.at(2), e.argumentos.at(3));
         }},
        {u"alteraMulta"_s, [](TEstacao &e) { return alteraMulta(e.mensagens, e.argumentos.at(0)); }},
        {u"alteraContrato"_s,
         [](TEstacao &e) {
             return alteraContrato(e.mensagens, e.argumentos.at(0).toInt(), e.argumentos.at(1),
                                   e.argumentos.at(2));
         }},
        {u"reajusta"_s,
         [](TEstacao &e) {
             return reajusta(e.mensagens, e.argumentos.at(0), inteiros(e.argumentos.mid(1)));
         }},
        {u"adianta"_s,
         [](TEstacao &e) {
             return adianta(e.mensagens, e.argumentos.at(0).toInt(), e.argumentos.at(1).toInt(),
                            e.argumentos.at(2));
         }},
        {u"cancela"_s, [](TEstacao &e) { return cancela(e.mensagens, e.argumentos.at(0).toInt()); }},
        {u"baixa"_s,
         [](TEstacao &e) {
             return baixa(e.mensagens, e.argumentos.at(0).toInt(), inteiros(e.argumentos.mid(2)),
                          e.argumentos.at(1));
         }},
    };
    return t;
}

} // namespace

class TstConcorrenciaBaixa : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    std::unique_ptr<TOutraEstacao> outra;
    bool esperou = false;

    TConexaoBD &con() { return DM->ADOConnectionVarzelonte; }
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    int conta(const QString &sql) { return amb->primeiroValor(u"SELECT COUNT(*) FROM "_s + sql).toInt(); }
    QVariant volte(const QString &sql) { return amb->primeiroValor(sql); }
    QString valorDe(int fatura, const char *coluna = "vlFatura") {
        return Dinheiro::deReais(
                   volte(
                       u"SELECT %1 FROM fatura WHERE idFatura = %2"_s.arg(QLatin1String(coluna)).arg(fatura))
                       .toDouble())
            .formatado();
    }

    // Runs the other workstation's task to its end: what it changes lands between this one's list and
    // its click.
    TResultadoEstacao outraFaz(const QString &tarefa, const QStringList &argumentos) {
        TOutraEstacao estacao(tarefa, argumentos);
        return estacao.termina();
    }

    // At the end of the first call of `procedimento` (this workstation's transaction open) the other
    // workstation starts `tarefa`; this one goes on once that one waits for it, or has finished.
    void outraNoFimDe(const QString &procedimento, const QString &tarefa, const QStringList &argumentos) {
        TDefProcedimento def = *DM->Servidor().procedimento(TProcedimento::normalizaNome(procedimento));
        const TCorpoProc original = def.corpo;
        auto feito = std::make_shared<bool>(false);
        def.corpo = [this, original, tarefa, argumentos, feito](TContextoProc &c) {
            original(c);
            if (*feito)
                return;
            *feito = true;
            outra = std::make_unique<TOutraEstacao>(tarefa, argumentos);
            esperou = outra->esperaBloqueio();
        };
        DM->Servidor().registra(def);
    }

    QStringList estadoDaLista(const TfrmBaixaFaturas &f) {
        QStringList r;
        for (int i = 0; i < f.lsvFaturas->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = f.lsvFaturas->topLevelItem(i);
            r << it->data(0, Qt::UserRole).toString() + (it->checkState(0) == Qt::Checked ? u"+"_s : u"-"_s) +
                     it->text(TfrmBaixaFaturas::colValor) + u"@"_s +
                     it->text(TfrmBaixaFaturas::colVencimento);
        }
        return r;
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        amb->script(u"dbCorporativo"_s, QString::fromUtf8(Corporativo));
        amb->script(u"dbVarzelonte"_s, QString::fromUtf8(Programa));
        DM->Servidor().fixaRelogio(Agora);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 2;
        g.nmLogin = u"bruno"_s;
        g.idFilialUsuario = 1;
        g.Logado = true;
        g.dtServidor = Agora;
        g.Permissoes = Permissoes;
        esperou = false;
    }
    void cleanup() {
        if (amb && !QTest::currentTestFailed() && DM)
            VZ_VERIFICA_RAZAO(con());
        outra.reset();
        amb.reset();
    }

    // ---- The settlement pays what the list showed, or nothing

    void baixaDeFaturaMudadaDepoisDaLista_data() {
        QTest::addColumn<int>("contrato");
        QTest::addColumn<QList<int>>("marcadas");
        QTest::addColumn<QString>("tarefa");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("mudanca");
        QTest::addColumn<QStringList>("depois");
        QTest::newRow("valor na aba de faturamento")
            << 10 << QList<int>{101, 102} << u"alteraFatura"_s
            << QStringList{u"10"_s, u"101"_s, u"valor"_s, u"900"_s}
            << u"Fatura 02/2026 (nº 101): o valor passou de 450,00 para 900,00."_s
            << QStringList{u"101+900,00@10/02/2026"_s, u"102+450,00@10/04/2026"_s,
                           u"103-450,00@10/05/2026"_s};
        QTest::newRow("vencimento na aba de faturamento")
            << 10 << QList<int>{101} << u"alteraFatura"_s
            << QStringList{u"10"_s, u"101"_s, u"vencimento"_s, u"10/02/2027"_s}
            << u"Fatura 02/2026 (nº 101): o vencimento passou de 10/02/2026 para 10/02/2027."_s
            << QStringList{u"102-450,00@10/04/2026"_s, u"103-450,00@10/05/2026"_s,
                           u"101+450,00@10/02/2027"_s};
        // The fine of 101 was computed at 2 %: the list shows it at 10 % after the refusal.
        QTest::newRow("tipo de cobrança")
            << 10 << QList<int>{101} << u"alteraMulta"_s << QStringList{u"10"_s}
            << u"Contrato 10: o tipo de cobrança (multa, juros, IGPM ou despesas) mudou."_s
            << QStringList{u"101+450,00@10/02/2026"_s, u"102-450,00@10/04/2026"_s,
                           u"103-450,00@10/05/2026"_s};
        QTest::newRow("reajuste anual")
            << 60 << QList<int>{612} << u"reajusta"_s << QStringList{u"02/2026"_s, u"60"_s}
            << u"Fatura 04/2026 (nº 612): o valor passou de 300,00 para 315,00."_s
            << QStringList{u"612+315,00@10/04/2026"_s, u"613-315,00@10/05/2026"_s,
                           u"611-315,00@10/06/2026"_s};
    }
    // Another workstation changes a listed invoice between the list and the click: nothing is paid,
    // the refusal names the invoice and the change, and the list shows the invoice as it is now with
    // the cashier's marks; the next click pays the new amount.
    void baixaDeFaturaMudadaDepoisDaLista() {
        QFETCH(int, contrato);
        QFETCH(QList<int>, marcadas);
        QFETCH(QString, tarefa);
        QFETCH(QStringList, argumentos);
        QFETCH(QString, mudanca);
        QFETCH(QStringList, depois);
        auto f = listaBaixa(contrato, marcadas);
        const TResultadoEstacao r = outraFaz(tarefa, argumentos);
        QCOMPARE(r.codigo, 0);
        const QString recusa = clicaBaixar(*f, msgs(), u"5000"_s);
        QVERIFY2(recusa.contains(mudanca) && recusa.contains(u"Nada foi baixado"_s) &&
                     recusa.contains(u"A lista de faturas foi atualizada"_s),
                 qPrintable(recusa));
        QCOMPARE(conta(u"fatura WHERE dtPago IS NOT NULL"_s), 0);
        QCOMPARE(conta(u"finPagamento"_s), 0);
        QCOMPARE(estadoDaLista(*f), depois);
        QCOMPARE(clicaBaixar(*f, msgs(), u"5000"_s), Sucesso);
        QCOMPARE(conta(u"fatura WHERE dtPago IS NOT NULL"_s), int(marcadas.size()));
    }

    // Another workstation cancels the contract between the list and the click: a refusal in its own
    // words under the window's title, not the support form ("Erro: Exception."); nothing is paid.
    void baixaDeContratoCanceladoDepoisDaLista() {
        auto f = listaBaixa(10, {101, 102});
        QCOMPARE(outraFaz(u"cancela"_s, {u"10"_s}).resultado, u"Contrato cancelado com sucesso!"_s);
        QCOMPARE(clicaBaixar(*f, msgs(), u"5000"_s),
                 u"Erro ao Baixar Faturas\nOperação não permitida. O contrato está cancelado."_s);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QCOMPARE(conta(u"fatura WHERE dtPago IS NOT NULL"_s), 0);
        QCOMPARE(conta(u"finPagamento"_s), 0);
    }

    // ---- One lock order: no deadlock between two workstations on one contract

    void semImpasseComABaixa_data() {
        QTest::addColumn<QString>("tarefa");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("daOutra");
        QTest::addColumn<QString>("parcela611");
        QTest::addColumn<QString>("parcela613");
        // The advance's total was read before the settlement: it is refused with its own reason.
        QTest::newRow("adiantamento") << u"adianta"_s << QStringList{u"60"_s, u"3"_s, u"900"_s}
                                      << u"mudaram desde o cálculo do total"_s << u"300,00"_s << u"300,00"_s;
        QTest::newRow("reajuste anual")
            << u"reajusta"_s << QStringList{u"02/2026"_s, u"60"_s} << u"Contratos Atualizados com Sucesso"_s
            << u"300,00"_s << u"315,00"_s;
    }
    // The settlement holds invoices 612 and 611 of contract 60 (listed by due date, so not in key order)
    // while the other workstation advances or adjusts the same contract: the other waits and then
    // ends with its own result; neither is undone by the server as a deadlock.
    void semImpasseComABaixa() {
        QFETCH(QString, tarefa);
        QFETCH(QStringList, argumentos);
        QFETCH(QString, daOutra);
        QFETCH(QString, parcela611);
        QFETCH(QString, parcela613);
        outraNoFimDe(u"SPIfinFaturaPagamento"_s, tarefa, argumentos);
        const QString minha = baixa(msgs(), 60, {612, 611}, u"600"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = outra->termina();
        QVERIFY2(!minha.contains(TextosBD::AlteradoAoMesmoTempo) &&
                     !r.resultado.contains(TextosBD::AlteradoAoMesmoTempo),
                 qPrintable(minha + u" | "_s + r.mensagens.join(u" / "_s)));
        QCOMPARE(minha, Sucesso);
        QVERIFY2(r.mensagens.join(u'\n').contains(daOutra), qPrintable(r.mensagens.join(u'\n')));
        QCOMPARE(conta(u"fatura WHERE idFatura IN (611, 612) AND dtPago IS NOT NULL"_s), 2);
        QCOMPARE(valorDe(611, "vlPago"), parcela611);
        QCOMPARE(valorDe(613), parcela613);
    }

    // ---- Keys history refers to are never given again

    // Settle, reverse, settle again, reverse again at one workstation: the second payment gets a key of
    // its own, so the second reversal is recorded and the first still names the payment it undid.
    void chaveDePagamentoNuncaReusada() {
        QCOMPARE(baixa(msgs(), 10, {102}, u"450"_s), Sucesso);
        const int primeiro =
            volte(u"SELECT idPagamento FROM finFaturaPagamento WHERE idFatura = 102"_s).toInt();
        const int documento = volte(u"SELECT MAX(idPagamentoDoc) FROM finPagamentoDoc"_s).toInt();
        const int ligacao = volte(u"SELECT MAX(idFaturaPagamento) FROM finFaturaPagamento"_s).toInt();
        QCOMPARE(estorna(*janelaEstorno(10), msgs(), {102}),
                 u"Estorno de Parcelas Realizadas com Sucesso."_s);
        QCOMPARE(baixa(msgs(), 10, {102}, u"450"_s), Sucesso);
        const int segundo =
            volte(u"SELECT idPagamento FROM finFaturaPagamento WHERE idFatura = 102"_s).toInt();
        QVERIFY2(segundo > primeiro, qPrintable(u"%1 depois de %2"_s.arg(segundo).arg(primeiro)));
        QVERIFY(volte(u"SELECT MAX(idPagamentoDoc) FROM finPagamentoDoc"_s).toInt() > documento);
        QVERIFY(volte(u"SELECT MAX(idFaturaPagamento) FROM finFaturaPagamento"_s).toInt() > ligacao);
        QCOMPARE(estorna(*janelaEstorno(10), msgs(), {102}),
                 u"Estorno de Parcelas Realizadas com Sucesso."_s);
        QCOMPARE(conta(u"estornoFatura WHERE idFatura = 102 AND idPagamentoEstornado = %1"_s.arg(primeiro)),
                 1);
        QCOMPARE(conta(u"estornoFatura WHERE idFatura = 102 AND idPagamentoEstornado = %1"_s.arg(segundo)),
                 1);
        QCOMPARE(conta(u"finPagamento"_s), 0);
    }

    // ---- What the user is told matches what was saved

    // A cancellation commits while another workstation's yearly adjustment waits to write: the
    // canceller is told of its success only, and reads the contract again while the adjustment
    // commits; both are saved.
    void cancelamentoDuranteReajuste() {
        if (amb->postgresql())
            QSKIP("O PostgreSQL trava linhas: os dois contratos não esperam um pelo outro.");
        outraNoFimDe(u"SPUcontrato_Distrato"_s, u"reajusta"_s, {u"02/2026"_s, u"60"_s});
        const qsizetype antes = msgs().registros.size();
        QCOMPARE(cancela(msgs(), 30), u"Contrato cancelado com sucesso!"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = outra->termina();
        QStringList minhas;
        for (qsizetype i = antes; i < msgs().registros.size(); ++i)
            minhas << msgs().registros.at(i).texto;
        QVERIFY2(!minhas.join(u'\n').contains(TextosBD::OutraEstacaoGravando),
                 qPrintable(minhas.join(u" / "_s)));
        QCOMPARE(r.resultado, u"Contratos Atualizados com Sucesso"_s);
        QCOMPARE(volte(u"SELECT flCancelado FROM contrato WHERE idContrato = 30"_s).toInt(), 1);
        QCOMPARE(valorDe(612), u"315,00"_s);
    }

    // ---- The adjustment's whole list condition is compared at the write

    void reajusteDeContratoMudadoDepoisDaLista_data() {
        QTest::addColumn<QList<int>>("tipos");
        QTest::addColumn<QString>("tarefa");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("conferencia");
        QTest::addColumn<QString>("mudou");
        QTest::addColumn<QString>("recusa");
        QTest::newRow("cancelado") << QList<int>{} << u"cancela"_s << QStringList{u"30"_s}
                                   << u"flCancelado FROM contrato WHERE idContrato = 30"_s << u"1"_s
                                   << u"O contrato 30 foi cancelado depois que a lista foi lida"_s;
        // Listed as residential; now commercial.
        QTest::newRow("tipo") << QList<int>{1} << u"alteraContrato"_s
                              << QStringList{u"60"_s, u"tipo"_s, u"2"_s}
                              << u"idTipoContrato FROM contrato WHERE idContrato = 60"_s << u"2"_s
                              << u"O tipo do contrato 60 mudou depois que a lista foi lida"_s;
        // The anniversary moves to March.
        QTest::newRow("mês do cadastro")
            << QList<int>{} << u"alteraContrato"_s << QStringList{u"60"_s, u"cadastro"_s, u"10/03/2025"_s}
            << u"substr(CAST(dtCadastro AS TEXT), 1, 10) FROM contrato WHERE idContrato = 60"_s
            << u"2025-03-10"_s
            << u"A data de cadastro do contrato 60 mudou depois que a lista foi lida e ele não faz mais "
               "aniversário a reajustar em 02/2026"_s;
        // Still February, but not a year old at the end of February 2026.
        QTest::newRow("ano do cadastro")
            << QList<int>{} << u"alteraContrato"_s << QStringList{u"60"_s, u"cadastro"_s, u"10/02/2026"_s}
            << u"substr(CAST(dtCadastro AS TEXT), 1, 10) FROM contrato WHERE idContrato = 60"_s
            << u"2026-02-10"_s << u"A data de cadastro do contrato 60 mudou depois que a lista foi lida"_s;
    }
    // Another workstation changes what put a contract on the list (its status, its type, its
    // registration date) between the list and "Atualizar": the run is refused naming the contract and
    // what changed, and raises or records nothing.
    void reajusteDeContratoMudadoDepoisDaLista() {
        QFETCH(QList<int>, tipos);
        QFETCH(QString, tarefa);
        QFETCH(QStringList, argumentos);
        QFETCH(QString, conferencia);
        QFETCH(QString, mudou);
        QFETCH(QString, recusa);
        auto f = listaReajuste(u"02/2026"_s, {}, tipos);
        QCOMPARE(JanelasEstacao::contratosNaLista(*f), (QList<int>{30, 60}));
        const TResultadoEstacao r = outraFaz(tarefa, argumentos);
        QCOMPARE(r.codigo, 0);
        QCOMPARE(volte(u"SELECT "_s + conferencia).toString(), mudou);
        QTest::mouseClick(f->btnAtualizar, Qt::LeftButton);
        const QString msg = msgs().ultimo();
        QVERIFY2(msg.startsWith(u"Finalização com ERRO.\n"_s + recusa) &&
                     msg.endsWith(u": nenhum contrato foi reajustado. Liste os contratos de novo."_s),
                 qPrintable(msg));
        QCOMPARE(valorDe(301), u"100,00"_s);
        QCOMPARE(valorDe(612), u"300,00"_s);
        QCOMPARE(conta(u"AtualizacaoAnual"_s), 0);
        QCOMPARE(conta(u"AtualizacaoAnual_Contrato"_s), 0);
    }

    // ---- Two adjustments of overlapping lists: the refusal names the contract the other one adjusted

    void reajustesSobrepostos_data() {
        QTest::addColumn<bool>("aoMesmoTempo");
        QTest::newRow("a outra reajustou entre a lista e o clique") << false;
        QTest::newRow("a outra espera o reajuste desta") << true;
    }
    // One run adjusts 60; the other listed 30 and 60. The second is refused naming 60 (its own link of
    // 30, written a moment before in the same statement, is no conflict) and stores nothing.
    void reajustesSobrepostos() {
        QFETCH(bool, aoMesmoTempo);
        const QString recusa =
            u"Finalização com ERRO.\nO contrato 60 já foi reajustado no aniversário 02/2026: "
            "nenhum contrato foi reajustado. Liste os contratos de novo."_s;
        if (aoMesmoTempo) {
            outraNoFimDe(u"SPUFatura_ReajusteAnual2"_s, u"reajusta"_s, {u"02/2026"_s});
            QCOMPARE(reajusta(msgs(), u"02/2026"_s, {60}), u"Contratos Atualizados com Sucesso"_s);
            QVERIFY(esperou);
            const TResultadoEstacao r = outra->termina();
            QCOMPARE(r.codigo, 0);
            QCOMPARE(r.resultado, recusa);
        } else {
            auto f = listaReajuste(u"02/2026"_s, {});
            QCOMPARE(JanelasEstacao::contratosNaLista(*f), (QList<int>{30, 60}));
            QCOMPARE(outraFaz(u"reajusta"_s, {u"02/2026"_s, u"60"_s}).resultado,
                     u"Contratos Atualizados com Sucesso"_s);
            QTest::mouseClick(f->btnAtualizar, Qt::LeftButton);
            QCOMPARE(msgs().ultimo(), recusa);
        }
        QCOMPARE(valorDe(301), u"100,00"_s);
        QCOMPARE(valorDe(612), u"315,00"_s);
        QCOMPARE(conta(u"AtualizacaoAnual"_s), 1);
        QCOMPARE(amb->primeiraColuna(u"SELECT idContrato FROM AtualizacaoAnual_Contrato"_s),
                 QStringList{u"60"_s});
    }

    // ---- The billing tab changes only what it showed

    void abaDeFaturamentoDepoisDeUmReajuste_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("sucesso");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("gravado");
        QTest::newRow("Alterar Valor")
            << u"valor"_s << u"150"_s << u"2 Parcelas Tiveram seu Valor de Fatura Atualizada"_s
            << u"vlFatura"_s << u"150.00,150.00"_s;
        QTest::newRow("Alterar Vencimento") << u"vencimento"_s << u"20/04/2026"_s
                                            << u"2 Parcelas Tiveram seu Vencimento de Fatura Atualizada"_s
                                            << u"dtVencimento"_s << u"2026-04-20,2026-05-20"_s;
    }
    // The tab lists contract 60 (612 and 613 at 300,00), another workstation's adjustment raises them to
    // 315,00, then the clerk changes them: refused as the settlement refuses, nothing stored, the list
    // read again with the raise and the clerk's marks and typing kept; the next click, made seeing the
    // raise, changes them.
    void abaDeFaturamentoDepoisDeUmReajuste() {
        QFETCH(QString, campo);
        QFETCH(QString, digitado);
        QFETCH(QString, sucesso);
        QFETCH(QString, coluna);
        QFETCH(QString, gravado);
        auto f = janelaContrato(60);
        f->pgcDados->setCurrentWidget(f->tbsFaturamento);
        auto *fat = f->tbsFaturamento->findChild<TfraFaturamento *>();
        const auto marcadas = [fat] {
            QStringList r;
            for (int i = 0; i < fat->lsvFaturas->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *it = fat->lsvFaturas->topLevelItem(i);
                r << it->data(0, Qt::UserRole).toString() +
                         (it->checkState(0) == Qt::Checked ? u"+"_s : u"-"_s) + it->text(1);
            }
            return r;
        };
        for (int i = 0; i < fat->lsvFaturas->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = fat->lsvFaturas->topLevelItem(i);
            const int id = it->data(0, Qt::UserRole).toInt();
            it->setCheckState(0, id == 612 || id == 613 ? Qt::Checked : Qt::Unchecked);
        }
        QCOMPARE(marcadas(), (QStringList{u"612+300,00"_s, u"613+300,00"_s, u"611-300,00"_s}));
        QCOMPARE(outraFaz(u"reajusta"_s, {u"02/2026"_s, u"60"_s}).resultado,
                 u"Contratos Atualizados com Sucesso"_s);
        const auto clica = [&] {
            if (campo == u"valor"_s) {
                fat->edtVlFatura->setText(digitado);
                fat->btnAlteraValor->click();
            } else {
                fat->edtDtVencFatura->setText(digitado);
                fat->btnAlterarVencimentoFatura->click();
            }
            return msgs().ultimo();
        };
        const QString recusa = clica();
        QVERIFY2(
            recusa.startsWith(u"Outra estação alterou estas faturas depois que a lista foi lida. Nada foi "
                              "gravado.\n"_s) &&
                recusa.contains(u"Fatura 04/2026 (nº 612): o valor passou de 300,00 para 315,00."_s) &&
                recusa.contains(u"Fatura 05/2026 (nº 613): o valor passou de 300,00 para 315,00."_s),
            qPrintable(recusa));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QCOMPARE(conta(u"fatura WHERE idContrato = 60 AND vlFatura = 315"_s), 3);
        QCOMPARE(conta(u"fatura WHERE idFatura = 612 AND dtVencimento = '2026-04-10'"_s), 1);
        QCOMPARE(conta(u"fatura WHERE idFatura = 613 AND dtVencimento = '2026-05-10'"_s), 1);
        QCOMPARE(marcadas(), (QStringList{u"612+315,00"_s, u"613+315,00"_s, u"611-315,00"_s}));
        QCOMPARE(clica(), sucesso);
        QStringList agora;
        for (const QVariant &v : {volte(u"SELECT %1 FROM fatura WHERE idFatura = 612"_s.arg(coluna)),
                                  volte(u"SELECT %1 FROM fatura WHERE idFatura = 613"_s.arg(coluna))})
            agora << (campo == u"valor"_s ? Dinheiro::deReais(v.toDouble()).sql() : v.toString().left(10));
        QCOMPARE(agora.join(u','), gravado);
    }

    // Another workstation settles 612 after the tab listed it: the change of 612 and 613 is refused
    // whole (613 was not changed alone), the list shows 612 paid and 613 still checked, and the next
    // click changes 613.
    void abaDeFaturamentoDepoisDeUmaBaixa() {
        auto f = janelaContrato(60);
        f->pgcDados->setCurrentWidget(f->tbsFaturamento);
        auto *fat = f->tbsFaturamento->findChild<TfraFaturamento *>();
        for (int i = 0; i < fat->lsvFaturas->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = fat->lsvFaturas->topLevelItem(i);
            const int id = it->data(0, Qt::UserRole).toInt();
            it->setCheckState(0, id == 612 || id == 613 ? Qt::Checked : Qt::Unchecked);
        }
        QCOMPARE(outraFaz(u"baixa"_s, {u"60"_s, u"300"_s, u"612"_s}).resultado, Sucesso);
        fat->edtVlFatura->setText(u"150"_s);
        fat->btnAlteraValor->click();
        const QString recusa = msgs().ultimo();
        QVERIFY2(
            recusa.startsWith(u"Outra estação alterou estas faturas depois que a lista foi lida. Nada foi "
                              "gravado.\nA fatura 612 não está em aberto (referência 04/2026: excluída ou "
                              "já paga)."_s),
            qPrintable(recusa));
        QCOMPARE(valorDe(613), u"300,00"_s);
        QStringList lista;
        for (int i = 0; i < fat->lsvFaturas->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = fat->lsvFaturas->topLevelItem(i);
            lista << it->data(0, Qt::UserRole).toString() +
                         (it->checkState(0) == Qt::Checked ? u"+"_s : u"-"_s) +
                         (TfraFaturasContrato::pago(it) ? u"pago"_s : QString());
        }
        QCOMPARE(lista, (QStringList{u"612-pago"_s, u"613+"_s, u"611-"_s}));
        QCOMPARE(fat->edtVlFatura->Dinheiro(), Dinheiro::centavos(15000));
        fat->btnAlteraValor->click();
        QCOMPARE(msgs().ultimo(), u"1 Parcelas Tiveram seu Valor de Fatura Atualizada"_s);
        QCOMPARE(valorDe(613), u"150,00"_s);
        QCOMPARE(valorDe(612, "vlPago"), u"300,00"_s);
    }

    // The adjustment holds contract 60's instalments while another workstation's billing tab, read
    // before the raise, changes 612: it waits, then is refused and stores nothing.
    void abaDeFaturamentoDuranteUmReajuste_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("digitado");
        QTest::newRow("Alterar Valor") << u"valor"_s << u"150"_s;
        QTest::newRow("Alterar Vencimento") << u"vencimento"_s << u"20/04/2026"_s;
    }
    void abaDeFaturamentoDuranteUmReajuste() {
        QFETCH(QString, campo);
        QFETCH(QString, digitado);
        outraNoFimDe(u"SPUFatura_ReajusteAnual2"_s, u"alteraFatura"_s, {u"60"_s, u"612"_s, campo, digitado});
        QCOMPARE(reajusta(msgs(), u"02/2026"_s, {60}), u"Contratos Atualizados com Sucesso"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = outra->termina();
        QCOMPARE(r.codigo, 0);
        QVERIFY2(
            r.resultado.startsWith(u"Outra estação alterou estas faturas depois que a lista foi lida. "
                                   "Nada foi gravado.\nFatura 04/2026 (nº 612): o valor passou de 300,00 "
                                   "para 315,00."_s),
            qPrintable(r.mensagens.join(u" / "_s)));
        QCOMPARE(valorDe(612), u"315,00"_s);
        QCOMPARE(conta(u"fatura WHERE idFatura = 612 AND dtVencimento = '2026-04-10'"_s), 1);
        QCOMPARE(conta(u"AtualizacaoAnual_Contrato WHERE idContrato = 60"_s), 1);
    }
};

VZ_TEST_MAIN_ESTACOES(TstConcorrenciaBaixa, tarefas())
#include "tst_concorrenciabaixa.moc"

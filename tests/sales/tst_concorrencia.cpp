// Two workstations writing the same rows at once, on both servers. This workstation drives a real
// window; at a chosen point inside its transaction another workstation (this program started again,
// TOutraEstacao) does the same or a conflicting operation through its own windows and is seen to wait
// for the lock (PostgreSQL) or for the write transaction (the embedded server, one writer). The
// outcome must be what one after the other gives, or a refusal with its reason: never a duplicate, an
// orphan, or a success that changed nothing. The ledger's invariants are checked after each case.

#include "ClickableLabel.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Criptografia.h"
#include "Faturas.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "IntegerEdt.h"
#include "JanelasEstacao.h"
#include "ModalTeste.h"
#include "OutraEstacao.h"
#include "Procedimento.h"
#include "Razao.h"
#include "ServidorLocal.h"
#include "TelaVirtual.h"
#include "ufraFaturamento.h"
#include "ufraIPTU.h"
#include "ufrmAdiantamentoParcela.h"
#include "ufrmAlteraSenha.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmCadBairro.h"
#include "ufrmCadContrato.h"
#include "ufrmCadEstado.h"
#include "ufrmCadLogradouro.h"
#include "ufrmCadLote.h"
#include "ufrmCadQuadra.h"
#include "ufrmCadUsuario.h"
#include "ufrmEstornarFaturas.h"
#include "ufrmGerarIPTU.h"
#include "ufrmLocalizaContrato.h"
#include "ufrmReajustesParcelas.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

using namespace JanelasEstacao;

const char *const Corporativo = R"(
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia) VALUES (1, 'VARZELONTE');
INSERT INTO tbgFilial (idFilial, nmFilial, idEmpresa) VALUES (1, 'MATRIZ', 1);
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'ANA CAIXA'), (2, 'BRUNO BALCAO');
INSERT INTO segUsuario (idPessoa, nmLogin, idFilial, dsSenha) VALUES (1, 'ana', 1, '%1'), (2, 'bruno', 1, '%1');
INSERT INTO segVisibilidadeFilial (idUsuario, idFilial) VALUES (1, 1), (2, 1);
)";

// Contract 10 owes three instalments. Contract 20's invoices 201 and 202 were settled together by
// payment 2000 (two documents), 203 alone by payment 2003. Contracts 30 (one open instalment) and 31
// (none) have their anniversary in February. 40 and 50 have no invoices; 50 has an attachment. Lot 7
// is for sale; district 2 has no street.
const char *const Programa = R"(
INSERT INTO estado (idEstado, sgEstado) VALUES (1, 'SP');
INSERT INTO cidade (idCidade, nmCidade, idEstado) VALUES (1, 'Várzea Paulista', 1);
INSERT INTO bairro (idBairro, nmBairro, idCidade) VALUES (1, 'Centro', 1), (2, 'Jardim Novo', 1);
INSERT INTO logradouro (idLogradouro, dsLogradouro, idBairro, cdCEP) VALUES (1, 'Rua das Acácias', 1, '13224010');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A'), (2, 'B');
INSERT INTO lote (idLote, cdLote, idQuadra, idUF, idCidade, idBairro, idLogradouro, flVendido)
VALUES (1, '1', 1, 1, 1, 1, 1, 1), (2, '2', 1, 1, 1, 1, 1, 1), (3, '3', 1, 1, 1, 1, 1, 1),
       (4, '4', 1, 1, 1, 1, 1, 1), (5, '5', 1, 1, 1, 1, 1, 1), (6, '6', 1, 1, 1, 1, 1, 1),
       (7, '7', 1, 1, 1, 1, 1, 0);
INSERT INTO TipoContrato (idTipoContrato, nmTipoContrato) VALUES (1, 'RESIDENCIAL');
INSERT INTO TipoCobranca (idTipoCobranca, nmTipoCobranca, prMulta, prJuros, flUtilizarIGPM)
VALUES (1, 'PADRAO', 2, 1, 0);
INSERT INTO contrato (idContrato, nmCliente, cdCPF, cdRG, dtCadastro, idLote, vlEntrada, qtdParcelas, vlParcela,
                      dtPrimeiroVencimento, idLogradouro, nnResidencia, idTipoContrato, idTipoCobranca, flCancelado)
VALUES (10, 'FULANO DE TAL', '52998224725', '1', '2025-06-01', 1, 0, 3, 100, '2026-04-10', 1, '1', 1, 1, 0),
       (20, 'BELTRANA', '52998224725', '2', '2025-06-01', 2, 0, 3, 350.55, '2025-07-10', 1, '2', 1, 1, 0),
       (30, 'CICLANO', '52998224725', '3', '2025-02-15', 3, 0, 1, 100, '2026-04-15', 1, '3', 1, 1, 0),
       (31, 'QUITADO', '52998224725', '4', '2025-02-20', 4, 0, 1, 100, '2025-03-20', 1, '4', 1, 1, 0),
       (40, 'DESISTENTE', '52998224725', '5', '2025-06-01', 5, 0, 1, 100, '2026-04-10', 1, '5', 1, 1, 0),
       (50, 'NOVO', '52998224725', '6', '2025-06-01', 6, 0, 3, 120, '2026-05-01', 1, '6', 1, 1, 0);
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento,
                    vlPago, dtPago, idUsuarioBaixa, idFilialBaixa, flDeletado)
VALUES (101, 10, 2, '04/2026', '1/3', 100, '2026-04-10', NULL, NULL, NULL, NULL, 0),
       (102, 10, 2, '05/2026', '2/3', 100, '2026-05-10', NULL, NULL, NULL, NULL, 0),
       (103, 10, 2, '06/2026', '3/3', 100, '2026-06-10', NULL, NULL, NULL, NULL, 0),
       (201, 20, 2, '07/2025', '1/3', 350.55, '2025-07-10', 350.55, '2025-07-10 10:00:00', 1, 1, 0),
       (202, 20, 2, '08/2025', '2/3', 350.55, '2025-08-10', 350.55, '2025-07-10 10:00:00', 1, 1, 0),
       (203, 20, 2, '09/2025', '3/3', 350.55, '2025-09-10', 350.55, '2025-09-10 10:00:00', 1, 1, 0),
       (301, 30, 2, '04/2026', '1/1', 100, '2026-04-15', NULL, NULL, NULL, NULL, 0);
INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento)
VALUES (2000, 1, 701.10, '2025-07-10 10:00:00'), (2003, 1, 350.55, '2025-09-10 10:00:00');
INSERT INTO finPagamentoDoc (idPagamento, vlPagamento, idTipoPagamento)
VALUES (2000, 400, 1), (2000, 301.10, 1), (2003, 350.55, 1);
INSERT INTO finFaturaPagamento (idPagamento, idFatura) VALUES (2000, 201), (2000, 202), (2003, 203);
INSERT INTO arquivoContrato (idArquivo, nmArquivo, dsTamanho, idContrato, dtEnviado, idUsuarioEnvio)
VALUES (1, '260301-contrato.pdf', '1 KB', 50, '2026-03-01 10:00:00', 1);
INSERT INTO usuario (idUsuario, nmUsuario, cdLogin, cdLoginChave, dsSenha) VALUES (1, 'ANA', 'ANA', 'ana', '%1');
)";

// Both workstations' clock: nothing listed is overdue.
const QDateTime Agora(QDate(2026, 3, 10), QTime(9, 0));
const QString SenhaInicial = u"senha1"_s;
const QStringList Permissoes{u"28000005"_s, u"28000006"_s, u"28000007"_s,
                             u"28000008"_s, u"28000009"_s, u"28000010"_s};

// ---- What a clerk does, at either workstation

// Lists the anniversary month, keeps only `manter` (empty: every contract listed) and runs 5 % from
// April 2026.
QString reajusta(TMensagensTeste &m, const QString &aniversario, const QList<int> &manter) {
    TfrmReajustesParcelas f;
    f.show();
    QApplication::setActiveWindow(&f);
    f.edtAniversario->setText(aniversario);
    f.grpStatus->button(0)->setChecked(true);
    QTest::mouseClick(f.btnListar, Qt::LeftButton);
    JanelasEstacao::deixaNaLista(f, manter);
    f.edtAliquota->setText(u"5"_s);
    f.edtReferencia->setText(u"04/2026"_s);
    QTest::mouseClick(f.btnAtualizar, Qt::LeftButton);
    return m.ultimo();
}

// The contract window with contract `id` on its data page.
std::unique_ptr<TfrmCadContrato> janelaContrato(int id) {
    auto f = std::make_unique<TfrmCadContrato>();
    f->resize(1100, 650);
    f->show();
    ativa(f.get());
    if (id > 0) {
        f->cmbLocalizaPor->setCurrentIndex(0);
        f->EdtTextoLocaliza->setText(QString::number(id));
        f->btnLocalizaClick();
        f->dbgDblClick();
    }
    return f;
}

// Cancels the contract, answering Yes to the question; what it was told next.
QString cancela(TMensagensTeste &m, int contrato) {
    auto f = janelaContrato(contrato);
    const qsizetype antes = m.registros.size();
    m.responde(Resultado::Sim); // then No to printing the agreement
    f->btnCancelarContrato->click();
    return m.registros.value(antes + 1).texto;
}

// A new contract on lot `lote` through the contract window.
QString novoContrato(TMensagensTeste &m, int lote) {
    auto f = janelaContrato(0);
    f->tbtIncluiClick();
    f->edtCPF->setText(u"52998224725"_s);
    f->edtCliente->setText(u"COMPRADOR"_s);
    f->edtRG->setText(u"12.345"_s);
    escolhe(f->cbQuadra, 1);
    escolhe(f->cbLote, lote);
    f->edtQtdeParcelas->setValor(12);
    f->edtValParcela->setValor(300);
    f->edtValorEntrada->setValor(0);
    f->edtQtdeParcelasEntrada->setValor(0);
    f->edtVctoPrimParcela->setText(u"10/04/2026"_s);
    f->edtResidencia->setText(u"10"_s);
    escolhe(f->cbLogradouro, 1);
    escolhe(f->cbTipoContrato, 1);
    escolhe(f->cbTIpoCobranca, 1);
    f->tbtGravaClick();
    return m.ultimo();
}

// Moves a contract to lot `lote` through the contract window.
QString trocaLote(TMensagensTeste &m, int contrato, int lote) {
    auto f = janelaContrato(contrato);
    f->tbtAlteraClick();
    escolhe(f->cbLote, lote);
    f->edtQtdeParcelasEntrada->setValor(0);
    f->tbtGravaClick();
    return m.ultimo();
}

QString geraFaturas(TMensagensTeste &m, int contrato) {
    auto f = janelaContrato(contrato);
    f->pgcDados->setCurrentWidget(f->tbsFaturamento);
    f->tbsFaturamento->findChild<TfraFaturamento *>()->tbGerarFaturas->click();
    return m.ultimo();
}

// Deletes one open invoice of a contract through the billing tab, answering Yes.
QString excluiFatura(TMensagensTeste &m, int contrato, int fatura) {
    auto f = janelaContrato(contrato);
    f->pgcDados->setCurrentWidget(f->tbsFaturamento);
    auto *fat = f->tbsFaturamento->findChild<TfraFaturamento *>();
    for (int i = 0; i < fat->lsvFaturas->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = fat->lsvFaturas->topLevelItem(i);
        it->setCheckState(0, it->data(0, Qt::UserRole).toInt() == fatura ? Qt::Checked : Qt::Unchecked);
    }
    m.responde(Resultado::Sim);
    fat->tbExcluirFaturas->click();
    return m.ultimo();
}

QString geraIPTU(TMensagensTeste &m, int contrato, const QString &ano) {
    auto f = janelaContrato(contrato);
    f->pgcDados->setCurrentWidget(f->tbsIPTU);
    naProximaModal([ano](QWidget *w) {
        auto *d = w->findChild<TfrmGerarIPTU *>();
        QVERIFY(d);
        d->edtValor->setText(u"412,37"_s);
        d->edtVencimento->setText(u"20/04/"_s + ano);
        d->edtAno->setText(ano);
        d->btnGravar->click();
    });
    f->tbsIPTU->findChild<TfraIPTU *>()->btnGerarIpTu->click();
    return m.ultimo();
}

// The registrations: a new block, a new lot in a block, a new state; a block or a district deleted.
QString novaQuadra(TMensagensTeste &m, const QString &codigo) {
    TfrmCadQuadra f;
    f.show();
    f.tbtIncluiClick();
    f.edtCdQuadra->setText(codigo);
    f.tbtGravaClick();
    return m.ultimo();
}

QString novoLote(TMensagensTeste &m, int quadra, const QString &codigo) {
    TfrmCadLote f;
    f.show();
    f.tbtIncluiClick();
    f.edtCdLote->setText(codigo);
    escolhe(f.cbQuadra, quadra);
    escolhe(f.cbUF, 1);
    escolhe(f.cbCidade, 1);
    escolhe(f.cbBairro, 1);
    escolhe(f.cbLogradouro, 1);
    f.edtMetrosLoteFrente->setValor(10);
    f.edtMetrosLoteFundo->setValor(10);
    f.edtMetrosLoteEsquerdo->setValor(25);
    f.edtMetrosLoteDireito->setValor(25);
    f.tbtGravaClick();
    return m.ultimo();
}

// Whether the screen shows the waiting notice in `r`: its frame, mostly its background, and text.
bool mostraAviso(const QImage &tela, const QRect &r) {
    if (r.width() < 3 || r.height() < 3 || !tela.rect().contains(r))
        return false;
    int fundo = 0, texto = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = tela.pixel(x, y) & 0xffffff;
            if (x == r.left() || x == r.right() || y == r.top() || y == r.bottom()) {
                if (c != TAvisoEspera::Borda)
                    return false;
            } else if (c == TAvisoEspera::Fundo) {
                ++fundo;
            } else if (qGray(c) < 96) {
                ++texto;
            }
        }
    return fundo * 2 > (r.width() - 2) * (r.height() - 2) && texto >= 100;
}

QString novoEstado(TMensagensTeste &m, const QString &sigla) {
    TfrmCadEstado f;
    f.show();
    f.tbtIncluiClick();
    f.EdtSgEstado->setText(sigla);
    f.tbtGravaClick();
    return m.ultimo();
}

QString novoUsuario(TMensagensTeste &m, const QString &login) {
    TfrmCadUsuario f;
    f.show();
    f.tbtIncluiClick();
    f.bedtNome->setText(u"Caixa Dois"_s);
    f.edtLogin->setText(login);
    f.edtSenha->setText(u"senha123"_s);
    f.tbtGravaClick();
    return m.ultimo();
}

QString novoLogradouro(TMensagensTeste &m, int bairro, const QString &nome) {
    TfrmCadLogradouro f;
    f.idBairro = bairro;
    f.show();
    f.tbtIncluiClick();
    f.edtNmLogradouro->setText(nome);
    f.tbtGravaClick();
    return m.ultimo();
}

// Finds the record by the text of the first search column and deletes it, answering Yes.
QString exclui(TfrmCadSPBase &f, TMensagensTeste &m, const QString &busca) {
    f.show();
    f.cmbLocalizaPor->setCurrentIndex(0);
    f.EdtTextoLocaliza->setText(busca);
    f.btnLocalizaClick();
    m.responde(Resultado::Sim);
    f.tbtExcluiClick();
    return m.ultimo();
}

// The user "ANA" opened for editing in the user registration.
std::unique_ptr<TfrmCadUsuario> editaUsuario() {
    auto f = std::make_unique<TfrmCadUsuario>();
    f->show();
    f->cmbLocalizaPor->setCurrentIndex(1);
    f->EdtTextoLocaliza->setText(u"ANA"_s);
    f->btnLocalizaClick();
    f->dbgDblClick();
    f->tbtAlteraClick();
    return f;
}

QString alteraSenha(TMensagensTeste &m, const QString &atual, const QString &nova) {
    TfrmAlteraSenha f;
    f.show();
    f.EdtSenhaAtual->setText(atual);
    f.EdtSenhaNova->setText(nova);
    f.EdtSenhaNova2->setText(nova);
    f.btnOKClick();
    return m.ultimo();
}

// ---- The other workstation's tasks: each takes its arguments as texts

QString excluiAnexo(int idArquivo) {
    try {
        TProcedimento sp(&DM->ADOConnectionVarzelonte, u"dbo.SPDarquivoContrato"_s);
        sp.set(u"@idArquivo"_s, idArquivo);
        sp.ExecProc();
        return u"excluído"_s;
    } catch (const Exception &e) {
        return e.Message();
    }
}

// One instalment written by the procedure alone, as another system would.
QString faturaAvulsa(int idContrato) {
    try {
        TProcedimento sp(&DM->ADOConnectionVarzelonte, u"dbo.SPIFatura"_s);
        sp.set(u"@idContrato"_s, idContrato)
            .set(u"@cdReferencia"_s, u"09/2026"_s)
            .set(u"@vlFatura"_s, QVariant::fromValue(Dinheiro::centavos(10000)))
            .set(u"@dtVencimento"_s, QDate(2026, 9, 10))
            .set(u"@cdParcela"_s, u"99/99"_s)
            .set(u"@idTipoFatura"_s, 2);
        sp.ExecProc();
        return u"gravada"_s;
    } catch (const Exception &e) {
        return e.Message();
    }
}

const TTarefasEstacao &tarefas() {
    static const TTarefasEstacao t{
        {u"estorna"_s,
         [](TEstacao &e) {
             auto f = janelaEstorno(e.argumentos.at(0).toInt());
             return estorna(*f, e.mensagens, inteiros(e.argumentos.mid(1)));
         }},
        {u"estornaEBaixa"_s,
         [](TEstacao &e) {
             const int contrato = e.argumentos.at(0).toInt();
             const int fatura = e.argumentos.at(1).toInt();
             {
                 auto f = janelaEstorno(contrato);
                 estorna(*f, e.mensagens, {fatura});
             }
             return baixa(e.mensagens, contrato, {fatura}, e.argumentos.at(2));
         }},
        {u"baixa"_s,
         [](TEstacao &e) {
             return baixa(e.mensagens, e.argumentos.at(0).toInt(), inteiros(e.argumentos.mid(2)),
                          e.argumentos.at(1));
         }},
        {u"adianta"_s,
         [](TEstacao &e) {
             return adianta(e.mensagens, e.argumentos.at(0).toInt(), e.argumentos.at(1).toInt(),
                            e.argumentos.at(2));
         }},
        {u"reajusta"_s,
         [](TEstacao &e) {
             return reajusta(e.mensagens, e.argumentos.at(0), inteiros(e.argumentos.mid(1)));
         }},
        {u"cancela"_s, [](TEstacao &e) { return cancela(e.mensagens, e.argumentos.at(0).toInt()); }},
        {u"novoContrato"_s,
         [](TEstacao &e) { return novoContrato(e.mensagens, e.argumentos.at(0).toInt()); }},
        {u"trocaLote"_s,
         [](TEstacao &e) {
             return trocaLote(e.mensagens, e.argumentos.at(0).toInt(), e.argumentos.at(1).toInt());
         }},
        {u"geraFaturas"_s, [](TEstacao &e) { return geraFaturas(e.mensagens, e.argumentos.at(0).toInt()); }},
        {u"excluiFatura"_s,
         [](TEstacao &e) {
             return excluiFatura(e.mensagens, e.argumentos.at(0).toInt(), e.argumentos.at(1).toInt());
         }},
        {u"geraIPTU"_s,
         [](TEstacao &e) { return geraIPTU(e.mensagens, e.argumentos.at(0).toInt(), e.argumentos.at(1)); }},
        {u"novaQuadra"_s, [](TEstacao &e) { return novaQuadra(e.mensagens, e.argumentos.at(0)); }},
        {u"novoLote"_s,
         [](TEstacao &e) { return novoLote(e.mensagens, e.argumentos.at(0).toInt(), e.argumentos.at(1)); }},
        {u"novoEstado"_s, [](TEstacao &e) { return novoEstado(e.mensagens, e.argumentos.at(0)); }},
        {u"novoUsuario"_s, [](TEstacao &e) { return novoUsuario(e.mensagens, e.argumentos.at(0)); }},
        // Saves a state while the test holds the lock, its window on the test's screen (TTelaVirtual):
        // stops (TOutraEstacao::pausa) with the window drawn and the pointer on "Aceitar" ("@antes x
        // y", the pointer), at the first wait report from 500 ms ("@espera x y w h c": the notice's
        // place and whether Qt's cursor is the wait cursor) and from 1,5 s ("@segue", the same).
        // Reports the outcome and whether the sign is gone afterwards.
        {u"novoEstadoNaTela"_s,
         [](TEstacao &e) {
             TConexaoBD &c = DM->ADOConnectionVarzelonte;
             const TConexaoBD::TAoEsperar antes = c.aoEsperar();
             c.setAoEsperar([antes](int ms) {
                 if (antes)
                     antes(ms);
                 static int pausas = 0;
                 const int marcos[] = {500, 1500};
                 if (ms < 0 || pausas >= 2 || ms < marcos[pausas])
                     return;
                 const QRect r = DM->AvisoEspera().geometria();
                 const QCursor *cursor = QApplication::overrideCursor();
                 const bool espera = cursor && cursor->shape() == Qt::WaitCursor;
                 TOutraEstacao::pausa((pausas++ == 0 ? "@espera " : "@segue ") +
                                      u"%1 %2 %3 %4 %5"_s.arg(r.x())
                                          .arg(r.y())
                                          .arg(r.width())
                                          .arg(r.height())
                                          .arg(int(espera))
                                          .toLatin1());
             });
             TfrmCadEstado f;
             f.show();
             f.activateWindow();
             if (!QTest::qWaitForWindowActive(&f))
                 return u"A janela não apareceu."_s;
             f.tbtIncluiClick();
             f.EdtSgEstado->setText(e.argumentos.at(0));
             const QPoint ponteiro = f.tbtGrava->mapToGlobal(f.tbtGrava->rect().center());
             QCursor::setPos(ponteiro);
             QCoreApplication::sendPostedEvents();
             QCoreApplication::processEvents();
             // A reply from the X server: what was drawn and the pointer's move are on the screen.
             f.screen()->grabWindow(0, 0, 0, 1, 1);
             TOutraEstacao::pausa("@antes " + u"%1 %2"_s.arg(ponteiro.x()).arg(ponteiro.y()).toLatin1());
             f.tbtGravaClick();
             const QString r = e.mensagens.ultimo();
             const bool resta = DM->AvisoEspera().visivel() || QApplication::overrideCursor();
             return u"%1|%2"_s.arg(r, resta ? u"resta"_s : u"sumiu"_s);
         }},
        // Another program's window over `x y w h` of the test's screen, until it is drawn there; it
        // goes with the process and leaves its pixels for the windows under it to draw again.
        {u"cobre"_s,
         [](TEstacao &e) {
             QWidget w(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
             w.setAutoFillBackground(true);
             w.setPalette(QPalette(Qt::darkBlue));
             w.setGeometry(e.argumentos.at(0).toInt(), e.argumentos.at(1).toInt(), e.argumentos.at(2).toInt(),
                           e.argumentos.at(3).toInt());
             w.show();
             if (!QTest::qWaitForWindowExposed(&w))
                 return u"A janela não apareceu."_s;
             QCoreApplication::sendPostedEvents();
             QCoreApplication::processEvents();
             w.screen()->grabWindow(0, 0, 0, 1, 1);
             return QString();
         }},
        {u"excluiQuadra"_s,
         [](TEstacao &e) {
             TfrmCadQuadra f;
             return exclui(f, e.mensagens, e.argumentos.at(0));
         }},
        {u"excluiBairro"_s,
         [](TEstacao &e) {
             TfrmCadBairro f;
             return exclui(f, e.mensagens, e.argumentos.at(0));
         }},
        {u"renomeiaUsuario"_s,
         [](TEstacao &e) {
             auto f = editaUsuario();
             f->bedtNome->setText(e.argumentos.at(0));
             f->tbtGravaClick();
             return e.mensagens.ultimo();
         }},
        {u"alteraSenha"_s,
         [](TEstacao &e) {
             e.geral.dsSenha = GerarHashMD5(e.argumentos.at(0));
             e.geral.nmLogin = u"ana"_s;
             return alteraSenha(e.mensagens, e.argumentos.at(0), e.argumentos.at(1));
         }},
        {u"excluiAnexo"_s, [](TEstacao &e) { return excluiAnexo(e.argumentos.at(0).toInt()); }},
        {u"faturaAvulsa"_s, [](TEstacao &e) { return faturaAvulsa(e.argumentos.at(0).toInt()); }},
        // Holds invoice 101 ("@travadas"); at libera() takes 102 in another transaction and lets 101
        // go ("@uma"); at the next libera(), 102. On the embedded server, where a write transaction
        // holds the whole database, the first is a write transaction and the second a read, which a
        // commit waits for.
        {u"duasTravas"_s,
         [](TEstacao &) {
             TConexaoBD &primeira = DM->ADOConnectionVarzelonte;
             TConexaoBD segunda(&DM->Servidor());
             segunda.setServidor(Geral->Servidor);
             segunda.setDatabase(u"dbVarzelonte"_s);
             segunda.Open();
             const bool pg = primeira.postgresql();
             const auto le = [pg](TConexaoBD &c, int fatura) {
                 TConsulta q(&c, u"SELECT idFatura FROM fatura WHERE idFatura = :id"_s +
                                     (pg ? u" FOR UPDATE"_s : QString()));
                 q.setParam(u"id"_s, fatura);
                 q.Open();
             };
             primeira.BeginTrans();
             if (pg)
                 le(primeira, 101);
             TOutraEstacao::pausa("@travadas");
             segunda.Executar(u"BEGIN"_s);
             le(segunda, 102);
             primeira.RollbackTrans();
             TOutraEstacao::pausa("@uma");
             segunda.Executar(u"ROLLBACK"_s);
             return u"liberadas"_s;
         }},
    };
    return t;
}

} // namespace

class TstConcorrencia : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    std::unique_ptr<TOutraEstacao> outra;
    bool esperou = false;

    TConexaoBD &con() { return DM->ADOConnectionVarzelonte; }
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    int conta(const QString &sql) { return amb->primeiroValor(u"SELECT COUNT(*) FROM "_s + sql).toInt(); }
    QVariant volte(const QString &sql) { return amb->primeiroValor(sql); }

    // At the end of the first call of `procedimento` for which `quando` holds (this workstation's
    // transaction still open), the other workstation starts `tarefa`; this one goes on once that one
    // waits for it, or has finished.
    void outraNoFimDe(const QString &procedimento, const QString &tarefa, const QStringList &argumentos,
                      const std::function<bool(TContextoProc &)> &quando = {}) {
        TDefProcedimento def = *DM->Servidor().procedimento(TProcedimento::normalizaNome(procedimento));
        const TCorpoProc original = def.corpo;
        auto feito = std::make_shared<bool>(false);
        def.corpo = [this, original, tarefa, argumentos, quando, feito](TContextoProc &c) {
            original(c);
            if (*feito || (quando && !quando(c)))
                return;
            *feito = true;
            outra = std::make_unique<TOutraEstacao>(tarefa, argumentos);
            esperou = outra->esperaBloqueio();
        };
        DM->Servidor().registra(def);
    }
    // The other workstation waited for this one and then ended with `r`.
    TResultadoEstacao fimDaOutra() {
        if (!outra) {
            QTest::qFail("A outra estação não foi iniciada.", __FILE__, __LINE__);
            return {};
        }
        return outra->termina();
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        const QString hash = GerarHashMD5(SenhaInicial);
        amb->script(u"dbCorporativo"_s, QString::fromUtf8(Corporativo).arg(hash));
        amb->script(u"dbVarzelonte"_s, QString::fromUtf8(Programa).arg(hash));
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

    // ---- Reversal

    // Both reverse the same settlement: the second waits for the invoice, finds it open and says so.
    void estornoDaMesmaFaturaUmaVez() {
        outraNoFimDe(u"SPIfaturaEstorno"_s, u"estorna"_s, {u"20"_s, u"203"_s});
        auto f = janelaEstorno(20);
        QCOMPARE(estorna(*f, msgs(), {203}), u"Estorno de Parcelas Realizadas com Sucesso."_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QVERIFY2(r.resultado.startsWith(u"Estorno concluído com falhas"_s), qPrintable(r.resultado));
        QVERIFY2(r.mensagens.join(u'\n').contains(u"não está paga"_s), qPrintable(r.mensagens.join(u'\n')));
        QCOMPARE(conta(u"estornoFatura WHERE idFatura = 203"_s), 1);
        QCOMPARE(conta(u"finPagamento WHERE idPagamento = 2003"_s), 0);
        QCOMPARE(conta(u"fatura WHERE idFatura = 203 AND dtPago IS NULL"_s), 1);
    }

    // The two invoices of one payment reversed at once, one at each workstation: the payment goes with
    // the second of them, documents and all.
    void pagamentoCompartilhadoSaiComAUltimaFatura() {
        outraNoFimDe(u"SPDfinPagamento"_s, u"estorna"_s, {u"20"_s, u"202"_s});
        auto f = janelaEstorno(20);
        QCOMPARE(estorna(*f, msgs(), {201}), u"Estorno de Parcelas Realizadas com Sucesso."_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QCOMPARE(r.resultado, u"Estorno de Parcelas Realizadas com Sucesso."_s);
        QCOMPARE(conta(u"finPagamento WHERE idPagamento = 2000"_s), 0);
        QCOMPARE(conta(u"finPagamentoDoc WHERE idPagamento = 2000"_s), 0);
        QCOMPARE(conta(u"estornoFatura WHERE idPagamentoEstornado = 2000"_s), 2);
        QCOMPARE(conta(u"fatura WHERE idFatura IN (201, 202) AND dtPago IS NULL"_s), 2);
    }

    // The list was read before another workstation reversed the invoice and settled it again: the
    // reversal is of the settlement it showed, so it is refused naming both payments, and the fresh
    // settlement stands with its payment.
    void estornoPelaListaVelhaRecusado() {
        auto f = janelaEstorno(20);
        outra =
            std::make_unique<TOutraEstacao>(u"estornaEBaixa"_s, QStringList{u"20"_s, u"203"_s, u"1000"_s});
        const TResultadoEstacao r = fimDaOutra();
        QCOMPARE(r.resultado, u"Baixa de faturas efetuada com sucesso!"_s);
        const int novo = volte(u"SELECT idPagamento FROM finFaturaPagamento WHERE idFatura = 203"_s).toInt();
        QVERIFY(novo != 2003);
        const QString resposta = estorna(*f, msgs(), {203});
        QVERIFY2(resposta.startsWith(u"Estorno concluído com falhas"_s), qPrintable(resposta));
        QVERIFY2(resposta.contains(
                     u"ela mostrava o pagamento 2003 e a fatura está quitada agora pelo pagamento %1."_s.arg(
                         novo)),
                 qPrintable(resposta));
        QCOMPARE(conta(u"estornoFatura WHERE idUsuarioEstorno = 2"_s), 0);
        QCOMPARE(conta(u"finPagamento WHERE idPagamento = %1"_s.arg(novo)), 1);
        QCOMPARE(conta(u"fatura WHERE idFatura = 203 AND dtPago IS NOT NULL"_s), 1);
    }

    // ---- Settlement, advance, cancellation

    // A save that meets other workstations' locks one after the other waits 15 s in all, not 15 s
    // for each: the settlement waits 5 s for the first, then for the second, and is refused 15 s
    // after it began to wait, with nothing written.
    void esperaDaGravacaoSomaAsTravas() {
        outra = std::make_unique<TOutraEstacao>(u"duasTravas"_s);
        QVERIFY(outra->esperaLinha("@travadas"));
        const TConexaoBD::TAoEsperar antes = con().aoEsperar();
        QElapsedTimer desde;
        bool soltou = false;
        con().setAoEsperar([&](int ms) {
            if (antes)
                antes(ms);
            if (ms >= 0 && !desde.isValid())
                desde.start();
            if (ms >= 5000 && !soltou) {
                soltou = true;
                outra->libera();
            }
        });
        const QString r = baixa(msgs(), 10, {101, 102}, u"200"_s);
        const qint64 ms = desde.isValid() ? desde.elapsed() : -1;
        con().setAoEsperar(antes);
        QVERIFY2(soltou, "a baixa não esperou pela primeira trava");
        QVERIFY(outra->esperaLinha("@uma"));
        outra->libera();
        QCOMPARE(fimDaOutra().resultado, u"liberadas"_s);
        QCOMPARE(r, TextosBD::OutraEstacaoGravando);
        QVERIFY2(ms >= TConexaoBD::TempoEsperaMs - 1000 && ms <= TConexaoBD::TempoEsperaMs + 1000,
                 qPrintable(u"%1 ms"_s.arg(ms)));
        QCOMPARE(conta(u"fatura WHERE idContrato = 10 AND dtPago IS NOT NULL"_s), 0);
        QCOMPARE(conta(u"finPagamento"_s), 2);
    }

    // The same instalments advanced at once: the second finds them settled when it reads them under
    // the lock, writes nothing and shows the new total.
    void adiantamentoDasMesmasParcelas() {
        outraNoFimDe(u"SPUBaixaFatura"_s, u"adianta"_s, {u"10"_s, u"2"_s, u"200"_s},
                     [](TContextoProc &c) { return c[u"@idFatura"_s].toInt() == 102; });
        QCOMPARE(adianta(msgs(), 10, 2, u"200"_s), u"Deseja Imprimir o Recibo de Pagamento?"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QVERIFY2(r.resultado.contains(u"mudaram desde o cálculo do total"_s), qPrintable(r.resultado));
        QCOMPARE(conta(u"fatura WHERE dtPago IS NOT NULL AND idContrato = 10"_s), 2);
        QCOMPARE(conta(u"finPagamento"_s), 4);
    }

    // An instalment deleted at one workstation while another settles it: the deletion waits for the
    // invoice and is refused because it is paid.
    void exclusaoDeFaturaBaixadaAoMesmoTempo() {
        outraNoFimDe(u"SPUBaixaFatura2"_s, u"excluiFatura"_s, {u"10"_s, u"101"_s});
        QCOMPARE(baixa(msgs(), 10, {101}, u"100"_s), u"Baixa de faturas efetuada com sucesso!"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QCOMPARE(r.resultado, u"A fatura 101 está paga e não pode ser excluída."_s);
        QCOMPARE(conta(u"fatura WHERE idFatura = 101 AND flDeletado = 0 AND dtPago IS NOT NULL"_s), 1);
    }

    // A contract cancelled while another workstation settles one of its invoices: the settlement waits
    // for the cancellation and is refused, with its reason.
    void baixaDeContratoCanceladoAoMesmoTempo() {
        outraNoFimDe(u"SPUcontrato_Distrato"_s, u"baixa"_s, {u"10"_s, u"100"_s, u"101"_s});
        QCOMPARE(cancela(msgs(), 10), u"Contrato cancelado com sucesso!"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        // The reason as it stands under the window's title, not the support form's "Erro: Exception.".
        QCOMPARE(r.resultado,
                 u"Erro ao Baixar Faturas\nOperação não permitida. O contrato está cancelado."_s);
        QCOMPARE(conta(u"fatura WHERE idContrato = 10 AND dtPago IS NOT NULL"_s), 0);
    }

    // An instalment written while another workstation cancels its contract waits for the cancellation
    // and is refused: a cancelled contract gets no new invoice.
    void faturaDeContratoCanceladoAoMesmoTempo() {
        outraNoFimDe(u"SPUcontrato_Distrato"_s, u"faturaAvulsa"_s, {u"40"_s});
        QCOMPARE(cancela(msgs(), 40), u"Contrato cancelado com sucesso!"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QVERIFY2(r.resultado.contains(u"O contrato está cancelado"_s), qPrintable(r.resultado));
        QCOMPARE(conta(u"fatura WHERE idContrato = 40 AND cdParcela = '99/99'"_s), 0);
    }

    // The same contract cancelled at two workstations: the second is told it already is.
    void cancelamentoUmaVez() {
        outraNoFimDe(u"SPUcontrato_Distrato"_s, u"cancela"_s, {u"40"_s});
        QCOMPARE(cancela(msgs(), 40), u"Contrato cancelado com sucesso!"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QVERIFY2(!r.mensagens.contains(u"Contrato cancelado com sucesso!"_s),
                 qPrintable(r.mensagens.join(u'\n')));
        QVERIFY2(r.resultado.startsWith(u"Erro ao Cancelar Contrato\n"_s), qPrintable(r.resultado));
        QVERIFY(r.resultado.contains(u"O contrato está cancelado"_s));
        QCOMPARE(volte(u"SELECT idUsuarioCancelamento FROM contrato WHERE idContrato = 40"_s).toInt(), 2);
        QCOMPARE(volte(u"SELECT flVendido FROM lote WHERE idLote = 5"_s).toInt(), 0);
    }

    // A settlement holding the instalments while an advance of the same ones starts: both take the
    // invoices in key order, so the advance waits, finds them settled and says so; no deadlock.
    void semImpasseEntreBaixaEAdiantamento() {
        outraNoFimDe(u"SPUBaixaFatura2"_s, u"adianta"_s, {u"10"_s, u"3"_s, u"300"_s});
        const QString minha = baixa(msgs(), 10, {101, 102, 103}, u"300"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QCOMPARE(minha, u"Baixa de faturas efetuada com sucesso!"_s);
        QVERIFY2(r.resultado.contains(u"mudaram desde o cálculo do total"_s), qPrintable(r.resultado));
        QCOMPARE(conta(u"fatura WHERE idContrato = 10 AND dtPago IS NOT NULL"_s), 3);
        QCOMPARE(conta(u"finFaturaPagamento WHERE idFatura IN (101, 102, 103)"_s), 3);
    }

    // ---- Yearly adjustment

    void reajusteUmaVezPorAniversario_data() {
        QTest::addColumn<QStringList>("listaDaOutra");
        // A contract without an open instalment locks no invoice: only its own lock keeps the second
        // run from linking it again.
        QTest::newRow("só o contrato sem parcelas") << QStringList{u"02/2026"_s, u"31"_s};
        QTest::newRow("a mesma lista") << QStringList{u"02/2026"_s};
    }
    void reajusteUmaVezPorAniversario() {
        QFETCH(QStringList, listaDaOutra);
        outraNoFimDe(u"SPIAtualizacaoAnual_Contrato"_s, u"reajusta"_s, listaDaOutra);
        QCOMPARE(reajusta(msgs(), u"02/2026"_s, {}), u"Contratos Atualizados com Sucesso"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QVERIFY2(r.resultado.startsWith(u"Finalização com ERRO.\n"_s), qPrintable(r.resultado));
        QVERIFY2(r.resultado.contains(u"já foi reajustado"_s), qPrintable(r.resultado));
        QCOMPARE(conta(u"AtualizacaoAnual"_s), 1);
        QCOMPARE(conta(u"AtualizacaoAnual_Contrato"_s), 2);
        QCOMPARE(Dinheiro::deReais(volte(u"SELECT vlFatura FROM fatura WHERE idFatura = 301"_s).toDouble())
                     .formatado(),
                 u"105,00"_s);
    }

    // ---- Contracts, their invoices and registrations

    // A lot sold at two workstations at once is sold once; the second save is refused and keeps what
    // was typed.
    void loteVendidoUmaVez() {
        outraNoFimDe(u"SPIcontrato"_s, u"novoContrato"_s, {u"7"_s});
        QCOMPARE(novoContrato(msgs(), 7), QString());
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QVERIFY2(r.resultado.startsWith(u"Tentativa de Inserir falhou!\r\rO lote "_s) &&
                     r.resultado.endsWith(u"já foi vendido em outro contrato: escolha outro lote."_s),
                 qPrintable(r.resultado));
        QCOMPARE(conta(u"contrato WHERE idLote = 7"_s), 1);
        QCOMPARE(volte(u"SELECT flVendido FROM lote WHERE idLote = 7"_s).toInt(), 1);
    }

    // A contract moved to another lot at one workstation while another cancels it: the change waits
    // for the cancellation and is refused, so no cancelled contract holds a lot for sale.
    void alteracaoDeContratoCanceladoAoMesmoTempo() {
        outraNoFimDe(u"SPUcontrato_Distrato"_s, u"trocaLote"_s, {u"40"_s, u"7"_s});
        QCOMPARE(cancela(msgs(), 40), u"Contrato cancelado com sucesso!"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QCOMPARE(r.resultado,
                 u"Tentativa de Alterar falhou!\r\rO contrato não existe mais ou foi cancelado por "
                 "outro usuário."_s);
        QCOMPARE(volte(u"SELECT idLote FROM contrato WHERE idContrato = 40"_s).toInt(), 5);
        QCOMPARE(volte(u"SELECT flVendido FROM lote WHERE idLote = 7"_s).toInt(), 0);
    }

    // The same series generated at two workstations: the second waits for the contract and finds it.
    // (PostgreSQL writes the series in one call of its own.)
    void faturasGeradasUmaVez() {
        outraNoFimDe(amb->postgresql() ? u"SPIFaturaSerie"_s : u"SPIFatura"_s, u"geraFaturas"_s, {u"50"_s});
        geraFaturas(msgs(), 50);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QCOMPARE(r.resultado, u"Já existem faturas para esse contrato."_s);
        QCOMPARE(conta(u"fatura WHERE idContrato = 50"_s), 3);
    }

    // The same IPTU year billed at two workstations: the second is refused with the reason.
    void iptuDoAnoUmaVez() {
        outraNoFimDe(u"SPIFatura"_s, u"geraIPTU"_s, {u"50"_s, u"2026"_s});
        geraIPTU(msgs(), 50, u"2026"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QCOMPARE(r.resultado, u"Erro Ao Gerar Fatura\nJá existe uma Fatura de IPTU pro Ano Informado"_s);
        QCOMPARE(conta(u"fatura WHERE idContrato = 50 AND idTipoFatura = 3"_s), 1);
    }

    // A code that must be unique, typed at two workstations at once (the second in other letter case):
    // the second save is refused as if it had come after the first.
    void codigosUnicosNosCadastros_data() {
        QTest::addColumn<QString>("procedimento");
        QTest::addColumn<QString>("tarefa");
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("tabela");
        QTest::newRow("quadra") << "SPIquadra"
                                << "novaQuadra" << QStringList{u"c"_s}
                                << "quadra WHERE lower(cdQuadra) = 'c'";
        QTest::newRow("lote") << "SPIlote"
                              << "novoLote" << QStringList{u"2"_s, u"9"_s} << "lote WHERE cdLote = '9'";
        QTest::newRow("estado") << "SPItbgEstado"
                                << "novoEstado" << QStringList{u"mg"_s}
                                << "estado WHERE lower(sgEstado) = 'mg'";
        // The login's own check runs before the first save commits: the key decides.
        QTest::newRow("login") << "SPItbgUsuario"
                               << "novoUsuario" << QStringList{u"caixa2"_s}
                               << "usuario WHERE cdLoginChave = 'caixa2'";
    }
    void codigosUnicosNosCadastros() {
        QFETCH(QString, procedimento);
        QFETCH(QString, tarefa);
        QFETCH(QStringList, argumentos);
        QFETCH(QString, tabela);
        outraNoFimDe(procedimento, tarefa, argumentos);
        const QString minha = tarefa == u"novaQuadra"_s    ? novaQuadra(msgs(), u"C"_s)
                              : tarefa == u"novoLote"_s    ? novoLote(msgs(), 2, u"9"_s)
                              : tarefa == u"novoUsuario"_s ? novoUsuario(msgs(), u"CAIXA2"_s)
                                                           : novoEstado(msgs(), u"MG"_s);
        QCOMPARE(minha, QString());
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        // The refusal names the code taken.
        QVERIFY2(r.resultado.startsWith(u"Tentativa de Inserir falhou!\r\rJá existe "_s),
                 qPrintable(r.resultado));
        QVERIFY2(r.resultado.contains(argumentos.last(), Qt::CaseInsensitive), qPrintable(r.resultado));
        QCOMPARE(conta(tabela), 1);
    }

    // A write that waits for another workstation shows it on the screen (wait cursor and notice, no
    // dialog) until the lock is free; the refusal that follows names its reason. The other
    // workstation shows its window on an X server of the test's own, whose pixels are read while it
    // is held inside its wait: before 0,5 s, and after 1,5 s when another program's window has
    // passed over the notice meanwhile.
    void esperaMostraAviso() {
        TTelaVirtual tela;
        QVERIFY2(tela.valida(), qPrintable(tela.erro()));
        TDefProcedimento def = *DM->Servidor().procedimento(TProcedimento::normalizaNome(u"SPItbgEstado"_s));
        const TCorpoProc original = def.corpo;
        QImage antes;
        struct Visto {
            QRect aviso;
            bool cursorQt = false, pintado = false, cursorNaTela = false;
        } visto[2];
        bool coberto = false;
        def.corpo = [&](TContextoProc &c) {
            original(c);
            if (outra)
                return;
            outra = std::make_unique<TOutraEstacao>(u"novoEstadoNaTela"_s, QStringList{u"mg"_s}, 1,
                                                    tela.ambiente());
            const auto p = outra->esperaLinhaCom("@antes");
            if (!p)
                return;
            const QList<QByteArray> xy = p->split(' ');
            const QPoint ponteiro(xy.value(0).toInt(), xy.value(1).toInt());
            const QRect caixa(ponteiro - QPoint(20, 20), QSize(40, 40));
            antes = tela.captura();
            outra->libera();
            esperou = outra->esperaBloqueio();
            const QByteArray marcas[] = {"@espera", "@segue"};
            for (int i = 0; i < 2; ++i) {
                const auto d = outra->esperaLinhaCom(marcas[i]);
                if (!d)
                    return;
                const QList<QByteArray> v = d->split(' ');
                Visto &o = visto[i];
                o.aviso =
                    QRect(v.value(0).toInt(), v.value(1).toInt(), v.value(2).toInt(), v.value(3).toInt());
                o.cursorQt = v.value(4) == "1";
                // The other workstation stands still until libera(): what reaches the screen now was
                // sent before it stopped.
                const auto cursorMudou = [&](const QImage &t) { return t.copy(caixa) != antes.copy(caixa); };
                const QImage agora = tela.esperaTela(
                    [&](const QImage &t) { return mostraAviso(t, o.aviso) && cursorMudou(t); }, 3000);
                o.pintado = mostraAviso(agora, o.aviso);
                o.cursorNaTela = !caixa.intersects(o.aviso) && cursorMudou(agora);
                if (i == 0 && !o.aviso.isEmpty()) {
                    TOutraEstacao cobre(u"cobre"_s,
                                        {QString::number(o.aviso.x()), QString::number(o.aviso.y()),
                                         QString::number(o.aviso.width()), QString::number(o.aviso.height())},
                                        1, tela.ambiente());
                    coberto = cobre.termina().codigo == 0 && !mostraAviso(tela.captura(), o.aviso);
                }
                outra->libera();
            }
        };
        DM->Servidor().registra(def);
        QCOMPARE(novoEstado(msgs(), u"MG"_s), QString());
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QCOMPARE(r.codigo, 0);
        QCOMPARE(conta(u"estado WHERE lower(sgEstado) = 'mg'"_s), 1);
        QVERIFY(!antes.isNull());
        for (const Visto &o : visto) {
            QVERIFY2(!o.aviso.isEmpty(), "o aviso não estava aberto");
            QVERIFY(o.cursorQt);
            QVERIFY2(o.pintado, "a tela não mostra o aviso");
            QVERIFY2(o.cursorNaTela, "a tela não mostra o cursor de espera");
        }
        QVERIFY2(coberto, "a outra janela não passou sobre o aviso");
        QCOMPARE(r.resultado,
                 u"Tentativa de Inserir falhou!\r\rJá existe um estado com a sigla 'mg'.|sumiu"_s);
    }

    // A row deleted while another workstation adds a row under it: the delete waits and is refused
    // because of the new row, which is never left pointing at nothing.
    void exclusaoEsperaPeloNovoFilho_data() {
        QTest::addColumn<QString>("procedimento");
        QTest::addColumn<QString>("tarefa");
        QTest::addColumn<QString>("busca");
        QTest::addColumn<QString>("emUso");
        QTest::addColumn<QString>("filho");
        QTest::newRow("quadra com um lote novo") << "SPIlote"
                                                 << "excluiQuadra"
                                                 << "B"
                                                 << "O registro está em uso (lotes)."
                                                 << "lote WHERE idQuadra = 2";
        QTest::newRow("bairro com um logradouro novo")
            << "SPItbgLogradouro2"
            << "excluiBairro"
            << "Jardim Novo"
            << "O registro está em uso (logradouros)."
            << "logradouro L JOIN bairro B ON B.idBairro = L.idBairro "
               "WHERE L.idBairro = 2";
    }
    void exclusaoEsperaPeloNovoFilho() {
        QFETCH(QString, procedimento);
        QFETCH(QString, tarefa);
        QFETCH(QString, busca);
        QFETCH(QString, emUso);
        QFETCH(QString, filho);
        outraNoFimDe(procedimento, tarefa, {busca});
        QCOMPARE(procedimento == u"SPIlote"_s ? novoLote(msgs(), 2, u"1"_s)
                                              : novoLogradouro(msgs(), 2, u"Rua Nova"_s),
                 QString());
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QCOMPARE(r.resultado, u"Tentativa de Excluir falhou!\r\r"_s + emUso);
        QCOMPARE(conta(filho), 1);
    }

    // ---- Users and passwords

    // A user's name saved at another workstation, which read the user while this one was changing the
    // password: the name's save waits, finds the row changed since it was read and is refused; the
    // password stays as this workstation saved it.
    void senhaNovaNaoVoltaAtras() {
        outraNoFimDe(u"SPUtbgUsuario"_s, u"renomeiaUsuario"_s, {u"ANA MARIA"_s});
        auto f = editaUsuario();
        f->edtSenha->setText(u"nova123"_s);
        f->tbtGravaClick();
        QCOMPARE(msgs().ultimo(), QString());
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QVERIFY2(r.resultado.contains(u"Outro usuário alterou este registro"_s), qPrintable(r.resultado));
        QCOMPARE(volte(u"SELECT nmUsuario FROM usuario WHERE idUsuario = 1"_s).toString(), u"ANA"_s);
        QCOMPARE(volte(u"SELECT dsSenha FROM usuario WHERE idUsuario = 1"_s).toString(),
                 GerarHashMD5(u"nova123"_s));
    }

    // The same user changes the password at two workstations, both logged in with the old one: the
    // second is refused and the first change stands.
    void trocaDeSenhaComASenhaVelha() {
        Geral->idUsuario = 1;
        Geral->nmLogin = u"ana"_s;
        Geral->dsSenha = GerarHashMD5(SenhaInicial);
        outraNoFimDe(u"SPUsegUsuario2"_s, u"alteraSenha"_s, {SenhaInicial, u"outra222"_s});
        QCOMPARE(alteraSenha(msgs(), SenhaInicial, u"nova111"_s), u"A sua senha foi alterada com sucesso!"_s);
        QVERIFY(esperou);
        const TResultadoEstacao r = fimDaOutra();
        QCOMPARE(r.resultado, u"Não foi possível alterar a sua senha!"_s);
        QVERIFY2(r.mensagens.join(u'\n').contains(u"alterada em outra estação"_s),
                 qPrintable(r.mensagens.join(u'\n')));
        QCOMPARE(volte(u"SELECT dsSenha FROM dbCorporativo.segUsuario WHERE idPessoa = 1"_s).toString(),
                 GerarHashMD5(u"nova111"_s));
    }

    // ---- Attachments

    // The same attachment deleted at two workstations: deleted once, and the second is told so.
    void anexoExcluidoUmaVez() {
        con().BeginTrans();
        QCOMPARE(excluiAnexo(1), u"excluído"_s);
        outra = std::make_unique<TOutraEstacao>(u"excluiAnexo"_s, QStringList{u"1"_s});
        QVERIFY(outra->esperaBloqueio());
        con().CommitTrans();
        QCOMPARE(fimDaOutra().resultado, u"O anexo 1 não existe."_s);
        QCOMPARE(conta(u"arquivoContrato"_s), 0);
    }
};

VZ_TEST_MAIN_ESTACOES(TstConcorrencia, tarefas())
#include "tst_concorrencia.moc"

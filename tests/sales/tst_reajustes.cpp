// Yearly adjustment through the real window over a real database: the defaults, the contracts listed
// for an anniversary month (age, month, status, types, already adjusted), Delete, the checks before
// writing, the exact raise of the open instalments, one transaction for the run, and runs made either
// side of New Year for the same anniversary.

#include "Aplicacao.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "JanelasEstacao.h"
#include "ModalTeste.h"
#include "ModeloReajuste.h"
#include "Procedimento.h"
#include "Razao.h"
#include "ServidorLocal.h"
#include "ufrmReajustesParcelas.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

namespace {

// Contract 1 is one year old only from 15/02/2026; 6 was registered on a leap day; 4 is cancelled; 5
// has its anniversary in March; 7 is too young; 8 has its anniversary in December, 12 in January. Contract 2
// holds one invoice of each kind the adjustment must raise or leave alone.
const char *const Programa = R"(
INSERT INTO logradouro (idLogradouro, dsLogradouro) VALUES (1, 'Rua das Acácias');
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A');
INSERT INTO lote (idLote, cdLote, idQuadra)
VALUES (1, '1', 1), (2, '2', 1), (3, '3', 1), (4, '4', 1), (5, '5', 1), (6, '6', 1), (7, '7', 1), (8, '8', 1),
       (12, '12', 1);
INSERT INTO TipoContrato (idTipoContrato, nmTipoContrato) VALUES (1, 'RESIDENCIAL'), (2, 'COMERCIAL');
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro, idTipoContrato, flCancelado)
VALUES (1, ' ANA LIMA ', '2025-02-15', 1, 3, 100, '2025-03-15', 1, 1, 0),
       (2, 'BRUNO COSTA', '2024-02-10', 2, 6, 100, '2024-03-10', 1, 2, 0),
       (3, 'CARLA DIAS', '2023-02-28', 3, 1, 100, '2023-03-28', 1, 1, 0),
       (4, 'DANIEL REIS', '2024-02-05', 4, 1, 100, '2024-03-05', 1, 1, 1),
       (5, 'EVA MOURA', '2024-03-10', 5, 1, 100, '2024-04-10', 1, 1, 0),
       (6, 'FABIO BISSEXTO', '2024-02-29', 6, 1, 100, '2024-03-29', 1, 1, 0),
       (7, 'GUSTAVO NOVO', '2026-02-03', 7, 1, 100, '2026-03-03', 1, 1, 0),
       (8, 'HELENA NATAL', '2023-12-10', 8, 1, 100, '2024-01-10', 1, 1, 0),
       (12, 'IARA JANEIRO', '2024-01-20', 12, 1, 100, '2024-02-20', 1, 1, 0);
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento,
                    vlPago, dtPago, flDeletado)
VALUES (101, 1, 2, '03/2026', '1/3', 100, '2026-03-15', NULL, NULL, 0),
       (102, 1, 2, '02/2026', '2/3', 100, '2026-02-15', 100, '2026-02-15 10:00:00', 0),
       (103, 1, 2, '01/2026', '3/3', 100, '2026-01-15', NULL, NULL, 1),
       (201, 2, 2, '03/2026', '1/6', 100, '2026-03-10', NULL, NULL, 0),
       (202, 2, 1, 'E03/2026', '1/1', 200, '2026-03-15', NULL, NULL, 0),
       (203, 2, 2, '02/2026', '2/6', 100, '2026-02-10', NULL, NULL, 0),
       (204, 2, 3, '2026', '1/1', 412.37, '2026-04-20', NULL, NULL, 0),
       (205, 2, 2, '04/2026', '3/6', 100, '2026-04-10', 100, '2026-03-01 09:00:00', 0),
       (206, 2, 2, '05/2026', '4/6', 100, '2026-05-10', NULL, NULL, 1),
       (301, 3, 2, '03/2026', '1/1', 100, '2026-03-28', NULL, NULL, 0),
       (601, 6, 2, '03/2026', '1/1', 100, '2026-03-29', NULL, NULL, 0),
       (501, 5, 2, '03/2026', '1/1', 100, '2026-03-10', NULL, NULL, 0),
       (801, 8, 2, '01/2026', '1/1', 100, '2026-01-10', NULL, NULL, 0),
       (1201, 12, 2, '01/2027', '1/1', 100, '2027-01-20', NULL, NULL, 0);
)";

} // namespace

class TstReajustes : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    TfrmReajustesParcelas *frm = nullptr;
    std::unique_ptr<QMdiArea> area; // holds the window as a child window when a test opens it so

    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    QVariant volte(const QString &sql) { return amb->primeiroValor(sql); }
    QString valorFatura(int id) {
        return Dinheiro::deReais(
                   volte(u"SELECT vlFatura FROM fatura WHERE idFatura = %1"_s.arg(id)).toDouble())
            .formatado();
    }

    // The server's clock and the login time of the window.
    void relogio(const QDateTime &agora) {
        DM->Servidor().fixaRelogio(agora);
        Geral->dtServidor = agora;
    }
    void abre() {
        delete frm;
        frm = new TfrmReajustesParcelas;
        frm->show();
        QApplication::setActiveWindow(frm);
    }
    void lista(const QString &aniversario, int status = 0, const QList<int> &tipos = {}) {
        frm->edtAniversario->setText(aniversario);
        frm->grpStatus->button(status)->setChecked(true);
        for (int i = 0; i < frm->clbTipoContrato->count(); ++i) {
            QListWidgetItem *it = frm->clbTipoContrato->item(i);
            it->setCheckState(tipos.contains(it->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
        }
        QTest::mouseClick(frm->btnListar, Qt::LeftButton);
    }
    QList<int> listados() { return JanelasEstacao::contratosNaLista(*frm); }
    void atualiza(const QString &percentual, const QString &referencia = u"03/2026"_s) {
        frm->edtAliquota->setText(percentual);
        frm->edtReferencia->setText(referencia);
        QTest::mouseClick(frm->btnAtualizar, Qt::LeftButton);
    }
    int conta(const QString &tabela) { return volte(u"SELECT COUNT(*) FROM "_s + tabela).toInt(); }
    // The first column of every row, joined by commas.
    QString junta(const QString &sql) { return amb->primeiraColuna(sql).join(u','); }

    // Contracts 2001 to 2600, of February 2024: contract c has c % 7 paid and c % 5 + 1 open live
    // invoices, and a deleted paid one.
    void carteira() {
        amb->script(u"dbVarzelonte"_s, uR"(
WITH RECURSIVE n(i) AS (SELECT 2001 UNION ALL SELECT i + 1 FROM n WHERE i < 2600)
INSERT INTO lote (idLote, cdLote, idQuadra) SELECT i, CAST(i AS VARCHAR(10)), 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 2001 UNION ALL SELECT i + 1 FROM n WHERE i < 2600)
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro, idTipoContrato, flCancelado)
SELECT i, 'CLIENTE ' || i, '2024-02-10', i, 1, 100, '2024-03-10', 1, 1, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 2001 UNION ALL SELECT i + 1 FROM n WHERE i < 2600),
               f(c, j) AS (SELECT i, 1 FROM n UNION ALL SELECT c, j + 1 FROM f WHERE j < c % 7 + c % 5 + 2)
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento,
                    vlPago, flDeletado)
SELECT c * 100 + j, c, 2, '03/2026', j || '/20', 100, '2026-03-10',
       CASE WHEN j <= c % 7 OR j = c % 7 + c % 5 + 2 THEN 100 END,
       CASE WHEN j = c % 7 + c % 5 + 2 THEN 1 ELSE 0 END
FROM f;)"_s);
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        amb->script(u"dbVarzelonte"_s, QString::fromUtf8(Programa));
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 7;
        relogio(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        abre();
    }
    void cleanup() {
        if (amb && DM && !QTest::currentTestFailed())
            VZ_VERIFICA_RAZAO(DM->ADOConnectionVarzelonte);
        delete frm;
        frm = nullptr;
        area.reset();
        amb.reset();
    }

    void padroesAoAbrir() {
        QCOMPARE(frm->windowTitle(), u"REAJUSTE ANUAL DAS PARCELAS"_s);
        QCOMPARE(frm->edtAniversario->text(), u"02/2026"_s);
        QCOMPARE(frm->edtReferencia->text(), u"03/2026"_s);
        QCOMPARE(frm->grpStatus->checkedId(), 0);
        QCOMPARE(frm->clbTipoContrato->count(), 2);
        QCOMPARE(frm->clbTipoContrato->item(0)->text(), u"COMERCIAL"_s); // by name
        QCOMPARE(frm->clbTipoContrato->item(0)->checkState(), Qt::Unchecked);
        QVERIFY(!frm->btnAtualizar->isEnabled());
    }

    void listagem_data() {
        QTest::addColumn<QString>("aniversario");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("tipos");
        QTest::addColumn<QList<int>>("esperado");
        // 1 is one year old at 28/02/2026, not at 28/02/2025; 6 (29/02/2024) is one year old on 28/02/2025.
        QTest::newRow("ativos 02/2026") << "02/2026" << 0 << QList<int>{} << QList<int>{1, 2, 3, 6};
        QTest::newRow("ativos 02/2025") << "02/2025" << 0 << QList<int>{} << QList<int>{2, 3, 6};
        QTest::newRow("cancelados") << "02/2026" << 1 << QList<int>{} << QList<int>{4};
        QTest::newRow("todos") << "02/2026" << 2 << QList<int>{} << QList<int>{1, 2, 3, 4, 6};
        QTest::newRow("um tipo") << "02/2026" << 2 << QList<int>{2} << QList<int>{2};
        QTest::newRow("dois tipos") << "02/2026" << 0 << QList<int>{1, 2} << QList<int>{1, 2, 3, 6};
        QTest::newRow("março") << "03/2026" << 0 << QList<int>{} << QList<int>{5};
        QTest::newRow("antes de existir") << "02/2023" << 0 << QList<int>{} << QList<int>{};
    }
    void listagem() {
        QFETCH(QString, aniversario);
        QFETCH(int, status);
        QFETCH(QList<int>, tipos);
        QFETCH(QList<int>, esperado);
        lista(aniversario, status, tipos);
        QCOMPARE(listados(), esperado);
        QCOMPARE(frm->btnAtualizar->isEnabled(), !esperado.isEmpty());
        QCOMPARE(frm->dtFinal, QDate::fromString(u"01/"_s + aniversario, u"dd/MM/yyyy"_s)
                                   .addMonths(1)
                                   .addDays(-1)
                                   .toString(u"yyyy-MM-dd"_s));
        QStringList chaves = frm->idTipoContrato.split(u", "_s, Qt::SkipEmptyParts);
        std::sort(chaves.begin(), chaves.end());
        QStringList esperadas;
        for (int t : tipos)
            esperadas << QString::number(t);
        QCOMPARE(chaves, esperadas);
    }

    // The rate typed as a clerk types it right after the window opens with the focus on it, on its own
    // or as a child window of the main window's area, as the menu opens it ("0,00" and 10 stayed
    // 0,00); a click into the rate, which already has the focus, changes nothing. The run stores and
    // applies what was typed.
    void aliquotaDigitadaAoAbrir_data() {
        QTest::addColumn<bool>("filha");
        QTest::addColumn<bool>("clique");
        QTest::newRow("janela própria") << false << false;
        QTest::newRow("janela filha") << true << false;
        QTest::newRow("janela filha, clicando na alíquota") << true << true;
    }
    void aliquotaDigitadaAoAbrir() {
        QFETCH(bool, filha);
        QFETCH(bool, clique);
        delete frm;
        frm = new TfrmReajustesParcelas;
        if (filha) {
            area = std::make_unique<QMdiArea>();
            area->resize(1000, 700);
            area->show();
            QVERIFY(QTest::qWaitForWindowActive(area.get()));
            frm->ShowChild(area.get());
        } else {
            frm->show();
            QVERIFY(QTest::qWaitForWindowActive(frm));
        }
        QCOMPARE(nomeDoFoco(), u"edtAliquota"_s);
        if (clique)
            cliqueNoFoco();
        digita(u"10"_s);
        QCOMPARE(frm->edtAliquota->text(), u"10"_s);
        lista(u"02/2026"_s, 0, {2});
        QCOMPARE(listados(), QList<int>{2});
        QTest::mouseClick(frm->btnAtualizar, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Contratos Atualizados com Sucesso"_s);
        QCOMPARE(volte(u"SELECT prAliquota FROM AtualizacaoAnual"_s).toDouble(), 10.0);
        QCOMPARE(valorFatura(201), u"110,00"_s);
    }

    void colunasDaLista() {
        lista(u"02/2026"_s);
        const QAbstractItemModel *m = frm->lsvContrato->model();
        QStringList titulos, primeira;
        for (int c = 0; c < m->columnCount(); ++c) {
            titulos << m->headerData(c, Qt::Horizontal).toString();
            primeira << m->index(0, c).data().toString();
        }
        QCOMPARE(titulos, (QStringList{u"Nº"_s, u"Cliente"_s, u"Adesão"_s, u"Tempo"_s, u"qt. Paga"_s}));
        // Counted before anything was drawn.
        QCOMPARE(primeira,
                 (QStringList{u"1"_s, u"ANA LIMA"_s, u"15/02/2025"_s, u"1 ano e 13 dias"_s, u"1/2"_s}));
        QCOMPARE(m->index(1, 4).data().toString(), u"1/5"_s); // paid of live invoices, every type
    }

    // "qt. Paga" of every row in sight, however it came into sight, is its contract's count before the
    // list is drawn; a row out of sight when the list was read is counted when it comes into sight
    // (contracts 2100 on are paid one more invoice after "Listar", and show it).
    void contagemDasLinhasNaTela_data() {
        QTest::addColumn<QString>("acao");
        QTest::newRow("ao listar") << "";
        QTest::newRow("Page Down") << "PageDown";
        QTest::newRow("End") << "End";
        QTest::newRow("barra de rolagem") << "barra";
        QTest::newRow("Delete no topo") << "Delete";
        QTest::newRow("fora da tela, pedida a contagem") << "fora";
    }
    void contagemDasLinhasNaTela() {
        QFETCH(QString, acao);
        carteira();
        lista(u"02/2026"_s);
        QTreeView *v = frm->lsvContrato;
        const QAbstractItemModel *m = v->model();
        QCOMPARE(m->rowCount(), 604); // 1, 2, 3, 6, then 2001 to 2600
        amb->script(u"dbVarzelonte"_s,
                    u"UPDATE fatura SET vlPago = 100 "
                    "WHERE idContrato >= 2100 AND idFatura = idContrato * 100 + idContrato % 7 + 1"_s);
        const auto esperado = [](int c) {
            const int pagas = c % 7 + (c >= 2100 ? 1 : 0);
            return u"%1/%2"_s.arg(pagas).arg(c % 7 + c % 5 + 1);
        };
        v->setFocus();
        if (acao == u"PageDown"_s) {
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(v, Qt::Key_PageDown);
        } else if (acao == u"End"_s) {
            QTest::keyClick(v, Qt::Key_End);
        } else if (acao == u"barra"_s) {
            v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum() / 2);
        } else if (acao == u"Delete"_s) {
            v->setCurrentIndex(m->index(0, 0));
            QTest::keyClick(v, Qt::Key_Delete);
            QCOMPARE(m->rowCount(), 603);
        } else if (acao == u"fora"_s) {
            // A row no one counted before it was asked for (drawn some other way) is blank a moment,
            // then counted with the others asked for.
            const QModelIndex ultima = m->index(603, TModeloReajuste::colPaga);
            QCOMPARE(ultima.data().toString(), QString());
            QTRY_COMPARE(ultima.data().toString(), esperado(2600));
        }
        // Without a turn of the event loop: what is drawn next is already counted.
        int naTela = 0;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, TModeloReajuste::colPaga);
            if (!v->visualRect(i).intersects(v->viewport()->rect()))
                continue;
            ++naTela;
            const int c = m->index(r, 0).data(Qt::UserRole).toInt();
            if (c > 2000)
                QCOMPARE(i.data().toString(), esperado(c));
        }
        QVERIFY2(naTela >= 8, qPrintable(QString::number(naTela)));
    }

    // A count that fails is reported once: the rows it could not count stay blank, never wrong, and
    // scrolling on draws them without a message each time; the next "Listar" counts again.
    void contagemQueFalhaAvisaUmaVez() {
        carteira();
        lista(u"02/2026"_s);
        QTreeView *v = frm->lsvContrato;
        const QAbstractItemModel *m = v->model();
        QCOMPARE(m->index(0, TModeloReajuste::colPaga).data().toString(), u"1/2"_s);
        QStringList erros;
        TAplicacao::instancia()->setReserva([&erros](const Exception &e) { erros << e.Message(); });
        const auto restaura =
            qScopeGuard([] { TAplicacao::instancia()->setReserva(falhaPorExcecaoNaoTratada); });
        amb->script(u"dbVarzelonte"_s, u"ALTER TABLE fatura RENAME TO faturaFora"_s);
        v->setFocus();
        QTest::keyClick(v, Qt::Key_End);
        QCOMPARE(erros.size(), 1);
        QCOMPARE(m->index(603, TModeloReajuste::colPaga).data().toString(), QString());
        for (const Qt::Key tecla : {Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End})
            QTest::keyClick(v, tecla);
        v->viewport()->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(erros.size(), 1);
        QCOMPARE(m->index(0, TModeloReajuste::colPaga).data().toString(), u"1/2"_s); // counted before

        amb->script(u"dbVarzelonte"_s, u"ALTER TABLE faturaFora RENAME TO fatura"_s);
        lista(u"02/2026"_s);
        QTest::keyClick(v, Qt::Key_End);
        QCOMPARE(m->index(603, TModeloReajuste::colPaga).data().toString(), u"3/4"_s); // 2600: 3 paid, 1 open
        QCOMPARE(erros.size(), 1);
    }

    void aniversarioInvalido() {
        lista(u"13/2026"_s);
        QCOMPARE(msgs().ultimo(), u"Informe uma data Válida!"_s);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QVERIFY(frm->edtAniversario->hasFocus());
        QVERIFY(listados().isEmpty());
    }

    void verificacoesAntesDeGravar_data() {
        QTest::addColumn<QString>("percentual");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<bool>("esvazia");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        QTest::newRow("zero") << "0"
                              << "03/2026" << false << "Informe o Valor do percentual de Atualização!"
                              << "edtAliquota";
        QTest::newRow("acima de 100")
            << "450"
            << "03/2026" << false
            << "O percentual de atualização não pode passar de 100%. Verifique o valor "
               "informado."
            << "edtAliquota";
        QTest::newRow("lista vazia") << "5"
                                     << "03/2026" << true << "Não existe Contratos para Atualizar!"
                                     << "lsvContrato";
        QTest::newRow("referência") << "5"
                                    << "14/2026" << false
                                    << "Informe a partir de que Referência irá ser atualizados as Parcelas!"
                                    << "edtReferencia";
    }
    void verificacoesAntesDeGravar() {
        QFETCH(QString, percentual);
        QFETCH(QString, referencia);
        QFETCH(bool, esvazia);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        lista(u"02/2026"_s);
        if (esvazia) {
            frm->mdlContrato->limpa();
            frm->btnAtualizar->setEnabled(true);
        }
        atualiza(percentual, referencia);
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(QApplication::focusWidget()->objectName(), foco);
        QCOMPARE(conta(u"AtualizacaoAnual"_s), 0);
        QCOMPARE(valorFatura(201), u"100,00"_s);
    }

    void arredondamento_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("percentual");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("7,5 %") << "100.00"
                               << "7,5"
                               << "107,50";
        QTest::newRow("4,55 %") << "333.33"
                                << "4,55"
                                << "348,50";
        QTest::newRow("meio centavo") << "100.10"
                                      << "5"
                                      << "105,11";
        QTest::newRow("4,77 %") << "333.33"
                                << "4,77"
                                << "349,23";
        QTest::newRow("100 %") << "0.01"
                               << "100"
                               << "0,02";
    }
    // Only open instalments of the lot and of the entry due from the reference on are raised.
    void arredondamento() {
        QFETCH(QString, valor);
        QFETCH(QString, percentual);
        QFETCH(QString, esperado);
        amb->script(u"dbVarzelonte"_s, u"UPDATE fatura SET vlFatura = %1 WHERE idFatura = 201"_s.arg(valor));
        lista(u"02/2026"_s, 0, {2});
        QCOMPARE(listados(), QList<int>{2});
        atualiza(percentual);
        QCOMPARE(msgs().ultimo(), u"Contratos Atualizados com Sucesso"_s);
        QCOMPARE(valorFatura(201), esperado);
        QCOMPARE(valorFatura(202), Dinheiro::centavos(20000)
                                       .vezesRazao(10000 + Dinheiro::parse(percentual)->emCentavos(), 10000)
                                       .formatado());
        QCOMPARE(valorFatura(203), u"100,00"_s); // due before the reference
        QCOMPARE(valorFatura(204), u"412,37"_s); // IPTU
        QCOMPARE(valorFatura(205), u"100,00"_s); // paid
        QCOMPARE(valorFatura(206), u"100,00"_s); // deleted
    }

    // Three rows dropped with Delete stay unadjusted and listable; the run is recorded with its
    // user, month, percentage, the year it was made and the anniversary year; its contract leaves
    // the list.
    void deleteEAtualizar() {
        lista(u"02/2026"_s);
        QCOMPARE(listados(), (QList<int>{1, 2, 3, 6}));
        frm->lsvContrato->setFocus();
        for (int i = 0; i < 3; ++i) {
            frm->lsvContrato->setCurrentIndex(frm->lsvContrato->model()->index(i == 0 ? 0 : 1, 0));
            QTest::keyClick(frm->lsvContrato, Qt::Key_Delete);
        }
        QCOMPARE(listados(), QList<int>{2});
        atualiza(u"5"_s);
        QCOMPARE(msgs().ultimo(), u"Contratos Atualizados com Sucesso"_s);
        TConsulta q(&DM->ADOConnectionVarzelonte, u"SELECT * FROM AtualizacaoAnual"_s);
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(u"anoAtualizacao"_s).AsInteger(), 2026);
        QCOMPARE(q.FieldByName(u"anoAniversario"_s).AsInteger(), 2026);
        QCOMPARE(q.FieldByName(u"idUsuario"_s).AsInteger(), 7);
        QCOMPARE(q.FieldByName(u"cdMesAnoAniversario"_s).AsString(), u"02/2026"_s);
        QCOMPARE(q.FieldByName(u"prAliquota"_s).AsFloat(), 5.0);
        QCOMPARE(junta(u"SELECT idContrato FROM AtualizacaoAnual_Contrato ORDER BY idContrato"_s), u"2"_s);
        QCOMPARE(valorFatura(101), u"100,00"_s);
        QCOMPARE(valorFatura(201), u"105,00"_s);
        // Listed again at once: the three dropped ones remain.
        QCOMPARE(listados(), (QList<int>{1, 3, 6}));
        QVERIFY(frm->btnAtualizar->isEnabled());
        atualiza(u"5"_s);
        QVERIFY(listados().isEmpty());
        QVERIFY(!frm->btnAtualizar->isEnabled());
        QCOMPARE(valorFatura(101), u"105,00"_s);
        QCOMPARE(valorFatura(201), u"105,00"_s); // never twice
        // An earlier year's adjustment does not hide a contract from the next year's anniversary.
        relogio(QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
        lista(u"02/2027"_s);
        QCOMPARE(listados(), (QList<int>{1, 2, 3, 6, 7}));
    }

    // A month may be adjusted ahead, but a contract is raised once per calendar year: once adjusted in
    // 2026 it leaves every list made in 2026, whatever anniversary is asked for, and the procedures
    // refuse its link the same way.
    void umReajustePorAnoCivil() {
        lista(u"02/2026"_s, 0, {2});
        atualiza(u"5"_s);
        QCOMPARE(valorFatura(201), u"105,00"_s);

        lista(u"02/2027"_s);
        QCOMPARE(listados(), (QList<int>{1, 3, 6, 7})); // 2 was adjusted in 2026
        QVERIFY(frm->btnAtualizar->isEnabled());
        lista(u"02/2025"_s);
        QCOMPARE(listados(), (QList<int>{3, 6})); // 2 was adjusted for 2026

        TConexaoBD &con = DM->ADOConnectionVarzelonte;
        con.BeginTrans();
        TProcedimento run(&con, u"SPIAtualizacaoAnual"_s);
        run.set(u"@idUsuario"_s, 7);
        run.set(u"@cdMesAnoAniversario"_s, u"02/2027"_s);
        run.set(u"@prAliquota"_s, u"5.00"_s);
        run.ExecProc();
        TProcedimento link(&con, u"SPIAtualizacaoAnual_Contrato;1"_s);
        link.set(u"@idRegistro"_s, run.get(u"@idRegistro"_s));
        link.set(u"@contratos"_s, u"[2]"_s);
        link.set(u"@flCancelado"_s, 0);
        try {
            link.ExecProc();
            QFAIL("segundo reajuste no mesmo ano aceito");
        } catch (const EOleException &e) {
            QCOMPARE(
                e.Message(),
                u"O contrato 2 já foi reajustado no aniversário 02/2026: nenhum contrato foi reajustado. "
                "Liste os contratos de novo."_s);
        }
        con.RollbackTrans();
        QCOMPARE(conta(u"AtualizacaoAnual"_s), 1);
        QCOMPARE(valorFatura(201), u"105,00"_s);
    }

    // Runs either side of New Year and a month adjusted ahead: the first run raises the contract, the
    // second, made later for the same anniversary, neither lists it nor may link it.
    void adiantadoEViradaDoAno_data() {
        QTest::addColumn<QDateTime>("primeiro");
        QTest::addColumn<QString>("aniversario");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<int>("contrato");
        QTest::addColumn<int>("fatura");
        QTest::addColumn<QDateTime>("segundo");
        QTest::newRow("12/2025 em 31/12, depois em 02/01")
            << QDateTime(QDate(2025, 12, 31), QTime(17, 0)) << u"12/2025"_s << u"01/2026"_s << 8 << 801
            << QDateTime(QDate(2026, 1, 2), QTime(8, 0));
        QTest::newRow("01/2027 em dezembro de 2026, depois em janeiro de 2027")
            << QDateTime(QDate(2026, 12, 15), QTime(10, 0)) << u"01/2027"_s << u"01/2027"_s << 12 << 1201
            << QDateTime(QDate(2027, 1, 20), QTime(10, 0));
        QTest::newRow("03/2026 em 20/02/2026, depois em março")
            << QDateTime(QDate(2026, 2, 20), QTime(10, 0)) << u"03/2026"_s << u"03/2026"_s << 5 << 501
            << QDateTime(QDate(2026, 3, 10), QTime(10, 0));
    }
    void adiantadoEViradaDoAno() {
        QFETCH(QDateTime, primeiro);
        QFETCH(QString, aniversario);
        QFETCH(QString, referencia);
        QFETCH(int, contrato);
        QFETCH(int, fatura);
        QFETCH(QDateTime, segundo);

        relogio(primeiro);
        abre();
        lista(aniversario);
        QCOMPARE(listados(), QList<int>{contrato});
        QCOMPARE(msgs().registros.size(), 0);
        atualiza(u"10"_s, referencia);
        QCOMPARE(msgs().ultimo(), u"Contratos Atualizados com Sucesso"_s);
        QCOMPARE(valorFatura(fatura), u"110,00"_s);

        relogio(segundo);
        abre();
        lista(aniversario);
        QVERIFY(listados().isEmpty());
        TConexaoBD &con = DM->ADOConnectionVarzelonte;
        con.BeginTrans();
        TProcedimento run(&con, u"SPIAtualizacaoAnual"_s);
        run.set(u"@idUsuario"_s, 7);
        run.set(u"@cdMesAnoAniversario"_s, aniversario);
        run.set(u"@prAliquota"_s, u"10.00"_s);
        run.ExecProc();
        TProcedimento link(&con, u"SPIAtualizacaoAnual_Contrato;1"_s);
        link.set(u"@idRegistro"_s, run.get(u"@idRegistro"_s));
        link.set(u"@contratos"_s, u"[%1]"_s.arg(contrato));
        QVERIFY_THROWS_EXCEPTION(EOleException, link.ExecProc());
        con.RollbackTrans();
        QCOMPARE(valorFatura(fatura), u"110,00"_s);
        QCOMPARE(conta(u"AtualizacaoAnual_Contrato"_s), 1);
    }

    // A failure after the instalments were raised (the links refused) leaves nothing of the run: no run,
    // no link, no raised value.
    void falhaDepoisDeSubirAsParcelas() {
        TDefProcedimento def =
            *DM->Servidor().procedimento(TProcedimento::normalizaNome(u"SPIAtualizacaoAnual_Contrato"_s));
        const TCorpoProc original = def.corpo;
        def.corpo = [original](TContextoProc &c) {
            original(c);
            c.erro(u"falha forçada"_s);
        };
        DM->Servidor().registra(def);
        lista(u"02/2026"_s);
        QCOMPARE(listados(), (QList<int>{1, 2, 3, 6}));
        atualiza(u"5"_s);
        QVERIFY2(msgs().ultimo().startsWith(u"Finalização com ERRO.\n"_s), qPrintable(msgs().ultimo()));
        QVERIFY(msgs().ultimo().contains(u"falha forçada"_s));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QCOMPARE(conta(u"AtualizacaoAnual"_s), 0);
        QCOMPARE(conta(u"AtualizacaoAnual_Contrato"_s), 0);
        QCOMPARE(valorFatura(101), u"100,00"_s);
        QCOMPARE(valorFatura(201), u"100,00"_s);
        QVERIFY(!DM->ADOConnectionVarzelonte.InTransaction());
        QVERIFY(!frm->btnAtualizar->isEnabled());
        QCOMPARE(listados(), (QList<int>{1, 2, 3, 6}));
    }

    // The run is the list's: filters changed after "Listar" neither change what is compared at the write
    // nor the anniversary the run records.
    void filtrosMudadosDepoisDaLista() {
        lista(u"02/2026"_s, 0, {2});
        QCOMPARE(listados(), QList<int>{2});
        frm->edtAniversario->setText(u"03/2026"_s);
        frm->grpStatus->button(1)->setChecked(true);
        frm->clbTipoContrato->item(0)->setCheckState(Qt::Unchecked);
        atualiza(u"5"_s);
        QCOMPARE(msgs().ultimo(), u"Contratos Atualizados com Sucesso"_s);
        QCOMPARE(
            volte(u"SELECT cdMesAnoAniversario || ' ' || anoAniversario FROM AtualizacaoAnual"_s).toString(),
            u"02/2026 2026"_s);
        QCOMPARE(valorFatura(201), u"105,00"_s);
    }

    // A raise that would take an instalment past the largest amount accepted (9.999.999.999.999,99) refuses
    // the whole run before anything is written, naming the contract and the invoice; one cent less is
    // raised to the maximum itself.
    void acimaDoMaximo_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("percentual");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("10 % até o máximo") << "9090909090909.08"
                                           << "10"
                                           << "9.999.999.999.999,99";
        QTest::newRow("10 % um centavo acima") << "9090909090909.09"
                                               << "10"
                                               << "";
        QTest::newRow("100 % um centavo acima") << "5000000000000.00"
                                                << "100"
                                                << "";
        QTest::newRow("já no máximo") << "9999999999999.99"
                                      << "0,01"
                                      << "";
    }
    void acimaDoMaximo() {
        QFETCH(QString, valor);
        QFETCH(QString, percentual);
        QFETCH(QString, esperado);
        amb->script(u"dbVarzelonte"_s, u"UPDATE fatura SET vlFatura = %1 WHERE idFatura = 203"_s.arg(valor));
        amb->script(u"dbVarzelonte"_s,
                    u"UPDATE fatura SET dtVencimento = '2026-04-10' WHERE idFatura = 203"_s);
        lista(u"02/2026"_s);
        QCOMPARE(listados(), (QList<int>{1, 2, 3, 6}));
        atualiza(percentual);
        if (!esperado.isEmpty()) {
            QCOMPARE(msgs().ultimo(), u"Contratos Atualizados com Sucesso"_s);
            QCOMPARE(valorFatura(203), esperado);
            return;
        }
        const QString antes = Dinheiro::parse(QString(valor).replace(u'.', u','))->moeda();
        QVERIFY2(
            msgs().ultimo().startsWith(u"Finalização com ERRO.\nO reajuste levaria a fatura 02/2026 (nº 203) "
                                       "do contrato 2 de "_s +
                                       antes) &&
                msgs().ultimo().contains(u"acima do máximo aceito (R$ 9.999.999.999.999,99): nenhum contrato "
                                         "foi reajustado."_s),
            qPrintable(msgs().ultimo()));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QCOMPARE(conta(u"AtualizacaoAnual"_s), 0);
        QCOMPARE(conta(u"AtualizacaoAnual_Contrato"_s), 0);
        QCOMPARE(valorFatura(101), u"100,00"_s);
        QCOMPARE(valorFatura(201), u"100,00"_s);
        QCOMPARE(valorFatura(203), Dinheiro::parse(QString(valor).replace(u'.', u','))->formatado());
    }

    // A first run over a portfolio whose links table was maintained while empty: the list was read
    // often enough before it for PostgreSQL to keep one plan, and is read again at once after the run
    // added 30.000 links. Read for its own values it answers at once; the kept plan read every link
    // for every contract (well past the server's limit set here).
    void listaDeNovoDepoisDoPrimeiroReajuste() {
        amb->script(u"dbVarzelonte"_s, uR"(
WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < 31000)
INSERT INTO lote (idLote, cdLote, idQuadra) SELECT i, CAST(i AS VARCHAR(10)), 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < 31000)
INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idLogradouro, idTipoContrato, flCancelado)
SELECT i, 'CLIENTE', '2024-02-10', i, 1, 100, '2024-03-10', 1, 1, 0 FROM n;
ANALYZE;)"_s);
        for (int i = 0; i < 6; ++i)
            lista(u"02/2026"_s);
        QCOMPARE(frm->lsvContrato->model()->rowCount(), 30004);
        if (DM->ADOConnectionVarzelonte.postgresql())
            DM->ADOConnectionVarzelonte.Executar(u"SET statement_timeout = '5s'"_s);
        atualiza(u"5"_s);
        QCOMPARE(msgs().ultimo(), u"Contratos Atualizados com Sucesso"_s);
        QCOMPARE(conta(u"AtualizacaoAnual_Contrato"_s), 30004);
        // The list read again after the message: every contract is adjusted now.
        QCOMPARE(frm->lsvContrato->model()->rowCount(), 0);
        QCOMPARE(msgs().registros.size(), 1);
        if (DM->ADOConnectionVarzelonte.postgresql())
            DM->ADOConnectionVarzelonte.Executar(u"RESET statement_timeout"_s);
    }

    // The connection was lost after the listing: nothing is adjusted and the user is told so once it
    // is back.
    void conexaoPerdidaAntesDeAtualizar() {
        lista(u"02/2026"_s);
        amb->perdeConexao(DM->ADOConnectionVarzelonte);
        atualiza(u"5"_s);
        QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
        QVERIFY(DM->ADOConnectionVarzelonte.Connected());
        QCOMPARE(conta(u"AtualizacaoAnual"_s), 0);
        QCOMPARE(valorFatura(101), u"100,00"_s);
        QCOMPARE(listados(), (QList<int>{1, 2, 3, 6}));
    }

    // December's anniversary adjusted on 31/12 is not adjusted again on 02/01, when the window offers
    // that month by default; and a run for December made in January does not hide next December.
    void viradaDoAno() {
        relogio(QDateTime(QDate(2025, 12, 31), QTime(17, 0)));
        abre();
        lista(u"12/2025"_s);
        QCOMPARE(listados(), QList<int>{8});
        atualiza(u"10"_s, u"01/2026"_s);
        QCOMPARE(valorFatura(801), u"110,00"_s);

        relogio(QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
        abre();
        QCOMPARE(frm->edtAniversario->text(), u"12/2025"_s);
        QTest::mouseClick(frm->btnListar, Qt::LeftButton);
        QVERIFY(listados().isEmpty());
        QCOMPARE(volte(u"SELECT anoAtualizacao || '/' || anoAniversario FROM AtualizacaoAnual"_s).toString(),
                 u"2025/2025"_s);

        // Two workstations that listed at once: the second link for the same anniversary is refused.
        TConexaoBD &con = DM->ADOConnectionVarzelonte;
        con.BeginTrans();
        TProcedimento run(&con, u"SPIAtualizacaoAnual"_s);
        run.set(u"@idUsuario"_s, 7);
        run.set(u"@cdMesAnoAniversario"_s, u"12/2025"_s);
        run.set(u"@prAliquota"_s, u"10.00"_s);
        run.ExecProc();
        TProcedimento link(&con, u"SPIAtualizacaoAnual_Contrato;1"_s);
        link.set(u"@idRegistro"_s, run.get(u"@idRegistro"_s));
        link.set(u"@contratos"_s, u"[8]"_s);
        try {
            link.ExecProc();
            QFAIL("segundo vínculo aceito");
        } catch (const EOleException &e) {
            QCOMPARE(
                e.Message(),
                u"O contrato 8 já foi reajustado no aniversário 12/2025: nenhum contrato foi reajustado. "
                "Liste os contratos de novo."_s);
        }
        QCOMPARE(conta(u"AtualizacaoAnual_Contrato"_s), 1);
        con.RollbackTrans();

        // The year's own December anniversary is due in December.
        relogio(QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
        lista(u"12/2026"_s);
        QCOMPARE(listados(), QList<int>{8});
    }

    // Every open instalment of a contract, small and large amounts, raised by the procedure to the cent
    // Dinheiro computes: cents × (1 000 000 + p) / 1 000 000, half away from zero, on either server.
    void arredondamentoDeCadaParcela_data() {
        QTest::addColumn<QString>("percentual");
        QTest::addColumn<qint64>("decimosMilesimos");
        QTest::newRow("4.55") << "4.55" << qint64(45500);
        QTest::newRow("5 (meios centavos)") << "5" << qint64(50000);
        QTest::newRow("7,5") << "7,5" << qint64(75000);
        QTest::newRow("0.0001") << "0.0001" << qint64(1);
        QTest::newRow("33.3333") << "33.3333" << qint64(333333);
        QTest::newRow("100") << "100" << qint64(1000000);
    }
    void arredondamentoDeCadaParcela() {
        QFETCH(QString, percentual);
        QFETCH(qint64, decimosMilesimos);
        // Contract 9: 300 instalments of 0,01 to 3,00 and 100 of up to 1.000.000,30.
        amb->script(u"dbVarzelonte"_s, uR"(INSERT INTO lote (idLote, cdLote, idQuadra) VALUES (9, '9', 1);
                    INSERT INTO contrato (idContrato, nmCliente, dtCadastro, idLote, qtdParcelas, vlParcela,
                                          dtPrimeiroVencimento, idLogradouro, idTipoContrato, flCancelado)
                    VALUES (9, 'IVO VALORES', '2024-02-12', 9, 400, 1, '2026-06-10', 1, 1, 0);
                    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
                    INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura,
                                        dtVencimento, flDeletado)
                    SELECT 10000 + i, 9, 2, '06/2026', i || '/400',
                           CASE WHEN i <= 300 THEN i ELSE (i - 300) * 1000003 END / 100.0, '2026-06-10', 0
                    FROM n;)"_s);
        TProcedimento p(&DM->ADOConnectionVarzelonte, u"SPUFatura_ReajusteAnual2"_s);
        p.set(u"@contratos"_s, u"[9]"_s);
        p.set(u"@prAliquota"_s, percentual);
        p.set(u"@dtVencimento"_s, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
        p.ExecProc();
        TConsulta q(&DM->ADOConnectionVarzelonte,
                    u"SELECT idFatura, vlFatura FROM fatura WHERE idContrato = 9 ORDER BY idFatura"_s);
        q.Open();
        QCOMPARE(q.RecordCount(), 400);
        int meios = 0;
        for (; !q.Eof(); q.Next()) {
            const int i = q.FieldByName(u"idFatura"_s).AsInteger() - 10000;
            const qint64 antes = i <= 300 ? i : qint64(i - 300) * 1000003;
            const qint64 fator = 1000000 + decimosMilesimos;
            if ((antes * fator) % 1000000 == 500000)
                ++meios;
            QCOMPARE(q.FieldByName(u"vlFatura"_s).AsDinheiro().emCentavos(),
                     Dinheiro::centavos(antes).vezesRazao(fator, 1000000).emCentavos());
        }
        if (decimosMilesimos == 50000)
            QVERIFY(meios > 0);
    }

    void procedimentoRecusaPercentual_data() {
        QTest::addColumn<QVariant>("percentual");
        QTest::newRow("zero") << QVariant(u"0"_s);
        QTest::newRow("negativo") << QVariant(-5.0);
        QTest::newRow("acima de 100") << QVariant(u"100.01"_s);
        QTest::newRow("texto") << QVariant(u"cinco"_s);
        QTest::newRow("nulo") << QVariant();
    }
    void procedimentoRecusaPercentual() {
        QFETCH(QVariant, percentual);
        TProcedimento p(&DM->ADOConnectionVarzelonte, u"SPUFatura_ReajusteAnual2"_s);
        p.set(u"@contratos"_s, u"[2]"_s);
        p.set(u"@prAliquota"_s, percentual);
        p.set(u"@dtVencimento"_s, QDate(2026, 3, 1));
        QVERIFY_THROWS_EXCEPTION(EOleException, p.ExecProc());
        QCOMPARE(valorFatura(201), u"100,00"_s);
    }
};

VZ_TEST_MAIN(TstReajustes)
#include "tst_reajustes.moc"

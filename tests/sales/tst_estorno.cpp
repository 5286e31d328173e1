// The reversal window over the demo database, with the real contract finder: the paid-invoice
// list, the checks before reversing, one transaction per invoice (a failure in the middle leaves
// the others reversed), shared payments kept until their last invoice goes, the record of what
// was undone, and the invoice open again for the settlement.

#include "Baixas.h"
#include "Consulta.h"
#include "Fixtures.h"
#include "ModalTeste.h"
#include "Procedimento.h"
#include "Razao.h"
#include "ufrmEstornarFaturas.h"
#include "ufrmLocalizaContrato.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {
const QString Motivo20 = "Baixa em duplicidade"; // 20 characters
} // namespace

class TstEstorno : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    QVariant volte(const QString &sql) { return amb->primeiroValor(sql); }

    // The next finder picks `contrato` by number, or is cancelled when it is 0.
    void finderEscolhe(int contrato) {
        naModal([contrato](QWidget *m) {
            auto *l = formDe<TfrmLocalizaContrato>(m);
            QVERIFY(l);
            if (contrato == 0) {
                l->setModalResult(ModalResult::mrCancel);
                return;
            }
            l->cmbLocalizaPor->setCurrentIndex(0);
            l->EdtLocaliza->setText(QString::number(contrato));
            QVERIFY(l->Montaqry());
            l->setModalResult(ModalResult::mrOk);
        });
    }
    // The window as the menu opens it: the finder comes at once.
    std::unique_ptr<TfrmEstornarFaturas> janela(int contrato) {
        auto f = std::make_unique<TfrmEstornarFaturas>();
        f->show();
        ativa(f.get());
        finderEscolhe(contrato);
        QCoreApplication::processEvents();
        ativa(f.get());
        return f;
    }
    QStringList coluna(const TfrmEstornarFaturas &f, int c) {
        QStringList r;
        for (int i = 0; i < f.LsvFaturas->topLevelItemCount(); ++i)
            r << f.LsvFaturas->topLevelItem(i)->text(c);
        return r;
    }
    QList<int> faturas(const TfrmEstornarFaturas &f) {
        QList<int> r;
        for (int i = 0; i < f.LsvFaturas->topLevelItemCount(); ++i)
            r << f.LsvFaturas->topLevelItem(i)->data(0, TfrmEstornarFaturas::PapelFatura).toInt();
        return r;
    }
    void marca(TfrmEstornarFaturas &f, const QList<int> &ids) {
        for (int i = 0; i < f.LsvFaturas->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = f.LsvFaturas->topLevelItem(i);
            it->setCheckState(0, ids.contains(it->data(0, TfrmEstornarFaturas::PapelFatura).toInt())
                                     ? Qt::Checked
                                     : Qt::Unchecked);
        }
    }
    // Checks the invoices, types the reason and answers Yes.
    void estorna(TfrmEstornarFaturas &f, const QList<int> &ids, const QString &motivo = Motivo20) {
        marca(f, ids);
        f.mmoEstorno->setPlainText(motivo);
        msgs().registros.clear();
        msgs().responde(Resultado::Sim);
        f.BtnExcluir->click();
    }
    bool paga(int fatura) {
        return !volte(QString("SELECT dtPago FROM fatura WHERE idFatura = %1").arg(fatura)).isNull();
    }
    int conta(const QString &sql) { return volte(sql).toInt(); }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>(true);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 2;
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2026, 3, 4), QTime(10, 15, 30)));
    }
    void cleanup() {
        if (amb && DM && !QTest::currentTestFailed())
            VZ_VERIFICA_RAZAO(DM->ADOConnectionVarzelonte);
        amb.reset();
    }

    // The paid invoices with their payment keys; a settling user the user view does not know
    // still lists the invoice.
    void listaDoContrato() {
        amb->script("dbVarzelonte", "UPDATE fatura SET idUsuarioBaixa = 99 WHERE idFatura = 5104");
        auto f = janela(51);
        QCOMPARE(f->idContrato, 51);
        QCOMPARE(f->lblContrato->text(), QString("51"));
        QCOMPARE(f->lblAssociado->text(), QString("IRENE RIBEIRO DE MELLO"));
        QCOMPARE(f->lblAdesao->text(), QString("20/05/2025"));
        QCOMPARE(faturas(*f), (QList<int>{5101, 5102, 5103, 5104}));
        QCOMPARE(coluna(*f, 0), (QStringList{"06/2025", "07/2025", "08/2025", "09/2025"}));
        QCOMPARE(coluna(*f, 1).first(), QString("20/06/2025"));
        QCOMPARE(coluna(*f, 2).first(), QString("18/09/2025 11:20"));
        QCOMPARE(coluna(*f, 4).first(), QString("R$ 380,00"));
        QCOMPARE(coluna(*f, 5), (QStringList{"Atendente de Demonstração", "Atendente de Demonstração",
                                             "Atendente de Demonstração", ""}));
        QStringList pagamentos;
        for (int i = 0; i < 4; ++i)
            pagamentos
                << f->LsvFaturas->topLevelItem(i)->data(0, TfrmEstornarFaturas::PapelPagamento).toString();
        QCOMPARE(pagamentos, (QStringList{"5001", "5001", "5001", "5002"}));

        f->ChbMarcaDesmarcaTodos->click();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f->LsvFaturas->topLevelItem(i)->checkState(0), Qt::Checked);
        f->ChbMarcaDesmarcaTodos->click();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f->LsvFaturas->topLevelItem(i)->checkState(0), Qt::Unchecked);

        // The finder cancelled: the header empties, the rows stay.
        finderEscolhe(0);
        f->BtnOutroContrato->click();
        QVERIFY(f->lblContrato->text().isEmpty());
        QVERIFY(f->lblAssociado->text().isEmpty());
        QCOMPARE(faturas(*f).size(), 4);
        QCOMPARE(f->idContrato, 51);
    }

    void recusasAntesDeEstornar() {
        auto f = janela(50);
        QCOMPARE(faturas(*f).size(), 14);
        f->mmoEstorno->setPlainText(Motivo20);
        msgs().registros.clear();
        f->BtnExcluir->click();
        QCOMPARE(msgs().registros.size(), 1); // no question asked
        QCOMPARE(msgs().ultimo(), QString("Marque pelo menos uma fatura para Estornar!"));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QCOMPARE(QApplication::focusWidget(), f->LsvFaturas);
        QCOMPARE(f->LsvFaturas->currentItem(), f->LsvFaturas->topLevelItem(0));

        // "No" to the question.
        marca(*f, {5001});
        msgs().registros.clear();
        msgs().responde(Resultado::Nao);
        f->BtnExcluir->click();
        QCOMPARE(msgs().registros.size(), 1);
        QVERIFY(paga(5001));

        // 19 characters are refused after "Yes", 20 are enough.
        estorna(*f, {5001}, Motivo20.left(19));
        QCOMPARE(msgs().registros.at(0).texto, QString("Deseja realmente Estornar?"));
        QCOMPARE(msgs().ultimo(),
                 QString("O motivo do estorno deve ser digitado com pelo menos 20 caracteres!"));
        QCOMPARE(QApplication::focusWidget(), f->mmoEstorno);
        QVERIFY(paga(5001));
        QCOMPARE(conta("SELECT COUNT(*) FROM estornoFatura WHERE idFatura = 5001"), 0);

        estorna(*f, {5001}, Motivo20);
        QCOMPARE(msgs().ultimo(), QString("Estorno de Parcelas Realizadas com Sucesso."));
        QVERIFY(!paga(5001));
        QCOMPARE(faturas(*f).size(), 13);
        QVERIFY(!faturas(*f).contains(5001));
    }

    // The reason stops at 250 characters and the count says so.
    void motivoLimitado() {
        auto f = janela(50);
        f->mmoEstorno->setPlainText(QString(19, 'x'));
        QCOMPARE(f->LblQtCaracteres->text(), QString("Caracteres: 19 (máximo 250)"));
        f->mmoEstorno->setPlainText(QString(300, 'y'));
        QCOMPARE(f->mmoEstorno->toPlainText(), QString(250, 'y'));
        QCOMPARE(f->LblQtCaracteres->text(), QString("Caracteres: 250 (máximo 250)"));
        f->mmoEstorno->setFocus();
        QTest::keyClick(f->mmoEstorno, Qt::Key_Z);
        QCOMPARE(f->mmoEstorno->toPlainText().size(), 250);
        estorna(*f, {5002}, f->mmoEstorno->toPlainText());
        QCOMPARE(volte("SELECT length(dsComentario) FROM estornoFatura WHERE idFatura = 5002").toInt(), 250);
    }

    // One payment for three invoices: each reversal drops only its own link; the payment and its
    // documents go with the last one.
    void pagamentoCompartilhado() {
        auto f = janela(51);
        const QString pagamento = "SELECT COUNT(*) FROM finPagamento WHERE idPagamento = 5001";
        const QString documentos = "SELECT COUNT(*) FROM finPagamentoDoc WHERE idPagamento = 5001";
        const QString vinculos = "SELECT COUNT(*) FROM finFaturaPagamento WHERE idPagamento = 5001";

        estorna(*f, {5101});
        QVERIFY(!paga(5101));
        QVERIFY(paga(5102) && paga(5103));
        QCOMPARE(conta(pagamento), 1);
        QCOMPARE(conta(documentos), 1);
        QCOMPARE(conta(vinculos), 2);

        estorna(*f, {5102});
        QVERIFY(paga(5103));
        QCOMPARE(conta(pagamento), 1);
        QCOMPARE(conta(vinculos), 1);
        QCOMPARE(conta("SELECT idFatura FROM finFaturaPagamento WHERE idPagamento = 5001"), 5103);

        estorna(*f, {5103});
        QCOMPARE(msgs().ultimo(), QString("Estorno de Parcelas Realizadas com Sucesso."));
        QCOMPARE(conta(pagamento), 0);
        QCOMPARE(conta(documentos), 0);
        QCOMPARE(conta(vinculos), 0);
        // The other payment is untouched.
        QCOMPARE(conta("SELECT COUNT(*) FROM finPagamento WHERE idPagamento = 5002"), 1);
        QCOMPARE(faturas(*f), QList<int>{5104});
        // Every reversal remembers the payment it undid.
        QCOMPARE(conta("SELECT COUNT(*) FROM estornoFatura WHERE idPagamentoEstornado = 5001"), 3);
    }

    // What the reversal stores and clears; the invoice is open again for the settlement, with
    // charges computed afresh; an invoice without a payment link is reversed all the same.
    void registroEFaturaReaberta() {
        // A settlement recorded before payments were: no payment at all.
        amb->script("dbVarzelonte",
                    "DELETE FROM finPagamentoDoc WHERE idPagamento IN (SELECT idPagamento FROM "
                    "finFaturaPagamento WHERE idFatura = 5003); "
                    "DELETE FROM finFaturaPagamento WHERE idFatura = 5003; "
                    "DELETE FROM finPagamento WHERE idPagamento NOT IN (SELECT idPagamento FROM "
                    "finFaturaPagamento)");
        auto f = janela(50);
        const int pagamentos = conta("SELECT COUNT(*) FROM finPagamento");
        estorna(*f, {5003}, "Cliente pagou a parcela errada no caixa.");
        QCOMPARE(conta("SELECT COUNT(*) FROM finPagamento"), pagamentos);
        TConsulta e(&amb->dm().ADOConnectionVarzelonte,
                    "SELECT dtEstorno, dsComentario, idUsuarioEstorno, vlPagoEstornado, dtPagoEstornado, "
                    "idUsuarioBaixaEstornado, idFilialBaixaEstornado, idPagamentoEstornado "
                    "FROM estornoFatura WHERE idFatura = 5003");
        e.Open();
        QCOMPARE(e.RecordCount(), 1);
        QCOMPARE(e.FieldByName("dtEstorno").AsString(), QString("2026-03-04 10:15:30"));
        QCOMPARE(e.FieldByName("dsComentario").AsString(),
                 QString("Cliente pagou a parcela errada no caixa."));
        QCOMPARE(e.FieldByName("idUsuarioEstorno").AsInteger(), 2);
        QCOMPARE(e.FieldByName("vlPagoEstornado").AsDinheiro(), Dinheiro::centavos(45000));
        QCOMPARE(e.FieldByName("dtPagoEstornado").AsString(), QString("2025-03-14 14:10:00"));
        QCOMPARE(e.FieldByName("idUsuarioBaixaEstornado").AsInteger(), 1);
        QCOMPARE(e.FieldByName("idFilialBaixaEstornado").AsInteger(), 1);
        QVERIFY(e.FieldByName("idPagamentoEstornado").IsNull());
        QCOMPARE(
            conta("SELECT COUNT(*) FROM fatura WHERE idFatura = 5003 AND vlPago IS NULL AND dtPago IS NULL "
                  "AND idUsuarioBaixa IS NULL AND idFilialBaixa IS NULL AND vlDesconto IS NULL "
                  "AND vlMulta IS NULL AND vlJuros IS NULL AND vlIGPM IS NULL AND vlDespesas IS NULL"),
            1);

        TConsulta abertas(&amb->dm().ADOConnectionVarzelonte, Baixas::sqlFaturasAbertas());
        abertas.setParam("idContrato", 50);
        abertas.Open();
        QCOMPARE(abertas.FieldByName("idFatura").AsInteger(), 5003);
        const Encargos::TEncargos encargos = Baixas::TEncargosDaLinha(abertas)(
            abertas.FieldByName("vlFatura").AsDinheiro(), abertas.FieldByName("dtVencimento").AsDate());
        QVERIFY(encargos.multa > Dinheiro());
        QVERIFY(encargos.juros > Dinheiro());
    }

    // A failure on the second of three checked invoices undoes only that one; one message counts
    // and says why.
    void falhaNoMeio() {
        if (amb->postgresql())
            amb->script("dbVarzelonte",
                        "CREATE FUNCTION falhaEstorno() RETURNS trigger LANGUAGE plpgsql AS "
                        "$$BEGIN RAISE EXCEPTION 'falha forçada'; END$$; "
                        "CREATE TRIGGER falhaEstorno BEFORE INSERT ON estornoFatura FOR EACH ROW "
                        "WHEN (NEW.idFatura = 5002) EXECUTE FUNCTION falhaEstorno()");
        else
            amb->script("dbVarzelonte",
                        "CREATE TRIGGER dbVarzelonte.falhaEstorno BEFORE INSERT ON estornoFatura "
                        "WHEN NEW.idFatura = 5002 BEGIN SELECT RAISE(ABORT, 'falha forçada'); END;");
        auto f = janela(50);
        estorna(*f, {5001, 5002, 5003});
        QVERIFY(!paga(5001));
        QVERIFY(paga(5002));
        QVERIFY(!paga(5003));
        QCOMPARE(conta("SELECT COUNT(*) FROM estornoFatura WHERE idFatura IN (5001, 5002, 5003)"), 2);
        QCOMPARE(msgs().registros.size(), 2); // the question, the outcome
        QVERIFY2(msgs().ultimo().startsWith("Estorno concluído com falhas: 2 fatura(s) estornada(s) e 1 não "
                                            "estornada(s).\n\nFatura 02/2025: "),
                 qPrintable(msgs().ultimo()));
        QVERIFY(msgs().ultimo().contains("falha forçada"));
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QVERIFY(!amb->dm().ADOConnectionVarzelonte.InTransaction());
        QVERIFY(faturas(*f).contains(5002));
    }

    // A reason with a NUL inside is refused on both servers (one of them would keep only what comes
    // before it), in the user's words; nothing is reversed and the reason stays to be corrected.
    void motivoComCaractereNulo() {
        auto f = janela(50);
        const QString motivo = u"Cliente pagou duas"_s + QChar(u' ') + QChar(0) + u" vezes no balcão"_s;
        QCOMPARE(motivo.size(), 36);
        estorna(*f, {5001}, motivo);
        QCOMPARE(f->mmoEstorno->toPlainText(), motivo);
        QVERIFY(paga(5001));
        QCOMPARE(conta("SELECT COUNT(*) FROM estornoFatura WHERE idFatura = 5001"), 0);
        QCOMPARE(msgs().registros.size(), 2); // the question, the outcome with the refusal
        QVERIFY2(msgs().ultimo().startsWith(u"Estorno concluído com falhas: 0 fatura(s) estornada(s) e 1 não "
                                            "estornada(s).\n\nFatura 01/2025: O texto de @dsComentario tem "
                                            "um caractere nulo"_s) &&
                     msgs().ultimo().contains(u"posição 20"_s) &&
                     msgs().ultimo().contains(u"Nada foi gravado"_s),
                 qPrintable(msgs().ultimo()));
        QVERIFY(!amb->dm().ADOConnectionVarzelonte.InTransaction());
    }

    // The connection is lost before the reversal: the first invoice is not reversed, the next one goes
    // on the connection re-established, and one message tells both (the lost connection's own box
    // came before a count that said the opposite of "Nada foi gravado").
    void conexaoPerdidaNoMeio() {
        auto f = janela(50);
        amb->perdeConexao(amb->dm().ADOConnectionVarzelonte);
        estorna(*f, {5001, 5003});
        QVERIFY(paga(5001));
        QVERIFY(!paga(5003));
        QCOMPARE(msgs().registros.size(), 2); // the question, the outcome
        QCOMPARE(msgs().ultimo(), "Estorno concluído com falhas: 1 fatura(s) estornada(s) e 1 não "
                                  "estornada(s).\n\nFatura 01/2025: " +
                                      TGeral::MsgConexaoPerdidaNaGravacao);
        QVERIFY(faturas(*f).contains(5001));
        QVERIFY(!faturas(*f).contains(5003));
    }

    // Refused by the procedure: an open invoice (reversed elsewhere), a deleted one, a blank reason.
    void procedimentoRecusa_data() {
        QTest::addColumn<int>("fatura");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("aberta") << 5020 << Motivo20;
        QTest::newRow("excluída") << 5014 << Motivo20;
        QTest::newRow("motivo em branco") << 5013 << "   ";
    }
    void procedimentoRecusa() {
        QFETCH(int, fatura);
        QFETCH(QString, motivo);
        amb->script("dbVarzelonte", "UPDATE fatura SET flDeletado = 1 WHERE idFatura = 5014");
        TProcedimento sp(&amb->dm().ADOConnectionVarzelonte, "dbo.SPIfaturaEstorno");
        sp.set("@dsComentario", motivo);
        sp.set("@idUsuarioEstorno", 1);
        sp.set("@idFatura", fatura);
        QVERIFY_THROWS_EXCEPTION(EOleException, sp.ExecProc());
        QCOMPARE(conta("SELECT COUNT(*) FROM estornoFatura WHERE idFatura = " + QString::number(fatura)), 0);
    }
};

VZ_TEST_MAIN(TstEstorno)
#include "tst_estorno.moc"

// The workstations' account of a PostgreSQL installation, with the rights the README gives it,
// after the owner updated the database: the program runs as that account the whole path of a clerk
// (a registration, a settlement of two invoices by one payment of two documents, the reversal of
// one of them, which writes what it gives back into the table step 5 created). Three installations: the
// README's rights (default privileges included); the usual rights without default privileges, as
// installations made before this README had them, where only the update gives its new objects their rights;
// and a database the previous release updated to version 7, its new table left without them, mended by the
// owner's update.

#include "Consulta.h"
#include "Esquema.h"
#include "Fixtures.h"
#include "JanelasEstacao.h"
#include "ModalTeste.h"
#include "Razao.h"
#include "database/AmbientePG.h"
#include "database/BancoVersao1.h"
#include "database/Leiame.h"
#include "ufrmBaixaDocumentoVarzelonte.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmCadUsuario.h"
#include "ufrmEstornarFaturas.h"
#include "ufrmLocalizaContrato.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <libpq-fe.h>

#include "ClickableLabel.h"
#include "FloatEdt.h"

using namespace Qt::StringLiterals;

class TstContaRestrita : public QObject {
    Q_OBJECT

    // The README's rights for `papel` in `banco`, given by `dono`; without the default privileges when
    // `padroes` is false.
    static QString direitos(const QString &papel, const QString &banco, const QString &dono, bool padroes) {
        QString sql = Leiame::sql(Leiame::bloco(u"direitos"_s));
        if (!padroes)
            sql = sql.left(sql.indexOf(u"ALTER DEFAULT PRIVILEGES"_s));
        return sql.replace(u"FOR ROLE varzelonte"_s, u"FOR ROLE "_s + dono)
            .replace(u"DATABASE varzelonte"_s, u"DATABASE "_s + banco)
            .replace(u"estacao"_s, papel);
    }

private slots:
    void caminhoDoCaixa_data() {
        QTest::addColumn<bool>("padroes");
        QTest::addColumn<bool>("versao7SemDireitos");
        QTest::newRow("direitos do README") << true << false;
        QTest::newRow("direitos usuais, sem os padrões") << false << false;
        QTest::newRow("versão 7 deixada sem direitos na tabela nova") << false << true;
    }
    void caminhoDoCaixa() {
        if (qEnvironmentVariable("VZ_SERVIDOR_TESTE") != u"postgresql"_s)
            QSKIP("O servidor embutido não tem contas.");
        QFETCH(bool, padroes);
        QFETCH(bool, versao7SemDireitos);
        static int vez = 0;
        const QString papel = u"vz_caixa_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++vez);

        // The workstation's settings name its account.
        QTemporaryDir dir;
        QFile ini(dir.filePath(u"estacao.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Varzelonte]\nUsuarioBanco=" + papel.toUtf8() + "\n");
        ini.close();
        const QByteArray anterior = qgetenv("VARZELONTE_CONFIG");
        qputenv("VARZELONTE_CONFIG", ini.fileName().toUtf8());

        std::function<void()> semPapel;
        const auto volta = qScopeGuard([&] {
            qputenv("VARZELONTE_CONFIG", anterior);
            if (semPapel)
                semPapel();
        });
        std::unique_ptr<TAmbienteTeste> amb;
        try {
            amb = std::make_unique<TAmbienteTeste>(TAmbienteTeste::TPreparaBancos{[&](TAmbienteTeste &a) {
                TAmbientePG &pg = *a.pg();
                pg.administra(u"CREATE ROLE %1 LOGIN"_s.arg(papel));
                // After the test's database is gone, where the role holds its rights.
                semPapel = [pasta = pg.pasta(), papel] {
                    const QByteArray h = pasta.toUtf8();
                    const char *chaves[] = {"host", "dbname", nullptr};
                    const char *valores[] = {h.constData(), "postgres", nullptr};
                    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdbParams(chaves, valores, 0),
                                                                   &PQfinish);
                    std::unique_ptr<PGresult, decltype(&PQclear)> r(
                        PQexec(c.get(), u"DROP ROLE IF EXISTS %1"_s.arg(papel).toUtf8().constData()),
                        &PQclear);
                };
                BancoVersao1::criaPG(pg);
                // The owner (here the server's administrator) gives the rights, then updates.
                pg.executa(pg.banco(), direitos(papel, pg.banco(), u"CURRENT_USER"_s, padroes));
                if (!Esquema::atualiza(a.pasta(), {}, {}, {}, nullptr))
                    throw Exception(u"o dono não atualizou a versão 1"_s);
                if (versao7SemDireitos) {
                    // As the previous release's update left it: version 7, the new table and the
                    // sequence of its key granting nothing to the workstations.
                    pg.script(u"dbVarzelonte"_s,
                              u"REVOKE ALL ON estornoFaturaDoc FROM %1; REVOKE ALL ON SEQUENCE "
                              "estornofaturadoc_idestornodoc_seq FROM %1; "_s.arg(papel) +
                                  Esquema::sqlVersaoPG(7));
                    if (!Esquema::atualiza(a.pasta(), {}, {}, {}, nullptr))
                        throw Exception(u"o dono não atualizou a versão 7"_s);
                }
            }});
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        QCOMPARE(amb->primeiroValor(u"SELECT current_user"_s).toString(), papel);
        g.idUsuario = 1;
        g.nmLogin = u"demo"_s;
        g.idFilialUsuario = 1;
        TMensagensTeste &msgs = *amb->fakes.mensagens;
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2026, 3, 4), QTime(10, 15, 30)));
        Geral->dtServidor = QDateTime(QDate(2026, 3, 4), QTime(10, 15, 30));

        // A registration.
        {
            TfrmCadUsuario frm;
            frm.show();
            msgs.registros.clear();
            frm.tbtIncluiClick();
            frm.bedtNome->setText(u"CAIXA RESTRITA"_s);
            frm.edtLogin->setText(u"caixa.%1"_s.arg(vez));
            frm.edtSenha->setText(u"segredo 1"_s);
            frm.tbtGravaClick();
            QVERIFY2(msgs.registros.isEmpty(), qPrintable(msgs.ultimo()));
            QCOMPARE(amb->primeiroValor(u"SELECT COUNT(*) FROM usuario WHERE cdLogin = 'caixa.%1'"_s.arg(vez))
                         .toInt(),
                     1);
        }

        // Two open invoices of contract 1 settled by one payment.
        const QStringList abertas = amb->primeiraColuna(
            u"SELECT idFatura FROM fatura WHERE idContrato = 1 AND dtPago IS NULL AND flDeletado = 0 "
            "ORDER BY dtVencimento, idFatura LIMIT 2"_s);
        QCOMPARE(abertas.size(), 2);
        {
            const auto f = JanelasEstacao::listaBaixa(1, JanelasEstacao::inteiros(abertas));
            TfrmBaixaFaturas &frm = *f;
            // Typed as a cashier types it, without the thousands' dot; paid by two documents.
            const QString total = frm.edtTotalFatura->Dinheiro().formatado().remove(u'.');
            frm.fedtRecebido->setText(total);
            frm.chkRegistro->setChecked(true);
            naModal([&](QWidget *m) {
                auto *d = formDe<TfrmBaixaDocumentoVarzelonte>(m);
                QVERIFY(d);
                d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText(u"PIX"_s));
                d->EdtValor->setText(u"100"_s);
                d->btnAdicionar->click();
                d->cbbFormaPagamento->setCurrentIndex(d->cbbFormaPagamento->findText(u"DINHEIRO"_s));
                d->EdtValor->setText(
                    (frm.edtTotalFatura->Dinheiro() - Dinheiro::deReais(100)).formatado().remove(u'.'));
                d->btnAdicionar->click();
                d->btnGravar->click();
            });
            msgs.registros.clear();
            QTest::mouseClick(frm.btnConfirma, Qt::LeftButton);
            QCOMPARE(msgs.ultimo(), u"Baixa de faturas efetuada com sucesso!"_s);
        }
        const int pagamento =
            amb->primeiroValor(
                   u"SELECT idPagamento FROM finFaturaPagamento WHERE idFatura = %1"_s.arg(abertas[0]))
                .toInt();
        QCOMPARE(amb->primeiroValor(
                        u"SELECT COUNT(*) FROM finFaturaPagamento WHERE idPagamento = %1"_s.arg(pagamento))
                     .toInt(),
                 2);

        // The reversal of one of them: what it gives back leaves the payment and is recorded.
        const int fatura = abertas[0].toInt();
        const auto f = JanelasEstacao::janelaEstorno(1);
        ativa(f.get());
        JanelasEstacao::estorna(*f, msgs, {fatura});
        QCOMPARE(msgs.ultimo(), u"Estorno de Parcelas Realizadas com Sucesso."_s);
        QCOMPARE(amb->primeiroValor(
                        u"SELECT COUNT(*) FROM estornoFaturaDoc D JOIN estornoFatura E ON E.idEstorno "
                        "= D.idEstorno WHERE E.idFatura = %1 AND E.idPagamentoEstornado = %2"_s.arg(fatura)
                            .arg(pagamento))
                     .toInt(),
                 1);
        QCOMPARE(amb->primeiroValor(
                        u"SELECT COUNT(*) FROM finFaturaPagamento WHERE idPagamento = %1"_s.arg(pagamento))
                     .toInt(),
                 1);
        VZ_VERIFICA_RAZAO(DM->ADOConnectionVarzelonte);
        amb.reset();
    }
};

VZ_TEST_MAIN(TstContaRestrita)
#include "tst_contarestrita.moc"

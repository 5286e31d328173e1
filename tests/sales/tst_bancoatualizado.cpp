// A company's database in the first shape the program created (version 1, with the rows it had),
// opened by this program: the data module upgrades it before anything reads, and then the login, a
// user registration, the contract finder, a settlement, its reversal and the yearly adjustment work
// on it through the real windows, on both servers.

#include "Consulta.h"
#include "Esquema.h"
#include "Fixtures.h"
#include "Formatacao.h"
#include "JanelasEstacao.h"
#include "ModalTeste.h"
#include "Razao.h"
#include "Relatorio.h"
#include "database/BancoVersao1.h"
#include "frame/ApoioLogin.h"
#include "ufrmBaixa.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmCadUsuario.h"
#include "ufrmEstornarFaturas.h"
#include "ufrmLocalizaContrato.h"
#include "ufrmReajustesParcelas.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "ClickableLabel.h"
#include "FloatEdt.h"

using namespace Qt::StringLiterals;

class TstBancoAtualizado : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;
    // The anniversary month of the demo's contract 551 and a day after it (the demo rows are dated
    // from the day they were written).
    QDate aniversario;

    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    QVariant volte(const QString &sql) { return amb->primeiroValor(sql); }
    int conta(const QString &sql) { return volte(u"SELECT COUNT(*) FROM "_s + sql).toInt(); }
    void relogio(const QDateTime &agora) {
        DM->Servidor().fixaRelogio(agora);
        Geral->dtServidor = agora;
    }
    QList<int> contratos(const TConsulta &q) {
        const auto c = std::find_if(q.Campos().cbegin(), q.Campos().cend(), [](const QString &x) {
            return x.compare(u"idContrato"_s, Qt::CaseInsensitive) == 0;
        });
        QList<int> r;
        for (const auto &l : q.Linhas())
            r << l.value(int(c - q.Campos().cbegin())).toInt();
        std::sort(r.begin(), r.end());
        return r;
    }

private slots:
    void initTestCase() {
        try {
            amb = std::make_unique<TAmbienteTeste>(TAmbienteTeste::TPreparaBancos{[](TAmbienteTeste &a) {
                if (a.postgresql())
                    BancoVersao1::criaPG(*a.pg());
                else
                    BancoVersao1::criaEmbutido(a.pasta());
            }});
            amb->conecta(u"dbVarzelonte"_s);
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        aniversario = volte(u"SELECT dtCadastro FROM contrato WHERE idContrato = 551"_s).toDate().addYears(2);
        QVERIFY(aniversario.isValid());
    }
    void cleanupTestCase() {
        if (amb && DM)
            VZ_VERIFICA_RAZAO(DM->ADOConnectionVarzelonte);
        amb.reset();
    }

    // What the upgrade wrote from the rows it found: every database at the program's version, each
    // user's login key, the anniversary year on the existing adjustment link.
    void versaoEChavesCalculadas() {
        const QMap<QString, int> v = Esquema::versoes(amb->pasta(), {}, {}, {});
        QCOMPARE(v.size(), 3);
        for (int x : v)
            QCOMPARE(x, Esquema::versaoDoPrograma());
        amb->conecta(u"dbVarzelonte"_s);
        TConsulta q(&DM->ADOConnectionVarzelonte, u"SELECT cdLogin, cdLoginChave FROM usuario"_s);
        q.Open();
        QVERIFY(q.RecordCount() >= 4);
        for (; !q.Eof(); q.Next())
            QCOMPARE(q.FieldByName(u"cdLoginChave"_s).AsString(),
                     Formatacao::chaveLogin(q.FieldByName(u"cdLogin"_s).AsString()));
        QCOMPARE(
            volte(
                u"SELECT L.anoAniversario - A.anoAniversario FROM AtualizacaoAnual_Contrato L "
                "JOIN AtualizacaoAnual A ON A.idRegistro = L.idRegistro WHERE L.idRegistroAtualizacao = 1"_s)
                .toInt(),
            0);
    }

    void login() {
        ApoioLogin::conectaPrincipal(*amb);
        QVERIFY(Geral->Fazer_Login(u"demo"_s, u"senha123"_s));
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
    }

    // A new user gets the login key; one whose login folds to an existing one is refused.
    void cadastroDeUsuario() {
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
        TfrmCadUsuario frm;
        frm.show();
        const int antes = conta(u"usuario"_s);
        const auto novo = [&](const QString &nome, const QString &login) {
            msgs().registros.clear();
            frm.tbtIncluiClick();
            frm.bedtNome->setText(nome);
            frm.edtLogin->setText(login);
            frm.edtSenha->setText(u"segredo 1"_s);
            frm.tbtGravaClick();
        };
        novo(u"ROBERTA NOVAES"_s, u"Robertá"_s);
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        QCOMPARE(volte(u"SELECT cdLoginChave FROM usuario WHERE cdLogin = 'Robertá'"_s).toString(),
                 Formatacao::chaveLogin(u"Robertá"_s));
        frm.tbtCancelaClick();
        novo(u"OUTRA MARIA"_s, u" maria "_s);
        QCOMPARE(msgs().registros.size(), 1);
        QCOMPARE(conta(u"usuario"_s), antes + 1);
    }

    // A name searched anywhere in it, through the trigrams the upgrade built from existing rows.
    void localizadorDeContratos() {
        amb->conecta(u"dbVarzelonte"_s);
        TfrmLocalizaContrato f;
        f.show();
        f.cmbLocalizaPor->setCurrentIndex(1);
        f.EdtLocaliza->setText(u"aparecida"_s);
        QVERIFY(f.Montaqry());
        QCOMPARE(contratos(f.qry), QList<int>{2});
        f.EdtLocaliza->setText(u"ferreira gom"_s);
        QVERIFY(f.Montaqry());
        QCOMPARE(contratos(f.qry), QList<int>{552});
    }

    // A settlement of contract 1's first open invoice, then its reversal with the payment shown.
    void baixaEEstorno() {
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
        g.nmLogin = u"demo"_s;
        g.idFilialUsuario = 1;
        relogio(QDateTime(aniversario.addMonths(1), QTime(9, 0)));
        const int fatura =
            volte(u"SELECT idFatura FROM fatura WHERE idContrato = 1 AND dtPago IS NULL AND flDeletado = 0 "
                  "ORDER BY dtVencimento, idFatura LIMIT 1"_s)
                .toInt();
        QVERIFY(fatura > 0);
        {
            const auto frm = JanelasEstacao::listaBaixa(1, {fatura});
            QCOMPARE(JanelasEstacao::clicaBaixar(*frm, msgs(), frm->edtTotalFatura->Dinheiro().formatado()),
                     u"Baixa de faturas efetuada com sucesso!"_s);
        }
        const int pagamento =
            volte(u"SELECT idPagamento FROM finFaturaPagamento WHERE idFatura = %1"_s.arg(fatura)).toInt();
        QVERIFY(pagamento > 0);

        const auto f = JanelasEstacao::janelaEstorno(1);
        ativa(f.get());
        JanelasEstacao::estorna(*f, msgs(), {fatura});
        QCOMPARE(conta(u"estornoFatura WHERE idFatura = %1 AND idPagamentoEstornado = %2"_s.arg(fatura).arg(
                     pagamento)),
                 1);
        QCOMPARE(conta(u"fatura WHERE idFatura = %1 AND dtPago IS NULL"_s.arg(fatura)), 1);
        QCOMPARE(conta(u"finFaturaPagamento WHERE idFatura = %1"_s.arg(fatura)), 0);
    }

    // The program does not start on a database whose rows a new key refuses: the message names them,
    // and the database stays as it was.
    void conflitoImpedeAAbertura() {
        try {
            TAmbienteTeste outro(TAmbienteTeste::TPreparaBancos{[](TAmbienteTeste &a) {
                if (a.postgresql())
                    BancoVersao1::criaPG(*a.pg(), {u"contrato"_s});
                else
                    BancoVersao1::criaEmbutido(a.pasta(), {u"contrato"_s});
            }});
            QFAIL("o programa abriu um banco com dois contratos ativos no mesmo lote");
        } catch (const EOleException &e) {
            QVERIFY(e.paraOUsuario());
            QVERIFY2(
                e.Message().contains(u"O lote \"1\" da quadra \"A\" tem mais de um contrato ativo: contratos "
                                     "1 (JOÃO DA SILVA), 3 (ANA PAULA OLIVEIRA)."_s),
                qPrintable(e.Message()));
        }
        QCOMPARE(DM, &amb->dm());
    }

    // A payment of two documents (PIX 1.000,00, cash 140,00) over invoices 5107-5109, of which 5107 and
    // then 5108 were reversed before reversals gave back from the payment: the upgrade takes each
    // reversal's 380,00 out of the payment and its documents, the last document first, and records the
    // cuts; the cash report of the payment's day then lists 380,00 and its summaries say the same.
    void estornosAntigosDevolvemDoPagamento() {
        const auto linhas = [this](const QString &sql) {
            TConsulta q(&DM->ADOConnectionVarzelonte, sql);
            q.Open();
            QStringList r;
            for (const auto &l : q.Linhas()) {
                QStringList c;
                for (const QVariant &v : l)
                    c << (v.typeId() == QMetaType::Double ? Dinheiro::deReais(v.toDouble()).formatado()
                                                          : v.toString());
                r << c.join(u'|');
            }
            return r;
        };
        amb->conecta(u"dbVarzelonte"_s);
        QCOMPARE(linhas(u"SELECT idPagamento, CAST(vlPagamento AS DOUBLE PRECISION) FROM finPagamento "
                        "WHERE idPagamento = 9101"_s),
                 QStringList{u"9101|380,00"_s});
        QCOMPARE(linhas(u"SELECT idPagamentoDoc, CAST(vlPagamento AS DOUBLE PRECISION) FROM finPagamentoDoc "
                        "WHERE idPagamento = 9101 ORDER BY idPagamentoDoc"_s),
                 QStringList{u"9101|380,00"_s});
        QCOMPARE(linhas(u"SELECT idEstorno, idPagamentoDoc, idTipoPagamento, CAST(vlEstornado AS DOUBLE "
                        "PRECISION) FROM estornoFaturaDoc WHERE idEstorno IN (5004, 5005) "
                        "ORDER BY idEstorno, idPagamentoDoc DESC"_s),
                 (QStringList{u"5004|9102|1|140,00"_s, u"5004|9101|2|240,00"_s, u"5005|9101|2|380,00"_s}));

        QVERIFY(instalaRelatorio(QFINDTESTDATA("../../reports/Baixas.fr3")));
        amb->conectaParaRelatorios();
        TfrmBaixa frm;
        frm.show();
        frm.dtIni->setText(u"19/12/2025"_s);
        frm.dtFin->setText(u"19/12/2025"_s);
        TRelatorio rel;
        QVERIFY(frm.Prepara(rel));
        Dinheiro lista;
        for (const auto &l : frm.Dados.lista.linhas())
            lista += Dinheiro::deReais(l.at(7).toDouble());
        QCOMPARE(lista.formatado(), u"380,00"_s);
        Dinheiro formas;
        for (const auto &l : frm.Dados.resumoFormaPagamento.linhas())
            formas += Dinheiro::deReais(l.at(2).toDouble());
        QCOMPARE(formas.formatado(), u"380,00"_s);
    }

    // The yearly adjustment of the anniversary month of 551 and 552: linked once each for the year,
    // the year written by the trigger the upgrade made.
    void reajusteAnual() {
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
        relogio(QDateTime(aniversario.addMonths(1), QTime(9, 0)));
        TfrmReajustesParcelas frm;
        frm.show();
        QApplication::setActiveWindow(&frm);
        const auto lista = [&] {
            frm.edtAniversario->setText(aniversario.toString(u"MM/yyyy"_s));
            frm.grpStatus->button(0)->setChecked(true);
            QTest::mouseClick(frm.btnListar, Qt::LeftButton);
            return JanelasEstacao::contratosNaLista(frm);
        };
        const QList<int> listados = lista();
        QVERIFY2(listados.contains(551), qPrintable(msgs().ultimo()));
        const QString parcela = u"SELECT vlFatura FROM fatura WHERE idContrato = 551 AND dtPago IS NULL "
                                "ORDER BY dtVencimento LIMIT 1"_s;
        const Dinheiro antes = Dinheiro::deReais(volte(parcela).toDouble());
        frm.edtAliquota->setText(u"10"_s);
        frm.edtReferencia->setText(aniversario.toString(u"MM/yyyy"_s));
        QTest::mouseClick(frm.btnAtualizar, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Contratos Atualizados com Sucesso"_s);
        QCOMPARE(Dinheiro::deReais(volte(parcela).toDouble()), antes + antes.vezesRazao(1, 10));
        QCOMPARE(conta(u"AtualizacaoAnual_Contrato WHERE idContrato = 551 AND anoAniversario = %1"_s.arg(
                     aniversario.year())),
                 1);
        QVERIFY(!lista().contains(551));
    }
};

VZ_TEST_MAIN(TstBancoAtualizado)
#include "tst_bancoatualizado.moc"

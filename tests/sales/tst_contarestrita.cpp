// The workstations' account of a PostgreSQL installation after the administrator updated a version-1
// database with varzelonte-pg --atualiza: the program runs as that account the whole path of a clerk
// (the login, a registration, a settlement of two invoices by one payment of two documents, the
// reversal of one of them, which writes what it gives back into the table step 5 created, and the
// yearly adjustment, whose link gets its year from the trigger step 2 created). The schemas belong to
// an owner's account, as the README installs them. The setups: the README's rights; the same without
// the default privileges, as installations made before this README had them; a database the previous
// release updated to version 7, its new table left without rights; a table of the administrator's own
// in the schema that grants nothing; the update run by the server's superuser; the rights granted
// column by column. Afterwards every object of the schemas belongs to the owner (but an extension's
// and the administrator's own table). A right the account still lacks is named in Portuguese.

#include "Consulta.h"
#include "CriaPG.h"
#include "Esquema.h"
#include "Fixtures.h"
#include "JanelasEstacao.h"
#include "Local.h"
#include "ModalTeste.h"
#include "Razao.h"
#include "database/AmbientePG.h"
#include "database/AtualizaPG.h"
#include "database/BancoVersao1.h"
#include "database/Leiame.h"
#include "frame/ApoioLogin.h"
#include "ufrmBaixaDocumentoVarzelonte.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmCadUsuario.h"
#include "ufrmEstornarFaturas.h"
#include "ufrmLocalizaContrato.h"
#include "ufrmPrincipal.h"
#include "ufrmReajustesParcelas.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <libpq-fe.h>

#include "ClickableLabel.h"
#include "FloatEdt.h"

using namespace Qt::StringLiterals;

namespace {

// The rights the workstations' account holds.
enum class TDireitos { Leiame, SemPadroes, Colunas };

// Roles of the test's own on the run's server, and the workstation's settings naming the first:
// what the program then opens runs as that account. The roles are dropped once the test's database
// is gone (the owner's owns it).
class TContas {
public:
    explicit TContas(const QStringList &papeis) : m_papeis(papeis) {
        QFile ini(m_dir.filePath(u"estacao.ini"_s));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Varzelonte]\nUsuarioBanco=" + papeis.first().toUtf8() + "\n");
        m_anterior = qgetenv("VARZELONTE_CONFIG");
        qputenv("VARZELONTE_CONFIG", ini.fileName().toUtf8());
    }
    ~TContas() {
        qputenv("VARZELONTE_CONFIG", m_anterior);
        if (m_pasta.isEmpty())
            return;
        const QByteArray h = m_pasta.toUtf8();
        const char *chaves[] = {"host", "dbname", nullptr};
        const char *valores[] = {h.constData(), "postgres", nullptr};
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdbParams(chaves, valores, 0), &PQfinish);
        for (const QString &p : m_papeis) {
            std::unique_ptr<PGresult, decltype(&PQclear)> r(
                PQexec(c.get(), u"DROP ROLE IF EXISTS %1"_s.arg(p).toUtf8().constData()), &PQclear);
        }
    }
    TContas(const TContas &) = delete;
    TContas &operator=(const TContas &) = delete;

    void cria(const TAmbientePG &pg) {
        m_pasta = pg.pasta();
        for (const QString &p : m_papeis)
            pg.administra(u"CREATE ROLE %1 LOGIN"_s.arg(p));
    }

private:
    QStringList m_papeis;
    QTemporaryDir m_dir;
    QByteArray m_anterior;
    QString m_pasta;
};

QString nomeUnico(const QString &prefixo) {
    static int vez = 0;
    return u"%1_%2_%3"_s.arg(prefixo).arg(QCoreApplication::applicationPid()).arg(++vez);
}

} // namespace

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
    // The same rights, granted on each column of every table and view (deleting has no column form).
    static QString direitosPorColuna(const QString &papel, const QString &banco) {
        return uR"(
GRANT CONNECT ON DATABASE %2 TO %1;
GRANT USAGE ON SCHEMA dbvarzelonte, dbcorporativo, dbfolha TO %1;
DO $$
DECLARE r record;
BEGIN
    FOR r IN SELECT format('%I.%I', n.nspname, c.relname) AS t, string_agg(quote_ident(a.attname), ', ') AS l
             FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
             JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
             WHERE n.nspname IN ('dbvarzelonte', 'dbcorporativo', 'dbfolha') AND c.relkind IN ('r', 'v')
             GROUP BY 1 LOOP
        EXECUTE format('GRANT SELECT (%s), INSERT (%s), UPDATE (%s) ON %s TO %1', r.l, r.l, r.l, r.t);
        EXECUTE format('GRANT DELETE ON %s TO %1', r.t);
    END LOOP;
END
$$)"_s.arg(papel, banco);
    }

    // Registration of a user through its window.
    static void cadastra(TAmbienteTeste &amb, const QString &login) {
        TMensagensTeste &msgs = *amb.fakes.mensagens;
        TfrmCadUsuario frm;
        frm.show();
        msgs.registros.clear();
        frm.tbtIncluiClick();
        frm.bedtNome->setText(u"CAIXA RESTRITA"_s);
        frm.edtLogin->setText(login);
        frm.edtSenha->setText(u"segredo 1"_s);
        frm.tbtGravaClick();
        QVERIFY2(msgs.registros.isEmpty(), qPrintable(msgs.ultimo()));
        QCOMPARE(amb.primeiroValor(u"SELECT COUNT(*) FROM usuario WHERE cdLogin = '%1'"_s.arg(login)).toInt(),
                 1);
    }

    // Two open invoices of contract 1 settled by one payment of two documents, then one of them
    // reversed: what it gives back leaves the payment and is recorded.
    static void baixaEEstorna(TAmbienteTeste &amb) {
        TMensagensTeste &msgs = *amb.fakes.mensagens;
        const QStringList abertas = amb.primeiraColuna(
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
            amb.primeiroValor(
                   u"SELECT idPagamento FROM finFaturaPagamento WHERE idFatura = %1"_s.arg(abertas[0]))
                .toInt();
        QCOMPARE(amb.primeiroValor(
                        u"SELECT COUNT(*) FROM finFaturaPagamento WHERE idPagamento = %1"_s.arg(pagamento))
                     .toInt(),
                 2);

        const int fatura = abertas[0].toInt();
        const auto f = JanelasEstacao::janelaEstorno(1);
        ativa(f.get());
        JanelasEstacao::estorna(*f, msgs, {fatura});
        QCOMPARE(msgs.ultimo(), u"Estorno de Parcelas Realizadas com Sucesso."_s);
        QCOMPARE(amb.primeiroValor(
                        u"SELECT COUNT(*) FROM estornoFaturaDoc D JOIN estornoFatura E ON E.idEstorno "
                        "= D.idEstorno WHERE E.idFatura = %1 AND E.idPagamentoEstornado = %2"_s.arg(fatura)
                            .arg(pagamento))
                     .toInt(),
                 1);
        QCOMPARE(amb.primeiroValor(
                        u"SELECT COUNT(*) FROM finFaturaPagamento WHERE idPagamento = %1"_s.arg(pagamento))
                     .toInt(),
                 1);
    }

    // The yearly adjustment of the anniversary month of the demo's contract 551, a month after it.
    static void reajusta(TAmbienteTeste &amb) {
        TMensagensTeste &msgs = *amb.fakes.mensagens;
        const QDate aniversario =
            amb.primeiroValor(u"SELECT dtCadastro FROM contrato WHERE idContrato = 551"_s)
                .toDate()
                .addYears(2);
        QVERIFY(aniversario.isValid());
        const QDateTime agora(aniversario.addMonths(1), QTime(9, 0));
        amb.dm().Servidor().fixaRelogio(agora);
        Geral->dtServidor = agora;
        TfrmReajustesParcelas frm;
        frm.show();
        QApplication::setActiveWindow(&frm);
        frm.edtAniversario->setText(aniversario.toString(u"MM/yyyy"_s));
        frm.grpStatus->button(0)->setChecked(true);
        msgs.registros.clear();
        QTest::mouseClick(frm.btnListar, Qt::LeftButton);
        QVERIFY2(JanelasEstacao::contratosNaLista(frm).contains(551), qPrintable(msgs.ultimo()));
        frm.edtAliquota->setText(u"10"_s);
        frm.edtReferencia->setText(aniversario.toString(u"MM/yyyy"_s));
        QTest::mouseClick(frm.btnAtualizar, Qt::LeftButton);
        QCOMPARE(msgs.ultimo(), u"Contratos Atualizados com Sucesso"_s);
        QCOMPARE(
            amb.primeiroValor(u"SELECT COUNT(*) FROM AtualizacaoAnual_Contrato WHERE idContrato = 551 AND "
                              "anoAniversario = %1"_s.arg(aniversario.year()))
                .toInt(),
            1);
    }

private slots:
    void caminhoDoCaixa_data() {
        QTest::addColumn<int>("direitosDaEstacao");
        QTest::addColumn<bool>("tabelaExtra");
        QTest::addColumn<bool>("superusuario");
        QTest::addColumn<bool>("versao7SemDireitos");
        QTest::newRow("direitos do README") << int(TDireitos::Leiame) << false << false << false;
        QTest::newRow("direitos usuais, sem os padrões")
            << int(TDireitos::SemPadroes) << false << false << false;
        QTest::newRow("versão 7 deixada sem direitos na tabela nova")
            << int(TDireitos::SemPadroes) << false << false << true;
        QTest::newRow("tabela extra sem direitos") << int(TDireitos::SemPadroes) << true << false << false;
        QTest::newRow("atualizado pelo superusuário, com a tabela extra")
            << int(TDireitos::Leiame) << true << true << false;
        QTest::newRow("direitos coluna a coluna") << int(TDireitos::Colunas) << false << false << false;
    }
    void caminhoDoCaixa() {
        if (qEnvironmentVariable("VZ_SERVIDOR_TESTE") != u"postgresql"_s)
            QSKIP("O servidor embutido não tem contas.");
        QFETCH(int, direitosDaEstacao);
        const auto direitosEstacao = TDireitos(direitosDaEstacao);
        QFETCH(bool, tabelaExtra);
        QFETCH(bool, superusuario);
        QFETCH(bool, versao7SemDireitos);
        const QString papel = nomeUnico(u"vz_caixa"_s);
        const QString dono = nomeUnico(u"vz_dono"_s);
        TContas contas({papel, dono});

        std::unique_ptr<TAmbienteTeste> amb;
        QString alheios;
        try {
            amb = std::make_unique<TAmbienteTeste>(TAmbienteTeste::TPreparaBancos{[&](TAmbienteTeste &a) {
                TAmbientePG &pg = *a.pg();
                contas.cria(pg);
                BancoVersao1::criaPG(pg);
                pg.entregaA(dono);
                const QString comoDono = u"SET ROLE %1;\n"_s.arg(dono);
                pg.executa(pg.banco(), comoDono + (direitosEstacao == TDireitos::Colunas
                                                       ? direitosPorColuna(papel, pg.banco())
                                                       : direitos(papel, pg.banco(), dono,
                                                                  direitosEstacao == TDireitos::Leiame)));
                if (tabelaExtra) // the administrator's safety copy, made as the server's superuser
                    pg.executa(pg.banco(), u"CREATE TABLE dbvarzelonte.copiacontrato AS SELECT * FROM "
                                           "dbvarzelonte.contrato"_s);
                const QString atualizador = superusuario ? pg.valor(u"SELECT current_user"_s) : dono;
                const auto atualiza = [&](int de) {
                    const AtualizaPG::TSaida s = AtualizaPG::comConta(a.pasta(), atualizador);
                    if (s.codigo != 0 ||
                        !s.texto.contains(u"Bancos atualizados para a versão %1 do esquema."_s.arg(
                            Esquema::versaoDoPrograma())))
                        throw Exception(
                            u"a atualização da versão %1 falhou (%2): %3"_s.arg(de).arg(s.codigo).arg(
                                s.texto));
                };
                atualiza(1);
                if (versao7SemDireitos) {
                    // As the previous release's update left it: version 7, the new table and the
                    // sequence of its key granting nothing to the workstations.
                    pg.executa(pg.banco(),
                               comoDono +
                                   u"REVOKE ALL ON dbvarzelonte.estornoFaturaDoc FROM %1; "
                                   "REVOKE ALL ON SEQUENCE "
                                   "dbvarzelonte.estornofaturadoc_idestornodoc_seq FROM %1;"_s.arg(papel) +
                                   Esquema::sqlVersaoPG(7));
                    atualiza(7);
                }
                alheios = pg.alheiosA(dono);
            }});
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        QCOMPARE(alheios, tabelaExtra ? u"dbvarzelonte.copiacontrato (%1)"_s.arg(
                                            amb->pg()->valor(u"SELECT current_user"_s))
                                      : QString());

        amb->conecta(u"dbVarzelonte"_s);
        QCOMPARE(amb->primeiroValor(u"SELECT current_user"_s).toString(), papel);
        TMensagensTeste &msgs = *amb->fakes.mensagens;
        ApoioLogin::conectaPrincipal(*amb);
        QVERIFY2(Geral->Fazer_Login(u"demo"_s, u"senha123"_s), qPrintable(msgs.ultimo()));
        QVERIFY2(msgs.registros.isEmpty(), qPrintable(msgs.ultimo()));

        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
        g.nmLogin = u"demo"_s;
        g.idFilialUsuario = 1;
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2026, 3, 4), QTime(10, 15, 30)));
        Geral->dtServidor = QDateTime(QDate(2026, 3, 4), QTime(10, 15, 30));
        cadastra(*amb, nomeUnico(u"caixa"_s));
        if (QTest::currentTestFailed())
            return;
        baixaEEstorna(*amb);
        if (QTest::currentTestFailed())
            return;
        reajusta(*amb);
        if (QTest::currentTestFailed())
            return;
        VZ_VERIFICA_RAZAO(DM->ADOConnectionVarzelonte);
        amb.reset();
    }

    // A right the account lacks, met as a clerk meets it: logged in on the main window, "Cadastro de
    // Contrato" opens and lists the contracts. The message names the table and what to ask the administrator
    // for, in Portuguese; the server's words only as the detail.
    void direitoQueFalta() {
        if (qEnvironmentVariable("VZ_SERVIDOR_TESTE") != u"postgresql"_s)
            QSKIP("O servidor embutido não tem contas.");
        const QString papel = nomeUnico(u"vz_caixa"_s);
        TContas contas({papel});
        std::unique_ptr<TAmbienteTeste> amb;
        try {
            amb = std::make_unique<TAmbienteTeste>(TAmbienteTeste::TPreparaBancos{[&](TAmbienteTeste &a) {
                TAmbientePG &pg = *a.pg();
                contas.cria(pg);
                CriaPG::cria(a.pasta(), {}, {}, {}, true, u"senha123"_s);
                pg.executa(pg.banco(), direitos(papel, pg.banco(), u"CURRENT_USER"_s, false) +
                                           u";\nREVOKE SELECT ON dbvarzelonte.contrato FROM %1"_s.arg(papel));
            }});
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        ApoioLogin::limpaConfigIni();
        TfrmPrincipalPai::TDependencias dep;
        dep.servicos = amb->fakes.servicos();
        dep.argumentos = {u"varzelonte"_s, u"Login=demo"_s, u"Senha=senha123"_s, u"Filial=1"_s};
        dep.criaGeral = [](TServicos s) { return std::make_unique<TLocal>(std::move(s)); };
        TfrmPrincipal principal(std::move(dep));
        principal.EsperaLogin = [](int) {};
        principal.FormCreate();
        QVERIFY(Geral && Geral->Logado);
        principal.show();
        TMensagensTeste &msgs = *amb->fakes.mensagens;
        msgs.registros.clear();
        QTest::mouseClick(principal.tbCadContrato, Qt::LeftButton);
        QCOMPARE(msgs.registros.size(), 1);
        const QString texto = msgs.ultimo();
        QVERIFY2(texto.startsWith(
                     u"ACONTECEU UM ERRO: \rA conta do banco de dados desta estação (%1) não tem direito "
                     "de acesso à tabela contrato"_s.arg(papel)) &&
                     texto.contains(
                         u"README na seção \"Several workstations: a PostgreSQL server\" (passo 4)"_s) &&
                     texto.endsWith(u"\n\nDetalhe do servidor: permission denied for table contrato"_s),
                 qPrintable(texto));
        principal.FecharTodasClick();
    }
};

VZ_TEST_MAIN(TstContaRestrita)
#include "tst_contarestrita.moc"

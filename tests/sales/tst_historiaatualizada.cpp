// The histories a company's clerks left with the old programs (made by those programs' own code,
// see tests/database/BancoHistoria.h), opened by this program, on both servers: nothing is refused,
// every payment still holds what its invoices received and its documents add up to it, no reversal
// names a payment it did not undo, each day's cash report shows what that day really kept and each
// day's reversal report what its reversals gave back, the administrator is told what the upgrade
// resolved before anyone logs in, and the clerk settles and reverses through the windows afterwards.
//   v1: the first program's database, with payment keys given again after reversals (embedded), and
//       what two workstations at once left: a payment settling nothing, and on PostgreSQL one
//       settlement reversed twice.
//   v7: the same histories as the release whose step 7 cut payments for other invoices' reversals
//       left them, and a reversal made by it afterwards (embedded only: PostgreSQL never gave a
//       payment key again).

#include "Consulta.h"
#include "Esquema.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "JanelasEstacao.h"
#include "Local.h"
#include "ModalTeste.h"
#include "Razao.h"
#include "Relatorio.h"
#include "database/BancoHistoria.h"
#include "database/LinhasServidor.h"
#include "frame/ApoioLogin.h"
#include "ufrmBaixa.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmEstornarFaturas.h"
#include "ufrmEstornoFaturas.h"
#include "ufrmLocalizaContrato.h"
#include "ufrmPrincipal.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>

#include <optional>

#include "ClickableLabel.h"

using namespace Qt::StringLiterals;

namespace {

// The rows of a query on a fixture's file as it was kept (read-only), each row's columns joined.
QStringList linhasDoArquivo(const QString &arquivo, const QString &sql) {
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(arquivo.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> dono(db, &sqlite3_close);
    if (rc != SQLITE_OK)
        throw Exception(u"Não foi possível abrir "_s + arquivo);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        throw Exception(QString::fromUtf8(sqlite3_errmsg(db)));
    QStringList r;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList c;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            c << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        r << c.join(u'|');
    }
    sqlite3_finalize(st);
    return r;
}

const QString Estornos = u"SELECT idEstorno, idFatura, CAST(ROUND(vlPagoEstornado * 100) AS BIGINT), "
                         "dsComentario FROM estornoFatura ORDER BY idEstorno"_s;

// Every message, and whether a user was logged in when it showed.
class TMensagensDaPartida : public TMensagensTeste {
public:
    int mostra(const QString &titulo, const QString &texto, TIconeMsg icone, TBotoesMsg botoes) override {
        logado << (Geral && Geral->Logado);
        return TMensagensTeste::mostra(titulo, texto, icone, botoes);
    }
    QList<bool> logado;
};

// What a kept history holds that the upgrade must resolve and tell, read before it runs.
struct TAResolver {
    // Each payment that settles nothing, with "invoice (estorno key)" for each reversal naming it.
    QMap<QString, QStringList> semFatura;
    // Each settlement reversed more than once (PostgreSQL): invoice, payment, the reversals and
    // what each copied as paid.
    QList<QStringList> repetidos;

    static TAResolver le(const QString &servidor, bool postgresql) {
        TAResolver r;
        for (const QString &p : LinhasServidor::linhas(
                 servidor, u"SELECT P.idPagamento FROM finPagamento P WHERE NOT EXISTS (SELECT 1 FROM "
                           "finFaturaPagamento L WHERE L.idPagamento = P.idPagamento) ORDER BY 1"_s))
            for (const QString &e : LinhasServidor::linhas(
                     servidor,
                     u"SELECT idFatura, idEstorno FROM estornoFatura WHERE idPagamentoEstornado = %1 "
                     "ORDER BY idEstorno"_s.arg(p)))
                r.semFatura[p] << u"%1 (estorno %2)"_s.arg(e.section(u'|', 0, 0), e.section(u'|', 1, 1));
        if (!postgresql)
            return r; // the embedded server's repeated keys are settlements of their own
        for (const QString &g : LinhasServidor::linhas(
                 servidor, u"SELECT idFatura, idPagamentoEstornado, string_agg(CAST(idEstorno AS text), ' ' "
                           "ORDER BY idEstorno), MAX(CAST(ROUND(vlPagoEstornado * 100) AS BIGINT)) FROM "
                           "estornoFatura WHERE idPagamentoEstornado IS NOT NULL GROUP BY idFatura, "
                           "idPagamentoEstornado HAVING COUNT(*) > 1 ORDER BY 1"_s))
            r.repetidos << g.split(u'|');
        return r;
    }
};

} // namespace

class TstHistoriaAtualizada : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;

    bool postgresql() const { return qEnvironmentVariable("VZ_SERVIDOR_TESTE") == u"postgresql"_s; }
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    QVariant volte(const QString &sql) { return amb->primeiroValor(sql); }
    QStringList linhas(const QString &sql) {
        TConsulta q(&DM->ADOConnectionVarzelonte, sql);
        q.Open();
        QStringList r;
        for (const auto &l : q.Linhas()) {
            QStringList c;
            for (const QVariant &v : l)
                c << v.toString();
            r << c.join(u'|');
        }
        return r;
    }
    void relogio(const QDateTime &agora) {
        DM->Servidor().fixaRelogio(agora);
        Geral->dtServidor = agora;
        amb->fakes.relogio->atual = agora;
    }

    // The fixture `versao` of this server, opened as the program opens a database; `antes` reads it
    // as it was kept.
    void abre(const QString &versao, const std::function<void(const QString &servidor)> &antes = {}) {
        amb.reset();
        amb = std::make_unique<TAmbienteTeste>(TAmbienteTeste::TPreparaBancos{[&](TAmbienteTeste &a) {
            if (a.postgresql())
                BancoHistoria::restauraPG(versao, *a.pg());
            else
                BancoHistoria::copiaEmbutido(versao, a.pasta());
            if (antes)
                antes(a.pasta());
        }});
    }

    // What the cash report of `dia` lists and what its summary of forms of payment adds up to (none
    // when the window refuses the period).
    std::optional<QPair<Dinheiro, Dinheiro>> caixa(const QDate &dia) {
        amb->conectaParaRelatorios();
        TfrmBaixa frm;
        frm.show();
        frm.dtIni->setText(dia.toString(u"dd/MM/yyyy"_s));
        frm.dtFin->setText(dia.toString(u"dd/MM/yyyy"_s));
        TRelatorio rel;
        if (!frm.Prepara(rel))
            return std::nullopt;
        Dinheiro lista, formas;
        for (const auto &l : frm.Dados.lista.linhas())
            lista += Dinheiro::deReais(l.at(7).toDouble());
        for (const auto &l : frm.Dados.resumoFormaPagamento.linhas())
            formas += Dinheiro::deReais(l.at(2).toDouble());
        return QPair{lista, formas};
    }

    void confereCaixa(const QMap<QDate, Dinheiro> &recebido) {
        for (auto it = recebido.cbegin(); it != recebido.cend(); ++it) {
            const QString dia = it.key().toString(Qt::ISODate);
            const auto somas = caixa(it.key());
            QVERIFY2(somas, qPrintable(dia + u": "_s + msgs().ultimo()));
            QVERIFY2(somas->first == it.value(), qPrintable(u"%1: a lista soma %2, o dia recebeu %3"_s.arg(
                                                     dia, somas->first.formatado(), it.value().formatado())));
            QVERIFY2(somas->second == it.value(),
                     qPrintable(u"%1: as formas de pagamento somam %2, o dia recebeu %3"_s.arg(
                         dia, somas->second.formatado(), it.value().formatado())));
        }
    }

    // What the reversal report of `dia` adds up (none when the window refuses the period).
    std::optional<Dinheiro> estornado(const QDate &dia) {
        amb->conectaParaRelatorios();
        TfrmEstornoFaturas frm;
        frm.show();
        frm.dtIni->setText(dia.toString(u"dd/MM/yyyy"_s));
        frm.dtFin->setText(dia.toString(u"dd/MM/yyyy"_s));
        TRelatorio rel;
        if (!frm.Prepara(rel))
            return std::nullopt;
        Dinheiro soma;
        const int vlPago = frm.qryDados.indiceCampo(u"vlPago"_s);
        for (const auto &l : frm.qryDados.Linhas())
            soma += Dinheiro::deReais(l.at(vlPago).toDouble());
        return soma;
    }

    void confereEstornos(const QMap<QDate, Dinheiro> &devolvido) {
        for (auto it = devolvido.cbegin(); it != devolvido.cend(); ++it) {
            const QString dia = it.key().toString(Qt::ISODate);
            const auto soma = estornado(it.key());
            QVERIFY2(soma, qPrintable(dia + u": "_s + msgs().ultimo()));
            QVERIFY2(*soma == it.value(),
                     qPrintable(u"%1: o relatório de estornos soma %2, o dia devolveu %3"_s.arg(
                         dia, soma->formatado(), it.value().formatado())));
        }
    }

    // The contract's window for reversals with the invoice checked; returns what its list showed paid.
    Dinheiro estorna(int contrato, int fatura) {
        const auto f = JanelasEstacao::janelaEstorno(contrato);
        ativa(f.get());
        Dinheiro pago;
        for (int i = 0; i < f->LsvFaturas->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = f->LsvFaturas->topLevelItem(i);
            if (it->data(0, TfrmEstornarFaturas::PapelFatura).toInt() == fatura)
                pago = Dinheiro::parse(it->text(4)).value_or(Dinheiro());
        }
        JanelasEstacao::estorna(*f, msgs(), {fatura});
        return pago;
    }

private slots:
    void initTestCase() {
        QVERIFY(instalaRelatorio(QFINDTESTDATA("../../reports/Baixas.fr3")));
        QVERIFY(instalaRelatorio(QFINDTESTDATA("../../reports/EstornoFatura.fr3")));
    }
    void cleanup() { amb.reset(); }

    void razaoECaixa_data() {
        QTest::addColumn<QString>("versao");
        QTest::newRow("versão 1") << u"v1"_s;
        if (!postgresql())
            QTest::newRow("versão 7 do passo 7 antigo") << u"v7"_s;
    }
    // Every database at the program's version; the ledger holds (a payment equals its documents and
    // what its invoices received; no reversal names a payment it did not undo); every reversal of
    // the history is still there with its amount and reason; each day's cash report (its list and
    // its forms of payment) shows what the day really kept, and each day's reversal report what its
    // reversals really gave back (a settlement undone twice at once, once).
    void razaoECaixa() {
        QFETCH(QString, versao);
        try {
            abre(versao);
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        for (int v : Esquema::versoes(amb->pasta(), {}, {}, {}))
            QCOMPARE(v, Esquema::versaoDoPrograma());
        confereCaixa(BancoHistoria::recebido(versao, postgresql()));
        if (QTest::currentTestFailed())
            return;
        confereEstornos(BancoHistoria::devolvido(versao, postgresql()));
        if (QTest::currentTestFailed())
            return;
        amb->conecta(u"dbVarzelonte"_s);
        VZ_VERIFICA_RAZAO(DM->ADOConnectionVarzelonte);
        if (!postgresql())
            QCOMPARE(linhas(Estornos),
                     linhasDoArquivo(BancoHistoria::pasta(versao, false) + u"dbVarzelonte.db"_s, Estornos));
    }

    // What the kept histories hold on the embedded server, read from the files as they are: the
    // cases the upgrade must carry (an invoice reversed twice under one key, a reversal naming a
    // payment that settles other invoices) are there to be carried.
    void historiasGuardadas() {
        if (postgresql())
            QSKIP("PostgreSQL nunca deu de novo a chave de um pagamento.");
        const QString v1 = BancoHistoria::pasta(u"v1"_s, false) + u"dbVarzelonte.db"_s;
        QCOMPARE(linhasDoArquivo(v1,
                                 u"SELECT COUNT(*) FROM (SELECT idFatura FROM estornoFatura WHERE "
                                 "idPagamentoEstornado IS NOT NULL GROUP BY idFatura, idPagamentoEstornado "
                                 "HAVING COUNT(*) > 1)"_s),
                 QStringList{u"2"_s});
        const QString outraBaixa =
            u"SELECT COUNT(DISTINCT E.idEstorno) FROM estornoFatura E JOIN finFaturaPagamento "
            "L ON L.idPagamento = E.idPagamentoEstornado JOIN finPagamento P ON "
            "P.idPagamento = L.idPagamento WHERE P.dtPagamento > E.dtEstorno"_s;
        QVERIFY(linhasDoArquivo(v1, outraBaixa).value(0).toInt() >= 4);
        const QString v7 = BancoHistoria::pasta(u"v7"_s, false) + u"dbVarzelonte.db"_s;
        QCOMPARE(linhasDoArquivo(v7, u"PRAGMA user_version"_s), QStringList{u"7"_s});
        QVERIFY(linhasDoArquivo(v7, outraBaixa).value(0).toInt() >= 3);
    }

    void resolvidoAntesDoLogin_data() { razaoECaixa_data(); }
    // What two workstations left is resolved and told: a payment that settles nothing goes, what
    // each of its reversals gave back recorded with the reversal by form of payment; on PostgreSQL a
    // settlement reversed twice at once keeps its first reversal, and the repeat stays in the history
    // having given nothing back. The program says so when it starts, before the login.
    void resolvidoAntesDoLogin() {
        QFETCH(QString, versao);
        TAResolver aResolver;
        try {
            abre(versao,
                 [&](const QString &servidor) { aResolver = TAResolver::le(servidor, postgresql()); });
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        QVERIFY(!aResolver.semFatura.isEmpty());
        QCOMPARE(aResolver.repetidos.isEmpty(), !postgresql());
        const QStringList resumo = DM->ResumoAtualizacao();
        QCOMPARE(resumo.size(), aResolver.semFatura.size() + aResolver.repetidos.size());
        const auto linhaCom = [&resumo](const QString &inicio) {
            for (const QString &l : resumo)
                if (l.startsWith(inicio))
                    return l;
            return QString();
        };

        amb->conecta(u"dbVarzelonte"_s);
        for (auto it = aResolver.semFatura.cbegin(); it != aResolver.semFatura.cend(); ++it) {
            const QString l = linhaCom(u"O pagamento %1 não quitava mais nenhuma fatura: "_s.arg(it.key()));
            QVERIFY2(!l.isEmpty(), qPrintable(resumo.join(u'\n')));
            for (const QString &e : it.value())
                QVERIFY2(l.contains(e), qPrintable(l));
            QVERIFY2(l.endsWith(u"por forma de pagamento, e o pagamento foi excluído."_s), qPrintable(l));
            QCOMPARE(
                volte(u"SELECT COUNT(*) FROM finPagamento WHERE idPagamento = %1"_s.arg(it.key())).toInt(),
                0);
            // Each of its reversals gave back its whole amount, recorded by form of payment.
            QCOMPARE(
                linhas(
                    u"SELECT E.idEstorno FROM estornoFatura E WHERE E.idPagamentoEstornado = %1 AND "
                    "ROUND(E.vlPagoEstornado * 100) <> (SELECT ROUND(COALESCE(SUM(D.vlEstornado), 0) * 100) "
                    "FROM estornoFaturaDoc D WHERE D.idEstorno = E.idEstorno)"_s.arg(it.key())),
                QStringList());
        }
        for (const QStringList &r : std::as_const(aResolver.repetidos)) {
            const QString fatura = r[0], pagamento = r[1], pago = r[3];
            const QStringList estornos = r[2].split(u' ');
            QCOMPARE(estornos.size(), 2);
            const QString l = linhaCom(u"A fatura %1 foi estornada duas vezes ao mesmo tempo"_s.arg(fatura));
            QVERIFY2(
                l.contains(u"(pagamento %1): estornos %2 e %3. O cliente recebeu o valor de volta uma vez: "
                           "o estorno %2 ficou como o estorno da baixa, e o %3 ficou no histórico como "
                           "repetição"_s.arg(pagamento, estornos[0], estornos[1])),
                qPrintable(resumo.join(u'\n')));
            QCOMPARE(
                linhas(
                    u"SELECT idEstorno, COALESCE(CAST(idPagamentoEstornado AS VARCHAR(20)), ''), "
                    "CAST(ROUND(vlPagoEstornado * 100) AS BIGINT) FROM estornoFatura WHERE idFatura = %1 "
                    "AND idEstorno IN (%2, %3) ORDER BY idEstorno"_s.arg(fatura, estornos[0], estornos[1])),
                (QStringList{u"%1|%2|%3"_s.arg(estornos[0], pagamento, pago), u"%1||0"_s.arg(estornos[1])}));
        }

        // The program started as a clerk starts it: the message comes first, before anyone is logged in.
        ApoioLogin::limpaConfigIni();
        auto mensagens = std::make_shared<TMensagensDaPartida>();
        TfrmPrincipalPai::TDependencias dep;
        dep.servicos = amb->fakes.servicos();
        dep.servicos.mensagens = mensagens;
        dep.argumentos = {u"varzelonte"_s, u"Login=demo"_s, u"Senha=senha123"_s, u"Filial=1"_s};
        dep.criaGeral = [](TServicos s) { return std::make_unique<TLocal>(std::move(s)); };
        TfrmPrincipal frm(std::move(dep));
        frm.EsperaLogin = [](int) {};
        frm.FormCreate();
        QVERIFY(!mensagens->registros.isEmpty());
        QCOMPARE(
            mensagens->registros.first().texto,
            u"A atualização do banco de dados acertou o que a versão anterior do programa deixou:\n\n"_s +
                resumo.join(u"\n\n"_s));
        QCOMPARE(mensagens->logado.first(), false);
        QVERIFY2(Geral->Logado, qPrintable(mensagens->ultimo()));
    }

    // The administrator's command tells the same, after its outcome.
    void resolvidoNoConsole() {
        if (!postgresql())
            QSKIP("varzelonte-pg atualiza bancos PostgreSQL; o embutido é atualizado pelo programa.");
        // What the upgrade resolves, as the program's upgrade tells it on a copy of its own.
        struct TRegistro : Esquema::IProgresso {
            void informa(const QString &) override {}
            void avanca(int, int) override {}
            void resolvido(const QStringList &t) override { textos = t; }
            QStringList textos;
        } registro;
        TAmbientePG outra(TAmbientePG::TVazio{});
        BancoHistoria::restauraPG(u"v1"_s, outra);
        QVERIFY(Esquema::atualiza(outra.servidor(), {}, {}, {}, &registro));
        QVERIFY(!registro.textos.isEmpty());

        TAmbientePG pg(TAmbientePG::TVazio{});
        BancoHistoria::restauraPG(u"v1"_s, pg);
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QString::fromUtf8(VZ_PASTA_BINARIOS) + u"/varzelonte-pg"_s, {pg.servidor(), u"--atualiza"_s});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        QStringList esperado{
            u"Bancos atualizados para a versão %1 do esquema."_s.arg(Esquema::versaoDoPrograma()),
            u"A atualização acertou o que a versão anterior do programa deixou:"_s};
        for (const QString &t : std::as_const(registro.textos))
            esperado << u"  - "_s + t;
        const QStringList saida =
            QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(saida.mid(saida.size() - esperado.size()), esperado);
    }

    void programaBaixaEEstorna_data() { razaoECaixa_data(); }
    // After the upgrade the clerk logs in, reverses the second invoice of contract 51's payment made
    // under a reversed payment's key (what it keeps leaves the payment's day) and settles the
    // reversed one again: a new payment key, named by no reversal.
    void programaBaixaEEstorna() {
        QFETCH(QString, versao);
        try {
            abre(versao);
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
        amb->criaGeral();
        ApoioLogin::conectaPrincipal(*amb);
        QVERIFY(Geral->Fazer_Login(u"demo"_s, u"senha123"_s));
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));

        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
        g.nmLogin = u"demo"_s;
        g.idFilialUsuario = 1;
        relogio(QDateTime(QDate(2026, 11, 25), QTime(9, 0)));
        const QDate diaDoPagamento(2026, 11, 13);
        const int fatura =
            volte(u"SELECT MAX(idFatura) FROM fatura WHERE idContrato = 51 AND dtPago >= '2026-11-13' "
                  "AND dtPago < '2026-11-14'"_s)
                .toInt();
        QVERIFY(fatura > 0);
        const Dinheiro devolvido = estorna(51, fatura);
        QCOMPARE(msgs().ultimo(), u"Estorno de Parcelas Realizadas com Sucesso."_s);
        QVERIFY(devolvido > Dinheiro());
        QMap<QDate, Dinheiro> recebido = BancoHistoria::recebido(versao, postgresql());
        recebido[diaDoPagamento] -= devolvido;

        const int aberta = volte(u"SELECT idFatura FROM fatura WHERE idContrato = 51 AND dtPago IS NULL AND "
                                 "flDeletado = 0 ORDER BY dtVencimento, idFatura LIMIT 1"_s)
                               .toInt();
        {
            const auto frm = JanelasEstacao::listaBaixa(51, {aberta});
            recebido[QDate(2026, 11, 25)] = frm->edtTotalFatura->Dinheiro();
            QVERIFY(recebido[QDate(2026, 11, 25)] > Dinheiro());
            QCOMPARE(JanelasEstacao::clicaBaixar(*frm, msgs(), frm->edtTotalFatura->Dinheiro().formatado()),
                     u"Baixa de faturas efetuada com sucesso!"_s);
        }
        QVERIFY(volte(u"SELECT COUNT(*) FROM finFaturaPagamento L WHERE L.idFatura = %1 AND L.idPagamento > "
                      "(SELECT MAX(idPagamentoEstornado) FROM estornoFatura)"_s.arg(aberta))
                    .toInt() == 1);
        VZ_VERIFICA_RAZAO(DM->ADOConnectionVarzelonte);
        confereCaixa(recebido);
    }
};

VZ_TEST_MAIN(TstHistoriaAtualizada)
#include "tst_historiaatualizada.moc"

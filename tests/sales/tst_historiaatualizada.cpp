// The histories a company's clerks left with the old programs (made by those programs' own code,
// see tests/database/BancoHistoria.h), opened by this program, on both servers: nothing is refused,
// every payment still holds what its invoices received and its documents add up to it, no reversal
// names a payment it did not undo, each day's cash report shows what that day really kept, and the
// clerk settles and reverses through the windows afterwards.
//   v1: the first program's database, with payment keys given again after reversals (embedded).
//   v7: the same histories as the release whose step 7 cut payments for other invoices' reversals
//       left them, and a reversal made by it afterwards (embedded only: PostgreSQL never gave a
//       payment key again).

#include "Consulta.h"
#include "Esquema.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "JanelasEstacao.h"
#include "ModalTeste.h"
#include "Razao.h"
#include "Relatorio.h"
#include "database/BancoHistoria.h"
#include "frame/ApoioLogin.h"
#include "ufrmBaixa.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmEstornarFaturas.h"
#include "ufrmLocalizaContrato.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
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

    // The fixture `versao` of this server, opened as the program opens a database.
    void abre(const QString &versao) {
        amb.reset();
        amb = std::make_unique<TAmbienteTeste>(TAmbienteTeste::TPreparaBancos{[&versao](TAmbienteTeste &a) {
            if (a.postgresql())
                BancoHistoria::restauraPG(versao, *a.pg());
            else
                BancoHistoria::copiaEmbutido(versao, a.pasta());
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
    void initTestCase() { QVERIFY(instalaRelatorio(QFINDTESTDATA("../../reports/Baixas.fr3"))); }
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
    // its forms of payment) shows what the day really kept.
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

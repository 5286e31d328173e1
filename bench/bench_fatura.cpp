// A 360-instalment series generated into the 600,000-invoice database through the contract window's
// billing tab (its checks before, the plan in cents, one SPIFatura call per invoice in one
// transaction, its list reload after), against what a careful engineer would write directly with
// sqlite3: the same check, the 360 rows through one prepared INSERT in one transaction, and the
// series read back. Each round uses a contract without invoices; rounds interleave the two sides
// (Medicao.h). When VZ_PG_TESTE names a throwaway PostgreSQL server, the same on a database of its
// own there, the direct side with libpq prepared statements and the 360 rows in one INSERT from arrays
// (the program's tab also writes the series in one statement there). Last line: "ratio <tab / direct>", the
// larger of the two servers' ratios of the medians.
// Usage: bench_fatura [rounds]

#include "BaseBench.h"
#include "Conexao.h"
#include "Geral.h"
#include "Medicao.h"
#include "uDM.h"
#include "ufraFaturamento.h"
#include "ufrmCadContrato.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDriver>
#include <QTabWidget>
#include <QTextStream>
#include <QTreeWidget>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Contratos = 5000;
constexpr int N = 360;

struct TLinha {
    int idFatura;
    QString cdReferencia, cdParcela, dtVencimento;
    double vlFatura;
};

// The direct version on the same connection's handle.
qint64 direto(sqlite3 *h, int idContrato, std::vector<TLinha> &lista) {
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *existe = nullptr, *ins = nullptr, *le = nullptr;
    sqlite3_prepare_v2(h, "SELECT 1 FROM fatura WHERE idContrato = ? AND flDeletado = 0 LIMIT 1", -1, &existe,
                       nullptr);
    sqlite3_bind_int(existe, 1, idContrato);
    if (sqlite3_step(existe) == SQLITE_ROW)
        qFatal("contrato %d já tem faturas", idContrato);
    sqlite3_finalize(existe);
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
                       "dtVencimento, flDeletado) VALUES (?, 2, ?, ?, ?, ?, 0)",
                       -1, &ins, nullptr);
    const QDate base(2025, 1, 31);
    for (int i = 0; i < N; ++i) {
        const QDate venc = base.addMonths(i);
        const QByteArray ref = venc.toString(u"MM/yyyy"_s).toUtf8();
        const QByteArray parcela = u"%1/%2"_s.arg(i + 1).arg(N).toUtf8();
        const QByteArray data = venc.toString(u"yyyy-MM-dd"_s).toUtf8();
        sqlite3_bind_int(ins, 1, idContrato);
        sqlite3_bind_text(ins, 2, ref.constData(), int(ref.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, parcela.constData(), int(parcela.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 4, 512.34);
        sqlite3_bind_text(ins, 5, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(ins) != SQLITE_DONE)
            qFatal("INSERT falhou: %s", sqlite3_errmsg(h));
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    lista.clear();
    sqlite3_prepare_v2(h,
                       "SELECT idFatura, cdReferencia, cdParcela, dtVencimento, vlFatura FROM fatura "
                       "WHERE idContrato = ? AND flDeletado = 0 ORDER BY idTipoFatura, dtVencimento",
                       -1, &le, nullptr);
    sqlite3_bind_int(le, 1, idContrato);
    auto texto = [le](int c) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(le, c)),
                                 sqlite3_column_bytes(le, c));
    };
    while (sqlite3_step(le) == SQLITE_ROW)
        lista.push_back(
            {sqlite3_column_int(le, 0), texto(1), texto(2), texto(3), sqlite3_column_double(le, 4)});
    sqlite3_finalize(le);
    const qint64 ns = t.nsecsElapsed();
    if (lista.size() != size_t(N))
        qFatal("série direta incompleta");
    return ns;
}

// The same on PostgreSQL: the statements prepared once on a connection of their own, the series in
// one INSERT from arrays (one round trip; 360 single INSERTs would be one round trip each).
class TDiretoPG {
public:
    explicit TDiretoPG(const QString &servidor) : m_pg(servidor) {
        m_pg.prepara("existe", "SELECT 1 FROM fatura WHERE idContrato = $1 AND flDeletado = 0 LIMIT 1");
        m_pg.prepara("ins",
                     "INSERT INTO fatura (idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, "
                     "dtVencimento, flDeletado) SELECT $1, 2, s.r, s.p, s.v, s.d, 0 "
                     "FROM unnest($2::varchar[], $3::varchar[], $4::numeric[], $5::date[]) AS s(r, p, v, d)");
        m_pg.prepara("le", "SELECT idFatura, cdReferencia, cdParcela, dtVencimento, vlFatura FROM fatura "
                           "WHERE idContrato = $1 AND flDeletado = 0 ORDER BY idTipoFatura, dtVencimento");
    }
    qint64 mede(int idContrato, std::vector<TLinha> &lista) {
        QElapsedTimer t;
        t.start();
        const QByteArray contrato = QByteArray::number(idContrato);
        const char *chave[] = {contrato.constData()};
        if (PQntuples(m_pg.roda("existe", 1, chave).get()) > 0)
            qFatal("contrato %d já tem faturas", idContrato);
        m_pg.exec("BEGIN");
        const QDate base(2025, 1, 31);
        QByteArray refs = "{", parcelas = "{", valores = "{", datas = "{";
        for (int i = 0; i < N; ++i) {
            const QDate venc = base.addMonths(i);
            const char *sep = i ? "," : "";
            refs += sep + venc.toString(u"MM/yyyy"_s).toUtf8();
            parcelas += sep + u"%1/%2"_s.arg(i + 1).arg(N).toUtf8();
            valores += sep + QByteArray("512.34");
            datas += sep + venc.toString(u"yyyy-MM-dd"_s).toUtf8();
        }
        for (QByteArray *a : {&refs, &parcelas, &valores, &datas})
            *a += '}';
        const char *param[] = {contrato.constData(), refs.constData(), parcelas.constData(),
                               valores.constData(), datas.constData()};
        m_pg.roda("ins", 5, param);
        m_pg.exec("COMMIT");
        lista.clear();
        const BaseBench::TPG::Resultado r = m_pg.roda("le", 1, chave);
        auto texto = [&r](int l, int c) {
            return QString::fromUtf8(PQgetvalue(r.get(), l, c), PQgetlength(r.get(), l, c));
        };
        for (int l = 0, n = PQntuples(r.get()); l < n; ++l)
            lista.push_back({atoi(PQgetvalue(r.get(), l, 0)), texto(l, 1), texto(l, 2), texto(l, 3),
                             strtod(PQgetvalue(r.get(), l, 4), nullptr)});
        const qint64 ns = t.nsecsElapsed();
        if (lista.size() != size_t(N))
            qFatal("série direta incompleta");
        return ns;
    }

private:
    BaseBench::TPG m_pg;
};

// The tab against the direct version on one server; returns the ratio of the medians.
double mede(bool postgresql, int rodadas, QTextStream &out) {
    const std::unique_ptr<TAmbienteTeste> amb = BaseBench::ambiente(postgresql);
    QElapsedTimer t;
    t.start();
    BaseBench::cria(*amb, Contratos, 2 * (rodadas + 1));
    out << (postgresql ? "PostgreSQL" : "embutido") << ": base de " << Contratos << " contratos, "
        << Contratos * BaseBench::FaturasPorContrato << " faturas, criada em " << t.elapsed() << " ms"
        << Qt::endl;
    TGeral &g = amb->criaGeral();
    g.DataBase = u"dbVarzelonte"_s;
    QString erro;
    if (!g.ConectaBD(erro))
        qFatal("%s", qPrintable(erro));
    g.idUsuario = 1;
    g.Logado = true;
    g.Permissoes =
        QStringList{u"28000005"_s, u"28000006"_s, u"28000007"_s, u"28000008"_s, u"28000009"_s, u"28000010"_s};
    TfrmCadContrato frm;
    frm.resize(1100, 650);
    frm.show();
    auto *aba = frm.tbsFaturamento->findChild<TfraFaturamento *>();
    std::unique_ptr<TDiretoPG> diretoPG;
    sqlite3 *h = nullptr;
    if (postgresql)
        diretoPG = std::make_unique<TDiretoPG>(amb->pasta());
    else
        h = *static_cast<sqlite3 *const *>(DM->ADOConnectionVarzelonte.db().driver()->handle().constData());

    int proximo = Contratos + 1;
    auto janela = [&] {
        const int id = proximo++;
        frm.cmbLocalizaPor->setCurrentIndex(0);
        frm.EdtTextoLocaliza->setText(QString::number(id));
        frm.btnLocalizaClick();
        frm.dbgDblClick();
        frm.pgcDados->setCurrentWidget(frm.tbsFaturamento);
        if (frm.ChaveID() != id || !aba->isVisible())
            qFatal("contrato %d não aberto", id);
        QElapsedTimer c;
        c.start();
        aba->tbGerarFaturasClick();
        const qint64 ns = c.nsecsElapsed();
        if (aba->lsvFaturas->topLevelItemCount() != N)
            qFatal("série incompleta pela aba: %d", aba->lsvFaturas->topLevelItemCount());
        frm.pgcDados->setCurrentIndex(0);
        frm.PGC->setCurrentIndex(0);
        return ns;
    };
    std::vector<TLinha> lista;
    const Medicao::TComparacao c = Medicao::comparaTempos(
        rodadas, [&] { return double(janela()) / 1e6; },
        [&] {
            return double(diretoPG ? diretoPG->mede(proximo++, lista) : direto(h, proximo++, lista)) / 1e6;
        });
    return Medicao::imprime(
        out,
        u"%1: %2 faturas pela aba (verificação, gravação da série, recarga da lista) contra o direto "
        "(verificação, %3, releitura)"_s.arg(postgresql ? u"PostgreSQL"_s : u"embutido"_s)
            .arg(N)
            .arg(postgresql ? u"um INSERT da série inteira"_s : u"INSERT preparado"_s),
        c);
}

} // namespace

int main(int argc, char *argv[]) {
    BaseBench::TProcesso processo(argc, argv);
    QTextStream &out = processo.out;

    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    out << "rodadas intercaladas: " << rodadas << " (mais uma de aquecimento, não contada)" << Qt::endl;
    double maior = 0;
    for (bool postgresql : BaseBench::servidores(out))
        maior = std::max(maior, mede(postgresql, rodadas, out));
    Medicao::imprimeRazaoFinal(out, maior);
    return 0;
}

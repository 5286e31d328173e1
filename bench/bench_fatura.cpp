// A 360-instalment series generated into the 600,000-invoice database through the contract window's
// billing tab (its checks before, the plan in cents, one SPIFatura call per invoice in one
// transaction, its list reload after), against what a careful engineer would write directly with
// sqlite3: the same check, the 360 rows through one prepared INSERT in one transaction, and the
// series read back. Each round uses a contract without invoices; rounds alternate between the two
// sides and the best of each counts. Last line: "ratio <tab / direct>".

#include "BaseBench.h"
#include "Conexao.h"
#include "Geral.h"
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
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Contratos = 5000;
constexpr int N = 360;
constexpr int Rodadas = 8;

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

} // namespace

int main(int argc, char *argv[]) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir casa;
    prepararAmbienteDoProcesso(casa.path());
    QApplication app(argc, argv);
    QTextStream out(stdout);

    TAmbienteTeste amb;
    QElapsedTimer t;
    t.start();
    BaseBench::cria(amb, Contratos, 2 * (Rodadas + 1));
    out << "base: " << Contratos << " contratos, " << Contratos * BaseBench::FaturasPorContrato
        << " faturas, criada em " << t.elapsed() << " ms" << Qt::endl;
    TGeral &g = amb.criaGeral();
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
    sqlite3 *h =
        *static_cast<sqlite3 *const *>(DM->ADOConnectionVarzelonte.db().driver()->handle().constData());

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
    // Round 0 warms both sides and does not count.
    qint64 melhorJanela = std::numeric_limits<qint64>::max(), melhorDireto = melhorJanela;
    for (int r = 0; r <= Rodadas; ++r) {
        const qint64 j = janela();
        const qint64 d = direto(h, proximo++, lista);
        if (r == 0)
            continue;
        melhorJanela = std::min(melhorJanela, j);
        melhorDireto = std::min(melhorDireto, d);
    }
    out << "geração pela aba (verificação, SPIFatura, recarga da lista): " << N << " faturas em "
        << QString::number(melhorJanela / 1e6, 'f', 2) << " ms" << Qt::endl;
    out << "direto (verificação, INSERT preparado, releitura):          " << N << " faturas em "
        << QString::number(melhorDireto / 1e6, 'f', 2) << " ms" << Qt::endl;
    out << "ratio " << QString::number(double(melhorJanela) / double(melhorDireto), 'f', 3) << Qt::endl;
    return 0;
}

// The settlement window's open-invoice list and the cash report window's datasets for one month, on
// 5,000 contracts with 600,000 invoices and on ten times that, against what a careful engineer would
// write directly with sqlite3: the open invoices read by key with the late charges computed by the
// same C++ functions and shown in a list of the same columns, and the cash report as one indexed
// pass building the list and its four summaries. Rounds alternate between the two sides; the best round of
// each counts. When VZ_PG_TESTE names a throwaway PostgreSQL server, each scale is measured there too,
// the direct side with libpq prepared statements. Usage: bench_baixa [scale...] (default "1 10").
// Last line: "ratio <largest ratio>".

#include "Baixas.h"
#include "BaseBench.h"
#include "Encargos.h"
#include "Fixtures.h"
#include "Geral.h"
#include "Relatorio.h"
#include "ServidorLocal.h"
#include "uDM.h"
#include "ufrmBaixa.h"
#include "ufrmBaixaFaturas.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDriver>
#include <QTextStream>
#include <QTreeWidget>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int ContratosPorEscala = 5000;
constexpr int ConsultasAbertas = 100; // contracts whose open invoices are listed per round
constexpr int Rodadas = 5;

QString texto(sqlite3_stmt *st, int c) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                             sqlite3_column_bytes(st, c));
}

Encargos::Percentual percentual(sqlite3_stmt *st, int c) {
    if (sqlite3_column_type(st, c) == SQLITE_NULL)
        return std::nullopt;
    return Dinheiro::deReais(sqlite3_column_double(st, c)).emCentavos();
}

struct TAberta {
    int idFatura;
    QString cdReferencia, cdParcela;
    QDate vencimento;
    Dinheiro valor;
    Encargos::TEncargos encargos;
};

// The open invoices of a contract in `lista` as the settlement window shows them.
void mostra(const std::vector<TAberta> &linhas, const QDateTime &agora, QTreeWidget &lista) {
    lista.clear();
    QList<QTreeWidgetItem *> itens;
    for (const TAberta &a : linhas) {
        auto *it = new QTreeWidgetItem;
        it->setCheckState(0, itens.isEmpty() ? Qt::Checked : Qt::Unchecked);
        it->setData(0, Qt::UserRole, a.idFatura);
        it->setText(0, a.cdReferencia);
        it->setText(1, a.vencimento.toString(u"dd/MM/yyyy"_s));
        it->setText(2, a.cdParcela);
        const Dinheiro valores[] = {a.valor, a.encargos.multa, a.encargos.juros, a.encargos.igpm,
                                    a.encargos.despesas};
        for (int c = 0; c < 5; ++c) {
            it->setText(3 + c, valores[c].semMilhar());
            it->setData(3 + c, Qt::UserRole + 1, QVariant::fromValue(valores[c].emCentavos()));
        }
        if (a.vencimento < agora.date())
            for (int c = 0; c < 8; ++c)
                it->setForeground(c, QColor(255, 0, 0));
        itens.append(it);
    }
    lista.addTopLevelItems(itens);
}

struct TBaixa {
    int idFatura, idContrato;
    QString cdReferencia, nmCliente, nmCliente2, dtVencimento, dtPago, cdParcela, nmFilial, usuario,
        nmTipoFatura;
    Dinheiro vlFatura, vlPago;
};
struct TSoma {
    qint64 qtd = 0;
    Dinheiro valor;
};
// The cash report's list and its four summaries, each payment document counted once.
struct TCaixa {
    std::vector<TBaixa> lista;
    std::map<QString, TSoma> usuarios, filiais, tipos, formas;
    std::unordered_set<qint64> documentos;

    void baixa(TBaixa &&b) {
        for (auto *m : {&usuarios, &filiais, &tipos}) {
            const QString &chave = m == &usuarios ? b.usuario : m == &filiais ? b.nmFilial : b.nmTipoFatura;
            TSoma &s = (*m)[chave];
            ++s.qtd;
            s.valor += b.vlPago;
        }
        lista.push_back(std::move(b));
    }
    void documento(qint64 id, const QString &forma, const Dinheiro &valor) {
        if (!documentos.insert(id).second)
            return;
        TSoma &s = formas[forma];
        ++s.qtd;
        s.valor += valor;
    }
};

// The open invoices of a contract: one per invoice, in due-date order.
const char *const SqlAbertas = "SELECT F.idFatura, F.cdReferencia, F.dtVencimento, F.cdParcela, F.vlFatura, "
                               "C.nmCliente, C.dtCadastro, T.prMulta, T.prJuros, T.flUtilizarIGPM, T.prIGPM, "
                               "T.vlDespesaAdministrativa, T.vlDespesaExtraJudicial, T.vlDespesaJudicial, "
                               "T.idTipoCobranca "
                               "FROM contrato C JOIN fatura F ON F.idContrato = C.idContrato "
                               "LEFT JOIN TipoCobranca T ON T.idTipoCobranca = C.idTipoCobranca "
                               "WHERE C.idContrato = ?1 AND F.flDeletado = 0 AND F.vlPago IS NULL "
                               "ORDER BY F.dtVencimento, F.idFatura";
// One row per invoice and payment document, invoices in report order.
const char *const SqlCaixa = "SELECT F.idFatura, F.cdReferencia, F.idContrato, C.nmCliente, C.nmCliente2, "
                             "F.vlFatura, F.dtVencimento, F.vlPago, F.dtPago, F.cdParcela, FI.nmFilial, "
                             "P.nmPessoa, S.nmLogin, TF.nmTipoFatura, PD.idPagamentoDoc, PD.vlPagamento, "
                             "TP.nmTipoPagamento "
                             "FROM fatura F JOIN contrato C ON C.idContrato = F.idContrato "
                             "JOIN dbCorporativo.tbgFilial FI ON FI.idFilial = F.idFilialBaixa "
                             "JOIN dbCorporativo.segUsuario S ON S.idPessoa = F.idUsuarioBaixa "
                             "JOIN dbCorporativo.tbgPessoa P ON P.idPessoa = S.idPessoa "
                             "JOIN TipoFatura TF ON TF.idTipoFatura = F.idTipoFatura "
                             "LEFT JOIN finFaturaPagamento FP ON FP.idFatura = F.idFatura "
                             "LEFT JOIN finPagamentoDoc PD ON PD.idPagamento = FP.idPagamento "
                             "LEFT JOIN finTipoPagamento TP ON TP.idTipoPagamento = PD.idTipoPagamento "
                             "WHERE F.dtPago >= ?1 AND F.dtPago < ?2 AND F.flDeletado = 0 "
                             "ORDER BY F.idContrato, F.dtPago, F.idFatura";

// The same text with PostgreSQL's "$n" placeholders.
QByteArray paraPG(const char *sql) {
    return QByteArray(sql).replace("?1", "$1").replace("?2", "$2");
}

// What a careful engineer writes directly against the server, on a connection of its own.
class IDireto {
public:
    virtual ~IDireto() = default;
    // Rows of one contract, shown in `lista` as the settlement window shows them.
    virtual qint64 abertas(int idContrato, const QDateTime &agora, std::vector<TAberta> &linhas,
                           QTreeWidget &lista) = 0;
    // The list and the four summaries of the period.
    virtual void caixa(const QDate &inicio, const QDate &fim, TCaixa &r) = 0;
};

// Hand-written sqlite3 on its own connection to the same files.
class TDireto : public IDireto {
public:
    TDireto(const QString &pasta) {
        sqlite3_open_v2(QFile::encodeName(pasta + u"/dbVarzelonte.db"_s).constData(), &m_db,
                        SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray anexa =
            "ATTACH DATABASE '" + QFile::encodeName(pasta + u"/dbCorporativo.db"_s) + "' AS dbCorporativo";
        sqlite3_exec(m_db, anexa.constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
        m_abertas = prepara(SqlAbertas);
        m_caixa = prepara(SqlCaixa);
    }
    ~TDireto() override {
        sqlite3_finalize(m_abertas);
        sqlite3_finalize(m_caixa);
        sqlite3_close(m_db);
    }

    qint64 abertas(int idContrato, const QDateTime &agora, std::vector<TAberta> &linhas,
                   QTreeWidget &lista) override {
        linhas.clear();
        sqlite3_reset(m_abertas);
        sqlite3_bind_int(m_abertas, 1, idContrato);
        while (sqlite3_step(m_abertas) == SQLITE_ROW) {
            Encargos::TTipoCobranca tipo;
            if (sqlite3_column_type(m_abertas, 14) != SQLITE_NULL) {
                tipo.prMulta = percentual(m_abertas, 7);
                tipo.prJuros = percentual(m_abertas, 8);
                tipo.flUtilizarIGPM = sqlite3_column_int(m_abertas, 9) != 0;
                tipo.prIGPM = percentual(m_abertas, 10);
                tipo.despesaAdministrativa = percentual(m_abertas, 11);
                tipo.despesaExtraJudicial = percentual(m_abertas, 12);
                tipo.despesaJudicial = percentual(m_abertas, 13);
            }
            const QDate venc = QDate::fromString(texto(m_abertas, 2), Qt::ISODate);
            const Dinheiro valor = Dinheiro::deReais(sqlite3_column_double(m_abertas, 4));
            linhas.push_back({sqlite3_column_int(m_abertas, 0), texto(m_abertas, 1), texto(m_abertas, 3),
                              venc, valor, Encargos::calcula(valor, venc, agora, tipo)});
        }
        mostra(linhas, agora, lista);
        return qint64(linhas.size());
    }

    void caixa(const QDate &inicio, const QDate &fim, TCaixa &r) override {
        r = TCaixa();
        sqlite3_reset(m_caixa);
        const QByteArray de = inicio.toString(u"yyyy-MM-dd 00:00:00"_s).toUtf8();
        const QByteArray ate = fim.addDays(1).toString(u"yyyy-MM-dd 00:00:00"_s).toUtf8();
        sqlite3_bind_text(m_caixa, 1, de.constData(), int(de.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_caixa, 2, ate.constData(), int(ate.size()), SQLITE_TRANSIENT);
        int ultima = 0;
        while (sqlite3_step(m_caixa) == SQLITE_ROW) {
            const int id = sqlite3_column_int(m_caixa, 0);
            if (id != ultima) {
                ultima = id;
                r.baixa({id, sqlite3_column_int(m_caixa, 2), texto(m_caixa, 1), texto(m_caixa, 3),
                         texto(m_caixa, 4), texto(m_caixa, 6), texto(m_caixa, 8), texto(m_caixa, 9),
                         texto(m_caixa, 10), texto(m_caixa, 12) + u" - "_s + texto(m_caixa, 11),
                         texto(m_caixa, 13), Dinheiro::deReais(sqlite3_column_double(m_caixa, 5)),
                         Dinheiro::deReais(sqlite3_column_double(m_caixa, 7))});
            }
            if (sqlite3_column_type(m_caixa, 14) != SQLITE_NULL)
                r.documento(sqlite3_column_int64(m_caixa, 14), texto(m_caixa, 16),
                            Dinheiro::deReais(sqlite3_column_double(m_caixa, 15)));
        }
    }

private:
    sqlite3_stmt *prepara(const char *sql) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(m_db));
        return st;
    }
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_abertas = nullptr;
    sqlite3_stmt *m_caixa = nullptr;
};

// The same with libpq prepared statements, results in text as libpq gives them by default.
class TDiretoPG : public IDireto {
public:
    explicit TDiretoPG(const QString &servidor) : m_pg(servidor) {
        m_pg.prepara("abertas", paraPG(SqlAbertas).constData());
        m_pg.prepara("caixa", paraPG(SqlCaixa).constData());
    }

    qint64 abertas(int idContrato, const QDateTime &agora, std::vector<TAberta> &linhas,
                   QTreeWidget &lista) override {
        linhas.clear();
        const QByteArray id = QByteArray::number(idContrato);
        const char *valores[] = {id.constData()};
        const BaseBench::TPG::Resultado r = m_pg.roda("abertas", 1, valores);
        const PGresult *res = r.get();
        for (int l = 0, n = PQntuples(res); l < n; ++l) {
            Encargos::TTipoCobranca tipo;
            if (!PQgetisnull(res, l, 14)) {
                tipo.prMulta = percentual(res, l, 7);
                tipo.prJuros = percentual(res, l, 8);
                tipo.flUtilizarIGPM = atoi(PQgetvalue(res, l, 9)) != 0;
                tipo.prIGPM = percentual(res, l, 10);
                tipo.despesaAdministrativa = percentual(res, l, 11);
                tipo.despesaExtraJudicial = percentual(res, l, 12);
                tipo.despesaJudicial = percentual(res, l, 13);
            }
            const QDate venc = QDate::fromString(texto(res, l, 2), Qt::ISODate);
            const Dinheiro valor = Dinheiro::deReais(strtod(PQgetvalue(res, l, 4), nullptr));
            linhas.push_back({atoi(PQgetvalue(res, l, 0)), texto(res, l, 1), texto(res, l, 3), venc, valor,
                              Encargos::calcula(valor, venc, agora, tipo)});
        }
        mostra(linhas, agora, lista);
        return qint64(linhas.size());
    }

    void caixa(const QDate &inicio, const QDate &fim, TCaixa &r) override {
        r = TCaixa();
        const QByteArray de = inicio.toString(u"yyyy-MM-dd 00:00:00"_s).toUtf8();
        const QByteArray ate = fim.addDays(1).toString(u"yyyy-MM-dd 00:00:00"_s).toUtf8();
        const char *valores[] = {de.constData(), ate.constData()};
        const BaseBench::TPG::Resultado res = m_pg.roda("caixa", 2, valores);
        const PGresult *q = res.get();
        int ultima = 0;
        for (int l = 0, n = PQntuples(q); l < n; ++l) {
            const int id = atoi(PQgetvalue(q, l, 0));
            if (id != ultima) {
                ultima = id;
                r.baixa({id, atoi(PQgetvalue(q, l, 2)), texto(q, l, 1), texto(q, l, 3), texto(q, l, 4),
                         texto(q, l, 6), texto(q, l, 8), texto(q, l, 9), texto(q, l, 10),
                         texto(q, l, 12) + u" - "_s + texto(q, l, 11), texto(q, l, 13),
                         Dinheiro::deReais(strtod(PQgetvalue(q, l, 5), nullptr)),
                         Dinheiro::deReais(strtod(PQgetvalue(q, l, 7), nullptr))});
            }
            if (!PQgetisnull(q, l, 14))
                r.documento(strtoll(PQgetvalue(q, l, 14), nullptr, 10), texto(q, l, 16),
                            Dinheiro::deReais(strtod(PQgetvalue(q, l, 15), nullptr)));
        }
    }

private:
    static QString texto(const PGresult *r, int l, int c) {
        return QString::fromUtf8(PQgetvalue(r, l, c), PQgetlength(r, l, c));
    }
    static Encargos::Percentual percentual(const PGresult *r, int l, int c) {
        if (PQgetisnull(r, l, c))
            return std::nullopt;
        return Dinheiro::deReais(strtod(PQgetvalue(r, l, c), nullptr)).emCentavos();
    }
    BaseBench::TPG m_pg;
};

int contrato(int i, int contratos) {
    return 1 + int((qint64(i) * 7919) % contratos);
}

double ms(qint64 ns) {
    return double(ns) / 1e6;
}

// Best times of one scale on one server.
struct TMedidas {
    qint64 abertasJanela, abertasDireto, caixaJanela, caixaDireto;
    double abertas() const { return double(abertasJanela) / double(abertasDireto); }
    double caixa() const { return double(caixaJanela) / double(caixaDireto); }
};

TMedidas mede(int escala, bool postgresql, QTextStream &out) {
    const int contratos = ContratosPorEscala * escala;
    const std::unique_ptr<TAmbienteTeste> ambiente = BaseBench::ambiente(postgresql);
    TAmbienteTeste &amb = *ambiente;
    QElapsedTimer t;
    t.start();
    BaseBench::cria(amb, contratos);
    out << (postgresql ? "PostgreSQL" : "embutido") << ", escala " << escala << "x: " << contratos
        << " contratos, " << qint64(contratos) * BaseBench::FaturasPorContrato << " faturas, criada em "
        << t.elapsed() << " ms" << Qt::endl;

    TGeral &g = amb.criaGeral();
    g.DataBase = u"dbVarzelonte"_s;
    QString erro;
    if (!g.ConectaBD(erro))
        qFatal("%s", qPrintable(erro));
    const QDateTime agora(QDate(2025, 1, 15), QTime(10, 0));
    amb.dm().Servidor().fixaRelogio(agora);
    amb.fakes.relogio->atual = agora;
    g.dtServidor = agora;

    TfrmBaixaFaturas baixa;
    TfrmBaixa caixa;
    caixa.FormShow();
    caixa.dtIni->setText(u"01/06/2024"_s);
    caixa.dtFin->setText(u"30/06/2024"_s);
    std::unique_ptr<IDireto> diretoProprio;
    if (postgresql)
        diretoProprio = std::make_unique<TDiretoPG>(amb.pasta());
    else
        diretoProprio = std::make_unique<TDireto>(amb.pasta());
    IDireto &direto = *diretoProprio;
    std::vector<TAberta> linhas;
    QTreeWidget listaDireta;
    listaDireta.setColumnCount(8);
    TCaixa dadosDiretos;

    qint64 bestJanela = std::numeric_limits<qint64>::max(), bestDireto = bestJanela;
    qint64 bestCaixaJanela = bestJanela, bestCaixaDireto = bestJanela;
    qint64 linhasJanela = 0, linhasDireto = 0;
    // Round 0 warms the caches and prepares the statements of both sides; it does not count.
    for (int r = 0; r <= Rodadas; ++r) {
        linhasJanela = linhasDireto = 0;
        t.restart();
        for (int i = 0; i < ConsultasAbertas; ++i) {
            baixa.edtCodigo->setText(QString::number(contrato(i, contratos)));
            baixa.edtCodigoKeyDown();
            linhasJanela += baixa.lsvFaturas->topLevelItemCount();
        }
        const qint64 janela = t.nsecsElapsed();
        t.restart();
        for (int i = 0; i < ConsultasAbertas; ++i)
            linhasDireto += direto.abertas(contrato(i, contratos), agora, linhas, listaDireta);
        const qint64 dir = t.nsecsElapsed();
        if (linhasJanela != linhasDireto)
            qFatal("faturas abertas: %lld linhas contra %lld", linhasJanela, linhasDireto);

        t.restart();
        TRelatorio rel;
        if (!caixa.Prepara(rel))
            qFatal("caixa recusado");
        const qint64 caixaJanela = t.nsecsElapsed();
        t.restart();
        direto.caixa(QDate(2024, 6, 1), QDate(2024, 6, 30), dadosDiretos);
        const qint64 caixaDireto = t.nsecsElapsed();
        if (qint64(caixa.Dados.qryRelatorio.RecordCount()) != qint64(dadosDiretos.lista.size()) ||
            caixa.Dados.resumoFormaPagamento.quantidade() != int(dadosDiretos.formas.size()))
            qFatal("caixa: %d linhas contra %zu", caixa.Dados.qryRelatorio.RecordCount(),
                   dadosDiretos.lista.size());
        if (r == 0)
            continue;
        bestJanela = std::min(bestJanela, janela);
        bestDireto = std::min(bestDireto, dir);
        bestCaixaJanela = std::min(bestCaixaJanela, caixaJanela);
        bestCaixaDireto = std::min(bestCaixaDireto, caixaDireto);
    }
    const TMedidas m{bestJanela, bestDireto, bestCaixaJanela, bestCaixaDireto};
    out << QString(u"  faturas abertas (%1 contratos, %2 linhas): janela %3 ms (%4 ms/contrato), "
                   "direto %5 ms (%6 ms/contrato), razão %7"_s)
               .arg(ConsultasAbertas)
               .arg(linhasJanela)
               .arg(ms(bestJanela), 0, 'f', 1)
               .arg(ms(bestJanela) / ConsultasAbertas, 0, 'f', 3)
               .arg(ms(bestDireto), 0, 'f', 1)
               .arg(ms(bestDireto) / ConsultasAbertas, 0, 'f', 3)
               .arg(m.abertas(), 0, 'f', 3)
        << Qt::endl;
    out << QString(u"  caixa de um mês (%1 baixas): janela %2 ms, direto %3 ms, razão %4"_s)
               .arg(dadosDiretos.lista.size())
               .arg(ms(bestCaixaJanela), 0, 'f', 1)
               .arg(ms(bestCaixaDireto), 0, 'f', 1)
               .arg(m.caixa(), 0, 'f', 3)
        << Qt::endl;
    return m;
}

} // namespace

int main(int argc, char *argv[]) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir casa;
    prepararAmbienteDoProcesso(casa.path());
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QList<int> escalas;
    for (int i = 1; i < argc; ++i)
        escalas << QString::fromLocal8Bit(argv[i]).toInt();
    if (escalas.isEmpty())
        escalas = {1, 10};
    const bool pg = !BaseBench::pastaPG().isEmpty();
    if (!pg)
        out << "PostgreSQL: VZ_PG_TESTE não definido, medição só no servidor embutido" << Qt::endl;
    double maior = 0;
    QStringList resumo;
    for (int e : escalas) {
        for (bool postgresql : {false, true}) {
            if (postgresql && !pg)
                continue;
            const TMedidas m = mede(e, postgresql, out);
            maior = std::max({maior, m.abertas(), m.caixa()});
            resumo
                << u"%1 %2x: abertas janela %3 ms, direto %4 ms, razão %5; caixa janela %6 ms, direto %7 ms, "
                   "razão %8"_s.arg(postgresql ? u"PostgreSQL"_s : u"embutido  "_s)
                       .arg(e)
                       .arg(ms(m.abertasJanela), 0, 'f', 1)
                       .arg(ms(m.abertasDireto), 0, 'f', 1)
                       .arg(m.abertas(), 0, 'f', 3)
                       .arg(ms(m.caixaJanela), 0, 'f', 1)
                       .arg(ms(m.caixaDireto), 0, 'f', 1)
                       .arg(m.caixa(), 0, 'f', 3);
        }
    }
    out << "resumo (meta 1,5):" << Qt::endl;
    for (const QString &r : resumo)
        out << "  " << r << Qt::endl;
    out << "ratio " << QString::number(maior, 'f', 3) << Qt::endl;
    return 0;
}

// The settlement window's open-invoice list and the cash report window's datasets for one month, on
// 5,000 contracts with 600,000 invoices and on ten times that, against what a careful engineer would
// write directly with sqlite3: the open invoices read by key with the late charges computed by the
// same C++ functions and shown in a list of the same rows, texts, alignment and colours, and the cash
// report as one indexed pass building the list and its four summaries (the five small name tables
// read once into hashes beside it, the dates written as dd/MM/yyyy in C++). Rounds alternate between the
// two sides (Medicao::compara); each side prints min / median / max, each comparison the ratio of the
// medians. When VZ_PG_TESTE names a throwaway PostgreSQL server, each scale is measured there too,
// the direct side with libpq prepared statements. Usage: bench_baixa [scale...] (default "1 10").
// Last line: "ratio <largest ratio>".

#include "Baixas.h"
#include "BaseBench.h"
#include "Encargos.h"
#include "Fixtures.h"
#include "Geral.h"
#include "Medicao.h"
#include "Relatorio.h"
#include "ServidorLocal.h"
#include "uDM.h"
#include "ufrmBaixa.h"
#include "ufrmBaixaFaturas.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QSqlDriver>
#include <QTextStream>
#include <QTreeWidget>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Multiplied by each scale: scale 1 gives 5,000 contracts of 120 instalments, scale 10 gives
// 50,000.
constexpr int ContratosPorEscala = 5000;
constexpr int ConsultasAbertas = 40; // contracts whose open invoices are listed per round
// Short rounds, many of them: a change of load on the shared machine then falls on both sides alike.
constexpr int RodadasAbertas = 31;
// Counted rounds only; compara adds a warm-up, so each side runs ten times. An odd count makes the
// median a time really measured, not the mean of two.
constexpr int RodadasCaixa = 9;

// A NULL column gives a null pointer with length 0, hence a null QString, so optional columns such
// as nmCliente2 need no check of their own.
QString texto(sqlite3_stmt *st, int c) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                             sqlite3_column_bytes(st, c));
}

// NULL stays nullopt, distinct from a percentage of zero. A value goes through Dinheiro to whole
// hundredths: a prMulta of 2 becomes 200, a prIGPM of 0.5 becomes 50. The expenses of
// TipoCobranca, which are amounts, are read the same way.
Encargos::Percentual percentual(sqlite3_stmt *st, int c) {
    if (sqlite3_column_type(st, c) == SQLITE_NULL)
        return std::nullopt;
    return Dinheiro::deReais(sqlite3_column_double(st, c)).emCentavos();
}

// Both direct sides fill this by position in a braced list, so the order of the fields is part of
// their code: swapping the two adjacent strings would still compile and show them in each other's
// column.
struct TAberta {
    int idFatura;
    QString cdReferencia, cdParcela;
    QDate vencimento;
    Dinheiro valor;
    Encargos::TEncargos encargos;
};

// The open invoices of a contract in `lista` exactly as the settlement window shows them (its columns:
// reference, due date, value, instalment, fine, interest, IGPM, expenses), and its client and sale date.
void mostraLista(const std::vector<TAberta> &linhas, const QDateTime &agora, QTreeWidget &lista) {
    // Deletes the items of the contract shown before, which the list owns since addTopLevelItems.
    lista.clear();
    QList<QTreeWidgetItem *> itens;
    itens.reserve(qsizetype(linhas.size()));
    for (const TAberta &a : linhas) {
        auto *it = new QTreeWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The item is appended only at the end of the pass, so the list is still empty for the
        // first invoice alone: the oldest one starts checked.
        it->setCheckState(0, itens.isEmpty() ? Qt::Checked : Qt::Unchecked);
        it->setData(0, Qt::UserRole, a.idFatura);
        it->setText(0, a.cdReferencia.trimmed());
        it->setText(1, a.vencimento.toString(u"dd/MM/yyyy"_s));
        it->setTextAlignment(1, Qt::AlignCenter);
        it->setText(3, a.cdParcela.trimmed());
        // The money columns, each with its amount. Columns 0, 1 and 3 are plain text and are set
        // above.
        const std::pair<int, Dinheiro> valores[] = {{2, a.valor},
                                                    {4, a.encargos.multa},
                                                    {5, a.encargos.juros},
                                                    {6, a.encargos.igpm},
                                                    {7, a.encargos.despesas}};
        // The text is for display; the exact centavos go beside it under a role of their own, so a
        // sum need not parse the text back.
        for (const auto &[c, v] : valores) {
            it->setText(c, v.semMilhar());
            it->setData(c, Qt::UserRole + 1, QVariant::fromValue(v.emCentavos()));
        }
        it->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // A due date counts as midnight at the start of its day, so an invoice due today turns red
        // as soon as the clock passes 00:00. With the benchmark's clock at 15/01/2025 10:00, the
        // open instalments of 10/12/2024 and 10/01/2025 are red and that of 10/02/2025 is not.
        if (a.vencimento < agora.date() || (a.vencimento == agora.date() && agora.time() > QTime(0, 0)))
            for (int c = 0; c < 8; ++c)
                it->setForeground(c, QColor(255, 0, 0));
        itens.append(it);
    }
    // One insertion for the whole list instead of one per row; from here the items belong to the
    // tree.
    lista.addTopLevelItems(itens);
}

// The list and the two fields above it, as the window fills them.
struct TTela {
    QTreeWidget lista;
    QLineEdit nome, dataVenda;
    // Columns 0 to 7, the ones mostraLista writes.
    TTela() { lista.setColumnCount(8); }
    void mostra(const std::vector<TAberta> &linhas, const QString &nmCliente, const QDate &dtCadastro,
                const QDateTime &agora) {
        dataVenda.setText(dtCadastro.toString(u"dd/MM/yyyy"_s));
        nome.setText(nmCliente.trimmed());
        mostraLista(linhas, agora, lista);
    }
};

// Filled by position in both versions of caixa. Nine strings stand side by side, so a new or moved
// field must be changed in both braced lists too; the compiler would not notice two strings
// swapped.
struct TBaixa {
    int idFatura, idContrato;
    QString cdReferencia, nmCliente, nmCliente2, dtVencimento, dtPago, cdParcela, nmFilial, usuario,
        nmTipoFatura;
    Dinheiro vlFatura, vlPago;
};
// The zero matters: the maps of TCaixa create an entry on first use and increment it at once.
struct TSoma {
    qint64 qtd = 0;
    Dinheiro valor;
};
// The cash report's list and its four summaries, each payment document counted once.
struct TCaixa {
    std::vector<TBaixa> lista;
    // Keyed by name, not by id, so two branches with the same name would share one line; the map
    // also keeps the lines in name order.
    std::map<QString, TSoma> usuarios, filiais, tipos, formas;
    // Ids of the payment documents already added to `formas`.
    std::unordered_set<qint64> documentos;

    // Adds one invoice to the list and its paid value to three of the summaries, so usuarios,
    // filiais and tipos have the same overall count. The fourth, formas, is fed by documento.
    void baixa(TBaixa &&b) {
        for (auto *m : {&usuarios, &filiais, &tipos}) {
            // The address of the map tells which field is the key. It is a reference into `b`,
            // valid only until `b` is moved.
            const QString &chave = m == &usuarios ? b.usuario : m == &filiais ? b.nmFilial : b.nmTipoFatura;
            TSoma &s = (*m)[chave];
            ++s.qtd;
            s.valor += b.vlPago;
        }
        // Must come after the loop: moving `b` earlier would leave the keys above empty.
        lista.push_back(std::move(b));
    }
    void documento(qint64 id, const QString &forma, const Dinheiro &valor) {
        // A payment that settles several invoices brings its documents once per invoice through
        // the join. If document 9 pays invoices 20 and 21, it arrives twice and only the first
        // arrival is added.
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
// One row per invoice and payment document, invoices in report order; the names of branch, user, invoice
// type and payment type come from the small tables read once into hashes (TNomes), so the planner
// joins only the large ones.
const char *const SqlCaixa = "SELECT F.idFatura, F.cdReferencia, F.idContrato, C.nmCliente, C.nmCliente2, "
                             "F.vlFatura, F.dtVencimento, F.vlPago, F.dtPago, F.cdParcela, F.idFilialBaixa, "
                             "F.idUsuarioBaixa, F.idTipoFatura, PD.idPagamentoDoc, PD.vlPagamento, "
                             "PD.idTipoPagamento "
                             "FROM fatura F JOIN contrato C ON C.idContrato = F.idContrato "
                             "LEFT JOIN finFaturaPagamento FP ON FP.idFatura = F.idFatura "
                             "LEFT JOIN finPagamentoDoc PD ON PD.idPagamento = FP.idPagamento "
                             "WHERE F.dtPago >= ?1 AND F.dtPago < ?2 AND F.flDeletado = 0 "
                             "ORDER BY F.idContrato, F.dtPago, F.idFatura";
// The five small tables, each a key and its name.
const char *const SqlFiliais = "SELECT idFilial, nmFilial FROM dbCorporativo.tbgFilial";
// The text shown is login and name together, "ana - ANA" for the first user. The inner join leaves
// out a login without a person, and its invoices then find no name.
const char *const SqlUsuarios =
    "SELECT S.idPessoa, S.nmLogin || ' - ' || P.nmPessoa FROM dbCorporativo.segUsuario S "
    "JOIN dbCorporativo.tbgPessoa P ON P.idPessoa = S.idPessoa";
// Without a schema prefix, the table is found in the main sqlite3 file or, on PostgreSQL, through
// the connection's search_path, so one text serves both servers.
const char *const SqlTiposFatura = "SELECT idTipoFatura, nmTipoFatura FROM TipoFatura";
const char *const SqlTiposPagamento = "SELECT idTipoPagamento, nmTipoPagamento FROM finTipoPagamento";

// The names of the small tables by key; a row whose key is missing is left out, as an inner join would.
struct TNomes {
    QHash<qint64, QString> filiais, usuarios, tiposFatura, tiposPagamento;
};

// "yyyy-MM-dd…" as "dd/MM/yyyy", written in C++ rather than by the server per row.
QString dataBR(QStringView iso) {
    // Covers a NULL date, which arrives as an empty text, and keeps the fixed positions below
    // within the string.
    if (iso.size() < 10)
        return QString();
    // Filled with slashes, so positions 2 and 5 are already right and only the eight digits are
    // written.
    QString r(10, u'/');
    QChar *d = r.data();
    const QChar *o = iso.data();
    // "2024-06-10 09:01:00" gives day "10" from positions 8 and 9, month "06" from 5 and 6 and the
    // year from 0 to 3: "10/06/2024". The time is dropped.
    d[0] = o[8], d[1] = o[9], d[3] = o[5], d[4] = o[6];
    d[6] = o[0], d[7] = o[1], d[8] = o[2], d[9] = o[3];
    return r;
}

// The same text with PostgreSQL's "$n" placeholders.
QByteArray paraPG(const char *sql) {
    // Knows two parameters, as many as the statements here use; a third would need its own
    // replacement.
    return QByteArray(sql).replace("?1", "$1").replace("?2", "$2");
}

// What a careful engineer writes directly against the server, on a connection of its own.
class IDireto {
public:
    // mede destroys the chosen side through this base, so the destructor has to be virtual for the
    // connection and statements to be released.
    virtual ~IDireto() = default;
    // Rows of one contract, shown in `tela` as the settlement window shows them.
    virtual qint64 abertas(int idContrato, const QDateTime &agora, std::vector<TAberta> &linhas,
                           TTela &tela) = 0;
    // The list and the four summaries of the period.
    virtual void caixa(const QDate &inicio, const QDate &fim, TCaixa &r) = 0;
};

// Hand-written sqlite3 on its own connection to the same files.
class TDireto : public IDireto {
public:
    // Opens the connection and prepares every statement once, outside the measured rounds, which
    // then pay only for binding, running and reading.
    TDireto(const QString &pasta) {
        sqlite3_open_v2(QFile::encodeName(pasta + u"/dbVarzelonte.db"_s).constData(), &m_db,
                        SQLITE_OPEN_READWRITE, nullptr);
        // Has to come before the statements are prepared: SqlFiliais and SqlUsuarios name
        // dbCorporativo, and preparing them without it would end the run.
        const QByteArray anexa =
            "ATTACH DATABASE '" + QFile::encodeName(pasta + u"/dbCorporativo.db"_s) + "' AS dbCorporativo";
        sqlite3_exec(m_db, anexa.constData(), nullptr, nullptr, nullptr);
        // A negative size is in KiB: 64 MiB of cached pages.
        sqlite3_exec(m_db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
        m_abertas = prepara(SqlAbertas);
        m_caixa = prepara(SqlCaixa);
        for (const char *sql : {SqlFiliais, SqlUsuarios, SqlTiposFatura, SqlTiposPagamento})
            m_nomes.push_back(prepara(sql));
    }
    // Statements first, connection last: sqlite3_close refuses to close while a statement is still
    // open.
    ~TDireto() override {
        sqlite3_finalize(m_abertas);
        sqlite3_finalize(m_caixa);
        for (sqlite3_stmt *st : m_nomes)
            sqlite3_finalize(st);
        sqlite3_close(m_db);
    }

    qint64 abertas(int idContrato, const QDateTime &agora, std::vector<TAberta> &linhas,
                   TTela &tela) override {
        // The caller's vector is reused from contract to contract, so after the first calls it
        // seldom has to allocate.
        linhas.clear();
        // A statement that has been stepped must be reset before binding; otherwise sqlite3
        // rejects the new id and the previous contract would stay bound.
        sqlite3_reset(m_abertas);
        sqlite3_bind_int(m_abertas, 1, idContrato);
        QString nmCliente;
        QDate dtCadastro;
        while (sqlite3_step(m_abertas) == SQLITE_ROW) {
            // Client and sale date repeat on every row of the join, so they are read from the
            // first one only, before anything is appended.
            if (linhas.empty()) {
                nmCliente = texto(m_abertas, 5);
                dtCadastro = QDate::fromString(texto(m_abertas, 6).left(10), Qt::ISODate);
            }
            Encargos::TTipoCobranca tipo;
            // Column 14 is the key of TipoCobranca, NULL when the LEFT JOIN found none, as for
            // every tenth contract of the generator. The invoice is still listed, with charges
            // computed from a default TTipoCobranca.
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
        if (!linhas.empty())
            tela.mostra(linhas, nmCliente, dtCadastro, agora);
        return qint64(linhas.size());
    }

    void caixa(const QDate &inicio, const QDate &fim, TCaixa &r) override {
        // Empties the result of the previous round, including the set of documents; if that set
        // survived, the payment summary of the second round would come out empty.
        r = TCaixa();
        TNomes nomes;
        // In the order of m_nomes: the index pairs each statement with its destination.
        QHash<qint64, QString> *destinos[] = {&nomes.filiais, &nomes.usuarios, &nomes.tiposFatura,
                                              &nomes.tiposPagamento};
        for (size_t i = 0; i < m_nomes.size(); ++i) {
            // The names are read again in every call, so their cost is part of the measured time.
            sqlite3_reset(m_nomes[i]);
            while (sqlite3_step(m_nomes[i]) == SQLITE_ROW)
                destinos[i]->insert(sqlite3_column_int64(m_nomes[i], 0), texto(m_nomes[i], 1));
        }
        sqlite3_reset(m_caixa);
        const QByteArray de = inicio.toString(u"yyyy-MM-dd 00:00:00"_s).toUtf8();
        // The upper limit is the day after the last one, exclusive, so payments at any hour of the
        // last day count. For June 2024 the range runs from "2024-06-01 00:00:00" up to, but not
        // including, "2024-07-01 00:00:00". In sqlite3 this is a text comparison, which works
        // because year, month and day come in that order with fixed widths.
        const QByteArray ate = fim.addDays(1).toString(u"yyyy-MM-dd 00:00:00"_s).toUtf8();
        sqlite3_bind_text(m_caixa, 1, de.constData(), int(de.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_caixa, 2, ate.constData(), int(ate.size()), SQLITE_TRANSIENT);
        // No generated invoice has key 0, so the first row always opens a new invoice.
        int ultima = 0;
        // Lives outside the loop because the further document rows of an invoice depend on what
        // was decided at its first row.
        bool listada = false;
        while (sqlite3_step(m_caixa) == SQLITE_ROW) {
            const int id = sqlite3_column_int(m_caixa, 0);
            // An invoice with several documents takes several rows, adjacent because the order
            // ends in idFatura. Its data enter the list at the first; the rest only add documents.
            // Without that order the invoice could be listed and summed more than once.
            if (id != ultima) {
                ultima = id;
                const auto filial = nomes.filiais.constFind(sqlite3_column_int64(m_caixa, 10));
                const auto usuario = nomes.usuarios.constFind(sqlite3_column_int64(m_caixa, 11));
                const auto tipo = nomes.tiposFatura.constFind(sqlite3_column_int64(m_caixa, 12));
                // Stands in for inner joins with the three name tables: an invoice missing any of
                // the names is left out, and its documents with it. A NULL key is read as 0 and
                // looked up like any other.
                listada = filial != nomes.filiais.cend() && usuario != nomes.usuarios.cend() &&
                          tipo != nomes.tiposFatura.cend();
                if (listada)
                    r.baixa({id, sqlite3_column_int(m_caixa, 2), texto(m_caixa, 1), texto(m_caixa, 3),
                             texto(m_caixa, 4), dataBR(texto(m_caixa, 6)), dataBR(texto(m_caixa, 8)),
                             texto(m_caixa, 9), *filial, *usuario, *tipo,
                             Dinheiro::deReais(sqlite3_column_double(m_caixa, 5)),
                             Dinheiro::deReais(sqlite3_column_double(m_caixa, 7))});
            }
            // An invoice without a payment document still comes, through the LEFT JOINs, with NULL
            // here: it stays in the list and adds nothing to the payment summary.
            if (!listada || sqlite3_column_type(m_caixa, 13) == SQLITE_NULL)
                continue;
            // An unknown payment type drops only the document; the invoice has already been
            // listed.
            const auto forma = nomes.tiposPagamento.constFind(sqlite3_column_int64(m_caixa, 15));
            if (forma != nomes.tiposPagamento.cend())
                r.documento(sqlite3_column_int64(m_caixa, 13), *forma,
                            Dinheiro::deReais(sqlite3_column_double(m_caixa, 14)));
        }
    }

private:
    // Any error ends the run, so the members never hold a statement that failed to prepare. The
    // caller owns the result and finalizes it.
    sqlite3_stmt *prepara(const char *sql) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(m_db));
        return st;
    }
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_abertas = nullptr;
    sqlite3_stmt *m_caixa = nullptr;
    std::vector<sqlite3_stmt *> m_nomes; // filiais, usuarios, tiposFatura, tiposPagamento
};

// The same with libpq prepared statements, results in text as libpq gives them by default.
class TDiretoPG : public IDireto {
public:
    // The statements belong to the connection in m_pg and disappear with it. The names given here
    // are the ones abertas and caixa run; only the two texts with parameters need paraPG.
    explicit TDiretoPG(const QString &servidor) : m_pg(servidor) {
        m_pg.prepara("abertas", paraPG(SqlAbertas).constData());
        m_pg.prepara("caixa", paraPG(SqlCaixa).constData());
        m_pg.prepara("filiais", SqlFiliais);
        m_pg.prepara("usuarios", SqlUsuarios);
        m_pg.prepara("tiposFatura", SqlTiposFatura);
        m_pg.prepara("tiposPagamento", SqlTiposPagamento);
    }

    qint64 abertas(int idContrato, const QDateTime &agora, std::vector<TAberta> &linhas,
                   TTela &tela) override {
        linhas.clear();
        // Kept in a variable because `valores` holds only a pointer to its text, which must last
        // until the statement has run.
        const QByteArray id = QByteArray::number(idContrato);
        const char *valores[] = {id.constData()};
        // The whole result is in memory when this returns, unlike sqlite3, which produces a row
        // per step. `r` owns it, and texts read through `res` are valid only while it lives.
        const BaseBench::TPG::Resultado r = m_pg.roda("abertas", 1, valores);
        const PGresult *res = r.get();
        const int n = PQntuples(res);
        for (int l = 0; l < n; ++l) {
            Encargos::TTipoCobranca tipo;
            if (!PQgetisnull(res, l, 14)) {
                tipo.prMulta = percentual(res, l, 7);
                tipo.prJuros = percentual(res, l, 8);
                // The flag is a number on the server too, so it arrives as digits: "0" is false
                // and anything else nonzero is true.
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
        // The client and sale date come from row 0, which exists only when there are rows.
        if (n > 0)
            tela.mostra(linhas, texto(res, 0, 5), QDate::fromString(texto(res, 0, 6).left(10), Qt::ISODate),
                        agora);
        return qint64(linhas.size());
    }

    void caixa(const QDate &inicio, const QDate &fim, TCaixa &r) override {
        r = TCaixa();
        TNomes nomes;
        const std::pair<const char *, QHash<qint64, QString> *> tabelas[] = {
            {"filiais", &nomes.filiais},
            {"usuarios", &nomes.usuarios},
            {"tiposFatura", &nomes.tiposFatura},
            {"tiposPagamento", &nomes.tiposPagamento}};
        // The names carry their destination here, so the order of this table is free, unlike that
        // of m_nomes in the sqlite3 version.
        for (const auto &[nome, destino] : tabelas) {
            const BaseBench::TPG::Resultado t = m_pg.roda(nome, 0, nullptr);
            for (int l = 0, n = PQntuples(t.get()); l < n; ++l)
                destino->insert(strtoll(PQgetvalue(t.get(), l, 0), nullptr, 10), texto(t.get(), l, 1));
        }
        const QByteArray de = inicio.toString(u"yyyy-MM-dd 00:00:00"_s).toUtf8();
        const QByteArray ate = fim.addDays(1).toString(u"yyyy-MM-dd 00:00:00"_s).toUtf8();
        // Points into `de` and `ate`, which therefore stay alive until the statement has run.
        const char *valores[] = {de.constData(), ate.constData()};
        const BaseBench::TPG::Resultado res = m_pg.roda("caixa", 2, valores);
        const PGresult *q = res.get();
        int ultima = 0;
        bool listada = false;
        for (int l = 0, n = PQntuples(q); l < n; ++l) {
            const int id = atoi(PQgetvalue(q, l, 0));
            // Same grouping as in the sqlite3 version: the first row of an invoice decides whether
            // it is listed, and the following ones add documents. The two loops must change
            // together, or the servers would be measured on different work.
            if (id != ultima) {
                ultima = id;
                const auto filial = nomes.filiais.constFind(strtoll(PQgetvalue(q, l, 10), nullptr, 10));
                const auto usuario = nomes.usuarios.constFind(strtoll(PQgetvalue(q, l, 11), nullptr, 10));
                const auto tipo = nomes.tiposFatura.constFind(strtoll(PQgetvalue(q, l, 12), nullptr, 10));
                listada = filial != nomes.filiais.cend() && usuario != nomes.usuarios.cend() &&
                          tipo != nomes.tiposFatura.cend();
                if (listada)
                    r.baixa({id, atoi(PQgetvalue(q, l, 2)), texto(q, l, 1), texto(q, l, 3), texto(q, l, 4),
                             dataBR(texto(q, l, 6)), dataBR(texto(q, l, 8)), texto(q, l, 9), *filial,
                             *usuario, *tipo, Dinheiro::deReais(strtod(PQgetvalue(q, l, 5), nullptr)),
                             Dinheiro::deReais(strtod(PQgetvalue(q, l, 7), nullptr))});
            }
            if (!listada || PQgetisnull(q, l, 13))
                continue;
            const auto forma = nomes.tiposPagamento.constFind(strtoll(PQgetvalue(q, l, 15), nullptr, 10));
            if (forma != nomes.tiposPagamento.cend())
                r.documento(strtoll(PQgetvalue(q, l, 13), nullptr, 10), *forma,
                            Dinheiro::deReais(strtod(PQgetvalue(q, l, 14), nullptr)));
        }
    }

private:
    // libpq gives an empty text, not a null pointer, for NULL, so the result is then an empty
    // string.
    static QString texto(const PGresult *r, int l, int c) {
        return QString::fromUtf8(PQgetvalue(r, l, c), PQgetlength(r, l, c));
    }
    static Encargos::Percentual percentual(const PGresult *r, int l, int c) {
        // Needed because the empty text of a NULL would otherwise be converted to 0, a percentage
        // of zero instead of none.
        if (PQgetisnull(r, l, c))
            return std::nullopt;
        return Dinheiro::deReais(strtod(PQgetvalue(r, l, c), nullptr)).emCentavos();
    }
    BaseBench::TPG m_pg;
};

// Spreads the consulted contracts over the whole table instead of taking neighbours, the same ones
// in every round and on both sides. With 5,000 contracts, i = 0, 1, 2 give 1, 2920 and 839. The
// remainder plus one stays between 1 and `contratos`, which must be above zero. 7919 is prime, so
// the forty keys do not repeat at the usual scales; four of them are multiples of ten, contracts
// without a TipoCobranca.
int contrato(int i, int contratos) {
    return 1 + int((qint64(i) * 7919) % contratos);
}

struct TMedidas {
    Medicao::TComparacao abertas, caixa;
};

// Measures one scale on one server: builds the data, opens the program's windows and the direct
// connection on the same database, runs the two comparisons and prints them. Everything it opens
// is released on return.
TMedidas mede(int escala, bool postgresql, QTextStream &out) {
    const int contratos = ContratosPorEscala * escala;
    // Declared first so that it is destroyed last, after the windows and the direct connection
    // that use its database.
    const std::unique_ptr<TAmbienteTeste> ambiente = BaseBench::ambiente(postgresql);
    TAmbienteTeste &amb = *ambiente;
    QElapsedTimer t;
    t.start();
    BaseBench::cria(amb, contratos);
    const QString servidor = postgresql ? u"PostgreSQL"_s : u"embutido"_s;
    out << servidor << ", escala " << escala << "x: " << contratos << " contratos, "
        << qint64(contratos) * BaseBench::FaturasPorContrato << " faturas, criada em " << t.elapsed() << " ms"
        << Qt::endl;

    TGeral &g = amb.criaGeral();
    g.DataBase = u"dbVarzelonte"_s;
    QString erro;
    if (!g.ConectaBD(erro))
        qFatal("%s", qPrintable(erro));
    // The late charges depend on the current time, so one fixed instant is given to the program in
    // the three places below and passed to the direct side as a parameter. With different clocks
    // the two sides would compute different charges and colours.
    const QDateTime agora(QDate(2025, 1, 15), QTime(10, 0));
    amb.dm().Servidor().fixaRelogio(agora);
    amb.fakes.relogio->atual = agora;
    g.dtServidor = agora;

    TfrmBaixaFaturas baixa;
    TfrmBaixa caixa;
    caixa.FormShow();
    // The same month is written again as dates in caixaDireto; change both together. Each contract
    // has one instalment due and paid in June 2024, so scale 1 lists 5,000 settlements.
    caixa.dtIni->setText(u"01/06/2024"_s);
    caixa.dtFin->setText(u"30/06/2024"_s);
    // A connection of its own: the direct side shares the data with the program, not its session
    // or prepared statements.
    std::unique_ptr<IDireto> diretoProprio;
    if (postgresql)
        diretoProprio = std::make_unique<TDiretoPG>(amb.pasta());
    else
        diretoProprio = std::make_unique<TDireto>(amb.pasta());
    IDireto &direto = *diretoProprio;
    std::vector<TAberta> linhas;
    TTela tela;
    TCaixa dadosDiretos;

    // Each side counts the rows it listed; the two must agree in every round.
    qint64 linhasJanela = 0, linhasDireto = 0;
    // Types each code and calls the key handler directly, with no event loop in between. Each
    // generated contract has 61 unpaid instalments, from 12/2024 to 12/2029, so forty contracts
    // give 2,440 rows per round.
    const auto janela = [&] {
        linhasJanela = 0;
        for (int i = 0; i < ConsultasAbertas; ++i) {
            baixa.edtCodigo->setText(QString::number(contrato(i, contratos)));
            baixa.edtCodigoKeyDown();
            linhasJanela += baixa.lsvFaturas->topLevelItemCount();
        }
    };
    const auto diretoAbertas = [&] {
        linhasDireto = 0;
        for (int i = 0; i < ConsultasAbertas; ++i)
            linhasDireto += direto.abertas(contrato(i, contratos), agora, linhas, tela);
        // In odd rounds the direct side runs first and compares with the count the window left in
        // the round before. That works because the warm-up round starts with the program and the
        // count is the same in every round; with the direct side first there, it would meet a zero
        // and stop.
        if (linhasJanela != linhasDireto)
            qFatal("faturas abertas: %lld linhas contra %lld", linhasJanela, linhasDireto);
    };
    TMedidas m;
    m.abertas = Medicao::compara(RodadasAbertas, janela, diretoAbertas);

    const auto caixaJanela = [&] {
        // Created inside the measured call, so building the report object counts as part of the
        // program's time.
        TRelatorio rel;
        if (!caixa.Prepara(rel))
            qFatal("caixa recusado");
    };
    const auto caixaDireto = [&] {
        direto.caixa(QDate(2024, 6, 1), QDate(2024, 6, 30), dadosDiretos);
        // Compares sizes, not contents: the rows of the list and the number of payment types. As
        // with the open invoices, in odd rounds caixa.Dados is what the previous round prepared.
        if (qint64(caixa.Dados.lista.quantidade()) != qint64(dadosDiretos.lista.size()) ||
            caixa.Dados.resumoFormaPagamento.quantidade() != int(dadosDiretos.formas.size()))
            qFatal("caixa: %d linhas contra %zu", caixa.Dados.lista.quantidade(), dadosDiretos.lista.size());
    };
    m.caixa = Medicao::compara(RodadasCaixa, caixaJanela, caixaDireto);

    out << "carga da máquina (1, 5, 15 min): " << Medicao::carga() << Qt::endl;
    Medicao::imprime(out,
                     u"%1 %2x, faturas abertas de %3 contratos (%4 linhas por rodada)"_s.arg(servidor)
                         .arg(escala)
                         .arg(ConsultasAbertas)
                         .arg(linhasJanela),
                     m.abertas);
    Medicao::imprime(
        out,
        u"%1 %2x, caixa de um mês (%3 baixas)"_s.arg(servidor).arg(escala).arg(dadosDiretos.lista.size()),
        m.caixa);
    return m;
}

} // namespace

int main(int argc, char *argv[]) {
    // Comes before anything else: it sets the platform and the private folder and creates the
    // application, which the windows in mede need. `out` is a member of it.
    BaseBench::TProcesso processo(argc, argv);
    QTextStream &out = processo.out;
    const QList<bool> servidores = BaseBench::servidores(out);
    double maior = 0;
    QStringList resumo;
    for (int e : BaseBench::escalas(argc, argv)) {
        // Each pair of scale and server gets a fresh environment, gone before the next one is
        // built.
        for (bool postgresql : servidores) {
            const TMedidas m = mede(e, postgresql, out);
            // The largest of all ratios, starting from zero because a ratio of times is not
            // negative.
            maior = std::max({maior, m.abertas.razao(), m.caixa.razao()});
            resumo << u"%1 %2x: faturas abertas %3, caixa %4"_s.arg(BaseBench::nomeNoResumo(postgresql))
                          .arg(e)
                          .arg(m.abertas.razao(), 0, 'f', 3)
                          .arg(m.caixa.razao(), 0, 'f', 3);
        }
    }
    // The target of 1,5 is only printed: nothing here compares the ratios with it.
    Medicao::imprimeResumo(out, u"resumo, razão das medianas (meta 1,5), carga %1:"_s.arg(Medicao::carga()),
                           resumo);
    Medicao::imprimeRazaoFinal(out, maior);
    // Zero whatever the ratios; a disagreement between the sides or a database error ends the
    // process earlier, through qFatal.
    return 0;
}

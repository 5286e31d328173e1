// The yearly adjustment of the benchmarks' contracts (5,000 times the scale, 60 open instalments each
// raised per run: 300,000 at 1×, 3 million at 10×) through the program's path, against the set-based
// code a careful engineer would write directly: in one transaction the run's row, one check that no
// listed contract is linked to the same anniversary year, one UPDATE of every open instalment with the
// same integer-cents rounding, and one INSERT … SELECT of the links. Three comparisons on each server
// and scale:
//   - the list: "Listar" of TfrmReajustesParcelas to its first screen painted (the list query, the
//     count of the invoices of the rows in sight, the paint) against the same list query read directly,
//     every contract due, and the same count for the same rows (the goal at 10×: within 300 ms and 1,5×);
//   - the window: "Listar" then "Atualizar" (its transaction, then the list read again) against the
//     list and its count, the direct transaction and the list and its count again;
//   - the transaction alone: Reajustes::TReajusteAnual inside BeginTrans/CommitTrans against the
//     direct transaction.
// Each run adjusts the next anniversary year (December 2024, 2025…) at the server time of the January
// after it; the direct side works on a copy of the same rows (plain sqlite3 on the embedded server's
// files with the program's settings, or libpq on a database of its own on the PostgreSQL server of
// VZ_PG_TESTE), and both must hold the same cents after every comparison.
// Usage: bench_reajuste [rounds [scale...]] (5 rounds; scales 1 and 10 by default)

#include "BaseBench.h"
#include "Conexao.h"
#include "FloatEdt.h"
#include "FuncoesSQL.h"
#include "Medicao.h"
#include "ModeloReajuste.h"
#include "Reajustes.h"
#include "uDM.h"
#include "ufrmReajustesParcelas.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTreeView>

#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int ContratosPorEscala = 5000;
// The contracts of the scale being measured.
int Contratos = ContratosPorEscala;
constexpr qint64 Centesimos = 455; // 4,55 %
const QDate Referencia(2025, 1, 1);

// The contracts listed for an anniversary year: all of them, by key.
QVector<int> todosOsContratos() {
    QVector<int> r;
    for (int c = 1; c <= Contratos; ++c)
        r << c;
    return r;
}

QDateTime momentoDoAjuste(int anoAniversario) {
    return QDateTime(QDate(anoAniversario + 1, 1, 10), QTime(9, 0));
}

Reajustes::TFiltroReajuste filtro(int anoAniversario) {
    Reajustes::TFiltroReajuste f;
    f.dtFinal = QDate(anoAniversario, 12, 31);
    return f;
}

// The list's parameters in the order of their placeholders, as text (Null stays Null).
QList<QByteArray> parametrosDaLista(int ano, const QStringList &nomes) {
    const QVariantHash p = Reajustes::parametros(filtro(ano));
    QList<QByteArray> r;
    for (const QString &nome : nomes) {
        const QVariant v = p.value(nome);
        r << (v.isNull() ? QByteArray() : v.toString().toUtf8());
    }
    return r;
}

// On PostgreSQL each run leaves its raised rows' old versions behind. Both sides' databases are
// vacuumed before each of their runs, outside the time, and never in the background, so each run
// starts from the state a nightly maintenance leaves and no vacuum lands in the middle of one side's
// run. Each side vacuums through a connection of its own, never the one it measures: a server process
// that had run a vacuum read the 50.000-row list about twice as fast afterwards, which the clerk's
// connection never gets.
void manutencaoPG(BaseBench::TPG &pg) {
    pg.exec("VACUUM (ANALYZE) fatura");
}
void semVacuoAutomatico(BaseBench::TPG &pg) {
    pg.exec("ALTER TABLE fatura SET (autovacuum_enabled = false)");
}

// What a careful engineer writes directly: the same transaction, set-based.
class TDireto {
public:
    virtual ~TDireto() = default;
    // How many rows the window has in sight: the list's first ones are counted.
    int linhasNaTela = 0;
    // Milliseconds of the run for the December of `anoAniversario`; with `relista`, the list query is
    // read before and again after the commit, as the window lists before "Atualizar" and after it.
    virtual double roda(int anoAniversario, const QVector<int> &contratos, bool relista) = 0;
    // The list query for the December of `anoAniversario`, every row read into values as the program
    // reads them, then the count of the invoices of its first `linhasNaTela` contracts; the number of
    // rows.
    virtual int leLista(int anoAniversario) = 0;
    // Cents and number of the invoices, and the number of links: "centavos/faturas/vínculos".
    virtual QString soma() = 0;
};

QString jsonDe(const QVector<int> &contratos) {
    QString r = u"["_s;
    for (int c : contratos) {
        if (r.size() > 1)
            r += u',';
        r += QString::number(c);
    }
    return r + u"]"_s;
}

class TDiretoSqlite : public TDireto {
public:
    explicit TDiretoSqlite(const QString &pasta) {
        if (sqlite3_open_v2(QFile::encodeName(pasta + u"/dbVarzelonte.db"_s).constData(), &m_db,
                            SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(m_db));
        // The program's SQL functions, which the schema's triggers call; the server's clock is the one
        // of the round (the list leaves out contracts adjusted in its year), as on the program's side.
        FuncoesSQL::registra(m_db, nullptr);
        sqlite3_create_function_v2(
            m_db, "GETDATE", 0, SQLITE_UTF8, &m_agora,
            [](sqlite3_context *ctx, int, sqlite3_value **) {
                const auto *agora = static_cast<const QByteArray *>(sqlite3_user_data(ctx));
                sqlite3_result_text(ctx, agora->constData(), int(agora->size()), SQLITE_TRANSIENT);
            },
            nullptr, nullptr, nullptr);
        // The program's connection settings.
        exec(u"PRAGMA foreign_keys = ON; PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL; "
             "PRAGMA cache_size = %1; PRAGMA busy_timeout = 15000"_s.arg(TServidorLocal::TamanhoCache)
                 .toUtf8()
                 .constData());
        m_run = prepara("INSERT INTO AtualizacaoAnual (anoAtualizacao, anoAniversario, idUsuario, "
                        "cdMesAnoAniversario, prAliquota, dtRegistro) VALUES (?1, ?2, 1, ?3, 4.55, ?4)");
        m_ja = prepara("SELECT 1 FROM AtualizacaoAnual_Contrato L JOIN AtualizacaoAnual A "
                       "ON A.idRegistro = L.idRegistro WHERE A.anoAniversario = ?1 "
                       "AND L.idContrato IN (SELECT value FROM json_each(?2)) LIMIT 1");
        // cents × factor / 1 000 000, half away from zero, in integers.
        m_reajusta = prepara(
            "UPDATE fatura SET vlFatura = (CASE WHEN vlFatura >= 0 "
            "THEN (CAST(round(vlFatura * 100) AS INTEGER) * ?1 + 500000) / 1000000 "
            "ELSE -((CAST(round(-vlFatura * 100) AS INTEGER) * ?1 + 500000) / 1000000) END) / 100.0 "
            "WHERE idContrato IN (SELECT value FROM json_each(?2)) AND flDeletado = 0 AND dtPago IS NULL "
            "AND vlPago IS NULL AND idTipoFatura IN (1, 2) AND dtVencimento >= ?3");
        m_liga = prepara("INSERT INTO AtualizacaoAnual_Contrato (idRegistro, idContrato) "
                         "SELECT ?1, value FROM json_each(?2)");
        QStringList nomes;
        m_lista = prepara(DadosSQL::posicional(Reajustes::sqlContratos(false), nomes).toUtf8());
        m_nomesLista = nomes;
        QStringList nomesContagem;
        m_contagem = prepara(DadosSQL::posicional(Reajustes::sqlContagens(false), nomesContagem).toUtf8());
        m_soma = prepara("SELECT SUM(CAST(round(vlFatura * 100) AS INTEGER)), COUNT(*), "
                         "(SELECT COUNT(*) FROM AtualizacaoAnual_Contrato) FROM fatura");
    }
    ~TDiretoSqlite() override {
        for (sqlite3_stmt *s : {m_run, m_ja, m_reajusta, m_liga, m_lista, m_contagem, m_soma})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    double roda(int ano, const QVector<int> &contratos, bool relista) override {
        const QByteArray agora = momentoDoAjuste(ano).toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8();
        const QByteArray mesAno = u"12/%1"_s.arg(ano).toUtf8();
        const QByteArray desde = Referencia.toString(u"yyyy-MM-dd"_s).toUtf8();
        QElapsedTimer t;
        t.start();
        if (relista && leLista(ano) != contratos.size())
            qFatal("a lista direta não tem os %lld contratos", qlonglong(contratos.size()));
        const QByteArray lista = jsonDe(contratos).toUtf8();
        exec("BEGIN IMMEDIATE");
        sqlite3_bind_int(m_run, 1, ano + 1);
        sqlite3_bind_int(m_run, 2, ano);
        sqlite3_bind_text(m_run, 3, mesAno.constData(), int(mesAno.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_run, 4, agora.constData(), int(agora.size()), SQLITE_STATIC);
        passo(m_run);
        const sqlite3_int64 idRegistro = sqlite3_last_insert_rowid(m_db);
        sqlite3_bind_int(m_ja, 1, ano);
        sqlite3_bind_text(m_ja, 2, lista.constData(), int(lista.size()), SQLITE_STATIC);
        if (sqlite3_step(m_ja) == SQLITE_ROW)
            qFatal("contrato já reajustado no aniversário de %d", ano);
        sqlite3_reset(m_ja);
        sqlite3_bind_int64(m_reajusta, 1, 1000000 + Centesimos * 100);
        sqlite3_bind_text(m_reajusta, 2, lista.constData(), int(lista.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_reajusta, 3, desde.constData(), int(desde.size()), SQLITE_STATIC);
        passo(m_reajusta);
        sqlite3_bind_int64(m_liga, 1, idRegistro);
        sqlite3_bind_text(m_liga, 2, lista.constData(), int(lista.size()), SQLITE_STATIC);
        passo(m_liga);
        exec("COMMIT");
        if (relista)
            leLista(ano);
        return double(t.nsecsElapsed()) / 1e6;
    }

    QString soma() override {
        if (sqlite3_step(m_soma) != SQLITE_ROW)
            qFatal("%s", sqlite3_errmsg(m_db));
        const QString r = u"%1/%2/%3"_s.arg(sqlite3_column_int64(m_soma, 0))
                              .arg(sqlite3_column_int64(m_soma, 1))
                              .arg(sqlite3_column_int64(m_soma, 2));
        sqlite3_reset(m_soma);
        return r;
    }

    int leLista(int ano) override {
        m_agora = momentoDoAjuste(ano).toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8();
        const QList<QByteArray> textos = parametrosDaLista(ano, m_nomesLista);
        for (int i = 0; i < textos.size(); ++i) {
            if (textos.at(i).isNull())
                sqlite3_bind_null(m_lista, i + 1);
            else
                sqlite3_bind_text(m_lista, i + 1, textos.at(i).constData(), int(textos.at(i).size()),
                                  SQLITE_STATIC);
        }
        const int n = sqlite3_column_count(m_lista);
        QVector<QVariant> linha(n);
        QVector<int> naTela;
        int linhas = 0;
        while (sqlite3_step(m_lista) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c)
                linha[c] = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_lista, c)));
            if (linhas++ < linhasNaTela)
                naTela << sqlite3_column_int(m_lista, 0);
        }
        sqlite3_reset(m_lista);
        const QByteArray chaves = jsonDe(naTela).toUtf8();
        sqlite3_bind_text(m_contagem, 1, chaves.constData(), int(chaves.size()), SQLITE_STATIC);
        QVector<QVariant> contagem(3);
        int contados = 0;
        while (sqlite3_step(m_contagem) == SQLITE_ROW) {
            for (int c = 0; c < 3; ++c)
                contagem[c] = sqlite3_column_int64(m_contagem, c);
            ++contados;
        }
        sqlite3_reset(m_contagem);
        if (contados != naTela.size())
            qFatal("a contagem direta leu %d de %lld contratos", contados, qlonglong(naTela.size()));
        return linhas;
    }

private:
    sqlite3_stmt *prepara(const QByteArray &sql) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s,
                               nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(m_db));
        return s;
    }
    void passo(sqlite3_stmt *s) {
        if (sqlite3_step(s) != SQLITE_DONE)
            qFatal("%s", sqlite3_errmsg(m_db));
        sqlite3_reset(s);
    }
    void exec(const char *sql) {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(m_db));
    }
    sqlite3 *m_db = nullptr;
    QByteArray m_agora;
    sqlite3_stmt *m_run = nullptr, *m_ja = nullptr, *m_reajusta = nullptr, *m_liga = nullptr,
                 *m_lista = nullptr, *m_contagem = nullptr, *m_soma = nullptr;
    QStringList m_nomesLista;
};

class TDiretoPG : public TDireto {
public:
    explicit TDiretoPG(const QString &servidor) : m_pg(servidor), m_manutencao(servidor) {
        m_pg.prepara("run", "INSERT INTO AtualizacaoAnual (anoAtualizacao, anoAniversario, idUsuario, "
                            "cdMesAnoAniversario, prAliquota, dtRegistro) VALUES ($1, $2, 1, $3, 4.55, $4) "
                            "RETURNING idRegistro");
        m_pg.prepara("ja", "SELECT 1 FROM AtualizacaoAnual_Contrato L JOIN AtualizacaoAnual A "
                           "ON A.idRegistro = L.idRegistro WHERE A.anoAniversario = $1 "
                           "AND L.idContrato = ANY ($2::integer[]) LIMIT 1");
        // numeric is exact and rounds half away from zero.
        m_pg.prepara("reajusta",
                     "UPDATE fatura SET vlFatura = round(vlFatura * $1::numeric, 2) "
                     "WHERE idContrato = ANY ($2::integer[]) AND flDeletado = 0 AND dtPago IS NULL "
                     "AND vlPago IS NULL AND idTipoFatura IN (1, 2) AND dtVencimento >= $3");
        m_pg.prepara("liga", "INSERT INTO AtualizacaoAnual_Contrato (idRegistro, idContrato) "
                             "SELECT $1, unnest($2::integer[])");
        QStringList nomes;
        m_pg.prepara("lista", DadosSQL::posicional(Reajustes::sqlContratos(true), nomes, true).toUtf8());
        m_nomesLista = nomes;
        QStringList nomesContagem;
        m_pg.prepara("contagem",
                     DadosSQL::posicional(Reajustes::sqlContagens(true), nomesContagem, true).toUtf8());
        m_pg.prepara("soma", "SELECT SUM(vlFatura * 100)::bigint, COUNT(*), "
                             "(SELECT COUNT(*) FROM AtualizacaoAnual_Contrato) FROM fatura");
        semVacuoAutomatico(m_manutencao);
    }

    double roda(int ano, const QVector<int> &contratos, bool relista) override {
        const QByteArray agora = momentoDoAjuste(ano).toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8();
        const QByteArray mesAno = u"12/%1"_s.arg(ano).toUtf8();
        const QByteArray desde = Referencia.toString(u"yyyy-MM-dd"_s).toUtf8();
        const QByteArray anoAtual = QByteArray::number(ano + 1), anoAniv = QByteArray::number(ano);
        const QByteArray fator = "1." + QByteArray::number(Centesimos * 100).rightJustified(6, '0');
        manutencaoPG(m_manutencao);
        QElapsedTimer t;
        t.start();
        if (relista && leLista(ano) != contratos.size())
            qFatal("a lista direta não tem os %lld contratos", qlonglong(contratos.size()));
        QByteArray lista = "{";
        for (int c : contratos) {
            if (lista.size() > 1)
                lista += ',';
            lista += QByteArray::number(c);
        }
        lista += '}';
        m_pg.exec("BEGIN");
        const char *run[] = {anoAtual.constData(), anoAniv.constData(), mesAno.constData(),
                             agora.constData()};
        const QByteArray idRegistro(PQgetvalue(m_pg.roda("run", 4, run).get(), 0, 0));
        const char *ja[] = {anoAniv.constData(), lista.constData()};
        if (PQntuples(m_pg.roda("ja", 2, ja).get()) > 0)
            qFatal("contrato já reajustado no aniversário de %d", ano);
        const char *reajusta[] = {fator.constData(), lista.constData(), desde.constData()};
        m_pg.roda("reajusta", 3, reajusta);
        const char *liga[] = {idRegistro.constData(), lista.constData()};
        m_pg.roda("liga", 2, liga);
        m_pg.exec("COMMIT");
        if (relista)
            leLista(ano);
        return double(t.nsecsElapsed()) / 1e6;
    }

    QString soma() override {
        const BaseBench::TPG::Resultado r = m_pg.roda("soma", 0, nullptr);
        return u"%1/%2/%3"_s.arg(QString::fromLatin1(PQgetvalue(r.get(), 0, 0)),
                                 QString::fromLatin1(PQgetvalue(r.get(), 0, 1)),
                                 QString::fromLatin1(PQgetvalue(r.get(), 0, 2)));
    }

    int leLista(int ano) override {
        // The server's clock of the round, as the program's side fixes it (GETDATE reads vz.agora).
        m_pg.exec(u"SET vz.agora = '%1'"_s.arg(momentoDoAjuste(ano).toString(u"yyyy-MM-dd HH:mm:ss"_s))
                      .toUtf8()
                      .constData());
        const QList<QByteArray> textos = parametrosDaLista(ano, m_nomesLista);
        QVector<const char *> valores;
        for (const QByteArray &t : textos)
            valores << (t.isNull() ? nullptr : t.constData());
        // Planned for its own values, as the program's reading is (Reajustes::TListaSemPlanoGuardado): a
        // plan kept from before a run scans every link for every contract after it.
        m_pg.exec("SET plan_cache_mode = force_custom_plan");
        const BaseBench::TPG::Resultado r = m_pg.roda("lista", int(valores.size()), valores.constData());
        m_pg.exec("RESET plan_cache_mode");
        QVector<QVariant> linha(PQnfields(r.get()));
        const int n = PQntuples(r.get());
        QVector<int> naTela;
        for (int l = 0; l < n; ++l) {
            for (int c = 0; c < linha.size(); ++c)
                linha[c] = QString::fromUtf8(PQgetvalue(r.get(), l, c), PQgetlength(r.get(), l, c));
            if (l < linhasNaTela)
                naTela << atoi(PQgetvalue(r.get(), l, 0));
        }
        const QByteArray chaves = jsonDe(naTela).toUtf8();
        const char *contagem[] = {chaves.constData()};
        const BaseBench::TPG::Resultado rc = m_pg.roda("contagem", 1, contagem);
        QVector<QVariant> contados(3);
        for (int l = 0; l < PQntuples(rc.get()); ++l)
            for (int c = 0; c < 3; ++c)
                contados[c] = QByteArray(PQgetvalue(rc.get(), l, c)).toLongLong();
        if (PQntuples(rc.get()) != naTela.size())
            qFatal("a contagem direta leu %d de %lld contratos", PQntuples(rc.get()),
                   qlonglong(naTela.size()));
        return n;
    }
    // Before the list is measured on its own, as before each run.
    void mantem() { manutencaoPG(m_manutencao); }

private:
    BaseBench::TPG m_pg, m_manutencao;
    QStringList m_nomesLista;
};

// The program's side on one server: the window on the benchmarks' data, logged in.
class TPrograma {
public:
    explicit TPrograma(TAmbienteTeste &amb) : m_amb(amb) {
        TGeral &g = amb.criaGeral();
        g.DataBase = u"dbVarzelonte"_s;
        QString erro;
        if (!g.ConectaBD(erro))
            qFatal("%s", qPrintable(erro));
        g.idUsuario = 1;
        g.Logado = true;
        m_frm = std::make_unique<TfrmReajustesParcelas>();
        m_frm->resize(900, 600);
        m_frm->show();
        if (amb.postgresql()) {
            m_pg = std::make_unique<BaseBench::TPG>(amb.pasta());
            semVacuoAutomatico(*m_pg);
        }
    }

    // "Listar" for the December of `ano` to its first screen painted.
    double lista(int ano) {
        prepara(ano, false);
        m_frm->edtAniversario->setText(u"12/%1"_s.arg(ano));
        QElapsedTimer t;
        t.start();
        m_frm->btnListarClick();
        m_frm->lsvContrato->viewport()->repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (m_frm->mdlContrato->rowCount() != Contratos)
            qFatal("a janela listou %d contratos", m_frm->mdlContrato->rowCount());
        confereTela();
        return ms;
    }

    // The rows in sight, each counted when it was painted; how many.
    int confereTela() {
        const QTreeView *v = m_frm->lsvContrato;
        int n = 0;
        while (n < m_frm->mdlContrato->rowCount() &&
               v->visualRect(m_frm->mdlContrato->index(n, 0)).intersects(v->viewport()->rect())) {
            if (!m_frm->mdlContrato->contado(n))
                qFatal("a linha %d foi pintada sem a contagem", n);
            ++n;
        }
        if (n == 0)
            qFatal("nenhuma linha na tela");
        m_linhasNaTela = n;
        return n;
    }
    int linhasNaTela() const { return m_linhasNaTela; }

    // "Listar", then "Atualizar" (the run and the list read again).
    double janela(int ano) {
        prepara(ano);
        m_frm->edtAniversario->setText(u"12/%1"_s.arg(ano));
        m_frm->edtAliquota->setText(u"4,55"_s);
        m_frm->edtReferencia->setText(Referencia.toString(u"MM/yyyy"_s));
        QElapsedTimer t;
        t.start();
        m_frm->btnListarClick();
        m_frm->lsvContrato->viewport()->repaint();
        const int listados = m_frm->mdlContrato->rowCount();
        m_frm->btnAtualizarClick();
        m_frm->lsvContrato->viewport()->repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (listados != Contratos)
            qFatal("a janela listou %d contratos", listados);
        const QString msg = m_amb.fakes.mensagens->ultimo();
        if (msg != u"Contratos Atualizados com Sucesso"_s || m_frm->mdlContrato->rowCount() != 0)
            qFatal("a janela não reajustou: %s", qPrintable(msg));
        return ms;
    }

    double transacao(int ano, const QVector<int> &contratos) {
        prepara(ano);
        Reajustes::TRodadaReajuste rodada;
        rodada.idUsuario = 1;
        rodada.centesimos = Centesimos;
        rodada.dtVencimento = Referencia;
        rodada.filtro = filtro(ano);
        TConexaoBD &con = DM->ADOConnectionVarzelonte;
        QElapsedTimer t;
        t.start();
        con.BeginTrans();
        Reajustes::TReajusteAnual(&con).aplica(rodada, contratos);
        con.CommitTrans();
        return double(t.nsecsElapsed()) / 1e6;
    }

    QString soma() {
        return m_amb
            .primeiroValor(u"SELECT CAST(SUM(CAST(round(vlFatura * 100) AS INTEGER)) AS TEXT) || '/' || "
                           "CAST(COUNT(*) AS TEXT) || '/' || "
                           "CAST((SELECT COUNT(*) FROM AtualizacaoAnual_Contrato) AS TEXT) FROM fatura"_s)
            .toString();
    }

private:
    // Before a run, the maintenance of the rows the last one left behind; a list alone writes nothing
    // and is read as the direct side reads it, without a vacuum just before.
    void prepara(int ano, bool manutencao = true) {
        if (m_pg && manutencao)
            manutencaoPG(*m_pg);
        DM->Servidor().fixaRelogio(momentoDoAjuste(ano));
        Geral->dtServidor = momentoDoAjuste(ano);
    }
    TAmbienteTeste &m_amb;
    std::unique_ptr<BaseBench::TPG> m_pg; // maintenance only
    std::unique_ptr<TfrmReajustesParcelas> m_frm;
    int m_linhasNaTela = 0;
};

struct TMedidas {
    Medicao::TComparacao lista, janela, transacao;
    double maior() const { return std::max({lista.razao(), janela.razao(), transacao.razao()}); }
};

// The three comparisons on one server at one scale.
TMedidas mede(bool postgresql, int escala, int rodadas, QTextStream &out) {
    Contratos = ContratosPorEscala * escala;
    const QString servidor = u"%1 %2x"_s.arg(postgresql ? u"PostgreSQL"_s : u"embutido"_s).arg(escala);
    const std::unique_ptr<TAmbienteTeste> amb = BaseBench::ambiente(postgresql);
    QElapsedTimer t;
    t.start();
    BaseBench::cria(*amb, Contratos);
    // The direct side's copy of the same rows.
    QTemporaryDir dir;
    std::unique_ptr<TAmbientePG> pgDireto;
    std::unique_ptr<TDireto> direto;
    TDiretoPG *diretoPG = nullptr;
    if (postgresql) {
        pgDireto = std::make_unique<TAmbientePG>();
        BaseBench::cria(*pgDireto, Contratos);
        auto d = std::make_unique<TDiretoPG>(pgDireto->servidor());
        diretoPG = d.get();
        direto = std::move(d);
    } else {
        for (const QString &f : TServidorLocal::Arquivos())
            if (!QFile::copy(amb->pasta() + u"/"_s + f, dir.path() + u"/"_s + f))
                qFatal("cópia de %s falhou", qPrintable(f));
        direto = std::make_unique<TDiretoSqlite>(dir.path());
    }
    out << servidor << ": base de " << Contratos << " contratos, "
        << qint64(Contratos) * BaseBench::FaturasPorContrato << " faturas (duas cópias), criada em "
        << t.elapsed() << " ms" << Qt::endl;
    TPrograma programa(*amb);
    const QVector<int> contratos = todosOsContratos();
    // The direct side counts as many rows as the window shows.
    programa.lista(2024);
    direto->linhasNaTela = programa.linhasNaTela();

    auto confere = [&] {
        const QString a = programa.soma(), b = direto->soma();
        if (a != b)
            qFatal("%s: valores diferentes: programa %s, direto %s", qPrintable(servidor), qPrintable(a),
                   qPrintable(b));
        return a;
    };
    TMedidas m;
    // The list of the first anniversary year, every contract due, read again and again.
    if (diretoPG)
        diretoPG->mantem();
    m.lista = Medicao::comparaTempos(
        rodadas, [&] { return programa.lista(2024); },
        [&] {
            const double ms = Medicao::cronometra([&] {
                if (direto->leLista(2024) != Contratos)
                    qFatal("a lista direta não tem os %d contratos", Contratos);
            });
            return ms;
        });
    // Both sides of a round adjust the same anniversary year, whichever goes first; the next round
    // the next year.
    int chamadas = 0;
    auto proximoAno = [&chamadas] { return 2024 + chamadas++ / 2; };
    m.janela = Medicao::comparaTempos(
        rodadas, [&] { return programa.janela(proximoAno()); },
        [&] { return direto->roda(proximoAno(), contratos, true); });
    confere();
    m.transacao = Medicao::comparaTempos(
        rodadas, [&] { return programa.transacao(proximoAno(), contratos); },
        [&] { return direto->roda(proximoAno(), contratos, false); });
    const QString somas = confere();
    Medicao::imprime(
        out,
        u"%1, lista: \"Listar\" até a primeira tela pintada (%2 linhas contadas) contra a mesma consulta "
        "lida direto e a contagem das mesmas linhas"_s.arg(servidor)
            .arg(programa.linhasNaTela()),
        m.lista);
    Medicao::imprime(
        out,
        u"%1, janela: \"Listar\" e \"Atualizar\" (transação e nova listagem) contra a listagem, o "
        "direto em conjunto e a listagem de novo"_s.arg(servidor),
        m.janela);
    Medicao::imprime(
        out,
        u"%1, transação: TReajusteAnual contra o direto em conjunto (verificação, UPDATE, INSERT … SELECT)"_s
            .arg(servidor),
        m.transacao);
    out << "  " << servidor << ": " << chamadas / 2 << " reajustes de " << Contratos
        << " contratos; soma final igual nos dois lados (centavos/faturas/vínculos): " << somas << Qt::endl;
    return m;
}

} // namespace

int main(int argc, char *argv[]) {
    BaseBench::TProcesso processo(argc, argv);
    QTextStream &out = processo.out;
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QList<int> escalas;
    for (int i = 2; i < argc; ++i)
        escalas << std::max(1, atoi(argv[i]));
    if (escalas.isEmpty())
        escalas = {1, 10};
    out << "rodadas intercaladas: " << rodadas << " por comparação (mais uma de aquecimento, não contada)"
        << Qt::endl;
    double maior = 0;
    QStringList resumo;
    for (int escala : escalas)
        for (bool postgresql : BaseBench::servidores(out)) {
            const TMedidas m = mede(postgresql, escala, rodadas, out);
            maior = std::max(maior, m.maior());
            resumo
                << u"%1 %2x: lista %3 ms (meta a 10x: 300 ms e razão 1,5), razão %4; janela %5; transação %6"_s
                       .arg(BaseBench::nomeNoResumo(postgresql))
                       .arg(escala, 2)
                       .arg(m.lista.programa.mediana(), 0, 'f', 1)
                       .arg(m.lista.razao(), 0, 'f', 3)
                       .arg(m.janela.razao(), 0, 'f', 3)
                       .arg(m.transacao.razao(), 0, 'f', 3);
        }
    Medicao::imprimeResumo(
        out,
        u"resumo, razão das medianas (metas: 1,5 para a lista e para a janela), carga %1:"_s.arg(
            Medicao::carga()),
        resumo);
    Medicao::imprimeRazaoFinal(out, maior);
    return 0;
}

// The delinquency report (every invoice of 2025 overdue and unpaid, with its late charges and debt)
// on 5,000 contracts with 600,000 invoices and on ten times that, on the embedded server and, when
// VZ_PG_TESTE names a throwaway PostgreSQL server, on PostgreSQL too. A scale of 100 or more uses the
// lean form of the data (the same contracts, times the scale, with only their instalments from
// 01/2025 on: one year's open invoices, 12 per contract).
//
// Per scale and server:
// - first page, data: the window's own path up to the report's first part (the server's clock, the
//   first ContratosPorParte contracts in report order and their rows with charges, the report loaded)
//   against a streaming baseline: one statement that reads the report in its order and stops after
//   the same number of contracts, the charges computed by the same C++ rules. Ratio of the medians.
// - first page on screen: from the click on "Visualizar" to the first paint of the preview's page,
//   through the real window and preview (the report of the previous click was freed when its
//   preview closed, so none of that is counted here).
// - last page on screen, in clicks of their own after those: from the click, through "Última
//   página" (every page laid out behind its progress window), to the paint of the last page; the
//   resident memory (VmRSS) then, against the goal of MetaResidenteMB at any scale.
// - resident memory before the click and after the preview closes; after must be back within 10 % of
//   before.
// - the whole year: the window's path read to the end against the year in one indexed statement with
//   plain sqlite3 (the program's page cache size) or a libpq prepared statement, every row read into
//   values, the charges computed after it by the same C++ rules (not at 100×). Neither side counts the
//   freeing of the previous round's rows.
// Usage: bench_inadimplencia [scale...] (default "1 10"). Last line: "ratio <largest ratio>".

#include "BaseBench.h"
#include "Conexao.h"
#include "Encargos.h"
#include "Fixtures.h"
#include "Formatacao.h"
#include "Geral.h"
#include "Inadimplencia.h"
#include "Medicao.h"
#include "PreviewRelatorio.h"
#include "Relatorio.h"
#include "ServidorLocal.h"
#include "uDM.h"
#include "ufrmImpInadimplencia.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int ContratosPorEscala = 5000;

// Everything due from 12/2024 on is open: the year 2025 is overdue a fortnight into 2026.
const QDateTime Agora(QDate(2026, 1, 15), QTime(10, 0));

Inadimplencia::TFiltro umAno() {
    Inadimplencia::TFiltro f;
    f.inicio = QDate(2025, 1, 1);
    f.fim = QDate(2025, 12, 31);
    return f;
}

// The lean form of the data from this scale on (BaseBench::programa: instalments from month 60).
constexpr int EscalaMagra = 100;
// Resident memory with the preview open on its last page, at any scale.
constexpr int MetaResidenteMB = 400;
constexpr int PrimeiroMesMagro = 60;

// What both sides end with: the report's rows, and their debt added up as a check.
struct TResultado {
    qint64 linhas = 0;
    Dinheiro divida;
};

// The rows fetched (up to idTipoCobranca) become the report's rows: the four charges and the debt in
// place of the charge type, the CPF written as the forms write it. The same work as the program's.
class TLinhasDiretas {
public:
    void inicia(QHash<qint64, Encargos::TTipoCobranca> tipos) {
        m_tipos = std::move(tipos);
        m_linhas.clear();
        m_cpfLido.reset();
        m_divida = Dinheiro();
    }
    void acrescenta(QVector<QVariant> &&l, const QDateTime &agora) {
        constexpr int Tipo = 20, Valor = 2, Vencimento = 3, CPF = 8;
        const auto t = l.at(Tipo).isNull() ? m_tipos.cend() : m_tipos.constFind(l.at(Tipo).toLongLong());
        const Dinheiro valor = Dinheiro::deReais(l.at(Valor).toDouble());
        const Encargos::TEncargos e = Encargos::calcula(valor, DadosSQL::data(l.at(Vencimento)), agora,
                                                        t == m_tipos.cend() ? Encargos::TTipoCobranca() : *t);
        l.resize(Tipo + 5);
        l[Tipo] = e.multa.emReais();
        l[Tipo + 1] = e.igpm.emReais();
        l[Tipo + 2] = e.juros.emReais();
        l[Tipo + 3] = e.despesas.emReais();
        const Dinheiro divida = valor + e.soma();
        l[Tipo + 4] = divida.emReais();
        m_divida += divida;
        if (!l.at(CPF).isNull()) {
            const QString cpf = l.at(CPF).toString();
            if (cpf != m_cpfLido) {
                m_cpfLido = cpf;
                m_cpf = Formatacao::formatarCPF(cpf);
            }
            l[CPF] = m_cpf;
        }
        m_linhas.append(std::move(l));
    }
    TResultado resultado() const { return {m_linhas.size(), m_divida}; }
    void libera() { m_linhas = {}; }

private:
    QHash<qint64, Encargos::TTipoCobranca> m_tipos;
    QVector<QVector<QVariant>> m_linhas;
    std::optional<QString> m_cpfLido;
    QVariant m_cpf;
    Dinheiro m_divida;
};

// The year in one statement, in report order, read through the same indexes as the program's parts.
const char *const SqlAno =
    "SELECT F.idFatura, F.cdReferencia, F.vlFatura, F.dtVencimento, F.cdParcela, C.dtCadastro, C.nmCliente, "
    "C.cdRG, C.cdCPF, C.idContrato, L.dsLogradouro, C.nnResidencia, C.dsObservacao, C.qtdParcelas, "
    "LO.cdLote, "
    "Q.cdQuadra, F.vlPago, F.dtPago, F.idUsuarioBaixa, U.nmLogin, C.idTipoCobranca "
    "FROM contrato C JOIN fatura F ON F.idContrato = C.idContrato "
    "JOIN logradouro L ON L.idLogradouro = C.idLogradouro JOIN lote LO ON LO.idLote = C.idLote "
    "JOIN quadra Q ON Q.idQuadra = LO.idQuadra "
    "LEFT JOIN dbCorporativo.vwUsuario U ON U.idUsuario = F.idUsuarioBaixa "
    "WHERE C.flCancelado = 0 AND F.dtPago IS NULL AND F.flDeletado = 0 AND F.dtVencimento >= ?1 "
    "AND F.dtVencimento < ?2 ORDER BY C.nmClienteBusca@C, C.nmCliente@C, C.cdCPF, C.idContrato, "
    "F.dtVencimento, "
    "F.idFatura";

// The first page's contracts: the report in its order, stopped after as many contracts as the
// program's first part reads (a LIMIT on the client index, then their invoices).
const QByteArray SqlPrimeira =
    QByteArray(
        "SELECT F.idFatura, F.cdReferencia, F.vlFatura, F.dtVencimento, F.cdParcela, C.dtCadastro, "
        "C.nmCliente, C.cdRG, C.cdCPF, C.idContrato, L.dsLogradouro, C.nnResidencia, C.dsObservacao, "
        "C.qtdParcelas, LO.cdLote, Q.cdQuadra, F.vlPago, F.dtPago, F.idUsuarioBaixa, U.nmLogin, "
        "C.idTipoCobranca "
        "FROM (SELECT * FROM contrato WHERE flCancelado = 0 ORDER BY nmClienteBusca@C, nmCliente@C, cdCPF, "
        "idContrato "
        "LIMIT ") +
    QByteArray::number(Inadimplencia::ContratosPorParte) +
    ") C JOIN fatura F ON F.idContrato = C.idContrato "
    "JOIN logradouro L ON L.idLogradouro = C.idLogradouro JOIN lote LO ON LO.idLote = C.idLote "
    "JOIN quadra Q ON Q.idQuadra = LO.idQuadra "
    "LEFT JOIN dbCorporativo.vwUsuario U ON U.idUsuario = F.idUsuarioBaixa "
    "WHERE F.dtPago IS NULL AND F.flDeletado = 0 AND F.dtVencimento >= ?1 AND F.dtVencimento < ?2 "
    "ORDER BY C.nmClienteBusca@C, C.nmCliente@C, C.cdCPF, C.idContrato, F.dtVencimento, F.idFatura";

// The report's order of names (as the program's): bytes, which PostgreSQL is told with COLLATE "C".
QByteArray paraServidor(QByteArray sql, bool postgresql) {
    return sql.replace("@C", postgresql ? " COLLATE \"C\"" : "");
}

const char *const SqlTipos =
    "SELECT idTipoCobranca, prMulta, prJuros, flUtilizarIGPM, prIGPM, "
    "vlDespesaAdministrativa, vlDespesaExtraJudicial, vlDespesaJudicial FROM TipoCobranca";

class IDireto {
public:
    virtual ~IDireto() = default;
    virtual TResultado ano(const QDateTime &agora) = 0;
    virtual TResultado primeiraPagina(const QDateTime &agora) = 0;
    virtual void libera() = 0;
};

// Plain sqlite3 on a connection of its own to the same files, with the program's page cache size.
class TDiretoSQLite : public IDireto {
public:
    explicit TDiretoSQLite(const QString &pasta) {
        sqlite3_open_v2(QFile::encodeName(pasta + u"/dbVarzelonte.db"_s).constData(), &m_db,
                        SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray anexa =
            "ATTACH DATABASE '" + QFile::encodeName(pasta + u"/dbCorporativo.db"_s) + "' AS dbCorporativo";
        sqlite3_exec(m_db, anexa.constData(), nullptr, nullptr, nullptr);
        const QByteArray cache = QByteArray::number(TServidorLocal::TamanhoCache);
        sqlite3_exec(m_db,
                     "PRAGMA main.cache_size = " + cache + "; PRAGMA dbCorporativo.cache_size = " + cache,
                     nullptr, nullptr, nullptr);
        m_ano = prepara(paraServidor(SqlAno, false));
        m_primeira = prepara(paraServidor(SqlPrimeira, false));
        m_tipos = prepara(SqlTipos);
    }
    ~TDiretoSQLite() override {
        sqlite3_finalize(m_ano);
        sqlite3_finalize(m_primeira);
        sqlite3_finalize(m_tipos);
        sqlite3_close(m_db);
    }

    TResultado ano(const QDateTime &agora) override { return le(m_ano, agora); }
    TResultado primeiraPagina(const QDateTime &agora) override { return le(m_primeira, agora); }
    void libera() override { m_saida.libera(); }

private:
    TResultado le(sqlite3_stmt *m_faturas, const QDateTime &agora) {
        QHash<qint64, Encargos::TTipoCobranca> tipos;
        sqlite3_reset(m_tipos);
        while (sqlite3_step(m_tipos) == SQLITE_ROW)
            tipos.insert(sqlite3_column_int64(m_tipos, 0),
                         Encargos::tipoArmazenado(valor(m_tipos, 1), valor(m_tipos, 2), valor(m_tipos, 3),
                                                  valor(m_tipos, 4), valor(m_tipos, 5), valor(m_tipos, 6),
                                                  valor(m_tipos, 7)));
        m_saida.inicia(std::move(tipos));
        sqlite3_reset(m_faturas);
        const QVariantHash p = Inadimplencia::parametros(umAno(), agora);
        int i = 0;
        for (const char *nome : {"inicio", "fim"}) {
            const QByteArray d = p.value(QString::fromLatin1(nome)).toDate().toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(m_faturas, ++i, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        }
        const int n = sqlite3_column_count(m_faturas);
        while (sqlite3_step(m_faturas) == SQLITE_ROW) {
            QVector<QVariant> l(n);
            for (int c = 0; c < n; ++c)
                l[c] = valor(m_faturas, c);
            m_saida.acrescenta(std::move(l), agora);
        }
        return m_saida.resultado();
    }

    sqlite3_stmt *prepara(const QByteArray &sql) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(m_db));
        return st;
    }
    static QVariant valor(sqlite3_stmt *st, int c) {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(st, c));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st, c);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                     sqlite3_column_bytes(st, c));
        default:
            return VarNull();
        }
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_ano = nullptr;
    sqlite3_stmt *m_primeira = nullptr;
    sqlite3_stmt *m_tipos = nullptr;
    TLinhasDiretas m_saida;
};

// libpq prepared statements, results in text as libpq gives them by default.
class TDiretoPG : public IDireto {
public:
    explicit TDiretoPG(const QString &servidor) : m_pg(servidor) {
        m_pg.prepara("ano", paraServidor(SqlAno, true).replace("?1", "$1").replace("?2", "$2").constData());
        m_pg.prepara("primeira",
                     paraServidor(SqlPrimeira, true).replace("?1", "$1").replace("?2", "$2").constData());
        m_pg.prepara("tipos", SqlTipos);
    }

    TResultado ano(const QDateTime &agora) override { return le("ano", agora); }
    TResultado primeiraPagina(const QDateTime &agora) override { return le("primeira", agora); }
    void libera() override { m_saida.libera(); }

private:
    TResultado le(const char *consulta, const QDateTime &agora) {
        QHash<qint64, Encargos::TTipoCobranca> tipos;
        {
            const BaseBench::TPG::Resultado r = m_pg.roda("tipos", 0, nullptr);
            for (int l = 0, n = PQntuples(r.get()); l < n; ++l)
                tipos.insert(strtoll(PQgetvalue(r.get(), l, 0), nullptr, 10),
                             Encargos::tipoArmazenado(numero(r.get(), l, 1), numero(r.get(), l, 2),
                                                      inteiro(r.get(), l, 3), numero(r.get(), l, 4),
                                                      numero(r.get(), l, 5), numero(r.get(), l, 6),
                                                      numero(r.get(), l, 7)));
        }
        m_saida.inicia(std::move(tipos));
        const QVariantHash p = Inadimplencia::parametros(umAno(), agora);
        const QByteArray inicio = p.value(u"inicio"_s).toDate().toString(Qt::ISODate).toUtf8();
        const QByteArray fim = p.value(u"fim"_s).toDate().toString(Qt::ISODate).toUtf8();
        const char *valores[] = {inicio.constData(), fim.constData()};
        const BaseBench::TPG::Resultado r = m_pg.roda(consulta, 2, valores);
        const PGresult *res = r.get();
        // The kind of each column: i integer, n numeric, t text.
        static const char Tipos[] = "itntttttttittttinttti";
        const int n = PQnfields(res);
        for (int l = 0, linhas = PQntuples(res); l < linhas; ++l) {
            QVector<QVariant> v(n);
            for (int c = 0; c < n; ++c)
                v[c] = Tipos[c] == 'i'   ? inteiro(res, l, c)
                       : Tipos[c] == 'n' ? numero(res, l, c)
                                         : texto(res, l, c);
            m_saida.acrescenta(std::move(v), agora);
        }
        return m_saida.resultado();
    }

    static QVariant inteiro(const PGresult *r, int l, int c) {
        return PQgetisnull(r, l, c) ? VarNull() : QVariant(qint64(strtoll(PQgetvalue(r, l, c), nullptr, 10)));
    }
    static QVariant numero(const PGresult *r, int l, int c) {
        return PQgetisnull(r, l, c) ? VarNull() : QVariant(strtod(PQgetvalue(r, l, c), nullptr));
    }
    static QVariant texto(const PGresult *r, int l, int c) {
        return PQgetisnull(r, l, c) ? VarNull()
                                    : QVariant(QString::fromUtf8(PQgetvalue(r, l, c), PQgetlength(r, l, c)));
    }
    BaseBench::TPG m_pg;
    TLinhasDiretas m_saida;
};

// Watches the preview the window opens: when its page view is first painted; then, unless
// `soPrimeira`, goes to the last page as the user does ("Última página", which lays out every page
// behind a progress window) and notes when that page is on screen, the pages and the resident memory
// then; then closes it.
class TCronometroPreview : public QObject {
public:
    QElapsedTimer relogio;
    double primeiraPagina = -1, ultimaPagina = -1, residenteAberto = -1;
    int paginas = 0;
    QString rotulo; // the page label with the last page shown
    bool soPrimeira = false;

    void zera() {
        primeiraPagina = ultimaPagina = residenteAberto = -1;
        paginas = 0;
        rotulo.clear();
        m_preview = nullptr;
        relogio.start();
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Show && !m_preview) {
            if (auto *p = qobject_cast<TPreviewRelatorio *>(o))
                m_preview = p;
        } else if (e->type() == QEvent::Paint && m_preview && primeiraPagina < 0 &&
                   o == m_preview->visualizador()->viewport()) {
            primeiraPagina = double(relogio.nsecsElapsed()) / 1e6;
            QTimer::singleShot(0, m_preview, [this] { soPrimeira ? fecha() : vaiAoFim(); });
        }
        return false;
    }

private:
    void vaiAoFim() {
        m_preview->findChild<QAction *>(u"actUltima"_s)->trigger();
        m_preview->visualizador()->viewport()->repaint();
        ultimaPagina = double(relogio.nsecsElapsed()) / 1e6;
        if (m_preview->paginaAtual() != m_preview->documento().total() || !m_preview->documento().completo())
            qFatal("a visualização não chegou à última página");
        fecha();
    }
    void fecha() {
        paginas = m_preview->documento().total();
        residenteAberto = residenteMB();
        rotulo = m_preview->findChild<QLabel *>(u"lblPagina"_s)->text().trimmed();
        m_preview->reject();
    }
    TPreviewRelatorio *m_preview = nullptr;
};

struct TMedidas {
    Medicao::TComparacao primeira, ano;
    Medicao::TAmostras naTela, ultima, residente;
    int paginas = 0;
    qint64 linhasAno = 0;
    double residenteAntes = 0, residenteDepois = 0;
    QString rotulo;
    bool magra = false;
};

TMedidas mede(int escala, bool postgresql, QTextStream &out) {
    const int contratos = ContratosPorEscala * escala;
    TMedidas m;
    m.magra = escala >= EscalaMagra;
    const std::unique_ptr<TAmbienteTeste> ambiente = BaseBench::ambiente(postgresql);
    TAmbienteTeste &amb = *ambiente;
    QElapsedTimer t;
    t.start();
    BaseBench::cria(amb, contratos, 0, m.magra ? PrimeiroMesMagro : 0);
    const qint64 faturas =
        qint64(contratos) * (m.magra ? BaseBench::MesesMagros : BaseBench::FaturasPorContrato);
    out << (postgresql ? "PostgreSQL" : "embutido") << ", escala " << escala << "x"
        << (m.magra ? " (magra)" : "") << ": " << contratos << " contratos, " << faturas
        << " faturas, criada em " << t.elapsed() << " ms" << Qt::endl;

    TGeral &g = amb.criaGeral();
    g.DataBase = u"dbVarzelonte"_s;
    QString erro;
    if (!g.ConectaBD(erro))
        qFatal("%s", qPrintable(erro));
    amb.dm().Servidor().fixaRelogio(Agora);
    amb.fakes.relogio->atual = Agora;
    g.dtServidor = Agora;

    TfrmImpInadimplencia janela;
    janela.FormShow();
    janela.dtIni->setText(u"01/01/2025"_s);
    janela.dtFin->setText(u"31/12/2025"_s);
    std::unique_ptr<IDireto> direto;
    if (postgresql)
        direto = std::make_unique<TDiretoPG>(amb.pasta());
    else
        direto = std::make_unique<TDiretoSQLite>(amb.pasta());

    // The rows of the first ContratosPorParte contracts: the window's first part against the
    // streaming statement; what either holds from the round before is freed outside the timing.
    TResultado programa, diretos;
    auto primeiraPrograma = [&] {
        TRelatorio rel;
        const double ms = Medicao::cronometra([&] {
            if (!janela.Prepara(rel))
                qFatal("relatório recusado");
        });
        programa = {janela.Dados.quantidade(), Dinheiro()};
        const int c = janela.Dados.coluna(u"vlDivida"_s);
        for (const QVector<QVariant> &l : janela.Dados.linhas())
            programa.divida += Dinheiro::deReais(l.at(c).toDouble());
        janela.Dados = TDadosRelatorio();
        return ms;
    };
    auto primeiraDireta = [&] {
        const double ms = Medicao::cronometra([&] { diretos = direto->primeiraPagina(Agora); });
        direto->libera();
        return ms;
    };
    m.primeira = Medicao::comparaTempos(15, primeiraPrograma, primeiraDireta);
    if (programa.linhas != diretos.linhas || programa.divida.emCentavos() != diretos.divida.emCentavos() ||
        programa.linhas == 0)
        qFatal("primeira página: %lld linhas (%s) contra %lld (%s)", programa.linhas,
               qPrintable(programa.divida.formatado()), diretos.linhas,
               qPrintable(diretos.divida.formatado()));

    // The user's path: "Visualizar" until the first page is on screen (the first click warms the caches
    // and the fonts), as the report is opened; then, in clicks of their own, "Última página" until the
    // last page is, which reads the whole year; the resident memory before the click, with the last page
    // shown and after the preview has closed.
    TCronometroPreview cronometro;
    qApp->installEventFilter(&cronometro);
    const int primeiras = escala > 1 ? 5 : 7;
    for (int r = 0; r <= primeiras; ++r) {
        cronometro.soPrimeira = true;
        cronometro.zera();
        janela.btnVisualizar->click();
        if (cronometro.primeiraPagina < 0)
            qFatal("a visualização fechou sem mostrar o relatório");
        if (r > 0)
            m.naTela.adiciona(cronometro.primeiraPagina);
    }
    const int ultimas = escala >= EscalaMagra ? 2 : 3;
    for (int r = 0; r < ultimas; ++r) {
        const double antes = residenteMB();
        cronometro.soPrimeira = false;
        cronometro.zera();
        janela.btnVisualizar->click();
        if (cronometro.ultimaPagina < 0)
            qFatal("a visualização fechou sem mostrar a última página");
        m.ultima.adiciona(cronometro.ultimaPagina);
        m.residente.adiciona(cronometro.residenteAberto);
        m.paginas = cronometro.paginas;
        m.rotulo = cronometro.rotulo;
        if (r == ultimas - 1) {
            m.residenteAntes = antes;
            m.residenteDepois = residenteMB();
        }
    }
    qApp->removeEventFilter(&cronometro);

    const QString servidor = postgresql ? u"PostgreSQL"_s : u"embutido"_s;
    Medicao::imprime(out,
                     u"  primeira página, dados (%1 linhas de %2 contratos), %3 %4x"_s.arg(programa.linhas)
                         .arg(Inadimplencia::ContratosPorParte)
                         .arg(servidor)
                         .arg(escala),
                     m.primeira);
    out << "  primeira página na tela, do clique à pintura: " << m.naTela.texto() << " (razão ao direto "
        << QString::number(m.naTela.mediana() / m.primeira.direto.mediana(), 'f', 3) << ")" << Qt::endl;
    out << "  última página na tela (" << m.paginas << " páginas, \"" << m.rotulo
        << "\"), do clique à pintura: " << m.ultima.texto() << Qt::endl;
    out << "  memória residente com a última página na tela: min "
        << QString::number(m.residente.minimo(), 'f', 0) << " / mediana "
        << QString::number(m.residente.mediana(), 'f', 0) << " / max "
        << QString::number(m.residente.maximo(), 'f', 0) << " MB (meta: abaixo de " << MetaResidenteMB
        << " MB)" << Qt::endl;
    out << "  memória residente: antes " << QString::number(m.residenteAntes, 'f', 0)
        << " MB, depois de fechá-la " << QString::number(m.residenteDepois, 'f', 0) << " MB (depois/antes "
        << QString::number(m.residenteDepois / m.residenteAntes, 'f', 3) << ")" << Qt::endl;

    if (!m.magra) {
        // The whole year, read to the end.
        const int rodadas = escala > 1 ? 3 : 7;
        TRelatorio rel;
        m.ano = Medicao::comparaTempos(
            rodadas,
            [&] {
                const double ms = Medicao::cronometra([&] {
                    if (!janela.Prepara(rel))
                        qFatal("relatório recusado");
                    janela.Dados.completa();
                });
                programa = {janela.Dados.quantidade(), Dinheiro()};
                const int c = janela.Dados.coluna(u"vlDivida"_s);
                for (const QVector<QVariant> &l : janela.Dados.linhas())
                    programa.divida += Dinheiro::deReais(l.at(c).toDouble());
                rel.setDataset(u"ListaBaixas"_s, TDadosRelatorio());
                janela.Dados = TDadosRelatorio();
                return ms;
            },
            [&] {
                const double ms = Medicao::cronometra([&] { diretos = direto->ano(Agora); });
                direto->libera();
                return ms;
            });
        if (programa.linhas != diretos.linhas ||
            programa.divida.emCentavos() != diretos.divida.emCentavos() || programa.linhas == 0)
            qFatal("inadimplência: %lld linhas (%s) contra %lld (%s)", programa.linhas,
                   qPrintable(programa.divida.formatado()), diretos.linhas,
                   qPrintable(diretos.divida.formatado()));
        m.linhasAno = programa.linhas;
        Medicao::imprime(out,
                         u"  consulta e encargos de um ano (%1 linhas), %2 %3x"_s.arg(programa.linhas)
                             .arg(servidor)
                             .arg(escala),
                         m.ano);
    }
    return m;
}

} // namespace

int main(int argc, char *argv[]) {
    BaseBench::TProcesso processo(argc, argv);
    QTextStream &out = processo.out;
    const QList<bool> servidores = BaseBench::servidores(out);
    double maior = 0;
    QStringList resumo;
    for (int e : BaseBench::escalas(argc, argv)) {
        for (bool postgresql : servidores) {
            const TMedidas m = mede(e, postgresql, out);
            maior = std::max(maior, m.primeira.razao());
            QString linha = u"%1 %2x%3: primeira página, dados %4 ms contra %5 ms (razão %6), na tela %7 ms; "
                            "última página na tela %8 ms (%9 páginas), memória com ela %10 MB (meta %11); "
                            "memória antes %12 MB, depois %13 MB (depois/antes %14)"_s
                                .arg(BaseBench::nomeNoResumo(postgresql))
                                .arg(e)
                                .arg(m.magra ? u" magra"_s : QString())
                                .arg(m.primeira.programa.mediana(), 0, 'f', 1)
                                .arg(m.primeira.direto.mediana(), 0, 'f', 1)
                                .arg(m.primeira.razao(), 0, 'f', 3)
                                .arg(m.naTela.mediana(), 0, 'f', 0)
                                .arg(m.ultima.mediana(), 0, 'f', 0)
                                .arg(m.paginas)
                                .arg(m.residente.mediana(), 0, 'f', 0)
                                .arg(MetaResidenteMB)
                                .arg(m.residenteAntes, 0, 'f', 0)
                                .arg(m.residenteDepois, 0, 'f', 0)
                                .arg(m.residenteDepois / m.residenteAntes, 0, 'f', 3);
            if (!m.magra) {
                maior = std::max(maior, m.ano.razao());
                linha += u"; ano %1 ms contra %2 ms (razão %3)"_s.arg(m.ano.programa.mediana(), 0, 'f', 1)
                             .arg(m.ano.direto.mediana(), 0, 'f', 1)
                             .arg(m.ano.razao(), 0, 'f', 3);
            }
            resumo << linha;
        }
    }
    Medicao::imprimeResumo(out,
                           u"resumo (medianas; metas: primeira página 1,5x o direto que para após a primeira "
                           "parte, em qualquer escala; memória com a última página na tela abaixo de 400 MB; "
                           "memória depois/antes até 1,10; ano 1,5x):"_s,
                           resumo);
    Medicao::imprimeRazaoFinal(out, maior);
    return 0;
}

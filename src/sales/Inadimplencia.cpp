#include "Inadimplencia.h"

#include "Conexao.h"
#include "DialetoSQL.h"
#include "Encargos.h"
#include "Formatacao.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace Inadimplencia {

namespace {

// The report's order of contracts, the one place that states it: by the name as a reader orders it
// (DialetoSQL::ordemNome: the normalised name, then the name itself), then CPF and key. The ORDER BY
// of a part and the comparison that continues after the last contract read name the same columns, so
// ixContratoCliente serves both.
QString ordemContratos(bool postgresql, const QString &prefixo = QString()) {
    return DialetoSQL::ordemNome(postgresql, prefixo + u"nmCliente"_s, prefixo + u"nmClienteBusca"_s) +
           u", %1cdCPF, %1idContrato"_s.arg(prefixo);
}

// The contracts after the position :posBusca, :posNome, :posCPF, :posContrato in ordemContratos. A
// contract's CPF may be Null, which the embedded server sorts before every text and PostgreSQL after;
// the leading `nmClienteBusca >= :posBusca` is where the index is entered.
QString depoisDe(bool postgresql, bool cpfNulo) {
    QString resto;
    if (postgresql)
        resto =
            cpfNulo
                ? u"cdCPF IS NULL AND idContrato > :posContrato"_s
                : u"cdCPF > :posCPF OR cdCPF IS NULL OR (cdCPF = :posCPF AND idContrato > :posContrato)"_s;
    else
        resto = cpfNulo ? u"cdCPF IS NOT NULL OR idContrato > :posContrato"_s
                        : u"cdCPF > :posCPF OR (cdCPF = :posCPF AND idContrato > :posContrato)"_s;
    // The names compare as the index orders them (bytes).
    const QString c = postgresql ? u" COLLATE \"C\""_s : QString();
    const QString busca = u"nmClienteBusca"_s + c, nome = u"nmCliente"_s + c;
    return u" AND %1 >= :posBusca AND (%1 > :posBusca OR (%1 = :posBusca AND (%2 > :posNome OR "
           "(%2 = :posNome AND (%3)))))"_s.arg(busca, nome, resto);
}

} // namespace

QString sqlContratos(const TFiltro &f, bool postgresql, const std::optional<TPosicao> &depois) {
    // The part's contracts with their street, lot and block, each looked up by key: joined, PostgreSQL's
    // planner read every lot of the portfolio into a hash for each part of 200 contracts.
    return u"SELECT C.dtCadastro, C.nmCliente, C.cdRG, C.cdCPF, C.idContrato, "
           "(SELECT L.dsLogradouro FROM logradouro L WHERE L.idLogradouro = C.idLogradouro) AS dsLogradouro, "
           "C.nnResidencia, C.dsObservacao, C.qtdParcelas, "
           "(SELECT LO.cdLote FROM lote LO WHERE LO.idLote = C.idLote) AS cdLote, "
           "(SELECT Q.cdQuadra FROM lote LO JOIN quadra Q ON Q.idQuadra = LO.idQuadra "
           "WHERE LO.idLote = C.idLote) AS cdQuadra, "
           "C.idTipoCobranca, C.nmClienteBusca "
           "FROM contrato C WHERE C.flCancelado = 0%1%2 "
           "ORDER BY %3 LIMIT %4"_s.arg(f.idContrato ? u" AND C.idContrato = :idContrato"_s : QString(),
                                        depois ? depoisDe(postgresql, depois->cdCPF.isNull()) : QString(),
                                        ordemContratos(postgresql, u"C."_s),
                                        QString::number(ContratosPorParte));
}

QVariantHash parametrosPosicao(const std::optional<TPosicao> &depois) {
    if (!depois)
        return {};
    QVariantHash p{{u"posBusca"_s, depois->nmClienteBusca},
                   {u"posNome"_s, depois->nmCliente},
                   {u"posContrato"_s, depois->idContrato}};
    if (!depois->cdCPF.isNull())
        p.insert(u"posCPF"_s, depois->cdCPF);
    return p;
}

QString sql(bool postgresql) {
    // Each contract's open invoices by due date come from ixFaturaAbertaContrato. The settling user's
    // login is added after the fetch: a join per row costs more than the rows themselves on PostgreSQL.
    return u"SELECT F.idFatura, F.cdReferencia, F.vlFatura, F.dtVencimento, F.cdParcela, F.vlPago, F.dtPago, "
           "F.idUsuarioBaixa, F.idContrato FROM fatura F "
           "WHERE %1 AND F.dtPago IS NULL AND F.flDeletado = 0 "
           "AND F.dtVencimento >= :inicio AND F.dtVencimento < :fim "
           // By key: the part puts its contracts back in report order (no sort on the names here).
           "ORDER BY F.idContrato, F.dtVencimento, F.idFatura"_s.arg(
               DialetoSQL::entreInteirosJson(postgresql, u"F.idContrato"_s, u"contratos"_s));
}

QVariantHash parametros(const TFiltro &f, const QDateTime &agora) {
    const QDate hoje = agora.date();
    const QDate primeiroEmDia = agora > QDateTime(hoje, QTime(0, 0)) ? hoje.addDays(1) : hoje;
    QVariantHash p{{u"inicio"_s, f.inicio}, {u"fim"_s, std::min(f.fim.addDays(1), primeiroEmDia)}};
    if (f.idContrato)
        p.insert(u"idContrato"_s, *f.idContrato);
    return p;
}

namespace {

using TAbre = std::function<void(TConsulta &)>;

// Every charge type by key.
QHash<qint64, Encargos::TTipoCobranca> tiposCobranca(TConexaoBD *conexao, const TAbre &abre) {
    TConsulta q(conexao,
                u"SELECT idTipoCobranca, prMulta, prJuros, flUtilizarIGPM, prIGPM, "
                "vlDespesaAdministrativa, vlDespesaExtraJudicial, vlDespesaJudicial FROM TipoCobranca"_s);
    abre(q);
    QHash<qint64, Encargos::TTipoCobranca> tipos;
    for (const QVector<QVariant> &l : q.Linhas())
        tipos.insert(l.at(0).toLongLong(),
                     Encargos::tipoArmazenado(l.at(1), l.at(2), l.at(3), l.at(4), l.at(5), l.at(6), l.at(7)));
    return tipos;
}

// The corporate users' logins by key.
QHash<qint64, QVariant> logins(TConexaoBD *conexao, const TAbre &abre) {
    TConsulta q(conexao, u"SELECT idUsuario, nmLogin FROM dbCorporativo.vwUsuario"_s);
    abre(q);
    QHash<qint64, QVariant> r;
    for (const QVector<QVariant> &l : q.Linhas())
        r.insert(l.at(0).toLongLong(), l.at(1));
    return r;
}

// The report's fields, in their order.
const QStringList &campos() {
    static const QStringList c{
        u"idFatura"_s,      u"cdReferencia"_s, u"vlFatura"_s,     u"dtVencimento"_s,   u"cdParcela"_s,
        u"dtCadastro"_s,    u"nmCliente"_s,    u"cdRG"_s,         u"cdCPF"_s,          u"idContrato"_s,
        u"dsLogradouro"_s,  u"nnResidencia"_s, u"dsObservacao"_s, u"qtdParcelas"_s,    u"cdLote"_s,
        u"cdQuadra"_s,      u"vlPago"_s,       u"dtPago"_s,       u"idUsuarioBaixa"_s, u"nmLogin"_s,
        u"vlMultaAtraso"_s, u"vlIGPM"_s,       u"vlJuros"_s,      u"vlDespesas"_s,     u"vlDivida"_s};
    return c;
}

// Where the fields of a contract go in the report's rows (dtCadastro to cdQuadra, the contract query's
// first fields), and those of an invoice.
constexpr int PrimeiroDoContrato = 5, CamposDoContrato = 11;
enum ColunaFatura {
    fFatura,
    fReferencia,
    fValor,
    fVencimento,
    fParcela,
    fPago,
    fDtPago,
    fUsuario,
    fContrato
};
enum ColunaRelatorio {
    rPago = 16,
    rDtPago,
    rUsuario,
    rLogin,
    rMulta,
    rIGPM,
    rJuros,
    rDespesas,
    rDivida,
    rTotal
};

// The rows of the report, a part of the contracts at a time, each part two statements (no cursor
// stays open between them). A year of a large portfolio stays open in the preview: a contract's
// fields are held once and shared by its rows, and the few texts that repeat from row to row
// (reference, instalment, due date) once each.
class TLeitura : public IFonteRelatorio {
public:
    TLeitura(TConexaoBD *conexao, const TFiltro &f, const QDateTime &agora, TAbre abre)
        : m_conexao(conexao), m_filtro(f), m_agora(agora), m_abre(std::move(abre)),
          m_tipos(tiposCobranca(conexao, m_abre)), m_logins(logins(conexao, m_abre)), m_contratos(conexao),
          m_qry(conexao) {
        const QVariantHash p = parametros(f, agora);
        m_qry.setSQL(sql(conexao->postgresql()));
        m_qry.setParam(u"inicio"_s, p.value(u"inicio"_s));
        m_qry.setParam(u"fim"_s, p.value(u"fim"_s));
    }

    bool proxima(QVector<QVariant> &saida) override {
        if (m_partes == 1)
            contaContratos();
        ++m_partes;
        struct TContrato {
            QVector<QVariant> campos; // dtCadastro to cdQuadra, the CPF as the forms write it
            const Encargos::TTipoCobranca *tipo;
        };
        std::vector<TContrato> parte;
        QHash<qint64, size_t> lugar;
        QStringList chaves;
        {
            m_contratos.setSQL(sqlContratos(m_filtro, m_conexao->postgresql(), m_posicao));
            if (m_filtro.idContrato)
                m_contratos.setParam(u"idContrato"_s, *m_filtro.idContrato);
            const QVariantHash pos = parametrosPosicao(m_posicao);
            for (auto it = pos.begin(); it != pos.end(); ++it)
                m_contratos.setParam(it.key(), it.value());
            m_abre(m_contratos);
            const QVector<QVector<QVariant>> &linhas = m_contratos.Linhas();
            parte.reserve(size_t(linhas.size()));
            for (const QVector<QVariant> &c : linhas) {
                const qint64 id = c.at(4).toLongLong();
                TContrato t;
                t.campos = c.mid(0, CamposDoContrato);
                QVariant &cpf = t.campos[8 - PrimeiroDoContrato]; // the report's cdCPF
                if (!cpf.isNull())
                    cpf = Formatacao::formatarCPF(cpf.toString());
                const QVariant &tipo = c.at(11);
                const auto it = tipo.isNull() ? m_tipos.cend() : m_tipos.constFind(tipo.toLongLong());
                t.tipo = it == m_tipos.cend() ? &m_semTipo : &it.value();
                lugar.insert(id, parte.size());
                chaves << QString::number(id);
                parte.push_back(std::move(t));
            }
            m_fim = linhas.size() < ContratosPorParte;
            if (!linhas.isEmpty()) {
                const QVector<QVariant> &u = linhas.last();
                m_posicao = TPosicao{u.at(12).toString(), u.at(1).toString(), u.at(3), u.at(4).toLongLong()};
            }
            m_contratos.Close();
        }
        m_lidos += qint64(parte.size());
        if (parte.empty())
            return false;
        m_qry.setParam(u"contratos"_s, u"["_s + chaves.join(u',') + u"]"_s);
        m_abre(m_qry);
        // Each contract's rows go to the part's place of its contract (report order, so a client's
        // contracts stay together and each contract's totals are whole), written where they end up:
        // the part is one block, allocated once (growing blocks cost a fresh process more than the
        // rows themselves).
        const QVector<QVector<QVariant>> &faturas = m_qry.Linhas();
        std::vector<size_t> doContrato;
        doContrato.reserve(size_t(faturas.size()));
        std::vector<qsizetype> proximaLinha(parte.size() + 1, 0);
        for (const QVector<QVariant> &f : faturas) {
            doContrato.push_back(lugar.value(f.at(fContrato).toLongLong()));
            ++proximaLinha[doContrato.back() + 1];
        }
        const qsizetype base = saida.size();
        for (size_t c = 0; c < parte.size(); ++c)
            proximaLinha[c + 1] += proximaLinha[c];
        saida.resize(base + faturas.size() * rTotal);
        for (qsizetype i = 0; i < faturas.size(); ++i) {
            const size_t c = doContrato[size_t(i)];
            escreveLinha(saida.data() + base + proximaLinha[c]++ * rTotal, faturas.at(i), parte[c].campos,
                         *parte[c].tipo);
        }
        m_qry.Close();
        return !m_fim;
    }

    double lido() const override {
        if (m_fim)
            return 1.0;
        return m_total > 0 ? std::min(1.0, double(m_lidos) / double(m_total)) : 0.0;
    }

private:
    // The contracts of the report in all, for the share read: counted once the first part is on its
    // way to the screen, so the first page does not wait for a count of the whole portfolio.
    void contaContratos() {
        TConsulta q(m_conexao, u"SELECT COUNT(*) FROM contrato WHERE flCancelado = 0%1"_s.arg(
                                   m_filtro.idContrato ? u" AND idContrato = :idContrato"_s : QString()));
        if (m_filtro.idContrato)
            q.setParam(u"idContrato"_s, *m_filtro.idContrato);
        m_abre(q);
        m_total = q.RecordCount() ? q.valor(0, 0).toLongLong() : 0;
    }

    // A text that repeats from row to row, held once.
    QVariant unico(const QVariant &v) {
        if (v.typeId() != QMetaType::QString)
            return v;
        const QString t = v.toString();
        auto it = m_textos.constFind(t);
        if (it == m_textos.cend())
            it = m_textos.insert(t, v);
        return it.value();
    }

    // Writes at `l` the report row of an invoice: its fields, the contract's, the settling user's
    // login, the charges at `agora` and the debt.
    void escreveLinha(QVariant *l, const QVector<QVariant> &f, const QVector<QVariant> &contrato,
                      const Encargos::TTipoCobranca &tipo) {
        l[0] = f.at(fFatura);
        l[1] = unico(f.at(fReferencia));
        l[2] = f.at(fValor);
        l[3] = unico(f.at(fVencimento));
        l[4] = unico(f.at(fParcela));
        for (int i = 0; i < CamposDoContrato; ++i)
            l[PrimeiroDoContrato + i] = contrato.at(i);
        l[rPago] = f.at(fPago);
        l[rDtPago] = f.at(fDtPago);
        const QVariant &usuario = f.at(fUsuario);
        l[rUsuario] = usuario;
        l[rLogin] = usuario.isNull() ? VarNull() : m_logins.value(usuario.toLongLong(), VarNull());
        const Dinheiro valor = Dinheiro::deReais(f.at(fValor).toDouble());
        const QDate vencimento = DadosSQL::data(f.at(fVencimento));
        const Encargos::TEncargos e = vencimento.isValid()
                                          ? Encargos::calcula(valor, vencimento, m_agora, tipo)
                                          : Encargos::TEncargos();
        l[rMulta] = e.multa.emReais();
        l[rIGPM] = e.igpm.emReais();
        l[rJuros] = e.juros.emReais();
        l[rDespesas] = e.despesas.emReais();
        l[rDivida] = (valor + e.soma()).emReais();
    }

    TConexaoBD *const m_conexao;
    const TFiltro m_filtro;
    const QDateTime m_agora;
    const TAbre m_abre;
    const QHash<qint64, Encargos::TTipoCobranca> m_tipos;
    const QHash<qint64, QVariant> m_logins; // the corporate users' logins by key
    const Encargos::TTipoCobranca m_semTipo;
    TConsulta m_contratos, m_qry;
    std::optional<TPosicao> m_posicao; // the last contract read
    int m_partes = 0;
    bool m_fim = false;
    qint64 m_lidos = 0, m_total = 0;
    QHash<QString, QVariant> m_textos;
};

} // namespace

TDadosRelatorio dados(TConexaoBD *conexao, const TFiltro &f, const QDateTime &agora,
                      const std::function<void(TConsulta &)> &abre) {
    return TDadosRelatorio(campos(), std::make_shared<TLeitura>(conexao, f, agora, abre));
}

} // namespace Inadimplencia

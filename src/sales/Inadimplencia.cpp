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

QString sqlContratos(const TFiltro &f, bool postgresql) {
    // ixContratoCliente holds this order.
    return u"SELECT idContrato FROM contrato WHERE flCancelado = 0%1 ORDER BY %2, cdCPF, idContrato"_s.arg(
        f.idContrato ? u" AND idContrato = :idContrato"_s : QString(),
        DialetoSQL::ordemNome(postgresql, u"nmCliente"_s, u"nmClienteBusca"_s));
}

QString sql(bool postgresql) {
    // Each contract's open invoices by due date come from ixFaturaAbertaContrato. The settling user's
    // login is added after the fetch: a join per row costs more than the rows themselves on PostgreSQL.
    // The part's contracts are read with their street, lot and block first, once each (OFFSET 0 keeps
    // PostgreSQL's reused plan from looking the lot up again for every invoice).
    return u"SELECT F.idFatura, F.cdReferencia, F.vlFatura, F.dtVencimento, F.cdParcela, C.dtCadastro, "
           "C.nmCliente, C.cdRG, C.cdCPF, C.idContrato, C.dsLogradouro, C.nnResidencia, C.dsObservacao, "
           "C.qtdParcelas, C.cdLote, C.cdQuadra, F.vlPago, F.dtPago, F.idUsuarioBaixa, C.idTipoCobranca "
           "FROM (SELECT C.idContrato, C.dtCadastro, C.nmCliente, C.cdRG, C.cdCPF, L.dsLogradouro, "
           "C.nnResidencia, C.dsObservacao, C.qtdParcelas, LO.cdLote, Q.cdQuadra, C.idTipoCobranca "
           "FROM contrato C "
           "JOIN logradouro L ON L.idLogradouro = C.idLogradouro "
           "JOIN lote LO ON LO.idLote = C.idLote "
           "JOIN quadra Q ON Q.idQuadra = LO.idQuadra "
           "WHERE %1 AND C.flCancelado = 0%2) C "
           "JOIN fatura F ON F.idContrato = C.idContrato "
           "WHERE F.dtPago IS NULL AND F.flDeletado = 0 "
           "AND F.dtVencimento >= :inicio AND F.dtVencimento < :fim "
           // By key: the part puts its contracts back in report order (no sort on the names here).
           "ORDER BY C.idContrato, F.dtVencimento, F.idFatura"_s.arg(
               DialetoSQL::entreInteirosJson(postgresql, u"C.idContrato"_s, u"contratos"_s),
               postgresql ? u" OFFSET 0"_s : QString());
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

// The rows of the report, a part of the contracts at a time, each part one statement (no cursor
// stays open between them).
class TLeitura : public IFonteRelatorio {
public:
    TLeitura(TConexaoBD *conexao, const TFiltro &f, const QDateTime &agora, TAbre abre)
        : m_agora(agora), m_abre(std::move(abre)), m_tipos(tiposCobranca(conexao, m_abre)),
          m_logins(logins(conexao, m_abre)), m_qry(conexao) {
        const QVariantHash p = parametros(f, agora);
        TConsulta contratos(conexao, sqlContratos(f, conexao->postgresql()));
        if (f.idContrato)
            contratos.setParam(u"idContrato"_s, *f.idContrato);
        m_abre(contratos);
        m_contratos.reserve(size_t(contratos.RecordCount()));
        for (const QVector<QVariant> &l : contratos.Linhas())
            m_contratos.push_back(l.at(0).toLongLong());
        m_qry.setSQL(sql(conexao->postgresql()));
        m_qry.setParam(u"inicio"_s, p.value(u"inicio"_s));
        m_qry.setParam(u"fim"_s, p.value(u"fim"_s));
    }

    // The fields of the report's rows (known once a part is read).
    const QStringList &campos() const { return m_campos; }

    bool proxima(QVector<QVector<QVariant>> &saida) override {
        const size_t ate = std::min(m_lidos + ContratosPorParte, m_contratos.size());
        QStringList chaves;
        for (size_t i = m_lidos; i < ate; ++i)
            chaves << QString::number(m_contratos[i]);
        m_qry.setParam(u"contratos"_s, u"["_s + chaves.join(u',') + u"]"_s);
        m_abre(m_qry);
        if (m_campos.isEmpty()) {
            m_cValor = m_qry.indiceCampo(u"vlFatura"_s);
            m_cVencimento = m_qry.indiceCampo(u"dtVencimento"_s);
            m_cCPF = m_qry.indiceCampo(u"cdCPF"_s);
            m_cContrato = m_qry.indiceCampo(u"idContrato"_s);
            m_cUsuario = m_qry.indiceCampo(u"idUsuarioBaixa"_s);
            m_cTipo = m_qry.indiceCampo(u"idTipoCobranca"_s);
            m_campos = m_qry.Campos().mid(0, m_cTipo);
            m_campos << u"nmLogin"_s << u"vlMultaAtraso"_s << u"vlIGPM"_s << u"vlJuros"_s << u"vlDespesas"_s
                     << u"vlDivida"_s;
        }
        // Taken, not copied, then freed with the query.
        QVector<QVector<QVariant>> linhas = m_qry.Linhas();
        m_qry.Close();
        // Each contract's rows in the part's place of its contract: report order, so a client's
        // contracts stay together and each contract's totals are whole.
        QHash<qint64, size_t> lugar;
        lugar.reserve(qsizetype(ate - m_lidos));
        for (size_t i = m_lidos; i < ate; ++i)
            lugar.insert(m_contratos[i], i - m_lidos);
        std::vector<QVector<QVector<QVariant>>> porContrato(ate - m_lidos);
        for (QVector<QVariant> &l : linhas)
            porContrato[lugar.value(l.at(m_cContrato).toLongLong())].append(std::move(l));
        for (QVector<QVector<QVariant>> &doContrato : porContrato)
            for (QVector<QVariant> &l : doContrato) {
                completa(l);
                saida.append(std::move(l));
            }
        m_lidos = ate;
        return m_lidos < m_contratos.size();
    }

    double lido() const override {
        return m_contratos.empty() ? 1.0 : double(m_lidos) / double(m_contratos.size());
    }

private:
    // The settling user's login, the charges and the debt in place of the charge type; the CPF as the
    // forms write it.
    void completa(QVector<QVariant> &l) {
        const QVariant tipo = l.at(m_cTipo);
        const auto t = tipo.isNull() ? m_tipos.cend() : m_tipos.constFind(tipo.toLongLong());
        const Dinheiro valor = Dinheiro::deReais(l.at(m_cValor).toDouble());
        const QDate vencimento = DadosSQL::data(l.at(m_cVencimento));
        const Encargos::TEncargos e =
            vencimento.isValid()
                ? Encargos::calcula(valor, vencimento, m_agora, t == m_tipos.cend() ? m_semTipo : t.value())
                : Encargos::TEncargos();
        l.resize(m_campos.size());
        const QVariant &usuario = l.at(m_cUsuario);
        l[m_cTipo] = usuario.isNull() ? VarNull() : m_logins.value(usuario.toLongLong(), VarNull());
        l[m_cTipo + 1] = e.multa.emReais();
        l[m_cTipo + 2] = e.igpm.emReais();
        l[m_cTipo + 3] = e.juros.emReais();
        l[m_cTipo + 4] = e.despesas.emReais();
        l[m_cTipo + 5] = (valor + e.soma()).emReais();
        // A client's rows come together: the CPF is written once per client.
        QVariant &cpf = l[m_cCPF];
        if (!cpf.isNull()) {
            if (cpf.toString() != m_cpfLido) {
                m_cpfLido = cpf.toString();
                m_cpfFormatado = Formatacao::formatarCPF(*m_cpfLido);
            }
            cpf = m_cpfFormatado;
        }
    }

    const QDateTime m_agora;
    const TAbre m_abre;
    const QHash<qint64, Encargos::TTipoCobranca> m_tipos;
    const QHash<qint64, QVariant> m_logins; // the corporate users' logins by key
    const Encargos::TTipoCobranca m_semTipo;
    std::vector<qint64> m_contratos; // in report order
    size_t m_lidos = 0;
    TConsulta m_qry;
    QStringList m_campos;
    int m_cValor = -1, m_cVencimento = -1, m_cCPF = -1, m_cContrato = -1, m_cUsuario = -1, m_cTipo = -1;
    std::optional<QString> m_cpfLido;
    QVariant m_cpfFormatado;
};

} // namespace

TDadosRelatorio dados(TConexaoBD *conexao, const TFiltro &f, const QDateTime &agora,
                      const std::function<void(TConsulta &)> &abre) {
    auto leitura = std::make_shared<TLeitura>(conexao, f, agora, abre);
    QVector<QVector<QVariant>> primeira;
    const bool mais = leitura->proxima(primeira);
    return TDadosRelatorio(leitura->campos(), std::move(primeira), mais ? leitura : nullptr);
}

} // namespace Inadimplencia

#include "Inadimplencia.h"

#include "Formatacao.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace Inadimplencia {

QString sql(const TFiltro &f) {
    // Contracts in client order, each with its open invoices by due date: ixContratoCliente and
    // ixFaturaAbertaContrato give the rows in report order, with no sort of the whole period.
    QString sql =
        u"SELECT F.idFatura, F.cdReferencia, F.vlFatura, F.dtVencimento, F.cdParcela, C.dtCadastro, "
        "C.nmCliente, C.cdRG, C.cdCPF, C.idContrato, L.dsLogradouro, C.nnResidencia, C.dsObservacao, "
        "C.qtdParcelas, LO.cdLote, Q.cdQuadra, F.vlPago, F.dtPago, F.idUsuarioBaixa, U.nmLogin, "
        "C.idTipoCobranca "
        "FROM contrato C "
        "JOIN fatura F ON F.idContrato = C.idContrato "
        "JOIN logradouro L ON L.idLogradouro = C.idLogradouro "
        "JOIN lote LO ON LO.idLote = C.idLote "
        "JOIN quadra Q ON Q.idQuadra = LO.idQuadra "
        "LEFT JOIN dbCorporativo.vwUsuario U ON U.idUsuario = F.idUsuarioBaixa "
        "WHERE C.flCancelado = 0 AND F.dtPago IS NULL AND F.flDeletado = 0 "
        "AND F.dtVencimento >= :inicio AND F.dtVencimento < :fim"_s;
    if (f.idContrato)
        sql += u" AND C.idContrato = :idContrato"_s;
    // A client's contracts stay together, so each contract's totals are whole.
    return sql + u" ORDER BY C.nmCliente, C.cdCPF, C.idContrato, F.dtVencimento, F.idFatura"_s;
}

QVariantHash parametros(const TFiltro &f, const QDateTime &agora) {
    const QDate hoje = agora.date();
    const QDate primeiroEmDia = agora > QDateTime(hoje, QTime(0, 0)) ? hoje.addDays(1) : hoje;
    QVariantHash p{{u"inicio"_s, f.inicio}, {u"fim"_s, std::min(f.fim.addDays(1), primeiroEmDia)}};
    if (f.idContrato)
        p.insert(u"idContrato"_s, *f.idContrato);
    return p;
}

QHash<qint64, Encargos::TTipoCobranca> tiposCobranca(TConexaoBD *conexao) {
    TConsulta q(conexao,
                u"SELECT idTipoCobranca, prMulta, prJuros, flUtilizarIGPM, prIGPM, "
                "vlDespesaAdministrativa, vlDespesaExtraJudicial, vlDespesaJudicial FROM TipoCobranca"_s);
    q.Open();
    QHash<qint64, Encargos::TTipoCobranca> tipos;
    for (const QVector<QVariant> &l : q.Linhas())
        tipos.insert(l.at(0).toLongLong(),
                     Encargos::tipoArmazenado(l.at(1), l.at(2), l.at(3), l.at(4), l.at(5), l.at(6), l.at(7)));
    return tipos;
}

TDadosRelatorio lista(TConsulta &consulta, const QHash<qint64, Encargos::TTipoCobranca> &tipos,
                      const QDateTime &agora) {
    const int cValor = consulta.indiceCampo(u"vlFatura"_s);
    const int cVencimento = consulta.indiceCampo(u"dtVencimento"_s);
    const int cCPF = consulta.indiceCampo(u"cdCPF"_s);
    const int cTipo = consulta.indiceCampo(u"idTipoCobranca"_s);
    QStringList campos = consulta.Campos().mid(0, cTipo);
    campos << u"vlMultaAtraso"_s << u"vlIGPM"_s << u"vlJuros"_s << u"vlDespesas"_s << u"vlDivida"_s;
    // Taken, not copied: a year of a large portfolio is hundreds of thousands of rows.
    QVector<QVector<QVariant>> linhas = consulta.Linhas();
    consulta.Close();

    const Encargos::TTipoCobranca semTipo;
    std::optional<QString> cpfLido;
    QVariant cpfFormatado;
    for (QVector<QVariant> &l : linhas) {
        const QVariant &tipo = l.at(cTipo);
        const auto t = tipo.isNull() ? tipos.cend() : tipos.constFind(tipo.toLongLong());
        const Dinheiro valor = Dinheiro::deReais(l.at(cValor).toDouble());
        const QDate vencimento = DadosSQL::data(l.at(cVencimento));
        const Encargos::TEncargos e =
            vencimento.isValid()
                ? Encargos::calcula(valor, vencimento, agora, t == tipos.cend() ? semTipo : t.value())
                : Encargos::TEncargos();
        l.resize(campos.size());
        l[cTipo] = e.multa.emReais();
        l[cTipo + 1] = e.igpm.emReais();
        l[cTipo + 2] = e.juros.emReais();
        l[cTipo + 3] = e.despesas.emReais();
        l[cTipo + 4] = (valor + e.soma()).emReais();
        // A client's rows come together: the CPF is written once per client.
        QVariant &cpf = l[cCPF];
        if (!cpf.isNull()) {
            if (cpf.toString() != cpfLido) {
                cpfLido = cpf.toString();
                cpfFormatado = Formatacao::formatarCPF(*cpfLido);
            }
            cpf = cpfFormatado;
        }
    }
    return TDadosRelatorio(campos, std::move(linhas));
}

} // namespace Inadimplencia

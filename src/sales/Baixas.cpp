#include "Baixas.h"

#include "Conexao.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Baixas {

std::optional<qint64> codigoContrato(const QString &texto) {
    const QString chave = texto.trimmed();
    const bool digitos = !chave.isEmpty() && std::all_of(chave.begin(), chave.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    bool ok = false;
    const qint64 codigo = digitos ? chave.toLongLong(&ok) : 0;
    return ok ? std::optional(codigo) : std::nullopt;
}

QString sqlEncargos(const QString &igpm, const QString &juros, const QString &despesas) {
    return u"vz_multa_atraso(F.vlFatura, F.dtVencimento, T.prMulta) AS vlMultaAtraso, "
           "vz_igpm_atraso(F.vlFatura, F.dtVencimento, T.flUtilizarIGPM, T.prIGPM) AS %1, "
           "vz_juros_atraso(F.vlFatura, F.dtVencimento, T.prJuros) AS %2, "
           "vz_despesas_atraso(F.vlFatura, F.dtVencimento, T.prMulta, T.prJuros, T.vlDespesaAdministrativa, "
           "T.vlDespesaExtraJudicial, T.vlDespesaJudicial) AS %3"_s.arg(igpm, juros, despesas);
}

QString sqlFaturasAbertas() {
    return u"SELECT F.*, C.dtCadastro, C.nmCliente, "_s +
           sqlEncargos(u"vlIGPMAtraso"_s, u"vlJurosAtraso"_s, u"vlDespesasAtraso"_s) +
           u" FROM fatura F "
           "JOIN contrato C ON C.idContrato = F.idContrato "
           "LEFT JOIN TipoCobranca T ON T.idTipoCobranca = C.idTipoCobranca "
           "WHERE F.idContrato = :idContrato AND F.flDeletado = 0 AND F.vlPago IS NULL "
           "ORDER BY F.dtVencimento, F.idFatura"_s;
}

// ---- Writing a settlement

TGravaBaixa::TGravaBaixa(TConexaoBD *conexao)
    : SPIPagamento(conexao, u"SPIfinPagamento"_s), SPIPagamentoDoc(conexao, u"SPIfinPagamentoDoc"_s),
      SPIFaturaPagamento(conexao, u"SPIfinFaturaPagamento"_s), spuFaturas(conexao, u"SPUBaixaFatura2;1"_s) {}

int TGravaBaixa::novoPagamento(int idUsuario, Dinheiro valor) {
    SPIPagamento.limpaValores();
    SPIPagamento.set(u"@idUsuario"_s, idUsuario);
    SPIPagamento.set(u"@vlPagamento"_s, QVariant::fromValue(valor));
    SPIPagamento.ExecProc();
    return SPIPagamento.get(u"@idPagamento"_s).toInt();
}

void TGravaBaixa::documento(int idPagamento, Dinheiro valor, int idTipo, const QVariant &observacao) {
    SPIPagamentoDoc.limpaValores();
    SPIPagamentoDoc.set(u"@idPagamento"_s, idPagamento);
    SPIPagamentoDoc.set(u"@vlPagamento"_s, QVariant::fromValue(valor));
    SPIPagamentoDoc.set(u"@idTipoPagamento"_s, idTipo);
    SPIPagamentoDoc.set(u"@dsObservacao"_s, observacao);
    SPIPagamentoDoc.ExecProc();
}

void TGravaBaixa::grava(const QVector<TLinhaBaixa> &linhas,
                        const std::optional<QVector<TDocumentoBaixa>> &documentos,
                        const TDestinoBaixa &destino, int idUsuario) {
    int idPagamento = 0;
    if (documentos) {
        Dinheiro total;
        for (const TLinhaBaixa &l : linhas)
            total += l.pago();
        idPagamento = novoPagamento(idUsuario, total);
        for (const TDocumentoBaixa &d : *documentos)
            documento(idPagamento, d.valor, d.idTipoPagamento, d.observacao);
    }
    for (const TLinhaBaixa &l : linhas) {
        if (!documentos) {
            idPagamento = novoPagamento(idUsuario, l.pago());
            documento(idPagamento, l.pago(), 1, VarNull());
        }
        SPIFaturaPagamento.limpaValores();
        SPIFaturaPagamento.set(u"@idPagamento"_s, idPagamento);
        SPIFaturaPagamento.set(u"@idFatura"_s, l.idFatura);
        SPIFaturaPagamento.ExecProc();
        baixa(l, destino);
    }
}

void TGravaBaixa::baixa(const TLinhaBaixa &l, const TDestinoBaixa &destino) {
    spuFaturas.limpaValores();
    spuFaturas.set(u"@idFatura"_s, l.idFatura);
    spuFaturas.set(u"@vlPago"_s, QVariant::fromValue(l.pago()));
    spuFaturas.set(u"@idUsuarioBaixa"_s, destino.idUsuarioBaixa);
    spuFaturas.set(u"@dtPago"_s, destino.dtPago);
    spuFaturas.set(u"@idFilialBaixa"_s, destino.idFilialBaixa);
    spuFaturas.set(u"@vlDesconto"_s, QVariant::fromValue(Dinheiro()));
    spuFaturas.set(u"@vlMulta"_s, QVariant::fromValue(l.multa));
    spuFaturas.set(u"@vlJuros"_s, QVariant::fromValue(l.juros));
    spuFaturas.set(u"@vlIGPM"_s, QVariant::fromValue(l.igpm));
    spuFaturas.set(u"@vlDespesa"_s, QVariant::fromValue(l.despesas));
    spuFaturas.ExecProc();
}

// ---- Cash report

QString dataTexto(const QString &coluna) {
    return u"substr(%1, 9, 2) || '/' || substr(%1, 6, 2) || '/' || substr(%1, 1, 4)"_s.arg(coluna);
}

namespace {

// Sums of stored amounts in whole cents, so that 0,10 three times is exactly 0,30.
QString somaCentavos(const QString &coluna) {
    return u"SUM(CAST(round(%1 * 100) AS INTEGER)) / 100.0"_s.arg(coluna);
}

} // namespace

QString sqlListaBaixas(const TFiltroCaixa &f) {
    QString sql =
        u"SELECT F.idFatura, F.cdReferencia, F.idContrato, C.nmCliente, C.nmCliente2, F.vlFatura, "
        "%1 AS dtVencimento, F.vlPago, %2 AS dtPagoF, F.dtPago, F.cdParcela, FI.nmFilial, U.nmLogin, "
        "U.nmLogin || ' - ' || U.nmUsuario AS Usuario, TF.nmTipoFatura "
        "FROM fatura F "
        "JOIN contrato C ON C.idContrato = F.idContrato AND F.flDeletado = 0 "
        "JOIN dbCorporativo.tbgFilial FI ON FI.idFilial = F.idFilialBaixa "
        "JOIN dbCorporativo.vwUsuario U ON U.idPessoa = F.idUsuarioBaixa "
        "JOIN TipoFatura TF ON TF.idTipoFatura = F.idTipoFatura "
        "WHERE F.dtPago >= :inicio AND F.dtPago < :fim"_s.arg(dataTexto(u"F.dtVencimento"_s),
                                                              dataTexto(u"F.dtPago"_s));
    if (f.idFilial > 0)
        sql += u" AND F.idFilialBaixa = :idFilial"_s;
    if (f.idUsuario > 0)
        sql += u" AND F.idUsuarioBaixa = :idUsuario"_s;
    if (f.idContrato > 0)
        sql += u" AND C.idContrato = :idContrato"_s;
    return sql;
}

QString sqlResumo(const TFiltroCaixa &f, const QString &coluna) {
    return u"SELECT X.%1, COUNT(X.idFatura) AS Qtd, %2 AS vlPago FROM (%3) X "
           "GROUP BY X.%1 ORDER BY X.%1"_s.arg(coluna, somaCentavos(u"X.vlPago"_s), sqlListaBaixas(f));
}

QString sqlResumoFormaPagamento(const TFiltroCaixa &f) {
    return u"SELECT Y.nmTipoPagamento, COUNT(Y.idPagamentoDoc) AS Qtd, %1 AS vlPago FROM ("
           "SELECT DISTINCT PD.idPagamentoDoc, TP.nmTipoPagamento, PD.vlPagamento FROM (%2) X "
           "JOIN finFaturaPagamento FP ON FP.idFatura = X.idFatura "
           "JOIN finPagamentoDoc PD ON PD.idPagamento = FP.idPagamento "
           "JOIN finTipoPagamento TP ON TP.idTipoPagamento = PD.idTipoPagamento) Y "
           "GROUP BY Y.nmTipoPagamento ORDER BY Y.nmTipoPagamento"_s.arg(somaCentavos(u"Y.vlPagamento"_s),
                                                                         sqlListaBaixas(f));
}

QVariantHash parametros(const TFiltroCaixa &f) {
    QVariantHash p{{u"inicio"_s, QDateTime(f.inicio, QTime(0, 0))},
                   {u"fim"_s, QDateTime(f.fim.addDays(1), QTime(0, 0))}};
    if (f.idFilial > 0)
        p.insert(u"idFilial"_s, f.idFilial);
    if (f.idUsuario > 0)
        p.insert(u"idUsuario"_s, f.idUsuario);
    if (f.idContrato > 0)
        p.insert(u"idContrato"_s, f.idContrato);
    return p;
}

TDadosCaixa::TDadosCaixa(TConexaoBD *conexao)
    : qryRelatorio(conexao), qryResumoUsuario(conexao), qryResumoFilial(conexao),
      qryResumoTipoFatura(conexao), qryResumoFormaPagamento(conexao) {}

void TDadosCaixa::monta(const TFiltroCaixa &f) {
    const QVariantHash p = parametros(f);
    auto abre = [&p](TConsulta &q, const QString &sql) {
        q.Close();
        q.setSQL(sql);
        q.limpaParametros();
        for (auto it = p.begin(); it != p.end(); ++it)
            q.setParam(it.key(), it.value());
        q.Open();
    };
    abre(qryRelatorio, sqlListaBaixas(f) + u" ORDER BY F.idContrato, F.dtPago"_s);
    abre(qryResumoUsuario, sqlResumo(f, u"Usuario"_s));
    abre(qryResumoFilial, sqlResumo(f, u"nmFilial"_s));
    abre(qryResumoTipoFatura, sqlResumo(f, u"nmTipoFatura"_s));
    abre(qryResumoFormaPagamento, sqlResumoFormaPagamento(f));
}

} // namespace Baixas

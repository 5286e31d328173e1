#include "Baixas.h"

#include "Conexao.h"

namespace Baixas {

QString sqlFaturasAbertas() {
    return QStringLiteral(
        "SELECT F.*, C.dtCadastro, C.nmCliente, "
        "vz_multa_atraso(F.vlFatura, F.dtVencimento, T.prMulta) AS vlMultaAtraso, "
        "vz_igpm_atraso(F.vlFatura, F.dtVencimento, T.flUtilizarIGPM, T.prIGPM) AS vlIGPMAtraso, "
        "vz_juros_atraso(F.vlFatura, F.dtVencimento, T.prJuros) AS vlJurosAtraso, "
        "vz_despesas_atraso(F.vlFatura, F.dtVencimento, T.prMulta, T.prJuros, T.vlDespesaAdministrativa, "
        "T.vlDespesaExtraJudicial, T.vlDespesaJudicial) AS vlDespesasAtraso "
        "FROM fatura F "
        "JOIN contrato C ON C.idContrato = F.idContrato "
        "LEFT JOIN TipoCobranca T ON T.idTipoCobranca = C.idTipoCobranca "
        "WHERE F.idContrato = :idContrato AND F.flDeletado = 0 AND F.vlPago IS NULL "
        "ORDER BY F.dtVencimento, F.idFatura");
}

// ---- Writing a settlement

TGravaBaixa::TGravaBaixa(TConexaoBD *conexao)
    : SPIPagamento(conexao, QStringLiteral("SPIfinPagamento")),
      SPIPagamentoDoc(conexao, QStringLiteral("SPIfinPagamentoDoc")),
      SPIFaturaPagamento(conexao, QStringLiteral("SPIfinFaturaPagamento")),
      spuFaturas(conexao, QStringLiteral("SPUBaixaFatura2;1")) {}

int TGravaBaixa::novoPagamento(int idUsuario, Dinheiro valor) {
    SPIPagamento.limpaValores();
    SPIPagamento.set(QStringLiteral("@idUsuario"), idUsuario);
    SPIPagamento.set(QStringLiteral("@vlPagamento"), QVariant::fromValue(valor));
    SPIPagamento.ExecProc();
    return SPIPagamento.get(QStringLiteral("@idPagamento")).toInt();
}

void TGravaBaixa::documento(int idPagamento, Dinheiro valor, int idTipo, const QVariant &observacao) {
    SPIPagamentoDoc.limpaValores();
    SPIPagamentoDoc.set(QStringLiteral("@idPagamento"), idPagamento);
    SPIPagamentoDoc.set(QStringLiteral("@vlPagamento"), QVariant::fromValue(valor));
    SPIPagamentoDoc.set(QStringLiteral("@idTipoPagamento"), idTipo);
    SPIPagamentoDoc.set(QStringLiteral("@dsObservacao"), observacao);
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
        SPIFaturaPagamento.set(QStringLiteral("@idPagamento"), idPagamento);
        SPIFaturaPagamento.set(QStringLiteral("@idFatura"), l.idFatura);
        SPIFaturaPagamento.ExecProc();

        spuFaturas.limpaValores();
        spuFaturas.set(QStringLiteral("@idFatura"), l.idFatura);
        spuFaturas.set(QStringLiteral("@vlPago"), QVariant::fromValue(l.pago()));
        spuFaturas.set(QStringLiteral("@idUsuarioBaixa"), destino.idUsuarioBaixa);
        spuFaturas.set(QStringLiteral("@dtPago"), destino.dtPago);
        spuFaturas.set(QStringLiteral("@idFilialBaixa"), destino.idFilialBaixa);
        spuFaturas.set(QStringLiteral("@vlDesconto"), QVariant::fromValue(Dinheiro()));
        spuFaturas.set(QStringLiteral("@vlMulta"), QVariant::fromValue(l.multa));
        spuFaturas.set(QStringLiteral("@vlJuros"), QVariant::fromValue(l.juros));
        spuFaturas.set(QStringLiteral("@vlIGPM"), QVariant::fromValue(l.igpm));
        spuFaturas.set(QStringLiteral("@vlDespesa"), QVariant::fromValue(l.despesas));
        spuFaturas.ExecProc();
    }
}

// ---- Cash report

namespace {

// "dd/MM/yyyy" of a stored date text.
QString dataTexto(const QString &coluna) {
    return QStringLiteral("substr(%1, 9, 2) || '/' || substr(%1, 6, 2) || '/' || substr(%1, 1, 4)")
        .arg(coluna);
}

// Sums of stored amounts in whole cents, so that 0,10 three times is exactly 0,30.
QString somaCentavos(const QString &coluna) {
    return QStringLiteral("SUM(CAST(round(%1 * 100) AS INTEGER)) / 100.0").arg(coluna);
}

} // namespace

QString sqlListaBaixas(const TFiltroCaixa &f) {
    QString sql =
        QStringLiteral(
            "SELECT F.idFatura, F.cdReferencia, F.idContrato, C.nmCliente, C.nmCliente2, F.vlFatura, "
            "%1 AS dtVencimento, F.vlPago, %2 AS dtPagoF, F.dtPago, F.cdParcela, FI.nmFilial, U.nmLogin, "
            "U.nmLogin || ' - ' || U.nmUsuario AS Usuario, TF.nmTipoFatura "
            "FROM fatura F "
            "JOIN contrato C ON C.idContrato = F.idContrato AND F.flDeletado = 0 "
            "JOIN dbCorporativo.tbgFilial FI ON FI.idFilial = F.idFilialBaixa "
            "JOIN dbCorporativo.vwUsuario U ON U.idPessoa = F.idUsuarioBaixa "
            "JOIN TipoFatura TF ON TF.idTipoFatura = F.idTipoFatura "
            "WHERE F.dtPago >= :inicio AND F.dtPago < :fim")
            .arg(dataTexto(QStringLiteral("F.dtVencimento")), dataTexto(QStringLiteral("F.dtPago")));
    if (f.idFilial > 0)
        sql += QStringLiteral(" AND F.idFilialBaixa = :idFilial");
    if (f.idUsuario > 0)
        sql += QStringLiteral(" AND F.idUsuarioBaixa = :idUsuario");
    if (f.idContrato > 0)
        sql += QStringLiteral(" AND C.idContrato = :idContrato");
    return sql;
}

QString sqlResumo(const TFiltroCaixa &f, const QString &coluna) {
    return QStringLiteral("SELECT X.%1, COUNT(X.idFatura) AS Qtd, %2 AS vlPago FROM (%3) X "
                          "GROUP BY X.%1 ORDER BY X.%1")
        .arg(coluna, somaCentavos(QStringLiteral("X.vlPago")), sqlListaBaixas(f));
}

QString sqlResumoFormaPagamento(const TFiltroCaixa &f) {
    return QStringLiteral("SELECT Y.nmTipoPagamento, COUNT(Y.idPagamentoDoc) AS Qtd, %1 AS vlPago FROM ("
                          "SELECT DISTINCT PD.idPagamentoDoc, TP.nmTipoPagamento, PD.vlPagamento FROM (%2) X "
                          "JOIN finFaturaPagamento FP ON FP.idFatura = X.idFatura "
                          "JOIN finPagamentoDoc PD ON PD.idPagamento = FP.idPagamento "
                          "JOIN finTipoPagamento TP ON TP.idTipoPagamento = PD.idTipoPagamento) Y "
                          "GROUP BY Y.nmTipoPagamento ORDER BY Y.nmTipoPagamento")
        .arg(somaCentavos(QStringLiteral("Y.vlPagamento")), sqlListaBaixas(f));
}

QVariantHash parametros(const TFiltroCaixa &f) {
    QVariantHash p{{QStringLiteral("inicio"), QDateTime(f.inicio, QTime(0, 0))},
                   {QStringLiteral("fim"), QDateTime(f.fim.addDays(1), QTime(0, 0))}};
    if (f.idFilial > 0)
        p.insert(QStringLiteral("idFilial"), f.idFilial);
    if (f.idUsuario > 0)
        p.insert(QStringLiteral("idUsuario"), f.idUsuario);
    if (f.idContrato > 0)
        p.insert(QStringLiteral("idContrato"), f.idContrato);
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
    abre(qryRelatorio, sqlListaBaixas(f) + QStringLiteral(" ORDER BY F.idContrato, F.dtPago"));
    abre(qryResumoUsuario, sqlResumo(f, QStringLiteral("Usuario")));
    abre(qryResumoFilial, sqlResumo(f, QStringLiteral("nmFilial")));
    abre(qryResumoTipoFatura, sqlResumo(f, QStringLiteral("nmTipoFatura")));
    abre(qryResumoFormaPagamento, sqlResumoFormaPagamento(f));
}

} // namespace Baixas

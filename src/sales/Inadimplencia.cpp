#include "Inadimplencia.h"

#include "Baixas.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace Inadimplencia {

namespace {

// A stored amount (or NULL as 0) in whole cents, so the debt adds up exactly.
QString centavos(const QString &coluna) {
    return u"CAST(round(COALESCE(%1, 0) * 100) AS INTEGER)"_s.arg(coluna);
}

} // namespace

QString sql(const TFiltro &f) {
    QString dentro =
        u"SELECT F.idFatura, F.cdReferencia, F.vlFatura, F.dtVencimento, F.cdParcela, C.dtCadastro, "
        u"C.nmCliente, "
        "C.cdRG, C.cdCPF, C.idContrato, L.dsLogradouro, C.nnResidencia, C.dsObservacao, C.qtdParcelas, "
        "LO.cdLote, "
        "Q.cdQuadra, F.vlPago, F.dtPago, F.idUsuarioBaixa, U.nmLogin, "_s +
        Baixas::sqlEncargos(u"vlIGPM"_s, u"vlJuros"_s, u"vlDespesas"_s) +
        u" FROM fatura F "
        "JOIN contrato C ON C.idContrato = F.idContrato "
        "JOIN logradouro L ON L.idLogradouro = C.idLogradouro "
        "JOIN lote LO ON LO.idLote = C.idLote "
        "JOIN quadra Q ON Q.idQuadra = LO.idQuadra "
        "LEFT JOIN dbCorporativo.vwUsuario U ON U.idUsuario = F.idUsuarioBaixa "
        "LEFT JOIN TipoCobranca T ON T.idTipoCobranca = C.idTipoCobranca "
        // Stored texts compared as stored: a due date "yyyy-MM-dd" is before "yyyy-MM-dd hh:mm:ss" of
        // the same day, so an invoice due today is overdue.
        "WHERE C.flCancelado = 0 AND F.dtVencimento < GETDATE() AND F.dtPago IS NULL AND F.flDeletado = 0 "
        "AND F.dtVencimento >= :inicio AND F.dtVencimento < :fim"_s;
    if (f.idContrato)
        dentro += u" AND C.idContrato = :idContrato"_s;
    const QStringList partes{centavos(u"X.vlFatura"_s), centavos(u"X.vlDespesas"_s), centavos(u"X.vlIGPM"_s),
                             centavos(u"X.vlMultaAtraso"_s), centavos(u"X.vlJuros"_s)};
    // Contracts kept together inside a client, so each contract's totals are whole.
    return u"SELECT X.*, (%1) / 100.0 AS vlDivida FROM (%2) X "
           "ORDER BY X.nmCliente, X.cdCPF, X.idContrato, X.dtVencimento, X.idFatura"_s.arg(
               partes.join(u" + "_s), dentro);
}

QVariantHash parametros(const TFiltro &f) {
    QVariantHash p{{u"inicio"_s, f.inicio}, {u"fim"_s, f.fim.addDays(1)}};
    if (f.idContrato)
        p.insert(u"idContrato"_s, *f.idContrato);
    return p;
}

} // namespace Inadimplencia

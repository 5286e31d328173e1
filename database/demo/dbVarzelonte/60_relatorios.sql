-- Contract 2 is sold through the agency (contract type 2): three of its overdue instalments are
-- settled in the month the demo is created, late, with the charges of that day, so the fee export
-- shows rows at once. The other overdue instalments of contracts 1 and 2 stay open for the
-- delinquency report.
UPDATE fatura
SET vlMulta = (SELECT vz_multa_atraso(fatura.vlFatura, fatura.dtVencimento, T.prMulta)
               FROM contrato C JOIN TipoCobranca T ON T.idTipoCobranca = C.idTipoCobranca
               WHERE C.idContrato = fatura.idContrato),
    vlIGPM = (SELECT vz_igpm_atraso(fatura.vlFatura, fatura.dtVencimento, T.flUtilizarIGPM, T.prIGPM)
              FROM contrato C JOIN TipoCobranca T ON T.idTipoCobranca = C.idTipoCobranca
              WHERE C.idContrato = fatura.idContrato),
    vlJuros = (SELECT vz_juros_atraso(fatura.vlFatura, fatura.dtVencimento, T.prJuros)
               FROM contrato C JOIN TipoCobranca T ON T.idTipoCobranca = C.idTipoCobranca
               WHERE C.idContrato = fatura.idContrato),
    vlDespesas = (SELECT vz_despesas_atraso(fatura.vlFatura, fatura.dtVencimento, T.prMulta, T.prJuros,
                                            T.vlDespesaAdministrativa, T.vlDespesaExtraJudicial, T.vlDespesaJudicial)
                  FROM contrato C JOIN TipoCobranca T ON T.idTipoCobranca = C.idTipoCobranca
                  WHERE C.idContrato = fatura.idContrato),
    vlDesconto = 0,
    dtPago = min(date('now', 'localtime'), date('now', 'localtime', 'start of month', '+' || (idFatura - 204) || ' days'))
             || ' 1' || (idFatura - 200) || ':20:00',
    idUsuarioBaixa = CASE WHEN idFatura = 205 THEN 2 ELSE 1 END,
    idFilialBaixa = CASE WHEN idFatura = 205 THEN 2 ELSE 1 END
WHERE idFatura BETWEEN 204 AND 206;

UPDATE fatura
SET vlPago = vlFatura + vlMulta + vlIGPM + vlJuros + vlDespesas
WHERE idFatura BETWEEN 204 AND 206;

-- Each of them with what a settlement writes: its payment, one cash document and the link.
INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento)
SELECT 2000000 + idFatura, idUsuarioBaixa, vlPago, dtPago FROM fatura WHERE idFatura BETWEEN 204 AND 206;
INSERT INTO finPagamentoDoc (idPagamento, vlPagamento, idTipoPagamento)
SELECT 2000000 + idFatura, vlPago, 1 FROM fatura WHERE idFatura BETWEEN 204 AND 206;
INSERT INTO finFaturaPagamento (idPagamento, idFatura)
SELECT 2000000 + idFatura, idFatura FROM fatura WHERE idFatura BETWEEN 204 AND 206;

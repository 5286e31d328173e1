-- The demo fees as database/demo/dbVarzelonte/60_relatorios.sql describes them (this file takes the
-- place of that one on PostgreSQL). PostgreSQL has no late-charge functions, so the charges of the
-- server's day are computed here by the program's rules: fine and IGP-M once when overdue, one
-- month's interest rounded once and then multiplied by the months late, and the collection expenses
-- (over 30 days late only) on the value plus fine and interest.
WITH atraso AS (
    SELECT F.idFatura, F.vlFatura AS v, T.prMulta, T.prJuros, T.flUtilizarIGPM, T.prIGPM,
           T.vlDespesaAdministrativa, T.vlDespesaExtraJudicial, T.vlDespesaJudicial,
           F.dtVencimento < h.hoje AS vencida, h.hoje - F.dtVencimento AS dias,
           ((extract(year FROM h.hoje) * 12 + extract(month FROM h.hoje))
            - (extract(year FROM F.dtVencimento) * 12 + extract(month FROM F.dtVencimento)))::integer AS meses
    FROM fatura F
    JOIN contrato C ON C.idContrato = F.idContrato
    JOIN TipoCobranca T ON T.idTipoCobranca = C.idTipoCobranca
    CROSS JOIN (SELECT GETDATE()::date AS hoje) AS h
    WHERE F.idFatura BETWEEN 204 AND 206
), encargos AS (
    SELECT idFatura,
           CASE WHEN vencida THEN COALESCE(vz_pct(v, prMulta), 0) ELSE 0 END AS multa,
           CASE WHEN vencida AND flUtilizarIGPM <> 0 THEN COALESCE(vz_pct(v, prIGPM), 0) ELSE 0 END AS igpm,
           CASE WHEN vencida THEN COALESCE(vz_pct(v, prJuros), 0) * meses ELSE 0 END AS juros,
           CASE WHEN dias <= 30 OR prMulta IS NULL OR prJuros IS NULL THEN 0
                ELSE COALESCE(vz_pct(base, vlDespesaAdministrativa), 0)
                     + COALESCE(vz_pct(base, vlDespesaExtraJudicial), 0)
                     + COALESCE(vz_pct(base, vlDespesaJudicial), 0) END AS despesas
    FROM (SELECT *, vz_pct(v, prMulta) + vz_pct(v, prJuros) * meses + v AS base FROM atraso) AS a
)
UPDATE fatura
SET vlMulta = E.multa, vlIGPM = E.igpm, vlJuros = E.juros, vlDespesas = E.despesas, vlDesconto = 0,
    dtPago = least(current_date, date_trunc('month', localtimestamp)::date + (fatura.idFatura - 204))
             + make_time(10 + (fatura.idFatura - 200), 20, 0),
    idUsuarioBaixa = CASE WHEN fatura.idFatura = 205 THEN 2 ELSE 1 END,
    idFilialBaixa = CASE WHEN fatura.idFatura = 205 THEN 2 ELSE 1 END
FROM encargos E
WHERE E.idFatura = fatura.idFatura;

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

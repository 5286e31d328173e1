-- What the embedded server registers on every connection: the view that spans databases and the SQL
-- functions. They live in dbVarzelonte, which every connection's search_path holds.

CREATE EXTENSION IF NOT EXISTS unaccent SCHEMA dbVarzelonte;

CREATE VIEW dbVarzelonte.vwUsuarioDesativadoFerias AS
SELECT F.flInativo AS flInativo, U.nmLogin AS nmLogin, F.idFerias AS idFerias, F.dtFimFerias AS dtFimFerias,
       U.idPessoa AS idPessoa
FROM dbCorporativo.segUsuario U
JOIN dbFolha.folCarreira C ON C.idUsuario = U.idPessoa AND C.dtFim IS NULL
JOIN dbFolha.folFerias F ON F.idFuncionario = C.idFuncionario
WHERE U.dtInativo IS NOT NULL;

-- NOCASE as the embedded server has it: equal without regard to case (equality only; LIKE does not
-- take a nondeterministic collation).
CREATE COLLATION dbVarzelonte.nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);

-- The server's clock. A test fixes it for its own session with SET vz.agora; nothing else sets it.
-- Cut to the second, as the embedded server's: timestamp(0) rounds, and 23:59:59.5 would already be
-- the next day.
CREATE FUNCTION dbVarzelonte.GETDATE() RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
    SELECT date_trunc('second', COALESCE(NULLIF(current_setting('vz.agora', true), '')::timestamp,
                                         localtimestamp))::timestamp(0)
$$;

-- Lower case without accents, for searches that ignore both.
CREATE FUNCTION dbVarzelonte.norm(t text) RETURNS text LANGUAGE sql STABLE AS $$
    SELECT lower(dbVarzelonte.unaccent(t))
$$;

-- Money rounded to the cent, half away from zero (numeric's round), as the embedded server does.
CREATE FUNCTION dbVarzelonte.vz_arred(x numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT round(x, 2)
$$;
CREATE FUNCTION dbVarzelonte.vz_arred(x double precision) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT round(x::numeric, 2)
$$;
CREATE FUNCTION dbVarzelonte.vz_pct(valor numeric, pct numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT round(round(valor, 2) * round(pct, 4) / 100, 2)
$$;
-- A result past the largest amount accepted (9.999.999.999.999,99) overflows numeric(15,2): an error,
-- as the embedded server's.
CREATE FUNCTION dbVarzelonte.vz_mult(valor numeric, fator numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT CAST(round(round(valor, 2) * round(fator, 6), 2) AS numeric(15,2))
$$;

-- A CPF of exactly 11 digits (blanks around it aside) as 000.000.000-00; any other text unchanged.
CREATE FUNCTION dbVarzelonte.formatarCPF(cpf text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT CASE WHEN d ~ '^[0-9]{11}$'
                THEN substr(d, 1, 3) || '.' || substr(d, 4, 3) || '.' || substr(d, 7, 3) || '-' || substr(d, 10, 2)
                ELSE cpf END
    FROM (SELECT regexp_replace(cpf, '^\s+|\s+$', '', 'g') AS d) AS t
$$;

-- A CNPJ of exactly 14 digits as 00.000.000/0000-00; any other text unchanged.
CREATE FUNCTION dbVarzelonte.formatarCNPJ(cnpj text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT CASE WHEN d ~ '^[0-9]{14}$'
                THEN substr(d, 1, 2) || '.' || substr(d, 3, 3) || '.' || substr(d, 6, 3) || '/' || substr(d, 9, 4)
                     || '-' || substr(d, 13, 2)
                ELSE cnpj END
    FROM (SELECT regexp_replace(cnpj, '^\s+|\s+$', '', 'g') AS d) AS t
$$;

-- Phone numbers as typed may carry blanks, brackets, hyphens and dots; anything else stays as it is.
CREATE FUNCTION dbVarzelonte.formatarCelular(numero text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT CASE WHEN numero !~ '^[0-9 ().-]*$' THEN numero
                WHEN length(d) = 11 THEN '(' || substr(d, 1, 2) || ') ' || substr(d, 3, 5) || '-' || substr(d, 8)
                WHEN length(d) = 10 THEN '(' || substr(d, 1, 2) || ') ' || substr(d, 3, 4) || '-' || substr(d, 7)
                WHEN length(d) = 9 THEN substr(d, 1, 5) || '-' || substr(d, 6)
                WHEN length(d) = 8 THEN substr(d, 1, 4) || '-' || substr(d, 5)
                ELSE numero END
    FROM (SELECT regexp_replace(numero, '[^0-9]', '', 'g') AS d) AS t
$$;

CREATE FUNCTION dbVarzelonte.formatarTelefoneFixo(numero text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT CASE WHEN numero !~ '^[0-9 ().-]*$' THEN numero
                WHEN length(d) = 10 THEN '(' || substr(d, 1, 2) || ') ' || substr(d, 3, 4) || '-' || substr(d, 7)
                WHEN length(d) = 8 THEN substr(d, 1, 4) || '-' || substr(d, 5)
                ELSE numero END
    FROM (SELECT regexp_replace(numero, '[^0-9]', '', 'g') AS d) AS t
$$;

-- Late charges: copies of the C++ rules (database/functions/Encargos.cpp), proved equal to them on a
-- shared table of cases. Arguments come in as double precision because the embedded server hands the
-- C++ a double; its cents and hundredths of a percent are that double × 100 rounded as llround does.
-- Each is one expression in which no parameter that may carry a computed argument appears twice, so
-- the planner inlines them into the query (a SQL function it cannot inline costs microseconds per call).
CREATE FUNCTION dbVarzelonte.vz_llround100(x double precision) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT (trunc(x * 100) + CASE WHEN abs(x * 100 - trunc(x * 100)) >= 0.5 THEN sign(x * 100) ELSE 0 END)::numeric
$$;

-- Cents × hundredths of a percent, in cents, rounded half away from zero (numeric's round; the
-- quotient by 10000 is exact below 10^20); an empty percentage is nothing.
CREATE FUNCTION dbVarzelonte.vz_pct_centavos(c numeric, p double precision) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT COALESCE(round(c * dbVarzelonte.vz_llround100(p) / 10000), 0)
$$;

-- Calendar-month boundaries from the due date to the server's today (DATEDIFF in months).
CREATE FUNCTION dbVarzelonte.vz_meses_atraso(vencimento timestamp) RETURNS integer LANGUAGE sql STABLE AS $$
    SELECT (extract(year FROM dbVarzelonte.GETDATE())::integer * 12
            + extract(month FROM dbVarzelonte.GETDATE())::integer)
         - (extract(year FROM vencimento)::integer * 12 + extract(month FROM vencimento)::integer)
$$;

CREATE FUNCTION dbVarzelonte.vz_multa_atraso(valor double precision, vencimento timestamp,
                                             prMulta double precision)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN valor IS NULL OR vencimento IS NULL THEN NULL
                WHEN vencimento::date < dbVarzelonte.GETDATE()::date
                THEN dbVarzelonte.vz_pct_centavos(dbVarzelonte.vz_llround100(valor), prMulta) / 100
                ELSE 0 END::numeric(19,2)
$$;

CREATE FUNCTION dbVarzelonte.vz_igpm_atraso(valor double precision, vencimento timestamp,
                                            flUtilizarIGPM integer, prIGPM double precision)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN valor IS NULL OR vencimento IS NULL THEN NULL
                WHEN vencimento::date < dbVarzelonte.GETDATE()::date AND COALESCE(flUtilizarIGPM, 0) <> 0
                THEN dbVarzelonte.vz_pct_centavos(dbVarzelonte.vz_llround100(valor), prIGPM) / 100
                ELSE 0 END::numeric(19,2)
$$;

-- One month's interest is rounded once, then multiplied (never rounded again).
CREATE FUNCTION dbVarzelonte.vz_juros_atraso(valor double precision, vencimento timestamp,
                                             prJuros double precision)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN valor IS NULL OR vencimento IS NULL THEN NULL
                WHEN vencimento::date < dbVarzelonte.GETDATE()::date
                THEN dbVarzelonte.vz_pct_centavos(dbVarzelonte.vz_llround100(valor), prJuros)
                     * dbVarzelonte.vz_meses_atraso(vencimento) / 100
                ELSE 0 END::numeric(19,2)
$$;

-- The base of the expenses, in cents: the amount with its fine and its interest.
CREATE FUNCTION dbVarzelonte.vz_base_despesas(valor double precision, vencimento timestamp,
                                              prMulta double precision, prJuros double precision)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT dbVarzelonte.vz_llround100(valor)
           + dbVarzelonte.vz_pct_centavos(dbVarzelonte.vz_llround100(valor), prMulta)
           + dbVarzelonte.vz_pct_centavos(dbVarzelonte.vz_llround100(valor), prJuros)
             * dbVarzelonte.vz_meses_atraso(vencimento)
$$;

-- The three expenses over that base, computed once: a PL/pgSQL call costs less than the base three times.
CREATE FUNCTION dbVarzelonte.vz_despesas_sobre(b numeric, administrativa double precision,
                                               extrajudicial double precision, judicial double precision)
RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    RETURN (dbVarzelonte.vz_pct_centavos(b, administrativa) + dbVarzelonte.vz_pct_centavos(b, extrajudicial)
            + dbVarzelonte.vz_pct_centavos(b, judicial)) / 100;
END
$$;

CREATE FUNCTION dbVarzelonte.vz_despesas_atraso(valor double precision, vencimento timestamp,
                                                prMulta double precision, prJuros double precision,
                                                administrativa double precision,
                                                extrajudicial double precision, judicial double precision)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN valor IS NULL OR vencimento IS NULL THEN NULL
                WHEN dbVarzelonte.GETDATE()::date - vencimento::date <= 30 OR prMulta IS NULL
                     OR prJuros IS NULL THEN 0
                ELSE dbVarzelonte.vz_despesas_sobre(
                         dbVarzelonte.vz_base_despesas(valor, vencimento, prMulta, prJuros),
                         administrativa, extrajudicial, judicial)
                END::numeric(19,2)
$$;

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
CREATE FUNCTION dbVarzelonte.GETDATE() RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
    SELECT COALESCE(NULLIF(current_setting('vz.agora', true), '')::timestamp(0), localtimestamp(0))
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
CREATE FUNCTION dbVarzelonte.vz_mult(valor numeric, fator numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT round(round(valor, 2) * round(fator, 6), 2)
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

-- Version 11: the yearly adjustment's list counts each contract's paid and live invoices from an index
-- that holds what it counts, so the whole list reads no invoice row (an index-only scan); and vz_mult
-- refuses a result past the largest amount accepted (9.999.999.999.999,99), as the embedded server's does.
-- IF NOT EXISTS: a copy placed by its shape before an earlier step runs this step again.

CREATE INDEX IF NOT EXISTS ixFaturaContagem ON fatura (idContrato, flDeletado, vlPago);

CREATE OR REPLACE FUNCTION vz_mult(valor numeric, fator numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$
    SELECT CAST(round(round(valor, 2) * round(fator, 6), 2) AS numeric(15,2))
$$;

-- Version 11: the yearly adjustment's list counts each contract's paid and live invoices from an index
-- that holds what it counts, so the whole list reads no invoice row.

CREATE INDEX ixFaturaContagem ON fatura (idContrato, flDeletado, vlPago);

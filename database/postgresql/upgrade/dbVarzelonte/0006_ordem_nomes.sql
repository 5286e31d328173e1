-- Version 6: clients are listed by their name as a reader expects (case and accents ignored: the
-- normalised nmClienteBusca, then the name itself, byte by byte as on the embedded server); the
-- delinquency report's order index follows.

DROP INDEX ixContratoCliente;
CREATE INDEX ixContratoCliente ON contrato (nmClienteBusca COLLATE "C", nmCliente COLLATE "C", cdCPF, idContrato);

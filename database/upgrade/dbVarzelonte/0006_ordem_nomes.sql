-- Version 6: clients are listed by their name as a reader expects (case and accents ignored: the
-- normalised nmClienteBusca, then the name itself); the delinquency report's order index follows.

DROP INDEX ixContratoCliente;
CREATE INDEX ixContratoCliente ON contrato (nmClienteBusca, nmCliente, cdCPF, idContrato);

-- Yearly adjustment runs and the contracts each run adjusted. A run keeps the calendar year in which
-- it was made (anoAtualizacao) and the year of the anniversary it applied (anoAniversario): a
-- contract is adjusted at most once per anniversary year, whenever the run is made.

CREATE TABLE AtualizacaoAnual (
    idRegistro INTEGER PRIMARY KEY,
    anoAtualizacao INTEGER NOT NULL,
    anoAniversario INTEGER NOT NULL,
    idUsuario INTEGER NOT NULL,
    cdMesAnoAniversario VARCHAR(8) NOT NULL,
    prAliquota NUMERIC(19,4) NOT NULL,
    dtRegistro TEXT NOT NULL
);

CREATE TABLE AtualizacaoAnual_Contrato (
    idRegistroAtualizacao INTEGER PRIMARY KEY,
    idRegistro INTEGER NOT NULL REFERENCES AtualizacaoAnual (idRegistro),
    idContrato INTEGER NOT NULL REFERENCES contrato (idContrato),
    UNIQUE (idRegistro, idContrato)
);
CREATE INDEX ixAtualizacaoAnualContrato ON AtualizacaoAnual_Contrato (idContrato);

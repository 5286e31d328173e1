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

-- anoAniversario is the run's, copied by the trigger for every writer, so that the database itself
-- refuses a second link of a contract for the same anniversary year.
CREATE TABLE AtualizacaoAnual_Contrato (
    idRegistroAtualizacao INTEGER PRIMARY KEY,
    idRegistro INTEGER NOT NULL REFERENCES AtualizacaoAnual (idRegistro),
    idContrato INTEGER NOT NULL REFERENCES contrato (idContrato),
    anoAniversario INTEGER,
    UNIQUE (idRegistro, idContrato)
);
CREATE UNIQUE INDEX uxAtualizacaoAnualContratoAno ON AtualizacaoAnual_Contrato (idContrato, anoAniversario);
CREATE TRIGGER trAtualizacaoAnualContratoAno AFTER INSERT ON AtualizacaoAnual_Contrato
BEGIN
    UPDATE AtualizacaoAnual_Contrato
    SET anoAniversario = (SELECT A.anoAniversario FROM AtualizacaoAnual A WHERE A.idRegistro = NEW.idRegistro)
    WHERE idRegistroAtualizacao = NEW.idRegistroAtualizacao;
END;

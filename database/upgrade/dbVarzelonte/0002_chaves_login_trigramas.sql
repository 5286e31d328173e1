-- Version 2: the unique keys that hold the "at most one" rules, the login key, the adjustment's
-- anniversary year on its links, the contract finder's trigrams and the indexes the reports read.
-- Rows these keys would refuse were looked for before this file runs (the upgrade stops, naming
-- them); chaveLoginNova (idUsuario, cdLoginChave) is filled by the program with the login key.

CREATE UNIQUE INDEX uxEstadoSigla ON estado (lower(trim(sgEstado)));
CREATE UNIQUE INDEX uxQuadraCodigo ON quadra (lower(trim(cdQuadra)));

DROP INDEX ixLoteQuadra;
CREATE UNIQUE INDEX uxLoteCodigo ON lote (idQuadra, lower(trim(cdLote)));

CREATE UNIQUE INDEX uxContratoLoteVivo ON contrato (idLote) WHERE flCancelado = 0;
DROP INDEX ixContratoCliente;
CREATE INDEX ixContratoCliente ON contrato (nmCliente, cdCPF, idContrato);

CREATE VIRTUAL TABLE contratoTrigrama USING fts5(nmClienteBusca, tokenize = 'trigram', columnsize = 0);
INSERT INTO contratoTrigrama (rowid, nmClienteBusca) SELECT idContrato, norm(nmCliente) FROM contrato;
CREATE TRIGGER trContratoTrigramaInsere AFTER INSERT ON contrato
BEGIN
    INSERT OR REPLACE INTO contratoTrigrama (rowid, nmClienteBusca) VALUES (NEW.idContrato, norm(NEW.nmCliente));
END;
CREATE TRIGGER trContratoTrigramaAltera AFTER UPDATE OF idContrato, nmCliente ON contrato
BEGIN
    DELETE FROM contratoTrigrama WHERE rowid = OLD.idContrato;
    INSERT OR REPLACE INTO contratoTrigrama (rowid, nmClienteBusca) VALUES (NEW.idContrato, norm(NEW.nmCliente));
END;
CREATE TRIGGER trContratoTrigramaExclui AFTER DELETE ON contrato
BEGIN
    DELETE FROM contratoTrigrama WHERE rowid = OLD.idContrato;
END;

DROP INDEX ixFaturaVencimento;
CREATE INDEX ixFaturaAbertaContrato ON fatura (idContrato, dtVencimento) WHERE dtPago IS NULL AND flDeletado = 0;

DROP INDEX ixFaturaPagamentoFatura;
CREATE UNIQUE INDEX uxFaturaPagamentoFatura ON finFaturaPagamento (idFatura);

DROP INDEX ixEstornoFatura;
CREATE UNIQUE INDEX uxEstornoPagamento ON estornoFatura (idFatura, idPagamentoEstornado);

ALTER TABLE AtualizacaoAnual_Contrato ADD COLUMN anoAniversario INTEGER;
UPDATE AtualizacaoAnual_Contrato
SET anoAniversario = (SELECT A.anoAniversario FROM AtualizacaoAnual A WHERE A.idRegistro = AtualizacaoAnual_Contrato.idRegistro);
DROP INDEX ixAtualizacaoAnualContrato;
CREATE UNIQUE INDEX uxAtualizacaoAnualContratoAno ON AtualizacaoAnual_Contrato (idContrato, anoAniversario);
CREATE TRIGGER trAtualizacaoAnualContratoAno AFTER INSERT ON AtualizacaoAnual_Contrato
BEGIN
    UPDATE AtualizacaoAnual_Contrato
    SET anoAniversario = (SELECT A.anoAniversario FROM AtualizacaoAnual A WHERE A.idRegistro = NEW.idRegistro)
    WHERE idRegistroAtualizacao = NEW.idRegistroAtualizacao;
END;

-- A NOT NULL column needs the table rebuilt (new table, copy, drop, rename); foreign keys are off
-- while a step runs and checked before its commit.
CREATE TABLE usuario_nova (
    idUsuario INTEGER PRIMARY KEY,
    nmUsuario VARCHAR(150) NOT NULL,
    cdLogin VARCHAR(50) NOT NULL,
    dsSenha VARCHAR(150) NOT NULL,
    dtInativo TEXT,
    cdLoginChave VARCHAR(150) NOT NULL
);
INSERT INTO usuario_nova (idUsuario, nmUsuario, cdLogin, dsSenha, dtInativo, cdLoginChave)
SELECT U.idUsuario, U.nmUsuario, U.cdLogin, U.dsSenha, U.dtInativo, K.cdLoginChave
FROM usuario U JOIN chaveLoginNova K ON K.idUsuario = U.idUsuario;
DROP TABLE usuario;
ALTER TABLE usuario_nova RENAME TO usuario;
CREATE UNIQUE INDEX uxUsuarioLogin ON usuario (cdLoginChave);

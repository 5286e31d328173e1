-- The version of each registration row: nrVersao goes up by one at every change and dtVersao keeps
-- the server's time of it, for every writer. A window sends the version it read with its save and the
-- update procedure refuses when the row holds another one (another workstation saved meanwhile).
-- A lot's version ignores flVendido, which only the contract procedures write and its window never
-- saves.

ALTER TABLE estado ADD COLUMN nrVersao INTEGER NOT NULL DEFAULT 0;
ALTER TABLE estado ADD COLUMN dtVersao TEXT;

ALTER TABLE cidade ADD COLUMN nrVersao INTEGER NOT NULL DEFAULT 0;
ALTER TABLE cidade ADD COLUMN dtVersao TEXT;

ALTER TABLE bairro ADD COLUMN nrVersao INTEGER NOT NULL DEFAULT 0;
ALTER TABLE bairro ADD COLUMN dtVersao TEXT;

ALTER TABLE logradouro ADD COLUMN nrVersao INTEGER NOT NULL DEFAULT 0;
ALTER TABLE logradouro ADD COLUMN dtVersao TEXT;

ALTER TABLE TipoContrato ADD COLUMN nrVersao INTEGER NOT NULL DEFAULT 0;
ALTER TABLE TipoContrato ADD COLUMN dtVersao TEXT;

ALTER TABLE TipoCobranca ADD COLUMN nrVersao INTEGER NOT NULL DEFAULT 0;
ALTER TABLE TipoCobranca ADD COLUMN dtVersao TEXT;

ALTER TABLE quadra ADD COLUMN nrVersao INTEGER NOT NULL DEFAULT 0;
ALTER TABLE quadra ADD COLUMN dtVersao TEXT;

ALTER TABLE lote ADD COLUMN nrVersao INTEGER NOT NULL DEFAULT 0;
ALTER TABLE lote ADD COLUMN dtVersao TEXT;

ALTER TABLE contrato ADD COLUMN nrVersao INTEGER NOT NULL DEFAULT 0;
ALTER TABLE contrato ADD COLUMN dtVersao TEXT;

ALTER TABLE usuario ADD COLUMN nrVersao INTEGER NOT NULL DEFAULT 0;
ALTER TABLE usuario ADD COLUMN dtVersao TEXT;

CREATE TRIGGER trEstadoVersao AFTER UPDATE ON estado
    WHEN NEW.nrVersao IS OLD.nrVersao
BEGIN
    UPDATE estado SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idEstado = NEW.idEstado;
END;

CREATE TRIGGER trCidadeVersao AFTER UPDATE ON cidade
    WHEN NEW.nrVersao IS OLD.nrVersao
BEGIN
    UPDATE cidade SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idCidade = NEW.idCidade;
END;

CREATE TRIGGER trBairroVersao AFTER UPDATE ON bairro
    WHEN NEW.nrVersao IS OLD.nrVersao
BEGIN
    UPDATE bairro SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idBairro = NEW.idBairro;
END;

CREATE TRIGGER trLogradouroVersao AFTER UPDATE ON logradouro
    WHEN NEW.nrVersao IS OLD.nrVersao
BEGIN
    UPDATE logradouro SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idLogradouro = NEW.idLogradouro;
END;

CREATE TRIGGER trTipoContratoVersao AFTER UPDATE ON TipoContrato
    WHEN NEW.nrVersao IS OLD.nrVersao
BEGIN
    UPDATE TipoContrato SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idTipoContrato = NEW.idTipoContrato;
END;

CREATE TRIGGER trTipoCobrancaVersao AFTER UPDATE ON TipoCobranca
    WHEN NEW.nrVersao IS OLD.nrVersao
BEGIN
    UPDATE TipoCobranca SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idTipoCobranca = NEW.idTipoCobranca;
END;

CREATE TRIGGER trQuadraVersao AFTER UPDATE ON quadra
    WHEN NEW.nrVersao IS OLD.nrVersao
BEGIN
    UPDATE quadra SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idQuadra = NEW.idQuadra;
END;

CREATE TRIGGER trLoteVersao AFTER UPDATE OF cdLote, idQuadra, mLote, cdMatricula, idUF, idCidade, idBairro,
    idLogradouro, mLoteFrente, mLoteFundo, mLoteEsquerdo, mLoteDireito, nnVarzelonte, cdCEP, cdImovel,
    cdLocalidadeCartografica ON lote
    WHEN NEW.nrVersao IS OLD.nrVersao
BEGIN
    UPDATE lote SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idLote = NEW.idLote;
END;

-- The insert's own rewrite of the search column (trContratoBuscaInsere) is no change of the contract.
CREATE TRIGGER trContratoVersao AFTER UPDATE ON contrato
    WHEN NEW.nrVersao IS OLD.nrVersao AND OLD.nmClienteBusca IS NOT NULL
BEGIN
    UPDATE contrato SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idContrato = NEW.idContrato;
END;

CREATE TRIGGER trUsuarioVersao AFTER UPDATE ON usuario
    WHEN NEW.nrVersao IS OLD.nrVersao
BEGIN
    UPDATE usuario SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idUsuario = NEW.idUsuario;
END;

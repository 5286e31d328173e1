-- The version of each registration row: nrVersao goes up by one at every change of a stored value
-- and dtVersao keeps the server's time of it, for every writer; an UPDATE that leaves every value as
-- it was leaves the version as it was. A window sends the version it read with its save and the update
-- procedure refuses when the row holds another one (another workstation saved meanwhile).
-- A lot's version ignores flVendido, which only the contract procedures write and its window never
-- saves.
-- Each trigger compares every column of its table: a column added later is added to its trigger.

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
    AND (NEW.idEstado, NEW.sgEstado)
    IS NOT (OLD.idEstado, OLD.sgEstado)
BEGIN
    UPDATE estado SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idEstado = NEW.idEstado;
END;

CREATE TRIGGER trCidadeVersao AFTER UPDATE ON cidade
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idCidade, NEW.nmCidade, NEW.idEstado)
    IS NOT (OLD.idCidade, OLD.nmCidade, OLD.idEstado)
BEGIN
    UPDATE cidade SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idCidade = NEW.idCidade;
END;

CREATE TRIGGER trBairroVersao AFTER UPDATE ON bairro
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idBairro, NEW.nmBairro, NEW.idCidade)
    IS NOT (OLD.idBairro, OLD.nmBairro, OLD.idCidade)
BEGIN
    UPDATE bairro SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idBairro = NEW.idBairro;
END;

CREATE TRIGGER trLogradouroVersao AFTER UPDATE ON logradouro
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idLogradouro, NEW.dsLogradouro, NEW.idBairro, NEW.cdCEP)
    IS NOT (OLD.idLogradouro, OLD.dsLogradouro, OLD.idBairro, OLD.cdCEP)
BEGIN
    UPDATE logradouro SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idLogradouro = NEW.idLogradouro;
END;

CREATE TRIGGER trTipoContratoVersao AFTER UPDATE ON TipoContrato
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idTipoContrato, NEW.nmTipoContrato)
    IS NOT (OLD.idTipoContrato, OLD.nmTipoContrato)
BEGIN
    UPDATE TipoContrato SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idTipoContrato = NEW.idTipoContrato;
END;

CREATE TRIGGER trTipoCobrancaVersao AFTER UPDATE ON TipoCobranca
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idTipoCobranca, NEW.nmTipoCobranca, NEW.prMulta, NEW.prJuros,
         NEW.vlDespesaAdministrativa, NEW.vlDespesaJudicial, NEW.vlDespesaExtraJudicial,
         NEW.flUtilizarIGPM, NEW.prIGPM)
    IS NOT (OLD.idTipoCobranca, OLD.nmTipoCobranca, OLD.prMulta, OLD.prJuros,
            OLD.vlDespesaAdministrativa, OLD.vlDespesaJudicial, OLD.vlDespesaExtraJudicial,
            OLD.flUtilizarIGPM, OLD.prIGPM)
BEGIN
    UPDATE TipoCobranca SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idTipoCobranca = NEW.idTipoCobranca;
END;

CREATE TRIGGER trQuadraVersao AFTER UPDATE ON quadra
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idQuadra, NEW.cdQuadra)
    IS NOT (OLD.idQuadra, OLD.cdQuadra)
BEGIN
    UPDATE quadra SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idQuadra = NEW.idQuadra;
END;

CREATE TRIGGER trLoteVersao AFTER UPDATE OF cdLote, idQuadra, mLote, cdMatricula, idUF, idCidade,
    idBairro, idLogradouro, mLoteFrente, mLoteFundo, mLoteEsquerdo, mLoteDireito, nnVarzelonte, cdCEP,
    cdImovel, cdLocalidadeCartografica ON lote
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.cdLote, NEW.idQuadra, NEW.mLote, NEW.cdMatricula, NEW.idUF, NEW.idCidade, NEW.idBairro,
         NEW.idLogradouro, NEW.mLoteFrente, NEW.mLoteFundo, NEW.mLoteEsquerdo, NEW.mLoteDireito,
         NEW.nnVarzelonte, NEW.cdCEP, NEW.cdImovel, NEW.cdLocalidadeCartografica)
    IS NOT (OLD.cdLote, OLD.idQuadra, OLD.mLote, OLD.cdMatricula, OLD.idUF, OLD.idCidade,
            OLD.idBairro, OLD.idLogradouro, OLD.mLoteFrente, OLD.mLoteFundo, OLD.mLoteEsquerdo,
            OLD.mLoteDireito, OLD.nnVarzelonte, OLD.cdCEP, OLD.cdImovel,
            OLD.cdLocalidadeCartografica)
BEGIN
    UPDATE lote SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idLote = NEW.idLote;
END;

-- nmClienteBusca follows nmCliente (trContratoBuscaInsere, trContratoBuscaAltera): its own rewrite is
-- no change of the contract.
CREATE TRIGGER trContratoVersao AFTER UPDATE ON contrato
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idContrato, NEW.nmCliente, NEW.cdCPF, NEW.cdRG, NEW.dtNascimento, NEW.cdCelular,
         NEW.dsEmail, NEW.idProfissao, NEW.idEstadoCivil, NEW.nmCliente2, NEW.cdCPF2, NEW.cdRG2,
         NEW.dtNascimento2, NEW.cdCelular2, NEW.dsEmail2, NEW.idProfissao2, NEW.idEstadoCivil2,
         NEW.dtCadastro, NEW.idLote, NEW.vlEntrada, NEW.qtdParcelasEntrada, NEW.dtVencimentoEntrada,
         NEW.qtdParcelas, NEW.vlParcela, NEW.dtPrimeiroVencimento, NEW.idUF, NEW.idCidade,
         NEW.idBairro, NEW.idLogradouro, NEW.nnResidencia, NEW.cdCEP, NEW.dsObservacao,
         NEW.idUsuario, NEW.idTipoContrato, NEW.idTipoCobranca, NEW.flCancelado, NEW.dtCancelado,
         NEW.idUsuarioCancelamento)
    IS NOT (OLD.idContrato, OLD.nmCliente, OLD.cdCPF, OLD.cdRG, OLD.dtNascimento, OLD.cdCelular,
            OLD.dsEmail, OLD.idProfissao, OLD.idEstadoCivil, OLD.nmCliente2, OLD.cdCPF2, OLD.cdRG2,
            OLD.dtNascimento2, OLD.cdCelular2, OLD.dsEmail2, OLD.idProfissao2, OLD.idEstadoCivil2,
            OLD.dtCadastro, OLD.idLote, OLD.vlEntrada, OLD.qtdParcelasEntrada,
            OLD.dtVencimentoEntrada, OLD.qtdParcelas, OLD.vlParcela, OLD.dtPrimeiroVencimento,
            OLD.idUF, OLD.idCidade, OLD.idBairro, OLD.idLogradouro, OLD.nnResidencia, OLD.cdCEP,
            OLD.dsObservacao, OLD.idUsuario, OLD.idTipoContrato, OLD.idTipoCobranca,
            OLD.flCancelado, OLD.dtCancelado, OLD.idUsuarioCancelamento)
BEGIN
    UPDATE contrato SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idContrato = NEW.idContrato;
END;

CREATE TRIGGER trUsuarioVersao AFTER UPDATE ON usuario
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idUsuario, NEW.nmUsuario, NEW.cdLogin, NEW.dsSenha, NEW.dtInativo, NEW.cdLoginChave)
    IS NOT (OLD.idUsuario, OLD.nmUsuario, OLD.cdLogin, OLD.dsSenha, OLD.dtInativo, OLD.cdLoginChave)
BEGIN
    UPDATE usuario SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idUsuario = NEW.idUsuario;
END;

-- Step 10: a registration row's version moves only when a stored value changes. An UPDATE that
-- leaves every value as it was (a save with nothing typed, a script writing the same values) no
-- longer moves nrVersao, and the search column's own rewrite after a buyer's rename is no second
-- change of the contract. Each trigger compares every column of its table but the contract's
-- nmClienteBusca; the lot's, only what its window saves (a sale is no change of a lot form).

DROP TRIGGER trEstadoVersao;
CREATE TRIGGER trEstadoVersao AFTER UPDATE ON estado
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idEstado, NEW.sgEstado)
    IS NOT (OLD.idEstado, OLD.sgEstado)
BEGIN
    UPDATE estado SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idEstado = NEW.idEstado;
END;

DROP TRIGGER trCidadeVersao;
CREATE TRIGGER trCidadeVersao AFTER UPDATE ON cidade
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idCidade, NEW.nmCidade, NEW.idEstado)
    IS NOT (OLD.idCidade, OLD.nmCidade, OLD.idEstado)
BEGIN
    UPDATE cidade SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idCidade = NEW.idCidade;
END;

DROP TRIGGER trBairroVersao;
CREATE TRIGGER trBairroVersao AFTER UPDATE ON bairro
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idBairro, NEW.nmBairro, NEW.idCidade)
    IS NOT (OLD.idBairro, OLD.nmBairro, OLD.idCidade)
BEGIN
    UPDATE bairro SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idBairro = NEW.idBairro;
END;

DROP TRIGGER trLogradouroVersao;
CREATE TRIGGER trLogradouroVersao AFTER UPDATE ON logradouro
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idLogradouro, NEW.dsLogradouro, NEW.idBairro, NEW.cdCEP)
    IS NOT (OLD.idLogradouro, OLD.dsLogradouro, OLD.idBairro, OLD.cdCEP)
BEGIN
    UPDATE logradouro SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idLogradouro = NEW.idLogradouro;
END;

DROP TRIGGER trTipoContratoVersao;
CREATE TRIGGER trTipoContratoVersao AFTER UPDATE ON TipoContrato
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idTipoContrato, NEW.nmTipoContrato)
    IS NOT (OLD.idTipoContrato, OLD.nmTipoContrato)
BEGIN
    UPDATE TipoContrato SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idTipoContrato = NEW.idTipoContrato;
END;

DROP TRIGGER trTipoCobrancaVersao;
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

DROP TRIGGER trQuadraVersao;
CREATE TRIGGER trQuadraVersao AFTER UPDATE ON quadra
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idQuadra, NEW.cdQuadra)
    IS NOT (OLD.idQuadra, OLD.cdQuadra)
BEGIN
    UPDATE quadra SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idQuadra = NEW.idQuadra;
END;

DROP TRIGGER trLoteVersao;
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

DROP TRIGGER trContratoVersao;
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

DROP TRIGGER trUsuarioVersao;
CREATE TRIGGER trUsuarioVersao AFTER UPDATE ON usuario
    WHEN NEW.nrVersao IS OLD.nrVersao
    AND (NEW.idUsuario, NEW.nmUsuario, NEW.cdLogin, NEW.dsSenha, NEW.dtInativo, NEW.cdLoginChave)
    IS NOT (OLD.idUsuario, OLD.nmUsuario, OLD.cdLogin, OLD.dsSenha, OLD.dtInativo, OLD.cdLoginChave)
BEGIN
    UPDATE usuario SET nrVersao = OLD.nrVersao + 1, dtVersao = GETDATE() WHERE idUsuario = NEW.idUsuario;
END;

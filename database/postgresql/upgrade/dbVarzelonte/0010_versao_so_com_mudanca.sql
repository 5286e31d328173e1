-- Step 10: a registration row's version moves only when a stored value changes. An UPDATE that
-- leaves every value as it was (a save with nothing typed, a script writing the same values) no
-- longer moves nrVersao (the lot still compares only the columns its window saves).

DROP TRIGGER trEstadoVersao ON estado;
CREATE TRIGGER trEstadoVersao BEFORE UPDATE ON estado
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

DROP TRIGGER trCidadeVersao ON cidade;
CREATE TRIGGER trCidadeVersao BEFORE UPDATE ON cidade
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

DROP TRIGGER trBairroVersao ON bairro;
CREATE TRIGGER trBairroVersao BEFORE UPDATE ON bairro
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

DROP TRIGGER trLogradouroVersao ON logradouro;
CREATE TRIGGER trLogradouroVersao BEFORE UPDATE ON logradouro
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

DROP TRIGGER trTipoContratoVersao ON TipoContrato;
CREATE TRIGGER trTipoContratoVersao BEFORE UPDATE ON TipoContrato
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

DROP TRIGGER trTipoCobrancaVersao ON TipoCobranca;
CREATE TRIGGER trTipoCobrancaVersao BEFORE UPDATE ON TipoCobranca
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

DROP TRIGGER trQuadraVersao ON quadra;
CREATE TRIGGER trQuadraVersao BEFORE UPDATE ON quadra
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

DROP TRIGGER trLoteVersao ON lote;
CREATE TRIGGER trLoteVersao BEFORE UPDATE OF cdLote, idQuadra, mLote, cdMatricula, idUF, idCidade,
    idBairro, idLogradouro, mLoteFrente, mLoteFundo, mLoteEsquerdo, mLoteDireito, nnVarzelonte, cdCEP,
    cdImovel, cdLocalidadeCartografica ON lote
    FOR EACH ROW
    -- One flat OR, not a row comparison: the server stores that as nested ORs, which a dump and
    -- restore reads back flattened, so the copy's definition would differ from the original's.
    WHEN (OLD.cdLote IS DISTINCT FROM NEW.cdLote
          OR OLD.idQuadra IS DISTINCT FROM NEW.idQuadra
          OR OLD.mLote IS DISTINCT FROM NEW.mLote
          OR OLD.cdMatricula IS DISTINCT FROM NEW.cdMatricula
          OR OLD.idUF IS DISTINCT FROM NEW.idUF
          OR OLD.idCidade IS DISTINCT FROM NEW.idCidade
          OR OLD.idBairro IS DISTINCT FROM NEW.idBairro
          OR OLD.idLogradouro IS DISTINCT FROM NEW.idLogradouro
          OR OLD.mLoteFrente IS DISTINCT FROM NEW.mLoteFrente
          OR OLD.mLoteFundo IS DISTINCT FROM NEW.mLoteFundo
          OR OLD.mLoteEsquerdo IS DISTINCT FROM NEW.mLoteEsquerdo
          OR OLD.mLoteDireito IS DISTINCT FROM NEW.mLoteDireito
          OR OLD.nnVarzelonte IS DISTINCT FROM NEW.nnVarzelonte
          OR OLD.cdCEP IS DISTINCT FROM NEW.cdCEP
          OR OLD.cdImovel IS DISTINCT FROM NEW.cdImovel
          OR OLD.cdLocalidadeCartografica IS DISTINCT FROM NEW.cdLocalidadeCartografica)
    EXECUTE FUNCTION trNovaVersao();

DROP TRIGGER trContratoVersao ON contrato;
CREATE TRIGGER trContratoVersao BEFORE UPDATE ON contrato
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

DROP TRIGGER trUsuarioVersao ON usuario;
CREATE TRIGGER trUsuarioVersao BEFORE UPDATE ON usuario
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

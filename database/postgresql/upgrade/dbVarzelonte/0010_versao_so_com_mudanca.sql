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
    WHEN ((OLD.cdLote, OLD.idQuadra, OLD.mLote, OLD.cdMatricula, OLD.idUF, OLD.idCidade,
           OLD.idBairro, OLD.idLogradouro, OLD.mLoteFrente, OLD.mLoteFundo, OLD.mLoteEsquerdo,
           OLD.mLoteDireito, OLD.nnVarzelonte, OLD.cdCEP, OLD.cdImovel, OLD.cdLocalidadeCartografica)
        IS DISTINCT FROM (NEW.cdLote, NEW.idQuadra, NEW.mLote, NEW.cdMatricula, NEW.idUF,
                          NEW.idCidade, NEW.idBairro, NEW.idLogradouro, NEW.mLoteFrente,
                          NEW.mLoteFundo, NEW.mLoteEsquerdo, NEW.mLoteDireito, NEW.nnVarzelonte,
                          NEW.cdCEP, NEW.cdImovel, NEW.cdLocalidadeCartografica))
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

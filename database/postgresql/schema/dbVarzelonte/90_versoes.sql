-- The version of each registration row: nrVersao goes up by one at every change of a stored value
-- and dtVersao keeps the server's time of it, for every writer; an UPDATE that leaves every value as
-- it was leaves the version as it was. A window sends the version it read with its save and the update
-- procedure refuses when the row holds another one (another workstation saved meanwhile).
-- A lot's version ignores flVendido, which only the contract procedures write and its window never
-- saves.

ALTER TABLE estado ADD COLUMN nrVersao integer NOT NULL DEFAULT 0;
ALTER TABLE estado ADD COLUMN dtVersao timestamp(0);

ALTER TABLE cidade ADD COLUMN nrVersao integer NOT NULL DEFAULT 0;
ALTER TABLE cidade ADD COLUMN dtVersao timestamp(0);

ALTER TABLE bairro ADD COLUMN nrVersao integer NOT NULL DEFAULT 0;
ALTER TABLE bairro ADD COLUMN dtVersao timestamp(0);

ALTER TABLE logradouro ADD COLUMN nrVersao integer NOT NULL DEFAULT 0;
ALTER TABLE logradouro ADD COLUMN dtVersao timestamp(0);

ALTER TABLE TipoContrato ADD COLUMN nrVersao integer NOT NULL DEFAULT 0;
ALTER TABLE TipoContrato ADD COLUMN dtVersao timestamp(0);

ALTER TABLE TipoCobranca ADD COLUMN nrVersao integer NOT NULL DEFAULT 0;
ALTER TABLE TipoCobranca ADD COLUMN dtVersao timestamp(0);

ALTER TABLE quadra ADD COLUMN nrVersao integer NOT NULL DEFAULT 0;
ALTER TABLE quadra ADD COLUMN dtVersao timestamp(0);

ALTER TABLE lote ADD COLUMN nrVersao integer NOT NULL DEFAULT 0;
ALTER TABLE lote ADD COLUMN dtVersao timestamp(0);

ALTER TABLE contrato ADD COLUMN nrVersao integer NOT NULL DEFAULT 0;
ALTER TABLE contrato ADD COLUMN dtVersao timestamp(0);

ALTER TABLE usuario ADD COLUMN nrVersao integer NOT NULL DEFAULT 0;
ALTER TABLE usuario ADD COLUMN dtVersao timestamp(0);

CREATE FUNCTION trNovaVersao() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.nrVersao := OLD.nrVersao + 1;
    NEW.dtVersao := dbVarzelonte.GETDATE();
    RETURN NEW;
END
$$;

CREATE TRIGGER trEstadoVersao BEFORE UPDATE ON estado
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

CREATE TRIGGER trCidadeVersao BEFORE UPDATE ON cidade
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

CREATE TRIGGER trBairroVersao BEFORE UPDATE ON bairro
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

CREATE TRIGGER trLogradouroVersao BEFORE UPDATE ON logradouro
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

CREATE TRIGGER trTipoContratoVersao BEFORE UPDATE ON TipoContrato
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

CREATE TRIGGER trTipoCobrancaVersao BEFORE UPDATE ON TipoCobranca
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

CREATE TRIGGER trQuadraVersao BEFORE UPDATE ON quadra
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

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

CREATE TRIGGER trContratoVersao BEFORE UPDATE ON contrato
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

CREATE TRIGGER trUsuarioVersao BEFORE UPDATE ON usuario
    FOR EACH ROW
    WHEN (OLD.* IS DISTINCT FROM NEW.*)
    EXECUTE FUNCTION trNovaVersao();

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

CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA dbVarzelonte;
CREATE INDEX ixContratoTrigrama ON contrato USING gin (nmClienteBusca gin_trgm_ops);

DROP INDEX ixFaturaVencimento;
CREATE INDEX ixFaturaAbertaContrato ON fatura (idContrato, dtVencimento) WHERE dtPago IS NULL AND flDeletado = 0;

DROP INDEX ixFaturaPagamentoFatura;
CREATE UNIQUE INDEX uxFaturaPagamentoFatura ON finFaturaPagamento (idFatura);

DROP INDEX ixEstornoFatura;
CREATE UNIQUE INDEX uxEstornoPagamento ON estornoFatura (idFatura, idPagamentoEstornado);

ALTER TABLE AtualizacaoAnual_Contrato ADD COLUMN anoAniversario integer;
UPDATE AtualizacaoAnual_Contrato L
SET anoAniversario = (SELECT A.anoAniversario FROM AtualizacaoAnual A WHERE A.idRegistro = L.idRegistro);
DROP INDEX ixAtualizacaoAnualContrato;
CREATE UNIQUE INDEX uxAtualizacaoAnualContratoAno ON AtualizacaoAnual_Contrato (idContrato, anoAniversario);
CREATE FUNCTION trAtualizacaoAnualContratoAno() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.anoAniversario := (SELECT A.anoAniversario FROM dbVarzelonte.AtualizacaoAnual A
                           WHERE A.idRegistro = NEW.idRegistro);
    RETURN NEW;
END
$$;
CREATE TRIGGER trAtualizacaoAnualContratoAno BEFORE INSERT ON AtualizacaoAnual_Contrato
    FOR EACH ROW EXECUTE FUNCTION trAtualizacaoAnualContratoAno();

ALTER TABLE usuario ADD COLUMN cdLoginChave varchar(150);
UPDATE usuario U SET cdLoginChave = K.cdLoginChave FROM chaveLoginNova K WHERE K.idUsuario = U.idUsuario;
ALTER TABLE usuario ALTER COLUMN cdLoginChave SET NOT NULL;
DROP INDEX uxUsuarioLogin;
CREATE UNIQUE INDEX uxUsuarioLogin ON usuario (cdLoginChave);

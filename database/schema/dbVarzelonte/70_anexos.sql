-- Files attached to a contract. The files live on the company's web server; a row holds the stored
-- name under the attachments' base address, or a full https address for files another system stored.
CREATE TABLE arquivoContrato (
    idArquivo INTEGER PRIMARY KEY,
    nmArquivo VARCHAR(250) NOT NULL,
    dsTamanho VARCHAR(150),
    idContrato INTEGER NOT NULL REFERENCES contrato (idContrato),
    dtEnviado TEXT,
    idUsuarioEnvio INTEGER
);
CREATE INDEX ixArquivoContrato ON arquivoContrato (idContrato);

-- Blocks, lots, contracts and contract messages.

CREATE TABLE quadra (
    idQuadra INTEGER PRIMARY KEY,
    cdQuadra VARCHAR(50) NOT NULL
);
CREATE UNIQUE INDEX uxQuadraCodigo ON quadra (lower(trim(cdQuadra)));

-- Measures in metres (area in square metres), two decimals. flVendido is kept by the contract
-- procedures only; it must never be NULL, or the contract window would hide the lot forever.
CREATE TABLE lote (
    idLote INTEGER PRIMARY KEY,
    cdLote VARCHAR(50) NOT NULL,
    idQuadra INTEGER NOT NULL REFERENCES quadra (idQuadra),
    mLote NUMERIC(19,2),
    cdMatricula VARCHAR(50),
    idUF INTEGER,
    idCidade INTEGER,
    idBairro INTEGER,
    idLogradouro INTEGER,
    mLoteFrente NUMERIC(19,2),
    mLoteFundo NUMERIC(19,2),
    mLoteEsquerdo NUMERIC(19,2),
    mLoteDireito NUMERIC(19,2),
    nnVarzelonte VARCHAR(50),
    cdCEP VARCHAR(50),
    cdImovel VARCHAR(50),
    cdLocalidadeCartografica VARCHAR(50),
    flVendido INTEGER NOT NULL DEFAULT 0
);
-- A lot code is unique within its block.
CREATE UNIQUE INDEX uxLoteCodigo ON lote (idQuadra, lower(trim(cdLote)));

-- Buyer 1 and the optional buyer 2; CPF and mobile numbers as digits. The residence address may be
-- left without state, city or district (0 is sent for "none"), so those carry no reference.
CREATE TABLE contrato (
    idContrato INTEGER PRIMARY KEY,
    nmCliente VARCHAR(150) NOT NULL,
    cdCPF VARCHAR(50),
    cdRG VARCHAR(50),
    dtNascimento TEXT,
    cdCelular VARCHAR(20),
    dsEmail VARCHAR(50),
    idProfissao INTEGER,
    idEstadoCivil INTEGER,
    nmCliente2 VARCHAR(70),
    cdCPF2 VARCHAR(20),
    cdRG2 VARCHAR(30),
    dtNascimento2 TEXT,
    cdCelular2 VARCHAR(25),
    dsEmail2 VARCHAR(100),
    idProfissao2 INTEGER,
    idEstadoCivil2 INTEGER,
    dtCadastro TEXT NOT NULL,
    idLote INTEGER NOT NULL REFERENCES lote (idLote),
    vlEntrada NUMERIC(19,2) NOT NULL DEFAULT 0,
    qtdParcelasEntrada INTEGER,
    dtVencimentoEntrada TEXT,
    qtdParcelas INTEGER NOT NULL,
    vlParcela NUMERIC(19,2) NOT NULL,
    dtPrimeiroVencimento TEXT NOT NULL,
    idUF INTEGER,
    idCidade INTEGER,
    idBairro INTEGER,
    idLogradouro INTEGER NOT NULL REFERENCES logradouro (idLogradouro),
    nnResidencia VARCHAR(50),
    cdCEP VARCHAR(20),
    dsObservacao TEXT,
    idUsuario INTEGER,
    idTipoContrato INTEGER REFERENCES TipoContrato (idTipoContrato),
    idTipoCobranca INTEGER REFERENCES TipoCobranca (idTipoCobranca),
    flCancelado INTEGER NOT NULL DEFAULT 0,
    dtCancelado TEXT,
    nmClienteBusca VARCHAR(150)
);
CREATE INDEX ixContratoLote ON contrato (idLote);
-- A lot is held by one contract at most that is not cancelled.
CREATE UNIQUE INDEX uxContratoLoteVivo ON contrato (idLote) WHERE flCancelado = 0;
-- Clients by name as a reader expects (case and accents ignored, then the name), and a client's
-- contracts together (CPF, then key): the delinquency report's order.
CREATE INDEX ixContratoCliente ON contrato (nmClienteBusca, nmCliente, cdCPF, idContrato);

-- nmClienteBusca is nmCliente as norm() gives it (lower case, no accents), kept here for every
-- writer, so a name search compares stored text instead of normalising each row; NOCASE lets a
-- prefix search (LIKE 'x%') use the index.
CREATE INDEX ixContratoBusca ON contrato (nmClienteBusca COLLATE NOCASE);
CREATE TRIGGER trContratoBuscaInsere AFTER INSERT ON contrato
BEGIN
    UPDATE contrato SET nmClienteBusca = norm(NEW.nmCliente) WHERE idContrato = NEW.idContrato;
END;
CREATE TRIGGER trContratoBuscaAltera AFTER UPDATE OF nmCliente, nmClienteBusca ON contrato
    WHEN NEW.nmClienteBusca IS NOT norm(NEW.nmCliente)
BEGIN
    UPDATE contrato SET nmClienteBusca = norm(NEW.nmCliente) WHERE idContrato = NEW.idContrato;
END;

-- The trigrams of nmClienteBusca, so a search for a text anywhere in the name (LIKE '%x%') reads the
-- few contracts that hold its trigrams instead of every contract; PostgreSQL keeps the same in the GIN
-- index ixContratoTrigrama. Kept here for every writer; the rowid is the contract's key.
CREATE VIRTUAL TABLE contratoTrigrama USING fts5(nmClienteBusca, tokenize = 'trigram', columnsize = 0);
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

-- Notes on a contract; created active, only ever deactivated.
CREATE TABLE tbgMensagem (
    idMensagem INTEGER PRIMARY KEY,
    dsTitulo VARCHAR(100) NOT NULL,
    dsMensagem TEXT NOT NULL,
    flAtiva INTEGER NOT NULL DEFAULT 1,
    dtCadastro TEXT NOT NULL,
    idUsuarioCadastro INTEGER NOT NULL,
    idContrato INTEGER NOT NULL REFERENCES contrato (idContrato)
);
CREATE INDEX ixMensagemContrato ON tbgMensagem (idContrato, flAtiva);

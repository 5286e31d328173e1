-- The shops' side of the corporate database as the shop booklet reads it: addresses, the people's
-- documents and contacts, shops with their late-charge parameters, payment methods, sales and
-- receivable titles (duplicates) and their invoices. The shop systems write these rows; this
-- program only reads them.

CREATE TABLE tbgCidade (
    idCidade INTEGER PRIMARY KEY,
    nmCidade VARCHAR(100) NOT NULL
);

CREATE TABLE tbgBairro (
    idBairro INTEGER PRIMARY KEY,
    nmBairro VARCHAR(100) NOT NULL,
    idCidade INTEGER NOT NULL REFERENCES tbgCidade (idCidade)
);

CREATE TABLE tbgLogradouro (
    idLogradouro INTEGER PRIMARY KEY,
    nmLogradouro VARCHAR(150) NOT NULL,
    idBairro INTEGER NOT NULL REFERENCES tbgBairro (idBairro)
);

CREATE VIEW vwEndereco AS
SELECT L.idLogradouro AS idLogradouro, L.nmLogradouro AS nmLogradouro, C.nmCidade AS nmCidade,
       B.nmBairro AS nmBairro
FROM tbgLogradouro L
JOIN tbgBairro B ON B.idBairro = L.idBairro
JOIN tbgCidade C ON C.idCidade = B.idCidade;

CREATE TABLE tbgPessoaJuridica (
    idPessoa INTEGER PRIMARY KEY REFERENCES tbgPessoa (idPessoa),
    cdCNPJ VARCHAR(14)
);

-- Address and phones of a person (digits only).
CREATE TABLE tbgPessoaContato (
    idPessoa INTEGER PRIMARY KEY REFERENCES tbgPessoa (idPessoa),
    idLogradouro INTEGER REFERENCES tbgLogradouro (idLogradouro),
    nnEndereco VARCHAR(10),
    dsComplemento VARCHAR(100),
    nnTelefone VARCHAR(11),
    nnCelular VARCHAR(11),
    nnCelular2 VARCHAR(11)
);

-- A person with a row in tbgPessoaFisica is a natural person ("F"), any other a company ("J").
CREATE VIEW vwPessoa AS
SELECT P.idPessoa AS idPessoa, P.nmPessoa AS nmPessoa,
       CASE WHEN PF.idPessoa IS NOT NULL THEN 'F' ELSE 'J' END AS tpPessoa,
       COALESCE(PF.cdCPF, PJ.cdCNPJ) AS cdCPFCNPJ, C.idLogradouro AS idLogradouro,
       C.nnEndereco AS nnEndereco, C.dsComplemento AS dsComplemento, C.nnTelefone AS nnTelefone,
       C.nnCelular AS nnCelular, C.nnCelular2 AS nnCelular2
FROM tbgPessoa P
LEFT JOIN tbgPessoaFisica PF ON PF.idPessoa = P.idPessoa
LEFT JOIN tbgPessoaJuridica PJ ON PJ.idPessoa = P.idPessoa
LEFT JOIN tbgPessoaContato C ON C.idPessoa = P.idPessoa;

CREATE TABLE tbgLoja (
    idLoja INTEGER PRIMARY KEY,
    cdLoja VARCHAR(10) NOT NULL,
    nmLoja VARCHAR(100) NOT NULL,
    nmRazaoSocial VARCHAR(150),
    idLogradouro INTEGER REFERENCES tbgLogradouro (idLogradouro),
    nnEndereco VARCHAR(10),
    nnTelefone VARCHAR(11),
    nnCelular VARCHAR(11)
);

-- Late charge of a shop's invoices: vlJuros per month once qtDiasJuros days past the due date.
CREATE TABLE tbgParametroLoja (
    idLoja INTEGER PRIMARY KEY REFERENCES tbgLoja (idLoja),
    qtDiasJuros INTEGER,
    vlJuros NUMERIC(19,2)
);

CREATE VIEW vwParametroLoja AS
SELECT idLoja, qtDiasJuros, vlJuros FROM tbgParametroLoja;

CREATE VIEW vwLoja AS
SELECT L.idLoja AS idLoja, L.cdLoja AS cdLoja, L.nmLoja AS nmLoja,
       CASE WHEN E.nmLogradouro IS NULL THEN NULL
            ELSE E.nmLogradouro || COALESCE(', ' || L.nnEndereco, '') END AS EnderecoLoja,
       E.nmCidade AS CidadeLoja, E.nmBairro AS BairroLoja, L.nmRazaoSocial AS RazaoLoja,
       L.nnTelefone AS nnTelefone, L.nnCelular AS nnCelular, PL.qtDiasJuros AS qtDiasJuros, PL.vlJuros AS vlJuros
FROM tbgLoja L
LEFT JOIN vwEndereco E ON E.idLogradouro = L.idLogradouro
LEFT JOIN tbgParametroLoja PL ON PL.idLoja = L.idLoja;

-- prcDesconto: the share of the invoice taken off for payment in cash by the due date, as a
-- fraction (0.05 is 5 %).
CREATE TABLE finFormaPagamento (
    idFormaPagamento INTEGER PRIMARY KEY,
    dsFormaPagamento VARCHAR(60) NOT NULL,
    flEmiteCarne INTEGER NOT NULL DEFAULT 0 CHECK (flEmiteCarne IN (0, 1)),
    prcDesconto NUMERIC(9,4)
);

CREATE TABLE tbgVenda (
    idVenda INTEGER PRIMARY KEY,
    cdVenda INTEGER NOT NULL,
    dtVenda TEXT NOT NULL,
    idPessoa INTEGER NOT NULL REFERENCES tbgPessoa (idPessoa),
    idLoja INTEGER NOT NULL REFERENCES tbgLoja (idLoja),
    idVendedor INTEGER
);
CREATE INDEX ixVendaCodigo ON tbgVenda (cdVenda);

CREATE TABLE finDuplicata (
    idDuplicata INTEGER PRIMARY KEY,
    cdDuplicata INTEGER NOT NULL,
    dtEmissao TEXT NOT NULL,
    dtRegistro TEXT,
    idPessoa INTEGER NOT NULL REFERENCES tbgPessoa (idPessoa),
    idLoja INTEGER NOT NULL REFERENCES tbgLoja (idLoja)
);
CREATE INDEX ixDuplicataCodigo ON finDuplicata (cdDuplicata);

-- An invoice of a sale or of a duplicate. vlJuros is the invoice's own interest; vlDesconto and
-- prcDesconto (a percentage) the cash discount offered on a sale's invoice.
CREATE TABLE finFatura (
    idFatura INTEGER PRIMARY KEY,
    idVenda INTEGER REFERENCES tbgVenda (idVenda),
    idDuplicata INTEGER REFERENCES finDuplicata (idDuplicata),
    cdReferencia VARCHAR(20) NOT NULL,
    vlFatura NUMERIC(19,2) NOT NULL,
    dtVencimento TEXT NOT NULL,
    vlPago NUMERIC(19,2),
    dtPago TEXT,
    vlJuros NUMERIC(19,2),
    vlDesconto NUMERIC(19,2),
    prcDesconto NUMERIC(9,4),
    idFormaPagamento INTEGER NOT NULL REFERENCES finFormaPagamento (idFormaPagamento),
    CHECK ((idVenda IS NULL) <> (idDuplicata IS NULL))
);
CREATE INDEX ixFaturaVenda ON finFatura (idVenda);
CREATE INDEX ixFaturaDuplicata ON finFatura (idDuplicata);

CREATE VIEW vwFatura AS
SELECT idFatura, idVenda, idDuplicata, cdReferencia, vlFatura, dtVencimento, vlPago, dtPago, vlJuros, vlDesconto,
       prcDesconto, idFormaPagamento
FROM finFatura;

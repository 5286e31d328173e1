-- dbCorporativo: the company's corporate database, shared with its other systems.
-- Dates are text 'yyyy-MM-dd HH:mm:ss' (date-only columns 'yyyy-MM-dd'); amounts NUMERIC(19,2).

CREATE TABLE tbgEmpresa (
    idEmpresa INTEGER PRIMARY KEY,
    nmFantasia VARCHAR(100) NOT NULL,
    nmRazaoSocial VARCHAR(150),
    cdCNPJ VARCHAR(14)
);

CREATE TABLE tbgFilial (
    idFilial INTEGER PRIMARY KEY,
    nmFilial VARCHAR(100) NOT NULL,
    idFilialAdministrativa INTEGER,
    idEmpresa INTEGER NOT NULL REFERENCES tbgEmpresa (idEmpresa),
    idRamoDeAtividade INTEGER NOT NULL DEFAULT 1,
    flDesativada INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE tbgPessoa (
    idPessoa INTEGER PRIMARY KEY,
    nmPessoa VARCHAR(100) NOT NULL
);

CREATE TABLE tbgPessoaFisica (
    idPessoa INTEGER PRIMARY KEY REFERENCES tbgPessoa (idPessoa),
    cdCPF VARCHAR(11)
);

CREATE TABLE segUsuario (
    idPessoa INTEGER PRIMARY KEY REFERENCES tbgPessoa (idPessoa),
    nmLogin VARCHAR(20) NOT NULL UNIQUE COLLATE NOCASE,
    dsSenha VARCHAR(100),
    dtInativo TEXT,
    dtVencimentoSenha TEXT,
    idFilial INTEGER REFERENCES tbgFilial (idFilial),
    idDepartamento INTEGER,
    dtTentativaLogin TEXT,
    dtUltimoAcesso TEXT,
    flPagamento INTEGER NOT NULL DEFAULT 0
);

CREATE VIEW vwUsuario AS
SELECT U.idPessoa AS idUsuario, U.idPessoa AS idPessoa, U.nmLogin AS nmLogin, P.nmPessoa AS nmUsuario,
       P.nmPessoa AS nmPessoa, U.idFilial AS idFilial, U.flPagamento AS flPagamento, U.dtInativo AS dtInativo
FROM segUsuario U
JOIN tbgPessoa P ON P.idPessoa = U.idPessoa;

CREATE TABLE segVisibilidadeFilial (
    idUsuario INTEGER NOT NULL REFERENCES segUsuario (idPessoa),
    idFilial INTEGER NOT NULL REFERENCES tbgFilial (idFilial),
    PRIMARY KEY (idUsuario, idFilial)
);

CREATE TABLE segUsuarioLoja (
    idPessoa INTEGER NOT NULL,
    idLoja INTEGER NOT NULL,
    PRIMARY KEY (idPessoa, idLoja)
);

CREATE TABLE segZavur (
    idZavur INTEGER PRIMARY KEY,
    nmZavur VARCHAR(60) NOT NULL
);

CREATE TABLE segUsuarioZavur (
    idPessoa INTEGER NOT NULL REFERENCES segUsuario (idPessoa),
    idZavur INTEGER NOT NULL REFERENCES segZavur (idZavur),
    PRIMARY KEY (idPessoa, idZavur)
);

CREATE TABLE segOperacao (
    idOperacao INTEGER PRIMARY KEY,
    cdOperacao INTEGER NOT NULL UNIQUE,
    dsOperacao VARCHAR(150)
);

CREATE TABLE segOperacaoZavur (
    idZavur INTEGER NOT NULL REFERENCES segZavur (idZavur),
    idOperacao INTEGER NOT NULL REFERENCES segOperacao (idOperacao),
    PRIMARY KEY (idZavur, idOperacao)
);

CREATE TABLE segImagemSistemas (
    idImagem INTEGER PRIMARY KEY,
    nmFantasiaEmpresa VARCHAR(100),
    imgLogin BLOB,
    imgPrincipal BLOB,
    cdCorLabels VARCHAR(30),
    dtInicio TEXT,
    dtFim TEXT
);

CREATE TABLE segHistoricoAcesso (
    idHistoricoAcesso INTEGER PRIMARY KEY,
    idUsuario INTEGER NOT NULL,
    idLoja INTEGER,
    dtInicioAcesso TEXT,
    dtFimAcesso TEXT
);

CREATE TABLE finStatusFinanceiro (
    idVendaDuplicata INTEGER NOT NULL,
    flVenda INTEGER NOT NULL,
    idStatus INTEGER NOT NULL,
    nmLoginConectado VARCHAR(20),
    dtAlteracao TEXT,
    PRIMARY KEY (idVendaDuplicata, flVenda)
);

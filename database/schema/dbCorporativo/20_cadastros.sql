-- Professions and marital statuses, chosen for the buyers of a contract.

CREATE TABLE tbgProfissao (
    idProfissao INTEGER PRIMARY KEY,
    nmProfissao VARCHAR(100) NOT NULL
);

CREATE TABLE tbgEstadoCivil (
    idEstadoCivil INTEGER PRIMARY KEY,
    dsEstadoCivil VARCHAR(30) NOT NULL
);

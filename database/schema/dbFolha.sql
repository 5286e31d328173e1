-- dbFolha: the payroll database, read at login.

CREATE TABLE folFuncionario (
    idFuncionario INTEGER PRIMARY KEY,
    nmFuncionario VARCHAR(100)
);

CREATE TABLE folCarreira (
    idCarreira INTEGER PRIMARY KEY,
    idFuncionario INTEGER NOT NULL REFERENCES folFuncionario (idFuncionario),
    idUsuario INTEGER,
    dtInicio TEXT,
    dtFim TEXT
);

CREATE VIEW vwCarreiraAtiva AS
SELECT idFuncionario, idUsuario FROM folCarreira WHERE dtFim IS NULL;

CREATE TABLE folFerias (
    idFerias INTEGER PRIMARY KEY,
    idFuncionario INTEGER NOT NULL REFERENCES folFuncionario (idFuncionario),
    dtInicioFerias TEXT,
    dtFimFerias TEXT,
    flInativo INTEGER NOT NULL DEFAULT 0
);

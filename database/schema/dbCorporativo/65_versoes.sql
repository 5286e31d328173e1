-- The catalogue of the company's programs and their released versions: the update check at login,
-- the periodic check, "Instalar Última Versão" and the welcome and about dialogs read it.

CREATE TABLE segSistema (
    idSistema INTEGER PRIMARY KEY,
    nmSistema VARCHAR(50) NOT NULL,
    flAtiva INTEGER NOT NULL DEFAULT 1 CHECK (flAtiva IN (0, 1)),
    dsURL VARCHAR(255),
    dsURLLocal VARCHAR(255)
);

CREATE TABLE segVersaoSistema (
    idVersaoSistema INTEGER PRIMARY KEY,
    idSistema INTEGER NOT NULL REFERENCES segSistema (idSistema),
    nnVersao1 INTEGER NOT NULL CHECK (nnVersao1 >= 0),
    nnVersao2 INTEGER NOT NULL CHECK (nnVersao2 >= 0),
    nnVersao3 INTEGER NOT NULL CHECK (nnVersao3 >= 0),
    nnVersao4 INTEGER NOT NULL CHECK (nnVersao4 >= 0),
    dsVersao TEXT,
    dtLancamento DATETIME,
    flAtiva INTEGER NOT NULL DEFAULT 0 CHECK (flAtiva IN (0, 1)),
    flVersaoMinima INTEGER NOT NULL DEFAULT 0 CHECK (flVersaoMinima IN (0, 1)),
    dsArquivoOrigem1 VARCHAR(255),
    dsArquivoOrigem2 VARCHAR(255),
    dsArquivoDestino VARCHAR(255),
    dsParametros VARCHAR(255)
);

CREATE INDEX ixVersaoSistema ON segVersaoSistema (idSistema, nnVersao1, nnVersao2, nnVersao3, nnVersao4);

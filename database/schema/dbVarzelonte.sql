-- dbVarzelonte: the program's own database. Business tables carry no area prefix.

-- Places: states, cities (each in a state), districts (each in a city) and streets.
CREATE TABLE estado (
    idEstado INTEGER PRIMARY KEY,
    sgEstado VARCHAR(2) NOT NULL
);
-- One state per abbreviation, also when two workstations save at once (the procedures compare
-- without accents as well).
CREATE UNIQUE INDEX uxEstadoSigla ON estado (lower(trim(sgEstado)));

CREATE TABLE cidade (
    idCidade INTEGER PRIMARY KEY,
    nmCidade VARCHAR(100) NOT NULL,
    idEstado INTEGER NOT NULL REFERENCES estado (idEstado)
);

CREATE TABLE bairro (
    idBairro INTEGER PRIMARY KEY,
    nmBairro VARCHAR(50) NOT NULL,
    idCidade INTEGER NOT NULL REFERENCES cidade (idCidade)
);

-- idBairro carries no reference: streets of older data may name a district that no longer exists.
CREATE TABLE logradouro (
    idLogradouro INTEGER PRIMARY KEY,
    dsLogradouro VARCHAR(100) NOT NULL,
    idBairro INTEGER,
    cdCEP VARCHAR(50)
);

-- Contract and charge types. Keys are stable: other parts of the program name type keys.
CREATE TABLE TipoContrato (
    idTipoContrato INTEGER PRIMARY KEY,
    nmTipoContrato VARCHAR(50) NOT NULL
);

-- Percentages (2 for 2 %); 0 is stored as NULL, prIGPM is NULL unless flUtilizarIGPM.
CREATE TABLE TipoCobranca (
    idTipoCobranca INTEGER PRIMARY KEY,
    nmTipoCobranca VARCHAR(50) NOT NULL,
    prMulta NUMERIC(19,2),
    prJuros NUMERIC(19,2),
    vlDespesaAdministrativa NUMERIC(19,2),
    vlDespesaJudicial NUMERIC(19,2),
    vlDespesaExtraJudicial NUMERIC(19,2),
    flUtilizarIGPM INTEGER NOT NULL DEFAULT 0,
    prIGPM NUMERIC(19,2)
);

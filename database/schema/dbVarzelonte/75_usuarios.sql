-- The program's own user list: name, login, password hash (MD5, 32 hexadecimal digits, as other
-- company systems read it) and the date from which the user is inactive.

CREATE TABLE usuario (
    idUsuario INTEGER PRIMARY KEY,
    nmUsuario VARCHAR(150) NOT NULL,
    cdLogin VARCHAR(50) NOT NULL,
    dsSenha VARCHAR(150) NOT NULL,
    dtInativo TEXT,
    -- The login as it is compared (Formatacao::chaveLogin), written with it by the procedures: the
    -- same letters in any case, accented ones too, are one login on both servers.
    cdLoginChave VARCHAR(150) NOT NULL
);
-- One login per user whatever its letter case or surrounding blanks, also when two workstations
-- save at the same moment.
CREATE UNIQUE INDEX uxUsuarioLogin ON usuario (cdLoginChave);

-- Views that span databases. SQLite keeps a view inside the database of its tables, so these are
-- created on every connection as temporary views and are named without a database.

CREATE TEMP VIEW vwUsuarioDesativadoFerias AS
SELECT F.flInativo AS flInativo, U.nmLogin AS nmLogin, F.idFerias AS idFerias, F.dtFimFerias AS dtFimFerias,
       U.idPessoa AS idPessoa
FROM dbCorporativo.segUsuario U
JOIN dbFolha.folCarreira C ON C.idUsuario = U.idPessoa AND C.dtFim IS NULL
JOIN dbFolha.folFerias F ON F.idFuncionario = C.idFuncionario
WHERE U.dtInativo IS NOT NULL;

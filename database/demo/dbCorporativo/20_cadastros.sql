-- Professions and marital statuses offered for the buyers of a contract.
INSERT INTO tbgProfissao (idProfissao, nmProfissao)
VALUES (1, 'ADMINISTRADOR'), (2, 'AUTÔNOMO'), (3, 'COMERCIANTE'), (4, 'ENGENHEIRO'), (5, 'MOTORISTA'),
       (6, 'PROFESSOR'), (7, 'SERVIDOR PÚBLICO'), (8, 'APOSENTADO'), (9, 'ADVOGADO'), (10, 'ENFERMEIRO');

INSERT INTO tbgEstadoCivil (idEstadoCivil, dsEstadoCivil)
VALUES (1, 'SOLTEIRO(A)'), (2, 'CASADO(A)'), (3, 'DIVORCIADO(A)'), (4, 'VIÚVO(A)'), (5, 'UNIÃO ESTÁVEL');

-- Corporate demo rows: the company, its branches and the demo users.
INSERT INTO tbgEmpresa (idEmpresa, nmFantasia, nmRazaoSocial, cdCNPJ)
VALUES (1, 'Varzelonte Loteamentos', 'Varzelonte Empreendimentos Imobiliários Ltda', '12345678000195');

INSERT INTO tbgFilial (idFilial, nmFilial, idFilialAdministrativa, idEmpresa, idRamoDeAtividade, flDesativada)
VALUES (1, 'MATRIZ - CENTRO', 1, 1, 1, 0),
       (2, 'FILIAL - JARDIM DAS ACÁCIAS', 1, 1, 1, 0);

INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (1, 'Usuário de Demonstração');
INSERT INTO tbgPessoaFisica (idPessoa, cdCPF) VALUES (1, '52998224725');
INSERT INTO segUsuario (idPessoa, nmLogin, dsSenha, dtInativo, dtVencimentoSenha, idFilial, idDepartamento)
VALUES (1, 'demo', '{{HASH_SENHA_DEMO}}', NULL, '2099-12-31 00:00:00', 1, 1);
INSERT INTO segVisibilidadeFilial (idUsuario, idFilial) VALUES (1, 1), (1, 2);

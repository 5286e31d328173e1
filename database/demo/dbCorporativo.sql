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

-- A second demo user with fewer rights, on one branch only.
INSERT INTO tbgPessoa (idPessoa, nmPessoa) VALUES (2, 'Atendente de Demonstração');
INSERT INTO tbgPessoaFisica (idPessoa, cdCPF) VALUES (2, '11144477735');
INSERT INTO segUsuario (idPessoa, nmLogin, dsSenha, dtInativo, dtVencimentoSenha, idFilial, idDepartamento)
VALUES (2, 'atendente', '{{HASH_SENHA_DEMO}}', NULL, '2099-12-31 00:00:00', 2, 1);
INSERT INTO segVisibilidadeFilial (idUsuario, idFilial) VALUES (2, 2);

-- Operation codes of the main menu, the groups and their grants.
INSERT INTO segOperacao (idOperacao, cdOperacao, dsOperacao)
VALUES (1, 28000000, 'Cadastro de Tipo de Contrato'),
       (2, 28000001, 'Cadastro de Tipo de Cobrança'),
       (3, 28000002, 'Reajuste Anual das Parcelas'),
       (4, 28000003, 'Adiantamento de Parcela'),
       (5, 28000004, 'Relatório de Honorários Imobiliária'),
       (6, 28000011, 'Relatório de Lotes'),
       (7, 100000037, 'Propriedades do Sistema'),
       (8, 100000049, 'Cadastrar Novo Acordo'),
       (9, 100000050, 'Visualizar Acordo'),
       (10, 100000061, 'Imagem da Janela Principal'),
       (11, 28000005, 'Gerar Faturas'),
       (12, 28000006, 'Excluir Faturas'),
       (13, 28000007, 'Alterar Valor da Fatura'),
       (14, 28000008, 'Alterar Vencimento da Fatura'),
       (15, 28000009, 'Gerar IPTU'),
       (16, 28000010, 'Excluir IPTU'),
       (17, 102011000, 'Cadastro de Estado'),
       (18, 102012000, 'Cadastro de Cidade');
INSERT INTO segZavur (idZavur, nmZavur) VALUES (1, 'ADMINISTRAÇÃO'), (2, 'ATENDIMENTO');
INSERT INTO segOperacaoZavur (idZavur, idOperacao)
SELECT 1, idOperacao FROM segOperacao;
INSERT INTO segOperacaoZavur (idZavur, idOperacao) VALUES (2, 2), (2, 6), (2, 10);
INSERT INTO segUsuarioZavur (idPessoa, idZavur) VALUES (1, 1), (2, 2);

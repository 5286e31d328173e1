-- Payroll demo rows.
INSERT INTO folFuncionario (idFuncionario, nmFuncionario) VALUES (1, 'Usuário de Demonstração');
INSERT INTO folCarreira (idCarreira, idFuncionario, idUsuario, dtInicio, dtFim) VALUES (1, 1, 1, '2020-01-02', NULL);

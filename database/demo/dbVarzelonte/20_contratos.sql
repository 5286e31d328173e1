-- Blocks A to D of the development with their lots; the lots of the demo contracts are sold.
INSERT INTO quadra (idQuadra, cdQuadra) VALUES (1, 'A'), (2, 'B'), (3, 'C'), (4, 'D');

INSERT INTO lote (idLote, cdLote, idQuadra, mLote, cdMatricula, idUF, idCidade, idBairro, idLogradouro,
                  mLoteFrente, mLoteFundo, mLoteEsquerdo, mLoteDireito, nnVarzelonte, cdCEP, cdImovel,
                  cdLocalidadeCartografica, flVendido)
VALUES (1, '1', 1, 360, '45.101', 25, 1, 4, 5, 12, 12, 30, 30, '10', '13224100', 'IM-0001', 'LC-12.01', 1),
       (2, '2', 1, 360, '45.102', 25, 1, 4, 5, 12, 12, 30, 30, '20', '13224100', 'IM-0002', 'LC-12.01', 0),
       (3, '3', 1, 375, '45.103', 25, 1, 4, 5, 12.5, 12.5, 30, 30, '30', '13224100', 'IM-0003', 'LC-12.01', 0),
       (4, '10', 1, 231, NULL, 25, 1, 4, 5, 10, 12, 20, 22, '100', '13224100', NULL, NULL, 0),
       (5, '12', 2, 360, '45.212', 25, 1, 4, 6, 12, 12, 30, 30, '12', '13224110', 'IM-0012', 'LC-12.02', 1),
       (6, '13', 2, 300, '45.213', 25, 1, 4, 6, 10, 10, 30, 30, '24', '13224110', 'IM-0013', 'LC-12.02', 0),
       (7, '14', 2, 300, '45.214', 25, 1, 4, 6, 10, 10, 30, 30, '36', '13224110', 'IM-0014', 'LC-12.02', 0),
       (8, '1', 3, 450, '45.301', 25, 1, 4, 7, 15, 15, 30, 30, '5', '13224120', 'IM-0021', 'LC-12.03', 1),
       (9, '2', 3, 450, '45.302', 25, 1, 4, 7, 15, 15, 30, 30, '15', '13224120', 'IM-0022', 'LC-12.03', 0),
       (10, '1', 4, 250, NULL, 25, 1, 4, 7, 10, 10, 25, 25, '25', '13224120', NULL, NULL, 0);

-- Contract 1: one buyer. Contract 2: two buyers. Contract 3: one buyer with messages. Contract 4 is
-- cancelled, and its cancellation released its lot.
INSERT INTO contrato (idContrato, nmCliente, cdCPF, cdRG, dtNascimento, cdCelular, dsEmail, idProfissao,
                      idEstadoCivil, nmCliente2, cdCPF2, cdRG2, dtNascimento2, cdCelular2, dsEmail2,
                      idProfissao2, idEstadoCivil2, dtCadastro, idLote, vlEntrada, qtdParcelasEntrada,
                      dtVencimentoEntrada, qtdParcelas, vlParcela, dtPrimeiroVencimento, idUF, idCidade,
                      idBairro, idLogradouro, nnResidencia, cdCEP, dsObservacao, idUsuario, idTipoContrato,
                      idTipoCobranca, flCancelado, dtCancelado)
VALUES (1, 'JOÃO DA SILVA', '52998224725', '12.345.678-9', '1980-05-14', '11987654321', 'joao.silva@exemplo.com.br',
        4, 2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '2025-02-10', 1, 1000, 2, '2025-03-10', 120,
        350, '2025-04-10', 25, 1, 2, 8, '150', '13220005',
        'Local de Pagamento: Avenida Varzelonte, 1000 - Várzea Paulista/SP - Tel. (11) 4606-0000', 1, 1, 1, 0,
        NULL),
       (2, 'MARIA APARECIDA SOUZA', '11144477735', '23.456.789-0', '1975-11-02', '11976543210',
        'maria.souza@exemplo.com.br', 2, 2, 'JOSÉ CARLOS SOUZA', '39053344705', '34.567.890-1', '1973-08-21',
        '11965432109', 'jose.souza@exemplo.com.br', 5, 2, '2025-03-05', 5, 0, 0, NULL, 96, 420.5,
        '2025-04-05', 25, 2, 5, 11, '87', '13201010', NULL, 1, 2, 2, 0, NULL),
       (3, 'ANA PAULA OLIVEIRA', '15350946056', '45.678.901-2', NULL, '11954321098', NULL, 1, 1, NULL, NULL,
        NULL, NULL, NULL, NULL, NULL, NULL, '2025-06-20', 8, 2500, NULL, '2025-07-20', 60, 780, '2025-12-20', 25,
        1, 4, 5, '300', '13224100', NULL, 1, 1, 1, 0, NULL),
       (4, 'PEDRO HENRIQUE COSTA', '27100547016', '56.789.012-3', '1990-01-30', NULL, NULL, 3, 1, NULL, NULL,
        NULL, NULL, NULL, NULL, NULL, NULL, '2024-09-01', 9, 0, NULL, NULL, 100, 300, '2024-10-01', 25, 1, 4, 7,
        '15', '13224120', NULL, 1, 1, 3, 1, '2025-05-15');

INSERT INTO tbgMensagem (idMensagem, dsTitulo, dsMensagem, flAtiva, dtCadastro, idUsuarioCadastro, idContrato)
VALUES (1, 'Endereço de cobrança', 'O cliente pediu que os carnês sejam entregues no endereço do trabalho.', 1,
        '2025-06-21 09:15:00', 1, 3),
       (2, 'Renegociação', 'Cliente em negociação do saldo da entrada; não cobrar antes de falar com a gerência.', 1,
        '2025-08-02 14:40:00', 1, 3),
       (3, 'Documentação', 'Cópia do RG entregue.', 0, '2025-06-20 10:00:00', 1, 3);

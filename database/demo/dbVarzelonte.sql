-- Program demo rows: places, blocks, lots, contracts and invoices are added by their areas.
SELECT 1;

-- Places: the Brazilian states, the cities around the development and its streets.
INSERT INTO estado (idEstado, sgEstado)
VALUES (1, 'AC'), (2, 'AL'), (3, 'AP'), (4, 'AM'), (5, 'BA'), (6, 'CE'), (7, 'DF'), (8, 'ES'), (9, 'GO'),
       (10, 'MA'), (11, 'MT'), (12, 'MS'), (13, 'MG'), (14, 'PA'), (15, 'PB'), (16, 'PR'), (17, 'PE'),
       (18, 'PI'), (19, 'RJ'), (20, 'RN'), (21, 'RS'), (22, 'RO'), (23, 'RR'), (24, 'SC'), (25, 'SP'),
       (26, 'SE'), (27, 'TO');

INSERT INTO cidade (idCidade, nmCidade, idEstado)
VALUES (1, 'Várzea Paulista', 25), (2, 'Jundiaí', 25), (3, 'Campo Limpo Paulista', 25), (4, 'São Paulo', 25),
       (5, 'Campinas', 25), (6, 'Belo Horizonte', 13), (7, 'Curitiba', 16), (8, 'Rio de Janeiro', 19);

INSERT INTO bairro (idBairro, nmBairro, idCidade)
VALUES (1, 'Jardim das Acácias', 1), (2, 'Centro', 1), (3, 'Vila Real', 1), (4, 'Residencial Varzelonte', 1),
       (5, 'Centro', 2), (6, 'Vila Arens', 2), (7, 'Eloy Chaves', 2), (8, 'Centro', 3), (9, 'Botujuru', 3),
       (10, 'Mooca', 4), (11, 'Cambuí', 5), (12, 'Savassi', 6), (13, 'Batel', 7), (14, 'Tijuca', 8);

INSERT INTO logradouro (idLogradouro, dsLogradouro, idBairro, cdCEP)
VALUES (1, 'Rua das Acácias', 1, '13224010'), (2, 'Rua dos Ipês', 1, '13224020'),
       (3, 'Rua das Palmeiras', 1, '13224030'), (4, 'Rua dos Jacarandás', 1, '13224040'),
       (5, 'Avenida Varzelonte', 4, '13224100'), (6, 'Rua dos Manacás', 4, '13224110'),
       (7, 'Rua das Quaresmeiras', 4, '13224120'), (8, 'Rua Sete de Setembro', 2, '13220005'),
       (9, 'Avenida Fernão Dias Paes Leme', 2, '13220100'), (10, 'Rua Duque de Caxias', 3, '13222030'),
       (11, 'Rua Barão de Jundiaí', 5, '13201010'), (12, 'Avenida Jundiaí', 6, '13203000'),
       (13, 'Rua Marechal Deodoro', 8, '13230010'), (14, 'Rua da Mooca', 10, '03104000');

-- Contract and charge types. Type 2 is the sale through a real-estate agency, whose fees are exported.
INSERT INTO TipoContrato (idTipoContrato, nmTipoContrato)
VALUES (1, 'VENDA DIRETA'), (2, 'VENDA POR IMOBILIÁRIA'), (3, 'PERMUTA');

INSERT INTO TipoCobranca (idTipoCobranca, nmTipoCobranca, prMulta, prJuros, vlDespesaAdministrativa,
                          vlDespesaJudicial, vlDespesaExtraJudicial, flUtilizarIGPM, prIGPM)
VALUES (1, 'PADRÃO', 2, 1, 10, 20, 10, 0, NULL),
       (2, 'PADRÃO COM IGPM', 2, 1, 10, 20, 10, 1, 0.5),
       (3, 'SEM ENCARGOS', NULL, NULL, NULL, NULL, NULL, 0, NULL);

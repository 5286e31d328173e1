-- Shops, their clients, and a few sales and duplicates with open and paid invoices, for the shop
-- booklet.
INSERT INTO tbgCidade (idCidade, nmCidade) VALUES (1, 'Várzea Paulista'), (2, 'Jundiaí');
INSERT INTO tbgBairro (idBairro, nmBairro, idCidade)
VALUES (1, 'Centro', 1), (2, 'Jardim das Acácias', 1), (3, 'Vila Arens', 2);
INSERT INTO tbgLogradouro (idLogradouro, nmLogradouro, idBairro)
VALUES (1, 'Rua Duque de Caxias', 1), (2, 'Avenida Fernão Dias Paes Leme', 2), (3, 'Rua São João', 3),
       (4, 'Rua das Orquídeas', 2);

INSERT INTO tbgLoja (idLoja, cdLoja, nmLoja, nmRazaoSocial, idLogradouro, nnEndereco, nnTelefone, nnCelular)
VALUES (1, '01', 'Varzelonte Materiais - Centro', 'Varzelonte Comércio de Materiais Ltda', 1, '120', '1145961234',
        '11987654321'),
       (2, '02', 'Varzelonte Materiais - Acácias', 'Varzelonte Comércio de Materiais Ltda', 2, '2.500', '1145967788',
        NULL);
INSERT INTO tbgParametroLoja (idLoja, qtDiasJuros, vlJuros) VALUES (1, 5, 2.00), (2, 10, 3.50);

INSERT INTO finFormaPagamento (idFormaPagamento, dsFormaPagamento, flEmiteCarne, prcDesconto)
VALUES (1, 'CARNÊ LOJA', 1, NULL), (2, 'CARNÊ COM DESCONTO À VISTA', 1, 0.05), (3, 'CARTÃO DE CRÉDITO', 0, NULL);

-- Clients: three people and one company.
INSERT INTO tbgPessoa (idPessoa, nmPessoa)
VALUES (7501, 'João da Silva'), (7502, 'Maria Aparecida Silva Souza'), (7503, 'Pedro Henrique Oliveira'),
       (7504, 'Construtora Boa Obra Ltda');
INSERT INTO tbgPessoaFisica (idPessoa, cdCPF) VALUES (7501, '52998224725'), (7502, '11144477735'), (7503, '39053344705');
INSERT INTO tbgPessoaJuridica (idPessoa, cdCNPJ) VALUES (7504, '11222333000181');
INSERT INTO tbgPessoaContato (idPessoa, idLogradouro, nnEndereco, dsComplemento, nnTelefone, nnCelular, nnCelular2)
VALUES (7501, 4, '45', 'casa 2', '1145960011', '11991112222', NULL),
       (7502, 3, '310', 'apto 12', NULL, '11993334444', '11995556666'),
       (7503, 1, '88', NULL, NULL, NULL, NULL),
       (7504, 2, '1.800', 'galpão 3', '1145969900', NULL, NULL);

INSERT INTO tbgVenda (idVenda, cdVenda, dtVenda, idPessoa, idLoja, idVendedor)
VALUES (1, 67, '2026-09-15', 7501, 1, 1),
       (2, 68, '2026-10-02', 7502, 2, 2),
       (3, 69, '2026-05-20', 7503, 1, 1),
       (4, 70, '2026-11-05', 7504, 1, 2);
INSERT INTO finDuplicata (idDuplicata, cdDuplicata, dtEmissao, dtRegistro, idPessoa, idLoja)
VALUES (1, 501, '2026-08-10', '2026-08-10', 7502, 2),
       (2, 502, '2026-10-20', '2026-10-21', 7504, 1),
       (3, 68, '2026-11-01', '2026-11-01', 7503, 2);

INSERT INTO finFatura (idFatura, idVenda, idDuplicata, cdReferencia, vlFatura, dtVencimento, vlPago, dtPago, vlJuros,
                       vlDesconto, prcDesconto, idFormaPagamento)
VALUES (7451, 1, NULL, '1/4', 250.00, '2026-10-15', 250.00, '2026-10-14', NULL, NULL, NULL, 1),
       (7452, 1, NULL, '2/4', 250.00, '2026-11-15', NULL, NULL, NULL, 250.00, 3.00, 1),
       (7453, 1, NULL, '3/4', 250.00, '2026-12-15', NULL, NULL, NULL, 250.00, 3.00, 1),
       (7454, 1, NULL, '4/4', 250.00, '2027-01-15', NULL, NULL, NULL, 250.00, 3.00, 1),
       (7455, 2, NULL, '1/3', 180.40, '2026-11-02', NULL, NULL, NULL, NULL, NULL, 1),
       (7456, 2, NULL, '2/3', 180.40, '2026-12-02', NULL, NULL, NULL, NULL, NULL, 1),
       (7457, 2, NULL, '3/3', 180.40, '2027-01-02', NULL, NULL, NULL, NULL, NULL, 1),
       (7458, 3, NULL, '1/2', 99.90, '2026-06-20', 99.90, '2026-06-18', NULL, NULL, NULL, 1),
       (7459, 3, NULL, '2/2', 99.90, '2026-07-20', 99.90, '2026-07-19', NULL, NULL, NULL, 1),
       (7460, 4, NULL, '1/2', 1520.00, '2026-12-05', NULL, NULL, NULL, NULL, NULL, 1),
       (7461, 4, NULL, '2/2', 1520.00, '2027-01-05', NULL, NULL, NULL, NULL, NULL, 1),
       (7462, NULL, 1, '1/3', 120.00, '2026-09-10', 120.00, '2026-09-10', NULL, NULL, NULL, 2),
       (7463, NULL, 1, '2/3', 120.00, '2026-10-10', NULL, NULL, NULL, NULL, NULL, 2),
       (7464, NULL, 1, '3/3', 120.00, '2026-11-10', NULL, NULL, NULL, NULL, NULL, 2),
       (7465, NULL, 2, '1/1', 3400.00, '2027-01-20', NULL, NULL, NULL, NULL, NULL, 2),
       (7466, NULL, 3, '1/2', 75.00, '2026-12-01', NULL, NULL, NULL, NULL, NULL, 1),
       (7467, NULL, 3, '2/2', 75.00, '2027-01-01', NULL, NULL, NULL, NULL, NULL, 1);

-- The demo versions as database/demo/dbCorporativo/65_versoes.sql describes them, with PostgreSQL's
-- chr() for the line breaks (this file takes the place of that one on PostgreSQL).

INSERT INTO segSistema (idSistema, nmSistema, flAtiva, dsURL, dsURLLocal)
VALUES (1, 'Varzelonte', 1, 'https://atualizacoes.example.com.br/varzelonte/Varzelonte',
        'https://servidor.local.example.com.br/varzelonte/Varzelonte');

INSERT INTO segVersaoSistema (idVersaoSistema, idSistema, nnVersao1, nnVersao2, nnVersao3, nnVersao4, dsVersao,
                              dtLancamento, flAtiva, flVersaoMinima, dsArquivoOrigem1, dsArquivoOrigem2,
                              dsArquivoDestino, dsParametros)
VALUES
    (1, 1, 0, 9, 0, 0,
     'Primeira versão em uso nos escritórios de vendas: cadastro de quadras, lotes e contratos.',
     '2025-09-01 08:00:00', 1, 0,
     'https://atualizacoes.example.com.br/varzelonte/instalador-0.9.0.0',
     'https://servidor.local.example.com.br/varzelonte/instalador-0.9.0.0',
     'Instaladores/varzelonte-0.9.0.0', '--silencioso'),
    (2, 1, 1, 0, 0, 0,
     'Faturamento das parcelas, baixa de faturas e carnês de pagamento.' || chr(10) ||
     'Relatórios de caixa analítico e de inadimplência.',
     '2026-03-02 08:00:00', 1, 1,
     'https://atualizacoes.example.com.br/varzelonte/instalador-1.0.0.0',
     'https://servidor.local.example.com.br/varzelonte/instalador-1.0.0.0',
     'Instaladores/varzelonte-1.0.0.0', '--silencioso'),
    (3, 1, 1, 0, 0, 1,
     'Novidades desta versão:' || chr(10) ||
     '- Verificação de novas versões ao entrar no sistema e enquanto ele está aberto.' || chr(10) ||
     '- Instaladores baixados somente por conexão segura e conferidos pela assinatura digital.' || chr(10) ||
     '- Janela "Sobre o Programa" com o histórico das versões.',
     '2026-12-01 08:00:00', 1, 0,
     'https://atualizacoes.example.com.br/varzelonte/instalador-1.0.0.1',
     'https://servidor.local.example.com.br/varzelonte/instalador-1.0.0.1',
     'Instaladores/varzelonte-1.0.0.1', '--silencioso');

-- Attachments of the demo contracts: a scanned contract and an older row whose name has blanks.
INSERT INTO arquivoContrato (idArquivo, nmArquivo, dsTamanho, idContrato, dtEnviado, idUsuarioEnvio)
VALUES (1, '250310143015123-ContratoAssinado.pdf', '182,4 KB', 1, '2025-03-10 14:30:15', 1),
       (2, 'foto 1.jpg', '1,2 MB', 2, '2024-11-05 09:12:40', 1);

-- Attachments of the demo contracts: a scanned contract and an older row whose name has blanks. The
-- stand-in upload page (varzelonte-pagina-anexos) serves both files.
INSERT INTO arquivoContrato (idArquivo, nmArquivo, dsTamanho, idContrato, dtEnviado, idUsuarioEnvio)
VALUES (1, '250310143015123-ContratoAssinado.pdf', '788 bytes', 1, '2025-03-10 14:30:15', 1),
       (2, 'foto 1.jpg', '10,86 KB', 2, '2024-11-05 09:12:40', 1);

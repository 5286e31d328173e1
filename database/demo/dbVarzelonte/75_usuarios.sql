-- Users of the program's own list, all with the demo password; one inactive.
INSERT INTO usuario (idUsuario, nmUsuario, cdLogin, dsSenha, dtInativo)
VALUES (1, 'ADMINISTRADOR DO SISTEMA', 'ADMIN', '{{HASH_SENHA_DEMO}}', NULL),
       (2, 'MARIA APARECIDA DOS SANTOS', 'MARIA', '{{HASH_SENHA_DEMO}}', NULL),
       (3, 'JOSÉ CARLOS PEREIRA', 'JCARLOS', '{{HASH_SENHA_DEMO}}', NULL),
       (4, 'ANA PAULA RODRIGUES', 'APAULA', '{{HASH_SENHA_DEMO}}', '2025-06-30');

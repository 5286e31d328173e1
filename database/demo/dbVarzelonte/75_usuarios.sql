-- Users of the program's own list, all with the demo password; one inactive.
-- cdLoginChave is the login as the procedures key it (Formatacao::chaveLogin).
INSERT INTO usuario (idUsuario, nmUsuario, cdLogin, dsSenha, dtInativo, cdLoginChave)
VALUES (1, 'ADMINISTRADOR DO SISTEMA', 'ADMIN', '{{HASH_SENHA_DEMO}}', NULL, 'admin'),
       (2, 'MARIA APARECIDA DOS SANTOS', 'MARIA', '{{HASH_SENHA_DEMO}}', NULL, 'maria'),
       (3, 'JOSÉ CARLOS PEREIRA', 'JCARLOS', '{{HASH_SENHA_DEMO}}', NULL, 'jcarlos'),
       (4, 'ANA PAULA RODRIGUES', 'APAULA', '{{HASH_SENHA_DEMO}}', '2025-06-30', 'apaula');

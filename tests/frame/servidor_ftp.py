# A throwaway FTP server on the loopback address for the FTP tests, with TLS required when a
# certificate is given. Prints the port it listens on, then serves until killed.
# Usage: servidor_ftp.py <root> <user> <password> [<certificate> <key>]
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.ERROR)
raiz, usuario, senha = sys.argv[1:4]
autorizador = DummyAuthorizer()
autorizador.add_user(usuario, senha, raiz, perm="elradfmw")
if len(sys.argv) > 5:
    tratador = TLS_FTPHandler
    tratador.certfile = sys.argv[4]
    tratador.keyfile = sys.argv[5]
    tratador.tls_control_required = True
    tratador.tls_data_required = True

    # libcurl starts the data channel's TLS handshake before it sends RETR or STOR; this
    # pyftpdlib closes a data channel that is readable that early. Let the handshake run.
    class CanalDeDados(TLS_DTPHandler):
        def readable(self):
            if self._ssl_accepting or self._ssl_want_read:
                return True
            return super().readable()

    tratador.dtp_handler = CanalDeDados
else:
    tratador = FTPHandler
tratador.authorizer = autorizador
tratador.auth_failed_timeout = 0
tratador.passive_ports = None
servidor = FTPServer(("127.0.0.1", 0), tratador)
print(servidor.address[1], flush=True)
servidor.serve_forever(handle_exit=True)

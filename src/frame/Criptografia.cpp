/*
 * Passes the text on to Formatacao::hashSenha and keeps no state.
 */
#include "Criptografia.h"

#include "Formatacao.h"

QString GerarHashMD5(const QString &texto) {
    return Formatacao::hashSenha(texto);
}

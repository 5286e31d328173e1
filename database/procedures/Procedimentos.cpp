#include "Procedimentos.h"

#include "ServidorLocal.h"

namespace Procedimentos {
void registraTodos(TServidorLocal &s) {
    registraSeguranca(s);
    registraCadastros(s);
    registraContratos(s);
    registraFaturas(s);
    registraPagamentos(s);
    registraUsuarios(s);
    registraReajustes(s);
    registraEstornos(s);
    registraAnexos(s);
}
} // namespace Procedimentos

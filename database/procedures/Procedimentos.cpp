#include "Procedimentos.h"

#include "Formatacao.h"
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

void confereAno(TContextoProc &c, const QDate &d, const QString &parametro) {
    if (d.isValid() && !Formatacao::anoAceito(d))
        c.erro(u"A data %1 (%2) está fora dos anos aceitos (%3 a %4)."_s
                   .arg(parametro, d.toString(u"dd/MM/yyyy"_s))
                   .arg(Formatacao::AnoMinimo)
                   .arg(Formatacao::AnoMaximo));
}
} // namespace Procedimentos

#include "Demo.h"

#include "Erros.h"
#include "Formatacao.h"
#include "ServidorLocal.h"

using namespace Qt::StringLiterals;

namespace Demo {
void carrega(const QString &pasta, const QString &senhaDemo) {
    for (const QString &b : TServidorLocal::Bancos()) {
        QString sql = TServidorLocal::scripts(u"demo"_s, b);
        sql.replace(u"{{HASH_SENHA_DEMO}}"_s, Formatacao::hashSenha(senhaDemo));
        TServidorLocal::executaScript(pasta, b, sql);
    }
}
} // namespace Demo

#include "Demo.h"

#include "Erros.h"
#include "Formatacao.h"
#include "ServidorLocal.h"

namespace Demo {
void carrega(const QString &pasta, const QString &senhaDemo) {
    for (const QString &b : TServidorLocal::Bancos()) {
        QString sql = TServidorLocal::scripts(QStringLiteral("demo"), b);
        sql.replace(QStringLiteral("{{HASH_SENHA_DEMO}}"), Formatacao::hashSenha(senhaDemo));
        TServidorLocal::executaScript(pasta, b, sql);
    }
}
} // namespace Demo

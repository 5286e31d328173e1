#include "Mensagens.h"

#include "Esquema.h"
#include "ServidorLocal.h"

using namespace Qt::StringLiterals;

namespace Esquema {

EOleException paraOUsuario(const QString &texto) {
    EOleException e(texto);
    e.setParaOUsuario(true);
    return e;
}

QString listaVersoes(const QMap<QString, int> &versoes) {
    QStringList l;
    for (const QString &b : TServidorLocal::Bancos())
        if (versoes.contains(b))
            l << u"%1 na versão %2"_s.arg(b).arg(versoes.value(b));
    if (l.size() < 2)
        return l.join(QString());
    const QString ultimo = l.takeLast();
    return l.join(u", "_s) + u" e "_s + ultimo;
}

QString descreveVersoes(const QMap<QString, int> &de, int para) {
    QStringList l;
    for (auto it = de.cbegin(); it != de.cend(); ++it)
        if (it.value() < para)
            l << u"%1 (versão %2)"_s.arg(it.key()).arg(it.value());
    return u"Atualizando o banco de dados para a versão %1 do esquema: %2. Não feche o programa; "
           "se a atualização for interrompida, nada muda e ela é refeita na próxima vez."_s.arg(para)
               .arg(l.join(u", "_s));
}

void recusaMaisNovos(const QMap<QString, int> &versoes) {
    const int programa = versaoDoPrograma();
    for (auto it = versoes.cbegin(); it != versoes.cend(); ++it)
        if (it.value() > programa)
            throw paraOUsuario(
                u"O banco de dados %1 está na versão %2 do esquema, mais nova que a versão %3 que este "
                "programa conhece: ele foi atualizado por um programa mais novo. Atualize o programa nesta "
                "estação antes de usá-lo; nada foi alterado."_s.arg(it.key())
                    .arg(it.value())
                    .arg(programa));
}

QString mensagemConflitos(int passo, const QString &banco, const QStringList &conflitos) {
    return u"O banco de dados não foi atualizado para a versão %1 do esquema: há registros de %2 que as "
           "novas regras de unicidade recusam. Nada foi alterado nem excluído.\n\n- %3\n\nCorrija esses "
           "registros (com a versão anterior do programa, ou com o suporte) e abra o programa de novo."_s
               .arg(passo)
               .arg(banco, conflitos.join(u"\n- "_s));
}

EOleException falhaAtualizacao(const QString &onde, const QString &causa, const QString &estado) {
    return paraOUsuario(
        u"A atualização do banco de dados para a versão %1 do esquema não foi feita%2: %3.\n\n%4"_s
            .arg(versaoDoPrograma())
            .arg(onde.isEmpty() ? QString() : u" ("_s + onde + u")"_s, causa, estado));
}

QString estadoInalterado(const QMap<QString, int> &versoes) {
    return u"Nenhum banco foi alterado: %1, como antes. Resolva a causa e tente de novo: a atualização "
           "é refeita do início."_s.arg(listaVersoes(versoes));
}

} // namespace Esquema

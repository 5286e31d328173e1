/*
 * Composes the Portuguese sentences shown to the administrator around a schema upgrade, from the
 * versions, shape marks and server replies passed in. recusaMaisNovos and recusaAlheios throw by
 * themselves; the other functions return a text, or an exception for the caller to throw. The
 * pieces are worded to fit together: a cause starts in lower case and ends without a full stop
 * because falhaAtualizacao sets it between a colon and a stop, with the state after it as a
 * paragraph of its own.
 */
#include "Mensagens.h"

#include "Esquema.h"
#include "ServidorLocal.h"

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

// "a, b e c".
QString enumera(QStringList l) {
    // An empty list gives an empty text and a single item comes back alone, with no "e"; past this
    // test takeLast has an item to take.
    if (l.size() < 2)
        return l.join(QString());
    const QString ultimo = l.takeLast();
    return l.join(u", "_s) + u" e "_s + ultimo;
}

QString primeiraMaiuscula(QString t) {
    if (!t.isEmpty())
        t[0] = t[0].toUpper();
    return t;
}

// The phrases start with a lower-case article so that enumera can join several inside the sentence
// of formasSemVersao.
QString descreveMarca(const TMarca &m) {
    switch (m.tipo) {
    case TMarca::Tipo::Tabela:
        return u"a tabela %1"_s.arg(m.tabela);
    case TMarca::Tipo::Coluna:
        return u"a coluna %1 da tabela %2"_s.arg(m.nome, m.tabela);
    case TMarca::Tipo::Indice:
        return u"o índice %1 da tabela %2"_s.arg(m.nome, m.tabela) +
               (m.primeiroTermo.isEmpty() ? QString() : u" (começando por %1)"_s.arg(m.primeiroTermo));
    case TMarca::Tipo::Gatilho:
        return u"o gatilho %1 da tabela %2"_s.arg(m.nome, m.tabela) +
               (m.contem.isEmpty() ? QString() : u" (na forma desta versão)"_s);
    case TMarca::Tipo::ChaveSemReuso:
        return u"a chave da tabela %1 que nunca repete um número (AUTOINCREMENT)"_s.arg(m.tabela);
    }
    return {};
}

} // namespace

EOleException paraOUsuario(const QString &texto) {
    EOleException e(texto);
    e.setParaOUsuario(true);
    return e;
}

QString listaVersoes(const TVersoes &versoes) {
    // Provided the keys of formas are also in numeros, equal sizes mean that no version was
    // recorded in a database. That is then said once at the end instead of after each name.
    const bool todasPelaForma = versoes.formas.size() == versoes.numeros.size();
    QStringList l;
    // The order is that of Bancos(), and a database without a number is left out.
    for (const QString &b : TServidorLocal::Bancos())
        if (versoes.numeros.contains(b))
            l << u"%1 na versão %2%3"_s.arg(b)
                     .arg(versoes.numeros.value(b))
                     .arg(versoes.formas.contains(b) && !todasPelaForma ? u" (lida pela forma)"_s
                                                                        : QString());
    return enumera(l) +
           (todasPelaForma ? u" (versões lidas pela forma dos bancos, que não as guardavam)"_s : QString());
}

QString descreveVersoes(const TVersoes &de, int para) {
    const bool todasPelaForma = de.formas.size() == de.numeros.size();
    QStringList l;
    // A database already at `para` is still listed when its version was read from its shape: with
    // para 11, one recorded as 11 is skipped and one read as 11 is named.
    for (auto it = de.numeros.cbegin(); it != de.numeros.cend(); ++it)
        if (it.value() < para || de.formas.contains(it.key()))
            l << u"%1 (versão %2%3)"_s.arg(it.key())
                     .arg(it.value())
                     .arg(de.formas.contains(it.key()) && !todasPelaForma ? u", lida pela forma"_s
                                                                          : QString());
    return u"Atualizando o banco de dados para a versão %1 do esquema: %2%3. Não feche o programa; "
           "se a atualização for interrompida, nada muda e ela é refeita na próxima vez."_s.arg(para)
               .arg(l.join(u", "_s), todasPelaForma
                                         ? u", versões lidas pela forma dos bancos, que não as guardavam"_s
                                         : QString());
}

void recusaMaisNovos(const QMap<QString, int> &versoes) {
    const int programa = versaoDoPrograma();
    // Stops at the first newer database. An equal version passes: with the program at 11, a
    // database at 12 throws and one at 11 does not.
    for (auto it = versoes.cbegin(); it != versoes.cend(); ++it)
        if (it.value() > programa)
            throw paraOUsuario(
                u"O banco de dados %1 está na versão %2 do esquema, mais nova que a versão %3 que este "
                "programa conhece: ele foi atualizado por um programa mais novo. Atualize o programa nesta "
                "estação antes de usá-lo; nada foi alterado."_s.arg(it.key())
                    .arg(it.value())
                    .arg(programa));
}

void recusaAlheios(const QStringList &nomes) {
    if (nomes.isEmpty())
        return;
    // All the names are gathered before throwing, so that one message tells of every such
    // database, a line for each.
    QStringList l;
    for (const QString &n : nomes)
        l << u"%1 não é um dos bancos de dados do programa: não tem nenhuma das tabelas dele, nem a versão "
             "do esquema gravada."_s.arg(primeiraMaiuscula(n));
    throw paraOUsuario(
        l.join(u'\n') +
        u"\n\nNada foi alterado. Confira nas configurações o servidor que as estações usam; se "
        "esse é o certo, restaure o banco da cópia de segurança ou chame o suporte."_s);
}

QString mensagemConflitos(int passo, const QString &banco, const QStringList &conflitos) {
    // banco and the rows go in with a single arg call: Qt does not scan again what that call
    // inserts, so a "%3" inside a row's text stays as it is.
    return u"O banco de dados não foi atualizado para a versão %1 do esquema: há registros de %2 que as "
           "novas regras de unicidade recusam. Nada foi alterado nem excluído.\n\n- %3\n\nCorrija esses "
           "registros (com a versão anterior do programa, ou com o suporte) e abra o programa de novo."_s
               .arg(passo)
               .arg(banco, conflitos.join(u"\n- "_s));
}

EOleException falhaAtualizacao(const QString &onde, const QString &causa, const QString &estado) {
    // The last three texts share one arg call, which leaves a "%4" in the server's reply alone. An
    // empty onde drops its parentheses too.
    return paraOUsuario(
        u"A atualização do banco de dados para a versão %1 do esquema não foi feita%2: %3.\n\n%4"_s
            .arg(versaoDoPrograma())
            .arg(onde.isEmpty() ? QString() : u" ("_s + onde + u")"_s, causa, estado));
}

QString estadoInalterado(const TVersoes &versoes) {
    return u"Nenhum banco foi alterado: %1, como antes. Resolva a causa e tente de novo: a atualização "
           "é refeita do início."_s.arg(listaVersoes(versoes));
}

QString causaNaoIdentificada(const QString &resposta) {
    return u"o servidor de banco de dados recusou um comando, e o programa não reconhece o motivo. Se ele "
           "não for claro, chame o suporte com esta mensagem. A resposta do servidor foi: \"%1\""_s.arg(
               resposta);
}

QString causaDaForma(const QString &resposta) {
    return u"um comando da etapa não encontrou no banco o que esperava, porque a forma do banco não é a de "
           "nenhuma versão (veja abaixo). A resposta do servidor foi: \"%1\""_s.arg(resposta);
}

QString formasSemVersao(const TVersoes &versoes) {
    constexpr int Listados = 6;
    QStringList paragrafos;
    for (const QString &b : TServidorLocal::Bancos()) {
        const auto it = versoes.formas.constFind(b);
        // No entry in formas means that the version was not read from the shape, so there is
        // nothing to explain about that database.
        if (it == versoes.formas.cend() || it->encaixa)
            continue;
        QStringList faltam;
        // mid stops at the end of a shorter list. With 9 marks missing, six are described and the
        // seventh item reads "mais 3 objetos".
        for (const TMarca &m : it->faltam.mid(0, Listados))
            faltam << descreveMarca(m);
        if (it->faltam.size() > Listados)
            faltam << u"mais %1 objetos"_s.arg(it->faltam.size() - Listados);
        // A shape can fit no version and yet have an empty faltam; the text then speaks of mixed
        // versions, as there is nothing to list.
        const QString falta =
            it->faltam.isEmpty()
                ? u"tem objetos de versões diferentes"_s
                : u"para ser a versão %1, %2 %3"_s.arg(it->maisProxima)
                      .arg(it->faltam.size() == 1 ? u"falta-lhe"_s : u"faltam-lhe"_s, enumera(faltam));
        paragrafos
            << u"A versão de %1 não estava gravada nele (uma cópia que a perdeu, como as feitas com "
               "pg_restore --no-comments ou com o .dump do sqlite3) e foi lida pela sua forma: a versão %2 "
               "é a última cujos objetos ele tem todos. Mas essa forma não é a de nenhuma versão: %3."_s
                   .arg(b)
                   .arg(it->versao)
                   .arg(falta);
    }
    if (paragrafos.isEmpty())
        return {};
    return paragrafos.join(u"\n\n"_s) +
           u"\n\nRestaure o banco de uma cópia que guardou a versão (os arquivos .db copiados como estão; no "
           "PostgreSQL, pg_dump e pg_restore sem --no-comments) ou chame o suporte com esta mensagem."_s;
}

} // namespace Esquema

/*
 * Fills a server folder with demo data, after deciding whether it may. A folder that already holds
 * a server file is only inspected, ending in Existente or an Exception. Otherwise the databases
 * are created, then the scripts run on each, and the files stay only if both steps succeed.
 */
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

TResultado instala(const QString &pasta, const QString &senhaDemo) {
    const QStringList presentes = TServidorLocal::presentes(pasta);
    if (!presentes.isEmpty()) {
        QStringList problemas;
        // Goes over all four names, not just those present, so that a missing file counts as a
        // problem too.
        for (const QString &a : TServidorLocal::Arquivos()) {
            const QString p = TServidorLocal::problemaArquivo(pasta + QLatin1Char('/') + a);
            if (!p.isEmpty())
                problemas << p;
        }
        if (problemas.isEmpty())
            return TResultado::Existente;
        throw Exception(u"A pasta %1 já tem arquivos de um servidor de banco de dados, mas com problemas: "
                        "%2. Nada foi alterado. Restaure esses arquivos da cópia de segurança, ou, se a "
                        "pasta não guarda dados reais, mova-a para outro lugar para criar os bancos de "
                        "demonstração."_s.arg(pasta, problemas.join(u"; "_s)));
    }
    TServidorLocal::criaBancos(pasta);
    // criaBancos refused a folder holding any of the files, so all of them are this run's.
    TArquivosCriados criados;
    for (const QString &a : TServidorLocal::Arquivos())
        criados.adiciona(pasta + QLatin1Char('/') + a);
    // If a script throws here, the destructor of criados removes the files; otherwise the next run
    // would find half-filled databases and answer Existente.
    carrega(pasta, senhaDemo);
    criados.confirma();
    return TResultado::Criada;
}
} // namespace Demo

#pragma once
// The commands the README (and docs/settings.md) give the administrator, read from the files
// themselves, so that a test runs what a reader runs: each block follows a line
// "<!-- tst_leiame: name -->" and is the fenced block right after it.

#include "Erros.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace Leiame {

inline QString bloco(const QString &nome, const QString &arquivo = u"README.md"_s) {
    const QString fonte = qEnvironmentVariable("VZ_SOURCE_DIR");
    if (fonte.isEmpty())
        throw Exception(u"VZ_SOURCE_DIR não está definido: rode os testes pelo ctest."_s);
    QFile f(fonte + u"/"_s + arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(u"Arquivo ausente: "_s + f.fileName());
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
    const qsizetype marca = linhas.indexOf(u"<!-- tst_leiame: %1 -->"_s.arg(nome));
    if (marca < 0 || marca + 1 >= linhas.size() || !linhas.at(marca + 1).startsWith(u"```"_s))
        throw Exception(u"%1 não tem o bloco %2"_s.arg(arquivo, nome));
    QStringList r;
    for (qsizetype i = marca + 2; i < linhas.size() && !linhas.at(i).startsWith(u"```"_s); ++i)
        r << linhas.at(i);
    return r.join(u'\n') + u'\n';
}

// The SQL a block hands to psql (between <<'SQL' and SQL).
inline QString sql(const QString &bloco) {
    const qsizetype inicio = bloco.indexOf(u"<<'SQL'\n"_s);
    const qsizetype fim = bloco.indexOf(u"\nSQL\n"_s);
    if (inicio < 0 || fim < inicio)
        throw Exception(u"O bloco não passa SQL ao psql: "_s + bloco);
    return bloco.mid(inicio + 8, fim - inicio - 8);
}

} // namespace Leiame

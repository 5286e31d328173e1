#pragma once
// What the administrator is told about an upgrade, alike on both servers: the versions, the refusal
// of a newer database or of rows a new key refuses, and a failure with where, why and the state the
// databases are in after it.

#include "Erros.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace Esquema {

EOleException paraOUsuario(const QString &texto);

// "dbVarzelonte na versão 1, dbCorporativo na versão 1 e dbFolha na versão 1".
QString listaVersoes(const QMap<QString, int> &versoes);
// The general text while the upgrade runs: the databases below `para`, each with its version.
QString descreveVersoes(const QMap<QString, int> &de, int para);
// Throws for the user when a database is newer than the program.
void recusaMaisNovos(const QMap<QString, int> &versoes);
QString mensagemConflitos(int passo, const QString &banco, const QStringList &conflitos);

// The failure of an upgrade: where (empty when nowhere in particular), why, and the state after it.
EOleException falhaAtualizacao(const QString &onde, const QString &causa, const QString &estado);
QString estadoInalterado(const QMap<QString, int> &versoes);

} // namespace Esquema

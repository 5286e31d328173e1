#pragma once
// What the administrator is told about an upgrade, alike on both servers: the versions (and which
// were read from a database's shape), the refusal of a newer database, of one that is none of the
// program's or of rows a new key refuses, and a failure with where, why, the state the databases
// are in after it and what to do.

#include "Erros.h"
#include "Formas.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace Esquema {

EOleException paraOUsuario(const QString &texto);

// "dbVarzelonte na versão 5 (lida pela forma), dbCorporativo na versão 11 e dbFolha na versão 11".
QString listaVersoes(const TVersoes &versoes);
// The general text while the upgrade runs: the databases below `para`, each with its version.
QString descreveVersoes(const TVersoes &de, int para);
// Throws for the user when a database is newer than the program.
void recusaMaisNovos(const QMap<QString, int> &versoes);
// Throws for the user naming each database (`nomes`: "o arquivo /srv/dbVarzelonte.db") that is none
// of the program's.
void recusaAlheios(const QStringList &nomes);
QString mensagemConflitos(int passo, const QString &banco, const QStringList &conflitos);

// The failure of an upgrade: where (empty when nowhere in particular), why, and the state after it.
EOleException falhaAtualizacao(const QString &onde, const QString &causa, const QString &estado);
QString estadoInalterado(const TVersoes &versoes);
// A cause the program does not recognise, the server's own text kept as the detail.
QString causaNaoIdentificada(const QString &resposta);
// A step's statement that failed on a database whose shape fits no version.
QString causaDaForma(const QString &resposta);
// For each database whose shape fits no version: that its version was read from it, what the
// nearest version has that it lacks, and what to do. Empty when every shape fits one.
QString formasSemVersao(const TVersoes &versoes);

} // namespace Esquema

#pragma once
// The shape of a database that records no version (see Esquema.h): each version's declared marks,
// looked for on the server that holds the database.

#include "Esquema.h"

#include <QMap>

#include <functional>

namespace Esquema {

// What a database's shape tells.
struct TForma {
    // Where the upgrade places it: the last step with marks whose marks, and those of every marked
    // step before it, are all there.
    int versao = 1;
    // Some object of version 1 is there: else it is none of the program's databases.
    bool doPrograma = true;
    // The shape is exactly that of a version.
    bool encaixa = true;
    // Else the version whose objects differ least from what is there, and what it has that the
    // database lacks.
    int maisProxima = 1;
    QList<TMarca> faltam;
};

TForma leForma(bool postgresql, const QString &banco, const std::function<bool(const TMarca &)> &existe);

// The versions of a server's databases as read: recorded, or told by the shape.
struct TVersoes {
    QMap<QString, int> numeros;
    QMap<QString, TForma> formas; // only the databases that record none
};

// A database no step changes has the shape of every version: it is told the version of the others
// (recorded, or the nearest their shapes tell), since an upgrade brings all of them to one version.
void completaSemEtapas(bool postgresql, TVersoes &versoes);

} // namespace Esquema

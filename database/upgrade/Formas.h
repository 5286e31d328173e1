#pragma once
// The shape of a database that records no version (see Esquema.h): each step's declared marks,
// looked for on the server that holds the database.

#include "Esquema.h"

#include <functional>

namespace Esquema {

// The last step with marks whose marks, and those of every marked step before it, all `existe`.
int versaoPelaForma(bool postgresql, const QString &banco, const std::function<bool(const TMarca &)> &existe);

} // namespace Esquema

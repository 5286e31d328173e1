#pragma once
// Why the operating system refused a file operation, in Portuguese: the C library's own texts are
// English ("Is a directory") or, from some Qt paths, only "Unknown error".

#include <QString>

// The reason for the errno value `erro`, lower case, without a final full stop.
QString MotivoSistema(int erro);

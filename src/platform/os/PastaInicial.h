#pragma once
// Where the file dialogs start: every save and open dialog of the program asks here.

#include <QString>

namespace PastaInicial {

// The user's documents folder (XDG), else ~/Documentos, else the home folder: always an existing,
// absolute folder, never the program's own.
QString documentos();
// `nome` in that folder; a path that already names a folder stays as it is.
QString arquivoSugerido(const QString &nome);

} // namespace PastaInicial

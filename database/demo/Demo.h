#pragma once
// Demo data of the embedded default: a development with its company, branches, users, places,
// blocks, lots and contracts. Each area adds its rows to the scripts under database/demo/.

#include <QString>

namespace Demo {
// Fills a new server folder; `senhaDemo` is the password of the demo users (only its hash is stored).
void carrega(const QString &pasta, const QString &senhaDemo);

enum class TResultado { Existente, Criada };
// Creates the demo databases in a folder that holds none of the server's files and fills them.
// A folder with all of them sound is left alone (Existente). A folder with only some of them, or
// with one unreadable or damaged, is refused (Exception naming the files): it may be a real server.
// On failure only the files created here are removed; no folder is ever deleted.
TResultado instala(const QString &pasta, const QString &senhaDemo);
} // namespace Demo

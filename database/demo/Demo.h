#pragma once
// Demo data of the embedded default: a development with its company, branches, users, places,
// blocks, lots and contracts. Each area adds its rows to the scripts under database/demo/.

#include <QString>

namespace Demo {
// Fills a new server folder; `senhaDemo` is the password of the demo users (only its hash is stored).
void carrega(const QString &pasta, const QString &senhaDemo);
} // namespace Demo

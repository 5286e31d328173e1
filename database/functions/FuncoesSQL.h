#pragma once
// The SQL functions that queries call, registered on every connection of the embedded server.
// Each computes with the same C++ code the program uses where it needs the same result.

struct sqlite3;
class TServidorLocal;

namespace FuncoesSQL {
void registra(sqlite3 *db, TServidorLocal *servidor);
}

#pragma once
// What the two servers spell differently, in one place: the SQL of the embedded server and of
// PostgreSQL for the same question. Everything else is written once, in SQL both understand.

#include <QString>

class TConexaoBD;

namespace DialetoSQL {
// Whether a table of one database exists (older databases may lack the tables of later areas).
bool temTabela(TConexaoBD &c, const QString &banco, const QString &tabela);
// Whether a table of one database has a column (no case).
bool temColuna(TConexaoBD &c, const QString &banco, const QString &tabela, const QString &coluna);
} // namespace DialetoSQL

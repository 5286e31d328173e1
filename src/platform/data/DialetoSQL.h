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
// A stored date column as "dd/mm/yyyy" and as "yyyy-mm-dd" (Null stays Null). One expression for both
// servers: the date's text is ISO on each, so its pieces are at the same places.
QString dataTexto(const QString &coluna);
QString diaISO(const QString &coluna);
// The texts of a group joined by a separator (order unspecified), and one character by its code.
QString juntaTextos(bool postgresql, const QString &texto, const QString &separador);
QString caractere(bool postgresql, int codigo);
// The integers of a JSON array text in a parameter, as a one-column SELECT for an IN.
QString inteirosJson(bool postgresql, const QString &parametro);
// The pairs of a JSON array text `[[key, decimal], …]` in a parameter, as a SELECT of `chave` (integer)
// and `valor` (the decimal), for an UPDATE … FROM that writes values computed in C++ in one statement.
QString chavesValoresJson(bool postgresql, const QString &parametro);
// Narrows a search for a text anywhere in a normalised column by that column's trigram index (the
// parameter holds trigramas(texto)): on the embedded server the keys `chave` its FTS5 table `tabela`
// (trigram tokenizer, rowid = key) finds; nothing on PostgreSQL, whose GIN index of the column serves
// the LIKE itself. The caller keeps its LIKE, which decides.
QString filtroTrigramas(bool postgresql, const QString &chave, const QString &tabela,
                        const QString &parametro);
// The FTS5 query of a literal text: its words of three characters or more, each a phrase (so its
// trigrams follow one another), or the whole text as one phrase when no word is that long; empty when
// the text is shorter than a trigram. A row holding the text matches it.
QString trigramas(const QString &texto);
// Appended to a SELECT whose rows the transaction then rewrites: PostgreSQL locks them until the end
// (rows lock only as they are written there); the embedded server's write transaction already holds
// the whole database.
QString paraAlterar(bool postgresql);
} // namespace DialetoSQL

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
// The condition that `coluna` is one of those integers, in a form both servers look up through the
// column's index (PostgreSQL plans an IN over a set-returning function as a scan of the whole table).
QString entreInteirosJson(bool postgresql, const QString &coluna, const QString &parametro);
// ORDER BY terms that list codes in natural order ("A 2" before "A 10"): by the first number in the
// text, as a number (codes without one last), then by the text.
QString ordemNatural(bool postgresql, const QString &coluna);
// ORDER BY terms that list names as a Portuguese reader expects ("Cláudio" before "CLIENTE",
// "Marcos" before "MARIA"): case and accents ignored (norm), then the text itself, byte by byte on
// both servers. `normalizada` is a column that already holds norm(coluna) (an index can serve it).
QString ordemNome(bool postgresql, const QString &coluna, const QString &normalizada = QString());
// A text anywhere in a normalised column that has a trigram index (on the embedded server the FTS5
// table `tabela`, trigram tokenizer, rowid = `chave`; on PostgreSQL a GIN index of the column). The
// index narrows by the parameter `indice`: on the embedded server the keys its table MATCHes
// (frasesTrigramas), then `coluna LIKE :padrao` decides; on PostgreSQL `coluna LIKE :indice` (the words
// between wildcards, which the GIN index serves), then strpos(coluna, :texto) decides, which the index
// does not serve, so the trigrams of the whole text are not read.
QString contemPorTrigramas(bool postgresql, const QString &chave, const QString &coluna,
                           const QString &tabela, const QString &indice, const QString &padrao,
                           const QString &texto);
// What the index is asked for a text: its words of three characters or more, in order, or the whole
// text when no word is that long; none when the text is shorter than a trigram. The trigrams across
// blanks and those of short words ("a d", the start of "m") are in most names: reading their long
// lists costs more than they narrow.
QStringList palavrasComTrigramas(const QString &texto);
// The FTS5 query of those words: each one phrase, so its trigrams must follow one another.
QString frasesTrigramas(const QStringList &palavras);
// Appended to a SELECT whose rows the transaction then rewrites: PostgreSQL locks them until the end
// (rows lock only as they are written there); the embedded server's write transaction already holds
// the whole database.
QString paraAlterar(bool postgresql);
// Appended to a SELECT of rows that decide a write elsewhere (a contract's state before one of its
// invoices changes): PostgreSQL keeps them from changing until the end, without serialising readers.
QString paraConferir(bool postgresql);
// Before a check that no row like a new one exists yet (a code that must be unique): writers of the
// table wait for each other until the end, readers go on. Nothing on the embedded server, whose write
// transaction already holds the whole database.
void travaEscritas(TConexaoBD &c, const QString &tabela);
} // namespace DialetoSQL

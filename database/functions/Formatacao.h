#pragma once
// Display formats shared by the SQL functions and the program.

#include <QDate>
#include <QString>

namespace Formatacao {
// The years a date typed by a user or passed to a procedure may have.
constexpr int AnoMinimo = 1900;
constexpr int AnoMaximo = 2100;
inline bool anoAceito(const QDate &d) {
    return d.isValid() && d.year() >= AnoMinimo && d.year() <= AnoMaximo;
}

QString soDigitos(const QString &s);
// "12345678901" -> "123.456.789-01"; a text that is not 11 digits is returned as it is.
QString formatarCPF(const QString &cpf);
// "74000123" -> "74000-123", as the CEP edits show it; a text that is not 8 digits is returned as it is.
QString formatarCEP(const QString &cep);
// Lower case without accents, for case- and accent-insensitive comparison.
QString normaliza(const QString &s);
// What a login is unique by: the trimmed text with its letter case fully folded ("ß", "ẞ" and "SS"
// are one, as are "joão" and "JOÃO") in one Unicode normal form, the same on both servers.
QString chaveLogin(const QString &login);
// The corporate password hash: MD5 of the text converted to ASCII (every character above 127
// becomes "?"), as 32 upper-case hexadecimal digits.
QString hashSenha(const QString &senha);

// ---- Numbers as the program writes and reads them (decimal comma, no group separator).
// A double with `casas` decimals ("############0.00"), rounded half away from zero on its decimal
// form (0,125 gives 0,13; 12,565 gives 12,57), never on the binary fraction.
QString floatFixo(double v, int casas);
// The shortest decimal form up to 15 significant digits: 5, -3, 12,5 (negative zero stays "-0").
QString floatGeral(double v);
// "1234567,89" -> "1.234.567,89" (the integer part grouped by thousands).
QString agrupaMilhar(const QString &numero);
// A decimal number with the decimal comma, optional sign and exponent, blanks around; no group
// separators. `ok` false for anything else.
double textoParaFloat(const QString &texto, bool *ok);
// A 32-bit integer with optional sign and blanks around; `ok` false for anything else (overflow too).
int textoParaInteiro(const QString &texto, bool *ok);
// Whole cents of an amount in reais, rounded half away from zero on its decimal form. `ok` false
// when the amount does not fit.
qint64 centavosDe(double reais, bool *ok = nullptr);

// ---- Display formats of the SQL functions (a text that does not fit is returned as it is).
// "11222333000181" -> "11.222.333/0001-81"
QString formatarCNPJ(const QString &cnpj);
// "62999998888" -> "(62) 99999-8888"; "6299998888" -> "(62) 9999-8888"; 9 or 8 digits without the area code.
QString formatarCelular(const QString &numero);
// "6233334444" -> "(62) 3333-4444"; "33334444" -> "3333-4444".
QString formatarTelefoneFixo(const QString &numero);
// 15/03/2024 -> "15 de março de 2024".
QString dataComNomeDoMes(const QDate &data);
// Whole years from `inicio` to `fim`, by the calendar (born 01/03/2001 is 1 on 01/03/2002).
int idadeEmAnos(const QDate &inicio, const QDate &fim);
// Whole years of a yearly anniversary (a contract's): as idadeEmAnos, except that a 29/02 has its
// anniversary on 28/02 in a common year, so it stays in its month.
int aniversariosCompletos(const QDate &inicio, const QDate &fim);
// Years, months and days from `inicio` to `fim`: "2 anos, 3 meses e 5 dias", "1 ano", "0 dias".
QString tempoDecorrido(const QDate &inicio, const QDate &fim);
} // namespace Formatacao

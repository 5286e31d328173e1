#pragma once
// Display formats shared by the SQL functions and the program.

#include <QString>

namespace Formatacao {
QString soDigitos(const QString &s);
// "12345678901" -> "123.456.789-01"; a text that is not 11 digits is returned as it is.
QString formatarCPF(const QString &cpf);
// Lower case without accents, for case- and accent-insensitive comparison.
QString normaliza(const QString &s);
// The corporate password hash: MD5 of the text converted to ASCII (every character above 127
// becomes "?"), as 32 upper-case hexadecimal digits.
QString hashSenha(const QString &senha);
} // namespace Formatacao

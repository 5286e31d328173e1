#pragma once

#include <QString>

// The password hash shared with the company's other systems: MD5 of the text converted to ASCII
// (every character above 127 becomes "?"), as 32 upper-case hexadecimal digits.
QString GerarHashMD5(const QString &texto);

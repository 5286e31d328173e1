#pragma once
// Amounts of money in Brazilian Portuguese words. Two writers with their own tables and joining
// rules, both working on whole cents so that no table is read outside its range.

#include <QString>
#include <QtGlobal>

namespace Extenso {
// Reais and centavos up to 999 trilhões: "um mil, duzentos reais", "um real e um centavo", "zero".
QString valorPorExtenso(qint64 centavos);
// The amount rounded to the cent first (0,999 gives "um real").
QString valorPorExtenso(double valor);

// Up to 999 trilhões, so every amount the program accepts: "um mil e duzentos reais", "cinqüenta
// centavos". Without `moeda` only the integer part, without currency. `tipo` 0 is reais, any other
// US dollars.
QString extenso(qint64 centavos, bool moeda, int tipo);
QString extenso(double valor, bool moeda, int tipo);
} // namespace Extenso

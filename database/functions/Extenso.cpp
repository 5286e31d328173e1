/*
 * Writes amounts of money in Portuguese words, with two independent writers that differ in
 * spelling, punctuation and treatment of zero. valorPorExtenso peels groups of three digits off
 * the right and builds the text backwards; extenso cuts a fixed 17-digit string into groups and
 * picks a joiner between them. Both work on cents, handle a negative amount by prefixing the words
 * of its positive, and return an error text from one quadrillion reais up. The overloads taking
 * double check the range, convert to cents and hand over.
 */
#include "Extenso.h"

#include "Formatacao.h"

#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace Extenso {

namespace {

const QString Menos = u"menos "_s;
// Cents of one quadrillion reais: the first amount neither writer puts into words.
constexpr qint64 LimiteExtenso = Q_INT64_C(100000000000000000);

// ---- valorPorExtenso's tables
const char *const Unidades[20] = {
    "",    "um",   "dois", "três",  "quatro",   "cinco",  "seis",      "sete",      "oito",    "nove",
    "dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
// The first two entries are empty because numbers below 20 come whole from Unidades.
const char *const Dezenas[10] = {"",          "",         "vinte",   "trinta",  "quarenta",
                                 "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char *const Centenas[10] = {"",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
                                  "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
// Indexed by the group's position from the right. Five entries suffice, since the limit leaves at
// most 15 digits.
const char *const GrupoSingular[5] = {"", "mil", "milhão", "bilhão", "trilhão"};
const char *const GrupoPlural[5] = {"", "mil", "milhões", "bilhões", "trilhões"};

QString u8(const char *s) {
    return QString::fromUtf8(s);
}

void junta(QString &palavras, const char *palavra) {
    palavras = palavras.isEmpty() ? u8(palavra) : palavras + u" e "_s + u8(palavra);
}

// Takes one to three digits, as the leading group may be short. "100" alone is "cem"; 101 is
// "cento e um". The last two digits are looked up together below 20, so 115 is "cento e quinze".
QString palavrasDoGrupo(const QString &grupo) {
    if (grupo == QLatin1String("100"))
        return u"cem"_s;
    const int n = grupo.toInt();
    const int h = n / 100, t = (n % 100) / 10, u = n % 10;
    QString p = h != 0 ? u8(Centenas[h]) : QString();
    // Without this test a round hundred would end in a dangling "e".
    if (t != 0 || u != 0) {
        if (n % 100 > 19) {
            junta(p, Dezenas[t]);
            if (u != 0)
                junta(p, Unidades[u]);
        } else {
            junta(p, Unidades[n % 100]);
        }
    }
    return p;
}

// ---- Extenso's tables
const char *const ExtUnidades[10] = {"",      "um",   "dois", "três", "quatro",
                                     "cinco", "seis", "sete", "oito", "nove"};
// Indexed by the units digit; ten itself is in ExtDezenas.
const char *const ExtOnzeADezenove[10] = {"",       "onze",      "doze",      "treze",   "quatorze",
                                          "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
// Spells fifty differently from Dezenas, so merging the two tables would change the output.
const char *const ExtDezenas[10] = {"",          "dez",      "vinte",   "trinta",  "quarenta",
                                    "cinqüenta", "sessenta", "setenta", "oitenta", "noventa"};
const char *const ExtCentenas[10] = {"",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
                                     "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

// Needs exactly three digits, zero-padded. "000" gives an empty string, which extenso relies on to
// skip a group.
QString extGrupo(const QString &g) {
    const int h = g.at(0).digitValue(), t = g.at(1).digitValue(), u = g.at(2).digitValue();
    QString dezena, unidade, centena;
    // Only 11 to 19 take the other branch; 10 has u == 0 and is written as a ten.
    if (t != 1 || u == 0) {
        if (t != 0)
            dezena = u8(ExtDezenas[t]);
        if (u != 0)
            unidade = u8(ExtUnidades[u]);
    } else {
        unidade = u8(ExtOnzeADezenove[u]);
    }
    if (h == 1 && dezena.isEmpty() && unidade.isEmpty())
        centena = u"cem"_s;
    else if (h != 0)
        centena = u8(ExtCentenas[h]);
    QString r = centena;
    if (!centena.isEmpty() && (!dezena.isEmpty() || !unidade.isEmpty()))
        r += u" e "_s;
    r += dezena;
    if (!dezena.isEmpty() && !unidade.isEmpty())
        r += u" e "_s;
    return r + unidade;
}

// Chooses the separator between two groups: none if either side is empty, a comma if a side
// already contains " e ", otherwise " e ". With olhaEsquerda false only the right side counts.
QString juncao(const QString &esquerda, const QString &direita, bool olhaEsquerda = true) {
    if (esquerda.isEmpty() || direita.isEmpty())
        return QString();
    const QString e = u" e "_s;
    return ((olhaEsquerda && esquerda.contains(e)) || direita.contains(e)) ? u", "_s : e;
}

} // namespace

QString valorPorExtenso(qint64 centavos) {
    // Checked before the sign is reversed below, so negating the smallest qint64 cannot happen.
    if (centavos / 100 > Q_INT64_C(999999999999999) || centavos / 100 < -Q_INT64_C(999999999999999))
        return u"Erro: valor superior a 999 trilhões."_s;
    if (centavos < 0)
        return Menos + valorPorExtenso(-centavos);
    if (centavos == 0)
        return u"zero"_s;
    QString digitos = QString::number(centavos / 100);
    const int c = int(centavos % 100);

    QString resultado;
    int indice = 0;
    bool singular = false, reais = false;
    // "0" marks the end. Amounts under one real start there and skip the loop. For 1234567 the
    // groups are "567", "234" and "1".
    while (digitos != QLatin1String("0")) {
        QString grupo;
        if (digitos.size() > 3) {
            grupo = digitos.right(3);
            digitos.chop(3);
        } else {
            grupo = digitos;
            digitos = u"0"_s;
        }
        // A zero group writes nothing, but the position still advances so that later groups get
        // the right name.
        if (grupo != QLatin1String("000")) {
            QString palavras = palavrasDoGrupo(grupo);
            if (grupo != QLatin1String("1") && grupo != QLatin1String("001")) {
                if (indice != 0)
                    palavras += QLatin1Char(' ') + u8(GrupoPlural[indice]);
            } else if (indice != 0) {
                palavras += QLatin1Char(' ') + u8(GrupoSingular[indice]);
            } else {
                singular = true;
            }
            // Groups arrive from the right, so each new one goes in front.
            resultado = resultado.isEmpty() ? palavras : palavras + u", "_s + resultado;
        }
        // Set when the units or thousands have words. Otherwise the amount is whole millions or
        // more and takes "de reais", as in "dois milhões de reais".
        if (indice <= 1 && !resultado.isEmpty())
            reais = true;
        ++indice;
    }
    if (!resultado.isEmpty())
        resultado += singular ? u" real"_s : reais ? u" reais"_s : u" de reais"_s;

    if (c != 0) {
        if (!resultado.isEmpty())
            resultado += u" e "_s;
        if (c == 1) {
            resultado += u"um centavo"_s;
        } else {
            // From 20 up, tens and units are written separately: 21 is "vinte e um". Lower values
            // come whole from Unidades.
            if (c > 19) {
                resultado += u8(Dezenas[c / 10]);
                if (c % 10 != 0)
                    resultado += u" e "_s + u8(Unidades[c % 10]);
            } else {
                resultado += u8(Unidades[c]);
            }
            resultado += u" centavos"_s;
        }
    }
    return resultado;
}

QString valorPorExtenso(double valor) {
    // NaN would pass the magnitude comparison, so finiteness is tested too, before the conversion
    // to an integer.
    if (!std::isfinite(valor) || std::fabs(valor) >= 1e15)
        return u"Erro: valor superior a 999 trilhões."_s;
    return valorPorExtenso(Formatacao::centavosDe(valor));
}

QString extenso(qint64 centavos, bool moeda, int tipo) {
    if (centavos >= LimiteExtenso || centavos <= -LimiteExtenso)
        return u"Erro: valor superior a 999 trilhões."_s;
    if (centavos < 0)
        return Menos + extenso(-centavos, moeda, tipo);
    if (centavos == 0)
        return moeda ? QString() : u"zero"_s;

    // "000000000000000.00" without the separator: 15 integer digits, then the two of the cents.
    const QString d = u"%1"_s.arg(centavos, 17, 10, QLatin1Char('0'));
    // The leading zero pads the cents to the three digits extGrupo needs. For 123456 cents, d ends
    // in "00123456": C reads "056", U "234" and M "001".
    const QString C = extGrupo(QLatin1Char('0') + d.mid(15, 2));
    const QString U = extGrupo(d.mid(12, 3));
    QString M = extGrupo(d.mid(9, 3));
    if (!M.isEmpty())
        M += u" mil"_s;
    // A group of exactly "001" takes the singular name; an empty group stays empty and gets no
    // name.
    auto grupo = [&d](int posicao, const QString &singular, const QString &plural) {
        const QString g = extGrupo(d.mid(posicao, 3));
        return g.isEmpty() ? g : g + (d.mid(posicao, 3) == QLatin1String("001") ? singular : plural);
    };
    const QString Mi = grupo(6, u" milhão"_s, u" milhões"_s);
    const QString B = grupo(3, u" bilhão"_s, u" bilhões"_s);
    const QString T = grupo(0, u" trilhão"_s, u" trilhões"_s);

    // Each joiner looks at all the words to its right, so it is empty when nothing follows. The
    // right side is concatenated only for this test, without its own joiners.
    const QString J0 = juncao(T, B + Mi + M + U);
    const QString J1 = juncao(B, Mi + M + U);
    const QString J2 = juncao(Mi, M + U);
    // The words of the thousands are ignored here: 25100 gives "vinte e cinco mil e cem", while
    // 1234 gives "um mil, duzentos e trinta e quatro".
    const QString J3 = juncao(M, U, false);
    const QString inteiro = T + J0 + B + J1 + Mi + J2 + M + J3 + U;
    // Without moeda only the integer part is written; the cents are left out.
    if (!moeda)
        return inteiro;

    // Any tipo other than 0 means dollars.
    const bool real = tipo == 0;
    const QString deMoeda = real ? u" de reais"_s : u" de dolares americanos"_s;
    QString r;
    // Whole millions or more take "de reais" after all of their words ("um bilhão e dois milhões de
    // reais"), not after the last group alone.
    if (!(T + B + Mi).isEmpty() && (M + U).isEmpty())
        r = inteiro + deMoeda;
    else if (centavos / 100 == 1)
        r = inteiro + (real ? u" real"_s : u" dolar americano"_s);
    else
        r = inteiro + (real ? u" reais"_s : u" dolares americanos"_s);

    if (!C.isEmpty()) {
        const QString palavra = d.mid(15, 2) == QLatin1String("01") ? (real ? u" centavo"_s : u" cent"_s)
                                                                    : (real ? u" centavos"_s : u" cents"_s);
        // C has words, so the amount is not exactly 100 cents. Below one real, r holds only the
        // currency name and is replaced: 50 gives "cinqüenta centavos".
        if (centavos > 100)
            r += u" e "_s + C + palavra;
        else
            r = C + palavra;
    }
    return r;
}

QString extenso(double valor, bool moeda, int tipo) {
    if (!std::isfinite(valor) || std::fabs(valor) >= 1e15)
        return u"Erro: valor superior a 999 trilhões."_s;
    return extenso(Formatacao::centavosDe(valor), moeda, tipo);
}

} // namespace Extenso

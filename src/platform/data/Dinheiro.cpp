/*
 * Converts between whole cents, doubles in reais and pt_BR text, and does the rounded arithmetic
 * on amounts. Text is cleaned, split into whole and decimal digits and summed as cents; the
 * formatters split the cents again by 100. Percentages and ratios both go through one 128-bit
 * division that holds the rounding rule.
 */
#include "Dinheiro.h"

#include "Erros.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <limits>

using namespace Qt::StringLiterals;

// d must not be zero. C++ truncates toward zero, so the remainder decides the extra unit: -5/2
// gives q = -2, r = -1, and 2 >= 2 makes it -3. The sign comes from n because q may be 0, as in
// -1/2.
std::int64_t Dinheiro::divArredonda(__int128 n, std::int64_t d) {
    __int128 dd = d;
    if (dd < 0) {
        n = -n;
        dd = -dd;
    }
    __int128 q = n / dd;
    const __int128 r = n % dd;
    if (2 * (r < 0 ? -r : r) >= dd)
        q += n < 0 ? -1 : 1;
    if (q > std::numeric_limits<std::int64_t>::max() || q < std::numeric_limits<std::int64_t>::min())
        throw Exception(u"Valor grande demais para ser calculado."_s);
    return std::int64_t(q);
}

// Rounding matters: 1.15 * 100 is slightly under 115 in a double, and truncating would lose a
// cent.
Dinheiro Dinheiro::deReais(double reais) {
    // Stored values carry two decimals; round(x*100) recovers the cents of any of them exactly.
    return Dinheiro(static_cast<std::int64_t>(std::llround(reais * 100.0)));
}

std::optional<Dinheiro> Dinheiro::parse(const QString &entrada) {
    QString t = entrada.trimmed();
    // Removed before the sign is looked for, so that "-R$ 1.234,50" from moeda() reads back as
    // -123450 cents.
    t.remove(u"R$"_s);
    t = t.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negativo = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negativo = true;
        t = t.mid(1).trimmed();
    }
    const int virgula = t.lastIndexOf(QLatin1Char(','));
    QString inteiro, fracao;
    if (virgula >= 0) {
        inteiro = t.left(virgula);
        fracao = t.mid(virgula + 1);
        inteiro.remove(QLatin1Char('.'));
    } else {
        const int ponto = t.lastIndexOf(QLatin1Char('.'));
        const int pontos = t.count(QLatin1Char('.'));
        // "12.5" is 12,50, but "1.234" has three digits after its dot and is read as 1234 reais.
        if (ponto >= 0 && pontos == 1 && t.size() - ponto - 1 <= 2) {
            inteiro = t.left(ponto);
            fracao = t.mid(ponto + 1);
        } else {
            inteiro = t;
            inteiro.remove(QLatin1Char('.'));
        }
    }
    static const QRegularExpression soDigitos(u"^[0-9]*$"_s);
    if (!soDigitos.match(inteiro).hasMatch() || !soDigitos.match(fracao).hasMatch())
        return std::nullopt;
    if (inteiro.isEmpty() && fracao.isEmpty())
        return std::nullopt;
    // Fifteen digits times 100 stay below 10^17, well inside 64 bits.
    if (inteiro.size() > 15)
        return std::nullopt;
    std::int64_t c = inteiro.isEmpty() ? 0 : inteiro.toLongLong() * 100;
    if (!fracao.isEmpty()) {
        // More than two decimals: round the rest half away from zero.
        QString f = fracao.left(2).leftJustified(2, QLatin1Char('0'));
        c += f.toLongLong();
        // The third digit alone decides: "1,295" gives 129 and then 130 cents. The sign is applied
        // afterwards, so negatives round away from zero too.
        if (fracao.size() > 2 && fracao.at(2) >= QLatin1Char('5'))
            c += 1;
    }
    return Dinheiro(negativo ? -c : c);
}

// Needs a value without sign, since a "-" would count as a digit.
static QString agrupa(std::int64_t inteiro) {
    QString s = QString::number(inteiro);
    for (int i = s.size() - 3; i > 0; i -= 3)
        s.insert(i, QLatin1Char('.'));
    return s;
}

QString Dinheiro::formatado() const {
    // The sign is written apart because -50 / 100 is 0 and would lose it: "-0,50".
    const std::int64_t a = std::llabs(m_centavos);
    return (m_centavos < 0 ? u"-"_s : QString()) + agrupa(a / 100) + QLatin1Char(',') +
           u"%1"_s.arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString Dinheiro::semMilhar() const {
    const std::int64_t a = std::llabs(m_centavos);
    return (m_centavos < 0 ? u"-"_s : QString()) + QString::number(a / 100) + QLatin1Char(',') +
           u"%1"_s.arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString Dinheiro::moeda() const {
    if (m_centavos < 0)
        return u"-R$ "_s + Dinheiro(-m_centavos).formatado();
    return u"R$ "_s + formatado();
}

QString Dinheiro::sql() const {
    const std::int64_t a = std::llabs(m_centavos);
    return (m_centavos < 0 ? u"-"_s : QString()) + QString::number(a / 100) + QLatin1Char('.') +
           u"%1"_s.arg(a % 100, 2, 10, QLatin1Char('0'));
}

// 12345 cents at 250 (2,5 %) is 3086250 / 10000 = 308.625, so 309 cents.
Dinheiro Dinheiro::porcentagem(std::int64_t centesimos) const {
    return Dinheiro(divArredonda(__int128(m_centavos) * centesimos, 10000));
}

Dinheiro Dinheiro::vezesRazao(std::int64_t numerador, std::int64_t denominador) const {
    return Dinheiro(divArredonda(__int128(m_centavos) * numerador, denominador));
}

#pragma once
// An amount of money as a whole number of cents. Parsing and formatting follow pt_BR
// ("1.234,50"); rounding of computed amounts is half away from zero.

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <optional>

class Dinheiro {
public:
    // The largest amount typed or stored: 9.999.999.999.999,99 (15 digits, exact in a double too).
    static constexpr std::int64_t MaximoCentavos = 999'999'999'999'999;

    constexpr Dinheiro() = default;
    static constexpr Dinheiro centavos(std::int64_t c) { return Dinheiro(c); }
    // Nearest cent of a value in reais, half away from zero (a stored NUMERIC(19,2) read as double).
    static Dinheiro deReais(double reais);
    // "1.234,56", "1234,56", "1234.56" (a lone dot followed by 1-2 digits is a decimal point), "R$ 10".
    static std::optional<Dinheiro> parse(const QString &texto);

    constexpr std::int64_t emCentavos() const { return m_centavos; }
    double emReais() const { return double(m_centavos) / 100.0; }

    // "#,##0.00": "1.234,50"; negative "-1.234,50".
    QString formatado() const;
    // "%f": "1234,50"
    QString semMilhar() const;
    // "%m": "R$ 1.234,50"
    QString moeda() const;
    // Decimal text with a dot, exact, for SQL: "1234.50".
    QString sql() const;

    // value × percentage in hundredths of a percent (1 % = 100), rounded to the cent half away from zero.
    Dinheiro porcentagem(std::int64_t centesimosDePorcento) const;
    // value × (numerador / denominador), rounded half away from zero.
    Dinheiro vezesRazao(std::int64_t numerador, std::int64_t denominador) const;

    constexpr Dinheiro operator+(Dinheiro o) const { return Dinheiro(m_centavos + o.m_centavos); }
    constexpr Dinheiro operator-(Dinheiro o) const { return Dinheiro(m_centavos - o.m_centavos); }
    constexpr Dinheiro operator-() const { return Dinheiro(-m_centavos); }
    constexpr Dinheiro &operator+=(Dinheiro o) {
        m_centavos += o.m_centavos;
        return *this;
    }
    constexpr Dinheiro &operator-=(Dinheiro o) {
        m_centavos -= o.m_centavos;
        return *this;
    }
    constexpr auto operator<=>(const Dinheiro &) const = default;

    // Integer division rounded half away from zero; the product before it is taken in 128 bits, so
    // no amount overflows on its way. Throws Exception when the quotient does not fit.
    static std::int64_t divArredonda(__int128 n, std::int64_t d);

private:
    constexpr explicit Dinheiro(std::int64_t c) : m_centavos(c) {}
    std::int64_t m_centavos = 0;
};

Q_DECLARE_METATYPE(Dinheiro)

/*
 * Converts between values and the Brazilian text shown to users: document and phone numbers,
 * numbers with a decimal comma, dates and lengths of time. The document and phone formatters
 * reduce the input to its digits, choose a layout by their count and hand back the input untouched
 * when none fits. Fixed decimals and cents share one path, where decimal15 takes the decimal
 * digits of a double and inteiroArredondado rounds them in integers, so both round alike. The
 * functions keep no changing state and can be called in any order.
 */
#include "Formatacao.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;

namespace Formatacao {

// Takes only ASCII 0 to 9. Digits of other scripts are dropped, so the length tests in the
// formatters refuse a text written with them.
QString soDigitos(const QString &s) {
    QString r;
    r.reserve(s.size());
    for (const QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

QString formatarCPF(const QString &cpf) {
    const QString d = soDigitos(cpf);
    // The second test refuses anything beside digits and outer blanks: "123.456.789-01" has 11
    // digits but 14 characters, so an already formatted CPF comes back unchanged.
    if (d.size() != 11 || d.size() != cpf.trimmed().size())
        return cpf;
    return d.left(3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) + QLatin1Char('-') +
           d.mid(9);
}

QString formatarCEP(const QString &cep) {
    const QString d = soDigitos(cep);
    if (d.size() != 8 || d.size() != cep.trimmed().size())
        return cep;
    return d.left(5) + QLatin1Char('-') + d.mid(5);
}

QString normaliza(const QString &s) {
    // Form D splits "ã" into "a" and a combining tilde, which lets the loop drop the accent as a
    // separate mark. Without it the composed letter would keep its accent.
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(d.size());
    for (const QChar c : d) {
        const auto cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
            cat == QChar::Mark_Enclosing)
            continue;
        r += c.toLower();
    }
    return r;
}

QString chaveLogin(const QString &login) {
    // Qt's upper and lower case maps are the full ones (ß gives SS, ﬁ gives FI): lower, upper and
    // lower again bring every cased form of a letter to one text; the simple folding then settles
    // the few letters whose folded form is not their lower case.
    return login.trimmed()
        .normalized(QString::NormalizationForm_D)
        .toLower()
        .toUpper()
        .toLower()
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C);
}

QString hashSenha(const QString &senha) {
    QByteArray ascii;
    ascii.reserve(senha.size());
    // Works by UTF-16 unit, so a character outside the basic plane gives two question marks.
    // Changing this mapping changes the hash of every password with such characters.
    for (const QChar c : senha)
        ascii.append(c.unicode() > 127 ? '?' : char(c.unicode()));
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex().toUpper());
}

} // namespace Formatacao

namespace Formatacao {

namespace {

// Exact up to n = 18. 10^19 overflows qint64, so inteiroArredondado checks the shift before
// calling.
constexpr qint64 potencia10(int n) {
    qint64 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// |v| as 15 significant digits and the power of ten of the last one: |v| = digitos × 10^expoente.
// False for values whose digits do not fit the integer arithmetic below.
bool decimal15(double v, qint64 &digitos, int &expoente) {
    // Example: 0,125 is printed as 1.25000000000000e-01, which gives digitos 125000000000000 and
    // expoente -1 - 14 = -15.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    // "d.dddddddddddddde±XX"
    QByteArray s(buf);
    // One digit, the separator and 14 decimals put the "e" at index 16. Infinities and NaN have
    // another shape and fail here.
    const int e = s.indexOf('e');
    if (e != 16)
        return false;
    // Skips index 1, so the separator may be a point or the comma of the C locale.
    digitos = QByteArray(s.left(1) + s.mid(2, 14)).toLongLong();
    expoente = s.mid(e + 1).toInt() - 14;
    return true;
}

// |v| × 10^casas rounded half away from zero; false when it does not fit in 18 digits.
bool inteiroArredondado(double v, int casas, qint64 &r) {
    if (!std::isfinite(v))
        return false;
    if (v == 0) {
        r = 0;
        return true;
    }
    qint64 d = 0;
    int e = 0;
    if (!decimal15(v, d, e))
        return false;
    // Example: 12,565 with 2 casas has d = 125650000000000 and e = -13, so desloca is -11.
    // Dividing by 10^11 gives 1256 and a remainder of exactly half, which rounds up to 1257.
    const int desloca = e + casas;
    if (desloca >= 0) {
        if (desloca > 3)
            return false; // more than 18 digits
        r = d * potencia10(desloca);
        return true;
    }
    // d is below 10^15, so dividing it by 10^19 or more always rounds to 0. Returning here also
    // keeps potencia10 within its range.
    if (-desloca > 18) {
        r = 0;
        return true;
    }
    const qint64 p = potencia10(-desloca);
    r = d / p + ((d % p) * 2 >= p ? 1 : 0);
    return true;
}

} // namespace

QString floatFixo(double v, int casas) {
    qint64 n = 0;
    if (!inteiroArredondado(v, casas, n)) {
        // Beyond 18 digits only the C library can write it; keep the comma.
        QString s = QString::asprintf("%.*f", casas, v);
        return s.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    // n holds the number without its comma: 1205 with 2 casas splits into 12 and 5, and the
    // padding to `casas` digits makes it "12,05" and not "12,5".
    const qint64 p = potencia10(casas);
    QString s = QString::number(n / p);
    if (casas > 0)
        s += QLatin1Char(',') + u"%1"_s.arg(n % p, casas, 10, QLatin1Char('0'));
    // The sign comes from v because n is a magnitude. A negative value that rounds to zero keeps
    // it: -0,001 with 2 casas gives "-0,00".
    if (std::signbit(v))
        s.prepend(QLatin1Char('-'));
    return s;
}

QString floatGeral(double v) {
    if (v == 0)
        return std::signbit(v) ? u"-0"_s : u"0"_s;
    QString s = QString::number(v, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    // Must come before the plain "e" replacement, or the plus would stay: 1e+20 becomes "1E20",
    // while a negative exponent keeps its minus.
    s.replace(QLatin1String("e+"), QLatin1String("E"));
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    return s;
}

QString agrupaMilhar(const QString &numero) {
    QString s = numero;
    const int sinal = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    int fim = s.indexOf(QLatin1Char(','));
    if (fim < 0)
        fim = int(s.size());
    // Goes from right to left so that an insertion does not move the places still to be visited.
    // Stopping at `sinal` keeps "-123" from becoming "-.123".
    for (int i = fim - 3; i > sinal; i -= 3)
        s.insert(i, QLatin1Char('.'));
    return s;
}

double textoParaFloat(const QString &texto, bool *ok) {
    // Accepts "5," and ",5" but refuses "1.234,50": were the point let through, it would be read
    // as a decimal point after the replacement below.
    static const QRegularExpression re(u"^\\s*[+-]?([0-9]+(,[0-9]*)?|,[0-9]+)([eE][+-]?[0-9]+)?\\s*$"_s);
    if (!re.match(texto).hasMatch()) {
        if (ok)
            *ok = false;
        return 0;
    }
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool convertido = false;
    const double d = QLocale::c().toDouble(t, &convertido);
    // A text can match the pattern and still be too large for a double, such as "1e999"; it is
    // refused and gives 0.
    const bool valido = convertido && std::isfinite(d);
    if (ok)
        *ok = valido;
    return valido ? d : 0;
}

int textoParaInteiro(const QString &texto, bool *ok) {
    static const QRegularExpression re(u"^\\s*[+-]?[0-9]+\\s*$"_s);
    bool valido = re.match(texto).hasMatch();
    qint64 n = 0;
    if (valido) {
        const QString t = texto.trimmed();
        const QString digitos = t.mid(t.front().isDigit() ? 0 : 1);
        // Eleven digits cover every int and cannot overflow toLongLong. Leading zeros count too,
        // so twelve digits are refused even when the value is small.
        valido = digitos.size() <= 11;
        if (valido) {
            n = digitos.toLongLong();
            if (t.startsWith(QLatin1Char('-')))
                n = -n;
            // Tested after the sign is applied, so -2147483648 is accepted and 2147483648 is not.
            valido = n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
        }
    }
    if (ok)
        *ok = valido;
    return valido ? int(n) : 0;
}

qint64 centavosDe(double reais, bool *ok) {
    qint64 n = 0;
    // Fits below 10^16 reais, where the cents still have at most 18 digits. The rounding works on
    // the magnitude, so the sign is put back at the end: -12,565 gives -1257.
    const bool valido = inteiroArredondado(reais, 2, n);
    if (ok)
        *ok = valido;
    if (!valido)
        return 0;
    return reais < 0 ? -n : n;
}

QString formatarCNPJ(const QString &cnpj) {
    const QString d = soDigitos(cnpj);
    if (d.size() != 14 || d.size() != cnpj.trimmed().size())
        return cnpj;
    return d.left(2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3) + QLatin1Char('/') +
           d.mid(8, 4) + QLatin1Char('-') + d.mid(12);
}

namespace {
// Phone digits: the number as typed may carry blanks, brackets and hyphens, nothing else.
bool soTelefone(const QString &s) {
    for (const QChar c : s)
        if (!c.isDigit() && !u" ()-."_s.contains(c))
            return false;
    return true;
}
} // namespace

QString formatarCelular(const QString &numero) {
    const QString d = soDigitos(numero);
    if (!soTelefone(numero))
        return numero;
    // Unlike the CPF, a number typed with its own punctuation is laid out again: "62 999998888"
    // becomes "(62) 99999-8888". A "+" fails soTelefone, so an international number stays as
    // typed.
    switch (d.size()) {
    case 11:
        return u"(%1) %2-%3"_s.arg(d.left(2), d.mid(2, 5), d.mid(7));
    case 10:
        return u"(%1) %2-%3"_s.arg(d.left(2), d.mid(2, 4), d.mid(6));
    case 9:
        return u"%1-%2"_s.arg(d.left(5), d.mid(5));
    case 8:
        return u"%1-%2"_s.arg(d.left(4), d.mid(4));
    default:
        return numero;
    }
}

QString formatarTelefoneFixo(const QString &numero) {
    const QString d = soDigitos(numero);
    if (!soTelefone(numero))
        return numero;
    // Only 10 and 8 digits are fixed lines; 11 or 9 digits come back as typed.
    if (d.size() == 10)
        return u"(%1) %2-%3"_s.arg(d.left(2), d.mid(2, 4), d.mid(6));
    if (d.size() == 8)
        return u"%1-%2"_s.arg(d.left(4), d.mid(4));
    return numero;
}

QString dataComNomeDoMes(const QDate &data) {
    static const char *const meses[] = {"janeiro",  "fevereiro", "março",    "abril",
                                        "maio",     "junho",     "julho",    "agosto",
                                        "setembro", "outubro",   "novembro", "dezembro"};
    // Must precede the table: month() is 0 for an invalid date and would index meses[-1].
    if (!data.isValid())
        return QString();
    return u"%1 de %2 de %3"_s.arg(data.day(), 2, 10, QLatin1Char('0'))
        .arg(QString::fromUtf8(meses[data.month() - 1]))
        .arg(data.year());
}

int idadeEmAnos(const QDate &inicio, const QDate &fim) {
    if (!inicio.isValid() || !fim.isValid())
        return 0;
    // The dates are put in order first, so the result is never negative, whichever comes first.
    const QDate a = std::min(inicio, fim), b = std::max(inicio, fim);
    int anos = b.year() - a.year();
    // Takes one year off while the birthday is still ahead in the final year. By this rule
    // 29/02/2020 to 28/02/2021 gives 0, where aniversariosCompletos gives 1.
    if (b.month() < a.month() || (b.month() == a.month() && b.day() < a.day()))
        --anos;
    return anos;
}

int aniversariosCompletos(const QDate &inicio, const QDate &fim) {
    if (!inicio.isValid() || !fim.isValid())
        return 0;
    const QDate a = std::min(inicio, fim), b = std::max(inicio, fim);
    // addYears keeps a 29/02 on the month's last day, so its anniversary stays in February.
    int anos = b.year() - a.year();
    if (a.addYears(anos) > b)
        --anos;
    return anos;
}

QString tempoDecorrido(const QDate &inicio, const QDate &fim) {
    if (!inicio.isValid() || !fim.isValid())
        return QString();
    const QDate a = std::min(inicio, fim), b = std::max(inicio, fim);
    // Each part of a date read once: the adjustment list writes this for every contract it shows.
    int anoA, mesA, diaA, anoB, mesB, diaB;
    a.getDate(&anoA, &mesA, &diaA);
    b.getDate(&anoB, &mesB, &diaB);
    // Example: from 31/01/2023 to 28/02/2023 the difference is 1 month, but 28 < 31 takes it back
    // to 0 and the answer is "28 dias".
    int meses = (anoB - anoA) * 12 + (mesB - mesA);
    if (diaB < diaA)
        --meses;
    // The anniversary of 29/02 in a common year (28/02) completes the year.
    meses = std::max(meses, aniversariosCompletos(a, b) * 12);
    // Days after the last whole month.
    const int dias = int(a.addMonths(meses).daysTo(b));
    const int anos = meses / 12;
    meses %= 12;
    const auto parte = [](int n, QStringView um, QStringView varios) -> QString {
        QString t = QString::number(n);
        t += QLatin1Char(' ');
        t += n == 1 ? um : varios;
        return t;
    };
    QString partes[3];
    int n = 0;
    if (anos > 0)
        partes[n++] = parte(anos, u"ano", u"anos");
    if (meses > 0)
        partes[n++] = parte(meses, u"mês", u"meses");
    // Zero parts are left out, except that equal dates still need one and give "0 dias".
    if (dias > 0 || n == 0)
        partes[n++] = parte(dias, u"dia", u"dias");
    QString r = partes[0];
    if (n == 3) {
        r += u", "_s;
        r += partes[1];
    }
    // The last part is joined by "e" and the comma above appears only with three parts: "1 ano e 5
    // dias".
    if (n > 1) {
        r += u" e "_s;
        r += partes[n - 1];
    }
    return r;
}

} // namespace Formatacao

#include "Extenso.h"

#include "Formatacao.h"

#include <QStringList>

#include <cmath>

namespace Extenso {

namespace {

const QString Menos = QStringLiteral("menos ");

// ---- valorPorExtenso's tables
const char *const Unidades[20] = {
    "",    "um",   "dois", "três",  "quatro",   "cinco",  "seis",      "sete",      "oito",    "nove",
    "dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
const char *const Dezenas[10] = {"",          "",         "vinte",   "trinta",  "quarenta",
                                 "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char *const Centenas[10] = {"",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
                                  "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
const char *const GrupoSingular[5] = {"", "mil", "milhão", "bilhão", "trilhão"};
const char *const GrupoPlural[5] = {"", "mil", "milhões", "bilhões", "trilhões"};

QString u8(const char *s) {
    return QString::fromUtf8(s);
}

void junta(QString &palavras, const char *palavra) {
    palavras = palavras.isEmpty() ? u8(palavra) : palavras + QStringLiteral(" e ") + u8(palavra);
}

QString palavrasDoGrupo(const QString &grupo) {
    if (grupo == QLatin1String("100"))
        return QStringLiteral("cem");
    const int n = grupo.toInt();
    const int h = n / 100, t = (n % 100) / 10, u = n % 10;
    QString p = h != 0 ? u8(Centenas[h]) : QString();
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
const char *const ExtOnzeADezenove[10] = {"",       "onze",      "doze",      "treze",   "quatorze",
                                          "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
const char *const ExtDezenas[10] = {"",          "dez",      "vinte",   "trinta",  "quarenta",
                                    "cinqüenta", "sessenta", "setenta", "oitenta", "noventa"};
const char *const ExtCentenas[10] = {"",           "cento",      "duzentos",   "trezentos",  "quatrocentos",
                                     "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

QString extGrupo(const QString &g) {
    const int h = g.at(0).digitValue(), t = g.at(1).digitValue(), u = g.at(2).digitValue();
    QString dezena, unidade, centena;
    if (t != 1 || u == 0) {
        if (t != 0)
            dezena = u8(ExtDezenas[t]);
        if (u != 0)
            unidade = u8(ExtUnidades[u]);
    } else {
        unidade = u8(ExtOnzeADezenove[u]);
    }
    if (h == 1 && dezena.isEmpty() && unidade.isEmpty())
        centena = QStringLiteral("cem");
    else if (h != 0)
        centena = u8(ExtCentenas[h]);
    QString r = centena;
    if (!centena.isEmpty() && (!dezena.isEmpty() || !unidade.isEmpty()))
        r += QStringLiteral(" e ");
    r += dezena;
    if (!dezena.isEmpty() && !unidade.isEmpty())
        r += QStringLiteral(" e ");
    return r + unidade;
}

QString juncao(const QString &esquerda, const QString &direita, bool olhaEsquerda = true) {
    if (esquerda.isEmpty() || direita.isEmpty())
        return QString();
    const QString e = QStringLiteral(" e ");
    return ((olhaEsquerda && esquerda.contains(e)) || direita.contains(e)) ? QStringLiteral(", ") : e;
}

} // namespace

QString valorPorExtenso(qint64 centavos) {
    if (centavos / 100 > Q_INT64_C(999999999999999) || centavos / 100 < -Q_INT64_C(999999999999999))
        return QStringLiteral("Erro: valor superior a 999 trilhões.");
    if (centavos < 0)
        return Menos + valorPorExtenso(-centavos);
    if (centavos == 0)
        return QStringLiteral("zero");
    QString digitos = QString::number(centavos / 100);
    const int c = int(centavos % 100);

    QString resultado;
    int indice = 0;
    bool singular = false, reais = false;
    while (digitos != QLatin1String("0")) {
        QString grupo;
        if (digitos.size() > 3) {
            grupo = digitos.right(3);
            digitos.chop(3);
        } else {
            grupo = digitos;
            digitos = QStringLiteral("0");
        }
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
            resultado = resultado.isEmpty() ? palavras : palavras + QStringLiteral(", ") + resultado;
        }
        if (indice <= 1 && !resultado.isEmpty())
            reais = true;
        ++indice;
    }
    if (!resultado.isEmpty())
        resultado += singular ? QStringLiteral(" real")
                     : reais  ? QStringLiteral(" reais")
                              : QStringLiteral(" de reais");

    if (c != 0) {
        if (!resultado.isEmpty())
            resultado += QStringLiteral(" e ");
        if (c == 1) {
            resultado += QStringLiteral("um centavo");
        } else {
            if (c > 19) {
                resultado += u8(Dezenas[c / 10]);
                if (c % 10 != 0)
                    resultado += QStringLiteral(" e ") + u8(Unidades[c % 10]);
            } else {
                resultado += u8(Unidades[c]);
            }
            resultado += QStringLiteral(" centavos");
        }
    }
    return resultado;
}

QString valorPorExtenso(double valor) {
    if (!std::isfinite(valor) || std::fabs(valor) >= 1e15)
        return QStringLiteral("Erro: valor superior a 999 trilhões.");
    return valorPorExtenso(Formatacao::centavosDe(valor));
}

QString extenso(qint64 centavos, bool moeda, int tipo) {
    if (centavos >= Q_INT64_C(100000000000000) || centavos <= -Q_INT64_C(100000000000000))
        return QStringLiteral("Erro: valor superior a 999 bilhões.");
    if (centavos < 0)
        return Menos + extenso(-centavos, moeda, tipo);
    if (centavos == 0)
        return moeda ? QString() : QStringLiteral("zero");

    // "000000000000.00" without the separator: 12 integer digits, then the two of the cents.
    const QString d = QStringLiteral("%1").arg(centavos, 14, 10, QLatin1Char('0'));
    const QString C = extGrupo(QLatin1Char('0') + d.mid(12, 2));
    const QString U = extGrupo(d.mid(9, 3));
    QString M = extGrupo(d.mid(6, 3));
    if (!M.isEmpty())
        M += QStringLiteral(" mil");
    QString Mi = extGrupo(d.mid(3, 3));
    if (!Mi.isEmpty())
        Mi += d.mid(3, 3) == QLatin1String("001") ? QStringLiteral(" milhão") : QStringLiteral(" milhões");
    QString B = extGrupo(d.mid(0, 3));
    if (!B.isEmpty())
        B += d.mid(0, 3) == QLatin1String("001") ? QStringLiteral(" bilhão") : QStringLiteral(" bilhões");

    const QString J1 = juncao(B, Mi + M + U);
    const QString J2 = juncao(Mi, M + U);
    const QString J3 = juncao(M, U, false);
    const QString inteiro = B + J1 + Mi + J2 + M + J3 + U;
    if (!moeda)
        return inteiro;

    const bool real = tipo == 0;
    const QString deMoeda = real ? QStringLiteral(" de reais") : QStringLiteral(" de dolares americanos");
    QString r;
    if (!B.isEmpty() && (Mi + M + U).isEmpty())
        r = B + deMoeda;
    else if (!Mi.isEmpty() && (M + U).isEmpty())
        r = Mi + deMoeda;
    else if (centavos / 100 == 1)
        r = inteiro + (real ? QStringLiteral(" real") : QStringLiteral(" dolar americano"));
    else
        r = inteiro + (real ? QStringLiteral(" reais") : QStringLiteral(" dolares americanos"));

    if (!C.isEmpty()) {
        const QString palavra = d.mid(12, 2) == QLatin1String("01")
                                    ? (real ? QStringLiteral(" centavo") : QStringLiteral(" cent"))
                                    : (real ? QStringLiteral(" centavos") : QStringLiteral(" cents"));
        if (centavos > 100)
            r += QStringLiteral(" e ") + C + palavra;
        else
            r = C + palavra;
    }
    return r;
}

QString extenso(double valor, bool moeda, int tipo) {
    if (!std::isfinite(valor) || std::fabs(valor) >= 1e12)
        return QStringLiteral("Erro: valor superior a 999 bilhões.");
    return extenso(Formatacao::centavosDe(valor), moeda, tipo);
}

} // namespace Extenso

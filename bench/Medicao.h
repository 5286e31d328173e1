#pragma once
// How every benchmark measures and reports: the program's path and the direct code run in
// interleaved rounds (program, direct, then direct, program…: each side goes first in every other
// round, so neither always meets the other's disk flushes or warm caches), so a change of load on the
// machine falls on both sides alike; each side prints min / median / max, and the comparison prints
// the ratio of the medians and the machine's load before and after it. A benchmark's last line is
// "ratio <value>", the largest ratio it measured.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace Medicao {

// The times of one side, in milliseconds.
class TAmostras {
public:
    void adiciona(double ms) { m_ms.push_back(ms); }
    bool vazia() const { return m_ms.empty(); }
    double minimo() const { return ordenadas().front(); }
    double maximo() const { return ordenadas().back(); }
    double mediana() const {
        const std::vector<double> v = ordenadas();
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    // "min 1.23 / mediana 1.40 / max 2.02 ms"
    QString texto() const {
        return QString::fromLatin1("min %1 / mediana %2 / max %3 ms")
            .arg(minimo(), 0, 'f', 2)
            .arg(mediana(), 0, 'f', 2)
            .arg(maximo(), 0, 'f', 2);
    }

private:
    std::vector<double> ordenadas() const {
        std::vector<double> v = m_ms;
        std::sort(v.begin(), v.end());
        return v;
    }
    std::vector<double> m_ms;
};

// The machine's load averages over 1, 5 and 15 minutes, as uptime prints them ("3.05 4.12 4.80").
inline QString carga() {
    QFile f(QString::fromLatin1("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString::fromLatin1("?");
    const QList<QByteArray> partes = f.readLine().split(' ');
    return partes.size() >= 3 ? QString::fromLatin1(partes[0] + ' ' + partes[1] + ' ' + partes[2])
                              : QString::fromLatin1("?");
}

// Milliseconds taken by one call.
inline double cronometra(const std::function<void()> &f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The two sides of one comparison, measured in interleaved rounds after one uncounted round that warms
// both up (caches, prepared statements).
struct TComparacao {
    TAmostras programa;
    TAmostras direto;
    QString cargaAntes, cargaDepois;
    double razao() const { return programa.mediana() / direto.mediana(); }
};

// Sides that time themselves: each call returns the milliseconds of the work it measured, so what
// only prepares a round (opening the next record, checking the result) stays out of the figures.
inline TComparacao comparaTempos(int rodadas, const std::function<double()> &programa,
                                 const std::function<double()> &direto) {
    TComparacao c;
    c.cargaAntes = carga();
    for (int r = 0; r <= rodadas; ++r) {
        double p, d;
        if (r % 2 == 0) {
            p = programa();
            d = direto();
        } else {
            d = direto();
            p = programa();
        }
        if (r == 0)
            continue;
        c.programa.adiciona(p);
        c.direto.adiciona(d);
    }
    c.cargaDepois = carga();
    return c;
}

inline TComparacao compara(int rodadas, const std::function<void()> &programa,
                           const std::function<void()> &direto) {
    return comparaTempos(
        rodadas, [&] { return cronometra(programa); }, [&] { return cronometra(direto); });
}

// Prints one comparison under its name and gives its ratio:
//   <nome>
//     programa: min … / mediana … / max … ms
//     direto:   min … / mediana … / max … ms
//     razão das medianas: 1.234
//     carga (1, 5, 15 min): antes 2.10 3.00 3.50, depois 2.40 3.10 3.50
inline double imprime(QTextStream &out, const QString &nome, const TComparacao &c) {
    out << nome << Qt::endl;
    out << "  programa: " << c.programa.texto() << Qt::endl;
    out << "  direto:   " << c.direto.texto() << Qt::endl;
    out << "  razão das medianas: " << QString::number(c.razao(), 'f', 3) << Qt::endl;
    if (!c.cargaAntes.isEmpty())
        out << "  carga (1, 5, 15 min): antes " << c.cargaAntes << ", depois " << c.cargaDepois << Qt::endl;
    return c.razao();
}

// The last line of a benchmark.
// A benchmark's summary: its title, then one indented line each.
inline void imprimeResumo(QTextStream &out, const QString &titulo, const QStringList &linhas) {
    out << titulo << Qt::endl;
    for (const QString &l : linhas)
        out << "  " << l << Qt::endl;
}

inline void imprimeRazaoFinal(QTextStream &out, double maior) {
    out << "ratio " << QString::number(maior, 'f', 3) << Qt::endl;
}

} // namespace Medicao

#pragma once
// How every benchmark measures and reports: the program's path and the direct code run in
// interleaved rounds (program, direct, program, direct…), so a change of load on the machine falls
// on both sides alike; each side prints min / median / max, and the comparison prints the ratio of
// the medians. A benchmark's last line is "ratio <value>", the largest ratio it measured.

#include <QElapsedTimer>
#include <QString>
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
    double razao() const { return programa.mediana() / direto.mediana(); }
};

inline TComparacao compara(int rodadas, const std::function<void()> &programa,
                           const std::function<void()> &direto) {
    TComparacao c;
    for (int r = 0; r <= rodadas; ++r) {
        const double p = cronometra(programa);
        const double d = cronometra(direto);
        if (r == 0)
            continue;
        c.programa.adiciona(p);
        c.direto.adiciona(d);
    }
    return c;
}

// Prints one comparison under its name and gives its ratio:
//   <nome>
//     programa: min … / mediana … / max … ms
//     direto:   min … / mediana … / max … ms
//     razão das medianas: 1.234
inline double imprime(QTextStream &out, const QString &nome, const TComparacao &c) {
    out << nome << Qt::endl;
    out << "  programa: " << c.programa.texto() << Qt::endl;
    out << "  direto:   " << c.direto.texto() << Qt::endl;
    out << "  razão das medianas: " << QString::number(c.razao(), 'f', 3) << Qt::endl;
    return c.razao();
}

// The last line of a benchmark.
inline void imprimeRazaoFinal(QTextStream &out, double maior) {
    out << "ratio " << QString::number(maior, 'f', 3) << Qt::endl;
}

} // namespace Medicao

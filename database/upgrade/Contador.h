#pragma once
// The upgrade's progress: what is done, told in thousandths of the whole work, and how often the
// work lets a window paint.

#include "Esquema.h"

namespace Esquema {

constexpr int IntervaloContinuaMs = 25;

class TContador {
public:
    TContador(IProgresso *p, qint64 total) : m_p(p), m_total(qMax<qint64>(total, 1)) {}
    void soma(qint64 n) {
        m_feito = qMin(m_feito + n, m_total);
        if (m_p)
            m_p->avanca(int(m_feito * 1000 / m_total), 1000);
    }
    void ate(qint64 feito) { soma(feito - m_feito); }
    qint64 feito() const { return m_feito; }

private:
    IProgresso *m_p;
    qint64 m_total;
    qint64 m_feito = 0;
};

} // namespace Esquema

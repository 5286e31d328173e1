/*
 * Runs two paginators over one report: m_frente moves forward and records marks and paper
 * positions, while m_reprodutor, a copy made on first need, restores a mark and replays pages that
 * were dropped. Both feed m_guardadas, which is trimmed around m_foco.
 */
#include "DocumentoSobDemanda.h"

#include "Erros.h"
#include "Memoria.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

TDocumentoSobDemanda::TDocumentoSobDemanda(std::unique_ptr<TPaginadorRelatorio> paginador)
    : m_frente(std::move(paginador)) {
    m_marcas.push_back(m_frente->marca());
}

bool TDocumentoSobDemanda::avanca() {
    if (m_frente->terminado())
        return false;
    const bool mais = m_frente->avanca();
    // Pages are drained even when the step was the last one, so closing pages still get their
    // position recorded.
    while (std::optional<TPaginaPronta> p = m_frente->tomaPagina()) {
        const int i = total();
        m_posicoes.push_back(p->posicao);
        if (perto(i))
            m_guardadas.insert_or_assign(i, std::move(*p));
    }
    if (mais && m_frente->paginasFeitas() >= m_marcas.back().primeiraInteira() + PaginasPorMarca) {
        m_marcas.push_back(m_frente->marca());
        Memoria::confereFolga();
    }
    apara(-1);
    return mais;
}

const TPaginaPronta &TDocumentoSobDemanda::pagina(int i) {
    // The reference points into the map and holds until a later call trims that page.
    if (const auto it = m_guardadas.find(i); it != m_guardadas.end())
        return it->second;
    if (i < 0 || i >= total())
        throw Exception(u"O relatório não tem a página %1."_s.arg(i + 1));
    // Going on from where the last page laid out again stopped costs less than from a mark, as when
    // every page is printed in turn.
    if (!m_reprodutor || m_proximaDoReprodutor < 0 || i < m_proximaDoReprodutor ||
        i >= m_proximaDoReprodutor + PaginasPorMarca) {
        // Takes the last mark whose primeiraInteira is not past page i + 1. With marks at 1, 17
        // and 33, i = 20 looks for page 21, picks 17 and replays from index 16.
        const auto marca = std::prev(std::upper_bound(
            m_marcas.begin(), m_marcas.end(), i + 1,
            [](int pagina, const TPaginadorRelatorio::TMarca &m) { return pagina < m.primeiraInteira(); }));
        Memoria::confereFolga();
        if (!m_reprodutor)
            m_reprodutor = m_frente->copia();
        m_proximaDoReprodutor = -1; // until it is there
        m_reprodutor->restaura(*marca);
        m_proximaDoReprodutor = marca->primeiraInteira() - 1;
    }
    try {
        for (;;) {
            while (std::optional<TPaginaPronta> p = m_reprodutor->tomaPagina()) {
                const int j = m_proximaDoReprodutor++;
                // Pages passed on the way are kept only if near the focus; page i is kept
                // regardless, and apara(i) spares it.
                if (j == i || perto(j))
                    m_guardadas.insert_or_assign(j, std::move(*p));
                if (j == i) {
                    apara(i);
                    return m_guardadas.at(i);
                }
            }
            if (!m_reprodutor->avanca())
                throw Exception(u"A página %1 do relatório não pôde ser montada de novo."_s.arg(i + 1));
        }
    } catch (...) {
        m_proximaDoReprodutor = -1; // starts from a mark next time
        throw;
    }
}

QSizeF TDocumentoSobDemanda::tamanhoMm(int i) const {
    // Positions count from 1, the vector from 0.
    return m_frente->definicao()->paginas.at(size_t(m_posicoes.at(size_t(i)) - 1)).tamanho();
}

QString TDocumentoSobDemanda::titulo() const {
    const TDefinicaoRelatorio &d = *m_frente->definicao();
    return d.nome.isEmpty() ? QFileInfo(d.arquivo).completeBaseName() : d.nome;
}

// Nothing is dropped here; the new focus takes effect at the next trim.
void TDocumentoSobDemanda::setFoco(int pagina) {
    m_foco = pagina;
}

void TDocumentoSobDemanda::apara(int manter) {
    for (auto it = m_guardadas.begin(); it != m_guardadas.end();)
        if (it->first != manter && !perto(it->first))
            it = m_guardadas.erase(it);
        else
            ++it;
}

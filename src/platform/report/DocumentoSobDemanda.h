#pragma once
// A long report laid out once to its end, of which only the pages near the one being read stay in
// memory. Every PaginasPorMarca pages the layout is marked (where it stands in the data, its groups
// and totals); a page asked for that is not kept is laid out again from the mark before it, reading
// its rows back as the dataset keeps them. A year of a large portfolio so costs the memory of a few
// pages, and any page, the last one included, is laid out as when the document was whole.

#include "PaginadorRelatorio.h"

#include <map>
#include <memory>
#include <vector>

class TDocumentoSobDemanda : public IDocumentoRelatorio {
public:
    // Pages between two marks: a page far from the reader is laid out again from at most this many
    // pages before it.
    static constexpr int PaginasPorMarca = 16;
    // Pages kept on either side of the one being read.
    static constexpr int PaginasAoRedor = 12;

    explicit TDocumentoSobDemanda(std::unique_ptr<TPaginadorRelatorio> paginador);

    // Lays out one more page at the end; false once the document is complete.
    bool avanca();
    double progresso() const { return m_frente->progresso(); }

    int total() const override { return int(m_posicoes.size()); }
    bool completo() const override { return m_frente->terminado(); }
    const TPaginaPronta &pagina(int i) override;
    QSizeF tamanhoMm(int i) const override;
    QString titulo() const override;
    void setFoco(int pagina) override;

    // Pages in memory now.
    int paginasGuardadas() const { return int(m_guardadas.size()); }

private:
    bool perto(int i) const { return i >= m_foco - PaginasAoRedor && i <= m_foco + PaginasAoRedor; }
    // Drops the pages far from the reader, never `manter`.
    void apara(int manter);

    std::unique_ptr<TPaginadorRelatorio> m_frente;     // lays out the pages not seen yet
    std::unique_ptr<TPaginadorRelatorio> m_reprodutor; // lays pages out again, from a mark
    int m_proximaDoReprodutor = -1;                    // the page it gives next; -1: none
    std::vector<TPaginadorRelatorio::TMarca> m_marcas;
    std::vector<int> m_posicoes; // the definition page of each page laid out (its paper)
    std::map<int, TPaginaPronta> m_guardadas;
    int m_foco = 0;
};

/*
 * Fills one sheet cell per call with a value or formula and its look: header, body, footer or a
 * plain repaint. Each writer fetches the cell with planilha.celula(), which creates it when absent
 * and raises on a position outside the sheet, then overwrites properties in place, so whatever it
 * does not set stays from an earlier call. Nothing reaches a file here.
 */
#include "EscritoresExcel.h"

#include "Erros.h"

namespace {

// clNone removes the fill; any other colour has its red and blue bytes swapped, so 0xDBD9D7 is
// stored as RGB 0xD7D9DB.
void preenche(TCelulaExcel &c, quint32 cor) {
    if (cor == CorExcel::clNone)
        c.estilo.fundo.reset();
    else
        c.estilo.fundo = CorExcel::paraRGB(cor);
}

} // namespace

namespace EscritoresExcel {

void cabecalho(TPlanilhaExcel &planilha, int linha, int coluna, const QVariant &conteudo, quint32 corFonte,
               quint32 corInterior, bool dinheiro, int tamanhoFonte, bool negrito, bool conteudoTexto) {
    TCelulaExcel &c = planilha.celula(linha, coluna);
    if (dinheiro)
        c.estilo.formatoNumero = FormatoExcel::Moeda;
    if (conteudoTexto)
        c.estilo.formatoNumero = FormatoExcel::Texto;
    c.setValor(conteudo);
    c.estilo.tamanho = tamanhoFonte;
    c.estilo.negrito = negrito;
    c.estilo.corFonte = CorExcel::paraRGB(corFonte);
    // Without this test clNone would clear a fill the cell already has, as it does in pinta and
    // rodape.
    if (corInterior != CorExcel::clNone)
        preenche(c, corInterior);
}

void conteudo(TPlanilhaExcel &planilha, int linha, int coluna, const QVariant &conteudo, bool dinheiro,
              bool conteudoTexto) {
    TCelulaExcel &c = planilha.celula(linha, coluna);
    if (dinheiro)
        c.estilo.formatoNumero = FormatoExcel::Moeda;
    if (conteudoTexto)
        c.estilo.formatoNumero = FormatoExcel::Texto;
    c.setValor(conteudo);
    c.estilo.tamanho = 9;
    preenche(c, linha % 2 == 1 ? CorExcel::clWhite : 0xDBD9D7);
}

void rodape(TPlanilhaExcel &planilha, int linha, int coluna, const QVariant &conteudo, bool dinheiro,
            bool flFormula, quint32 corFonte, quint32 corInterior) {
    TCelulaExcel &c = planilha.celula(linha, coluna);
    if (flFormula) {
        const QString formula = conteudo.toString().trimmed();
        planilha.avaliaFormula(formula); // refuses what cannot be computed before anything is written
        c.setFormula(formula);
    } else {
        c.setValor(conteudo);
    }
    c.estilo.tamanho = 10;
    c.estilo.negrito = true;
    c.estilo.corFonte = CorExcel::paraRGB(corFonte);
    preenche(c, corInterior);
    if (dinheiro)
        c.estilo.formatoNumero = FormatoExcel::Moeda;
}

void pinta(TPlanilhaExcel &planilha, int linha, int coluna, quint32 cor) {
    preenche(planilha.celula(linha, coluna), cor);
}

} // namespace EscritoresExcel

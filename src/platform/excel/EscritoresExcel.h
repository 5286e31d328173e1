#pragma once
// The program's four cell writers, each setting a cell's properties in the order the original
// sets them (so a later property wins as it did there). Colours are the original's integers.

#include "PlanilhaExcel.h"

namespace EscritoresExcel {
// Header cell: money format, then text format (text wins when both), value, size, bold, font colour,
// fill unless clNone.
void cabecalho(TPlanilhaExcel &planilha, int linha, int coluna, const QVariant &conteudo, quint32 corFonte,
               quint32 corInterior, bool dinheiro, int tamanhoFonte, bool negrito, bool conteudoTexto);
// Body cell: size 9 and a zebra fill, white on odd rows and $DBD9D7 on even ones.
void conteudo(TPlanilhaExcel &planilha, int linha, int coluna, const QVariant &conteudo, bool dinheiro,
              bool conteudoTexto);
// Footer cell: a formula (text beginning with "=") or a value, size 10 bold, colours, money format last.
void rodape(TPlanilhaExcel &planilha, int linha, int coluna, const QVariant &conteudo, bool dinheiro,
            bool flFormula, quint32 corFonte, quint32 corInterior);
void pinta(TPlanilhaExcel &planilha, int linha, int coluna, quint32 cor);
} // namespace EscritoresExcel

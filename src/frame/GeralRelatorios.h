#pragma once
// Report loading and spreadsheet cell writers: one part of the shared object's helpers (TGeral derives from
// it).

#include <QString>
#include <QVariant>

class TGeral;
class TRelatorio;
class TPlanilhaExcel;

class TGeralRelatorios {
public:
    virtual ~TGeralRelatorios() = default;

    // Relatórios e planilhas
    // The program's folder, with a trailing separator.
    static QString DiretorioAplicacao();
    // "Relatorios" beside the program.
    static QString PastaRelatorios();
    // Loads Relatorios/<Arquivo> (a missing file raises "Arquivo de relatório não encontrado: ...")
    // and sets "CNPJ", "LOJA" and "USUARIO" as plain text; [Date] and [Time] follow the workstation clock.
    void CarregaRelatorio(const QString &Arquivo, TRelatorio &Report);
    // Colours are the original's integers (red in the low byte); CorExcel::clNone is no colour.
    static void AddCabecalhoExcel(int Linha, int Coluna, const QVariant &Conteudo, TPlanilhaExcel &Planilha,
                                  quint32 corFonte, quint32 corInterior, bool flDinheiro, int TamanhoFonte,
                                  bool Negrito, bool ConteudoTexto);
    static void AddConteudoExcel(int Linha, int Coluna, const QVariant &Conteudo, bool flDinheiro,
                                 TPlanilhaExcel &Planilha, bool ConteudoTexto);
    static void AddRodapeExcel(int Linha, int Coluna, const QVariant &Conteudo, bool flDinheiro,
                               bool flFormula, TPlanilhaExcel &Planilha, quint32 corFonte,
                               quint32 corInterior);
    static void PintaCelulaExcel(int Linha, int Coluna, TPlanilhaExcel &Planilha, quint32 Cor);

protected:
    TGeral &geral();
    const TGeral &geral() const;
};

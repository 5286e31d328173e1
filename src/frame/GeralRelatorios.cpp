/*
 * Loads report definitions from the folder beside the executable, gives them the session's values,
 * and forwards spreadsheet cell writes to EscritoresExcel. CarregaRelatorio builds its path
 * through PastaRelatorios and DiretorioAplicacao, and reads branch, login and user name from the
 * shared object, so the session must be filled before it runs. The spreadsheet methods keep no
 * state.
 */
#include "GeralRelatorios.h"

#include "EscritoresExcel.h"
#include "Geral.h"
#include "Relatorio.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

TGeral &TGeralRelatorios::geral() {
    return static_cast<TGeral &>(*this);
}
const TGeral &TGeralRelatorios::geral() const {
    return static_cast<const TGeral &>(*this);
}

QString TGeralRelatorios::DiretorioAplicacao() {
    QString pasta = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    // Qt gives the folder without a trailing separator except at a root, where "C:\" must not
    // become "C:\\".
    if (!pasta.endsWith(QDir::separator()))
        pasta += QDir::separator();
    return pasta;
}

QString TGeralRelatorios::PastaRelatorios() {
    // Only the definitions installed with the program: they decide what contracts and receipts say.
    return DiretorioAplicacao() + u"Relatorios"_s + QDir::separator();
}

void TGeralRelatorios::CarregaRelatorio(const QString &Arquivo, TRelatorio &Report) {
    // Loading comes first: when it raises, no variable is set.
    Report.carrega(PastaRelatorios() + Arquivo);
    TGeral &g = geral();
    Report.setVariavel(u"CNPJ"_s, g.cdCNPJL);
    Report.setVariavel(u"LOJA"_s, g.nmFilial);
    Report.setVariavel(u"USUARIO"_s, g.nmLogin + u" - "_s + g.Nome);
    // The lambda keeps its own copy of the clock pointer because the report may ask for the time
    // after this method has returned. Without a clock service the report's own setting stays.
    if (const auto relogio = g.Servicos().so.relogio)
        Report.setRelogio([relogio] { return relogio->agora(); });
}

void TGeralRelatorios::AddCabecalhoExcel(int Linha, int Coluna, const QVariant &Conteudo,
                                         TPlanilhaExcel &Planilha, quint32 corFonte, quint32 corInterior,
                                         bool flDinheiro, int TamanhoFonte, bool Negrito,
                                         bool ConteudoTexto) {
    // The sheet moves to the front here. Numbers and flags convert into one another silently, so a
    // swapped argument would still compile.
    EscritoresExcel::cabecalho(Planilha, Linha, Coluna, Conteudo, corFonte, corInterior, flDinheiro,
                               TamanhoFonte, Negrito, ConteudoTexto);
}

void TGeralRelatorios::AddConteudoExcel(int Linha, int Coluna, const QVariant &Conteudo, bool flDinheiro,
                                        TPlanilhaExcel &Planilha, bool ConteudoTexto) {
    EscritoresExcel::conteudo(Planilha, Linha, Coluna, Conteudo, flDinheiro, ConteudoTexto);
}

void TGeralRelatorios::AddRodapeExcel(int Linha, int Coluna, const QVariant &Conteudo, bool flDinheiro,
                                      bool flFormula, TPlanilhaExcel &Planilha, quint32 corFonte,
                                      quint32 corInterior) {
    EscritoresExcel::rodape(Planilha, Linha, Coluna, Conteudo, flDinheiro, flFormula, corFonte, corInterior);
}

void TGeralRelatorios::PintaCelulaExcel(int Linha, int Coluna, TPlanilhaExcel &Planilha, quint32 Cor) {
    EscritoresExcel::pinta(Planilha, Linha, Coluna, Cor);
}

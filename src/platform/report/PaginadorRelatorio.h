#pragma once
// Lays a definition out over its data: bands placed page by page, texts evaluated, bar codes
// encoded, long rich texts split across pages. The result is drawn by PintorRelatorio on any device.

#include "DadosRelatorio.h"
#include "DefinicaoRelatorio.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QTextDocument>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

// Millimetres are laid out on a 1200 dpi reference device, the resolution of the PDF writer.
inline constexpr double kDpiReferencia = 1200.0;
inline constexpr double kPxPorMmReferencia = kDpiReferencia / 25.4;

struct TItemPronto {
    const TObjetoRelatorio *objeto = nullptr;
    QRectF ret;         // millimetres from the paper's top-left corner
    QStringList partes; // the text, split where the page count goes
    std::shared_ptr<const TSimboloBarras> barras;
    std::shared_ptr<QTextDocument> doc;
    double docTopo = 0; // millimetres of the rich text skipped by earlier pages

    QString texto(int totalPaginas) const { return partes.join(QString::number(totalPaginas)); }
    QString texto(const QString &totalPaginas) const { return partes.join(totalPaginas); }
};

struct TPaginaPronta {
    int posicao = 0; // the definition page it comes from (1 is the first printable page)
    QPageSize papel;
    bool paisagem = false;
    std::vector<TItemPronto> itens;
};

struct TDocumentoPronto {
    std::shared_ptr<const TDefinicaoRelatorio> definicao;
    std::shared_ptr<QImage> referencia; // the device rich texts are laid out on
    // Only finished pages. A deque: growing never copies the pages laid out (QPageSize cannot be
    // moved, so a vector copied every page at each growth).
    std::deque<TPaginaPronta> paginas;
    bool completo = true; // false while later pages are still being laid out

    int total() const { return int(paginas.size()); }
    // The page count as the pages print it: unknown ("…") until the layout is complete.
    QString textoTotal() const;
    // Every text on a page, in the order laid out (for checks and searches).
    QStringList textos(int pagina) const;
};

// Lays a document out at once (executa) or a page at a time (avanca), so a preview can show the
// first pages of a long report while the rest is laid out.
class TPaginadorRelatorio : public IContextoExpressao {
public:
    // Datasets and variables are copied (shared, not duplicated): the layout may outlive the report.
    TPaginadorRelatorio(std::shared_ptr<const TDefinicaoRelatorio> definicao,
                        QHash<QString, TDadosRelatorio> dados, QHash<QString, QString> variaveis,
                        std::vector<bool> visiveis, QDateTime agora);
    TDocumentoPronto executa();

    // Lays out until one more page is finished; false once the document is complete.
    bool avanca();
    bool terminado() const { return m_fim; }
    // The pages finished so far (all of them once terminado()).
    const TDocumentoPronto &documento() const { return m_doc; }
    // Share of the data rows laid out, from 0 to 1.
    double progresso() const;

    QVariant campo(const QString &alias, const QString &campo) const override;
    QString variavel(const QString &nome) const override;
    int pagina() const override { return int(m_doc.paginas.size()) + 1; }
    QDateTime agora() const override { return m_agora; }
    QVariant soma(const QString &alias, const QString &campo) const override;
    qint64 contagem(const QString &alias) const override;

private:
    struct TIntervalo {
        int inicio = 0, fim = 0; // [inicio, fim)
    };
    struct TBandaMontada {
        std::vector<TItemPronto> itens;
        double altura = 0;
        int divisivel = -1; // item holding a rich text that may continue on the next page
        bool usaPagina = false;
    };

    // The lower-case key of an alias as written in the definition, made once per alias.
    const QString &chaveAlias(const QString &alias) const;
    const TDadosRelatorio *conjunto(const QString &alias) const;
    TIntervalo intervalo(const QString &alias) const;

    // A data block being laid out, row by row.
    struct TBlocoEmCurso {
        const TBlocoDados *bloco = nullptr;
        const TDadosRelatorio *dados = nullptr; // none: no rows
        QString chave;                          // the alias in lower case
        int g = 0;
        int r = 0;                       // next row (after the last: the row count)
        std::vector<QStringList> chaves; // group keys of the rows evaluated so far
        std::vector<int> inicio;         // first row of each open group
    };

    bool passo(); // one step of the layout; false at the end
    TBandaMontada monta(const TBandaRelatorio &banda);
    void emite(const TBandaRelatorio &banda, double reserva = 0);
    void coloca(const TBandaMontada &m);
    void colocaDividindo(TBandaMontada m, bool podeDividir);
    void abrePagina(bool primeira);
    void fechaPagina();
    void quebraPagina();
    void iniciaBloco(const TBlocoDados &bloco);
    void linhaDoBloco();
    void terminaBloco();
    QStringList chavesDaLinha(int r); // evaluated on first use: no pass over every row before page 1
    int fimGrupo(int nivel, int r);
    void rodapes(int ateNivel, int fim);
    double alturaGrupo(const TBlocoDados &bloco, int nivel, int inicio, int fim);
    double alturaUtil() const;

    std::shared_ptr<const TDefinicaoRelatorio> m_def;
    QHash<QString, TDadosRelatorio> m_dados;
    QHash<QString, QString> m_variaveis;
    std::vector<bool> m_visiveis;
    QDateTime m_agora;

    TDocumentoPronto m_doc;
    TPaginaPronta m_aberta; // the page being filled
    size_t m_proximaDefinicao = 0;
    size_t m_proximoBloco = 0;
    std::optional<TBlocoEmCurso> m_bloco;
    bool m_fim = false;
    std::vector<const TDadosRelatorio *> m_conjuntos; // of the blocks laid out, for the progress
    qint64 m_linhasFeitas = 0;
    const TPaginaRelatorio *m_pagina = nullptr; // the definition page being laid out
    const TBlocoDados *m_blocoAtivo = nullptr;
    double m_y = 0;      // below the top margin
    double m_limite = 0; // where the page footer starts
    double m_inicioConteudo = 0;
    QHash<QString, int> m_linhaAtual;
    mutable QHash<QString, QString> m_chaves;
    QHash<QString, TIntervalo> m_linhasNaPagina;
    // Scope of SUM and COUNT while a footer is laid out.
    bool m_escopoPagina = false;
    QString m_aliasEscopo;
    TIntervalo m_intervaloEscopo;
};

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
    std::shared_ptr<QImage> referencia; // the device its rich texts are laid out on
};

// A laid-out document as the outputs read it: every page in memory (TDocumentoPronto), or laid out
// again when asked for (TDocumentoSobDemanda).
class IDocumentoRelatorio {
public:
    virtual ~IDocumentoRelatorio() = default;
    // The pages laid out so far (all of them once completo()).
    virtual int total() const = 0;
    virtual bool completo() const = 0;
    // Page `i` (from 0, below total()); the reference holds until the next call on the document.
    virtual const TPaginaPronta &pagina(int i) = 0;
    // The paper of page `i` in millimetres as oriented, without laying the page out.
    virtual QSizeF tamanhoMm(int i) const = 0;
    // The name a saved file carries as its title.
    virtual QString titulo() const = 0;
    // The page the reader is at: a document that keeps only some pages keeps those near it.
    virtual void setFoco(int) {}

    // The page count as the pages print it: unknown ("…") until the layout is complete.
    QString textoTotal() const;
    // Every text on a page, in the order laid out (for checks and searches).
    QStringList textos(int pagina);
};

// Every page laid out at once and kept in memory.
class TDocumentoPronto : public IDocumentoRelatorio {
public:
    std::shared_ptr<const TDefinicaoRelatorio> definicao;
    // A deque: growing never copies the pages laid out (QPageSize cannot be moved, so a vector
    // copied every page at each growth).
    std::deque<TPaginaPronta> paginas;

    int total() const override { return int(paginas.size()); }
    bool completo() const override { return true; }
    const TPaginaPronta &pagina(int i) override { return paginas.at(size_t(i)); }
    QSizeF tamanhoMm(int i) const override;
    QString titulo() const override;
};

// Lays a document out at once (executa) or a page at a time (avanca), so a preview can show the
// first pages of a long report while the rest is laid out. Between two steps the layout can be
// marked (marca) and taken up again from the mark (restaura): a page laid out long ago is laid out
// again from the mark before it instead of being kept.
class TPaginadorRelatorio : public IContextoExpressao {
    struct TIntervalo {
        int inicio = 0, fim = 0; // [inicio, fim)
    };
    // The list being laid out, row by row.
    struct TBlocoEmCurso {
        const TBlocoDados *bloco = nullptr;
        int conjunto = -1; // its dataset; -1: none (no rows)
        int g = 0;
        int r = 0;               // next row (after the last: the row count)
        std::vector<int> inicio; // first row of each open group
    };
    // Everything the layout goes on from between two steps.
    struct TEstado {
        int fechadas = 0; // pages finished
        size_t proximaDefinicao = 0;
        size_t proximoBloco = 0;
        const TPaginaRelatorio *pagina = nullptr; // the definition page being laid out
        const TBlocoDados *blocoAtivo = nullptr;
        std::optional<TBlocoEmCurso> bloco;
        bool fim = false;
        qint64 linhasFeitas = 0;
        double y = 0;      // below the top margin
        double limite = 0; // where the page footer starts
        double inicioConteudo = 0;
        std::vector<int> linhaAtual;            // per dataset
        std::vector<TIntervalo> linhasNaPagina; // per dataset
    };

public:
    // A point between two steps of the layout. Taken up again, the layout finishes the page that was
    // open then without its beginning, so that page is left out: the first page it gives whole is
    // primeiraInteira() (numbered from 1).
    class TMarca {
    public:
        int primeiraInteira() const { return m_estado.fechadas + (m_estado.pagina ? 2 : 1); }

    private:
        friend class TPaginadorRelatorio;
        TEstado m_estado;
    };

    // Datasets and variables are copied (shared, not duplicated): the layout may outlive the report.
    TPaginadorRelatorio(std::shared_ptr<const TDefinicaoRelatorio> definicao,
                        QHash<QString, TDadosRelatorio> dados, QHash<QString, QString> variaveis,
                        std::vector<bool> visiveis, QDateTime agora);
    // Another layout of the same report from its start: the same data, variables and clock.
    std::unique_ptr<TPaginadorRelatorio> copia() const;
    TDocumentoPronto executa();

    // Lays out until one more page is finished; false once the document is complete.
    bool avanca();
    bool terminado() const { return m_e.fim; }
    // Pages finished so far, those left out after restaura included.
    int paginasFeitas() const { return m_e.fechadas; }
    // The next page finished and not taken yet, in order.
    std::optional<TPaginaPronta> tomaPagina();
    // Share of the data rows laid out, from 0 to 1.
    double progresso() const;
    const std::shared_ptr<const TDefinicaoRelatorio> &definicao() const { return m_def; }

    TMarca marca() const;
    void restaura(const TMarca &marca);

    QVariant campo(const QString &alias, const QString &campo) const override;
    QString variavel(const QString &nome) const override;
    int pagina() const override { return m_e.fechadas + 1; }
    QDateTime agora() const override { return m_agora; }
    QVariant soma(const QString &alias, const QString &campo) const override;
    qint64 contagem(const QString &alias) const override;

private:
    struct TBandaMontada {
        std::vector<TItemPronto> itens;
        double altura = 0;
        int divisivel = -1; // item holding a rich text that may continue on the next page
        bool usaPagina = false;
    };

    // The dataset of an alias as written in the definition (looked up once per alias), -1 for none.
    int indice(const QString &alias) const;
    const TDadosRelatorio *conjunto(int i) const { return i < 0 ? nullptr : &m_conjuntos[size_t(i)]; }
    TIntervalo intervalo(const QString &alias) const;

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
    // Evaluated on first use (no pass over every row before page 1) and kept from the row before the
    // one being laid out on: a list's keys cost the memory of a group, not of the list.
    const QStringList &chavesDaLinha(int r) const;
    int fimGrupo(int nivel, int r) const;
    // The group's height from row r on, up to `maximo`: beyond it the exact figure decides nothing.
    double alturaGrupo(const TBlocoDados &bloco, int nivel, int r, double maximo);
    void rodapes(int ateNivel, int fim);
    double alturaUtil() const;
    const TDadosRelatorio *dadosDoBloco() const { return conjunto(m_e.bloco->conjunto); }

    std::shared_ptr<const TDefinicaoRelatorio> m_def;
    QHash<QString, TDadosRelatorio> m_dados;
    std::vector<TDadosRelatorio> m_conjuntos; // shared with m_dados, by index
    QHash<QString, int> m_indices;            // lower-case alias → index
    QHash<QString, QString> m_variaveis;
    std::vector<bool> m_visiveis;
    QDateTime m_agora;
    std::shared_ptr<QImage> m_referencia;
    std::vector<int> m_progresso; // the datasets of the lists laid out, for the progress

    TEstado m_e;
    TPaginaPronta m_aberta; // the page being filled
    int m_primeiraInteira = 1;
    std::deque<TPaginaPronta> m_prontas;
    // Group keys of the rows m_chavesDesde, m_chavesDesde + 1... of the list being laid out.
    mutable std::deque<QStringList> m_chaves;
    mutable int m_chavesDesde = 0;
    mutable QHash<QString, int> m_aliases; // as written → index
    // Scope of SUM and COUNT while a header or footer is laid out; the end of a group header's scope
    // is looked for only when a total needs it.
    bool m_escopoPagina = false;
    int m_conjuntoEscopo = -1;
    mutable TIntervalo m_intervaloEscopo;
    int m_nivelEscopo = -1; // the group whose end is still to be found
};

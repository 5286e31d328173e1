#pragma once
// A report: a definition loaded from its file, the datasets and variables the window sets, the
// pages shown or hidden by position, and the outputs (preview, printer, PDF, JPEG).
//
// Positions follow the original engine: position 0 holds no printable page, so the first page of
// the definition is position 1.

#include "DadosRelatorio.h"
#include "DocumentoSobDemanda.h"
#include "PaginadorRelatorio.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class QWidget;
class TConsulta;
class TRelatorio;

// The modal steps of the outputs. Tests install their own, so nothing waits for a person.
class TDialogosRelatorio {
public:
    virtual ~TDialogosRelatorio() = default;
    virtual void mostraPreview(TRelatorio &relatorio, QWidget *pai);
    // Lets the user choose the printer; false when cancelled.
    virtual bool escolheImpressora(QPrinter &impressora, QWidget *pai);
    // A file name to save to; empty when cancelled.
    virtual QString arquivoParaSalvar(QWidget *pai, const QString &titulo, const QString &filtro,
                                      const QString &sugestao);
};

class TRelatorio {
public:
    TRelatorio();
    ~TRelatorio();
    TRelatorio(const TRelatorio &) = delete;
    TRelatorio &operator=(const TRelatorio &) = delete;

    // Raises Exception("Arquivo de relatório não encontrado: " + caminho) for a missing file and a
    // clear message for a malformed one. Every page becomes visible again.
    void carrega(const QString &caminho);
    void carregaTexto(const QString &xml, const QString &pastaBase = QString(),
                      const QString &nome = QString());
    bool carregado() const { return m_def != nullptr; }
    QString arquivo() const;
    QString nome() const;

    void setDataset(const QString &alias, const TConsulta &consulta);
    void setDataset(const QString &alias, const QStringList &campos,
                    const QVector<QVector<QVariant>> &linhas);
    void setDataset(const QString &alias, TDadosRelatorio dados);
    // Plain text: never read as an expression.
    void setVariavel(const QString &nome, const QString &valor);
    QString variavel(const QString &nome) const;

    int quantidadePaginas() const; // printable pages of the definition (positions 1..n)
    // Position 0 is accepted and ignored; any other position outside the definition raises.
    void mostraPagina(int posicao, bool visivel);
    bool paginaVisivel(int posicao) const;

    void setRelogio(std::function<QDateTime()> relogio) { m_relogio = std::move(relogio); }
    void setDialogos(std::shared_ptr<TDialogosRelatorio> dialogos);
    TDialogosRelatorio &dialogos() const { return *m_dialogos; }

    // Lays the report out, every page kept in memory. Raises Exception when nothing is loaded.
    TDocumentoPronto prepara() const;
    // The same, a page at a time, for whoever shows pages as they are laid out.
    std::unique_ptr<TPaginadorRelatorio> paginador() const;
    // Laid out to its end keeping only a few pages: the outputs below read it page by page.
    std::unique_ptr<TDocumentoSobDemanda> documento() const;

    void exportaPDF(const QString &caminho) const;
    // Nothing is left at `caminho` when a page cannot be drawn.
    static void exportaPDF(IDocumentoRelatorio &doc, const QString &caminho);
    // One image per page: "x.jpg" alone for a single page, else "x_1.jpg", "x_2.jpg"... Returns the files.
    QStringList exportaJPEG(const QString &caminho, int dpi = 150) const;
    static QStringList exportaJPEG(IDocumentoRelatorio &doc, const QString &caminho, int dpi = 150);
    // Through the printer dialog; false when the user cancels it.
    bool imprime(QWidget *pai = nullptr) const;
    static bool imprime(IDocumentoRelatorio &doc, TDialogosRelatorio &dialogos, QWidget *pai);
    void preview(QWidget *pai = nullptr);

private:
    std::shared_ptr<const TDefinicaoRelatorio> m_def;
    std::vector<bool> m_visiveis;
    QHash<QString, TDadosRelatorio> m_dados;
    QHash<QString, QString> m_variaveis;
    std::function<QDateTime()> m_relogio;
    std::shared_ptr<TDialogosRelatorio> m_dialogos;
};

#pragma once
// The report preview: zoom, page navigation, print, save as PDF or JPEG. No page setup and no
// editing: the definition decides the layout.
//
// The first pages are laid out before the window shows; the rest in short slices from the event
// loop once the first page is on screen, so a report of thousands of pages opens at once. Until the
// last page is laid out the page count reads "…"; printing, saving and going to the last page wait
// for it with a progress bar. Only the pages near the one shown stay in memory (TDocumentoSobDemanda).
// Memory the system refuses ends the report with a message, never the program.

#include "DocumentoSobDemanda.h"
#include "PaginasPreview.h"

#include <QDialog>
#include <QTimer>

#include <exception>
#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class TRelatorio;
class TDialogosRelatorio;

class TPreviewRelatorio : public QDialog {
    Q_OBJECT
public:
    TPreviewRelatorio(const TRelatorio &relatorio, QWidget *pai = nullptr);
    ~TPreviewRelatorio() override;

    // Pages laid out before the window shows: a short report opens complete.
    static constexpr int PaginasAntesDeMostrar = 10;

    TDocumentoSobDemanda &documento() const { return *m_documento; }
    TPaginasPreview *visualizador() const { return m_visualizador; }
    int paginaAtual() const;
    // Lays out the pages still missing, with a progress window; false when the user cancels it.
    // Raises the error that stopped the layout, if any.
    bool completa();
    // What the user is told when the system refuses memory to the report, which then closes.
    static const QString MsgSemMemoria;

signals:
    // The document is complete: every page laid out and the page count known.
    void completo();

private:
    QAction *acao(const QString &nome, const QString &texto, QKeySequence atalho = {});
    void fatia(); // lays out for a few milliseconds
    void continua();
    void acompanha();
    [[noreturn]] void semMemoria();
    void atualizaPagina();
    void imprime();
    void salvaPDF();
    void salvaJPEG();

    TDialogosRelatorio &m_dialogos;
    QString m_nome;
    std::unique_ptr<TDocumentoSobDemanda> m_documento;
    QTimer m_montagem; // lays out the next slice of pages whenever the event loop is idle
    TPaginasPreview *m_visualizador = nullptr;
    QLabel *m_lblPagina = nullptr;
    QProgressBar *m_progresso = nullptr;
    QAction *m_acaoProgresso = nullptr; // the bar's place on the tool bar, hidden once complete
    bool m_anunciado = false;           // completo() was emitted
    std::exception_ptr m_erro;          // what stopped the layout
};

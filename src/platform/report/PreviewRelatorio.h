#pragma once
// The report preview: zoom, page navigation, print, save as PDF or JPEG. No page setup and no
// editing: the definition decides the layout.

#include "PaginadorRelatorio.h"
#include "PaginasPreview.h"

#include <QDialog>

class QAction;
class QLabel;
class TRelatorio;
class TDialogosRelatorio;

class TPreviewRelatorio : public QDialog {
    Q_OBJECT
public:
    TPreviewRelatorio(const TRelatorio &relatorio, QWidget *pai = nullptr);

    const TDocumentoPronto &documento() const { return m_doc; }
    TPaginasPreview *visualizador() const { return m_visualizador; }
    int paginaAtual() const;

private:
    QAction *acao(const QString &nome, const QString &texto, QKeySequence atalho = {});
    void atualizaPagina();
    void salvaPDF();
    void salvaJPEG();

    TDialogosRelatorio &m_dialogos;
    QString m_nome;
    TDocumentoPronto m_doc;
    TPaginasPreview *m_visualizador = nullptr;
    QLabel *m_lblPagina = nullptr;
};

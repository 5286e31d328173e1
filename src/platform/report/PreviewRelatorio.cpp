#include "PreviewRelatorio.h"

#include "PaginasPreview.h"
#include "Relatorio.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TPreviewRelatorio::TPreviewRelatorio(const TRelatorio &relatorio, QWidget *pai)
    : QDialog(pai), m_dialogos(relatorio.dialogos()), m_nome(relatorio.nome()), m_doc(relatorio.prepara()) {
    setObjectName(u"frmPreviewRelatorio"_s);
    setWindowTitle(u"Visualização de relatório - %1"_s.arg(m_nome));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 700);
    setWindowState(windowState() | Qt::WindowMaximized);

    auto *barra = new QToolBar(this);
    barra->setObjectName(u"tbPreview"_s);
    m_visualizador = new TPaginasPreview(m_doc, this);
    m_visualizador->setObjectName(u"pvwRelatorio"_s);
    m_lblPagina = new QLabel(this);
    m_lblPagina->setObjectName(u"lblPagina"_s);

    connect(m_visualizador, &TPaginasPreview::previewChanged, this, &TPreviewRelatorio::atualizaPagina);

    // The commands first, so that no window width hides them behind the bar's overflow button.
    connect(acao(u"actImprimir"_s, u"Imprimir"_s, QKeySequence::Print), &QAction::triggered, this,
            [this] { TRelatorio::imprime(m_doc, m_dialogos, this); });
    connect(acao(u"actSalvaPDF"_s, u"Salvar PDF"_s), &QAction::triggered, this, &TPreviewRelatorio::salvaPDF);
    connect(acao(u"actSalvaJPEG"_s, u"Salvar JPEG"_s), &QAction::triggered, this,
            &TPreviewRelatorio::salvaJPEG);
    connect(acao(u"actFechar"_s, u"Fechar"_s), &QAction::triggered, this, &QDialog::reject);
    barra->addActions(actions());
    barra->addSeparator();
    const int antesNavegacao = int(actions().size());
    connect(acao(u"actPrimeira"_s, u"Primeira página"_s, Qt::Key_Home), &QAction::triggered, this, [this] {
        m_visualizador->setCurrentPage(1);
        atualizaPagina();
    });
    connect(acao(u"actAnterior"_s, u"Página anterior"_s, Qt::Key_PageUp), &QAction::triggered, this, [this] {
        m_visualizador->setCurrentPage(std::max(1, paginaAtual() - 1));
        atualizaPagina();
    });
    connect(acao(u"actProxima"_s, u"Próxima página"_s, Qt::Key_PageDown), &QAction::triggered, this, [this] {
        m_visualizador->setCurrentPage(std::min(m_doc.total(), paginaAtual() + 1));
        atualizaPagina();
    });
    connect(acao(u"actUltima"_s, u"Última página"_s, Qt::Key_End), &QAction::triggered, this, [this] {
        m_visualizador->setCurrentPage(m_doc.total());
        atualizaPagina();
    });
    barra->addActions(actions().mid(antesNavegacao));
    barra->addWidget(m_lblPagina);
    barra->addSeparator();
    const int antes = int(actions().size());
    connect(acao(u"actZoomMais"_s, u"Aumentar zoom"_s, QKeySequence::ZoomIn), &QAction::triggered,
            m_visualizador, [this] { m_visualizador->zoomIn(); });
    connect(acao(u"actZoomMenos"_s, u"Diminuir zoom"_s, QKeySequence::ZoomOut), &QAction::triggered,
            m_visualizador, [this] { m_visualizador->zoomOut(); });
    connect(acao(u"actLarguraPagina"_s, u"Largura da página"_s), &QAction::triggered, m_visualizador,
            &TPaginasPreview::fitToWidth);
    connect(acao(u"actPaginaInteira"_s, u"Página inteira"_s), &QAction::triggered, m_visualizador,
            &TPaginasPreview::fitInView);
    barra->addActions(actions().mid(antes));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(barra);
    layout->addWidget(m_visualizador, 1);
    atualizaPagina();
}

QAction *TPreviewRelatorio::acao(const QString &nome, const QString &texto, QKeySequence atalho) {
    auto *a = new QAction(texto, this);
    a->setObjectName(nome);
    a->setShortcut(atalho);
    addAction(a);
    return a;
}

int TPreviewRelatorio::paginaAtual() const {
    return m_visualizador->currentPage();
}

void TPreviewRelatorio::atualizaPagina() {
    m_lblPagina->setText(u" Página %1 de %2 "_s.arg(paginaAtual()).arg(m_doc.total()));
}

void TPreviewRelatorio::salvaPDF() {
    QString arquivo = m_dialogos.arquivoParaSalvar(this, u"Salvar como PDF"_s, u"Arquivos PDF (*.pdf)"_s,
                                                   m_nome + u".pdf"_s);
    if (arquivo.isEmpty())
        return;
    if (!arquivo.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        arquivo += u".pdf"_s;
    TRelatorio::exportaPDF(m_doc, arquivo);
}

void TPreviewRelatorio::salvaJPEG() {
    QString arquivo = m_dialogos.arquivoParaSalvar(this, u"Salvar como JPEG"_s,
                                                   u"Imagens JPEG (*.jpg *.jpeg)"_s, m_nome + u".jpg"_s);
    if (arquivo.isEmpty())
        return;
    if (!arquivo.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) &&
        !arquivo.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        arquivo += u".jpg"_s;
    TRelatorio::exportaJPEG(m_doc, arquivo);
}

#include "PreviewRelatorio.h"

#include "PintorRelatorio.h"
#include "Relatorio.h"

#include <QAction>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QVBoxLayout>

TPreviewRelatorio::TPreviewRelatorio(const TRelatorio &relatorio, QWidget *pai)
    : QDialog(pai), m_dialogos(relatorio.dialogos()), m_nome(relatorio.nome()), m_doc(relatorio.prepara()),
      m_impressora(QPrinter::HighResolution) {
    setObjectName(QStringLiteral("frmPreviewRelatorio"));
    setWindowTitle(QStringLiteral("Visualização de relatório - %1").arg(m_nome));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 700);
    m_impressora.setFullPage(true);

    auto *barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("tbPreview"));
    m_visualizador = new QPrintPreviewWidget(&m_impressora, this);
    m_visualizador->setObjectName(QStringLiteral("pvwRelatorio"));
    m_lblPagina = new QLabel(this);
    m_lblPagina->setObjectName(QStringLiteral("lblPagina"));

    connect(m_visualizador, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *p) { pintaDocumentoRelatorio(*p, m_doc); });
    connect(m_visualizador, &QPrintPreviewWidget::previewChanged, this, &TPreviewRelatorio::atualizaPagina);

    connect(acao(QStringLiteral("actPrimeira"), QStringLiteral("Primeira página"), Qt::Key_Home),
            &QAction::triggered, this, [this] {
                m_visualizador->setCurrentPage(1);
                atualizaPagina();
            });
    connect(acao(QStringLiteral("actAnterior"), QStringLiteral("Página anterior"), Qt::Key_PageUp),
            &QAction::triggered, this, [this] {
                m_visualizador->setCurrentPage(std::max(1, paginaAtual() - 1));
                atualizaPagina();
            });
    connect(acao(QStringLiteral("actProxima"), QStringLiteral("Próxima página"), Qt::Key_PageDown),
            &QAction::triggered, this, [this] {
                m_visualizador->setCurrentPage(std::min(m_doc.total(), paginaAtual() + 1));
                atualizaPagina();
            });
    connect(acao(QStringLiteral("actUltima"), QStringLiteral("Última página"), Qt::Key_End),
            &QAction::triggered, this, [this] {
                m_visualizador->setCurrentPage(m_doc.total());
                atualizaPagina();
            });
    barra->addActions(actions());
    barra->addWidget(m_lblPagina);
    barra->addSeparator();
    const int antes = int(actions().size());
    connect(acao(QStringLiteral("actZoomMais"), QStringLiteral("Aumentar zoom"), QKeySequence::ZoomIn),
            &QAction::triggered, m_visualizador, [this] { m_visualizador->zoomIn(); });
    connect(acao(QStringLiteral("actZoomMenos"), QStringLiteral("Diminuir zoom"), QKeySequence::ZoomOut),
            &QAction::triggered, m_visualizador, [this] { m_visualizador->zoomOut(); });
    connect(acao(QStringLiteral("actLarguraPagina"), QStringLiteral("Largura da página")),
            &QAction::triggered, m_visualizador, &QPrintPreviewWidget::fitToWidth);
    connect(acao(QStringLiteral("actPaginaInteira"), QStringLiteral("Página inteira")), &QAction::triggered,
            m_visualizador, &QPrintPreviewWidget::fitInView);
    barra->addActions(actions().mid(antes));
    barra->addSeparator();
    const int antes2 = int(actions().size());
    connect(acao(QStringLiteral("actImprimir"), QStringLiteral("Imprimir"), QKeySequence::Print),
            &QAction::triggered, this, [this] { TRelatorio::imprime(m_doc, m_dialogos, this); });
    connect(acao(QStringLiteral("actSalvaPDF"), QStringLiteral("Salvar PDF")), &QAction::triggered, this,
            &TPreviewRelatorio::salvaPDF);
    connect(acao(QStringLiteral("actSalvaJPEG"), QStringLiteral("Salvar JPEG")), &QAction::triggered, this,
            &TPreviewRelatorio::salvaJPEG);
    connect(acao(QStringLiteral("actFechar"), QStringLiteral("Fechar")), &QAction::triggered, this,
            &QDialog::reject);
    barra->addActions(actions().mid(antes2));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(barra);
    layout->addWidget(m_visualizador, 1);
    m_visualizador->updatePreview();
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
    m_lblPagina->setText(QStringLiteral(" Página %1 de %2 ").arg(paginaAtual()).arg(m_doc.total()));
}

void TPreviewRelatorio::salvaPDF() {
    QString arquivo =
        m_dialogos.arquivoParaSalvar(this, QStringLiteral("Salvar como PDF"),
                                     QStringLiteral("Arquivos PDF (*.pdf)"), m_nome + QStringLiteral(".pdf"));
    if (arquivo.isEmpty())
        return;
    if (!arquivo.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        arquivo += QStringLiteral(".pdf");
    TRelatorio::exportaPDF(m_doc, arquivo);
}

void TPreviewRelatorio::salvaJPEG() {
    QString arquivo = m_dialogos.arquivoParaSalvar(this, QStringLiteral("Salvar como JPEG"),
                                                   QStringLiteral("Imagens JPEG (*.jpg *.jpeg)"),
                                                   m_nome + QStringLiteral(".jpg"));
    if (arquivo.isEmpty())
        return;
    if (!arquivo.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) &&
        !arquivo.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive))
        arquivo += QStringLiteral(".jpg");
    TRelatorio::exportaJPEG(m_doc, arquivo);
}

/*
 * Keeps a parsed report definition together with its datasets, variables and page visibility, and
 * turns them into PDF, JPEG or printed pages. A definition has to be loaded before any layout,
 * while datasets and variables can be set before or after it and survive a new load. Each output
 * method of an object runs the layout to its end through documento() and passes the result to a
 * static overload. Those overloads need only a document, so one that is already laid out can be
 * sent to them without a TRelatorio. Dialogs go through a replaceable object and the date comes
 * from a replaceable clock.
 */
#include "Relatorio.h"

#include "Erros.h"
#include "PintorRelatorio.h"
#include "PreviewRelatorio.h"

#include "PastaInicial.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::StringLiterals;

// ---- Real dialogs

void TDialogosRelatorio::mostraPreview(TRelatorio &relatorio, QWidget *pai) {
    // The dialog works on the caller's report by reference, and exec() holds this call until the
    // dialog closes.
    TPreviewRelatorio dlg(relatorio, pai);
    dlg.exec();
}

bool TDialogosRelatorio::escolheImpressora(QPrinter &impressora, QWidget *pai) {
    QPrintDialog dlg(&impressora, pai);
    return dlg.exec() == QDialog::Accepted;
}

QString TDialogosRelatorio::arquivoParaSalvar(QWidget *pai, const QString &titulo, const QString &filtro,
                                              const QString &sugestao) {
    return QFileDialog::getSaveFileName(pai, titulo, PastaInicial::arquivoSugerido(sugestao), filtro);
}

// ---- Report

TRelatorio::TRelatorio()
    : m_relogio([] { return QDateTime::currentDateTime(); }),
      m_dialogos(std::make_shared<TDialogosRelatorio>()) {}

TRelatorio::~TRelatorio() = default;

void TRelatorio::carrega(const QString &caminho) {
    // The new definition is complete before m_def is assigned, so a load that throws leaves the
    // previous definition and its visibility list in place.
    m_def = std::make_shared<const TDefinicaoRelatorio>(TDefinicaoRelatorio::leArquivo(caminho));
    // Visibility restarts from each page's own flag, which drops earlier mostraPagina calls. The
    // list must keep one entry per page, because quantidadePaginas() is its size.
    m_visiveis.clear();
    for (const TPaginaRelatorio &p : m_def->paginas)
        m_visiveis.push_back(p.visivel);
}

void TRelatorio::carregaTexto(const QString &xml, const QString &pastaBase, const QString &nome) {
    m_def = std::make_shared<const TDefinicaoRelatorio>(TDefinicaoRelatorio::leTexto(xml, pastaBase, nome));
    m_visiveis.clear();
    for (const TPaginaRelatorio &p : m_def->paginas)
        m_visiveis.push_back(p.visivel);
}

QString TRelatorio::arquivo() const {
    return m_def ? m_def->arquivo : QString();
}

QString TRelatorio::nome() const {
    if (!m_def)
        return {};
    // Falls back to the file name without its last suffix: "vendas.2.xml" gives "vendas.2".
    return m_def->nome.isEmpty() ? QFileInfo(m_def->arquivo).completeBaseName() : m_def->nome;
}

void TRelatorio::setDataset(const QString &alias, const TConsulta &consulta) {
    // Keys are stored in lower case, so "Itens" and "ITENS" are one dataset and the later call
    // replaces the earlier. All three overloads must fold the alias in the same way.
    m_dados.insert(alias.toLower(), TDadosRelatorio::deConsulta(consulta));
}

void TRelatorio::setDataset(const QString &alias, const QStringList &campos,
                            const QVector<QVector<QVariant>> &linhas) {
    m_dados.insert(alias.toLower(), TDadosRelatorio(campos, linhas));
}

void TRelatorio::setDataset(const QString &alias, TDadosRelatorio dados) {
    m_dados.insert(alias.toLower(), std::move(dados));
}

void TRelatorio::setVariavel(const QString &nome, const QString &valor) {
    m_variaveis.insert(nome.toLower(), valor);
}

QString TRelatorio::variavel(const QString &nome) const {
    // A variable that was not set reads as an empty string, the same as one set to empty text.
    return m_variaveis.value(nome.toLower());
}

int TRelatorio::quantidadePaginas() const {
    return int(m_visiveis.size());
}

void TRelatorio::mostraPagina(int posicao, bool visivel) {
    if (posicao == 0)
        return;
    // With three pages, 1 to 3 pass and 4 or -1 raises. Before a load the count is zero, so every
    // position except 0 raises.
    if (posicao < 0 || posicao > quantidadePaginas())
        throw Exception(u"O relatório \"%1\" não tem a página %2."_s.arg(nome()).arg(posicao));
    m_visiveis[posicao - 1] = visivel;
}

bool TRelatorio::paginaVisivel(int posicao) const {
    // The range tests come first so that the index is valid; position 0 and unknown positions
    // answer false instead of raising.
    return posicao >= 1 && posicao <= quantidadePaginas() && m_visiveis[posicao - 1];
}

void TRelatorio::setDialogos(std::shared_ptr<TDialogosRelatorio> dialogos) {
    // A null argument brings back the real dialogs. m_dialogos is therefore never null, and
    // dialogos(), imprime() and preview() dereference it without a test.
    m_dialogos = dialogos ? std::move(dialogos) : std::make_shared<TDialogosRelatorio>();
}

TDocumentoPronto TRelatorio::prepara() const {
    return paginador()->executa();
}

std::unique_ptr<TPaginadorRelatorio> TRelatorio::paginador() const {
    if (!m_def)
        throw Exception(u"Nenhum arquivo de relatório foi carregado."_s);
    // The clock is read once per paginator, so one layout works with a single date and time.
    return std::make_unique<TPaginadorRelatorio>(m_def, m_dados, m_variaveis, m_visiveis, m_relogio());
}

std::unique_ptr<TDocumentoSobDemanda> TRelatorio::documento() const {
    auto doc = std::make_unique<TDocumentoSobDemanda>(paginador());
    // The layout has to finish before the document is returned, since the outputs use total() and
    // textoTotal() before they draw the first page.
    while (doc->avanca()) {
    }
    return doc;
}

void TRelatorio::exportaPDF(const QString &caminho) const {
    exportaPDF(*documento(), caminho);
}

void TRelatorio::exportaPDF(IDocumentoRelatorio &doc, const QString &caminho) {
    try {
        // The writer lives inside the try block, so it is destroyed and its file closed before the
        // handler removes that file.
        QPdfWriter pdf(caminho);
        pdf.setResolution(int(kDpiReferencia));
        pdf.setCreator(u"Administrativo"_s);
        pdf.setTitle(doc.titulo());
        pintaDocumentoRelatorio(pdf, doc);
    } catch (...) {
        QFile::remove(caminho);
        throw;
    }
}

QStringList TRelatorio::exportaJPEG(const QString &caminho, int dpi) const {
    return exportaJPEG(*documento(), caminho, dpi);
}

QStringList TRelatorio::exportaJPEG(IDocumentoRelatorio &doc, const QString &caminho, int dpi) {
    QStringList arquivos;
    const QFileInfo fi(caminho);
    // At 150 dpi this is about 5.91 pixels per millimetre, so A4 paper of 210 x 297 mm becomes an
    // image of 1240 x 1754 pixels.
    const double pxPorMm = dpi / 25.4;
    const QString total = doc.textoTotal();
    for (int i = 0; i < doc.total(); ++i) {
        const TPaginaPronta &pg = doc.pagina(i);
        QSizeF mm = pg.papel.size(QPageSize::Millimeter);
        if (pg.paisagem)
            mm.transpose();
        QImage img(qRound(mm.width() * pxPorMm), qRound(mm.height() * pxPorMm), QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(dpi / 0.0254));
        img.setDotsPerMeterY(qRound(dpi / 0.0254));
        img.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is written.
            QPainter p(&img);
            p.setRenderHint(QPainter::TextAntialiasing);
            pintaPaginaRelatorio(p, pg, total, pxPorMm);
        }
        // The base name loses only its last suffix: "r.v2.jpg" gives "r.v2_1.jpg" for the first of
        // several pages. A single page uses the path exactly as given, and the content is JPEG
        // whatever the suffix.
        const QString arquivo =
            doc.total() == 1 ? caminho
                             : fi.dir().filePath(u"%1_%2.%3"_s.arg(fi.completeBaseName())
                                                     .arg(i + 1)
                                                     .arg(fi.suffix().isEmpty() ? u"jpg"_s : fi.suffix()));
        QImageWriter w(arquivo, "jpg");
        w.setQuality(90);
        if (!w.write(img))
            throw Exception(u"Não foi possível gravar a imagem %1: %2"_s.arg(arquivo, w.errorString()));
        arquivos << arquivo;
    }
    return arquivos;
}

bool TRelatorio::imprime(QWidget *pai) const {
    return imprime(*documento(), *m_dialogos, pai);
}

bool TRelatorio::imprime(IDocumentoRelatorio &doc, TDialogosRelatorio &dialogos, QWidget *pai) {
    QPrinter impressora(QPrinter::HighResolution);
    // Puts the drawing origin at the corner of the paper rather than at the printer's printable
    // area.
    impressora.setFullPage(true);
    if (doc.total() > 0) {
        // Only the first page sets the paper and orientation, and this happens before the dialog
        // so that it opens with them.
        const TPaginaPronta &pg = doc.pagina(0);
        impressora.setPageLayout(QPageLayout(pg.papel,
                                             pg.paisagem ? QPageLayout::Landscape : QPageLayout::Portrait,
                                             QMarginsF(), QPageLayout::Millimeter));
    }
    impressora.setFromTo(1, doc.total());
    if (!dialogos.escolheImpressora(impressora, pai))
        return false;
    // Only an explicit page range limits the output; any other choice in the dialog prints the
    // whole document.
    if (impressora.printRange() == QPrinter::PageRange)
        pintaDocumentoRelatorio(impressora, doc, impressora.fromPage(), impressora.toPage());
    else
        pintaDocumentoRelatorio(impressora, doc);
    return true;
}

void TRelatorio::preview(QWidget *pai) {
    m_dialogos->mostraPreview(*this, pai);
}

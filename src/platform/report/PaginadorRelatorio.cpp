/*
 * Runs the layout as a state machine: a step lays out one data row, starts or ends a list, or
 * opens or closes a definition page, and what the next step needs is kept in m_e. For content
 * bands, monta evaluates and measures, emite decides whether to break the page or split the band,
 * and coloca adds the items to the open page. Expressions call back into this same object, so the
 * current row and the scope of totals must be set before a band is built. Finished pages queue in
 * m_prontas until tomaPagina takes them.
 */
#include "PaginadorRelatorio.h"

#include "Erros.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// The lowest line end of `doc` between `topo` and `limite` (millimetres), or `topo` when no line fits.
double corteRichText(const QTextDocument &doc, double topo, double limite) {
    // Starting from `topo` lets the caller detect failure: a result equal to `topo` means there is
    // nothing to place. The document is laid out in reference pixels, hence the division.
    double melhor = topo;
    const auto *layout = doc.documentLayout();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        const QTextLayout *tl = b.layout();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine linha = tl->lineAt(i);
            const double fim = (r.top() + linha.y() + linha.height()) / kPxPorMmReferencia;
            if (fim <= limite + 1e-6 && fim > melhor + 1e-6)
                melhor = fim;
        }
    }
    return melhor;
}

} // namespace

// ---- Documents

QString IDocumentoRelatorio::textoTotal() const {
    return completo() ? QString::number(total()) : u"…"_s;
}

QStringList IDocumentoRelatorio::textos(int pagina) {
    const QString total = textoTotal();
    QStringList r;
    for (const TItemPronto &i : this->pagina(pagina).itens) {
        if (i.objeto->tipo == TipoObjeto::Texto)
            r << i.texto(total);
        else if (i.objeto->tipo == TipoObjeto::RichText && i.doc)
            r << i.doc->toPlainText();
    }
    return r;
}

// Reads just the paper stored with the page; at() throws when `i` is out of range.
QSizeF TDocumentoPronto::tamanhoMm(int i) const {
    const TPaginaPronta &pg = paginas.at(size_t(i));
    const QSizeF mm = pg.papel.size(QPageSize::Millimeter);
    return pg.paisagem ? mm.transposed() : mm;
}

// An unnamed definition takes its file name without the last extension, so "vendas.mensal.xml"
// gives "vendas.mensal".
QString TDocumentoPronto::titulo() const {
    return definicao->nome.isEmpty() ? QFileInfo(definicao->arquivo).completeBaseName() : definicao->nome;
}

// ---- Layout

TPaginadorRelatorio::TPaginadorRelatorio(std::shared_ptr<const TDefinicaoRelatorio> definicao,
                                         QHash<QString, TDadosRelatorio> dados,
                                         QHash<QString, QString> variaveis, std::vector<bool> visiveis,
                                         QDateTime agora)
    : m_def(std::move(definicao)), m_dados(std::move(dados)), m_variaveis(std::move(variaveis)),
      m_visiveis(std::move(visiveis)), m_agora(std::move(agora)) {
    // Datasets get a number here so that the per-dataset vectors of the state can be indexed
    // directly. The keys must already be lower case, because indice() looks them up that way.
    for (auto it = m_dados.cbegin(); it != m_dados.cend(); ++it) {
        m_indices.insert(it.key(), int(m_conjuntos.size()));
        m_conjuntos.push_back(it.value());
    }
    m_e.linhaAtual.assign(m_conjuntos.size(), 0);
    m_e.linhasNaPagina.assign(m_conjuntos.size(), TIntervalo());
    // The image is never drawn on here: it only carries the resolution used to measure fonts. 1200
    // / 0.0254 rounds to 47244 dots per metre.
    m_referencia = std::make_shared<QImage>(1, 1, QImage::Format_RGB32);
    const int dpm = qRound(kDpiReferencia / 0.0254);
    m_referencia->setDotsPerMeterX(dpm);
    m_referencia->setDotsPerMeterY(dpm);
    // A page beyond the end of m_visiveis counts as visible, the same rule passo() follows. A
    // dataset listed by two blocks is entered twice, since linhasFeitas will count its rows twice
    // as well.
    for (size_t i = 0; i < m_def->paginas.size(); ++i) {
        if (i < m_visiveis.size() && !m_visiveis[i])
            continue;
        for (const TBlocoDados &b : m_def->paginas[i].blocos)
            if (const int c = indice(b.alias); c >= 0)
                m_progresso.push_back(c);
    }
}

std::unique_ptr<TPaginadorRelatorio> TPaginadorRelatorio::copia() const {
    return std::make_unique<TPaginadorRelatorio>(m_def, m_dados, m_variaveis, m_visiveis, m_agora);
}

TDocumentoPronto TPaginadorRelatorio::executa() {
    TDocumentoPronto doc;
    doc.definicao = m_def;
    // The queue is drained after each step, because one step may finish several pages, for
    // instance when a long rich text is split.
    for (;;) {
        const bool mais = passo();
        while (std::optional<TPaginaPronta> p = tomaPagina())
            doc.paginas.push_back(std::move(*p));
        if (!mais)
            return doc;
    }
}

bool TPaginadorRelatorio::avanca() {
    // Counts closed pages rather than queued ones, so after restaura it can return true for a page
    // that was left out and leave tomaPagina with nothing to give.
    const int antes = m_e.fechadas;
    while (m_e.fechadas == antes)
        if (!passo())
            return false;
    return true;
}

std::optional<TPaginaPronta> TPaginadorRelatorio::tomaPagina() {
    if (m_prontas.empty())
        return std::nullopt;
    std::optional<TPaginaPronta> p(std::move(m_prontas.front()));
    m_prontas.pop_front();
    return p;
}

double TPaginadorRelatorio::progresso() const {
    if (m_e.fim)
        return 1.0;
    qint64 total = 0;
    // The row counts are estimates, so the share is capped at 1. With no rows expected it stays 0
    // until the layout ends.
    for (const int c : m_progresso)
        total += m_conjuntos[size_t(c)].quantidadeEstimada();
    return total > 0 ? std::min(1.0, double(m_e.linhasFeitas) / double(total)) : 0.0;
}

TPaginadorRelatorio::TMarca TPaginadorRelatorio::marca() const {
    // The state alone is enough: between steps the total scopes are at rest and the group keys can
    // be evaluated again. It holds pointers into the definition, so a mark only makes sense for a
    // layout that shares that definition.
    TMarca m;
    m.m_estado = m_e;
    return m;
}

void TPaginadorRelatorio::restaura(const TMarca &marca) {
    m_e = marca.m_estado;
    // With 4 pages closed and the fifth open at the mark, the first whole page is 6: fechaPagina
    // then drops page 5 and keeps page 6.
    m_primeiraInteira = marca.primeiraInteira();
    m_prontas.clear();
    m_chaves.clear();
    // What the open page held before the mark is gone: the page is finished and left out.
    m_aberta = TPaginaPronta();
}

bool TPaginadorRelatorio::passo() {
    if (m_e.fim)
        return false;
    // A running list comes before everything else. One without a dataset or without rows goes
    // straight to terminaBloco, so its footer is still printed.
    if (m_e.bloco) {
        const TDadosRelatorio *d = dadosDoBloco();
        if (d && d->temLinha(m_e.bloco->r))
            linhaDoBloco();
        else
            terminaBloco();
        return true;
    }
    if (m_e.pagina) {
        // proximoBloco moves on before the block starts, so the next step after the list ends
        // finds the following block.
        if (m_e.proximoBloco < m_e.pagina->blocos.size()) {
            iniciaBloco(m_e.pagina->blocos[m_e.proximoBloco++]);
            return true;
        }
        // The summary goes in after the last block and before the page closes, so it may itself
        // cause a page break.
        if (m_e.pagina->sumario)
            emite(*m_e.pagina->sumario);
        fechaPagina();
        m_e.pagina = nullptr;
        return true;
    }
    while (m_e.proximaDefinicao < m_def->paginas.size() && m_e.proximaDefinicao < m_visiveis.size() &&
           !m_visiveis[m_e.proximaDefinicao])
        ++m_e.proximaDefinicao;
    if (m_e.proximaDefinicao >= m_def->paginas.size()) {
        m_e.fim = true;
        return false;
    }
    m_e.pagina = &m_def->paginas[m_e.proximaDefinicao++];
    m_e.proximoBloco = 0;
    // Each definition page starts with all datasets on their first row, so fields outside a list
    // show row 0 and not wherever the previous page stopped.
    std::fill(m_e.linhaAtual.begin(), m_e.linhaAtual.end(), 0);
    abrePagina(true);
    return true;
}

// ---- Expressions

int TPaginadorRelatorio::indice(const QString &alias) const {
    // Caches the alias exactly as written to save the lower-casing on each field access. Unknown
    // aliases are cached too, as -1.
    auto it = m_aliases.constFind(alias);
    if (it == m_aliases.cend())
        it = m_aliases.insert(alias, m_indices.value(alias.toLower(), -1));
    return it.value();
}

QVariant TPaginadorRelatorio::campo(const QString &alias, const QString &nome) const {
    const int c = indice(alias);
    const TDadosRelatorio *d = conjunto(c);
    if (!d)
        return {};
    // The column is checked before the row, so a misspelt field raises an error even when the
    // dataset is empty, while an unknown alias just yields a null value.
    const int col = d->coluna(nome);
    if (col < 0)
        throw Exception(
            u"Campo \"%1\" não existe no conjunto de dados \"%2\" do relatório."_s.arg(nome, alias));
    const int linha = m_e.linhaAtual[size_t(c)];
    if (!d->temLinha(linha))
        return {};
    return d->valor(linha, col);
}

QString TPaginadorRelatorio::variavel(const QString &nome) const {
    // Keys are expected in lower case; an unknown variable gives an empty text.
    return m_variaveis.value(nome.toLower());
}

TPaginadorRelatorio::TIntervalo TPaginadorRelatorio::intervalo(const QString &alias) const {
    const int c = indice(alias);
    // The page scope is tested first because a page can close while a group band is being emitted,
    // and the page footer must then total the page's rows, not the group's.
    if (m_escopoPagina)
        return c < 0 ? TIntervalo() : m_e.linhasNaPagina[size_t(c)];
    // Only the dataset of the list is narrowed to the group; totals over other datasets still
    // cover all their rows. A group header leaves the end at -1, and the first total that needs it
    // finds it and keeps it for the next ones.
    if (m_conjuntoEscopo >= 0 && c == m_conjuntoEscopo) {
        if (m_intervaloEscopo.fim < 0)
            m_intervaloEscopo.fim = fimGrupo(m_nivelEscopo, m_intervaloEscopo.inicio);
        return m_intervaloEscopo;
    }
    const TDadosRelatorio *d = conjunto(c);
    if (!d)
        return {0, 0};
    d->completa();
    return {0, d->quantidade()};
}

QVariant TPaginadorRelatorio::soma(const QString &alias, const QString &nome) const {
    const TDadosRelatorio *d = conjunto(indice(alias));
    // An unknown dataset sums to zero money instead of null, so the total still prints as an
    // amount.
    if (!d)
        return QVariant::fromValue(Dinheiro());
    const int col = d->coluna(nome);
    if (col < 0)
        throw Exception(
            u"Campo \"%1\" não existe no conjunto de dados \"%2\" do relatório."_s.arg(nome, alias));
    const TIntervalo r = intervalo(alias);
    return d->soma(col, r.inicio, r.fim, nome);
}

qint64 TPaginadorRelatorio::contagem(const QString &alias) const {
    // The end is exclusive: rows {5, 9} count as 4.
    const TIntervalo r = intervalo(alias);
    return r.fim - r.inicio;
}

// ---- Bands

TPaginadorRelatorio::TBandaMontada TPaginadorRelatorio::monta(const TBandaRelatorio &banda) {
    // Builds the band in its own coordinates, with the top at 0, and places nothing. That allows
    // it to be built just for measuring, or a second time after a page break.
    TBandaMontada m;
    m.altura = banda.altura;
    // Growth of stretched objects pushes down what lies wholly below them.
    std::vector<std::pair<double, double>> crescimentos; // (original bottom, growth)
    for (const TObjetoRelatorio &o : banda.objetos) {
        // A hidden object is skipped before it is measured, so it adds neither height nor growth
        // to the band.
        if (o.visivelSe && !valorVerdadeiro(o.visivelSe->avaliaTexto(*this, TFormato())))
            continue;
        TItemPronto it;
        it.objeto = &o;
        it.ret = o.tipo == TipoObjeto::Linha ? QRectF(o.linha.p1(), o.linha.p2()) : o.ret;
        m.usaPagina |= o.modelo.usaPagina() || o.modelo.usaTotalPaginas();
        double altura = o.ret.height();
        switch (o.tipo) {
        case TipoObjeto::Texto:
            it.partes = o.modelo.avalia(*this, o.formato);
            if (o.estica) {
                // Measuring on the reference image rather than on a screen or printer makes the
                // page breaks independent of the output device.
                const QFontMetricsF fm(o.fonte, m_referencia.get());
                const double largura = (o.ret.width() - 2 * o.margem) * kPxPorMmReferencia;
                const int flags = int(o.alinhamento) | (o.quebra ? Qt::TextWordWrap : 0);
                // The box is practically unlimited in height so the text can show its full size,
                // and at least one pixel wide in case the margins use up the whole width. The page
                // count is not known yet, so the text is measured as if there were 99 pages.
                const QRectF medida =
                    fm.boundingRect(QRectF(0, 0, std::max(1.0, largura), 1e7), flags, it.texto(99));
                altura = std::max(altura, medida.height() / kPxPorMmReferencia);
            }
            break;
        case TipoObjeto::CodigoBarras: {
            const QString dados = o.modelo.avaliaTexto(*this, o.formato).trimmed();
            // Blank data leaves the item without a symbol instead of asking the encoder for one.
            if (!dados.isEmpty())
                it.barras = std::make_shared<const TSimboloBarras>(TSimboloBarras::codifica(o.barras, dados));
            break;
        }
        case TipoObjeto::RichText: {
            const QString html = o.modelo.avalia(*this, o.formato, true).join(QString::number(99));
            it.doc = std::make_shared<QTextDocument>();
            // The document must be laid out at the reference resolution, or the pixel to
            // millimetre conversions here and in corteRichText would give wrong heights.
            it.doc->documentLayout()->setPaintDevice(m_referencia.get());
            it.doc->setDefaultFont(o.fonte);
            it.doc->setDocumentMargin(0);
            it.doc->setHtml(html);
            it.doc->setTextWidth(o.ret.width() * kPxPorMmReferencia);
            if (o.estica) {
                altura = std::max(altura, it.doc->size().height() / kPxPorMmReferencia);
                // The index is that of the item pushed below. If a band has several stretched rich
                // texts, the last one is the one that can be split.
                m.divisivel = int(m.itens.size());
            }
            break;
        }
        default:
            break;
        }
        // An object from 5 to 10 mm that needs 9 mm of height is recorded as (10, 4).
        if (altura > o.ret.height() + 1e-9)
            crescimentos.emplace_back(o.ret.bottom(), altura - o.ret.height());
        if (o.tipo != TipoObjeto::Linha)
            it.ret.setHeight(altura);
        m.itens.push_back(std::move(it));
    }
    for (TItemPronto &it : m.itens) {
        // The largest growth applies, not the sum: two objects side by side that grow 4 and 6 mm
        // push what lies below them down by 6. An object that starts above the original bottom of
        // the grown one stays where it is.
        double desloca = 0;
        for (const auto &[fundo, cresce] : crescimentos)
            if (it.objeto->ret.top() >= fundo - 1e-9)
                desloca = std::max(desloca, cresce);
        it.ret.translate(0, desloca);
        m.altura = std::max(m.altura, it.ret.bottom());
    }
    // Without a divisible item, emite moves the whole band to the next page instead of splitting
    // it.
    if (banda.mantemJunto)
        m.divisivel = -1;
    return m;
}

double TPaginadorRelatorio::alturaUtil() const {
    // Height between the margins, page footer included; abrePagina takes the footer off to get the
    // limit for content.
    return m_e.pagina->tamanho().height() - m_e.pagina->margens.top() - m_e.pagina->margens.bottom();
}

void TPaginadorRelatorio::coloca(const TBandaMontada &m) {
    TPaginaPronta &p = m_aberta;
    // Items are copied, but the rich text document and the bar code behind them are shared.
    // Nothing is checked for fit here: callers do that first.
    for (TItemPronto it : m.itens) {
        it.ret.translate(m_e.pagina->margens.left(), m_e.pagina->margens.top() + m_e.y);
        p.itens.push_back(std::move(it));
    }
    m_e.y += m.altura;
}

void TPaginadorRelatorio::emite(const TBandaRelatorio &banda, double reserva) {
    TBandaMontada m = monta(banda);
    // `reserva` is room that must remain below the band: at 250 mm with a limit of 260, an 8 mm
    // header reserving 6 moves on although it would fit by itself. Nothing moves when the page
    // holds only its headers, as a new page would offer no more room.
    if (m_e.y + m.altura + reserva > m_e.limite + 1e-6 && m_e.y > m_e.inicioConteudo + 1e-6 &&
        m.divisivel < 0) {
        quebraPagina();
        // The page number has changed, so a band that prints it is evaluated again; any other is
        // placed as already built.
        if (m.usaPagina)
            m = monta(banda);
    }
    const bool divide = m.divisivel >= 0;
    colocaDividindo(std::move(m), divide);
}

void TPaginadorRelatorio::colocaDividindo(TBandaMontada m, bool podeDividir) {
    while (podeDividir && m_e.y + m.altura > m_e.limite + 1e-6) {
        TItemPronto &rich = m.itens[m.divisivel];
        // Room left under the top of the rich text. docTopo is where this piece starts within the
        // document, so the cut is searched from there.
        const double disponivel = m_e.limite - m_e.y - rich.ret.top();
        const double corte = corteRichText(*rich.doc, rich.docTopo, rich.docTopo + disponivel);
        if (corte <= rich.docTopo + 1e-6) {
            // No line fits, but the page already has content: the same band is tried again on a
            // fresh page. There this test fails, which ends the loop.
            if (m_e.y > m_e.inicioConteudo + 1e-6) {
                quebraPagina();
                continue;
            }
            break; // not even one line fits on an empty page: print it clipped
        }
        const double fimRich = rich.ret.bottom();
        TBandaMontada agora, depois;
        for (size_t i = 0; i < m.itens.size(); ++i) {
            TItemPronto &it = m.itens[i];
            if (int(i) == m.divisivel) {
                // Both pieces point to the same document and differ only in docTopo and height. A
                // 100 mm text cut after 60 leaves a 60 mm piece here and a 40 mm one at the top of
                // the next page.
                TItemPronto parte = it;
                parte.ret.setHeight(corte - it.docTopo);
                agora.itens.push_back(std::move(parte));
                TItemPronto resto = it;
                resto.ret.moveTop(0);
                resto.ret.setHeight(it.ret.height() - (corte - it.docTopo));
                resto.docTopo = corte;
                depois.divisivel = int(depois.itens.size());
                depois.itens.push_back(std::move(resto));
            } else if (it.ret.top() >= fimRich - 1e-9) {
                TItemPronto abaixo = it;
                abaixo.ret.translate(0, -fimRich); // re-anchored below the rest of the rich text
                depois.itens.push_back(std::move(abaixo));
            } else {
                // Objects above or beside the rich text are printed once, with its first piece.
                agora.itens.push_back(it);
            }
        }
        // Objects below follow the rest of the text at their old distance: with the text ending at
        // 105 mm, one at 110 becomes 5, then 45 once the remaining 40 mm are added.
        const double alturaResto = m.itens[m.divisivel].ret.height() - (corte - m.itens[m.divisivel].docTopo);
        for (TItemPronto &it : depois.itens)
            if (&it != &depois.itens[depois.divisivel])
                it.ret.translate(0, alturaResto);
        depois.altura = 0;
        for (const TItemPronto &it : depois.itens)
            depois.altura = std::max(depois.altura, it.ret.bottom());
        // The first piece takes up the rest of the page, so nothing else can be placed after it.
        agora.altura = m_e.limite - m_e.y;
        coloca(agora);
        quebraPagina();
        // The rest goes round the loop again, so a text may span any number of pages. Its objects
        // are not evaluated a second time.
        m = std::move(depois);
    }
    coloca(m);
}

// ---- Pages

void TPaginadorRelatorio::abrePagina(bool primeira) {
    TPaginaPronta p;
    p.papel = m_e.pagina->papel;
    p.paisagem = m_e.pagina->paisagem;
    // Position within the definition, hidden pages included, taken from the distance to the first
    // page.
    p.posicao = int(m_e.pagina - m_def->paginas.data()) + 1;
    // Each page shares ownership of the image, so its rich texts keep their device after the
    // layout is gone.
    p.referencia = m_referencia;
    m_aberta = std::move(p);
    m_e.y = 0;
    std::fill(m_e.linhasNaPagina.begin(), m_e.linhasNaPagina.end(), TIntervalo());
    // A 297 mm page with margins of 10 and a 15 mm footer leaves 262 mm for content. The footer
    // counts with its declared height.
    m_e.limite = alturaUtil() - (m_e.pagina->rodape ? m_e.pagina->rodape->altura : 0);
    m_e.inicioConteudo = 1e9; // nothing moves to a new page while the page's own headers go in
    // The title goes on the first page only, the page header on all of them, and the header of a
    // running list is repeated on continuation pages if it asks for it. They use coloca directly,
    // since emite could break the page and come back here.
    if (primeira && m_e.pagina->titulo)
        coloca(monta(*m_e.pagina->titulo));
    if (m_e.pagina->cabecalho)
        coloca(monta(*m_e.pagina->cabecalho));
    if (!primeira && m_e.blocoAtivo && m_e.blocoAtivo->cabecalho && m_e.blocoAtivo->cabecalho->repete)
        coloca(monta(*m_e.blocoAtivo->cabecalho));
    m_e.inicioConteudo = m_e.y;
}

void TPaginadorRelatorio::fechaPagina() {
    if (m_e.pagina->rodape) {
        // The flag covers just the building of the footer, so its SUM and COUNT take the rows
        // placed on this page. The page is counted as closed afterwards, so pagina() still gives
        // its own number.
        m_escopoPagina = true;
        TBandaMontada m = monta(*m_e.pagina->rodape);
        m_escopoPagina = false;
        // Anchored to the bottom margin by its built height, so a stretched footer grows upwards.
        m_e.y = alturaUtil() - m.altura;
        coloca(m);
    }
    // A page taken up after a mark lacks what was placed before it: left out.
    if (++m_e.fechadas >= m_primeiraInteira)
        m_prontas.push_back(std::move(m_aberta));
    m_aberta = TPaginaPronta();
}

void TPaginadorRelatorio::quebraPagina() {
    fechaPagina();
    abrePagina(false);
}

// ---- Data

double TPaginadorRelatorio::alturaGrupo(const TBlocoDados &bloco, int nivel, int r, double maximo) {
    // Borrows the current row of the list to measure the bands with their real data, and puts it
    // back at the end.
    int &linha = m_e.linhaAtual[size_t(m_e.bloco->conjunto)];
    const int antes = linha;
    const TDadosRelatorio *d = dadosDoBloco();
    double h = 0;
    linha = r;
    for (size_t k = nivel; k < bloco.grupos.size(); ++k)
        if (bloco.grupos[k].cabecalho)
            h += monta(*bloco.grupos[k].cabecalho).altura;
    // Compares the keys from the outermost level down to `nivel`, so a change in an outer group
    // ends the inner one as well.
    const QStringList grupo = chavesDaLinha(r).mid(0, nivel + 1);
    // Row r belongs to its group by definition, so it is counted without a test. Rows that cannot
    // stretch use the declared height and are not built.
    for (int i = r;
         h <= maximo && (i == r || (d->temLinha(i) && chavesDaLinha(i).mid(0, nivel + 1) == grupo)); ++i) {
        linha = i;
        h += bloco.registro.estica() ? monta(bloco.registro).altura : bloco.registro.altura;
    }
    for (size_t k = nivel; k < bloco.grupos.size(); ++k)
        if (bloco.grupos[k].rodape)
            h += bloco.grupos[k].rodape->altura;
    linha = antes;
    return h;
}

void TPaginadorRelatorio::iniciaBloco(const TBlocoDados &bloco) {
    TBlocoEmCurso &b = m_e.bloco.emplace();
    b.bloco = &bloco;
    b.conjunto = indice(bloco.alias);
    b.g = int(bloco.grupos.size());
    b.inicio.assign(b.g, 0);
    // The kept keys belong to the previous list and its row numbers would be mistaken for those of
    // this one.
    m_chaves.clear();
    m_chavesDesde = 0;
    const TDadosRelatorio *d = dadosDoBloco();
    if (d)
        m_e.linhaAtual[size_t(b.conjunto)] = 0;
    // Reserves the height of one record when there are rows, so the list header is not left alone
    // at the foot of a page.
    if (bloco.cabecalho)
        emite(*bloco.cabecalho, d && d->temLinha(0) ? bloco.registro.altura : 0);
    // Set after the header is emitted: if that breaks the page, abrePagina must not print the same
    // header a second time.
    m_e.blocoAtivo = &bloco;
}

const QStringList &TPaginadorRelatorio::chavesDaLinha(int r) const {
    const TBlocoEmCurso &b = *m_e.bloco;
    // The keys form a window of consecutive rows. Asking for a row before it starts a new window
    // there. The list must have a dataset.
    if (m_chaves.empty() || r < m_chavesDesde) {
        m_chaves.clear();
        m_chavesDesde = r;
    }
    if (r >= m_chavesDesde + int(m_chaves.size())) {
        // Expressions read the current row, so it is moved to each row being evaluated and then
        // restored, which leaves the layout unchanged for the caller. With rows 10 to 12 kept,
        // asking for 14 evaluates 13 and 14.
        int &linha = const_cast<int &>(m_e.linhaAtual[size_t(b.conjunto)]);
        const int antes = linha;
        for (int i = m_chavesDesde + int(m_chaves.size()); i <= r; ++i) {
            linha = i;
            QStringList k;
            for (const TGrupoRelatorio &gr : b.bloco->grupos)
                k << gr.expressao.avaliaTexto(*this, TFormato());
            m_chaves.push_back(std::move(k));
        }
        linha = antes;
    }
    return m_chaves[size_t(r - m_chavesDesde)];
}

int TPaginadorRelatorio::fimGrupo(int nivel, int r) const {
    // For keys A, A, B and r = 0 the result is 2, the first row of the next group. Rows are read
    // only until the key changes.
    const QStringList grupo = chavesDaLinha(r).mid(0, nivel + 1);
    const TDadosRelatorio *d = dadosDoBloco();
    int f = r + 1;
    while (d->temLinha(f) && chavesDaLinha(f).mid(0, nivel + 1) == grupo)
        ++f;
    return f;
}

void TPaginadorRelatorio::rodapes(int ateNivel, int fim) {
    const TBlocoEmCurso &b = *m_e.bloco;
    // The footers belong to the rows just finished, so their fields show the last of them and not
    // the row about to be printed.
    m_e.linhaAtual[size_t(b.conjunto)] = fim - 1;
    // Inner groups close before outer ones. With `ateNivel` equal to the number of groups, no
    // footer is printed.
    for (int k = b.g - 1; k >= ateNivel; --k) {
        if (!b.bloco->grupos[k].rodape)
            continue;
        m_conjuntoEscopo = b.conjunto;
        // Both ends are known by now, so totals need no search: a group opened at row 3 and closed
        // by row 7 covers 3 to 6.
        m_intervaloEscopo = {b.inicio[k], fim};
        emite(*b.bloco->grupos[k].rodape);
        m_conjuntoEscopo = -1;
    }
}

void TPaginadorRelatorio::linhaDoBloco() {
    TBlocoEmCurso &b = *m_e.bloco;
    const TBlocoDados &bloco = *b.bloco;
    const int r = b.r;
    // The keys of rows before the previous one are not read again.
    while (!m_chaves.empty() && m_chavesDesde < r - 1) {
        m_chaves.pop_front();
        ++m_chavesDesde;
    }
    // The outermost level that changes; all deeper levels restart with it. On the first row it is
    // 0, so every group opens. If no key changes it equals the number of groups and none does.
    int nivel = 0;
    if (r > 0) {
        nivel = b.g;
        const QStringList anterior = chavesDaLinha(r - 1), atual = chavesDaLinha(r);
        for (int k = 0; k < b.g; ++k)
            if (atual[k] != anterior[k]) {
                nivel = k;
                break;
            }
        rodapes(nivel, r);
        // Applies from the second row on, after the closing footers, so those stay on the page of
        // their own rows.
        if (bloco.registro.novaPagina)
            quebraPagina();
    } else if (b.g > 0) {
        chavesDaLinha(r); // a group expression that cannot be evaluated stops the list at its first row
    }
    // Must come after rodapes, which leaves the current row on the previous one.
    m_e.linhaAtual[size_t(b.conjunto)] = r;
    for (int k = nivel; k < b.g; ++k) {
        b.inicio[k] = r;
        const TGrupoRelatorio &gr = bloco.grupos[k];
        // Only the outermost group that opens is measured, since its height already includes the
        // inner ones. At the top of a page there is nothing to gain by moving.
        if (gr.mantemJunto && k == nivel && m_e.y > m_e.inicioConteudo + 1e-6) {
            const double cabe = m_e.limite - m_e.inicioConteudo;
            const double h = alturaGrupo(bloco, k, r, cabe);
            // A group taller than a whole page starts right here, because breaking first would
            // leave a gap and still split it.
            if (m_e.y + h > m_e.limite + 1e-6 && h <= cabe)
                quebraPagina();
        }
        if (gr.cabecalho) {
            m_conjuntoEscopo = b.conjunto;
            // The end is left open because finding it means reading ahead to the end of the group;
            // intervalo does that if the header has a total.
            m_intervaloEscopo = {r, -1};
            m_nivelEscopo = k;
            emite(*gr.cabecalho, bloco.registro.altura); // never a header alone at a page's foot
            m_conjuntoEscopo = m_nivelEscopo = -1;
        }
    }
    emite(bloco.registro);
    // Noted after the record is placed: if it moved to a new page, abrePagina has emptied the
    // range, so the row counts where it was printed. Rows 12 and 13 on a new page give {12, 13},
    // then {12, 14}.
    TIntervalo &naPagina = m_e.linhasNaPagina[size_t(b.conjunto)];
    if (naPagina.fim <= naPagina.inicio)
        naPagina = {r, r + 1};
    else
        naPagina.fim = r + 1;
    ++b.r;
    ++m_e.linhasFeitas;
}

void TPaginadorRelatorio::terminaBloco() {
    const TBlocoEmCurso &b = *m_e.bloco;
    // Closes all groups still open; a list without rows has none.
    if (b.r > 0)
        rodapes(0, b.r);
    // Cleared before the list footer, so if that moves to a new page the list header is not
    // repeated above it.
    m_e.blocoAtivo = nullptr;
    if (b.bloco->rodape) {
        // The footer shows the last row, or row 0 for an empty list. No group scope is set, so its
        // totals cover the whole dataset.
        if (b.conjunto >= 0)
            m_e.linhaAtual[size_t(b.conjunto)] = std::max(0, b.r - 1);
        emite(*b.bloco->rodape);
    }
    // Must come last, as `b` refers to the object destroyed here.
    m_e.bloco.reset();
}

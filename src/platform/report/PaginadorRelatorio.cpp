#include "PaginadorRelatorio.h"

#include "Erros.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// The lowest line end of `doc` between `topo` and `limite` (millimetres), or `topo` when no line fits.
double corteRichText(const QTextDocument &doc, double topo, double limite) {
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

QString TDocumentoPronto::textoTotal() const {
    return completo ? QString::number(total()) : u"…"_s;
}

QStringList TDocumentoPronto::textos(int pagina) const {
    QStringList r;
    for (const TItemPronto &i : paginas.at(pagina).itens) {
        if (i.objeto->tipo == TipoObjeto::Texto)
            r << i.texto(textoTotal());
        else if (i.objeto->tipo == TipoObjeto::RichText && i.doc)
            r << i.doc->toPlainText();
    }
    return r;
}

TPaginadorRelatorio::TPaginadorRelatorio(std::shared_ptr<const TDefinicaoRelatorio> definicao,
                                         QHash<QString, TDadosRelatorio> dados,
                                         QHash<QString, QString> variaveis, std::vector<bool> visiveis,
                                         QDateTime agora)
    : m_def(std::move(definicao)), m_dados(std::move(dados)), m_variaveis(std::move(variaveis)),
      m_visiveis(std::move(visiveis)), m_agora(std::move(agora)) {
    m_doc.definicao = m_def;
    m_doc.completo = false;
    m_doc.referencia = std::make_shared<QImage>(1, 1, QImage::Format_RGB32);
    const int dpm = qRound(kDpiReferencia / 0.0254);
    m_doc.referencia->setDotsPerMeterX(dpm);
    m_doc.referencia->setDotsPerMeterY(dpm);
    for (size_t i = 0; i < m_def->paginas.size(); ++i) {
        if (i < m_visiveis.size() && !m_visiveis[i])
            continue;
        for (const TBlocoDados &b : m_def->paginas[i].blocos)
            if (const TDadosRelatorio *d = conjunto(b.alias))
                m_conjuntos.push_back(d);
    }
}

TDocumentoPronto TPaginadorRelatorio::executa() {
    while (passo()) {
    }
    return std::move(m_doc);
}

bool TPaginadorRelatorio::avanca() {
    const size_t antes = m_doc.paginas.size();
    while (m_doc.paginas.size() == antes)
        if (!passo())
            return false;
    return true;
}

double TPaginadorRelatorio::progresso() const {
    if (m_fim)
        return 1.0;
    qint64 total = 0;
    for (const TDadosRelatorio *d : m_conjuntos)
        total += d->quantidadeEstimada();
    return total > 0 ? std::min(1.0, double(m_linhasFeitas) / double(total)) : 0.0;
}

bool TPaginadorRelatorio::passo() {
    if (m_fim)
        return false;
    if (m_bloco) {
        if (m_bloco->dados && m_bloco->dados->temLinha(m_bloco->r))
            linhaDoBloco();
        else
            terminaBloco();
        return true;
    }
    if (m_pagina) {
        if (m_proximoBloco < m_pagina->blocos.size()) {
            iniciaBloco(m_pagina->blocos[m_proximoBloco++]);
            return true;
        }
        if (m_pagina->sumario)
            emite(*m_pagina->sumario);
        fechaPagina();
        m_pagina = nullptr;
        return true;
    }
    while (m_proximaDefinicao < m_def->paginas.size() && m_proximaDefinicao < m_visiveis.size() &&
           !m_visiveis[m_proximaDefinicao])
        ++m_proximaDefinicao;
    if (m_proximaDefinicao >= m_def->paginas.size()) {
        m_fim = true;
        m_doc.completo = true;
        return false;
    }
    m_pagina = &m_def->paginas[m_proximaDefinicao++];
    m_proximoBloco = 0;
    m_linhaAtual.clear();
    abrePagina(true);
    return true;
}

// ---- Expressions

const QString &TPaginadorRelatorio::chaveAlias(const QString &alias) const {
    auto it = m_chaves.constFind(alias);
    if (it == m_chaves.cend())
        it = m_chaves.insert(alias, alias.toLower());
    return it.value();
}

const TDadosRelatorio *TPaginadorRelatorio::conjunto(const QString &alias) const {
    const auto it = m_dados.constFind(chaveAlias(alias));
    return it == m_dados.cend() ? nullptr : &it.value();
}

QVariant TPaginadorRelatorio::campo(const QString &alias, const QString &nome) const {
    const TDadosRelatorio *d = conjunto(alias);
    if (!d)
        return {};
    const int col = d->coluna(nome);
    if (col < 0)
        throw Exception(
            u"Campo \"%1\" não existe no conjunto de dados \"%2\" do relatório."_s.arg(nome, alias));
    const int linha = m_linhaAtual.value(chaveAlias(alias), 0);
    if (!d->temLinha(linha))
        return {};
    return d->valor(linha, col);
}

QString TPaginadorRelatorio::variavel(const QString &nome) const {
    return m_variaveis.value(nome.toLower());
}

TPaginadorRelatorio::TIntervalo TPaginadorRelatorio::intervalo(const QString &alias) const {
    const QString chave = alias.toLower();
    if (m_escopoPagina)
        return m_linhasNaPagina.value(chave);
    if (!m_aliasEscopo.isEmpty() && chave == m_aliasEscopo)
        return m_intervaloEscopo;
    const TDadosRelatorio *d = conjunto(alias);
    if (!d)
        return {0, 0};
    d->completa();
    return {0, d->quantidade()};
}

QVariant TPaginadorRelatorio::soma(const QString &alias, const QString &nome) const {
    const TDadosRelatorio *d = conjunto(alias);
    if (!d)
        return QVariant::fromValue(Dinheiro());
    const int col = d->coluna(nome);
    if (col < 0)
        throw Exception(
            u"Campo \"%1\" não existe no conjunto de dados \"%2\" do relatório."_s.arg(nome, alias));
    const TIntervalo r = intervalo(alias);
    // Whole numbers add up as whole numbers; anything else is money, added in cents.
    bool inteiros = true;
    qint64 soma = 0;
    Dinheiro total;
    for (int i = r.inicio; i < r.fim; ++i) {
        const QVariant &v = d->valor(i, col);
        if (v.isNull())
            continue;
        const int t = v.typeId();
        if (inteiros && (t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt)) {
            soma += v.toLongLong();
            total += Dinheiro::centavos(v.toLongLong() * 100);
            continue;
        }
        inteiros = false;
        const auto din = dinheiroDe(v);
        if (!din)
            throw Exception(
                u"Valor não numérico \"%1\" somado no campo \"%2\" do relatório."_s.arg(v.toString(), nome));
        total += *din;
    }
    return inteiros ? QVariant(soma) : QVariant::fromValue(total);
}

qint64 TPaginadorRelatorio::contagem(const QString &alias) const {
    const TIntervalo r = intervalo(alias);
    return r.fim - r.inicio;
}

// ---- Bands

TPaginadorRelatorio::TBandaMontada TPaginadorRelatorio::monta(const TBandaRelatorio &banda) {
    TBandaMontada m;
    m.altura = banda.altura;
    // Growth of stretched objects pushes down what lies wholly below them.
    std::vector<std::pair<double, double>> crescimentos; // (original bottom, growth)
    for (const TObjetoRelatorio &o : banda.objetos) {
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
                const QFontMetricsF fm(o.fonte, m_doc.referencia.get());
                const double largura = (o.ret.width() - 2 * o.margem) * kPxPorMmReferencia;
                const int flags = int(o.alinhamento) | (o.quebra ? Qt::TextWordWrap : 0);
                const QRectF medida =
                    fm.boundingRect(QRectF(0, 0, std::max(1.0, largura), 1e7), flags, it.texto(99));
                altura = std::max(altura, medida.height() / kPxPorMmReferencia);
            }
            break;
        case TipoObjeto::CodigoBarras: {
            const QString dados = o.modelo.avaliaTexto(*this, o.formato).trimmed();
            if (!dados.isEmpty())
                it.barras = std::make_shared<const TSimboloBarras>(TSimboloBarras::codifica(o.barras, dados));
            break;
        }
        case TipoObjeto::RichText: {
            const QString html = o.modelo.avalia(*this, o.formato, true).join(QString::number(99));
            it.doc = std::make_shared<QTextDocument>();
            it.doc->documentLayout()->setPaintDevice(m_doc.referencia.get());
            it.doc->setDefaultFont(o.fonte);
            it.doc->setDocumentMargin(0);
            it.doc->setHtml(html);
            it.doc->setTextWidth(o.ret.width() * kPxPorMmReferencia);
            if (o.estica) {
                altura = std::max(altura, it.doc->size().height() / kPxPorMmReferencia);
                m.divisivel = int(m.itens.size());
            }
            break;
        }
        default:
            break;
        }
        if (altura > o.ret.height() + 1e-9)
            crescimentos.emplace_back(o.ret.bottom(), altura - o.ret.height());
        if (o.tipo != TipoObjeto::Linha)
            it.ret.setHeight(altura);
        m.itens.push_back(std::move(it));
    }
    for (TItemPronto &it : m.itens) {
        double desloca = 0;
        for (const auto &[fundo, cresce] : crescimentos)
            if (it.objeto->ret.top() >= fundo - 1e-9)
                desloca = std::max(desloca, cresce);
        it.ret.translate(0, desloca);
        m.altura = std::max(m.altura, it.ret.bottom());
    }
    if (banda.mantemJunto)
        m.divisivel = -1;
    return m;
}

double TPaginadorRelatorio::alturaUtil() const {
    return m_pagina->tamanho().height() - m_pagina->margens.top() - m_pagina->margens.bottom();
}

void TPaginadorRelatorio::coloca(const TBandaMontada &m) {
    TPaginaPronta &p = m_aberta;
    for (TItemPronto it : m.itens) {
        it.ret.translate(m_pagina->margens.left(), m_pagina->margens.top() + m_y);
        p.itens.push_back(std::move(it));
    }
    m_y += m.altura;
}

void TPaginadorRelatorio::emite(const TBandaRelatorio &banda, double reserva) {
    TBandaMontada m = monta(banda);
    if (m_y + m.altura + reserva > m_limite + 1e-6 && m_y > m_inicioConteudo + 1e-6 && m.divisivel < 0) {
        quebraPagina();
        if (m.usaPagina)
            m = monta(banda);
    }
    const bool divide = m.divisivel >= 0;
    colocaDividindo(std::move(m), divide);
}

void TPaginadorRelatorio::colocaDividindo(TBandaMontada m, bool podeDividir) {
    while (podeDividir && m_y + m.altura > m_limite + 1e-6) {
        TItemPronto &rich = m.itens[m.divisivel];
        const double disponivel = m_limite - m_y - rich.ret.top();
        const double corte = corteRichText(*rich.doc, rich.docTopo, rich.docTopo + disponivel);
        if (corte <= rich.docTopo + 1e-6) {
            if (m_y > m_inicioConteudo + 1e-6) {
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
                agora.itens.push_back(it);
            }
        }
        const double alturaResto = m.itens[m.divisivel].ret.height() - (corte - m.itens[m.divisivel].docTopo);
        for (TItemPronto &it : depois.itens)
            if (&it != &depois.itens[depois.divisivel])
                it.ret.translate(0, alturaResto);
        depois.altura = 0;
        for (const TItemPronto &it : depois.itens)
            depois.altura = std::max(depois.altura, it.ret.bottom());
        agora.altura = m_limite - m_y;
        coloca(agora);
        quebraPagina();
        m = std::move(depois);
    }
    coloca(m);
}

// ---- Pages

void TPaginadorRelatorio::abrePagina(bool primeira) {
    TPaginaPronta p;
    p.papel = m_pagina->papel;
    p.paisagem = m_pagina->paisagem;
    p.posicao = int(m_pagina - m_def->paginas.data()) + 1;
    m_aberta = std::move(p);
    m_y = 0;
    m_linhasNaPagina.clear();
    m_limite = alturaUtil() - (m_pagina->rodape ? m_pagina->rodape->altura : 0);
    m_inicioConteudo = 1e9; // nothing moves to a new page while the page's own headers go in
    if (primeira && m_pagina->titulo)
        coloca(monta(*m_pagina->titulo));
    if (m_pagina->cabecalho)
        coloca(monta(*m_pagina->cabecalho));
    if (!primeira && m_blocoAtivo && m_blocoAtivo->cabecalho && m_blocoAtivo->cabecalho->repete)
        coloca(monta(*m_blocoAtivo->cabecalho));
    m_inicioConteudo = m_y;
}

void TPaginadorRelatorio::fechaPagina() {
    if (m_pagina->rodape) {
        m_escopoPagina = true;
        TBandaMontada m = monta(*m_pagina->rodape);
        m_escopoPagina = false;
        m_y = alturaUtil() - m.altura;
        coloca(m);
    }
    m_doc.paginas.push_back(std::move(m_aberta));
    m_aberta = TPaginaPronta();
}

void TPaginadorRelatorio::quebraPagina() {
    fechaPagina();
    abrePagina(false);
}

// ---- Data

double TPaginadorRelatorio::alturaGrupo(const TBlocoDados &bloco, int nivel, int inicio, int fim) {
    const QString chave = bloco.alias.toLower();
    const int antes = m_linhaAtual.value(chave);
    double h = 0;
    m_linhaAtual[chave] = inicio;
    for (size_t k = nivel; k < bloco.grupos.size(); ++k)
        if (bloco.grupos[k].cabecalho)
            h += monta(*bloco.grupos[k].cabecalho).altura;
    for (int r = inicio; r < fim; ++r) {
        m_linhaAtual[chave] = r;
        h += bloco.registro.estica() ? monta(bloco.registro).altura : bloco.registro.altura;
    }
    for (size_t k = nivel; k < bloco.grupos.size(); ++k)
        if (bloco.grupos[k].rodape)
            h += bloco.grupos[k].rodape->altura;
    m_linhaAtual[chave] = antes;
    return h;
}

void TPaginadorRelatorio::iniciaBloco(const TBlocoDados &bloco) {
    TBlocoEmCurso &b = m_bloco.emplace();
    b.bloco = &bloco;
    b.chave = bloco.alias.toLower();
    b.dados = conjunto(bloco.alias);
    b.g = int(bloco.grupos.size());
    b.inicio.assign(b.g, 0);
    m_linhaAtual[b.chave] = 0;
    if (bloco.cabecalho)
        emite(*bloco.cabecalho, b.dados && b.dados->temLinha(0) ? bloco.registro.altura : 0);
    m_blocoAtivo = &bloco;
}

QStringList TPaginadorRelatorio::chavesDaLinha(int r) {
    TBlocoEmCurso &b = *m_bloco;
    if (r >= int(b.chaves.size())) {
        const int antes = m_linhaAtual.value(b.chave);
        for (int i = int(b.chaves.size()); i <= r; ++i) {
            m_linhaAtual[b.chave] = i;
            QStringList k;
            for (const TGrupoRelatorio &gr : b.bloco->grupos)
                k << gr.expressao.avaliaTexto(*this, TFormato());
            b.chaves.push_back(std::move(k));
        }
        m_linhaAtual[b.chave] = antes;
    }
    return b.chaves[r];
}

int TPaginadorRelatorio::fimGrupo(int nivel, int r) {
    const QStringList grupo = chavesDaLinha(r).mid(0, nivel + 1);
    int f = r + 1;
    while (m_bloco->dados->temLinha(f) && chavesDaLinha(f).mid(0, nivel + 1) == grupo)
        ++f;
    return f;
}

void TPaginadorRelatorio::rodapes(int ateNivel, int fim) {
    const TBlocoEmCurso &b = *m_bloco;
    m_linhaAtual[b.chave] = fim - 1;
    for (int k = b.g - 1; k >= ateNivel; --k) {
        if (!b.bloco->grupos[k].rodape)
            continue;
        m_aliasEscopo = b.chave;
        m_intervaloEscopo = {b.inicio[k], fim};
        emite(*b.bloco->grupos[k].rodape);
        m_aliasEscopo.clear();
    }
}

void TPaginadorRelatorio::linhaDoBloco() {
    TBlocoEmCurso &b = *m_bloco;
    const TBlocoDados &bloco = *b.bloco;
    const int r = b.r;
    int nivel = 0;
    if (r > 0) {
        nivel = b.g;
        const QStringList atual = chavesDaLinha(r), anterior = chavesDaLinha(r - 1);
        for (int k = 0; k < b.g; ++k)
            if (atual[k] != anterior[k]) {
                nivel = k;
                break;
            }
        rodapes(nivel, r);
        if (bloco.registro.novaPagina)
            quebraPagina();
    }
    m_linhaAtual[b.chave] = r;
    for (int k = nivel; k < b.g; ++k) {
        b.inicio[k] = r;
        const TGrupoRelatorio &gr = bloco.grupos[k];
        if (gr.mantemJunto && k == nivel && m_y > m_inicioConteudo + 1e-6) {
            const double h = alturaGrupo(bloco, k, r, fimGrupo(k, r));
            if (m_y + h > m_limite + 1e-6 && h <= m_limite - m_inicioConteudo)
                quebraPagina();
        }
        if (gr.cabecalho) {
            m_aliasEscopo = b.chave;
            m_intervaloEscopo = {r, fimGrupo(k, r)};
            emite(*gr.cabecalho, bloco.registro.altura); // never a header alone at a page's foot
            m_aliasEscopo.clear();
        }
    }
    emite(bloco.registro);
    TIntervalo &naPagina = m_linhasNaPagina[b.chave];
    if (naPagina.fim <= naPagina.inicio)
        naPagina = {r, r + 1};
    else
        naPagina.fim = r + 1;
    ++b.r;
    ++m_linhasFeitas;
}

void TPaginadorRelatorio::terminaBloco() {
    const TBlocoEmCurso &b = *m_bloco;
    if (b.r > 0)
        rodapes(0, b.r);
    m_blocoAtivo = nullptr;
    if (b.bloco->rodape) {
        m_linhaAtual[b.chave] = std::max(0, b.r - 1);
        emite(*b.bloco->rodape);
    }
    m_bloco.reset();
}

/*
 * Turns the XML text of a report into a TDefinicaoRelatorio: pages holding page bands and data
 * blocks, which in turn hold groups, bands and objects. leArquivo reads a file and passes its text
 * to leTexto, which parses the XML and lets a TLeitor walk it from the root down through le,
 * pagina, bloco, banda and objeto. Each level returns its part by value to the level above. A
 * failure at any depth leaves as an Exception, so a caller gets a whole definition or none.
 */
#include "DefinicaoRelatorio.h"

#include "Erros.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Keeps nothing between elements except the folder and the origin given at construction, so its
// methods depend only on the element passed to them.
class TLeitor {
public:
    TLeitor(QString pasta, QString origem) : m_pasta(std::move(pasta)), m_origem(std::move(origem)) {}

    // Walks child elements only, so XML comments and loose text between the pages are passed over.
    // Pages keep the order of the document.
    TDefinicaoRelatorio le(const QDomElement &raiz) {
        if (raiz.tagName() != QLatin1String("relatorio"))
            throw erro(raiz, u"o elemento principal deve ser <relatorio>"_s);
        TDefinicaoRelatorio d;
        d.nome = raiz.attribute(u"nome"_s);
        for (QDomElement e = raiz.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() != QLatin1String("pagina"))
                throw erro(e, u"elemento inesperado <%1>"_s.arg(e.tagName()));
            d.paginas.push_back(pagina(e));
        }
        if (d.paginas.empty())
            throw erro(raiz, u"o relatório não tem páginas"_s);
        return d;
    }

    // Returns the exception instead of throwing it, so that callers write `throw erro(...)` and
    // the compiler sees that the path ends there. The line is that of the node passed, so pass the
    // element nearest to the mistake.
    Exception erro(const QDomNode &n, const QString &texto) const {
        return Exception(u"Arquivo de relatório inválido: %1 (linha %2: %3)"_s.arg(m_origem)
                             .arg(n.lineNumber())
                             .arg(texto));
    }

private:
    TPaginaRelatorio pagina(const QDomElement &e) {
        TPaginaRelatorio p;
        // Built once, on the first page read. Lookup respects case: "a4" is not in the table, goes
        // on to the width x height form below and is refused there.
        static const QHash<QString, QPageSize::PageSizeId> papeis{{u"A4"_s, QPageSize::A4},
                                                                  {u"A5"_s, QPageSize::A5},
                                                                  {u"A3"_s, QPageSize::A3},
                                                                  {u"Carta"_s, QPageSize::Letter},
                                                                  {u"Oficio"_s, QPageSize::Legal}};
        const QString papel = e.attribute(u"papel"_s, u"A4"_s);
        if (papeis.contains(papel)) {
            p.papel = QPageSize(papeis.value(papel));
        } else {
            // A custom size is width x height in millimetres: "100x150" gives w = 100 and h = 150.
            // With any other number of parts both flags stay false, and an empty part, as in
            // "100x", fails its conversion, so all of these end in the same error.
            const QStringList mm = papel.split(QLatin1Char('x'));
            bool ok1 = false, ok2 = false;
            const double w = mm.size() == 2 ? mm[0].toDouble(&ok1) : 0;
            const double h = mm.size() == 2 ? mm[1].toDouble(&ok2) : 0;
            if (!ok1 || !ok2 || w <= 0 || h <= 0)
                throw erro(e, u"papel desconhecido \"%1\""_s.arg(papel));
            p.papel = QPageSize(QSizeF(w, h), QPageSize::Millimeter);
        }
        const QString orientacao = e.attribute(u"orientacao"_s, u"retrato"_s);
        if (orientacao != QLatin1String("retrato") && orientacao != QLatin1String("paisagem"))
            throw erro(e, u"orientação desconhecida \"%1\""_s.arg(orientacao));
        p.paisagem = orientacao == QLatin1String("paisagem");
        if (e.hasAttribute(u"margens"_s)) {
            // Empty parts are skipped, so extra spaces between the measures do no harm. The order
            // left, top, right, bottom is also that of the QMarginsF constructor. Without the
            // attribute the margins keep the default of TPaginaRelatorio.
            const QStringList m = e.attribute(u"margens"_s).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (m.size() != 4)
                throw erro(e, u"margens são quatro medidas: esquerda topo direita base"_s);
            p.margens = QMarginsF(numero(e, m[0]), numero(e, m[1]), numero(e, m[2]), numero(e, m[3]));
        }
        p.visivel = logico(e, u"visivel"_s, true);
        // Data blocks are appended in document order and may repeat, while each page band has one
        // slot of its own and so may stand anywhere among them.
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.tagName() == QLatin1String("dados")) {
                p.blocos.push_back(bloco(c));
                continue;
            }
            if (c.tagName() != QLatin1String("banda"))
                throw erro(c, u"elemento inesperado <%1>"_s.arg(c.tagName()));
            const QString tipo = c.attribute(u"tipo"_s);
            // The branches choose the slot in `p` and the band type together, so the check for
            // repetition and the reading of the band are written once for all four.
            std::optional<TBandaRelatorio> *alvo = nullptr;
            TipoBanda t{};
            if (tipo == QLatin1String("titulo")) {
                alvo = &p.titulo;
                t = TipoBanda::Titulo;
            } else if (tipo == QLatin1String("cabecalhoPagina")) {
                alvo = &p.cabecalho;
                t = TipoBanda::CabecalhoPagina;
            } else if (tipo == QLatin1String("rodapePagina")) {
                alvo = &p.rodape;
                t = TipoBanda::RodapePagina;
            } else if (tipo == QLatin1String("sumario")) {
                alvo = &p.sumario;
                t = TipoBanda::Sumario;
            } else {
                throw erro(c, u"banda de página desconhecida \"%1\""_s.arg(tipo));
            }
            if (alvo->has_value())
                throw erro(c, u"banda \"%1\" repetida na página"_s.arg(tipo));
            *alvo = banda(c, t);
        }
        // Runs after paper and orientation are set, because tamanho() depends on both. Equality is
        // refused too: on upright A4, 210 mm wide, margins of 100 and 110 would leave a width of
        // zero.
        const QSizeF tam = p.tamanho();
        if (p.margens.left() + p.margens.right() >= tam.width() ||
            p.margens.top() + p.margens.bottom() >= tam.height())
            throw erro(e, u"as margens não deixam área para imprimir"_s);
        return p;
    }

    // Only the record band is required, which temRegistro tracks; header, footer and groups may be
    // missing. The alias is trimmed before the test, so one made of blanks counts as missing.
    TBlocoDados bloco(const QDomElement &e) {
        TBlocoDados b;
        b.alias = e.attribute(u"alias"_s).trimmed();
        if (b.alias.isEmpty())
            throw erro(e, u"<dados> sem alias"_s);
        bool temRegistro = false;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.tagName() == QLatin1String("grupo")) {
                TGrupoRelatorio g;
                // A missing attribute arrives here as empty text and is caught by vazio() just
                // below; an expression that cannot be analysed is already refused inside modelo,
                // with the line of the group.
                g.expressao = modelo(c, c.attribute(u"expressao"_s));
                if (g.expressao.vazio())
                    throw erro(c, u"<grupo> sem expressão"_s);
                g.mantemJunto = logico(c, u"mantemJunto"_s, false);
                // A <grupo> inside another falls into the error branch: several groups are written
                // side by side within <dados> and kept in that order.
                for (QDomElement gb = c.firstChildElement(); !gb.isNull(); gb = gb.nextSiblingElement()) {
                    const QString tipo = gb.attribute(u"tipo"_s);
                    if (gb.tagName() == QLatin1String("banda") && tipo == QLatin1String("cabecalho"))
                        g.cabecalho = banda(gb, TipoBanda::Cabecalho);
                    else if (gb.tagName() == QLatin1String("banda") && tipo == QLatin1String("rodape"))
                        g.rodape = banda(gb, TipoBanda::Rodape);
                    else
                        throw erro(gb, u"um grupo tem só bandas \"cabecalho\" e \"rodape\""_s);
                }
                b.grupos.push_back(std::move(g));
                continue;
            }
            const QString tipo = c.attribute(u"tipo"_s);
            if (c.tagName() != QLatin1String("banda"))
                throw erro(c, u"elemento inesperado <%1>"_s.arg(c.tagName()));
            if (tipo == QLatin1String("cabecalho")) {
                b.cabecalho = banda(c, TipoBanda::Cabecalho);
            } else if (tipo == QLatin1String("registro")) {
                b.registro = banda(c, TipoBanda::Registro);
                temRegistro = true;
            } else if (tipo == QLatin1String("rodape")) {
                b.rodape = banda(c, TipoBanda::Rodape);
            } else {
                throw erro(c, u"banda de dados desconhecida \"%1\""_s.arg(tipo));
            }
        }
        if (!temRegistro)
            throw erro(e, u"<dados alias=\"%1\"> sem banda \"registro\""_s.arg(b.alias));
        return b;
    }

    // The caller decides `tipo`, since the same band name means different things in a block and in
    // a group. The height has no default: a missing attribute gives empty text, which numero
    // refuses.
    TBandaRelatorio banda(const QDomElement &e, TipoBanda tipo) {
        TBandaRelatorio b;
        b.tipo = tipo;
        b.altura = numero(e, e.attribute(u"altura"_s));
        b.mantemJunto = logico(e, u"mantemJunto"_s, false);
        b.repete = logico(e, u"repete"_s, false);
        b.novaPagina = logico(e, u"novaPagina"_s, false);
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            b.objetos.push_back(objeto(c));
        return b;
    }

    // Lines are finished first, and the remaining kinds share the attributes read before their tag
    // is examined. An unknown tag that also lacks a measure is therefore reported for the measure,
    // not for the tag.
    TObjetoRelatorio objeto(const QDomElement &e) {
        TObjetoRelatorio o;
        const QString tag = e.tagName();
        if (tag == QLatin1String("linha")) {
            o.tipo = TipoObjeto::Linha;
            o.linha = QLineF(numero(e, e.attribute(u"x1"_s)), numero(e, e.attribute(u"y1"_s)),
                             numero(e, e.attribute(u"x2"_s)), numero(e, e.attribute(u"y2"_s)));
            // The rectangle is normalized while o.linha keeps its direction: from (50, 10) to (10,
            // 10) it starts at x = 10 with width 40 and height 0.
            o.ret = QRectF(o.linha.p1(), o.linha.p2()).normalized();
            o.espessura = numero(e, e.attribute(u"espessura"_s, u"0.2"_s));
            o.cor = cor(e, u"cor"_s, Qt::black);
            // Must return before the size check below, which would refuse a vertical line for its
            // zero width. It also means that a line takes no visibility condition, font or frame.
            return o;
        }
        o.ret = QRectF(numero(e, e.attribute(u"x"_s)), numero(e, e.attribute(u"y"_s)),
                       numero(e, e.attribute(u"largura"_s)), numero(e, e.attribute(u"altura"_s)));
        // The width must be above zero, but a height of exactly 0 is accepted.
        if (o.ret.width() <= 0 || o.ret.height() < 0)
            throw erro(e, u"largura e altura do objeto devem ser positivas"_s);
        if (e.hasAttribute(u"visivelSe"_s))
            o.visivelSe = modelo(e, e.attribute(u"visivelSe"_s));
        o.fonte = QFont(e.attribute(u"fonte"_s, u"DejaVu Sans"_s));
        o.fonte.setPointSizeF(numero(e, e.attribute(u"tamanho"_s, u"9"_s)));
        o.fonte.setBold(logico(e, u"negrito"_s, false));
        o.fonte.setItalic(logico(e, u"italico"_s, false));
        o.fonte.setUnderline(logico(e, u"sublinhado"_s, false));
        o.fonte.setKerning(false); // the same glyph advances on every device
        o.cor = cor(e, u"cor"_s, Qt::black);
        // The default is an invalid QColor, which cor never returns for a colour that was written,
        // so isValid() tells whether a background was given.
        o.fundo = cor(e, u"fundo"_s, QColor());
        o.corMoldura = cor(e, u"corMoldura"_s, Qt::black);
        o.espessura = numero(e, e.attribute(u"espessura"_s, u"0.2"_s));
        o.moldura = moldura(e);
        o.margem = numero(e, e.attribute(u"margem"_s, u"0.5"_s));
        o.quebra = logico(e, u"quebra"_s, false);
        o.estica = logico(e, u"estica"_s, false);
        o.alinhamento = alinhamento(e);
        // The format parser does not know the place in the document, so its message is thrown
        // again with origin and line.
        try {
            o.formato = TFormato::de(e.attribute(u"formato"_s));
        } catch (const Exception &x) {
            throw erro(e, x.Message());
        }
        if (tag == QLatin1String("texto")) {
            o.tipo = TipoObjeto::Texto;
            o.modelo = modelo(e, e.text());
        } else if (tag == QLatin1String("richtexto")) {
            o.tipo = TipoObjeto::RichText;
            // text() joins the text of the nested nodes and drops their tags, so rich markup must
            // be written escaped or in a CDATA section to reach the template.
            o.modelo = modelo(e, e.text());
        } else if (tag == QLatin1String("retangulo")) {
            o.tipo = TipoObjeto::Retangulo;
            // Tests for the attribute, not for an empty result, so that "nenhuma" can still ask
            // for a rectangle without a frame.
            if (!e.hasAttribute(u"moldura"_s))
                o.moldura = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
        } else if (tag == QLatin1String("imagem")) {
            o.tipo = TipoObjeto::Imagem;
            // A relative name is taken from the base folder, an absolute one as it is. The image
            // is loaded now, so a missing picture stops the reading of the definition instead of
            // showing up later.
            const QString arquivo = QDir(m_pasta).filePath(e.attribute(u"arquivo"_s));
            if (!o.imagem.load(arquivo))
                throw erro(e, u"imagem não encontrada ou ilegível: %1"_s.arg(arquivo));
            o.proporcional = logico(e, u"proporcional"_s, true);
        } else if (tag == QLatin1String("codigoBarras")) {
            o.tipo = TipoObjeto::CodigoBarras;
            const QString tipo = e.attribute(u"tipo"_s, u"I2de5"_s);
            if (tipo == QLatin1String("I2de5"))
                o.barras = TipoCodigoBarras::Intercalado2de5;
            else if (tipo == QLatin1String("EAN13"))
                o.barras = TipoCodigoBarras::EAN13;
            else
                throw erro(e, u"tipo de código de barras desconhecido \"%1\""_s.arg(tipo));
            o.mostraTexto = logico(e, u"mostraTexto"_s, false);
            // The content is a template, so only its syntax is checked here, not whether the
            // resulting value suits the chosen code type.
            o.modelo = modelo(e, e.text());
        } else {
            throw erro(e, u"objeto desconhecido <%1>"_s.arg(tag));
        }
        return o;
    }

    TModeloTexto modelo(const QDomElement &e, const QString &texto) const {
        try {
            return TModeloTexto::analisa(texto);
        } catch (const Exception &x) {
            throw erro(e, x.Message());
        }
    }

    double numero(const QDomElement &e, const QString &texto) const {
        bool ok = false;
        const double v = texto.trimmed().toDouble(&ok);
        if (!ok)
            throw erro(e, u"medida inválida \"%1\" em <%2>"_s.arg(texto, e.tagName()));
        return v;
    }

    // The default applies only when the attribute is absent; one present but empty is an error.
    // Case and outer blanks are ignored, so " SIM " is true.
    bool logico(const QDomElement &e, const QString &nome, bool padrao) const {
        if (!e.hasAttribute(nome))
            return padrao;
        const QString v = e.attribute(nome).trimmed().toLower();
        if (v == QLatin1String("sim") || v == QLatin1String("true") || v == QLatin1String("1"))
            return true;
        if (v == QLatin1String("nao") || v == QLatin1String("não") || v == QLatin1String("false") ||
            v == QLatin1String("0"))
            return false;
        throw erro(e, u"valor \"%1\" de %2 deve ser sim ou nao"_s.arg(v, nome));
    }

    QColor cor(const QDomElement &e, const QString &nome, const QColor &padrao) const {
        if (!e.hasAttribute(nome))
            return padrao;
        const QColor c = QColor::fromString(e.attribute(nome).trimmed());
        if (!c.isValid())
            throw erro(e, u"cor inválida \"%1\""_s.arg(e.attribute(nome)));
        return c;
    }

    // Edges add up: "topo base" gives the top and the bottom. "nenhuma" adds nothing but clears
    // nothing either, so "topo nenhuma" still has the top edge.
    Qt::Edges moldura(const QDomElement &e) const {
        Qt::Edges r;
        const QStringList partes = e.attribute(u"moldura"_s).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &p : partes) {
            if (p == QLatin1String("todas"))
                r = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
            else if (p == QLatin1String("esquerda"))
                r |= Qt::LeftEdge;
            else if (p == QLatin1String("topo"))
                r |= Qt::TopEdge;
            else if (p == QLatin1String("direita"))
                r |= Qt::RightEdge;
            else if (p == QLatin1String("base"))
                r |= Qt::BottomEdge;
            else if (p != QLatin1String("nenhuma"))
                throw erro(e, u"moldura desconhecida \"%1\""_s.arg(p));
        }
        return r;
    }

    // The horizontal part is assigned first and the vertical one is added with |=, so the result
    // has exactly one flag of each direction; left and top when neither attribute is written.
    Qt::Alignment alinhamento(const QDomElement &e) const {
        Qt::Alignment a;
        const QString h = e.attribute(u"alinhamento"_s, u"esquerda"_s);
        if (h == QLatin1String("esquerda"))
            a = Qt::AlignLeft;
        else if (h == QLatin1String("centro"))
            a = Qt::AlignHCenter;
        else if (h == QLatin1String("direita"))
            a = Qt::AlignRight;
        else
            throw erro(e, u"alinhamento desconhecido \"%1\""_s.arg(h));
        const QString v = e.attribute(u"vertical"_s, u"topo"_s);
        if (v == QLatin1String("topo"))
            a |= Qt::AlignTop;
        else if (v == QLatin1String("meio"))
            a |= Qt::AlignVCenter;
        else if (v == QLatin1String("base"))
            a |= Qt::AlignBottom;
        else
            throw erro(e, u"alinhamento vertical desconhecido \"%1\""_s.arg(v));
        return a;
    }

    // Base folder for the relative names of images.
    QString m_pasta;
    // Used only to name the source in error messages.
    QString m_origem;
};

} // namespace

// One stretching object is enough; a band without objects gives false.
bool TBandaRelatorio::estica() const {
    return std::any_of(objetos.begin(), objetos.end(), [](const TObjetoRelatorio &o) { return o.estica; });
}

// Landscape swaps the sides of the paper rather than forcing the longer one to be the width: A4
// becomes 297 x 210, but a custom "300x100" becomes 100 x 300. Code that places things on the page
// needs this size, not that of `papel`.
QSizeF TPaginaRelatorio::tamanho() const {
    const QSizeF s = papel.size(QPageSize::Millimeter);
    return paisagem ? s.transposed() : s;
}

// `nome` identifies the text in errors and is kept as d.arquivo, so it need not be a real path;
// `pastaBase` is what images are looked up from. Malformed XML is reported in the same form as the
// errors of TLeitor.
TDefinicaoRelatorio TDefinicaoRelatorio::leTexto(const QString &xml, const QString &pastaBase,
                                                 const QString &nome) {
    QDomDocument doc;
    QString msg;
    int linha = 0, coluna = 0;
    if (!doc.setContent(xml, &msg, &linha, &coluna))
        throw Exception(u"Arquivo de relatório inválido: %1 (linha %2: %3)"_s.arg(nome).arg(linha).arg(msg));
    TLeitor leitor(pastaBase, nome);
    TDefinicaoRelatorio d = leitor.le(doc.documentElement());
    d.arquivo = nome;
    return d;
}

TDefinicaoRelatorio TDefinicaoRelatorio::leArquivo(const QString &caminho) {
    QFile f(caminho);
    // Tested before opening, so a folder or a missing path gets the "not found" message, and the
    // error text of the system is left for files that exist but cannot be opened.
    if (!QFileInfo(caminho).isFile())
        throw Exception(u"Arquivo de relatório não encontrado: "_s + caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(
            u"Não foi possível ler o arquivo de relatório: %1 (%2)"_s.arg(caminho, f.errorString()));
    // The bytes are decoded as UTF-8 before the XML parser sees them, so the file must be saved in
    // that encoding. Passing the file's own absolute folder makes its images independent of the
    // working directory.
    return leTexto(QString::fromUtf8(f.readAll()), QFileInfo(caminho).absolutePath(), caminho);
}

#include "DefinicaoRelatorio.h"

#include "Erros.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

class TLeitor {
public:
    TLeitor(QString pasta, QString origem) : m_pasta(std::move(pasta)), m_origem(std::move(origem)) {}

    TDefinicaoRelatorio le(const QDomElement &raiz) {
        if (raiz.tagName() != QLatin1String("relatorio"))
            throw erro(raiz, QStringLiteral("o elemento principal deve ser <relatorio>"));
        TDefinicaoRelatorio d;
        d.nome = raiz.attribute(QStringLiteral("nome"));
        for (QDomElement e = raiz.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() != QLatin1String("pagina"))
                throw erro(e, QStringLiteral("elemento inesperado <%1>").arg(e.tagName()));
            d.paginas.push_back(pagina(e));
        }
        if (d.paginas.empty())
            throw erro(raiz, QStringLiteral("o relatório não tem páginas"));
        return d;
    }

    Exception erro(const QDomNode &n, const QString &texto) const {
        return Exception(QStringLiteral("Arquivo de relatório inválido: %1 (linha %2: %3)")
                             .arg(m_origem)
                             .arg(n.lineNumber())
                             .arg(texto));
    }

private:
    TPaginaRelatorio pagina(const QDomElement &e) {
        TPaginaRelatorio p;
        static const QHash<QString, QPageSize::PageSizeId> papeis{
            {QStringLiteral("A4"), QPageSize::A4},
            {QStringLiteral("A5"), QPageSize::A5},
            {QStringLiteral("A3"), QPageSize::A3},
            {QStringLiteral("Carta"), QPageSize::Letter},
            {QStringLiteral("Oficio"), QPageSize::Legal}};
        const QString papel = e.attribute(QStringLiteral("papel"), QStringLiteral("A4"));
        if (papeis.contains(papel)) {
            p.papel = QPageSize(papeis.value(papel));
        } else {
            const QStringList mm = papel.split(QLatin1Char('x'));
            bool ok1 = false, ok2 = false;
            const double w = mm.size() == 2 ? mm[0].toDouble(&ok1) : 0;
            const double h = mm.size() == 2 ? mm[1].toDouble(&ok2) : 0;
            if (!ok1 || !ok2 || w <= 0 || h <= 0)
                throw erro(e, QStringLiteral("papel desconhecido \"%1\"").arg(papel));
            p.papel = QPageSize(QSizeF(w, h), QPageSize::Millimeter);
        }
        const QString orientacao = e.attribute(QStringLiteral("orientacao"), QStringLiteral("retrato"));
        if (orientacao != QLatin1String("retrato") && orientacao != QLatin1String("paisagem"))
            throw erro(e, QStringLiteral("orientação desconhecida \"%1\"").arg(orientacao));
        p.paisagem = orientacao == QLatin1String("paisagem");
        if (e.hasAttribute(QStringLiteral("margens"))) {
            const QStringList m =
                e.attribute(QStringLiteral("margens")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (m.size() != 4)
                throw erro(e, QStringLiteral("margens são quatro medidas: esquerda topo direita base"));
            p.margens = QMarginsF(numero(e, m[0]), numero(e, m[1]), numero(e, m[2]), numero(e, m[3]));
        }
        p.visivel = logico(e, QStringLiteral("visivel"), true);
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.tagName() == QLatin1String("dados")) {
                p.blocos.push_back(bloco(c));
                continue;
            }
            if (c.tagName() != QLatin1String("banda"))
                throw erro(c, QStringLiteral("elemento inesperado <%1>").arg(c.tagName()));
            const QString tipo = c.attribute(QStringLiteral("tipo"));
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
                throw erro(c, QStringLiteral("banda de página desconhecida \"%1\"").arg(tipo));
            }
            if (alvo->has_value())
                throw erro(c, QStringLiteral("banda \"%1\" repetida na página").arg(tipo));
            *alvo = banda(c, t);
        }
        const QSizeF tam = p.tamanho();
        if (p.margens.left() + p.margens.right() >= tam.width() ||
            p.margens.top() + p.margens.bottom() >= tam.height())
            throw erro(e, QStringLiteral("as margens não deixam área para imprimir"));
        return p;
    }

    TBlocoDados bloco(const QDomElement &e) {
        TBlocoDados b;
        b.alias = e.attribute(QStringLiteral("alias")).trimmed();
        if (b.alias.isEmpty())
            throw erro(e, QStringLiteral("<dados> sem alias"));
        bool temRegistro = false;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.tagName() == QLatin1String("grupo")) {
                TGrupoRelatorio g;
                g.expressao = modelo(c, c.attribute(QStringLiteral("expressao")));
                if (g.expressao.vazio())
                    throw erro(c, QStringLiteral("<grupo> sem expressão"));
                g.mantemJunto = logico(c, QStringLiteral("mantemJunto"), false);
                for (QDomElement gb = c.firstChildElement(); !gb.isNull(); gb = gb.nextSiblingElement()) {
                    const QString tipo = gb.attribute(QStringLiteral("tipo"));
                    if (gb.tagName() == QLatin1String("banda") && tipo == QLatin1String("cabecalho"))
                        g.cabecalho = banda(gb, TipoBanda::Cabecalho);
                    else if (gb.tagName() == QLatin1String("banda") && tipo == QLatin1String("rodape"))
                        g.rodape = banda(gb, TipoBanda::Rodape);
                    else
                        throw erro(gb, QStringLiteral("um grupo tem só bandas \"cabecalho\" e \"rodape\""));
                }
                b.grupos.push_back(std::move(g));
                continue;
            }
            const QString tipo = c.attribute(QStringLiteral("tipo"));
            if (c.tagName() != QLatin1String("banda"))
                throw erro(c, QStringLiteral("elemento inesperado <%1>").arg(c.tagName()));
            if (tipo == QLatin1String("cabecalho")) {
                b.cabecalho = banda(c, TipoBanda::Cabecalho);
            } else if (tipo == QLatin1String("registro")) {
                b.registro = banda(c, TipoBanda::Registro);
                temRegistro = true;
            } else if (tipo == QLatin1String("rodape")) {
                b.rodape = banda(c, TipoBanda::Rodape);
            } else {
                throw erro(c, QStringLiteral("banda de dados desconhecida \"%1\"").arg(tipo));
            }
        }
        if (!temRegistro)
            throw erro(e, QStringLiteral("<dados alias=\"%1\"> sem banda \"registro\"").arg(b.alias));
        return b;
    }

    TBandaRelatorio banda(const QDomElement &e, TipoBanda tipo) {
        TBandaRelatorio b;
        b.tipo = tipo;
        b.altura = numero(e, e.attribute(QStringLiteral("altura")));
        b.mantemJunto = logico(e, QStringLiteral("mantemJunto"), false);
        b.repete = logico(e, QStringLiteral("repete"), false);
        b.novaPagina = logico(e, QStringLiteral("novaPagina"), false);
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            b.objetos.push_back(objeto(c));
        return b;
    }

    TObjetoRelatorio objeto(const QDomElement &e) {
        TObjetoRelatorio o;
        const QString tag = e.tagName();
        if (tag == QLatin1String("linha")) {
            o.tipo = TipoObjeto::Linha;
            o.linha = QLineF(
                numero(e, e.attribute(QStringLiteral("x1"))), numero(e, e.attribute(QStringLiteral("y1"))),
                numero(e, e.attribute(QStringLiteral("x2"))), numero(e, e.attribute(QStringLiteral("y2"))));
            o.ret = QRectF(o.linha.p1(), o.linha.p2()).normalized();
            o.espessura = numero(e, e.attribute(QStringLiteral("espessura"), QStringLiteral("0.2")));
            o.cor = cor(e, QStringLiteral("cor"), Qt::black);
            return o;
        }
        o.ret =
            QRectF(numero(e, e.attribute(QStringLiteral("x"))), numero(e, e.attribute(QStringLiteral("y"))),
                   numero(e, e.attribute(QStringLiteral("largura"))),
                   numero(e, e.attribute(QStringLiteral("altura"))));
        if (o.ret.width() <= 0 || o.ret.height() < 0)
            throw erro(e, QStringLiteral("largura e altura do objeto devem ser positivas"));
        if (e.hasAttribute(QStringLiteral("visivelSe")))
            o.visivelSe = modelo(e, e.attribute(QStringLiteral("visivelSe")));
        o.fonte = QFont(e.attribute(QStringLiteral("fonte"), QStringLiteral("DejaVu Sans")));
        o.fonte.setPointSizeF(numero(e, e.attribute(QStringLiteral("tamanho"), QStringLiteral("9"))));
        o.fonte.setBold(logico(e, QStringLiteral("negrito"), false));
        o.fonte.setItalic(logico(e, QStringLiteral("italico"), false));
        o.fonte.setUnderline(logico(e, QStringLiteral("sublinhado"), false));
        o.fonte.setKerning(false); // the same glyph advances on every device
        o.cor = cor(e, QStringLiteral("cor"), Qt::black);
        o.fundo = cor(e, QStringLiteral("fundo"), QColor());
        o.corMoldura = cor(e, QStringLiteral("corMoldura"), Qt::black);
        o.espessura = numero(e, e.attribute(QStringLiteral("espessura"), QStringLiteral("0.2")));
        o.moldura = moldura(e);
        o.margem = numero(e, e.attribute(QStringLiteral("margem"), QStringLiteral("0.5")));
        o.quebra = logico(e, QStringLiteral("quebra"), false);
        o.estica = logico(e, QStringLiteral("estica"), false);
        o.alinhamento = alinhamento(e);
        try {
            o.formato = TFormato::de(e.attribute(QStringLiteral("formato")));
        } catch (const Exception &x) {
            throw erro(e, x.Message());
        }
        if (tag == QLatin1String("texto")) {
            o.tipo = TipoObjeto::Texto;
            o.modelo = modelo(e, e.text());
        } else if (tag == QLatin1String("richtexto")) {
            o.tipo = TipoObjeto::RichText;
            o.modelo = modelo(e, e.text());
        } else if (tag == QLatin1String("retangulo")) {
            o.tipo = TipoObjeto::Retangulo;
            if (!e.hasAttribute(QStringLiteral("moldura")))
                o.moldura = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
        } else if (tag == QLatin1String("imagem")) {
            o.tipo = TipoObjeto::Imagem;
            const QString arquivo = QDir(m_pasta).filePath(e.attribute(QStringLiteral("arquivo")));
            if (!o.imagem.load(arquivo))
                throw erro(e, QStringLiteral("imagem não encontrada ou ilegível: %1").arg(arquivo));
            o.proporcional = logico(e, QStringLiteral("proporcional"), true);
        } else if (tag == QLatin1String("codigoBarras")) {
            o.tipo = TipoObjeto::CodigoBarras;
            const QString tipo = e.attribute(QStringLiteral("tipo"), QStringLiteral("I2de5"));
            if (tipo == QLatin1String("I2de5"))
                o.barras = TipoCodigoBarras::Intercalado2de5;
            else if (tipo == QLatin1String("EAN13"))
                o.barras = TipoCodigoBarras::EAN13;
            else
                throw erro(e, QStringLiteral("tipo de código de barras desconhecido \"%1\"").arg(tipo));
            o.mostraTexto = logico(e, QStringLiteral("mostraTexto"), false);
            o.modelo = modelo(e, e.text());
        } else {
            throw erro(e, QStringLiteral("objeto desconhecido <%1>").arg(tag));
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
            throw erro(e, QStringLiteral("medida inválida \"%1\" em <%2>").arg(texto, e.tagName()));
        return v;
    }

    bool logico(const QDomElement &e, const QString &nome, bool padrao) const {
        if (!e.hasAttribute(nome))
            return padrao;
        const QString v = e.attribute(nome).trimmed().toLower();
        if (v == QLatin1String("sim") || v == QLatin1String("true") || v == QLatin1String("1"))
            return true;
        if (v == QLatin1String("nao") || v == QLatin1String("não") || v == QLatin1String("false") ||
            v == QLatin1String("0"))
            return false;
        throw erro(e, QStringLiteral("valor \"%1\" de %2 deve ser sim ou nao").arg(v, nome));
    }

    QColor cor(const QDomElement &e, const QString &nome, const QColor &padrao) const {
        if (!e.hasAttribute(nome))
            return padrao;
        const QColor c = QColor::fromString(e.attribute(nome).trimmed());
        if (!c.isValid())
            throw erro(e, QStringLiteral("cor inválida \"%1\"").arg(e.attribute(nome)));
        return c;
    }

    Qt::Edges moldura(const QDomElement &e) const {
        Qt::Edges r;
        const QStringList partes =
            e.attribute(QStringLiteral("moldura")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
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
                throw erro(e, QStringLiteral("moldura desconhecida \"%1\"").arg(p));
        }
        return r;
    }

    Qt::Alignment alinhamento(const QDomElement &e) const {
        Qt::Alignment a;
        const QString h = e.attribute(QStringLiteral("alinhamento"), QStringLiteral("esquerda"));
        if (h == QLatin1String("esquerda"))
            a = Qt::AlignLeft;
        else if (h == QLatin1String("centro"))
            a = Qt::AlignHCenter;
        else if (h == QLatin1String("direita"))
            a = Qt::AlignRight;
        else
            throw erro(e, QStringLiteral("alinhamento desconhecido \"%1\"").arg(h));
        const QString v = e.attribute(QStringLiteral("vertical"), QStringLiteral("topo"));
        if (v == QLatin1String("topo"))
            a |= Qt::AlignTop;
        else if (v == QLatin1String("meio"))
            a |= Qt::AlignVCenter;
        else if (v == QLatin1String("base"))
            a |= Qt::AlignBottom;
        else
            throw erro(e, QStringLiteral("alinhamento vertical desconhecido \"%1\"").arg(v));
        return a;
    }

    QString m_pasta;
    QString m_origem;
};

} // namespace

bool TBandaRelatorio::estica() const {
    return std::any_of(objetos.begin(), objetos.end(), [](const TObjetoRelatorio &o) { return o.estica; });
}

QSizeF TPaginaRelatorio::tamanho() const {
    const QSizeF s = papel.size(QPageSize::Millimeter);
    return paisagem ? s.transposed() : s;
}

TDefinicaoRelatorio TDefinicaoRelatorio::leTexto(const QString &xml, const QString &pastaBase,
                                                 const QString &nome) {
    QDomDocument doc;
    QString msg;
    int linha = 0, coluna = 0;
    if (!doc.setContent(xml, &msg, &linha, &coluna))
        throw Exception(
            QStringLiteral("Arquivo de relatório inválido: %1 (linha %2: %3)").arg(nome).arg(linha).arg(msg));
    TLeitor leitor(pastaBase, nome);
    TDefinicaoRelatorio d = leitor.le(doc.documentElement());
    d.arquivo = nome;
    return d;
}

TDefinicaoRelatorio TDefinicaoRelatorio::leArquivo(const QString &caminho) {
    QFile f(caminho);
    if (!QFileInfo(caminho).isFile())
        throw Exception(QStringLiteral("Arquivo de relatório não encontrado: ") + caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler o arquivo de relatório: %1 (%2)")
                            .arg(caminho, f.errorString()));
    return leTexto(QString::fromUtf8(f.readAll()), QFileInfo(caminho).absolutePath(), caminho);
}

#pragma once
// A report definition as read from its XML file: pages, bands and the objects inside them, with
// every position in millimetres. The format is described in docs/reports.md.

#include "CodigoBarras.h"
#include "ExpressaoRelatorio.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

enum class TipoObjeto { Texto, Linha, Retangulo, Imagem, CodigoBarras, RichText };

struct TObjetoRelatorio {
    TipoObjeto tipo = TipoObjeto::Texto;
    QRectF ret; // inside the band
    QLineF linha;
    // Text, frame and fill.
    TModeloTexto modelo;
    TFormato formato;
    QFont fonte;
    QColor cor = Qt::black;
    Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignTop;
    bool quebra = false;
    bool estica = false;
    double margem = 0.5;
    Qt::Edges moldura;
    double espessura = 0.2;
    QColor corMoldura = Qt::black;
    QColor fundo; // invalid: no fill
    std::optional<TModeloTexto> visivelSe;
    // Picture.
    QImage imagem;
    bool proporcional = true;
    // Bar code.
    TipoCodigoBarras barras = TipoCodigoBarras::Intercalado2de5;
    bool mostraTexto = false;
};

enum class TipoBanda { Titulo, CabecalhoPagina, RodapePagina, Sumario, Cabecalho, Registro, Rodape };

struct TBandaRelatorio {
    TipoBanda tipo = TipoBanda::Registro;
    double altura = 0;
    bool mantemJunto = false; // never split across pages (a band with rich text may split otherwise)
    bool repete = false;      // a list header printed again on every page the list continues on
    bool novaPagina = false;  // each record after the first starts a page
    std::vector<TObjetoRelatorio> objetos;
    bool estica() const;
};

struct TGrupoRelatorio {
    TModeloTexto expressao;
    bool mantemJunto = false;
    std::optional<TBandaRelatorio> cabecalho, rodape;
};

struct TBlocoDados {
    QString alias;
    std::optional<TBandaRelatorio> cabecalho, rodape;
    TBandaRelatorio registro;
    std::vector<TGrupoRelatorio> grupos; // outermost first
};

struct TPaginaRelatorio {
    QPageSize papel = QPageSize(QPageSize::A4);
    bool paisagem = false;
    QMarginsF margens{10, 10, 10, 10};
    bool visivel = true;
    std::optional<TBandaRelatorio> titulo, cabecalho, rodape, sumario;
    std::vector<TBlocoDados> blocos;

    QSizeF tamanho() const; // paper size in mm as oriented
};

struct TDefinicaoRelatorio {
    QString nome;
    QString arquivo;
    std::vector<TPaginaRelatorio> paginas;

    // Raises Exception with the file name and line for a malformed definition.
    static TDefinicaoRelatorio leArquivo(const QString &caminho);
    static TDefinicaoRelatorio leTexto(const QString &xml, const QString &pastaBase, const QString &nome);
};

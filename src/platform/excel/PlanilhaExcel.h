#pragma once
// A workbook collected cell by cell (value and style) and written once as .xlsx with libxlsxwriter.
// Styles are shared between cells that look the same; formulas carry their computed result so that
// viewers that do not recalculate still show the right figures; every data value is written as a
// string or a number, never as a formula.

#include <QColor>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace CorExcel {
// Colours as the original stores them: red in the low byte, then green, then blue.
inline constexpr quint32 clNone = 0x1FFFFFFF;
inline constexpr quint32 clWhite = 0xFFFFFF;
inline constexpr quint32 clBlack = 0x000000;
// A QColor as the original's integer; an invalid colour is clNone.
inline quint32 deQColor(const QColor &c) {
    return c.isValid() ? quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16) : clNone;
}
// 0x00BBGGRR to 0xRRGGBB.
constexpr quint32 paraRGB(quint32 cor) {
    return ((cor & 0xFF) << 16) | (cor & 0xFF00) | ((cor >> 16) & 0xFF);
}
} // namespace CorExcel

namespace FormatoExcel {
inline const QString Moeda = u"R$ #,##0.00"_s;
inline const QString Texto = u"@"_s;
} // namespace FormatoExcel

enum class AlinhamentoExcel { Geral, Esquerda, Centro, Direita };

struct TEstiloCelula {
    QString formatoNumero;
    QString fonte;      // empty: the sheet's font
    double tamanho = 0; // 0: the sheet's size
    bool negrito = false;
    bool italico = false;
    std::optional<quint32> corFonte; // RGB
    std::optional<quint32> fundo;    // RGB; none: no fill
    std::optional<AlinhamentoExcel> alinhamento;

    bool operator==(const TEstiloCelula &) const = default;
    bool operator<(const TEstiloCelula &o) const {
        return std::tie(formatoNumero, fonte, tamanho, negrito, italico, corFonte, fundo, alinhamento) <
               std::tie(o.formatoNumero, o.fonte, o.tamanho, o.negrito, o.italico, o.corFonte, o.fundo,
                        o.alinhamento);
    }
};

struct TCelulaExcel {
    enum class Tipo { Vazia, Texto, Numero, Formula };
    Tipo tipo = Tipo::Vazia;
    QString texto; // text, or the formula
    double numero = 0;
    TEstiloCelula estilo;

    // Text is kept as text even when it starts with "="; numbers and money as numbers; null is blank.
    void setValor(const QVariant &valor);
    void setFormula(const QString &formula);
};

class TPlanilhaExcel {
public:
    explicit TPlanilhaExcel(QString nome) : m_nome(std::move(nome)) {}
    const QString &nome() const { return m_nome; }

    // Rows and columns from 1.
    TCelulaExcel &celula(int linha, int coluna);
    const TCelulaExcel *celulaExistente(int linha, int coluna) const;

    void setFontePadrao(const QString &fonte, double tamanho = 0) {
        m_fontePadrao = fonte;
        m_tamanhoPadrao = tamanho;
    }
    void setAlinhamentoPadrao(AlinhamentoExcel a) { m_alinhamentoPadrao = a; }
    void setPapel(int papel) { m_papel = papel; } // 9 is A4

    // The value of a formula over this sheet's cells: SUM and COUNT of ranges and cells.
    // Raises Exception for anything else.
    double avaliaFormula(const QString &formula) const;
    // What a cell shows: its text, its number in its format, or its formula's result.
    QString textoExibido(int linha, int coluna) const;

private:
    friend class TPastaExcel;
    QString m_nome;
    std::map<std::pair<int, int>, TCelulaExcel> m_celulas;
    QString m_fontePadrao;
    double m_tamanhoPadrao = 0;
    std::optional<AlinhamentoExcel> m_alinhamentoPadrao;
    int m_papel = 0;
};

class TPastaExcel {
public:
    TPlanilhaExcel &adicionaPlanilha(const QString &nome);
    TPlanilhaExcel &planilha(int i) { return *m_planilhas.at(i); }
    int quantidade() const { return int(m_planilhas.size()); }
    // Writes the workbook; raises Exception with libxlsxwriter's reason when it cannot.
    void salva(const QString &caminho) const;

private:
    std::vector<std::unique_ptr<TPlanilhaExcel>> m_planilhas;
};

/*
 * Holds sheets as sparse maps of cells, works out their SUM and COUNT formulas and writes them to
 * an .xlsx file through libxlsxwriter. Cells are filled by setValor and setFormula; a formula is
 * neither checked nor computed until avaliaFormula runs, called directly or from textoExibido and
 * salva. Saving changes no cell: it merges each style with the sheet's defaults, writes the
 * content and measures the shown text to size the column. Positions count from 1 here and from 0
 * in the library.
 */
#include "PlanilhaExcel.h"

#include "Dinheiro.h"
#include "Erros.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

struct TReferencia {
    int linha = 0, coluna = 0;
};

// Reads a reference such as B7 or $B$7, ignoring the dollar signs. Column letters are digits in
// base 26 with A as 1, so AB gives 1 * 26 + 2 = 28. Other text, the empty string included, yields
// nullopt.
std::optional<TReferencia> referencia(const QString &texto) {
    static const QRegularExpression re(uR"re(^\$?([A-Za-z]{1,3})\$?(\d+)$)re"_s);
    const auto m = re.match(texto.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int col = 0;
    for (QChar c : m.captured(1).toUpper())
        col = col * 26 + (c.unicode() - 'A' + 1);
    return TReferencia{m.captured(2).toInt(), col};
}

// Money-like numbers (whole cents) add up exactly; anything else as doubles.
double somaExata(const std::vector<double> &valores) {
    // A single value that is not whole cents, such as 1.005, or that exceeds 1e13 sends the entire
    // list to plain double addition. The tolerance lets 0.29 pass, whose product with 100 is not
    // exactly 29 in binary.
    bool centavos = true;
    for (double v : valores)
        if (std::abs(v * 100 - std::round(v * 100)) > 1e-6 || std::abs(v) > 1e13)
            centavos = false;
    if (!centavos) {
        double s = 0;
        for (double v : valores)
            s += v;
        return s;
    }
    Dinheiro s;
    for (double v : valores)
        s += Dinheiro::deReais(v);
    return s.emReais();
}

uint8_t alinhamentoLxw(AlinhamentoExcel a) {
    switch (a) {
    case AlinhamentoExcel::Esquerda:
        return LXW_ALIGN_LEFT;
    case AlinhamentoExcel::Centro:
        return LXW_ALIGN_CENTER;
    case AlinhamentoExcel::Direita:
        return LXW_ALIGN_RIGHT;
    case AlinhamentoExcel::Geral:
        break;
    }
    return LXW_ALIGN_NONE;
}

Exception erroLxw(const QString &caminho, lxw_error e) {
    return Exception(
        u"Não foi possível gravar a planilha %1: %2"_s.arg(caminho, QString::fromUtf8(lxw_strerror(e))));
}

} // namespace

// Replaces the content and leaves estilo alone, so a format set before or after the value holds.
// Both content fields are cleared first, so nothing of the former type remains.
void TCelulaExcel::setValor(const QVariant &valor) {
    texto.clear();
    numero = 0;
    if (!valor.isValid() || valor.isNull()) {
        tipo = Tipo::Vazia;
        return;
    }
    // Tested apart from the switch because a custom type gets its id at run time and cannot be a
    // case label.
    if (valor.metaType() == QMetaType::fromType<Dinheiro>()) {
        tipo = Tipo::Numero;
        numero = valor.value<Dinheiro>().emReais();
        return;
    }
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        tipo = Tipo::Numero;
        numero = valor.toDouble();
        return;
    // A date is stored as text, so SUM and COUNT pass over it.
    case QMetaType::QDate:
        tipo = Tipo::Texto;
        texto = valor.toDate().toString(u"dd/MM/yyyy"_s);
        return;
    default:
        tipo = Tipo::Texto;
        texto = valor.toString();
    }
}

void TCelulaExcel::setFormula(const QString &formula) {
    tipo = Tipo::Formula;
    texto = formula.trimmed();
    numero = 0;
}

// Creates a blank cell on first access. The reference stays good while other cells are added,
// since std::map does not move its elements. The bounds are the .xlsx format's, 1048576 rows by
// 16384 columns, which also keeps the narrowing casts in salva in range.
TCelulaExcel &TPlanilhaExcel::celula(int linha, int coluna) {
    if (linha < 1 || coluna < 1 || linha > 1048576 || coluna > 16384)
        throw Exception(u"Célula fora da planilha: linha %1, coluna %2."_s.arg(linha).arg(coluna));
    return m_celulas[{linha, coluna}];
}

// The lookup that does not create; the pointer is null for a position never touched.
const TCelulaExcel *TPlanilhaExcel::celulaExistente(int linha, int coluna) const {
    const auto it = m_celulas.find({linha, coluna});
    return it == m_celulas.end() ? nullptr : &it->second;
}

// Evaluates against the cells as they are now, with no cached result. With A1 = 10, A2 a text and
// A3 = 2.50, SUM(A1:A3) is 12.50 and COUNT(A1:A3) is 2. Arguments are split at commas and read one
// by one, so a cell named twice counts twice.
double TPlanilhaExcel::avaliaFormula(const QString &formula) const {
    static const QRegularExpression re(uR"re(^=\s*(SUM|COUNT)\s*\((.*)\)\s*$)re"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(formula.trimmed());
    auto recusa = [&] { return Exception(u"Fórmula não suportada na planilha: %1"_s.arg(formula)); };
    if (!m.hasMatch())
        throw recusa();
    std::vector<double> numeros;
    for (const QString &arg : m.captured(2).split(QLatin1Char(','))) {
        const QStringList partes = arg.split(QLatin1Char(':'));
        const auto de = referencia(partes.value(0));
        // A lone cell is a range whose two corners are equal.
        const auto ate = partes.size() == 2 ? referencia(partes[1]) : de;
        if (!de || !ate || partes.size() > 2)
            throw recusa();
        // The corners may come in either order: B3:A1 covers the same cells as A1:B3.
        for (int l = std::min(de->linha, ate->linha); l <= std::max(de->linha, ate->linha); ++l)
            for (int c = std::min(de->coluna, ate->coluna); c <= std::max(de->coluna, ate->coluna); ++c) {
                const TCelulaExcel *cel = celulaExistente(l, c);
                if (!cel)
                    continue;
                // Blank and text cells add nothing, even a text that looks like a number; a
                // formula cell is evaluated in turn and contributes its result.
                if (cel->tipo == TCelulaExcel::Tipo::Numero)
                    numeros.push_back(cel->numero);
                else if (cel->tipo == TCelulaExcel::Tipo::Formula)
                    numeros.push_back(avaliaFormula(cel->texto));
            }
    }
    if (m.captured(1).compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0)
        return double(numeros.size());
    return somaExata(numeros);
}

QString TPlanilhaExcel::textoExibido(int linha, int coluna) const {
    const TCelulaExcel *c = celulaExistente(linha, coluna);
    if (!c)
        return {};
    double n = c->numero;
    switch (c->tipo) {
    case TCelulaExcel::Tipo::Vazia:
        return {};
    case TCelulaExcel::Tipo::Texto:
        return c->texto;
    case TCelulaExcel::Tipo::Formula:
        n = avaliaFormula(c->texto);
        break;
    case TCelulaExcel::Tipo::Numero:
        break;
    }
    // Only the money format changes the display; other numbers use 15 significant digits, which
    // hides binary residue: 0.1 + 0.2 shows as 0,3.
    if (c->estilo.formatoNumero == FormatoExcel::Moeda)
        return Dinheiro::deReais(n).moeda();
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n, 'g', 15);
}

// Sheets are held by pointer, so the returned reference survives later additions that make the
// vector grow.
TPlanilhaExcel &TPastaExcel::adicionaPlanilha(const QString &nome) {
    m_planilhas.push_back(std::make_unique<TPlanilhaExcel>(nome));
    return *m_planilhas.back();
}

void TPastaExcel::salva(const QString &caminho) const {
    const QByteArray arquivo = caminho.toUtf8();
    // Closes the workbook when an exception leaves salva midway, which frees what libxlsxwriter
    // allocated. The normal path takes the pointer out first, so it is closed once.
    struct Fecha {
        lxw_workbook *wb;
        ~Fecha() {
            if (wb)
                workbook_close(wb);
        }
    } pasta{workbook_new(arquivo.constData())};
    if (!pasta.wb)
        throw Exception(u"Não foi possível criar a planilha %1."_s.arg(caminho));

    // One library format per distinct style, keyed by the style after the sheet's defaults are
    // merged in.
    std::map<TEstiloCelula, lxw_format *> formatos;
    std::vector<QByteArray> textos; // kept alive until the workbook is closed
    auto formato = [&](const TEstiloCelula &e) {
        auto it = formatos.find(e);
        if (it != formatos.end())
            return it->second;
        lxw_format *f = workbook_add_format(pasta.wb);
        if (!e.formatoNumero.isEmpty())
            format_set_num_format(f, textos.emplace_back(e.formatoNumero.toUtf8()).constData());
        if (!e.fonte.isEmpty())
            format_set_font_name(f, textos.emplace_back(e.fonte.toUtf8()).constData());
        if (e.tamanho > 0)
            format_set_font_size(f, e.tamanho);
        if (e.negrito)
            format_set_bold(f);
        if (e.italico)
            format_set_italic(f);
        if (e.corFonte)
            format_set_font_color(f, *e.corFonte);
        if (e.fundo) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, *e.fundo);
        }
        if (e.alinhamento)
            format_set_align(f, alinhamentoLxw(*e.alinhamento));
        formatos.emplace(e, f);
        return f;
    };

    for (const auto &pl : m_planilhas) {
        const QByteArray nome = pl->m_nome.toUtf8();
        // A null name lets the library pick its own, such as Sheet1. It returns null for a name it
        // rejects, for example a duplicate or one over 31 characters.
        lxw_worksheet *ws = workbook_add_worksheet(pasta.wb, nome.isEmpty() ? nullptr : nome.constData());
        if (!ws)
            throw Exception(u"Nome de planilha inválido: %1"_s.arg(pl->m_nome));
        if (pl->m_papel > 0)
            worksheet_set_paper(ws, uint8_t(pl->m_papel));
        std::map<int, double> larguras; // column → widest text in characters
        for (const auto &[pos, cel] : pl->m_celulas) {
            const lxw_row_t l = lxw_row_t(pos.first - 1);
            const lxw_col_t c = lxw_col_t(pos.second - 1);
            // A copy, so the sheet's defaults fill the gaps without being stored in the cell. An
            // alignment set to Geral counts as set and overrides the sheet's default.
            TEstiloCelula e = cel.estilo;
            if (e.fonte.isEmpty())
                e.fonte = pl->m_fontePadrao;
            if (e.tamanho <= 0)
                e.tamanho = pl->m_tamanhoPadrao;
            if (!e.alinhamento)
                e.alinhamento = pl->m_alinhamentoPadrao;
            // With no style at all the format is null, and a blank cell is then not written.
            lxw_format *f = e == TEstiloCelula() ? nullptr : formato(e);
            lxw_error erro = LXW_NO_ERROR;
            switch (cel.tipo) {
            case TCelulaExcel::Tipo::Vazia:
                if (f)
                    erro = worksheet_write_blank(ws, l, c, f);
                break;
            case TCelulaExcel::Tipo::Texto:
                erro = worksheet_write_string(ws, l, c, cel.texto.toUtf8().constData(), f);
                break;
            case TCelulaExcel::Tipo::Numero:
                erro = worksheet_write_number(ws, l, c, cel.numero, f);
                break;
            case TCelulaExcel::Tipo::Formula:
                // The computed value goes beside the formula text. An unsupported formula raises
                // here and ends the save.
                erro = worksheet_write_formula_num(ws, l, c, cel.texto.toUtf8().constData(), f,
                                                   pl->avaliaFormula(cel.texto));
                break;
            }
            if (erro != LXW_NO_ERROR)
                throw erroLxw(caminho, erro);
            // Text length is scaled against 11 points, with a tenth more for bold: 20 bold
            // characters at 11 points measure 22, and the column becomes 24 wide after the margin
            // of 2.
            const double escala = (e.tamanho > 0 ? e.tamanho : 11.0) / 11.0 * (e.negrito ? 1.1 : 1.0);
            const double largura = pl->textoExibido(pos.first, pos.second).size() * escala;
            larguras[pos.second] = std::max(larguras[pos.second], largura);
        }
        // Columns with nothing to show keep the default width; the others stay between 8.43 and
        // 255, the format's maximum.
        for (const auto &[coluna, largura] : larguras)
            if (largura > 0)
                worksheet_set_column(ws, lxw_col_t(coluna - 1), lxw_col_t(coluna - 1),
                                     std::min(255.0, std::max(8.43, largura + 2)), nullptr);
    }
    // The file is put together in workbook_close, so a path that cannot be written shows up in its
    // result. The pointer is cleared beforehand because the call frees the workbook even when it
    // fails.
    lxw_workbook *wb = pasta.wb;
    pasta.wb = nullptr;
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR)
        throw erroLxw(caminho, e);
}

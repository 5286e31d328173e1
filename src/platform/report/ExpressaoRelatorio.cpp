/*
 * Turns the bracketed text of a report object into segments once, then evaluates them against a
 * context for each printing. analisa splits literals from expressions and segmentoDe classifies
 * each expression; avalia asks the context for the values and passes fields and sums through a
 * TFormato. TFormato::de reads the display pattern and aplica uses it, going through Dinheiro for
 * money and two-decimal numbers and falling back to textoPadrao when a value doesn't fit the
 * pattern. Malformed expressions and patterns raise an Exception while being parsed, before any
 * value is read.
 */
#include "ExpressaoRelatorio.h"

#include "Consulta.h"
#include "Dinheiro.h"
#include "Erros.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A stored date text "yyyy-MM-dd", read without the cost of a general parser; invalid otherwise.
QDate dataArmazenada(const QVariant &v) {
    if (v.typeId() != QMetaType::QString)
        return {};
    const QString s = v.toString();
    if (s.size() != 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return {};
    bool a = false, m = false, d = false;
    const QDate r(QStringView(s).mid(0, 4).toInt(&a), QStringView(s).mid(5, 2).toInt(&m),
                  QStringView(s).mid(8, 2).toInt(&d));
    // All three parts must be numeric; a date that is numeric but impossible, such as 2023-02-30,
    // comes out invalid from QDate itself.
    return a && m && d ? r : QDate();
}

Exception erroExpressao(const QString &texto) {
    return Exception(u"Expressão inválida no relatório: [%1]"_s.arg(texto));
}

TSegmento segmentoDe(const QString &bruto) {
    // A field is an alias, a dot and a quoted name, as in Vendas."Valor Total". The Unicode option
    // lets \w accept accented letters in the alias; the quoted part takes anything but a quote.
    static const QRegularExpression reCampo(uR"re(^([\w]+)\s*\.\s*"([^"]+)"$)re"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression reFuncao(uR"re(^(SUM|COUNT)\s*\((.*)\)$)re"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression reNome(uR"re(^[\w][\w ]*$)re"_s,
                                           QRegularExpression::UseUnicodePropertiesOption);
    const QString e = bruto.trimmed();
    TSegmento s;
    // The reserved words come before the variable test at the end, because Date and Time would
    // also match reNome and be taken as variables.
    if (e.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
        s.tipo = TSegmento::Tipo::Pagina;
    } else if (e.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0) {
        s.tipo = TSegmento::Tipo::TotalPaginas;
    } else if (e.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
        s.tipo = TSegmento::Tipo::Data;
    } else if (e.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0) {
        s.tipo = TSegmento::Tipo::Hora;
    } else if (const auto m = reFuncao.match(e); m.hasMatch()) {
        const QString arg = m.captured(2).trimmed();
        if (m.captured(1).compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0) {
            // SUM needs a full field reference as its argument, while COUNT takes just an alias.
            const auto c = reCampo.match(arg);
            if (!c.hasMatch())
                throw erroExpressao(bruto);
            s.tipo = TSegmento::Tipo::Soma;
            s.alias = c.captured(1);
            s.campo = c.captured(2);
        } else {
            // reNome allows spaces for the sake of variable names, so they are refused separately
            // here for an alias.
            if (!reNome.match(arg).hasMatch() || arg.contains(QLatin1Char(' ')))
                throw erroExpressao(bruto);
            s.tipo = TSegmento::Tipo::Contagem;
            s.alias = arg;
        }
    } else if (const auto c = reCampo.match(e); c.hasMatch()) {
        s.tipo = TSegmento::Tipo::Campo;
        s.alias = c.captured(1);
        s.campo = c.captured(2);
    } else if (reNome.match(e).hasMatch()) {
        s.tipo = TSegmento::Tipo::Variavel;
        s.texto = e;
    } else {
        throw erroExpressao(bruto);
    }
    return s;
}

// Delphi's date pattern letters (m is the month unless it follows an hour, n the minutes) to Qt's.
QString padraoQt(const QString &delphi) {
    // Works on runs of one letter, ignoring case: "dd/mm/yyyy hh:nn" becomes "dd/MM/yyyy HH:mm".
    // In "hh:mm" the separator leaves aposHora set, so that mm is read as minutes; a day, year or
    // second clears it and the next m is a month again.
    QString r;
    bool aposHora = false;
    for (int i = 0; i < delphi.size();) {
        const QChar c = delphi.at(i).toLower();
        int n = 1;
        while (i + n < delphi.size() && delphi.at(i + n).toLower() == c)
            ++n;
        switch (c.unicode()) {
        case 'd':
        case 'y':
        case 's':
            r += QString(n, c);
            aposHora = false;
            break;
        case 'm':
            r += QString(n, aposHora ? QLatin1Char('m') : QLatin1Char('M'));
            aposHora = false;
            break;
        case 'n':
            r += QString(n, QLatin1Char('m'));
            break;
        case 'h':
            r += QString(n, QLatin1Char('H'));
            aposHora = true;
            break;
        default:
            // Copied from the original text, not from the lowered character, so other letters keep
            // their case.
            r += delphi.mid(i, n);
        }
        i += n;
    }
    return r;
}

const QLocale &ptBR() {
    static const QLocale l = [] {
        QLocale b(QLocale::Portuguese, QLocale::Brazil);
        b.setNumberOptions(QLocale::OmitGroupSeparator);
        return b;
    }();
    return l;
}

bool ehDinheiro(const QVariant &v) {
    return v.metaType() == QMetaType::fromType<Dinheiro>();
}

} // namespace

// Gives the value as money, or nullopt for types and texts that can't be read as such. Integers
// count as whole reais, so 12 becomes 1200 centavos. Text is first tried as a plain number with a
// decimal point, so "1.234" is one and a fraction, not a thousand; only what fails that goes to
// Dinheiro::parse.
std::optional<Dinheiro> dinheiroDe(const QVariant &v) {
    if (ehDinheiro(v))
        return v.value<Dinheiro>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Dinheiro::centavos(v.toLongLong() * 100);
    case QMetaType::Double:
    case QMetaType::Float:
        return Dinheiro::deReais(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return Dinheiro::deReais(d);
        return Dinheiro::parse(v.toString());
    }
    default:
        return std::nullopt;
    }
}

namespace {

// Counterpart of dinheiroDe for formats with other than two decimals: a double or numeric text
// stays a double, without passing through centavos. Text is tried in the same order, plain number
// first.
std::optional<double> comoNumero(const QVariant &v) {
    if (ehDinheiro(v))
        return v.value<Dinheiro>().emReais();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
        if (const auto din = Dinheiro::parse(v.toString()))
            return din->emReais();
        return std::nullopt;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QString textoPadrao(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return {};
    if (ehDinheiro(v))
        return v.value<Dinheiro>().formatado();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(u"dd/MM/yyyy"_s);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight is taken as a date alone, and the hours are left out.
        return dt.time() == QTime(0, 0) ? dt.toString(u"dd/MM/yyyy"_s)
                                        : dt.toString(u"dd/MM/yyyy HH:mm:ss"_s);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0,3.
        return ptBR().toString(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

} // namespace

TFormato TFormato::de(const QString &padrao) {
    TFormato f;
    const QString p = padrao.trimmed();
    if (p.isEmpty())
        return f;
    // Must be tested before the date check below, which accepts a pattern holding any one of its
    // letters; both "moeda" and "%m" contain an m.
    if (p.compare(QLatin1String("moeda"), Qt::CaseInsensitive) == 0 || p == QLatin1String("%m")) {
        f.tipo = Tipo::Moeda;
        f.decimais = 2;
        return f;
    }
    static const QRegularExpression reNumero(uR"re(^[#0,]*0(\.0+)?$|^[#,]*#(\.[0#]+)?$)re"_s);
    if (reNumero.match(p).hasMatch()) {
        f.tipo = Tipo::Numero;
        f.milhar = p.contains(QLatin1Char(','));
        const int ponto = p.indexOf(QLatin1Char('.'));
        // The decimals are the characters after the point: "#,##0.00" has 8 characters and its
        // point at index 5, so 8 - 5 - 1 = 2. The comma anywhere turns on the thousands separator.
        f.decimais = ponto < 0 ? 0 : int(p.size() - ponto - 1);
        return f;
    }
    static const QRegularExpression reData(u"[dmyhns]"_s, QRegularExpression::CaseInsensitiveOption);
    if (!reData.match(p).hasMatch())
        throw Exception(u"Formato de exibição inválido no relatório: %1"_s.arg(p));
    f.tipo = Tipo::Data;
    f.padraoData = padraoQt(p);
    return f;
}

QString TFormato::aplica(const QVariant &valor) const {
    if (!valor.isValid() || valor.isNull())
        return {};
    switch (tipo) {
    case Tipo::Nenhum:
        return textoPadrao(valor);
    case Tipo::Moeda:
        if (const auto d = dinheiroDe(valor))
            return d->moeda();
        return textoPadrao(valor);
    case Tipo::Numero:
        // Two decimals are treated as money and formatted by Dinheiro; other counts go through a
        // double and the locale. A value neither can read prints as its plain text instead of
        // raising an error.
        if (decimais == 2) {
            if (const auto d = dinheiroDe(valor))
                return milhar ? d->formatado() : d->semMilhar();
        } else if (const auto n = comoNumero(valor)) {
            QLocale l(QLocale::Portuguese, QLocale::Brazil);
            l.setNumberOptions(milhar ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
            return l.toString(*n, 'f', decimais);
        }
        return textoPadrao(valor);
    case Tipo::Data: {
        QDateTime dt;
        if (valor.typeId() == QMetaType::QDate)
            dt = valor.toDate().startOfDay();
        else if (const QDate d = dataArmazenada(valor); d.isValid())
            dt = QDateTime(d, QTime(0, 0), Qt::UTC); // no time zone to look up for a date alone
        else if (valor.typeId() == QMetaType::QDateTime)
            dt = valor.toDateTime();
        else
            dt = DadosSQL::dataHora(valor);
        // A value that gives no valid date is printed as it stands, so unexpected text in a date
        // column remains visible.
        return dt.isValid() ? dt.toString(padraoData) : textoPadrao(valor);
    }
    }
    return {};
}

TModeloTexto TModeloTexto::analisa(const QString &texto) {
    TModeloTexto m;
    QString literal;
    // Closes the pending literal so that segments stay in reading order. It runs before each
    // expression and once more at the end for the trailing text; an empty literal adds nothing.
    auto fechaLiteral = [&] {
        if (!literal.isEmpty()) {
            TSegmento s;
            s.texto = literal;
            m.m_segmentos.append(s);
            literal.clear();
        }
    };
    for (int i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            continue;
        }
        // Only the opening bracket needs doubling, since a "]" outside an expression is ordinary
        // text: "[[x]" prints "[x]".
        if (i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('[')) { // "[[" prints one "["
            literal += c;
            ++i;
            continue;
        }
        int j = i + 1;
        // A "]" between quotes belongs to the field name, so T."a]b" is read whole. Reaching the
        // end without a closing bracket, also because of an unpaired quote, is an error.
        bool aspas = false;
        for (; j < texto.size(); ++j) {
            if (texto.at(j) == QLatin1Char('"'))
                aspas = !aspas;
            else if (texto.at(j) == QLatin1Char(']') && !aspas)
                break;
        }
        if (j >= texto.size())
            throw erroExpressao(texto.mid(i + 1));
        fechaLiteral();
        const TSegmento s = segmentoDe(texto.mid(i + 1, j - i - 1));
        m.m_totalPaginas |= s.tipo == TSegmento::Tipo::TotalPaginas;
        m.m_pagina |= s.tipo == TSegmento::Tipo::Pagina;
        m.m_segmentos.append(s);
        // Resumes at the closing bracket; the loop's increment then steps over it.
        i = j;
    }
    fechaLiteral();
    return m;
}

// Returns the text cut at each total-pages segment, because that number may not be known yet: n
// such segments give n + 1 parts, and joining them with the total completes the text. On page 3,
// "Página [Page#] de [TotalPages#]" gives "Página 3 de " and an empty part.
QStringList TModeloTexto::avalia(const IContextoExpressao &ctx, const TFormato &formato, bool html) const {
    QStringList partes{QString()};
    for (const TSegmento &s : m_segmentos) {
        QString v;
        switch (s.tipo) {
        case TSegmento::Tipo::Literal:
            partes.last() += s.texto;
            continue;
        case TSegmento::Tipo::TotalPaginas:
            partes.append(QString());
            continue;
        case TSegmento::Tipo::Campo:
            v = formato.aplica(ctx.campo(s.alias, s.campo));
            break;
        case TSegmento::Tipo::Variavel:
            v = ctx.variavel(s.texto);
            break;
        case TSegmento::Tipo::Pagina:
            v = QString::number(ctx.pagina());
            break;
        case TSegmento::Tipo::Data:
            // The object's pattern applies to the current date only if it is a date pattern; a
            // money or number format is ignored here, and the usual layout is used.
            v = formato.tipo == TFormato::Tipo::Data ? ctx.agora().toString(formato.padraoData)
                                                     : ctx.agora().toString(u"dd/MM/yyyy"_s);
            break;
        case TSegmento::Tipo::Hora:
            v = formato.tipo == TFormato::Tipo::Data ? ctx.agora().toString(formato.padraoData)
                                                     : ctx.agora().toString(u"HH:mm:ss"_s);
            break;
        case TSegmento::Tipo::Soma:
            v = formato.aplica(ctx.soma(s.alias, s.campo));
            break;
        case TSegmento::Tipo::Contagem:
            v = QString::number(ctx.contagem(s.alias));
            break;
        }
        // With html set, values are escaped so that a "<" in the data prints as text. Literals
        // skip this above, since they carry the template's own markup.
        partes.last() += html ? v.toHtmlEscaped() : v;
    }
    return partes;
}

QString TModeloTexto::avaliaTexto(const IContextoExpressao &ctx, const TFormato &formato) const {
    // Joins with nothing, so a total-pages segment leaves no text in the result.
    return avalia(ctx, formato).join(QString());
}

// Decides a condition from its evaluated text. Blank text is false, an amount or number is true
// unless zero, and any other text is true except "false" in any case.
bool valorVerdadeiro(const QString &texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return false;
    if (const auto d = Dinheiro::parse(t))
        return d->emCentavos() != 0;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (ok)
        return n != 0;
    return t.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

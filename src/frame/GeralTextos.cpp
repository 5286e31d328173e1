/*
 * Parses, checks and formats text: dates, times, tax numbers, currency, EAN-13 bars, colours and
 * variants. Helpers in unnamed namespaces do the parsing and arithmetic, and the public methods
 * wrap them, mostly without touching state. The exceptions read the shared object: anoAtual asks
 * its clock service for the year that two-digit years depend on, and the age and UTC methods use
 * the server's time. Methods that check return a bool, while several that convert raise
 * EConvertError on bad input.
 */
#include "GeralTextos.h"

#include "Erros.h"
#include "Extenso.h"
#include "Formatacao.h"
#include "Geral.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QMetaProperty>
#include <QPainter>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include <cmath>

using namespace Qt::StringLiterals;

TGeral &TGeralTextos::geral() {
    return static_cast<TGeral &>(*this);
}
const TGeral &TGeralTextos::geral() const {
    return static_cast<const TGeral &>(*this);
}

namespace {

// True for an empty text, so callers test emptiness or length themselves. It accepts ASCII digits
// alone, which the subtraction of '0' in the check-digit code depends on.
bool soDigitos(const QString &s) {
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A masked date or time whose digit positions are all blank ("  /  /    ", Qt's "//", "__:__").
bool vazio(const QString &s, QChar separador) {
    for (const QChar c : s)
        if (c != QLatin1Char(' ') && c != QLatin1Char('_') && c != separador)
            return false;
    return true;
}

// Day/month/year with "/", blanks around each number allowed; a year of one or two digits falls in
// the century window of 50 years around `anoAtual`.
// Dates outside this range are typing mistakes here, and would overflow the late charges.
using Formatacao::AnoMaximo;
using Formatacao::AnoMinimo;

QDate textoParaData(const QString &texto, int anoAtual) {
    const QStringList partes = texto.trimmed().split(QLatin1Char('/'));
    if (partes.size() != 3)
        return QDate();
    int n[3];
    for (int i = 0; i < 3; ++i) {
        const QString p = partes.at(i).trimmed();
        if (p.isEmpty() || p.size() > 4 || !soDigitos(p))
            return QDate();
        n[i] = p.toInt();
    }
    int ano = n[2];
    // The length of the text decides, not the number: a year typed with three or four digits is
    // taken as written.
    if (partes.at(2).trimmed().size() <= 2) {
        // With anoAtual 2024, `inicio` is 1974 and the base is 1900: "80" gives 1980, while "30"
        // gives 1930, which is before 1974 and so becomes 2030. The window runs from 1974 to 2073.
        const int inicio = anoAtual - 50;
        ano += inicio - inicio % 100;
        if (ano < inicio)
            ano += 100;
    }
    if (ano < AnoMinimo || ano > AnoMaximo)
        return QDate();
    // QDate itself rejects impossible days such as 31/02, so callers must test isValid().
    return QDate(ano, n[1], n[0]);
}

QTime textoParaHora(const QString &texto) {
    const QStringList partes = texto.trimmed().split(QLatin1Char(':'));
    if (partes.size() < 2 || partes.size() > 3)
        return QTime();
    // Missing seconds stay 0, so "8:5" is 08:05:00. QTime rejects 24:00 and minutes above 59.
    int n[3] = {0, 0, 0};
    for (int i = 0; i < partes.size(); ++i) {
        const QString p = partes.at(i).trimmed();
        if (p.isEmpty() || p.size() > 2 || !soDigitos(p))
            return QTime();
        n[i] = p.toInt();
    }
    return QTime(n[0], n[1], n[2]);
}

EConvertError naoEhData(const QString &s) {
    return EConvertError(u"'%1' não é uma data válida."_s.arg(s));
}

// ---- Fixed tables
const QString Acentuadas = u"àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ"_s;
// Paired with Acentuadas by position: the letter at index k there becomes the one at index k here.
// Both must keep the same length, and a new letter goes at the same place in each.
const QString SemAcento = u"aaeouaoaeioucuAAEOUAOAEIOUCU"_s;

// A zero-terminated set of letters that all turn into one; the loop in TrocaCaracterEspecial stops
// at the terminator.
struct TTroca {
    const char16_t *de;
    QChar para;
};
const TTroca Letras[] = {
    {u"áàãâä", u'a'}, {u"ÁÀÃÂÄ", u'A'}, {u"éèê", u'e'},   {u"ÊÉÈ", u'E'}, {u"íì", u'i'},
    {u"ÍÌ", u'I'},    {u"óòöõô", u'o'}, {u"ÓÒÖÕÔ", u'O'}, {u"úùü", u'u'}, {u"ÚÙÜ", u'U'},
    {u"ç", u'c'},     {u"Ç", u'C'},     {u"ñ", u'n'},     {u"Ñ", u'N'},
};
// The space is in this list, but the dot, the hyphen and the slash are not.
const QString Excluidos = u"<>!@#$%¨&*()_+={}[]?;:,|*\"~^´`æÆø£Øƒªº¿®½¼ßµþýÝ "_s;

// ---- EAN-13
const char *const ConjuntoA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                   "0110001", "0101111", "0111011", "0110111", "0001011"};
const char *const ConjuntoB[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                   "0111001", "0000101", "0010001", "0001001", "0010111"};
const char *const ConjuntoC[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                   "1001110", "1010000", "1000100", "1001000", "1110100"};
// Indexed by the first digit of the code, which has no bars of its own: it shows in the choice of
// set A or B for the next six digits. A first digit 7 gives "ABABAB".
const char *const Paridade[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                  "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

int digitoOuErro(QChar c) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        throw EConvertError(u"'%1' não é um valor inteiro válido."_s.arg(c));
    return c.unicode() - u'0';
}

// ---- Windows-1252
const char16_t Cp1252Alto[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code points below 0x80 and from 0xA0 to 0xFF have the same number in Windows-1252. The others
// are searched in the table of the bytes 0x80 to 0x9F, whose position gives the byte: U+20AC is at
// index 0 and becomes 0x80.
QByteArray paraCp1252(const QString &s) {
    QByteArray r;
    r.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            r.append(char(u));
            continue;
        }
        // Stays when the character has no Windows-1252 byte. A character outside the basic plane
        // is two QChars and so gives two question marks.
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (Cp1252Alto[i] != 0 && Cp1252Alto[i] == u)
                b = char(0x80 + i);
        r.append(b);
    }
    return r;
}

} // namespace

int TGeralTextos::anoAtual() const {
    // The const_cast is there because Servicos() cannot be called on a const object. Without a
    // clock service the system date is used.
    const auto &relogio = const_cast<TGeral &>(geral()).Servicos().so.relogio;
    return (relogio ? relogio->agora().date() : QDate::currentDate()).year();
}

// ---- Dates and times

QString TGeralTextos::FormataData(const QString &Data, int Dias) const {
    // A blank mask is not a special case here and raises like any invalid date. "31/01/2024" with
    // `Dias` 1 gives "2024-02-01".
    const QDate d = textoParaData(Data, anoAtual());
    if (!d.isValid())
        throw naoEhData(Data);
    return d.addDays(Dias).toString(u"yyyy-MM-dd"_s);
}

// Blank and invalid texts both give a null date; VerificaData tells them apart.
QDate TGeralTextos::TextoParaData(const QString &Data) const {
    if (vazio(Data, QLatin1Char('/')))
        return QDate();
    return textoParaData(Data, anoAtual());
}

// `NuloEErrro` decides blank values alone: true makes them fail, false lets them pass.
bool TGeralTextos::VerificaData(const QString &Data, bool NuloEErrro) const {
    // Empty only when no digit position holds anything: a half-typed date is an invalid date.
    if (vazio(Data, QLatin1Char('/')))
        return !NuloEErrro;
    return TextoParaData(Data).isValid();
}

bool TGeralTextos::VerificaHora(const QString &Hora, bool NuloEErrro) const {
    if (vazio(Hora, QLatin1Char(':')))
        return !NuloEErrro;
    return textoParaHora(Hora).isValid();
}

bool TGeralTextos::VerificaDataImportacao(const QString &Data, bool) const {
    // A text that reads as a plain integer is refused before the date is tried. The unnamed flag
    // has no effect, and a blank value always fails.
    if (VerificaInt(Data))
        return false;
    return textoParaData(Data, anoAtual()).isValid();
}

// Counts complete months, whichever date comes first, and the time of day does not enter the day
// comparison. From 15/01 to 14/03 the calendar difference is 2, but day 14 is before 15, so the
// result is 1.
int TGeralTextos::MesEntreDatas(const QDateTime &DataInicial, const QDateTime &DataFinal) const {
    const QDateTime &a = DataInicial <= DataFinal ? DataInicial : DataFinal;
    const QDateTime &b = DataInicial <= DataFinal ? DataFinal : DataInicial;
    int meses = (b.date().year() - a.date().year()) * 12 + (b.date().month() - a.date().month());
    if (b.date().day() < a.date().day())
        --meses;
    return meses;
}

// The age is taken at the server's date, so a wrong workstation clock does not change it.
int TGeralTextos::VerificaIdade(const QDate &dataNasc) {
    return Formatacao::idadeEmAnos(dataNasc, geral().DataServidor().date());
}

QString TGeralTextos::DateTimeToUTC(const QDateTime &Data) const {
    const QTimeZone zona = QTimeZone::systemTimeZone();
    // The bias has the opposite sign of the offset and is in minutes: a standard offset of -10800
    // seconds gives 180. Daylight time goes in separately because standardTimeOffset leaves it
    // out.
    return DateTimeToUTC(Data, -zona.standardTimeOffset(Data) / 60, zona.isDaylightTime(Data));
}

QString TGeralTextos::DateTimeToUTC(const QDateTime &Data, int Bias, bool HorarioDeVerao) {
    // The date and time are written as they are, not shifted; the suffix alone tells the offset.
    QString r = Data.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s);
    int b = Bias;
    // Bias 180 gives "-03:00"; with daylight time it falls to 120 and gives "-02:00".
    if (HorarioDeVerao)
        b -= 60;
    if (b >= 1) {
        // West of Greenwich: whole hours only.
        const int horas = b / -60;
        return r + (horas < 0 ? u"-"_s : QString()) +
               u"%1:00"_s.arg(std::abs(horas), 2, 10, QLatin1Char('0'));
    }
    // At or east of Greenwich: "+hh:mm".
    const int minutos = -b;
    // A bias of -330 gives 330 minutes and the suffix "+05:30"; a bias of 0 gives "+00:00".
    return r +
           u"+%1:%2"_s.arg(minutos / 60, 2, 10, QLatin1Char('0')).arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

QString TGeralTextos::UTC() {
    const QDateTime agora = geral().DataServidor();
    // This offset already includes daylight time. The sign is written apart and the absolute value
    // is split, so -210 minutes gives "-03:30" with the half hour kept.
    const int desvio = QTimeZone::systemTimeZone().offsetFromUtc(agora) / 60;
    const int a = std::abs(desvio);
    return agora.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s) + (desvio < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           u"%1:%2"_s.arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0'));
}

// ---- Tax numbers

namespace {
// Weighted sum modulo 11, where a result of 10 or 11 counts as 0. For the CPF digits 123456789 the
// first sum is 210, the remainder 1 and the result 10, so the digit is 0. The second sum is 255,
// the remainder 2, and the digit is 9.
int digitoVerificador(const QString &s, const int *pesos, int n, int extra) {
    int soma = extra;
    for (int i = 0; i < n; ++i)
        soma += (s.at(i).unicode() - u'0') * pesos[i];
    const int d = 11 - soma % 11;
    return d >= 10 ? 0 : d;
}

// Needed because a CPF such as 11111111111 satisfies both check digits and would otherwise pass.
bool repetido(const QString &s) {
    for (const QChar c : s)
        if (c != s.at(0))
            return false;
    return true;
}
} // namespace

bool TGeralTextos::CheckCPF(const QString &cpf) const {
    // The length is tested first, so the fixed positions read below exist. Punctuation is refused:
    // the caller passes bare digits.
    if (cpf.size() != 11 || !soDigitos(cpf) || repetido(cpf))
        return false;
    static const int p1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3};
    const int d1 = digitoVerificador(cpf, p1, 9, 0);
    // The second digit also covers the first one with weight 2. The weights in p2 stop at the
    // ninth digit, so that share goes in through `extra`.
    const int d2 = digitoVerificador(cpf, p2, 9, d1 * 2);
    return cpf.at(9).unicode() - u'0' == d1 && cpf.at(10).unicode() - u'0' == d2;
}

bool TGeralTextos::CheckCNPJ(const QString &cnpj) const {
    if (cnpj.size() != 14 || !soDigitos(cnpj) || repetido(cnpj))
        return false;
    static const int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // The weights run down to 2 and restart at 9. As with the CPF, the first check digit enters
    // the second sum through `extra` with weight 2.
    static const int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
    const int d1 = digitoVerificador(cnpj, p1, 12, 0);
    const int d2 = digitoVerificador(cnpj, p2, 12, d1 * 2);
    return cnpj.at(12).unicode() - u'0' == d1 && cnpj.at(13).unicode() - u'0' == d2;
}

QString TGeralTextos::FormataCPF(const QString &CPF) const {
    // Cuts by position without checking: "12345678909" gives "123.456.789-09", and an empty text
    // still gives "..-".
    return CPF.mid(0, 3) + QLatin1Char('.') + CPF.mid(3, 3) + QLatin1Char('.') + CPF.mid(6, 3) +
           QLatin1Char('-') + CPF.mid(9, 2);
}

QString TGeralTextos::FormataCNPJ(const QString &CNPJ) const {
    // "12345678000195" gives "12.345.678/0001-95"; shorter texts keep all the separators here too.
    return CNPJ.mid(0, 2) + QLatin1Char('.') + CNPJ.mid(2, 3) + QLatin1Char('.') + CNPJ.mid(5, 3) +
           QLatin1Char('/') + CNPJ.mid(8, 4) + QLatin1Char('-') + CNPJ.mid(12, 2);
}

// ---- Text

QString TGeralTextos::RetornaNumeros(const QString &Texto) const {
    return Formatacao::soDigitos(Texto);
}

QString TGeralTextos::ApenasNumeros(const QString &Texto) const {
    const QString d = Formatacao::soDigitos(Texto);
    // Text without digits gives eleven zeros, the length of a CPF, so the result is never empty.
    // CheckCPF refuses that value as a repeated digit.
    return d.isEmpty() ? u"00000000000"_s : d;
}

QString TGeralTextos::CompletaString(const QString &texto, int Qtd, QChar Caractere, bool Direita) const {
    if (Qtd <= 0)
        return QString();
    // The result has exactly `Qtd` characters. "12" with 5, '0' and `Direita` false gives "00012";
    // a longer text is cut on the right, so "123456" with 3 gives "123".
    const QString r = Direita ? texto.leftJustified(Qtd, Caractere) : texto.rightJustified(Qtd, Caractere);
    return r.left(Qtd);
}

QString TGeralTextos::TrocaCaracterEspecial(const QString &aTexto, bool aLimExt) const {
    QString r = aTexto;
    for (const TTroca &t : Letras)
        for (const char16_t *p = t.de; *p; ++p)
            r.replace(QChar(*p), t.para);
    // Runs after the letters were replaced, so it sees plain letters. Since the space is excluded
    // too, "Rua A, 10" becomes "RuaA10".
    if (aLimExt) {
        QString limpo;
        limpo.reserve(r.size());
        for (const QChar c : r)
            if (!Excluidos.contains(c))
                limpo += c;
        r = limpo;
    }
    return r;
}

QString TGeralTextos::RemoveAcento(const QString &Str) const {
    QString r = Str;
    for (qsizetype i = 0; i < r.size(); ++i) {
        // Letters missing from the table stay as they are: "ñ" is kept here, whereas
        // TrocaCaracterEspecial turns it into "n".
        const qsizetype k = Acentuadas.indexOf(r.at(i));
        if (k >= 0)
            r[i] = SemAcento.at(k);
    }
    return r;
}

QString TGeralTextos::RemoveZeros(const QString &S) const {
    qsizetype fim = S.size();
    while (fim > 0 && S.at(fim - 1).unicode() <= 32)
        --fim;
    qsizetype inicio = 0;
    // Stopping before the last character keeps a lone zero: "000" gives "0", and " 0012 " gives
    // "12". A text of blanks alone gives the empty text, because `fim` has already reached 0.
    while (inicio < fim - 1 && (S.at(inicio) == QLatin1Char('0') || S.at(inicio).unicode() <= 32))
        ++inicio;
    return S.mid(inicio, fim - inicio);
}

QString TGeralTextos::RetornaColunaCSV(const QString &Texto, const QString &Separador, int Coluna) const {
    QString s = Texto;
    if (!Separador.isEmpty()) {
        // Columns count from 1. For column 2 of "a;b;c" one pass removes "a;", and the cut below
        // leaves "b". Beyond the last column nothing more is removed, so column 5 gives "c".
        for (int i = 1; i < Coluna; ++i) {
            const qsizetype p = s.indexOf(Separador);
            // Steps over one character, which fits a separator of length one.
            if (p >= 0)
                s.remove(0, p + 1);
        }
        const qsizetype p = s.indexOf(Separador);
        if (p >= 0)
            s.truncate(p);
    }
    // Quotes are dropped after the split, so they do not protect a separator written between them.
    return s.remove(QLatin1Char('"'));
}

bool TGeralTextos::ValidarEmail(const QString &email) const {
    static const QRegularExpression re(u"^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$"_s);
    return !email.isEmpty() && re.match(email).hasMatch();
}

QVariant TGeralTextos::IIF(bool Condicao, const QVariant &RetornoTrue, const QVariant &RetornoFalse) {
    // Being a function call, it has both results evaluated before the choice; a value that is
    // valid on one branch alone must not be computed in the arguments.
    return Condicao ? RetornoTrue : RetornoFalse;
}

// ---- Numbers

bool TGeralTextos::VerificaFloat(const QString &S) const {
    bool ok = false;
    Formatacao::textoParaFloat(S, &ok);
    return ok;
}

bool TGeralTextos::VerificaInt(const QString &S) const {
    bool ok = false;
    Formatacao::textoParaInteiro(S, &ok);
    return ok;
}

namespace {
// Format() of one floating-point argument: %[-][width][.precision](f|n|m|g|e), %% for a percent sign.
QString formataUmReal(const QString &formato, double v) {
    QString r;
    bool usado = false;
    for (qsizetype i = 0; i < formato.size(); ++i) {
        const QChar c = formato.at(i);
        if (c != QLatin1Char('%')) {
            r += c;
            continue;
        }
        if (i + 1 < formato.size() && formato.at(i + 1) == QLatin1Char('%')) {
            r += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        const bool esquerda = j < formato.size() && formato.at(j) == QLatin1Char('-');
        if (esquerda)
            ++j;
        // A precision of -1 means none was written, and the conversion then uses its default;
        // "%.f" gives precision 0.
        int largura = 0, precisao = -1;
        while (j < formato.size() && formato.at(j).isDigit())
            largura = largura * 10 + formato.at(j++).digitValue();
        if (j < formato.size() && formato.at(j) == QLatin1Char('.')) {
            precisao = 0;
            ++j;
            while (j < formato.size() && formato.at(j).isDigit())
                precisao = precisao * 10 + formato.at(j++).digitValue();
        }
        // Raises when the format ends before the type letter, or at a second conversion, since
        // there is one argument to print.
        if (j >= formato.size() || usado)
            throw EConvertError(u"Formato '%1' inválido ou incompatível com o argumento"_s.arg(formato));
        const QChar tipo = formato.at(j).toLower();
        QString t;
        if (tipo == QLatin1Char('f')) {
            t = Formatacao::floatFixo(v, precisao < 0 ? 2 : precisao);
        } else if (tipo == QLatin1Char('n')) {
            t = Formatacao::agrupaMilhar(Formatacao::floatFixo(v, precisao < 0 ? 2 : precisao));
        } else if (tipo == QLatin1Char('m')) {
            // The absolute value is formatted so that the minus sign can stand before the currency
            // symbol: -5 gives "-R$ 5,00".
            const QString n =
                Formatacao::agrupaMilhar(Formatacao::floatFixo(std::fabs(v), precisao < 0 ? 2 : precisao));
            t = (v < 0 ? u"-R$ "_s : u"R$ "_s) + n;
        } else if (tipo == QLatin1Char('g')) {
            t = QString::number(v, 'g', precisao < 0 ? 15 : std::max(precisao, 1))
                    .replace(QLatin1Char('.'), QLatin1Char(','));
        } else if (tipo == QLatin1Char('e')) {
            // The precision here counts all significant digits, while Qt counts those after the
            // decimal mark, hence the subtraction of 1.
            t = QString::number(v, 'E', (precisao < 0 ? 15 : std::max(precisao, 1)) - 1)
                    .replace(QLatin1Char('.'), QLatin1Char(','));
        } else {
            throw EConvertError(u"Formato '%1' inválido ou incompatível com o argumento"_s.arg(formato));
        }
        // The width is a minimum and never cuts: "%10.2n" with 1234.5 gives "1.234,50" with two
        // blanks before it.
        r += esquerda ? t.leftJustified(largura) : t.rightJustified(largura);
        usado = true;
        i = j;
    }
    return r;
}
} // namespace

QString TGeralTextos::FormataMoeda(const QString &Formato, double vl) const {
    QString r = formataUmReal(Formato, vl);
    // Every group separator goes ("1.234.567,89" -> "1234567.89"), not only the first.
    r.remove(QLatin1Char('.'));
    // The comma becomes a point after the group separators are gone; in the opposite order the new
    // decimal point would be removed as well.
    const qsizetype v = r.indexOf(QLatin1Char(','));
    if (v >= 0)
        r[v] = QLatin1Char('.');
    return r;
}

double TGeralTextos::ConverteMoedaStr(const QString &valor) const {
    QString s = valor;
    // Every dot is taken as a group separator: "R$1.234,56" becomes "1234,56", but "12.50" becomes
    // "1250". The error message shows the text after this clean-up.
    s.remove(u"R$"_s).remove(QLatin1Char('.')).remove(QLatin1Char('%'));
    bool ok = false;
    const double d = Formatacao::textoParaFloat(s, &ok);
    if (!ok)
        throw EConvertError(u"'%1' não é um número válido."_s.arg(s));
    return d;
}

// ---- Amounts in words

QString TGeralTextos::valorPorExtenso(double vlr) const {
    return Extenso::valorPorExtenso(vlr);
}
QString TGeralTextos::valorPorExtenso(Dinheiro vlr) const {
    // The money type goes on as whole cents, so this overload involves no floating-point value.
    return Extenso::valorPorExtenso(qint64(vlr.emCentavos()));
}
QString TGeralTextos::Extenso(double Valor, bool Moeda, int Tipo) const {
    return Extenso::extenso(Valor, Moeda, Tipo);
}
QString TGeralTextos::Extenso(Dinheiro Valor, bool Moeda, int Tipo) const {
    return Extenso::extenso(qint64(Valor.emCentavos()), Moeda, Tipo);
}

// ---- EAN-13

QString TGeralTextos::Digito(const QString &cdBarra) const {
    const QString s = cdBarra.trimmed();
    int soma = 0;
    // The weights alternate 1 and 3 from the left, which suits the twelve digits before an EAN-13
    // check digit. For 123456789012 the sum is 92.
    for (qsizetype i = 0; i < s.size(); ++i)
        soma += digitoOuErro(s.at(i)) * (i % 2 == 0 ? 1 : 3);
    // The distance to the next multiple of ten: 92 gives 100 - 92 = 8. A sum of 90 gives 10, which
    // counts as 0.
    const int d = (soma / 10 + 1) * 10 - soma;
    return QString::number(d == 10 ? 0 : d);
}

QString TGeralTextos::ModulosEAN13(const QString &CodBarras) const {
    if (CodBarras.size() != 13)
        throw EConvertError(u"'%1' não é um código EAN-13 (13 dígitos)."_s.arg(CodBarras));
    const QChar primeiro = CodBarras.at(0);
    const bool ehDigito = primeiro >= QLatin1Char('0') && primeiro <= QLatin1Char('9');
    // One set letter for each of the twelve drawn digits: the left six follow the first digit, the
    // right six always use set C. A first character that is not a digit selects the pattern of 0,
    // whereas the others raise.
    const QString padrao =
        QString::fromLatin1(Paridade[ehDigito ? primeiro.unicode() - u'0' : 0]) + u"CCCCCC"_s;
    QString m = u"101"_s;
    for (int k = 1; k <= 12; ++k) {
        const int d = digitoOuErro(CodBarras.at(k));
        const QChar conjunto = padrao.at(k - 1);
        m += QString::fromLatin1(conjunto == QLatin1Char('A')   ? ConjuntoA[d]
                                 : conjunto == QLatin1Char('B') ? ConjuntoB[d]
                                                                : ConjuntoC[d]);
        if (k == 6)
            m += u"01010"_s;
    }
    // The result has 95 modules: 3 for the start, 42 for the left half, 5 for the centre, 42 for
    // the right half and 3 for the end. The check digit is drawn as given, not verified.
    return m + u"101"_s;
}

void TGeralTextos::GeraBarrasEAN13(const QString &CodBarras, QImage &Imagem) const {
    const QString modulos = ModulosEAN13(CodBarras); // refuses before anything is drawn
    // An image passed in keeps its size. The default width of 115 holds the 95 modules, which
    // start at x = 10, with 10 pixels left on the right.
    if (Imagem.isNull())
        Imagem = QImage(115, 45, QImage::Format_RGB32);
    Imagem.fill(Qt::white);
    QPainter p(&Imagem);
    // Each module is one pixel wide, so smoothing would blur the edges between bars.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    QFont f = p.font();
    f.setPointSize(8);
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(Qt::black);
    const int altoTexto = Imagem.height() - 28;
    const auto texto = [&](int x, const QString &t) {
        p.drawText(QRect(x, 28, 60, altoTexto), Qt::AlignLeft | Qt::AlignTop, t);
    };
    texto(2, CodBarras.left(1));
    texto(16, CodBarras.mid(1, 6));
    texto(62, CodBarras.mid(7, 6));
    for (int i = 0; i < modulos.size(); ++i) {
        // The start, centre and end modules (0 to 2, 45 to 49 and 92 to 94) reach down to 35
        // pixels; the others stop at 28, where the digits begin.
        const bool guarda = i < 3 || (i >= 45 && i < 50) || i >= 92;
        p.fillRect(10 + i, 0, 1, guarda ? 35 : 28, modulos.at(i) == QLatin1Char('1') ? Qt::black : Qt::white);
    }
}

// ---- Colours, processes, identifiers, objects, variants

TColor TGeralTextos::IncColor(TColor MyColor, double Factor) {
    TColor r = 0;
    // Handles the low three bytes one at a time and drops the top byte. With `Factor` 0.1 a
    // channel of 200 becomes 220, and 250 becomes 275, which is clamped to 255 so that it cannot
    // spill into the next channel. A negative factor darkens.
    for (int desloca = 0; desloca <= 16; desloca += 8) {
        const double c = double((MyColor >> desloca) & 0xFF);
        const double v = std::nearbyint(c + c * Factor); // half to even
        r |= TColor(std::clamp(v, 0.0, 255.0)) << desloca;
    }
    return r;
}

QColor TGeralTextos::CorDe(TColor c) {
    // Red is in the low byte: 0x0000FF is pure red, the reverse of the usual RRGGBB notation.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

bool TGeralTextos::ProcessoExiste(const QString &NomeExe) const {
    const QDir proc(u"/proc"_s);
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The numeric entries of /proc are the processes. On a system without /proc the list is
        // empty and the answer is false.
        if (!soDigitos(pid))
            continue;
        QString caminho = QFileInfo(proc.filePath(pid + u"/exe"_s)).symLinkTarget();
        if (caminho.isEmpty()) {
            // Another user's process: its first argument names the program.
            QFile f(proc.filePath(pid + u"/cmdline"_s));
            if (f.open(QIODevice::ReadOnly))
                caminho = QString::fromLocal8Bit(f.readAll().split('\0').value(0));
        }
        if (caminho.isEmpty())
            continue;
        // `NomeExe` may be a full path or a bare file name; letter case is ignored in both
        // comparisons.
        if (caminho.compare(NomeExe, Qt::CaseInsensitive) == 0 ||
            QFileInfo(caminho).fileName().compare(NomeExe, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString TGeralTextos::GerarGuid() const {
    const QUuid id = QUuid::createUuid();
    return id.isNull() ? QString() : id.toString(QUuid::WithoutBraces).toUpper();
}

QStringList TGeralTextos::ObjectToString(const QObject *Obj) const {
    QStringList r;
    if (!Obj)
        return r;
    const QMetaObject *mo = Obj->metaObject();
    // Walks the declared properties, inherited ones included, so objectName takes part; dynamic
    // properties do not.
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty prop = mo->property(i);
        const QVariant v = prop.read(Obj);
        QString texto;
        if (prop.isEnumType()) {
            const QMetaEnum e = prop.enumerator();
            // Enumerations are written by name, and flags as their names joined with "|". A value
            // without a name gives an empty text and is left out below.
            texto = QString::fromLatin1(e.isFlag() ? e.valueToKeys(v.toInt())
                                                   : QByteArray(e.valueToKey(v.toInt())));
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            texto = Formatacao::floatFixo(v.toDouble(), 2).replace(QLatin1Char(','), QLatin1Char('.'));
        } else {
            texto = v.toString();
        }
        if (texto.trimmed().isEmpty())
            continue;
        r << (QString::fromLatin1(prop.name()) + QLatin1Char('=') + texto).trimmed();
    }
    return r;
}

QByteArray TGeralTextos::VarStrNull(const QVariant &V) const {
    // Null gives no bytes at all, unlike an empty list, which gives "[]".
    if (!V.isValid() || V.isNull())
        return QByteArray();
    if (V.typeId() == QMetaType::QVariantList || V.typeId() == QMetaType::QStringList)
        return VarArrayToStr(V);
    return paraCp1252(V.toString());
}

QByteArray TGeralTextos::VarArrayToStr(const QVariant &vArray) const {
    if (vArray.typeId() != QMetaType::QVariantList && vArray.typeId() != QMetaType::QStringList)
        return paraCp1252(vArray.toString());
    // A list holding 7, "abc" and true gives "[7|abc|True]". Nested variant lists come back
    // through this method and keep their own brackets.
    QByteArray r("[");
    const QVariantList itens = vArray.toList();
    for (qsizetype i = 0; i < itens.size(); ++i) {
        if (i > 0)
            r += '|';
        const QVariant &e = itens.at(i);
        switch (e.typeId()) {
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::LongLong:
            r += QByteArray::number(e.toLongLong());
            break;
        case QMetaType::Float:
        case QMetaType::Double:
            r += paraCp1252(Formatacao::floatGeral(e.toDouble()));
            break;
        case QMetaType::QDate:
            r += paraCp1252(e.toDate().toString(u"dd/MM/yyyy"_s));
            break;
        case QMetaType::QDateTime:
            r += paraCp1252(e.toDateTime().toString(u"dd/MM/yyyy HH:mm:ss"_s));
            break;
        case QMetaType::QString:
            r += paraCp1252(e.toString());
            break;
        case QMetaType::Bool:
            r += e.toBool() ? "True" : "False";
            break;
        case QMetaType::UChar:
            // Appended as one raw byte, not as its decimal text.
            r += char(e.value<uchar>());
            break;
        case QMetaType::QByteArray:
            r += e.toByteArray();
            break;
        case QMetaType::QVariantList:
            r += VarArrayToStr(e);
            break;
        // An item of another type writes nothing but keeps its bar, so the positions hold: 1,
        // null, 3 gives "[1||3]".
        default:
            break;
        }
    }
    return r + ']';
}

namespace {
QString embaralha(const QString &entrada, int StartKey, int MultKey, int AddKey, bool cifrando) {
    // The counter of the original is 8 bits wide: only the first (length mod 256) characters count.
    const int n = int(entrada.size() % 256);
    quint32 k = quint32(StartKey);
    QString r;
    r.reserve(n);
    for (int i = 0; i < n; ++i) {
        const quint32 c = entrada.at(i).unicode();
        // The low byte of the character is combined with bits 8 to 23 of the key, so the output
        // can be any 16-bit value, not just a byte.
        const quint16 saida = quint16((c & 0xFF) ^ ((k >> 8) & 0xFFFF));
        r += QChar(saida);
        // The key is always fed with the ciphered character: the output when ciphering, the input
        // when deciphering. This makes the key take the same sequence of values in both
        // directions.
        const quint32 f = cifrando ? saida : c;
        // Unsigned arithmetic, so the overflow wraps modulo 2^32 in a defined way; signed integers
        // would not guarantee that.
        k = ((f & 0xFF) + k) * quint32(MultKey) + quint32(AddKey);
    }
    return r;
}
} // namespace

QString TGeralTextos::EncryptSTR(const QString &InString, int StartKey, int MultKey, int AddKey) const {
    return embaralha(InString, StartKey, MultKey, AddKey, true);
}

QString TGeralTextos::DecryptSTR(const QString &InString, int StartKey, int MultKey, int AddKey) const {
    // Needs the same three keys as EncryptSTR, because the key sequence starts from them.
    return embaralha(InString, StartKey, MultKey, AddKey, false);
}

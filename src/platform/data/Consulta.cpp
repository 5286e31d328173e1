/*
 * Runs a statement through the connection, keeps the whole result in memory and converts cells of
 * the current row on request. Open replaces columns and rows together and puts the cursor on row
 * 0. A TCampo holds just a pointer to its query and a column number, so each read goes back to
 * whatever row is current: it follows the cursor, and it must not outlive the query. Dates stored
 * as text are parsed by the DadosSQL functions at the end, which read the common forms digit by
 * digit before falling back to Qt's format parser.
 */
#include "Consulta.h"

#include "Conexao.h"

#include <QLocale>
#include <cmath>

using namespace Qt::StringLiterals;

TConsulta::TConsulta(TConexaoBD *conexao, const QString &sql) : m_conexao(conexao), m_sql(sql) {}

TConsulta::~TConsulta() = default;

void TConsulta::setSQL(const QString &sql) {
    // Rows of the old statement must not be read under the new text. The parameters stay set.
    Close();
    m_sql = sql;
}

TConsulta &TConsulta::setParam(const QString &nome, const QVariant &valor) {
    QString n = nome;
    // ":Id" and "id" reach the same entry, and setting it again replaces the value. param() lowers
    // the case too, but takes the name without its colon.
    if (n.startsWith(QLatin1Char(':')))
        n = n.mid(1);
    m_params.insert(n.toLower(), valor);
    return *this;
}

QVariant TConsulta::param(const QString &nome) const {
    return m_params.value(nome.toLower());
}

void TConsulta::Close() {
    m_ativa = false;
    m_linhas.clear();
    m_colunas.clear();
    m_linha = 0;
}

void TConsulta::Open() {
    // Closing first means that a failure in executa leaves the query inactive, since m_ativa is
    // set after it returns.
    Close();
    if (!m_conexao)
        throw EDatabaseError(u"Conexão não informada."_s);
    m_conexao->executa(m_sql, m_params, &m_colunas, &m_linhas);
    m_ativa = true;
    m_linha = 0;
}

int TConsulta::ExecSQL() {
    Close();
    if (!m_conexao)
        throw EDatabaseError(u"Conexão não informada."_s);
    return m_conexao->Executar(m_sql, m_params);
}

int TConsulta::indiceCampo(const QString &nome) const {
    // When two columns share a name, the leftmost one wins.
    for (int i = 0; i < m_colunas.size(); ++i)
        if (m_colunas.at(i).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TCampo TConsulta::FieldByName(const QString &nome) const {
    if (!m_ativa)
        throw EDatabaseError(u"%1: Cannot perform this operation on a closed dataset"_s.arg(
            m_nome.isEmpty() ? u"Query"_s : m_nome));
    const int i = indiceCampo(nome);
    if (i < 0)
        throw EDatabaseError(u"%1: Field '%2' not found"_s.arg(m_nome.isEmpty() ? u"Query"_s : m_nome, nome));
    return TCampo(this, i);
}

QVariant TConsulta::valorAtual(int coluna) const {
    // setRecNo stores its index unchecked and Next may stop one past the last row. Such a position
    // gives an invalid variant, which the accessors treat as Null.
    if (m_linha < 0 || m_linha >= m_linhas.size())
        return QVariant();
    return m_linhas.at(m_linha).at(coluna);
}

// ---- TCampo

QVariant TCampo::Value() const {
    return m_c->valorAtual(m_col);
}
bool TCampo::IsNull() const {
    return Value().isNull();
}
const QString &TCampo::FieldName() const {
    return m_c->Campos().at(m_col);
}

QString TCampo::AsString() const {
    const QVariant v = Value();
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        // Decimal comma, no thousands separator, 15 significant digits: 1234.5 becomes "1234,5".
        QLocale br(QLocale::Portuguese, QLocale::Brazil);
        br.setNumberOptions(QLocale::OmitGroupSeparator);
        return br.toString(v.toDouble(), 'g', 15);
    }
    return v.toString();
}

qint64 TCampo::AsLargeInt() const {
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong();
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Text gets no rounding, so "2.5"
    // raises EConvertError.
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    bool ok = false;
    const qint64 r = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(v.toString()));
    return r;
}

int TCampo::AsInteger() const {
    return int(AsLargeInt());
}

double TCampo::AsFloat() const {
    const QVariant v = Value();
    if (v.isNull())
        return 0.0;
    bool ok = false;
    // QVariant reads text with a decimal point whatever the locale: "12.5" converts, while "12,5",
    // the form AsString writes, raises.
    const double d = v.toDouble(&ok);
    if (!ok)
        throw EConvertError(u"'%1' is not a valid floating point value"_s.arg(v.toString()));
    return d;
}

bool TCampo::AsBoolean() const {
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        // Only these two words count as true in text, so "2" is false although the number 2 is
        // true.
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("1") || s == QLatin1String("true");
    }
    return v.toLongLong() != 0;
}

QDateTime TCampo::AsDateTime() const {
    return DadosSQL::dataHora(Value());
}
QDate TCampo::AsDate() const {
    return DadosSQL::data(Value());
}
Dinheiro TCampo::AsDinheiro() const {
    return Dinheiro::deReais(AsFloat());
}
QByteArray TCampo::AsBytes() const {
    return Value().toByteArray();
}

namespace {

// The decimal digits s[de, ate) as a number; -1 when any is not a digit.
int digitos(const QString &s, int de, int ate) {
    int n = 0;
    for (int i = de; i < ate; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// "yyyy-MM-dd" read digit by digit: lists read thousands of dates, and a format string is parsed
// anew on every call.
QDate dataIso(const QString &s) {
    // The length check protects the at() calls. Anything after the tenth character is ignored,
    // which lets dataHoraIso pass its whole text.
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return QDate();
    const int a = digitos(s, 0, 4), m = digitos(s, 5, 7), d = digitos(s, 8, 10);
    return a < 0 || m < 0 || d < 0 ? QDate() : QDate(a, m, d);
}

// "yyyy-MM-dd HH:mm:ss" the same way; invalid for anything else.
QDateTime dataHoraIso(const QString &s) {
    if (s.size() != 19 || s.at(10) != QLatin1Char(' ') || s.at(13) != QLatin1Char(':') ||
        s.at(16) != QLatin1Char(':'))
        return QDateTime();
    const QDate d = dataIso(s);
    const int h = digitos(s, 11, 13), m = digitos(s, 14, 16), seg = digitos(s, 17, 19);
    // QDateTime turns an invalid time into midnight, so "25:00:00" has to be refused here.
    if (!d.isValid() || h < 0 || m < 0 || seg < 0 || !QTime::isValid(h, m, seg, 0))
        return QDateTime();
    return QDateTime(d, QTime(h, m, seg));
}

} // namespace

QDate DadosSQL::data(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return QDate();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        // A bare date skips the date-time step; longer text goes through dataHora and loses its
        // time.
        if (s.size() == 10)
            return dataIso(s);
    }
    return dataHora(v).date();
}

QDateTime DadosSQL::dataHora(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // startOfDay gives the first moment that exists on that day, which is later than 00:00 where
    // the clocks go forward at midnight.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    if (s.size() == 10) {
        const QDate d = dataIso(s);
        return d.isValid() ? d.startOfDay() : QDateTime();
    }
    QString t = s;
    t.replace(QLatin1Char('T'), QLatin1Char(' '));
    // The stored form read directly: the format parser costs tens of thousands of instructions.
    if (const QDateTime r = dataHoraIso(t); r.isValid())
        return r;
    QDateTime r = QDateTime::fromString(t.left(19), u"yyyy-MM-dd HH:mm:ss"_s);
    // The fraction is padded on the right, so ".5" means 500 ms and not 5. Digits after the third
    // are dropped.
    if (r.isValid() && t.size() > 20 && t.at(19) == QLatin1Char('.'))
        r = r.addMSecs(t.mid(20, 3).leftJustified(3, QLatin1Char('0')).toInt());
    // Last attempt, for text without seconds such as "2024-05-01 10:20". If this fails too, the
    // result stays invalid.
    if (!r.isValid())
        r = QDateTime::fromString(t.left(16), u"yyyy-MM-dd HH:mm"_s);
    return r;
}

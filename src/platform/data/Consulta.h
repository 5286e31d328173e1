#pragma once
// A query: SQL text with ":name" parameters, opened into an in-memory result that can be walked
// (First/Next/Eof) and read by field name without regard to case.

#include "Dinheiro.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TConexaoBD;
class TConsulta;

// Raised for misuse of a dataset (unknown field, closed dataset).
class EDatabaseError;

// One field of the current row.
class TCampo {
public:
    TCampo(const TConsulta *c, int coluna) : m_c(c), m_col(coluna) {}
    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const; // Null gives ""
    int AsInteger() const;    // Null gives 0; text that is no number raises EConvertError
    qint64 AsLargeInt() const;
    double AsFloat() const; // Null gives 0
    bool AsBoolean() const;
    QDateTime AsDateTime() const; // from "yyyy-MM-dd[ HH:mm:ss]"; Null gives an invalid date-time
    QDate AsDate() const;
    Dinheiro AsDinheiro() const; // cents of a stored amount
    QByteArray AsBytes() const;
    const QString &FieldName() const;

private:
    const TConsulta *m_c;
    int m_col;
};

class TConsulta {
public:
    explicit TConsulta(TConexaoBD *conexao, const QString &sql = QString());
    ~TConsulta();
    TConsulta(const TConsulta &) = delete;
    TConsulta &operator=(const TConsulta &) = delete;

    void setConnection(TConexaoBD *c) { m_conexao = c; }
    TConexaoBD *Connection() const { return m_conexao; }
    void setSQL(const QString &sql);
    const QString &SQL() const { return m_sql; }
    // Parameters by name (without the colon); unset ones are Null.
    TConsulta &setParam(const QString &nome, const QVariant &valor);
    QVariant param(const QString &nome) const;
    void limpaParametros() { m_params.clear(); }
    const QVariantHash &parametros() const { return m_params; }

    void Open(); // throws EOleException
    void Close();
    bool Active() const { return m_ativa; }
    int ExecSQL(); // statement without rows; rows affected

    bool Eof() const { return !m_ativa || m_linha >= m_linhas.size(); }
    bool Bof() const { return m_linha <= 0; }
    bool IsEmpty() const { return m_linhas.isEmpty(); }
    void First() { m_linha = 0; }
    void Next() {
        if (m_linha < m_linhas.size())
            ++m_linha;
    }
    void Prior() {
        if (m_linha > 0)
            --m_linha;
    }
    void Last() { m_linha = m_linhas.isEmpty() ? 0 : m_linhas.size() - 1; }
    int RecordCount() const { return m_ativa ? int(m_linhas.size()) : 0; }
    int RecNo() const { return m_linha; }
    void setRecNo(int i) { m_linha = i; }

    TCampo FieldByName(const QString &nome) const; // raises EDatabaseError for an unknown field
    int indiceCampo(const QString &nome) const;    // -1 when absent
    const QStringList &Campos() const { return m_colunas; }
    const QVector<QVector<QVariant>> &Linhas() const { return m_linhas; }
    QVariant valor(int linha, int coluna) const { return m_linhas.at(linha).at(coluna); }
    QString nome() const { return m_nome; }
    void setNome(const QString &n) { m_nome = n; }

private:
    friend class TCampo;
    QVariant valorAtual(int coluna) const;

    TConexaoBD *m_conexao;
    QString m_sql;
    QString m_nome;
    QVariantHash m_params;
    bool m_ativa = false;
    QStringList m_colunas;
    QVector<QVector<QVariant>> m_linhas;
    int m_linha = 0;
};

#include "Erros.h"

using namespace Qt::StringLiterals;
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return u"EDatabaseError"_s; }
};

namespace DadosSQL {
// Date-time of a stored text ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz").
QDateTime dataHora(const QVariant &v);
// The date of the same texts, without a time of day.
QDate data(const QVariant &v);
} // namespace DadosSQL

// The database Null, as distinct from an unassigned (invalid) variant.
inline QVariant VarNull() {
    return QVariant::fromValue(nullptr);
}

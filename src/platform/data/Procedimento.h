#pragma once
// Stored procedures. A server declares each procedure (name, parameters with direction, type and
// length, body); a TProcedimento names one, fills its parameters by name and executes it on a
// connection. The body runs inside a savepoint of the caller's connection, so a procedure is atomic
// and a transaction the caller opened still decides commit or rollback.

#include "Conexao.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <span>

class TConsulta;

enum class TDirecao { Entrada, Saida, EntradaSaida, Retorno };
enum class TTipoParam { Inteiro, Texto, Data, DataHora, Moeda, Real, Booleano, Bytes };

struct TDefParametro {
    QString nome; // with "@"
    TTipoParam tipo = TTipoParam::Inteiro;
    TDirecao direcao = TDirecao::Entrada;
    int tamanho = 0; // declared length of a text; 0 = unlimited
};

class TContextoProc;
using TCorpoProc = std::function<void(TContextoProc &)>;

struct TDefProcedimento {
    QString nome;
    QVector<TDefParametro> parametros;
    TCorpoProc corpo;
};

// What a procedure body sees: its parameters and the caller's connection.
class TContextoProc {
public:
    TContextoProc(TConexaoBD &conexao, const TDefProcedimento &def, std::span<QVariant> valores);

    QVariant operator[](const QString &nome) const { return valor(nome); }
    QVariant valor(const QString &nome) const;
    bool nulo(const QString &nome) const { return valor(nome).isNull(); }
    void define(const QString &nome, QVariant v);

    TConexaoBD &conexao() { return m_conexao; }
    // Statement without rows; rows affected.
    int exec(const QString &sql, const TValoresSQL &parametros = {});
    // First column of the first row, Null without rows.
    QVariant volte(const QString &sql, const QVariantHash &parametros = {});
    // Key of the last row inserted on this connection.
    qint64 ultimoId();
    // Refuses with a provider error carrying `mensagem` (RAISERROR).
    [[noreturn]] void erro(const QString &mensagem) const;
    // A message given with the answer (PRINT), read by the caller through TProcedimento::Aviso().
    void avisa(const QString &texto);

private:
    int indice(const QString &nome) const;
    TConexaoBD &m_conexao;
    const TDefProcedimento &m_def;
    std::span<QVariant> m_valores;
};

class TParametro {
public:
    const QString &Name() const { return def.nome; }
    TDirecao Direction() const { return def.direcao; }
    QVariant Value;
    TDefParametro def;
};

class TProcedimento {
public:
    explicit TProcedimento(TConexaoBD *conexao, const QString &nome = QString());
    void setConnection(TConexaoBD *c);
    TConexaoBD *Connection() const { return m_conexao; }
    // "SPIcontrato", "dbo.SPIcontrato;1": case and decorations do not matter.
    void setProcedureName(const QString &nome);
    const QString &ProcedureName() const { return m_nome; }

    // The parameters as the server declares them ("Refresh"); values cleared to Null.
    QVector<TParametro> &Parameters();
    // By name, with or without "@", without regard to case; unknown names raise EOleException.
    TParametro &ParamByName(const QString &nome);
    TProcedimento &set(const QString &nome, const QVariant &valor) {
        ParamByName(nome).Value = valor;
        return *this;
    }
    QVariant get(const QString &nome) { return ParamByName(nome).Value; }
    void limpaValores();

    void ExecProc(); // throws EOleException
    // The message the procedure gave with its answer (why it refused), or empty.
    QString Aviso() const;

    static QString normalizaNome(const QString &nome);

private:
    const TDefProcedimento &definicao();
    TConexaoBD *m_conexao;
    QString m_nome;
    const TDefProcedimento *m_def = nullptr;
    QVector<TParametro> m_params;
};

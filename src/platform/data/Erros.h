#pragma once
// Exceptions of the program. The class name is part of what the user sees ("Erro: EConvertError.")
// and what the global handler sorts by, so every class reports its own name.

#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString mensagem) : m_mensagem(std::move(mensagem)), m_utf8(m_mensagem.toUtf8()) {}
    ~Exception() override = default;

    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    const QString &Message() const { return m_mensagem; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_mensagem;
    QByteArray m_utf8;
};

// The silent abort: stops an operation without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    QString ClassName() const override { return QStringLiteral("EAbort"); }
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EConvertError"); }
};

// Errors reported by the database provider, worded as SQL Server words them.
class EOleException : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EOleException"); }
};

// Texts the provider uses for the conditions the program recognises.
namespace TextosBD {
inline const QString SemConexao =
    QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server não existe ou acesso negado.");
inline const QString ConexaoPerdida = QStringLiteral(
    "[DBNETLIB][ConnectionRead (recv()).]Falha geral de rede. Verifique a documentação da rede.");
} // namespace TextosBD

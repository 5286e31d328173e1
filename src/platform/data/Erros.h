#pragma once
// Exceptions of the program. The class name is part of what the user sees ("Erro: EConvertError.")
// and what the global handler sorts by, so every class reports its own name.

#include <QPointer>
#include <QString>
#include <exception>

using namespace Qt::StringLiterals;

class Exception : public std::exception {
public:
    explicit Exception(QString mensagem) : m_mensagem(std::move(mensagem)), m_utf8(m_mensagem.toUtf8()) {}
    ~Exception() override = default;

    virtual QString ClassName() const { return u"Exception"_s; }
    const QString &Message() const { return m_mensagem; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_mensagem;
    QByteArray m_utf8;
};

// What the user is told when the system refuses memory: the operation ends, never the program.
inline const QString MsgMemoriaInsuficiente =
    u"Não há memória suficiente para concluir a operação: ela foi interrompida. Feche outros programas "
    "ou janelas e tente de novo."_s;

// The silent abort: stops an operation without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception(u"Operation aborted"_s) {}
    QString ClassName() const override { return u"EAbort"_s; }
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return u"EConvertError"_s; }
};

class TConexaoBD;

// Errors reported by the database provider, worded as SQL Server words them, or in the user's words
// with what to do when the provider has no such text.
class EOleException : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return u"EOleException"_s; }

    // The connection the error came from, when known: a lost one is the one to reconnect.
    TConexaoBD *conexao() const;
    void setConexao(TConexaoBD *c);
    // The text is for the user as it stands (a full disk, a damaged file), not for support.
    bool paraOUsuario() const { return m_paraOUsuario; }
    void setParaOUsuario(bool v) { m_paraOUsuario = v; }
    // A refusal by the data's own rules (a key, a procedure's check), its reason in Portuguese: the
    // window that wrote may act on it (list again); anything that only shows it shows it as it stands.
    bool recusa() const { return m_recusa; }
    void setRecusa(bool v) { m_recusa = v; }

private:
    QPointer<TConexaoBD> m_conexao;
    bool m_paraOUsuario = false;
    bool m_recusa = false;
};

// Texts the provider uses for the conditions the program recognises.
namespace TextosBD {
inline const QString SemConexao =
    u"[DBNETLIB][ConnectionOpen (Connect()).]SQL Server não existe ou acesso negado."_s;
inline const QString DiscoCheio =
    u"O disco do servidor está cheio: nada foi gravado. Libere espaço no disco do "
    "servidor e tente de novo."_s;
// A write waited for the lock another workstation holds until the server's time-out.
inline const QString OutraEstacaoGravando = u"Outra estação está gravando estes dados. Nada foi gravado; "
                                            "aguarde um instante e repita a operação."_s;
inline const QString ConexaoPerdida =
    u"[DBNETLIB][ConnectionRead (recv()).]Falha geral de rede. Verifique a documentação da rede."_s;
// A deadlock or a serialization failure: the server undid this workstation's work.
inline const QString AlteradoAoMesmoTempo =
    u"Outra estação alterou estes dados ao mesmo tempo. Nada foi gravado; repita a operação."_s;
} // namespace TextosBD

#pragma once
// FTP over TLS (explicit FTPS, TLS required on both channels) through libcurl. The credentials go
// to libcurl apart from the address and never into a message. Each transfer runs on a worker
// thread and is waited on in a local event loop, so the windows keep painting.

#include "Erros.h"

#include <QString>

#include <memory>

class QIODevice;

// An FTP failure; its class name is libcurl's name of the error ("CURLE_LOGIN_DENIED").
class EErroFTP : public Exception {
public:
    EErroFTP(QString classe, QString mensagem)
        : Exception(std::move(mensagem)), m_classe(std::move(classe)) {}
    QString ClassName() const override { return m_classe; }

private:
    QString m_classe;
};

struct TAcessoFtp {
    QString servidor; // "host" or "host:port" (21 when absent)
    QString usuario;
    QString senha;
    QString autoridades; // PEM file of extra trusted CAs; empty: the system's
    int esperaConexaoMs = 30000;
};

class TClienteFtp {
public:
    explicit TClienteFtp(TAcessoFtp acesso);
    ~TClienteFtp();
    TClienteFtp(const TClienteFtp &) = delete;
    TClienteFtp &operator=(const TClienteFtp &) = delete;

    // Connects and logs in; the transfers below reuse the connection.
    void conecta();
    // Ends the conversation (QUIT) when connected.
    void desconecta();
    bool conectado() const { return m_conectado; }

    // Stores the local file as `pasta`/`nomeRemoto`, replacing a remote file of that name.
    void envia(const QString &pasta, const QString &arquivoLocal, const QString &nomeRemoto);
    // Fetches `pasta`/`nomeRemoto` into `destino`.
    void baixa(const QString &pasta, const QString &nomeRemoto, QIODevice &destino);
    void apaga(const QString &pasta, const QString &nomeRemoto);

    // A remote name must be one plain path component: no "/", "\", CR, LF, "." or "..".
    static bool nomeValido(const QString &nome);

private:
    struct Estado;
    std::unique_ptr<Estado> m;
    bool m_conectado = false;
};

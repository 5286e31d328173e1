#pragma once
// The program's one HTTP client: https only, certificates verified (the system's authorities, Qt's
// default configuration where tests add theirs, and those of a PEM file the caller names), few
// redirects and only on https, a transfer that stalls is abandoned, one transfer at a time, waited on in
// a local event loop so the windows keep painting. Every call answers with a TResultadoHttp, whose
// message is in Portuguese.

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <functional>

class QIODevice;
class QNetworkReply;
class QNetworkRequest;

struct TResultadoHttp {
    bool ok = false;
    int statusHttp = 0;    // the server's answer, 0 when none came
    bool erroHttp = false; // the server answered with an error status
    QString mensagem;      // why it failed, for the user ("HTTP 404 Não encontrado" for an error status)
};

// One field of a multipart form: a text value, or the contents of a local file when `arquivo` is set.
struct TParteFormulario {
    QString nome;
    QString valor;
    QString arquivo;
    QString nomeArquivo; // the file name the form announces for a file part
};

class TClienteHttp : public QObject {
    Q_OBJECT
public:
    explicit TClienteHttp(QObject *parent = nullptr);

    void setTempoParadoMs(int ms) { m_tempoParadoMs = ms; }
    // Redirects must also keep the scheme, host and port of the address asked for.
    void setSomenteMesmaOrigem(bool somente) { m_somenteMesmaOrigem = somente; }
    // Trusts the authorities of a PEM file beside the system's; an empty name trusts only the system's.
    // A file that cannot be read fails every transfer until another name is set.
    void setAutoridades(const QString &arquivoPem);

    static bool EnderecoAceito(const QUrl &url);
    // "HTTP <status> <meaning>", the meaning in Portuguese whatever the server's reason phrase says.
    static QString TextoStatus(int status);

    // Downloads `url` into `arquivo`, replacing it only when the whole body arrived.
    TResultadoHttp Baixa(const QUrl &url, const QString &arquivo);
    // Downloads `url` into `destino` as it arrives; a body larger than `limite` bytes (when not
    // negative) is abandoned as soon as it passes the limit.
    TResultadoHttp Baixa(const QUrl &url, QIODevice &destino, qint64 limite = -1);
    // Downloads a small body into memory (at most `limite` bytes).
    TResultadoHttp BaixaDados(const QUrl &url, QByteArray &dados, qint64 limite);
    // POSTs a multipart form; the file parts are streamed from disk and the answer's body is not read.
    TResultadoHttp EnviaFormulario(const QUrl &url, const QList<TParteFormulario> &partes);

    // Ends the running transfer; its call fails.
    void Cancela();
    bool EmAndamento() const { return !m_atual.isNull(); }

signals:
    // Bytes sent or received so far and the announced total (-1 or 0 when unknown). Emitted from the
    // client's own loop, never from inside the network layer's signals, so a receiver may run events
    // (a modal QProgressDialog does in setValue) without breaking the transfer.
    void progresso(qint64 feito, qint64 total);

private:
    // Takes a piece of the body; an error text stops the transfer.
    using Gravador = std::function<QString(const QByteArray &)>;

    // Why a transfer to `url` may not start now; empty when it may.
    QString recusa(const QUrl &url) const;
    QNetworkRequest requisicao(const QUrl &url) const;
    TResultadoHttp recebe(const QUrl &url, const Gravador &grava);
    // Waits for `resposta`, handing its body to `grava`; `envio` reports the bytes sent, else those
    // received. Takes ownership.
    TResultadoHttp aguarda(QNetworkReply *resposta, const Gravador &grava, bool envio);
    // Keeps the latest progress and schedules its report.
    void anotaProgresso(qint64 feito, qint64 total);
    void publicaProgresso();
    // Why a transfer that the network layer failed did not work, for the user.
    QString mensagemDeErro(const QNetworkReply &resposta) const;

    QNetworkAccessManager m_rede;
    QList<QSslCertificate> m_autoridades;
    QString m_erroAutoridades;
    QPointer<QNetworkReply> m_atual;
    QString m_erroLocal;
    QList<QSslError> m_errosTls;
    qint64 m_feito = 0, m_total = 0;
    bool m_progressoPendente = false;
    quint64 m_serie = 0; // transfers so far: a report scheduled by an earlier one is dropped
    int m_tempoParadoMs = 30000;
    bool m_somenteMesmaOrigem = false;
    static constexpr int MaxRedirecionamentos = 5;
};

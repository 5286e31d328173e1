#pragma once
// The program's HTTP client: https only, certificate verification on, one transfer at a time, waited
// on in a local event loop so the windows keep painting.

#include "Erros.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>

class QIODevice;
class QNetworkReply;
class QNetworkRequest;

// A failed transfer: a network or TLS error, or an HTTP status outside 2xx.
class EErroHTTP : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return u"EErroHTTP"_s; }
};

// One field of a multipart form: a text value, or the contents of a local file when `arquivo` is set.
struct TParteFormulario {
    QString nome;
    QString valor;
    QString arquivo;
    QString nomeArquivo; // the file name the form announces for a file part
};

class TClienteWeb : public QObject {
    Q_OBJECT
public:
    explicit TClienteWeb(QObject *parent = nullptr);

    // Trusts the authorities of a PEM file beside the system's; an empty name trusts only the system's.
    // EErroHTTP when the file cannot be read.
    void setAutoridades(const QString &arquivoPem);
    static bool enderecoSeguro(const QUrl &url);

    // POSTs a multipart form; the file parts are streamed from disk.
    void enviaFormulario(const QUrl &url, const QList<TParteFormulario> &partes);
    // GETs `url` into `destino` as it arrives.
    void baixa(const QUrl &url, QIODevice &destino);
    // Ends the running transfer; its call raises EErroHTTP.
    void cancela();
    bool emAndamento() const { return !m_atual.isNull(); }

signals:
    void progresso(qint64 feito, qint64 total);

private:
    QNetworkRequest requisicao(const QUrl &url) const;
    // Waits for `resposta` and raises its error, if any. Takes ownership.
    void aguarda(QNetworkReply *resposta);

    QNetworkAccessManager m_rede;
    QList<QSslCertificate> m_autoridades;
    QPointer<QNetworkReply> m_atual;
    QString m_erroLocal;
};

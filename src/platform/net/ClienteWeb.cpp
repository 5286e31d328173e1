/*
 * Sends multipart forms and downloads over https one transfer at a time, and reports failures by
 * throwing EErroHTTP. enviaFormulario and baixa obtain a checked request from requisicao, connect
 * the reply's signals and then block in aguarda, which runs a local event loop until the reply
 * finishes. A reason set by the client itself goes into m_erroLocal before the abort, and aguarda
 * throws it in preference to the reply's own error.
 */
#include "ClienteWeb.h"

#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// A stalled transfer ends with an error instead of waiting for ever.
constexpr int EsperaMaximaMs = 30000;
} // namespace

TClienteWeb::TClienteWeb(QObject *parent) : QObject(parent) {
    // Set once on the manager because requisicao gives its requests no policy of their own. A
    // redirect is followed only to the same scheme, host and port.
    m_rede.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

void TClienteWeb::setAutoridades(const QString &arquivoPem) {
    m_autoridades.clear();
    if (arquivoPem.isEmpty())
        return;
    // An unreadable file and one without certificates both give an empty list, so both are
    // reported to the caller at once.
    m_autoridades = QSslCertificate::fromPath(arquivoPem, QSsl::Pem);
    if (m_autoridades.isEmpty())
        throw EErroHTTP(u"Não foi possível ler os certificados de %1."_s.arg(arquivoPem));
}

bool TClienteWeb::enderecoSeguro(const QUrl &url) {
    return url.isValid() && url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

// The checks live here so that both kinds of transfer pass them before anything is sent. A second
// call can arrive from an event handled inside aguarda's loop, hence the busy test.
QNetworkRequest TClienteWeb::requisicao(const QUrl &url) const {
    if (emAndamento())
        throw EErroHTTP(u"Já existe uma transferência em andamento."_s);
    if (!enderecoSeguro(url))
        throw EErroHTTP(
            u"Endereço recusado (somente https): %1"_s.arg(url.toDisplayString(QUrl::RemoveUserInfo)));
    QNetworkRequest r(url);
    r.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    r.setHeader(QNetworkRequest::UserAgentHeader, u"Mozilla/3.0 (compatible; Indy Library)"_s);
    r.setTransferTimeout(EsperaMaximaMs);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_autoridades.isEmpty())
        ssl.addCaCertificates(m_autoridades);
    r.setSslConfiguration(ssl);
    return r;
}

void TClienteWeb::enviaFormulario(const QUrl &url, const QList<TParteFormulario> &partes) {
    // Comes first so that a refused address throws before any file is opened.
    const QNetworkRequest req = requisicao(url);
    auto corpo = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const TParteFormulario &p : partes) {
        QHttpPart parte;
        if (p.arquivo.isEmpty()) {
            parte.setHeader(QNetworkRequest::ContentDispositionHeader,
                            u"form-data; name=\"%1\""_s.arg(p.nome));
            parte.setBody(p.valor.toUtf8());
        } else {
            // Being a child of the body, the file is closed and freed with it, also when a later
            // part throws. After the post it lives as long as the reply.
            auto *arquivo = new QFile(p.arquivo, corpo.get());
            if (!arquivo->open(QIODevice::ReadOnly))
                throw EErroHTTP(u"Não foi possível ler %1: %2"_s.arg(p.arquivo, arquivo->errorString()));
            parte.setHeader(QNetworkRequest::ContentDispositionHeader,
                            u"form-data; name=\"%1\"; filename=\"%2\""_s.arg(p.nome, p.nomeArquivo));
            parte.setHeader(QNetworkRequest::ContentTypeHeader, u"application/octet-stream"_s);
            parte.setBodyDevice(arquivo);
        }
        corpo->append(parte);
    }
    QNetworkReply *resposta = m_rede.post(req, corpo.get());
    corpo.release()->setParent(resposta);
    connect(resposta, &QNetworkReply::uploadProgress, this, &TClienteWeb::progresso);
    aguarda(resposta);
}

void TClienteWeb::baixa(const QUrl &url, QIODevice &destino) {
    QNetworkReply *resposta = m_rede.get(requisicao(url));
    auto grava = [this, resposta, &destino] {
        const QByteArray dados = resposta->readAll();
        // Once an error is recorded nothing more is written. This also covers the nested call made
        // when abort emits finished from inside this lambda. A short write counts as a failure.
        if (m_erroLocal.isEmpty() && destino.write(dados) != dados.size()) {
            m_erroLocal = u"Não foi possível gravar o arquivo: %1"_s.arg(destino.errorString());
            resposta->abort();
        }
    };
    connect(resposta, &QNetworkReply::readyRead, this, grava);
    // Connected before aguarda adds the loop's quit, so the last buffered bytes are written, and a
    // failure there recorded, before the wait ends.
    connect(resposta, &QNetworkReply::finished, this, grava);
    connect(resposta, &QNetworkReply::downloadProgress, this, &TClienteWeb::progresso);
    aguarda(resposta);
}

void TClienteWeb::cancela() {
    if (m_atual) {
        // Stored before the abort, so that aguarda throws this text and not the network layer's
        // error.
        m_erroLocal = u"Transferência cancelada."_s;
        m_atual->abort();
    }
}

void TClienteWeb::aguarda(QNetworkReply *resposta) {
    // Frees the reply on normal return and when one of the throws below leaves the method.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> dono(resposta, [](QNetworkReply *r) {
        r->disconnect();
        r->deleteLater();
    });
    m_atual = resposta;
    m_erroLocal.clear();
    // The finished signal of a reply that is already done will not come again, so the loop is
    // entered only when there is something to wait for.
    if (!resposta->isFinished()) {
        QEventLoop laco;
        connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
        laco.exec();
    }
    // Reset before any throw, so a failed transfer does not leave a stale reply for cancela to
    // abort.
    m_atual = nullptr;
    if (!m_erroLocal.isEmpty())
        throw EErroHTTP(m_erroLocal);
    const int status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 || resposta->error() != QNetworkReply::NoError) {
        // With a status the message is built from the server's reason phrase, and trimmed gives a
        // clean "HTTP 404" when the phrase is empty. Without one, as when the host is not found,
        // Qt's description is used.
        if (status > 0)
            throw EErroHTTP(
                u"HTTP %1 %2"_s.arg(status)
                    .arg(resposta->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                    .trimmed());
        throw EErroHTTP(resposta->errorString());
    }
}

/*
 * Runs one https transfer at a time, a download or a multipart post, and reports the outcome as a
 * TResultadoHttp value. A call passes through recusa, which may refuse it, then requisicao builds
 * the request and aguarda runs a local event loop until the reply finishes. Body pieces go to a
 * Gravador callback, and an error text from it aborts the reply. m_erroLocal carries the client's
 * own reason across that abort, so it wins over whatever the network layer reports. The state kept
 * in members belongs to the running transfer, so aguarda resets it on entry.
 */
#include "ClienteHttp.h"

#include "MotivoSistema.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every text the network layer could give the user, in Portuguese ("%1" is the server's name).
struct TTextoRede {
    QNetworkReply::NetworkError erro;
    // A UTF-16 literal rather than a QString, so that the tables can be constexpr; the QString is
    // made at lookup.
    const char16_t *texto;
};
// Searched from the top by mensagemDeErro after it has dealt with cancelled, TLS and insecure
// redirect errors, which is why those three have no row. A code without a row gets the generic
// text with its number.
constexpr TTextoRede TextosRede[] = {
    {QNetworkReply::ConnectionRefusedError,
     u"O servidor %1 recusou a conexão (o serviço pode estar fora do ar)."},
    {QNetworkReply::RemoteHostClosedError,
     u"O servidor %1 encerrou a conexão antes do fim da transferência."},
    {QNetworkReply::HostNotFoundError,
     u"Servidor não encontrado: %1. Confira o endereço e a conexão com a internet."},
    {QNetworkReply::TimeoutError, u"O servidor %1 não respondeu a tempo."},
    {QNetworkReply::TemporaryNetworkFailureError, u"A rede deste computador não está disponível."},
    {QNetworkReply::NetworkSessionFailedError, u"A rede deste computador não está disponível."},
    {QNetworkReply::BackgroundRequestNotAllowedError, u"A rede deste computador não está disponível."},
    {QNetworkReply::TooManyRedirectsError, u"O servidor %1 redirecionou o pedido vezes demais."},
    {QNetworkReply::ProxyConnectionRefusedError, u"O proxy da rede recusou a conexão com %1."},
    {QNetworkReply::ProxyConnectionClosedError, u"O proxy da rede encerrou a conexão com %1."},
    {QNetworkReply::ProxyNotFoundError, u"O proxy da rede não foi encontrado."},
    {QNetworkReply::ProxyTimeoutError, u"O proxy da rede não respondeu a tempo."},
    {QNetworkReply::ProxyAuthenticationRequiredError, u"O proxy da rede pediu usuário e senha."},
    {QNetworkReply::UnknownProxyError, u"Falha no proxy da rede ao acessar %1."},
    {QNetworkReply::ProtocolUnknownError, u"Endereço não suportado: %1."},
    {QNetworkReply::ProtocolInvalidOperationError, u"Operação não suportada pelo servidor %1."},
    {QNetworkReply::ProtocolFailure, u"O servidor %1 respondeu de forma inválida."},
};

// What an error status means; the server's own reason phrase may be in any language.
struct TTextoStatus {
    int status;
    const char16_t *texto;
};
// Codes missing here get a text by class in TextoStatus. 304 is listed although it is no error
// status, because aguarda also names statuses outside 200 to 299 in its message.
constexpr TTextoStatus TextosStatus[] = {
    {304, u"Não modificado"},
    {400, u"Pedido inválido"},
    {401, u"Acesso não autorizado"},
    {403, u"Acesso negado"},
    {404, u"Não encontrado"},
    {405, u"Operação não permitida"},
    {408, u"O servidor esperou demais pelo pedido"},
    {409, u"Conflito"},
    {410, u"Removido do servidor"},
    {413, u"Arquivo grande demais para o servidor"},
    {414, u"Endereço longo demais"},
    {429, u"Pedidos demais; tente mais tarde"},
    {500, u"Erro interno do servidor"},
    {501, u"Operação não suportada pelo servidor"},
    {502, u"Resposta inválida de outro servidor"},
    {503, u"Serviço indisponível"},
    {504, u"Outro servidor não respondeu a tempo"},
};

// Why the server's certificate was refused (after "Falha na conexão segura com <servidor>: ").
struct TTextoTls {
    QSslError::SslError erro;
    const char16_t *texto;
};
// Shared by the rows whose cause means the same to the user. mensagemDeErro compares texts, so a
// chain that raises several of these errors shows this sentence once.
constexpr const char16_t *NaoConfiavel = u"o certificado do servidor não é de uma autoridade confiável";
constexpr TTextoTls TextosTls[] = {
    {QSslError::HostNameMismatch, u"o certificado apresentado é de outro servidor"},
    {QSslError::CertificateExpired, u"o certificado do servidor expirou"},
    {QSslError::CertificateNotYetValid,
     u"o certificado do servidor ainda não é válido (confira a data deste computador)"},
    {QSslError::CertificateRevoked, u"o certificado do servidor foi revogado"},
    {QSslError::SelfSignedCertificate, NaoConfiavel},
    {QSslError::SelfSignedCertificateInChain, NaoConfiavel},
    {QSslError::UnableToGetIssuerCertificate, NaoConfiavel},
    {QSslError::UnableToGetLocalIssuerCertificate, NaoConfiavel},
    {QSslError::UnableToVerifyFirstCertificate, NaoConfiavel},
    {QSslError::CertificateUntrusted, NaoConfiavel},
    {QSslError::CertificateRejected, NaoConfiavel},
    {QSslError::InvalidCaCertificate, NaoConfiavel},
    {QSslError::PathLengthExceeded, NaoConfiavel},
    {QSslError::InvalidPurpose, NaoConfiavel},
    {QSslError::NoPeerCertificate, u"o servidor não apresentou certificado"},
    {QSslError::CertificateBlacklisted, u"o certificado do servidor está bloqueado"},
};

// Maps one certificate error to its sentence fragment; an error without a row still gets a general
// reason, so the result is never empty.
QString textoTls(QSslError::SslError e) {
    for (const TTextoTls &t : TextosTls)
        if (t.erro == e)
            return QString::fromUtf16(t.texto);
    return u"o certificado do servidor é inválido"_s;
}

// Why a write to `destino` failed; `erro` is errno right after the failed call (0 when unknown).
// Qt's own text is English, or "Unknown error" for a full disk met while flushing.
QString motivoGravacao(const QIODevice &destino, int erro) {
    // The system's code is the most exact reason, so it wins when there is one. Callers set errno
    // to 0 before the operation, since successful calls do not clear an old value.
    if (erro != 0)
        return MotivoSistema(erro);
    // Only file devices have an error() to inspect; for another kind of device the cast gives null
    // and its own text is used.
    const auto *arquivo = qobject_cast<const QFileDevice *>(&destino);
    if (arquivo && arquivo->error() == QFileDevice::ResourceError)
        return MotivoSistema(ENOSPC);
    return destino.errorString();
}

// Uses MB only for exact multiples of 1048576, so the limit shown is never rounded: 10485760 gives
// "10 MB", while 1500000 gives "1.500.000 bytes". Zero is shown in bytes.
QString textoTamanho(qint64 bytes) {
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return bytes > 0 && bytes % 1048576 == 0 ? br.toString(bytes / 1048576) + u" MB"_s
                                             : br.toString(bytes) + u" bytes"_s;
}

QString redirecionamentoRecusado(const QString &servidor, const QUrl &destino) {
    // Both values go in with a single arg call, so a percent sequence inside the address is not
    // taken for a placeholder. Any user name and password in the address are left out of the
    // message.
    return u"Redirecionamento recusado: %1 mandou buscar em %2, endereço que não é aceito."_s.arg(
        servidor, destino.toDisplayString(QUrl::RemoveUserInfo));
}

} // namespace

TClienteHttp::TClienteHttp(QObject *parent) : QObject(parent) {}

// A failed read is remembered rather than reported here: recusa returns m_erroAutoridades, so
// later transfers fail with this text instead of running without the authorities the caller asked
// for. Both members are cleared first, so a new name fully replaces the earlier one.
void TClienteHttp::setAutoridades(const QString &arquivoPem) {
    m_autoridades.clear();
    m_erroAutoridades.clear();
    if (arquivoPem.isEmpty())
        return;
    m_autoridades = QSslCertificate::fromPath(arquivoPem, QSsl::Pem);
    if (m_autoridades.isEmpty())
        m_erroAutoridades = u"Não foi possível ler os certificados de %1."_s.arg(arquivoPem);
}

// Addresses that embed a user name or password are refused as well as those that are not https.
// The same test is applied to the address asked for and to each redirect target that aguarda is
// told of.
bool TClienteHttp::EnderecoAceito(const QUrl &url) {
    return url.isValid() && url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

QString TClienteHttp::TextoStatus(int status) {
    for (const TTextoStatus &t : TextosStatus)
        if (t.status == status)
            return u"HTTP %1 %2"_s.arg(status).arg(QString::fromUtf16(t.texto));
    // The thresholds are tested from the highest down, so the first match is the right class: 599
    // is a server error, 418 a refused request, 307 a redirect not followed. Anything below 300,
    // including 0, is an unexpected answer.
    const QString classe = status >= 500   ? u"Erro no servidor"_s
                           : status >= 400 ? u"Pedido recusado pelo servidor"_s
                           : status >= 300 ? u"Redirecionamento não seguido"_s
                                           : u"Resposta inesperada"_s;
    return u"HTTP %1 %2"_s.arg(status).arg(classe);
}

// Used by aguarda when there is no local reason and no status of 400 or above. The address is read
// from the reply, so after followed redirects the server named is the last one reached.
QString TClienteHttp::mensagemDeErro(const QNetworkReply &resposta) const {
    const QString servidor = resposta.url().host();
    const QNetworkReply::NetworkError erro = resposta.error();
    if (erro == QNetworkReply::OperationCanceledError) {
        // Nobody cancelled it (that sets m_erroLocal): the transfer timeout ended it.
        return u"A transferência com %1 ficou parada por mais de %2 s e foi interrompida."_s.arg(servidor)
            .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(m_tempoParadoMs / 1000.0));
    }
    if (erro == QNetworkReply::SslHandshakeFailedError) {
        // One handshake can raise several errors with the same text, so repeats are dropped and
        // the rest joined with "; ". The list is empty when the handshake failed without a
        // certificate error, which gets a general reason below.
        QStringList motivos;
        for (const QSslError &e : m_errosTls)
            if (!motivos.contains(textoTls(e.error())))
                motivos << textoTls(e.error());
        if (motivos.isEmpty())
            motivos << u"a negociação da conexão segura (TLS) falhou"_s;
        return u"Falha na conexão segura com %1: %2."_s.arg(servidor, motivos.join(u"; "_s));
    }
    if (erro == QNetworkReply::InsecureRedirectError) {
        // The raw header is preferred, and the redirection attribute serves when it is empty.
        // Resolving against the current address turns a relative target such as "/x" into a full
        // one for the message.
        const QByteArray local = resposta.rawHeader("Location");
        const QUrl destino = resposta.url().resolved(
            local.isEmpty() ? resposta.attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl()
                            : QUrl::fromEncoded(local));
        return redirecionamentoRecusado(servidor, destino);
    }
    for (const TTextoRede &t : TextosRede)
        if (t.erro == erro)
            return QString::fromUtf16(t.texto).arg(servidor);
    return u"Falha de rede ao acessar %1 (código %2)."_s.arg(servidor).arg(int(erro));
}

// Empty means the transfer may start. The busy test matters because aguarda runs an event loop: a
// click handled there can call this object again, and a second transfer would overwrite the
// members of the first.
QString TClienteHttp::recusa(const QUrl &url) const {
    if (EmAndamento())
        return u"Já existe uma transferência em andamento."_s;
    if (!EnderecoAceito(url))
        return u"Endereço recusado (somente https é aceito): "_s + url.toDisplayString(QUrl::RemoveUserInfo);
    return m_erroAutoridades;
}

// Builds the settings shared by downloads and forms. It reads the members at call time, so a
// changed timeout, origin rule or authority list applies from the next transfer and not to the
// running one.
QNetworkRequest TClienteHttp::requisicao(const QUrl &url) const {
    QNetworkRequest r(url);
    r.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    r.setHeader(QNetworkRequest::UserAgentHeader, u"Mozilla/3.0 (compatible; Indy Library)"_s);
    // Never from https to http; the attachments' file store also keeps its own origin.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, m_somenteMesmaOrigem
                                                                 ? QNetworkRequest::SameOriginRedirectPolicy
                                                                 : QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setMaximumRedirectsAllowed(MaxRedirecionamentos);
    // This limits the time without any data moving, not the whole duration, so a slow but steady
    // download can take longer. Qt then ends the reply as cancelled, which mensagemDeErro
    // explains.
    r.setTransferTimeout(m_tempoParadoMs);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Added to the default authorities, not put in their place, so servers with ordinary
    // certificates still verify.
    if (!m_autoridades.isEmpty())
        ssl.addCaCertificates(m_autoridades);
    r.setSslConfiguration(ssl);
    return r;
}

TResultadoHttp TClienteHttp::aguarda(QNetworkReply *resposta, const Gravador &grava, bool envio) {
    // Releases the reply on every return path. deleteLater is used because the reply may still
    // have work queued in the event loop; disconnecting first keeps late signals from reaching
    // receivers.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> dono(resposta, [](QNetworkReply *r) {
        r->disconnect();
        r->deleteLater();
    });
    // From here until it is set back to null, EmAndamento is true and Cancela has something to
    // abort.
    m_atual = resposta;
    m_erroLocal.clear();
    m_errosTls.clear();
    m_progressoPendente = false;
    m_feito = m_total = 0;
    // The number changes at the start and again at the end, so a queued report matches only while
    // the transfer that scheduled it is running.
    ++m_serie;
    qint64 lidos = 0;
    auto le = [&] {
        // Reads even when the data will be dropped, so the body of a form's answer, or what
        // arrives after a local error, does not pile up in the reply.
        const QByteArray dados = resposta->readAll();
        if (!m_erroLocal.isEmpty() || !grava)
            return;
        // The reason is stored before the abort, so the code after the loop finds it and does not
        // describe the abort as a stalled transfer.
        m_erroLocal = grava(dados);
        if (!m_erroLocal.isEmpty()) {
            resposta->abort();
            return;
        }
        // Qt reports a download's progress at most every few hundred milliseconds, and not the last
        // piece before the server stalls: what was read is reported as well.
        lidos += dados.size();
        if (!envio && !dados.isEmpty()) {
            const QVariant tamanho = resposta->header(QNetworkRequest::ContentLengthHeader);
            // With no announced length the total is -1, the same value Qt uses for an unknown
            // download size.
            anotaProgresso(lidos, tamanho.isValid() ? tamanho.toLongLong() : -1);
        }
    };
    // Serves as the context object of the connections below, so they end with it and the lambdas
    // cannot outlive the locals they capture by reference.
    QEventLoop laco;
    connect(resposta, &QNetworkReply::readyRead, &laco, le);
    // A form reports what it sent; the page's short answer is not progress of the transfer.
    connect(resposta, envio ? &QNetworkReply::uploadProgress : &QNetworkReply::downloadProgress, &laco,
            [this](qint64 feito, qint64 total) { anotaProgresso(feito, total); });
    connect(resposta, &QNetworkReply::sslErrors, &laco,
            [this](const QList<QSslError> &e) { m_errosTls = e; });
    connect(resposta, &QNetworkReply::redirected, &laco, [&](const QUrl &destino) {
        // The policy already refuses a downgrade; this keeps the rule in one visible place.
        if (!EnderecoAceito(destino)) {
            m_erroLocal = redirecionamentoRecusado(resposta->url().host(), destino);
            resposta->abort();
        }
    });
    connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    // A reply that has already finished emits nothing more, so entering the loop then would wait
    // for ever.
    if (!resposta->isFinished())
        laco.exec();
    // Picks up what was still buffered when the reply finished. After an error the rest is not
    // handed to the callback. A write failure found here still counts, because m_erroLocal is
    // tested below.
    if (resposta->error() == QNetworkReply::NoError)
        le();
    // The last report (the whole body) still reaches the receivers; a later scheduled one is dropped.
    publicaProgresso();
    ++m_serie;
    m_atual = nullptr;

    TResultadoHttp r;
    r.statusHttp = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The order of these tests decides the message: a local reason first, then the network layer's
    // error, then the status.
    if (!m_erroLocal.isEmpty()) {
        r.mensagem = m_erroLocal;
        return r;
    }
    if (resposta->error() != QNetworkReply::NoError) {
        // A status of 400 or more means the server itself answered with an error. A lower one,
        // such as 302 on a refused redirect or 200 on a connection cut midway, leaves the
        // explanation to mensagemDeErro.
        r.erroHttp = r.statusHttp >= 400;
        r.mensagem = r.erroHttp ? TextoStatus(r.statusHttp) : mensagemDeErro(*resposta);
        return r;
    }
    // Reached without a network error but with no success status, for instance 304. A status of 0
    // means no HTTP answer, so erroHttp stays false.
    if (r.statusHttp < 200 || r.statusHttp > 299) {
        r.erroHttp = r.statusHttp != 0;
        r.mensagem = u"Resposta inesperada do servidor ("_s + TextoStatus(r.statusHttp) + u")."_s;
        return r;
    }
    r.ok = true;
    return r;
}

void TClienteHttp::anotaProgresso(qint64 feito, qint64 total) {
    // Qt ends an upload with (0, 0), which says nothing; a bar must not fall back to empty.
    if (feito <= 0 && total <= 0 && m_feito > 0)
        return;
    m_feito = feito;
    m_total = total;
    // Many notes can share one queued report: if 1000, 2000 and 3000 bytes are noted before the
    // event loop gets to it, receivers see a single signal with 3000.
    if (m_progressoPendente)
        return;
    m_progressoPendente = true;
    // The network layer is in the middle of its own bookkeeping here: a receiver that runs events
    // from inside it (a modal QProgressDialog) made the upload lose its place and stall.
    QMetaObject::invokeMethod(
        this,
        [this, serie = m_serie] {
            if (serie == m_serie)
                publicaProgresso();
        },
        Qt::QueuedConnection);
}

void TClienteHttp::publicaProgresso() {
    if (!m_progressoPendente)
        return;
    // Cleared before emitting, because a receiver may run events and new progress noted meanwhile
    // must be able to schedule its own report.
    m_progressoPendente = false;
    emit progresso(m_feito, m_total);
}

TResultadoHttp TClienteHttp::recebe(const QUrl &url, const Gravador &grava) {
    TResultadoHttp r;
    r.mensagem = recusa(url);
    if (!r.mensagem.isEmpty())
        return r;
    return aguarda(m_rede.get(requisicao(url)), grava, false);
}

// What was written before a failure stays in the device; a caller that needs all or nothing must
// discard it, as the overload for a file name does.
TResultadoHttp TClienteHttp::Baixa(const QUrl &url, QIODevice &destino, qint64 limite) {
    qint64 recebidos = 0;
    return recebe(url, [&](const QByteArray &b) {
        // Counted before writing, so the piece that crosses the limit is not stored: with a limit
        // of 100, pieces of 60 and 50 make 110, and only the first 60 bytes are written. Exactly
        // 100 is accepted.
        recebidos += b.size();
        if (limite >= 0 && recebidos > limite)
            return u"O arquivo passa do tamanho máximo aceito (%1): a transferência foi interrompida."_s.arg(
                textoTamanho(limite));
        // Written through at once, so that a full disk is reported here and with its reason.
        auto *arquivo = qobject_cast<QFileDevice *>(&destino);
        errno = 0;
        if (destino.write(b) == b.size() && (!arquivo || arquivo->flush()))
            return QString();
        return u"Não foi possível gravar o arquivo: %1."_s.arg(motivoGravacao(destino, errno));
    });
}

TResultadoHttp TClienteHttp::Baixa(const QUrl &url, const QString &arquivo) {
    // Writes to a temporary file that replaces the target at commit, so an existing file keeps its
    // contents when the download fails.
    QSaveFile saida(arquivo);
    errno = 0;
    // QSaveFile refuses a folder in English and leaves errno alone.
    const bool pasta = QFileInfo(arquivo).isDir();
    if (pasta || !saida.open(QIODevice::WriteOnly)) {
        TResultadoHttp r;
        r.mensagem = u"Não foi possível criar o arquivo "_s + arquivo + u": "_s +
                     (pasta ? MotivoSistema(EISDIR) : motivoGravacao(saida, errno)) + u"."_s;
        return r;
    }
    TResultadoHttp r = Baixa(url, saida);
    if (!r.ok) {
        saida.cancelWriting();
        return r;
    }
    errno = 0;
    // The commit can still fail after a complete download, so the success is withdrawn here, while
    // statusHttp keeps the server's answer.
    if (!saida.commit()) {
        r.ok = false;
        r.mensagem = u"Não foi possível gravar o arquivo "_s + arquivo + u": "_s +
                     motivoGravacao(saida, errno) + u"."_s;
    }
    return r;
}

TResultadoHttp TClienteHttp::BaixaDados(const QUrl &url, QByteArray &dados, qint64 limite) {
    // Cleared here and again on failure, so the caller gets either the whole body or nothing, not
    // a truncated piece.
    dados.clear();
    const TResultadoHttp r = recebe(url, [&](const QByteArray &b) {
        if (dados.size() + b.size() > limite)
            return u"Resposta do servidor maior que %1 bytes."_s.arg(limite);
        dados += b;
        return QString();
    });
    if (!r.ok)
        dados.clear();
    return r;
}

TResultadoHttp TClienteHttp::EnviaFormulario(const QUrl &url, const QList<TParteFormulario> &partes) {
    TResultadoHttp r;
    r.mensagem = recusa(url);
    if (!r.mensagem.isEmpty())
        return r;
    // Owns the parts' files until the reply takes over, so the early return below closes those
    // already opened.
    auto corpo = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const TParteFormulario &p : partes) {
        QHttpPart parte;
        // A part with a file name set is sent as a file and its text value is ignored.
        if (p.arquivo.isEmpty()) {
            parte.setHeader(QNetworkRequest::ContentDispositionHeader,
                            u"form-data; name=\"%1\""_s.arg(p.nome));
            parte.setBody(p.valor.toUtf8());
        } else {
            auto *arquivo = new QFile(p.arquivo, corpo.get());
            if (!arquivo->open(QIODevice::ReadOnly)) {
                r.mensagem = u"Não foi possível ler %1: %2"_s.arg(p.arquivo, arquivo->errorString());
                return r;
            }
            parte.setHeader(QNetworkRequest::ContentDispositionHeader,
                            u"form-data; name=\"%1\"; filename=\"%2\""_s.arg(p.nome, p.nomeArquivo));
            parte.setHeader(QNetworkRequest::ContentTypeHeader, u"application/octet-stream"_s);
            // The part only refers to the device and reads it while sending, so the file must stay
            // open until the transfer ends.
            parte.setBodyDevice(arquivo);
        }
        corpo->append(parte);
    }
    QNetworkReply *resposta = m_rede.post(requisicao(url), corpo.get());
    // The reply becomes the parent only after post has returned it. The body and its open files
    // then live exactly as long as the reply that reads them.
    corpo.release()->setParent(resposta);
    // The empty callback makes aguarda discard the answer's body; only its status decides the
    // result.
    return aguarda(resposta, {}, true);
}

// Does nothing when idle. The waiting call returns only after control goes back to its loop, so
// the caller of this method must not expect the transfer's result to be ready here.
void TClienteHttp::Cancela() {
    if (m_atual) {
        m_erroLocal = u"Transferência cancelada."_s;
        m_atual->abort();
    }
}

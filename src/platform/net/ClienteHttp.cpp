#include "ClienteHttp.h"

#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>

#include <memory>

using namespace Qt::StringLiterals;

TClienteHttp::TClienteHttp(QObject *parent) : QObject(parent) {}

void TClienteHttp::setAutoridades(const QString &arquivoPem) {
    m_autoridades.clear();
    m_erroAutoridades.clear();
    if (arquivoPem.isEmpty())
        return;
    m_autoridades = QSslCertificate::fromPath(arquivoPem, QSsl::Pem);
    if (m_autoridades.isEmpty())
        m_erroAutoridades = u"Não foi possível ler os certificados de %1."_s.arg(arquivoPem);
}

bool TClienteHttp::EnderecoAceito(const QUrl &url) {
    return url.isValid() && url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

QString TClienteHttp::recusa(const QUrl &url) const {
    if (EmAndamento())
        return u"Já existe uma transferência em andamento."_s;
    if (!EnderecoAceito(url))
        return u"Endereço recusado (somente https é aceito): "_s + url.toDisplayString(QUrl::RemoveUserInfo);
    return m_erroAutoridades;
}

QNetworkRequest TClienteHttp::requisicao(const QUrl &url) const {
    QNetworkRequest r(url);
    r.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    r.setHeader(QNetworkRequest::UserAgentHeader, u"Mozilla/3.0 (compatible; Indy Library)"_s);
    // Never from https to http; the attachments' file store also keeps its own origin.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, m_somenteMesmaOrigem
                                                                 ? QNetworkRequest::SameOriginRedirectPolicy
                                                                 : QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setMaximumRedirectsAllowed(MaxRedirecionamentos);
    r.setTransferTimeout(m_tempoParadoMs);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_autoridades.isEmpty())
        ssl.addCaCertificates(m_autoridades);
    r.setSslConfiguration(ssl);
    return r;
}

TResultadoHttp TClienteHttp::aguarda(QNetworkReply *resposta, const Gravador &grava) {
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> dono(resposta, [](QNetworkReply *r) {
        r->disconnect();
        r->deleteLater();
    });
    m_atual = resposta;
    m_erroLocal.clear();
    auto le = [&] {
        const QByteArray dados = resposta->readAll();
        if (!m_erroLocal.isEmpty() || !grava)
            return;
        m_erroLocal = grava(dados);
        if (!m_erroLocal.isEmpty())
            resposta->abort();
    };
    QEventLoop laco;
    connect(resposta, &QNetworkReply::readyRead, &laco, le);
    connect(resposta, &QNetworkReply::redirected, &laco, [&](const QUrl &destino) {
        // The policy already refuses a downgrade; this keeps the rule in one visible place.
        if (!EnderecoAceito(destino)) {
            m_erroLocal = u"Redirecionamento recusado: "_s + destino.toDisplayString(QUrl::RemoveUserInfo);
            resposta->abort();
        }
    });
    connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    if (!resposta->isFinished())
        laco.exec();
    m_atual = nullptr;
    if (resposta->error() == QNetworkReply::NoError)
        le();

    TResultadoHttp r;
    r.statusHttp = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString statusTexto =
        u"HTTP %1 %2"_s.arg(r.statusHttp)
            .arg(resposta->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
            .trimmed();
    if (!m_erroLocal.isEmpty()) {
        r.mensagem = m_erroLocal;
        return r;
    }
    if (resposta->error() != QNetworkReply::NoError) {
        r.erroHttp = r.statusHttp >= 400;
        r.mensagem = r.erroHttp ? statusTexto : resposta->errorString();
        return r;
    }
    if (r.statusHttp < 200 || r.statusHttp > 299) {
        r.erroHttp = r.statusHttp != 0;
        r.mensagem = u"Resposta inesperada do servidor ("_s + statusTexto + u")."_s;
        return r;
    }
    r.ok = true;
    return r;
}

TResultadoHttp TClienteHttp::recebe(const QUrl &url, const Gravador &grava) {
    TResultadoHttp r;
    r.mensagem = recusa(url);
    if (!r.mensagem.isEmpty())
        return r;
    QNetworkReply *resposta = m_rede.get(requisicao(url));
    connect(resposta, &QNetworkReply::downloadProgress, this, &TClienteHttp::progresso);
    return aguarda(resposta, grava);
}

TResultadoHttp TClienteHttp::Baixa(const QUrl &url, QIODevice &destino) {
    return recebe(url, [&destino](const QByteArray &b) {
        return destino.write(b) == b.size()
                   ? QString()
                   : u"Não foi possível gravar o arquivo: %1"_s.arg(destino.errorString());
    });
}

TResultadoHttp TClienteHttp::Baixa(const QUrl &url, const QString &arquivo) {
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly)) {
        TResultadoHttp r;
        r.mensagem = u"Não foi possível criar o arquivo "_s + arquivo + u": "_s + saida.errorString();
        return r;
    }
    TResultadoHttp r = Baixa(url, saida);
    if (!r.ok) {
        saida.cancelWriting();
        return r;
    }
    if (!saida.commit()) {
        r.ok = false;
        r.mensagem = u"Não foi possível gravar o arquivo "_s + arquivo + u": "_s + saida.errorString();
    }
    return r;
}

TResultadoHttp TClienteHttp::BaixaDados(const QUrl &url, QByteArray &dados, qint64 limite) {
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
    auto corpo = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const TParteFormulario &p : partes) {
        QHttpPart parte;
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
            parte.setBodyDevice(arquivo);
        }
        corpo->append(parte);
    }
    QNetworkReply *resposta = m_rede.post(requisicao(url), corpo.get());
    corpo.release()->setParent(resposta);
    connect(resposta, &QNetworkReply::uploadProgress, this, &TClienteHttp::progresso);
    return aguarda(resposta, {});
}

void TClienteHttp::Cancela() {
    if (m_atual) {
        m_erroLocal = u"Transferência cancelada."_s;
        m_atual->abort();
    }
}

#include "ClienteHttp.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

using namespace Qt::StringLiterals;

TClienteHttp::TClienteHttp(QObject *parent) : QObject(parent) {}

bool TClienteHttp::EnderecoAceito(const QUrl &url) {
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty();
}

TResultadoDownload TClienteHttp::executa(const QUrl &url,
                                         const std::function<bool(const QByteArray &)> &grava) {
    TResultadoDownload r;
    if (!EnderecoAceito(url)) {
        r.mensagem = u"Endereço recusado (somente https é aceito): "_s + url.toDisplayString();
        return r;
    }
    QNetworkRequest req(url);
    // Only https to https: a redirect can never take the download off an encrypted connection.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(MaxRedirecionamentos);
    req.setTransferTimeout(m_tempoParadoMs);

    std::unique_ptr<QNetworkReply> resposta(m_rede.get(req));
    bool falhaGravacao = false;
    QEventLoop laco;
    connect(resposta.get(), &QNetworkReply::readyRead, &laco, [&] {
        if (!falhaGravacao && !grava(resposta->readAll())) {
            falhaGravacao = true;
            resposta->abort();
        }
    });
    connect(resposta.get(), &QNetworkReply::downloadProgress, this, &TClienteHttp::progresso);
    connect(resposta.get(), &QNetworkReply::redirected, &laco, [&](const QUrl &destino) {
        // The policy already refuses a downgrade; this keeps the rule in one visible place.
        if (!EnderecoAceito(destino))
            resposta->abort();
    });
    connect(resposta.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
    if (!resposta->isFinished())
        laco.exec();

    r.statusHttp = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!falhaGravacao && resposta->error() == QNetworkReply::NoError)
        if (!grava(resposta->readAll()))
            falhaGravacao = true;
    if (falhaGravacao) {
        r.mensagem = u"Não foi possível gravar o arquivo baixado."_s;
        return r;
    }
    if (resposta->error() != QNetworkReply::NoError) {
        r.erroHttp = r.statusHttp >= 400;
        r.mensagem = resposta->errorString();
        return r;
    }
    if (r.statusHttp < 200 || r.statusHttp > 299) {
        r.erroHttp = r.statusHttp != 0;
        r.mensagem = u"Resposta inesperada do servidor (HTTP %1)."_s.arg(r.statusHttp);
        return r;
    }
    r.ok = true;
    return r;
}

TResultadoDownload TClienteHttp::Baixa(const QUrl &url, const QString &arquivo) {
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly)) {
        TResultadoDownload r;
        r.mensagem = u"Não foi possível criar o arquivo "_s + arquivo + u": "_s + saida.errorString();
        return r;
    }
    TResultadoDownload r =
        executa(url, [&](const QByteArray &b) { return b.isEmpty() || saida.write(b) == b.size(); });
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

TResultadoDownload TClienteHttp::BaixaDados(const QUrl &url, QByteArray &dados, qint64 limite) {
    dados.clear();
    TResultadoDownload r = executa(url, [&](const QByteArray &b) {
        if (dados.size() + b.size() > limite)
            return false;
        dados += b;
        return true;
    });
    if (!r.ok)
        dados.clear();
    return r;
}

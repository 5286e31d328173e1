/*
 * Plays a small HTTPS server that stores, deletes and returns files under one folder. Bytes gather
 * per socket in m_conexoes until chegou has a whole request, which it records, announces and hands
 * to atende; atende picks the file operation and ends in responde, which closes the connection.
 * Uploads and deletions are multipart POSTs to one page, split by partes, and arquivoDe turns the
 * paths received into files of the folder. Failures and truncated downloads can be simulated
 * through members that atende consults.
 */
#include "PaginaAnexos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QUrl>

using namespace Qt::StringLiterals;

TPaginaAnexos::TPaginaAnexos(QString pasta, QString pagina, QObject *parent)
    : QObject(parent), m_pasta(std::move(pasta)), m_pagina(std::move(pagina)) {
    connect(&m_servidor, &QSslServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (m_servidor.hasPendingConnections()) {
            auto *s = qobject_cast<QSslSocket *>(m_servidor.nextPendingConnection());
            if (!s)
                continue;
            m_conexoes.insert(s, {});
            connect(s, &QSslSocket::readyRead, this, [this, s] { chegou(s); });
            connect(s, &QSslSocket::disconnected, this, [this, s] {
                m_conexoes.remove(s);
                // The socket is still emitting its own signal here, so it is deleted later and not
                // at once.
                s->deleteLater();
            });
        }
    });
}

bool TPaginaAnexos::inicia(const QString &certificado, const QString &chave, quint16 porta) {
    // The certificate goes first; if it cannot be used, the port is not opened.
    return usaCertificado(certificado, chave) && escuta(porta);
}

bool TPaginaAnexos::escuta(quint16 porta) {
    return m_servidor.listen(QHostAddress::LocalHost, porta);
}

bool TPaginaAnexos::usaCertificado(const QString &certificado, const QString &chave) {
    QFile fc(certificado), fk(chave);
    if (!fc.open(QIODevice::ReadOnly) || !fk.open(QIODevice::ReadOnly))
        return false;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(QSslCertificate(fc.readAll(), QSsl::Pem));
    conf.setPrivateKey(QSslKey(fk.readAll(), QSsl::Ec, QSsl::Pem));
    // Clients are not asked for a certificate of their own.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_servidor.setSslConfiguration(conf);
    return !conf.localCertificate().isNull() && !conf.privateKey().isNull();
}

// Runs for each piece that arrives and returns until the request is complete, so a request split
// over several reads is handled once. The headers end at the blank line; the body is complete when
// the bytes after those 4 separator characters reach Content-Length, taken as 0 when absent.
void TPaginaAnexos::chegou(QSslSocket *s) {
    Conexao &c = m_conexoes[s];
    c.dados += s->readAll();
    const qsizetype fim = c.dados.indexOf("\r\n\r\n");
    if (fim < 0)
        return;
    const QList<QByteArray> linhas = c.dados.left(fim).split('\n');
    qint64 tamanho = 0;
    QByteArray tipo;
    for (const QByteArray &l : linhas.mid(1)) {
        const qsizetype dp = l.indexOf(':');
        const QByteArray nome = l.left(dp).trimmed().toLower(), valor = l.mid(dp + 1).trimmed();
        if (nome == "content-length")
            tamanho = valor.toLongLong();
        else if (nome == "content-type")
            tipo = valor;
    }
    if (c.dados.size() - fim - 4 < tamanho)
        return;
    const QList<QByteArray> inicio = linhas.first().trimmed().split(' ');
    Pedido p;
    p.metodo = QString::fromLatin1(inicio.value(0));
    p.original = inicio.value(1);
    p.caminho = QUrl::fromPercentEncoding(p.original);
    const QByteArray corpo = c.dados.mid(fim + 4, tamanho);
    // Emptied before answering, and c is not touched after that. Bytes beyond the declared body
    // are dropped, which fits one request per connection.
    c.dados.clear();
    if (p.metodo == u"POST"_s)
        p.campos = partes(tipo, corpo);
    pedidos << p;
    // Announced before the answer, so a directly connected slot sees the request before any file
    // changes, and requests answered with a simulated failure are recorded too.
    emit recebido(p);
    atende(s, p, corpo);
}

void TPaginaAnexos::atende(QSslSocket *s, const Pedido &p, const QByteArray &) {
    // Counts down one request of any method at a time, before any file is touched.
    if (m_falhas > 0) {
        --m_falhas;
        return responde(s, m_statusFalha, "Falha simulada");
    }
    if (p.metodo == u"POST"_s && p.caminho == m_pagina) {
        const QString nome = QString::fromUtf8(p.campos.value(u"nmArquivo"_s));
        const QString alvo = arquivoDe(QString::fromUtf8(p.campos.value(u"dsCaminho"_s)) + u'/' + nome);
        // Folders may come in dsCaminho, but the name itself must not hold a slash.
        if (alvo.isEmpty() || nome.contains(u'/'))
            return responde(s, 400, "Nome recusado");
        const QByteArray op = p.campos.value(u"sgOperacao"_s);
        if (op == "I") {
            QDir().mkpath(QFileInfo(alvo).path());
            QFile f(alvo);
            if (!f.open(QIODevice::WriteOnly) || f.write(p.campos.value(u"File"_s)) < 0)
                return responde(s, 500, "Falha ao gravar");
            return responde(s, 200, "OK");
        }
        if (op == "D")
            return QFile::remove(alvo) ? responde(s, 200, "OK") : responde(s, 404, "Arquivo inexistente");
        return responde(s, 400, "Operação desconhecida");
    }
    if (p.metodo == u"GET"_s) {
        const QString alvo = arquivoDe(p.caminho);
        QFile f(alvo);
        if (alvo.isEmpty() || !f.open(QIODevice::ReadOnly))
            return responde(s, 404, "Arquivo inexistente");
        const QByteArray tudo = f.readAll();
        // Declares the full size but sends half: of 10 bytes, 5 go out under Content-Length 10, so
        // the client meets a connection closed too early.
        if (m_corta)
            return responde(s, 200, tudo.left(tudo.size() / 2), tudo.size());
        return responde(s, 200, tudo);
    }
    responde(s, 405, "Método não aceito");
}

// A negative declared size means the real size of the body.
void TPaginaAnexos::responde(QSslSocket *s, int status, const QByteArray &corpo, qint64 tamanhoDeclarado) {
    const QByteArray cabecalho = "HTTP/1.1 " + QByteArray::number(status) + (status < 400 ? " OK" : " Erro") +
                                 "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                                 "Content-Length: " +
                                 QByteArray::number(tamanhoDeclarado >= 0 ? tamanhoDeclarado : corpo.size()) +
                                 "\r\n\r\n";
    s->write(cabecalho + corpo);
    // Closes only after the pending bytes have been written.
    s->disconnectFromHost();
}

QHash<QString, QByteArray> TPaginaAnexos::partes(const QByteArray &tipo, const QByteArray &corpo) {
    QHash<QString, QByteArray> r;
    const qsizetype b = tipo.indexOf("boundary=");
    if (b < 0)
        return r;
    QByteArray limite = tipo.mid(b + 9);
    if (limite.startsWith('"'))
        limite = limite.mid(1, limite.indexOf('"', 1) - 1);
    const QByteArray separador = "--" + limite;
    qsizetype pos = corpo.indexOf(separador);
    while (pos >= 0) {
        // The 2 skips the line break after the separator. After the closing separator no other is
        // found, which ends the loop.
        const qsizetype inicio = pos + separador.size() + 2;
        const qsizetype proximo = corpo.indexOf("\r\n" + separador, inicio);
        if (proximo < 0)
            break;
        const QByteArray parte = corpo.mid(inicio, proximo - inicio);
        const qsizetype fimCab = parte.indexOf("\r\n\r\n");
        const QByteArray cab = parte.left(fimCab);
        const qsizetype n = cab.indexOf("name=\"");
        if (fimCab >= 0 && n >= 0) {
            const qsizetype fimNome = cab.indexOf('"', n + 6);
            r.insert(QString::fromUtf8(cab.mid(n + 6, fimNome - n - 6)), parte.mid(fimCab + 4));
        }
        // Skips the line break, so that pos is again at the start of a separator.
        pos = proximo + 2;
    }
    return r;
}

QString TPaginaAnexos::arquivoDe(const QString &relativo) const {
    const QString raiz = QDir(m_pasta).absolutePath();
    const QString alvo = QDir::cleanPath(raiz + u'/' + relativo);
    // cleanPath has already resolved the ".." steps. The slash in the comparison matters: with
    // root /tmp/a, the path /tmp/ab/x would otherwise match. The root itself is refused too, and
    // an empty result means refusal.
    if (!alvo.startsWith(raiz + u'/'))
        return QString();
    return alvo;
}

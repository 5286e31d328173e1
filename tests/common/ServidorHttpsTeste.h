#pragma once
// A small HTTPS server on the loopback address for download tests, with a self-signed certificate
// made at start-up and handed to Qt's default TLS configuration as a trusted authority. Answers
// are set per path; each can stall, break off or redirect. Also Ed25519 keys and signatures.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QString>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>

namespace TesteHttps {

using namespace Qt::StringLiterals;

struct LiberaChave {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using Chave = std::unique_ptr<EVP_PKEY, LiberaChave>;

inline QByteArray pemPrivada(EVP_PKEY *k) {
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr);
    char *d = nullptr;
    const long n = BIO_get_mem_data(b, &d);
    QByteArray r(d, int(n));
    BIO_free(b);
    return r;
}

inline QByteArray pemPublica(EVP_PKEY *k) {
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(b, k);
    char *d = nullptr;
    const long n = BIO_get_mem_data(b, &d);
    QByteArray r(d, int(n));
    BIO_free(b);
    return r;
}

// A self-signed certificate for localhost and 127.0.0.1, with its private key.
inline std::pair<QSslCertificate, QSslKey> certificadoLocal() {
    Chave k(EVP_EC_gen("P-256"));
    X509 *x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, k.get());
    X509_NAME *nome = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"),
                               -1, -1, 0);
    X509_set_issuer_name(x, nome);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    const std::pair<int, const char *> extensoes[] = {
        {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_key_usage, "critical,digitalSignature,keyCertSign"}};
    for (const auto &[nid, valor] : extensoes) {
        X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
        X509_add_ext(x, e, -1);
        X509_EXTENSION_free(e);
    }
    X509_sign(x, k.get(), EVP_sha256());
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    char *d = nullptr;
    const long n = BIO_get_mem_data(b, &d);
    const QByteArray pemCert(d, int(n));
    BIO_free(b);
    X509_free(x);
    return {QSslCertificate(pemCert, QSsl::Pem), QSslKey(pemPrivada(k.get()), QSsl::Ec, QSsl::Pem)};
}

// An Ed25519 key pair: signs test installers; its public half goes to a PEM file.
class ChaveAssinatura {
public:
    ChaveAssinatura() : m_chave(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    QByteArray assina(const QByteArray &dados) const {
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        std::size_t n = 64;
        QByteArray sig(64, '\0');
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_chave.get());
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &n,
                       reinterpret_cast<const unsigned char *>(dados.constData()), std::size_t(dados.size()));
        EVP_MD_CTX_free(ctx);
        return sig.left(int(n));
    }
    void gravaPublica(const QString &arquivo) const {
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        f.write(pemPublica(m_chave.get()));
    }

private:
    Chave m_chave;
};

struct Resposta {
    Resposta(int s = 200, QByteArray c = {}, QByteArray l = {}, qint64 corta = -1, bool fecha = false)
        : status(s), corpo(std::move(c)), local(std::move(l)), cortaApos(corta), fechaAoCortar(fecha) {}
    int status;
    QByteArray corpo;
    QByteArray local;   // Location of a redirect
    qint64 cortaApos;   // send only this many body bytes...
    bool fechaAoCortar; // ...then close (true) or stall (false)
};

class Servidor {
public:
    Servidor() {
        auto [cert, chave] = certificadoLocal();
        m_certificado = cert;
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(cert);
        conf.setPrivateKey(chave);
        m_servidor.setSslConfiguration(conf);
        QObject::connect(&m_servidor, &QTcpServer::pendingConnectionAvailable, &m_servidor, [this] {
            while (QTcpSocket *s = m_servidor.nextPendingConnection())
                atende(s);
        });
        m_servidor.listen(QHostAddress::LocalHost);
    }
    // Clients of this process trust the server's certificate from now on.
    void confia() const {
        QSslConfiguration def = QSslConfiguration::defaultConfiguration();
        def.addCaCertificate(m_certificado);
        QSslConfiguration::setDefaultConfiguration(def);
    }
    QString url(const QString &caminho) const {
        return u"https://127.0.0.1:%1%2"_s.arg(m_servidor.serverPort()).arg(caminho);
    }
    void define(const QString &caminho, const Resposta &r) { m_respostas[caminho] = r; }
    // A file and its signature ("<caminho>.sig") under `chave`.
    void publica(const QString &caminho, const QByteArray &corpo, const ChaveAssinatura &chave) {
        define(caminho, {200, corpo});
        define(caminho + u".sig"_s, {200, chave.assina(corpo)});
    }
    int pedidos(const QString &caminho) const { return m_pedidos.value(caminho); }
    QStringList ordem;

private:
    void atende(QTcpSocket *s) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            *buffer += s->readAll();
            const qsizetype fim = buffer->indexOf("\r\n\r\n");
            if (fim < 0)
                return;
            const QList<QByteArray> linha = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString caminho = QString::fromLatin1(linha.value(1));
            buffer->clear();
            m_pedidos[caminho] += 1;
            ordem << caminho;
            const Resposta r = m_respostas.value(caminho, Resposta{404, "nao encontrado"});
            QByteArray cab = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nConnection: close\r\n" +
                             "Content-Length: " + QByteArray::number(r.corpo.size()) + "\r\n";
            if (!r.local.isEmpty())
                cab += "Location: " + r.local + "\r\n";
            s->write(cab + "\r\n");
            if (r.cortaApos < 0) {
                s->write(r.corpo);
                s->disconnectFromHost();
                return;
            }
            s->write(r.corpo.left(r.cortaApos));
            if (r.fechaAoCortar)
                s->disconnectFromHost();
        });
    }

    QSslServer m_servidor;
    QSslCertificate m_certificado;
    QHash<QString, Resposta> m_respostas;
    QHash<QString, int> m_pedidos;
};

} // namespace TesteHttps

#pragma once
// A small HTTPS server on the loopback address for download tests, with a certificate made at
// start-up: self-signed, which `confia` hands to Qt's default TLS configuration as a trusted
// authority, or issued by a test authority that a client must be told about (a company's own CA).
// Answers are set per path; each can stall, break off or redirect. Also Ed25519 keys and signatures.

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

#include <initializer_list>
#include <memory>
#include <utility>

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

struct LiberaCertificado {
    void operator()(X509 *x) const { X509_free(x); }
};
using Certificado = std::unique_ptr<X509, LiberaCertificado>;

inline QByteArray pemCertificado(X509 *x) {
    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    char *d = nullptr;
    const long n = BIO_get_mem_data(b, &d);
    QByteArray r(d, int(n));
    BIO_free(b);
    return r;
}

// A certificate for `chave` named `nome`, valid from an hour ago for a day, with the given
// extensions; signed by `emissor` with `chaveEmissor`, or by itself when `emissor` is null.
inline Certificado emiteCertificado(EVP_PKEY *chave, const char *nome, X509 *emissor, EVP_PKEY *chaveEmissor,
                                    long serie,
                                    std::initializer_list<std::pair<int, const char *>> extensoes) {
    Certificado x(X509_new());
    X509_set_version(x.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serie);
    X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), 86400);
    X509_set_pubkey(x.get(), chave);
    X509_NAME *sujeito = X509_get_subject_name(x.get());
    X509_NAME_add_entry_by_txt(sujeito, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(nome), -1,
                               -1, 0);
    X509 *assinante = emissor ? emissor : x.get();
    X509_set_issuer_name(x.get(), X509_get_subject_name(assinante));
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, assinante, x.get(), nullptr, nullptr, 0);
    for (const auto &[nid, valor] : extensoes) {
        X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
        X509_add_ext(x.get(), e, -1);
        X509_EXTENSION_free(e);
    }
    X509_sign(x.get(), emissor ? chaveEmissor : chave, EVP_sha256());
    return x;
}

// A self-signed certificate for localhost and 127.0.0.1, with its private key.
inline std::pair<QSslCertificate, QSslKey> certificadoLocal() {
    Chave k(EVP_EC_gen("P-256"));
    const Certificado x = emiteCertificado(k.get(), "localhost", nullptr, nullptr, 1,
                                           {{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                                            {NID_basic_constraints, "critical,CA:TRUE"},
                                            {NID_key_usage, "critical,digitalSignature,keyCertSign"}});
    return {QSslCertificate(pemCertificado(x.get()), QSsl::Pem),
            QSslKey(pemPrivada(k.get()), QSsl::Ec, QSsl::Pem)};
}

// A test certificate authority, as a company runs its own: it signs servers' certificates, and a
// client trusts those only when told of the authority's certificate (its PEM file).
class Autoridade {
public:
    Autoridade()
        : m_chave(EVP_EC_gen("P-256")),
          m_certificado(emiteCertificado(m_chave.get(), "Autoridade de teste", nullptr, nullptr, 1,
                                         {{NID_basic_constraints, "critical,CA:TRUE"},
                                          {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                          {NID_subject_key_identifier, "hash"}})) {}
    void gravaPem(const QString &arquivo) const {
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        f.write(pemCertificado(m_certificado.get()));
    }
    // A server certificate for localhost and 127.0.0.1 signed by this authority, with its key.
    std::pair<QSslCertificate, QSslKey> emiteLocal() const {
        Chave k(EVP_EC_gen("P-256"));
        const Certificado x =
            emiteCertificado(k.get(), "localhost", m_certificado.get(), m_chave.get(), ++m_serie,
                             {{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
                              {NID_basic_constraints, "critical,CA:FALSE"},
                              {NID_key_usage, "critical,digitalSignature"},
                              {NID_ext_key_usage, "serverAuth"},
                              {NID_authority_key_identifier, "keyid:always"}});
        return {QSslCertificate(pemCertificado(x.get()), QSsl::Pem),
                QSslKey(pemPrivada(k.get()), QSsl::Ec, QSsl::Pem)};
    }

private:
    Chave m_chave;
    Certificado m_certificado;
    mutable long m_serie = 1;
};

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
    // With a self-signed certificate, or one that `emissora` signs.
    explicit Servidor(const Autoridade *emissora = nullptr) {
        auto [cert, chave] = emissora ? emissora->emiteLocal() : certificadoLocal();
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
    // Clients of this process trust the (self-signed) server's certificate from now on.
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

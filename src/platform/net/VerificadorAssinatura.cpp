/*
 * Checks the detached Ed25519 signature of a file through OpenSSL. The key is loaded and its type
 * checked first, then the length of the signature, and then the whole file is read and verified in
 * one call. Each refusal returns false with a Portuguese reason in `erro`, which success leaves
 * untouched. The deleters let unique_ptr free OpenSSL's objects on the early returns.
 */
#include "VerificadorAssinatura.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
struct LiberaChave {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct LiberaContexto {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
struct LiberaBio {
    void operator()(BIO *b) const { BIO_free(b); }
};
} // namespace

bool TVerificadorAssinatura::Verifica(const QString &arquivo, const QByteArray &assinatura,
                                      const QString &chavePem, QString &erro) {
    if (chavePem.trimmed().isEmpty()) {
        erro = u"Nenhuma chave de verificação de atualizações está configurada."_s;
        return false;
    }
    QFile fChave(chavePem);
    if (!fChave.open(QIODevice::ReadOnly)) {
        erro = u"Não foi possível ler a chave de verificação: "_s + chavePem;
        return false;
    }
    const QByteArray pem = fChave.read(64 * 1024);
    // The BIO reads straight from the memory of `pem` without copying it, so `pem` must outlive
    // it.
    std::unique_ptr<BIO, LiberaBio> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    std::unique_ptr<EVP_PKEY, LiberaChave> chave(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // The PEM reader takes other kinds of public key too: an RSA key parses well and is turned
    // away here.
    if (!chave || EVP_PKEY_id(chave.get()) != EVP_PKEY_ED25519) {
        erro = u"A chave de verificação não é uma chave pública Ed25519: "_s + chavePem;
        return false;
    }
    // Raw bytes are expected: the same signature as 128 hexadecimal digits fails here.
    if (assinatura.size() != 64) {
        erro = u"Assinatura do instalador inválida."_s;
        return false;
    }
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        erro = u"Não foi possível ler o arquivo baixado."_s;
        return false;
    }
    const QByteArray dados = f.readAll();
    std::unique_ptr<EVP_MD_CTX, LiberaContexto> ctx(EVP_MD_CTX_new());
    // The digest stays null because Ed25519 fixes its own hash, and OpenSSL verifies it in one
    // call over the whole message. The results are compared with 1 because OpenSSL may report an
    // error as a negative number, which a plain truth test would take for a match.
    const bool ok =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, chave.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(assinatura.constData()),
                         std::size_t(assinatura.size()),
                         reinterpret_cast<const unsigned char *>(dados.constData()),
                         std::size_t(dados.size())) == 1;
    if (!ok)
        erro = u"A assinatura do instalador não confere."_s;
    return ok;
}

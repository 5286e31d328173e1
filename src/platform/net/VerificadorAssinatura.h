#pragma once
// Detached Ed25519 signatures of downloaded installers, checked with OpenSSL against a public key
// kept in a PEM file that the administrator installs (the database is no trust anchor).

#include <QByteArray>
#include <QString>

class TVerificadorAssinatura {
public:
    // True only when `assinatura` (the 64 raw bytes) signs the contents of `arquivo` under the
    // Ed25519 key in `chavePem`; `erro` says why not.
    static bool Verifica(const QString &arquivo, const QByteArray &assinatura, const QString &chavePem,
                         QString &erro);
};

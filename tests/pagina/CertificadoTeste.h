#pragma once
// A self-signed certificate for 127.0.0.1 and localhost, made with the openssl command in a folder.

#include <QString>

struct TCertificadoTeste {
    QString certificado; // PEM; also the authority a client must trust
    QString chave;       // PEM, unencrypted
    // Makes both files in `pasta`; false (with `erro`) when openssl fails.
    bool gera(const QString &pasta, QString *erro = nullptr);
    // Keeps the pair already in `pasta` while the certificate is valid for another hour (a page
    // running on that folder uses it, and settings point at it); makes a new pair otherwise.
    bool mantemOuGera(const QString &pasta, QString *erro = nullptr);
};

/*
 * Provides a short-lived TLS pair for local tests, either reused or newly made. mantemOuGera reads
 * both PEM files and falls back to gera when one is missing, does not parse or is about to expire;
 * gera runs openssl and judges it by its exit code. The paths end up in certificado and chave,
 * which gera sets even when it fails.
 */
#include "CertificadoTeste.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

using namespace Qt::StringLiterals;

bool TCertificadoTeste::gera(const QString &pasta, QString *erro) {
    certificado = QDir(pasta).filePath(u"certificado.pem"_s);
    chave = QDir(pasta).filePath(u"chave.pem"_s);
    QProcess openssl;
    openssl.start(u"openssl"_s,
                  {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                   u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                   u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1,DNS:localhost"_s,
                   u"-keyout"_s, chave, u"-out"_s, certificado});
    const bool ok = openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit &&
                    openssl.exitCode() == 0;
    // When openssl cannot be started its error output is empty, and only errorString tells why.
    if (!ok && erro)
        *erro = QString::fromLocal8Bit(openssl.readAllStandardError()) + openssl.errorString();
    return ok;
}

bool TCertificadoTeste::mantemOuGera(const QString &pasta, QString *erro) {
    const QString c = QDir(pasta).filePath(u"certificado.pem"_s), k = QDir(pasta).filePath(u"chave.pem"_s);
    QFile fc(c), fk(k);
    if (fc.open(QIODevice::ReadOnly) && fk.open(QIODevice::ReadOnly)) {
        const QSslCertificate cert(fc.readAll(), QSsl::Pem);
        // Read as an EC key, the kind gera asks for; any other kind comes out null and leads to a
        // new pair.
        const QSslKey key(fk.readAll(), QSsl::Ec, QSsl::Pem);
        if (!cert.isNull() && !key.isNull() &&
            cert.expiryDate() > QDateTime::currentDateTimeUtc().addSecs(3600)) {
            certificado = c;
            chave = k;
            return true;
        }
    }
    return gera(pasta, erro);
}

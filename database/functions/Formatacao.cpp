#include "Formatacao.h"

#include <QCryptographicHash>

namespace Formatacao {

QString soDigitos(const QString &s) {
    QString r;
    r.reserve(s.size());
    for (const QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

QString formatarCPF(const QString &cpf) {
    const QString d = soDigitos(cpf);
    if (d.size() != 11 || d.size() != cpf.trimmed().size())
        return cpf;
    return d.left(3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) + QLatin1Char('-') + d.mid(9);
}

QString normaliza(const QString &s) {
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(d.size());
    for (const QChar c : d) {
        const auto cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
            continue;
        r += c.toLower();
    }
    return r;
}

QString hashSenha(const QString &senha) {
    QByteArray ascii;
    ascii.reserve(senha.size());
    for (const QChar c : senha)
        ascii.append(c.unicode() > 127 ? '?' : char(c.unicode()));
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex().toUpper());
}

} // namespace Formatacao

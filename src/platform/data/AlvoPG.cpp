#include "AlvoPG.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
// host[:port]; the port is taken only when it is a number, so a socket folder keeps its colons.
bool separaPorta(const QString &texto, TAlvoPG &alvo) {
    const int i = texto.lastIndexOf(QLatin1Char(':'));
    alvo.host = texto;
    if (i < 0)
        return true;
    bool ok = false;
    const int porta = texto.mid(i + 1).toInt(&ok);
    if (!ok)
        return true;
    if (porta <= 0 || porta > 65535)
        return false;
    alvo.host = texto.left(i);
    alvo.porta = porta;
    return true;
}
} // namespace

std::optional<TAlvoPG> TAlvoPG::de(const QString &servidor, const QString &bancoPadrao) {
    const QString s = servidor.trimmed();
    for (const QString &esquema : {u"postgresql://"_s, u"postgres://"_s}) {
        if (!s.startsWith(esquema, Qt::CaseInsensitive))
            continue;
        const QString resto = s.mid(esquema.size());
        const int barra = resto.indexOf(QLatin1Char('/'));
        TAlvoPG alvo;
        const QString hostPorta = QUrl::fromPercentEncoding((barra < 0 ? resto : resto.left(barra)).toUtf8());
        if (!separaPorta(hostPorta, alvo))
            return std::nullopt;
        alvo.banco = barra < 0 ? bancoPadrao : QUrl::fromPercentEncoding(resto.mid(barra + 1).toUtf8());
        if (alvo.host.isEmpty())
            alvo.host = u"localhost"_s;
        if (alvo.banco.isEmpty())
            alvo.banco = bancoPadrao;
        return alvo;
    }
    // A bare host name; a text that names a folder (or could) stays with the embedded server.
    static const QRegularExpression host(u"^[A-Za-z0-9][A-Za-z0-9.-]*(:[0-9]{1,5})?$"_s);
    if (!host.match(s).hasMatch() || QFileInfo::exists(s))
        return std::nullopt;
    TAlvoPG alvo;
    if (!separaPorta(s, alvo))
        return std::nullopt;
    alvo.banco = bancoPadrao;
    return alvo;
}

TAlvoPG::Parametros TAlvoPG::parametros(const QString &usuario, const QString &senha,
                                        const QString &aplicacao, const QByteArray &opcoes) const {
    Parametros p;
    auto poe = [&p](const char *chave, const QByteArray &valor) {
        p.chaves << QByteArray(chave);
        p.valores << valor;
    };
    poe("host", host.toUtf8());
    poe("port", QByteArray::number(porta));
    poe("dbname", banco.toUtf8());
    poe("application_name", aplicacao.left(63).toUtf8());
    if (local()) {
        poe("sslmode", "disable");
    } else if (!autoridade.isEmpty()) {
        poe("sslmode", "verify-full");
        poe("sslrootcert", autoridade.toUtf8());
    } else {
        poe("sslmode", "require");
    }
    poe("connect_timeout", "10");
    poe("client_encoding", "UTF8");
    if (!opcoes.isEmpty())
        poe("options", opcoes);
    if (!usuario.isEmpty())
        poe("user", usuario.toUtf8());
    if (!senha.isEmpty())
        poe("password", senha.toUtf8());
    for (qsizetype i = 0; i < p.chaves.size(); ++i) {
        p.chavesC << p.chaves.at(i).constData();
        p.valoresC << p.valores.at(i).constData();
    }
    p.chavesC << nullptr;
    p.valoresC << nullptr;
    return p;
}

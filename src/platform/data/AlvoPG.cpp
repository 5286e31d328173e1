/*
 * Decides whether a server text names a PostgreSQL server and, if so, carries the connection from
 * text to target to libpq keywords. The two forms of de parse the text, and the one taking the
 * installation's settings adds the default database and the certificate authority. parametros
 * turns the target into keyword and value arrays, and motivoFalha turns libpq's English error into
 * a sentence for the user. An empty result from de sends the caller to the embedded server.
 */
#include "AlvoPG.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
// host[:port]; the port is taken only when it is a number, so a socket folder keeps its colons.
bool separaPorta(const QString &texto, TAlvoPG &alvo) {
    // The last colon counts, so "db:5433" gives host db and port 5433. With no numeric port the
    // whole text stays as host and the port keeps its default of 5432.
    const int i = texto.lastIndexOf(QLatin1Char(':'));
    alvo.host = texto;
    if (i < 0)
        return true;
    bool ok = false;
    const int porta = texto.mid(i + 1).toInt(&ok);
    if (!ok)
        return true;
    // A number outside 1 to 65535 refuses the whole text instead of falling back to the default
    // port.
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
    // The existence test is relative to the working directory: a file or folder there with the
    // same name as a host wins, and the text is then not taken as a PostgreSQL server.
    if (!host.match(s).hasMatch() || QFileInfo::exists(s))
        return std::nullopt;
    TAlvoPG alvo;
    // The pattern admits five digits, so "db:99999" gets this far and is refused here.
    if (!separaPorta(s, alvo))
        return std::nullopt;
    alvo.banco = bancoPadrao;
    return alvo;
}

TAlvoPG::Parametros TAlvoPG::parametros(const QString &usuario, const QString &senha,
                                        const QString &aplicacao, const QByteArray &opcoes) const {
    Parametros p;
    // Adds to both lists together, so that a keyword and its value share an index.
    auto poe = [&p](const char *chave, const QByteArray &valor) {
        p.chaves << QByteArray(chave);
        p.valores << valor;
    };
    poe("host", host.toUtf8());
    poe("port", QByteArray::number(porta));
    poe("dbname", banco.toUtf8());
    poe("application_name", aplicacao.left(63).toUtf8());
    // The socket is tested first, so a configured authority has no effect on a local target.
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
    // The pointers borrow the buffers of the byte arrays, so the returned value must stay alive
    // and unchanged while libpq reads them. The null keyword at the end is where PQconnectdbParams
    // stops.
    for (qsizetype i = 0; i < p.chaves.size(); ++i) {
        p.chavesC << p.chaves.at(i).constData();
        p.valoresC << p.valores.at(i).constData();
    }
    p.chavesC << nullptr;
    p.valoresC << nullptr;
    return p;
}

// A blank database setting counts as none and gives BancoPadrao.
std::optional<TAlvoPG> TAlvoPG::de(const QString &servidor, const TPadroesPG &padroes) {
    auto alvo = de(servidor, padroes.banco.trimmed().isEmpty() ? BancoPadrao : padroes.banco.trimmed());
    if (alvo)
        alvo->autoridade = padroes.autoridade.trimmed();
    return alvo;
}

// The causes are tried in order by fragments of the message and the first match wins. simplified()
// first joins libpq's several lines into one.
QString TAlvoPG::motivoFalha(const QString &erroLibpq, const QString &usuario, bool daConta) const {
    const QString e = erroLibpq.simplified();
    // A refusal of the account names the role tried: with UsuarioBanco empty it is the login of
    // the operating system, which the administrator may not have created.
    const QString papel =
        daConta ? usuario : u"%1 (o login deste computador, pois UsuarioBanco está vazio)"_s.arg(usuario);
    if (e.isEmpty())
        return u"Memória insuficiente para conectar ao servidor."_s; // the only way libpq gives no text
    // Returns the first quoted text from the given words onwards. The starting point matters: in a
    // message such as 'connection to server at "db" failed: database "loja" does not exist', a
    // search from the beginning would give db, not loja.
    const auto citado = [&e](const QString &antes) {
        static const QRegularExpression aspas(u"\"([^\"]*)\""_s);
        const int i = e.indexOf(antes);
        const auto m = aspas.match(e, i < 0 ? 0 : i);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    const QString onde = local() ? u"no socket da pasta %1 (porta %2)"_s.arg(host).arg(porta)
                                 : u"em %1, porta %2"_s.arg(host).arg(porta);
    if (e.contains(u"root certificate file"_s))
        return u"O arquivo da autoridade certificadora (AutoridadePostgreSQL) não existe ou não pode ser "
               "lido: %1."_s.arg(citado(u"root certificate file"_s));
    // This can occur with no authority configured: under "require", libpq still checks the
    // certificate if the user's root.crt exists.
    if (e.contains(u"certificate verify failed"_s))
        return u"O certificado do servidor não é assinado pela autoridade de %1: este pode não ser o "
               "servidor da empresa."_s.arg(autoridade.isEmpty()
                                                ? u"~/.postgresql/root.crt"_s
                                                : u"AutoridadePostgreSQL ("_s + autoridade + u")"_s);
    if (e.contains(u"does not match host name"_s))
        return u"O certificado do servidor não é do nome %1: confira o servidor nas configurações."_s.arg(
            host);
    if (e.contains(u"password authentication failed"_s))
        return u"O servidor recusou a senha do usuário %1 (UsuarioBanco e SenhaBanco, ou ~/.pgpass)."_s.arg(
            papel);
    if (e.contains(u"no password supplied"_s))
        return u"O servidor pede a senha do usuário %1 e nenhuma foi informada (SenhaBanco ou ~/.pgpass)."_s
            .arg(papel);
    if (e.contains(u"pg_hba.conf"_s))
        return u"O servidor não admite esta estação, o usuário %1 ou este banco (pg_hba.conf)."_s.arg(papel);
    if (e.contains(u"SSL was required"_s))
        return u"O servidor não aceita conexões seguras (TLS), que a conexão pela rede exige."_s;
    if (e.contains(u"translate host name"_s))
        return u"O nome do servidor %1 não foi encontrado."_s.arg(host);
    // A missing file means an absent server only for a socket, whose file exists while the server
    // listens.
    if (e.contains(u"Connection refused"_s) || (local() && e.contains(u"No such file or directory"_s)))
        return u"Nenhum servidor atende %1: ele está desligado ou o endereço está errado."_s.arg(onde);
    if (e.contains(u"timeout expired"_s) || e.contains(u"No route to host"_s) ||
        e.contains(u"Network is unreachable"_s))
        return u"O servidor %1 não respondeu: confira a rede."_s.arg(host);
    if (e.contains(u"database system is"_s))
        return u"O servidor está iniciando ou desligando: tente de novo em instantes."_s;
    if (e.contains(u"too many clients"_s))
        return u"O servidor atingiu o limite de conexões."_s;
    // Both fragments are needed, because a missing role is reported with the same "does not
    // exist".
    if (e.contains(u"does not exist"_s) && e.contains(u"database \""_s))
        return u"O banco %1 não existe no servidor."_s.arg(citado(u"database"_s));
    if (e.contains(u"does not exist"_s) && e.contains(u"role \""_s))
        return u"O usuário %1 não existe no servidor."_s.arg(papel);
    return e;
}

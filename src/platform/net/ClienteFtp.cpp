/*
 * Sends, fetches and deletes files on an FTP server over TLS with libcurl. Each operation builds a
 * URL with endereco, has prepara reset the shared handle and set the common options, adds its own
 * options and then calls executa, which runs the transfer on a worker thread and raises EErroFTP
 * on failure. That order matters, since prepara wipes whatever was set before it. Connections stay
 * with the handle between operations, until desconecta or the destructor releases it.
 */
#include "ClienteFtp.h"

#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The symbolic name becomes the first argument of the exception raised by executa. A code not
// listed keeps its number: 27 gives CURLE_27.
QString nomeDoErro(CURLcode c) {
    switch (c) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return u"CURLE_UNSUPPORTED_PROTOCOL"_s;
    case CURLE_URL_MALFORMAT:
        return u"CURLE_URL_MALFORMAT"_s;
    case CURLE_COULDNT_RESOLVE_HOST:
        return u"CURLE_COULDNT_RESOLVE_HOST"_s;
    case CURLE_COULDNT_CONNECT:
        return u"CURLE_COULDNT_CONNECT"_s;
    case CURLE_WEIRD_SERVER_REPLY:
        return u"CURLE_WEIRD_SERVER_REPLY"_s;
    case CURLE_REMOTE_ACCESS_DENIED:
        return u"CURLE_REMOTE_ACCESS_DENIED"_s;
    case CURLE_FTP_ACCEPT_FAILED:
        return u"CURLE_FTP_ACCEPT_FAILED"_s;
    case CURLE_FTP_WEIRD_PASS_REPLY:
        return u"CURLE_FTP_WEIRD_PASS_REPLY"_s;
    case CURLE_FTP_WEIRD_PASV_REPLY:
        return u"CURLE_FTP_WEIRD_PASV_REPLY"_s;
    case CURLE_FTP_CANT_GET_HOST:
        return u"CURLE_FTP_CANT_GET_HOST"_s;
    case CURLE_FTP_COULDNT_SET_TYPE:
        return u"CURLE_FTP_COULDNT_SET_TYPE"_s;
    case CURLE_PARTIAL_FILE:
        return u"CURLE_PARTIAL_FILE"_s;
    case CURLE_FTP_COULDNT_RETR_FILE:
        return u"CURLE_FTP_COULDNT_RETR_FILE"_s;
    case CURLE_QUOTE_ERROR:
        return u"CURLE_QUOTE_ERROR"_s;
    case CURLE_WRITE_ERROR:
        return u"CURLE_WRITE_ERROR"_s;
    case CURLE_UPLOAD_FAILED:
        return u"CURLE_UPLOAD_FAILED"_s;
    case CURLE_READ_ERROR:
        return u"CURLE_READ_ERROR"_s;
    case CURLE_OPERATION_TIMEDOUT:
        return u"CURLE_OPERATION_TIMEDOUT"_s;
    case CURLE_FTP_PORT_FAILED:
        return u"CURLE_FTP_PORT_FAILED"_s;
    case CURLE_FTP_COULDNT_USE_REST:
        return u"CURLE_FTP_COULDNT_USE_REST"_s;
    case CURLE_ABORTED_BY_CALLBACK:
        return u"CURLE_ABORTED_BY_CALLBACK"_s;
    case CURLE_SSL_CONNECT_ERROR:
        return u"CURLE_SSL_CONNECT_ERROR"_s;
    case CURLE_GOT_NOTHING:
        return u"CURLE_GOT_NOTHING"_s;
    case CURLE_SEND_ERROR:
        return u"CURLE_SEND_ERROR"_s;
    case CURLE_RECV_ERROR:
        return u"CURLE_RECV_ERROR"_s;
    case CURLE_SSL_CACERT_BADFILE:
        return u"CURLE_SSL_CACERT_BADFILE"_s;
    case CURLE_USE_SSL_FAILED:
        return u"CURLE_USE_SSL_FAILED"_s;
    case CURLE_LOGIN_DENIED:
        return u"CURLE_LOGIN_DENIED"_s;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return u"CURLE_REMOTE_FILE_NOT_FOUND"_s;
    case CURLE_PEER_FAILED_VERIFICATION:
        return u"CURLE_PEER_FAILED_VERIFICATION"_s;
    case CURLE_FTP_BAD_FILE_LIST:
        return u"CURLE_FTP_BAD_FILE_LIST"_s;
    default:
        return u"CURLE_%1"_s.arg(int(c));
    }
}

struct TIniciaCurl {
    TIniciaCurl() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~TIniciaCurl() { curl_global_cleanup(); }
};

// The static local makes the global setup run once, even with several threads arriving together,
// and the cleanup run at program exit.
void iniciaCurl() {
    static const TIniciaCurl uma;
}

// Owns a list of FTP commands. libcurl copies each string into the list, but an option keeps only
// the list's pointer, so this object must live until executa returns.
struct TListaCurl {
    curl_slist *lista = nullptr;
    ~TListaCurl() { curl_slist_free_all(lista); }
    void add(const QString &s) { lista = curl_slist_append(lista, s.toUtf8().constData()); }
};

// Upload source, called on the worker thread. Returning 0 at the end of the file tells libcurl
// that the data is over, so a read error needs the distinct abort code.
size_t leArquivo(char *buffer, size_t tamanho, size_t n, void *dados) {
    const qint64 lidos = static_cast<QIODevice *>(dados)->read(buffer, qint64(tamanho * n));
    return lidos < 0 ? CURL_READFUNC_ABORT : size_t(lidos);
}

// A count other than the one offered makes libcurl stop with CURLE_WRITE_ERROR, so a partial write
// is reported as 0.
size_t gravaDestino(char *buffer, size_t tamanho, size_t n, void *dados) {
    const qint64 total = qint64(tamanho * n);
    return static_cast<QIODevice *>(dados)->write(buffer, total) == total ? size_t(total) : 0;
}

} // namespace

// The handle and all that its callbacks touch. libcurl holds the addresses of this object and of
// erro, so it must stay in place while the handle is in use.
struct TClienteFtp::Estado {
    TAcessoFtp acesso;
    QString host;
    int porta = 21;
    std::unique_ptr<CURL, void (*)(CURL *)> curl{nullptr, curl_easy_cleanup};
    char erro[CURL_ERROR_SIZE] = {};
    // The server's last reply: the text a refusal is reported with.
    QString ultimaResposta;

    // Each non-empty line overwrites the one before, leaving the latest reply. It runs on the
    // worker thread; executa reads the text only after that thread has ended.
    static int registra(CURL *, curl_infotype tipo, char *dados, size_t n, void *eu) {
        // Only what the server sends: the commands we send carry the password.
        if (tipo == CURLINFO_HEADER_IN) {
            const QString linha = QString::fromUtf8(dados, qsizetype(n)).trimmed();
            if (!linha.isEmpty())
                static_cast<Estado *>(eu)->ultimaResposta = linha;
        }
        return 0;
    }

    // Builds the URL piece by piece, percent-encoding each folder and the name so that their
    // characters are not taken as URL syntax. Folder "/fotos/2024 a" with name "x#1.jpg" ends in
    // "/%2Ffotos/2024%20a/x%231.jpg". Repeated slashes collapse, and an empty name leaves a URL
    // ending in a slash, which stands for the folder itself.
    QString endereco(const QString &pasta, const QString &nome) const {
        QString url =
            u"ftp://"_s + QUrl::toPercentEncoding(host, "[]:") + u':' + QString::number(porta) + u'/';
        // An absolute folder starts at the server's root, not at the login folder.
        if (pasta.startsWith(u'/'))
            url += u"%2F"_s;
        for (const QString &parte : pasta.split(u'/', Qt::SkipEmptyParts)) {
            if (!nomeValido(parte))
                throw EErroFTP(u"EErroFTP"_s, u"Pasta inválida: %1"_s.arg(pasta));
            url += QString::fromLatin1(QUrl::toPercentEncoding(parte)) + u'/';
        }
        if (!nome.isEmpty()) {
            if (!nomeValido(nome))
                throw EErroFTP(u"EErroFTP"_s, u"Nome de arquivo inválido: %1"_s.arg(nome));
            url += QString::fromLatin1(QUrl::toPercentEncoding(nome));
        }
        return url;
    }

    // The handle is created on first use and again after desconecta. Resetting it drops the
    // previous operation's options, among them pointers to lists and devices that no longer exist,
    // but keeps open connections. Temporary strings may be passed because libcurl copies them.
    CURL *prepara(const QString &url) {
        if (!curl) {
            curl.reset(curl_easy_init());
            if (!curl)
                throw EErroFTP(u"EErroFTP"_s, u"Não foi possível iniciar o cliente FTP."_s);
        }
        CURL *c = curl.get();
        curl_easy_reset(c);
        const QByteArray u8 = url.toUtf8();
        curl_easy_setopt(c, CURLOPT_URL, u8.constData());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(c, CURLOPT_USERNAME, acesso.usuario.toUtf8().constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, acesso.senha.toUtf8().constData());
        // TLS is required for both the control and the data connection; a server that does not
        // offer it makes the transfer fail instead of continuing in plain text.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 requires the certificate to carry the server's name.
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!acesso.autoridades.isEmpty())
            curl_easy_setopt(c, CURLOPT_CAINFO, acesso.autoridades.toLocal8Bit().constData());
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(acesso.esperaConexaoMs));
        // A transfer that stalls for a minute is given up.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
        // The transfer runs on a worker thread, where libcurl must not use signals for its
        // timeouts.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Estado::registra);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
        // Without verbose mode libcurl does not call registra, and ultimaResposta would stay
        // empty.
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
        // Clears what the previous transfer left, so that an old message is not reported for a new
        // failure.
        erro[0] = 0;
        ultimaResposta.clear();
        return c;
    }

    // Runs the prepared transfer on a worker thread; raises its error.
    void executa() {
        CURLcode r = CURLE_OK;
        CURL *c = curl.get();
        // The worker writes to r, a local of this function, so the thread has to be over before
        // the function returns.
        std::unique_ptr<QThread> trabalho(QThread::create([c, &r] { r = curl_easy_perform(c); }));
        QEventLoop laco;
        // The loop object belongs to the calling thread, so the quit is queued; a transfer ending
        // just before exec still stops the loop. Events are handled during the wait, and a handler
        // must not start another operation on this client, since a libcurl handle serves one
        // thread at a time.
        QObject::connect(trabalho.get(), &QThread::finished, &laco, &QEventLoop::quit);
        trabalho->start();
        if (!trabalho->isFinished())
            laco.exec();
        trabalho->wait();
        if (r == CURLE_OK)
            return;
        // FTP replies open with a three-digit code, where 4 and 5 mean refusal. After "550 No such
        // file" that line is the message; after "226 Done" followed by a dropped connection,
        // libcurl's own text is used.
        const bool recusaDoServidor =
            ultimaResposta.size() > 3 && (ultimaResposta[0] == u'4' || ultimaResposta[0] == u'5');
        QString texto = recusaDoServidor ? ultimaResposta : QString::fromUtf8(erro).trimmed();
        if (texto.isEmpty())
            texto = QString::fromUtf8(curl_easy_strerror(r));
        // Belt and braces: a password never reaches a message.
        if (!acesso.senha.isEmpty())
            texto.replace(acesso.senha, u"****"_s);
        throw EErroFTP(nomeDoErro(r), texto);
    }
};

// Only parses the server; no connection is made yet. "servidor:2121" gives port 2121 and
// "servidor" gives 21. A path, even a lone trailing slash, or a user name in the text is refused.
TClienteFtp::TClienteFtp(TAcessoFtp acesso) : m(std::make_unique<Estado>()) {
    iniciaCurl();
    m->acesso = std::move(acesso);
    const QUrl u(u"ftp://"_s + m->acesso.servidor.trimmed());
    if (!u.isValid() || u.host().isEmpty() || !u.path().isEmpty() || !u.userInfo().isEmpty())
        throw EErroFTP(u"EErroFTP"_s, u"Servidor FTP inválido: %1"_s.arg(m->acesso.servidor));
    m->host = u.host();
    m->porta = u.port(21);
}

// Defined here, where Estado is complete, because unique_ptr needs the full type to delete it.
TClienteFtp::~TClienteFtp() = default;

// Accepts a single path component. Separators and the dot names would lead to another folder, and
// a line break would end the FTP command that apaga builds from the name.
bool TClienteFtp::nomeValido(const QString &nome) {
    static const QString proibidos = u"/\\\r\n"_s;
    if (nome.isEmpty() || nome == u"."_s || nome == u".."_s)
        return false;
    for (const QChar ch : nome)
        if (proibidos.contains(ch) || ch.unicode() == 0)
            return false;
    return true;
}

// Logs in and asks for no listing or file. The other operations do not depend on this call, as
// libcurl connects when it has no open connection.
void TClienteFtp::conecta() {
    m->prepara(m->endereco(QString(), QString()));
    curl_easy_setopt(m->curl.get(), CURLOPT_NOBODY, 1L);
    m->executa();
    m_conectado = true;
}

// Releasing the handle closes its connections; the access data stays, so the client can be used
// again.
void TClienteFtp::desconecta() {
    m->curl.reset();
    m_conectado = false;
}

// The local file is opened first, so an unreadable one raises before the server is contacted.
void TClienteFtp::envia(const QString &pasta, const QString &arquivoLocal, const QString &nomeRemoto) {
    QFile arquivo(arquivoLocal);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EErroFTP(u"EErroFTP"_s,
                       u"Não foi possível ler %1: %2"_s.arg(arquivoLocal, arquivo.errorString()));
    CURL *c = m->prepara(m->endereco(pasta, nomeRemoto));
    TListaCurl antes;
    // The leading asterisk tells libcurl to carry on if the server refuses the command.
    antes.add(u"*OPTS UTF8 ON"_s);
    curl_easy_setopt(c, CURLOPT_QUOTE, antes.lista);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(arquivo.size()));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &leArquivo);
    // The pointer travels as void* and leArquivo casts it back to QIODevice*, so it must be
    // converted to that type here.
    curl_easy_setopt(c, CURLOPT_READDATA, static_cast<QIODevice *>(&arquivo));
    m->executa();
}

// The destination must already be open for writing. Data goes out as it arrives, so after a
// failure it may hold part of the file.
void TClienteFtp::baixa(const QString &pasta, const QString &nomeRemoto, QIODevice &destino) {
    CURL *c = m->prepara(m->endereco(pasta, nomeRemoto));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &gravaDestino);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &destino);
    m->executa();
}

// The URL names only the folder, and DELE goes out after libcurl has changed into it, hence the
// bare name. The name enters the command unencoded and bypasses the check in endereco, so it is
// checked here. DELE has no asterisk: a refusal raises.
void TClienteFtp::apaga(const QString &pasta, const QString &nomeRemoto) {
    if (!nomeValido(nomeRemoto))
        throw EErroFTP(u"EErroFTP"_s, u"Nome de arquivo inválido: %1"_s.arg(nomeRemoto));
    CURL *c = m->prepara(m->endereco(pasta, QString()));
    TListaCurl antes, depois;
    antes.add(u"*OPTS UTF8 ON"_s);
    depois.add(u"DELE "_s + nomeRemoto);
    curl_easy_setopt(c, CURLOPT_QUOTE, antes.lista);
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, depois.lista);
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    m->executa();
}

// The program's HTTP client and the installers' signature check, against real HTTPS servers on
// the loopback address (the upload page stand-in for forms).

#include "common/ServidorHttpsTeste.h"

#include "CertificadoTeste.h"
#include "ClienteHttp.h"
#include "PaginaAnexos.h"
#include "VerificadorAssinatura.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace TesteHttps;

// Drives TClienteHttp and TVerificadorAssinatura end to end and compares results, Portuguese
// messages, bytes left on disk and requests the servers counted. The download tests share one
// HTTPS server, started before the first test, on which each test defines the paths it needs. The
// form tests start their own upload page with its own certificate. Servers and client share this
// thread, so a server answers only while events run, which the client's blocking calls must allow.
// Slots ending in _data supply the rows, and the slot of the same name runs once for each.
class TstClienteHttp : public QObject {
    Q_OBJECT

    std::unique_ptr<Servidor> srv;
    // Shared by the tests that call arquivo(), and it lasts for the whole run. Tests that check a
    // file was not created, such as http.bin and estranho.bin, depend on no other test writing
    // that name, so a new test needs names of its own.
    QTemporaryDir dir;

    QString arquivo(const QString &nome) const { return dir.filePath(nome); }
    // Gives an empty array both for a file that cannot be opened and for an empty one. Comparing
    // with non-empty content therefore also proves that the file exists.
    static QByteArray le(const QString &arquivo) {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Has to return void because QVERIFY leaves the function with a bare return. The data reaches
    // the disk when f is destroyed at the end, so callers can read the file or hand it over right
    // after the call.
    static void grava(const QString &arquivo, const QByteArray &dados) {
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dados);
    }

private slots:
    void initTestCase() {
        srv = std::make_unique<Servidor>();
        // Called for this server only. The tests that need an untrusted certificate create a
        // second Servidor and leave this call out, so moving it into a shared helper would make
        // them lose their meaning.
        srv->confia();
    }

    void baixaComProgressoCumulativo() {
        const QByteArray corpo(200000, 'x');
        srv->define(u"/grande"_s, {200, corpo});
        TClienteHttp c;
        QSignalSpy progresso(&c, &TClienteHttp::progresso);
        const TResultadoHttp r = c.Baixa(QUrl(srv->url(u"/grande"_s)), arquivo(u"grande.bin"_s));
        QVERIFY2(r.ok, qPrintable(r.mensagem));
        QCOMPARE(r.statusHttp, 200);
        QCOMPARE(le(arquivo(u"grande.bin"_s)), corpo);
        QVERIFY(!progresso.isEmpty());
        // Bytes received so far, never a step: the last report is the whole body.
        QCOMPARE(progresso.last().at(0).toLongLong(), qint64(corpo.size()));
        QCOMPARE(progresso.last().at(1).toLongLong(), qint64(corpo.size()));
        // Starts at zero and follows each report, so the loop fails at the first one lower than
        // the report before it. Equal neighbours are accepted.
        qint64 anterior = 0;
        for (const QList<QVariant> &p : progresso) {
            QVERIFY(p.at(0).toLongLong() >= anterior);
            anterior = p.at(0).toLongLong();
        }
    }

    // A full disk (/dev/full answers every write with ENOSPC) and a folder where the file should be are
    // told in Portuguese: Qt said "Unknown error" and "Is a directory".
    void gravacaoFalhaComMotivo() {
        // The skip comes before everything else, so on a system without this device the folder
        // case further down is not run either.
        if (!QFileInfo::exists(u"/dev/full"_s))
            QSKIP("Sem /dev/full neste sistema.");
        srv->define(u"/instalador"_s, {200, QByteArray(300000, 'i')});
        TClienteHttp c;
        QFile cheio(u"/dev/full"_s);
        QVERIFY(cheio.open(QIODevice::WriteOnly));
        // This overload writes to a device the caller has opened, so the failure comes from
        // writing. The second half passes a path instead, and there the failure comes from
        // creating the file, which is why the two messages differ.
        TResultadoHttp r = c.Baixa(QUrl(srv->url(u"/instalador"_s)), cheio);
        QVERIFY(!r.ok);
        QCOMPARE(r.mensagem, u"Não foi possível gravar o arquivo: não há espaço livre no disco."_s);

        QVERIFY(QDir().mkpath(arquivo(u"uma-pasta"_s)));
        r = c.Baixa(QUrl(srv->url(u"/instalador"_s)), arquivo(u"uma-pasta"_s));
        QVERIFY(!r.ok);
        QCOMPARE(r.mensagem, u"Não foi possível criar o arquivo %1: é uma pasta, não um arquivo."_s.arg(
                                 arquivo(u"uma-pasta"_s)));
    }

    // The limit stops the body as soon as it passes it; a body of exactly the limit is taken.
    void limiteDeTamanho_data() {
        QTest::addColumn<qint64>("tamanho");
        QTest::addColumn<qint64>("limite");
        QTest::addColumn<QString>("mensagem");
        // An empty message marks the row that must succeed. 1048576 is 1024 * 1024, so the limit
        // reads as 1 MB in the next row, where 1048577 is one byte too many. A limit of 1000 is no
        // whole number of megabytes and is told in bytes, with the Portuguese thousands point.
        QTest::newRow("no limite") << qint64(1048576) << qint64(1048576) << QString();
        QTest::newRow("um byte acima, em MB")
            << qint64(1048577) << qint64(1048576)
            << u"O arquivo passa do tamanho máximo aceito (1 MB): a transferência foi interrompida."_s;
        QTest::newRow("muito acima, em bytes")
            << qint64(3000000) << qint64(1000)
            << u"O arquivo passa do tamanho máximo aceito (1.000 bytes): a transferência foi interrompida."_s;
    }
    void limiteDeTamanho() {
        QFETCH(qint64, tamanho);
        QFETCH(qint64, limite);
        QFETCH(QString, mensagem);
        srv->define(u"/limitado"_s, {200, QByteArray(tamanho, 'l')});
        TClienteHttp c;
        QBuffer corpo;
        QVERIFY(corpo.open(QIODevice::WriteOnly));
        const TResultadoHttp r = c.Baixa(QUrl(srv->url(u"/limitado"_s)), corpo, limite);
        QCOMPARE(r.mensagem, mensagem);
        QCOMPARE(r.ok, mensagem.isEmpty());
        // After a refusal the device may hold the start of the body, since the excess can show up
        // midway. What is promised is only that no more than the limit was written: at most 1000
        // bytes of the 3000000 in the last row.
        if (r.ok)
            QCOMPARE(corpo.data().size(), tamanho);
        else
            QVERIFY(corpo.data().size() <= limite);
    }

    // A failed download never replaces the file that was there, nor leaves a partial one; the user
    // reads why in Portuguese, whatever Qt or the server's reason phrase said.
    void falhaMantemArquivoAnterior_data() {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("erroHttp");
        QTest::addColumn<QString>("mensagem");
        // No test defines this path, and the 404 is the server's answer to an unknown one.
        // Defining it anywhere in this class would break the row, because the server is shared.
        QTest::newRow("404") << u"/nao-existe"_s << 404 << true << u"HTTP 404 Não encontrado"_s;
        QTest::newRow("500") << u"/erro"_s << 500 << true << u"HTTP 500 Erro interno do servidor"_s;
        QTest::newRow("418 desconhecido")
            << u"/bule"_s << 418 << true << u"HTTP 418 Pedido recusado pelo servidor"_s;
        // In the rows with erroHttp false the status column only records what the server sends,
        // and the test does not compare it. Here the answer starts as a normal 200 and fails
        // later, so the client must not report an HTTP error.
        QTest::newRow("conexão cortada no meio")
            << u"/cortado"_s << 200 << false
            << u"O servidor 127.0.0.1 encerrou a conexão antes do fim da transferência."_s;
        QTest::newRow("transferência parada")
            << u"/parado"_s << 200 << false
            << u"A transferência com 127.0.0.1 ficou parada por mais de 0,3 s e foi interrompida."_s;
        QTest::newRow("redirecionamento para http") << u"/para-http"_s << 302 << false
                                                    << u"Redirecionamento recusado: 127.0.0.1 mandou buscar "
                                                       u"em http://127.0.0.1:1/instalador, endereço "
                                                       "que não é aceito."_s;
        QTest::newRow("redirecionamentos demais")
            << u"/laco"_s << 302 << false << u"O servidor 127.0.0.1 redirecionou o pedido vezes demais."_s;
    }
    void falhaMantemArquivoAnterior() {
        QFETCH(QString, caminho);
        QFETCH(int, status);
        QFETCH(bool, erroHttp);
        QFETCH(QString, mensagem);
        srv->define(u"/erro"_s, {500, "falhou"});
        srv->define(u"/bule"_s, {418, "bule"});
        // This answer and the next declare the same size of body and the same 1000, and differ in
        // the last flag. With true the client must report a closed connection, with false a
        // transfer that stopped moving.
        srv->define(u"/cortado"_s, {200, QByteArray(50000, 'c'), {}, 1000, true});
        srv->define(u"/parado"_s, {200, QByteArray(50000, 'p'), {}, 1000, false});
        srv->define(u"/para-http"_s, {302, {}, "http://127.0.0.1:1/instalador"});
        // The path redirects to itself, so the chain has no end and only the client's own cap on
        // redirects can finish the call.
        srv->define(u"/laco"_s, {302, {}, srv->url(u"/laco"_s).toLatin1()});
        const QTemporaryDir pasta;
        const QString destino = pasta.filePath(u"existente.bin"_s);
        grava(destino, "versão anterior");
        TClienteHttp c;
        // Set for all rows, though only the stalled one should reach it. The 300 ms come back in
        // that row's message as 0,3 s, so the two must change together.
        c.setTempoParadoMs(300);
        const TResultadoHttp r = c.Baixa(QUrl(srv->url(caminho)), destino);
        QVERIFY(!r.ok);
        QCOMPARE(r.mensagem, mensagem);
        QCOMPARE(r.erroHttp, erroHttp);
        if (erroHttp)
            QCOMPARE(r.statusHttp, status);
        QCOMPARE(le(destino), QByteArray("versão anterior"));
        // Looks at the whole folder and not just the destination, so a temporary file left beside
        // it under another name fails the test too. This is why each row gets a fresh folder.
        QCOMPARE(QDir(pasta.path()).entryList(QDir::Files), QStringList{u"existente.bin"_s});
    }

    // Failures before any answer, also in Portuguese: nobody listening, a certificate nobody vouches
    // for, a redirect to another origin when the caller keeps to its own.
    void falhasDeConexao_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("conexão recusada")
            << u"recusada"_s
            << u"O servidor 127.0.0.1 recusou a conexão (o serviço pode estar fora do ar)."_s;
        QTest::newRow("certificado não confiável")
            << u"estranho"_s
            << u"Falha na conexão segura com 127.0.0.1: o certificado do servidor não é de uma autoridade "
               "confiável."_s;
        // The %1 stays open here because the server's port is known only at run time. The test
        // fills it in once it has built the redirect's target.
        QTest::newRow("outra origem")
            << u"origem"_s
            << u"Redirecionamento recusado: 127.0.0.1 mandou buscar em %1, endereço que não é aceito."_s;
    }
    void falhasDeConexao() {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        Servidor estranho; // its certificate is not handed to the client
        QUrl url;
        TClienteHttp c;
        if (caso == u"recusada"_s) {
            // Listens only to get a port number from the system. The listener is destroyed at the
            // end of this block, before the download starts, so the connection finds nobody there
            // and is refused.
            QTcpServer livre;
            QVERIFY(livre.listen(QHostAddress::LocalHost));
            url = QUrl(u"https://127.0.0.1:%1/x"_s.arg(livre.serverPort()));
        } else if (caso == u"estranho"_s) {
            url = QUrl(estranho.url(u"/x"_s));
        } else {
            QUrl outra(srv->url(u"/de-outra-origem"_s));
            outra.setHost(u"localhost"_s);
            srv->define(u"/para-outra-origem"_s, {302, {}, outra.toEncoded()});
            url = QUrl(srv->url(u"/para-outra-origem"_s));
            mensagem = mensagem.arg(outra.toString());
            c.setSomenteMesmaOrigem(true);
        }
        QBuffer corpo;
        QVERIFY(corpo.open(QIODevice::WriteOnly));
        const TResultadoHttp r = c.Baixa(url, corpo);
        QVERIFY(!r.ok);
        QCOMPARE(r.mensagem, mensagem);
        QVERIFY(corpo.data().isEmpty());
    }

    void redirecionamentoHttpsESeguido() {
        srv->define(u"/novo"_s, {200, "conteudo novo"});
        srv->define(u"/antigo"_s, {301, {}, srv->url(u"/novo"_s).toLatin1()});
        TClienteHttp c;
        const TResultadoHttp r = c.Baixa(QUrl(srv->url(u"/antigo"_s)), arquivo(u"redir.bin"_s));
        QVERIFY2(r.ok, qPrintable(r.mensagem));
        QCOMPARE(le(arquivo(u"redir.bin"_s)), QByteArray("conteudo novo"));
    }

    // Only https: an http address is a failed download and no connection is even tried.
    void enderecoNaoHttpsRecusado_data() {
        QTest::addColumn<QString>("esquema");
        QTest::newRow("http") << u"http"_s;
        QTest::newRow("ftp") << u"ftp"_s;
        QTest::newRow("file") << u"file"_s;
    }
    void enderecoNaoHttpsRecusado() {
        QFETCH(QString, esquema);
        // A plain TCP listener on the very port the address names. If the client did try to
        // connect, the attempt would succeed and be seen here, instead of failing unnoticed.
        QTcpServer http;
        QVERIFY(http.listen(QHostAddress::LocalHost));
        const QUrl url(u"%1://127.0.0.1:%2/instalador"_s.arg(esquema).arg(http.serverPort()));
        TClienteHttp c;
        const TResultadoHttp r = c.Baixa(url, arquivo(u"http.bin"_s));
        QVERIFY(!r.ok);
        QVERIFY(r.mensagem.contains(u"https"_s));
        // The listener learns of new connections through the event loop. Without this call the
        // check below could pass simply because an attempt had not been noticed yet.
        QCoreApplication::processEvents();
        QVERIFY(!http.hasPendingConnections());
        QVERIFY(!QFile::exists(arquivo(u"http.bin"_s)));
    }

    // A server whose certificate nobody vouches for is refused.
    void certificadoNaoConfiavelRecusado() {
        Servidor estranho; // its certificate is not handed to the client
        estranho.define(u"/x"_s, {200, "dados"});
        TClienteHttp c;
        const TResultadoHttp r = c.Baixa(QUrl(estranho.url(u"/x"_s)), arquivo(u"estranho.bin"_s));
        QVERIFY(!r.ok);
        // The handshake comes before the request, so a client that rejects the certificate never
        // gets to ask for the path. A count of 1 would mean that the request was sent first and
        // the certificate judged later.
        QCOMPARE(estranho.pedidos(u"/x"_s), 0);
        QVERIFY(!QFile::exists(arquivo(u"estranho.bin"_s)));
    }

    void dadosPequenosComLimite() {
        srv->define(u"/pequeno"_s, {200, QByteArray(64, 's')});
        srv->define(u"/grande-demais"_s, {200, QByteArray(10000, 'g')});
        TClienteHttp c;
        QByteArray d;
        QVERIFY(c.BaixaDados(QUrl(srv->url(u"/pequeno"_s)), d, 4096).ok);
        QCOMPARE(d.size(), 64);
        // d still holds the 64 bytes of the first download when this call starts. The check after
        // it shows that a refused download empties the caller's array, leaving neither the old
        // content nor part of the new.
        QVERIFY(!c.BaixaDados(QUrl(srv->url(u"/grande-demais"_s)), d, 4096).ok);
        QVERIFY(d.isEmpty());
    }

    // A form reaches the page with its fields and the file; the page's certificate is trusted only
    // through the authorities file, and nothing is sent when a file cannot be read.
    void formulario_data() {
        QTest::addColumn<QString>("caso");
        QTest::newRow("autoridades do arquivo") << u"ok"_s;
        QTest::newRow("sem autoridades") << u"sem-autoridades"_s;
        QTest::newRow("arquivo de autoridades ilegível") << u"autoridades-ilegiveis"_s;
        QTest::newRow("arquivo da parte ausente") << u"parte-ausente"_s;
        QTest::newRow("página com erro") << u"erro"_s;
    }
    void formulario() {
        QFETCH(QString, caso);
        const QTemporaryDir pasta;
        TCertificadoTeste cert;
        QString erro;
        QVERIFY2(cert.gera(pasta.path(), &erro), qPrintable(erro));
        TPaginaAnexos pagina(pasta.filePath(u"pagina"_s), u"/upload"_s);
        QVERIFY(pagina.inicia(cert.certificado, cert.chave));
        // Arms a single failure, for the next request the page receives. The form still arrives
        // whole in this case, and what fails is the answer.
        if (caso == u"erro"_s)
            pagina.falha(500);
        const QByteArray conteudo(300000, 'f');
        const QString anexo = pasta.filePath(u"anexo.bin"_s);
        grava(anexo, conteudo);

        TClienteHttp c;
        // Three states of trust: a path that does not exist, no authorities at all, and the page's
        // own certificate. The last also serves the cases of the missing part and the failing
        // page, so that they fail for their own reason and not for the certificate.
        if (caso == u"autoridades-ilegiveis"_s)
            c.setAutoridades(pasta.filePath(u"nao-existe.pem"_s));
        else if (caso != u"sem-autoridades"_s)
            c.setAutoridades(cert.certificado);
        QSignalSpy progresso(&c, &TClienteHttp::progresso);
        // Each part is given as name, text value, path of the file to send and file name. A part
        // uses either the value or the path, so the three text fields leave the last two empty.
        const TResultadoHttp r = c.EnviaFormulario(
            QUrl(u"https://127.0.0.1:%1/upload"_s.arg(pagina.porta())),
            {{u"File"_s, {}, caso == u"parte-ausente"_s ? pasta.filePath(u"sumiu.bin"_s) : anexo, u"a.bin"_s},
             {u"nmArquivo"_s, u"a.bin"_s, {}, {}},
             {u"dsCaminho"_s, u"Anexos"_s, {}, {}},
             {u"sgOperacao"_s, u"I"_s, {}, {}}});
        // The page's root folder, then dsCaminho, then nmArquivo. If the form's fields below
        // change, this path has to follow, or the checks that the file is absent would pass
        // without proving anything.
        const QString guardado = pasta.filePath(u"pagina/Anexos/a.bin"_s);
        if (caso == u"ok"_s) {
            QVERIFY2(r.ok, qPrintable(r.mensagem));
            QCOMPARE(pagina.pedidos.size(), 1);
            QCOMPARE(pagina.pedidos.first().campos.value(u"sgOperacao"_s), QByteArray("I"));
            QCOMPARE(le(guardado), conteudo);
            QVERIFY(!progresso.isEmpty());
            // The whole form, file included, was reported as sent.
            const bool tudo = std::any_of(progresso.begin(), progresso.end(), [&](const QList<QVariant> &p) {
                // The field names, values and separators travel with the file, so a complete form
                // counts more than the 300000 bytes of content. Done equal to total then marks the
                // end of the sending.
                return p.at(0).toLongLong() > conteudo.size() && p.at(0) == p.at(1);
            });
            QVERIFY(tudo);
            return;
        }
        QVERIFY(!r.ok);
        QVERIFY(!r.mensagem.isEmpty());
        QVERIFY(!QFile::exists(guardado));
        if (caso == u"erro"_s) {
            QVERIFY(r.erroHttp);
            QCOMPARE(r.statusHttp, 500);
            QVERIFY2(r.mensagem.startsWith(u"HTTP 500"_s), qPrintable(r.mensagem));
            return;
        }
        // The remaining cases fail before the page has a whole request: the connection is not
        // trusted, or a file cannot be read. There is no HTTP status to report, and the page's
        // list of requests must be empty.
        QVERIFY(!r.erroHttp);
        QVERIFY(pagina.pedidos.isEmpty());
        if (caso == u"autoridades-ilegiveis"_s)
            QVERIFY(r.mensagem.contains(u"nao-existe.pem"_s));
        else if (caso == u"parte-ausente"_s)
            QVERIFY(r.mensagem.contains(u"sumiu.bin"_s));
    }

    // A receiver of the progress may run events, as a modal QProgressDialog does in setValue: a
    // large upload still goes through whole, and the reports only grow.
    void progressoQueRodaEventosNaoParaOEnvio() {
        const QTemporaryDir pasta;
        TCertificadoTeste cert;
        QString erro;
        QVERIFY2(cert.gera(pasta.path(), &erro), qPrintable(erro));
        TPaginaAnexos pagina(pasta.filePath(u"pagina"_s), u"/upload"_s);
        QVERIFY(pagina.inicia(cert.certificado, cert.chave));
        const QString anexo = pasta.filePath(u"grande.bin"_s);
        // 20 MiB, left uninitialized because the loop fills every byte. The pattern repeats every
        // 251 bytes, a prime, so a block of a power-of-two size that is lost or repeated shifts it
        // and shows up: 16384 bytes, for instance, leave a remainder of 69.
        QByteArray conteudo(20 * 1048576, Qt::Uninitialized);
        for (qsizetype i = 0; i < conteudo.size(); ++i)
            conteudo[i] = char(i % 251);
        grava(anexo, conteudo);
        TClienteHttp c;
        c.setAutoridades(cert.certificado);
        c.setTempoParadoMs(5000);
        qint64 ultimo = -1;
        bool recuou = false;
        // The page lives in this thread, so running events here lets it read, and lets the
        // client's own socket work, while the client is still inside its signal. That re-entry is
        // what the test provokes, and removing processEvents would leave an ordinary upload.
        connect(&c, &TClienteHttp::progresso, this, [&](qint64 feito) {
            recuou = recuou || feito < ultimo;
            ultimo = feito;
            QCoreApplication::processEvents();
        });
        const TResultadoHttp r = c.EnviaFormulario(QUrl(u"https://127.0.0.1:%1/upload"_s.arg(pagina.porta())),
                                                   {{u"File"_s, {}, anexo, u"g.bin"_s},
                                                    {u"nmArquivo"_s, u"g.bin"_s, {}, {}},
                                                    {u"dsCaminho"_s, u"Anexos"_s, {}, {}},
                                                    {u"sgOperacao"_s, u"I"_s, {}, {}}});
        QVERIFY2(r.ok, qPrintable(r.mensagem));
        QVERIFY(le(pasta.filePath(u"pagina/Anexos/g.bin"_s)) == conteudo);
        QVERIFY(!recuou);
        QVERIFY(ultimo > conteudo.size());
    }

    // Asked for, redirects keep the origin; otherwise another https host may answer ("localhost" is
    // another origin than "127.0.0.1", served by the same server and certificate).
    void redirecionamentoMesmaOrigem_data() {
        QTest::addColumn<bool>("somenteMesmaOrigem");
        QTest::addColumn<bool>("outraOrigem");
        QTest::newRow("mesma origem exigida e mantida") << true << false;
        QTest::newRow("mesma origem exigida, outro host") << true << true;
        QTest::newRow("sem exigência, outro host") << false << true;
    }
    void redirecionamentoMesmaOrigem() {
        QFETCH(bool, somenteMesmaOrigem);
        QFETCH(bool, outraOrigem);
        QUrl destino(srv->url(outraOrigem ? u"/de-outra-origem"_s : u"/da-mesma-origem"_s));
        if (outraOrigem)
            destino.setHost(u"localhost"_s);
        srv->define(u"/de-outra-origem"_s, {200, "de outra origem"});
        srv->define(u"/da-mesma-origem"_s, {200, "da mesma origem"});
        srv->define(u"/origem"_s, {302, {}, destino.toEncoded()});
        // The server outlives the rows and so does its count for a path. /de-outra-origem is the
        // target in two rows, so only the difference tells whether this row reached it.
        const int antes = srv->pedidos(destino.path());
        TClienteHttp c;
        c.setSomenteMesmaOrigem(somenteMesmaOrigem);
        QBuffer corpo;
        QVERIFY(corpo.open(QIODevice::WriteOnly));
        const TResultadoHttp r = c.Baixa(QUrl(srv->url(u"/origem"_s)), corpo);
        // Refused only when the same origin is required and the target has another. The three rows
        // give accepted, refused and accepted, in that order.
        const bool aceito = !somenteMesmaOrigem || !outraOrigem;
        QVERIFY2(r.ok == aceito, qPrintable(r.mensagem));
        // Each target's body is its own path without the slash and with spaces for hyphens:
        // /de-outra-origem answers "de outra origem". The comparison thus also shows which of the
        // two was served.
        QCOMPARE(corpo.data(), aceito ? destino.path().mid(1).replace(u'-', u' ').toLatin1() : QByteArray());
        QCOMPARE(srv->pedidos(destino.path()) - antes, aceito ? 1 : 0);
    }

    // While a transfer runs no other starts; a cancelled one fails, keeps the file, and frees the client.
    void cancelaEUmaTransferenciaPorVez() {
        srv->define(u"/cancelado"_s, {200, QByteArray(2000000, 'l')});
        srv->define(u"/pequeno"_s, {200, QByteArray(64, 's')});
        const QString destino = arquivo(u"cancelado.bin"_s);
        grava(destino, "anterior");
        TClienteHttp c;
        TResultadoHttp segundo;
        bool emAndamento = false;
        // Acts once, on the first report of received bytes, because emAndamento is true from then
        // on. The second download is tried before Cancela, while the first still runs; in the
        // opposite order it would not prove that a running transfer blocks another.
        connect(&c, &TClienteHttp::progresso, this, [&](qint64 feito) {
            if (feito <= 0 || emAndamento)
                return;
            emAndamento = c.EmAndamento();
            QByteArray d;
            segundo = c.BaixaDados(QUrl(srv->url(u"/pequeno"_s)), d, 4096);
            c.Cancela();
        });
        const int pedidosAntes = srv->pedidos(u"/pequeno"_s);
        const TResultadoHttp r = c.Baixa(QUrl(srv->url(u"/cancelado"_s)), destino);
        QVERIFY(emAndamento);
        QVERIFY(!segundo.ok);
        QVERIFY2(segundo.mensagem.contains(u"andamento"_s), qPrintable(segundo.mensagem));
        QCOMPARE(srv->pedidos(u"/pequeno"_s), pedidosAntes);
        QVERIFY(!r.ok);
        QCOMPARE(r.mensagem, u"Transferência cancelada."_s);
        QCOMPARE(le(destino), QByteArray("anterior"));
        // After the refusal and the cancellation the same client must be idle again, and the
        // download that was refused from inside the signal now goes through.
        QVERIFY(!c.EmAndamento());
        QByteArray d;
        QVERIFY(c.BaixaDados(QUrl(srv->url(u"/pequeno"_s)), d, 4096).ok);
        QCOMPARE(d, QByteArray(64, 's'));
    }

    void assinatura_data() {
        QTest::addColumn<QString>("caso");
        QTest::newRow("válida") << u"valida"_s;
        QTest::newRow("um byte alterado") << u"alterada"_s;
        QTest::newRow("outra chave") << u"outra-chave"_s;
        QTest::newRow("sem chave configurada") << u"sem-chave"_s;
        QTest::newRow("arquivo de chave ausente") << u"chave-ausente"_s;
        QTest::newRow("chave que não é Ed25519") << u"chave-rsa"_s;
        QTest::newRow("assinatura truncada") << u"truncada"_s;
    }
    void assinatura() {
        QFETCH(QString, caso);
        // Two fresh key pairs for each row. The installer, the public key and the signature are
        // also made anew, so what one case spoils does not reach the next, even though the file
        // names in the shared folder repeat.
        const ChaveAssinatura editora, outra;
        const QByteArray instalador = "#!/bin/sh\necho instalando\n";
        const QString arq = arquivo(u"instalador.sh"_s);
        grava(arq, instalador);
        QString chave = arquivo(u"editora.pem"_s);
        editora.gravaPublica(chave);
        // Signed before the cases below change anything, so each differs from the valid one in a
        // single thing: the content, the key or the signature. The altered installer keeps its
        // length and changes one letter, o to O.
        QByteArray sig = editora.assina(instalador);
        if (caso == u"alterada"_s)
            grava(arq, "#!/bin/sh\necho instalandO\n");
        else if (caso == u"outra-chave"_s)
            outra.gravaPublica(chave);
        else if (caso == u"sem-chave"_s)
            chave.clear();
        else if (caso == u"chave-ausente"_s)
            chave = arquivo(u"nao-existe.pem"_s);
        else if (caso == u"chave-rsa"_s)
            grava(chave, pemPublica(Chave(EVP_RSA_gen(2048)).get()));
        else if (caso == u"truncada"_s)
            sig.chop(1);
        QString erro;
        const bool ok = TVerificadorAssinatura::Verifica(arq, sig, chave, erro);
        QCOMPARE(ok, caso == u"valida"_s);
        // Holds in both directions: a refusal must give a reason, and an acceptance must leave the
        // text empty.
        QCOMPARE(erro.isEmpty(), ok);
    }

    // The administrator's commands of docs/settings.md, as written there: the key pair they make
    // and the signature they give are accepted by the program.
    void chaveComoNaDocumentacao() {
        const QString fontes = qEnvironmentVariable("VZ_SOURCE_DIR");
        if (fontes.isEmpty())
            QSKIP("VZ_SOURCE_DIR: rode pelo ctest");
        QFile doc(fontes + u"/docs/settings.md"_s);
        QVERIFY(doc.open(QIODevice::ReadOnly));
        QStringList comandos;
        // Takes the commands in the order of the text, since each may need files made by an
        // earlier one. Lines that start with openssl or chmod are used whole. The signing command
        // stands inside a sentence, so only what lies between its first two backticks is taken.
        for (const QString &linha : QString::fromUtf8(doc.readAll()).split(u'\n')) {
            const QString t = linha.trimmed();
            if (t.startsWith(u"openssl "_s) || t.startsWith(u"chmod "_s))
                comandos << t;
            else if (t.startsWith(u"`openssl pkeyutl -sign"_s))
                comandos << t.section(u'`', 1, 1);
        }
        // Guards the search itself. If the document were reworded so that commands were no longer
        // found, the test would stop here and show what it did find, instead of failing later over
        // a missing file.
        QVERIFY2(comandos.size() >= 3 && comandos.first().startsWith(u"openssl genpkey"_s) &&
                     comandos.last().startsWith(u"openssl pkeyutl -sign"_s),
                 qPrintable(comandos.join(u"\n"_s)));
        QTemporaryDir pasta;
        const QByteArray instalador = "#!/bin/sh\necho instalando\n";
        grava(pasta.filePath(u"instalador.run"_s), instalador);
        for (const QString &c : comandos) {
            // No shell is involved: quotes are honoured, but pipes, redirections and variables
            // would reach the program as plain text. The documented commands have to do without
            // them to run here.
            QStringList partes = QProcess::splitCommand(c);
            QProcess p;
            p.setWorkingDirectory(pasta.path());
            p.setProcessChannelMode(QProcess::MergedChannels);
            // The list is passed by reference and read inside start, after takeFirst has removed
            // the program's name, so it holds only the arguments. The relative file names in them
            // resolve in the temporary folder set above.
            p.start(partes.takeFirst(), partes);
            QVERIFY2(p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                     qPrintable(c + u": "_s + QString::fromLocal8Bit(p.readAll())));
        }
        QString erro;
        // The names of the signature and the public key are those the documented commands must
        // produce. Renaming either in the document means changing it here as well.
        QVERIFY2(TVerificadorAssinatura::Verifica(pasta.filePath(u"instalador.run"_s),
                                                  le(pasta.filePath(u"instalador.run.sig"_s)),
                                                  pasta.filePath(u"atualizacoes.pem"_s), erro),
                 qPrintable(erro));
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop the sockets need without
// asking for a display.
QTEST_GUILESS_MAIN(TstClienteHttp)
#include "tst_clientehttp.moc"

// The program's HTTP client and the installers' signature check, against a real HTTPS server on
// the loopback address.

#include "common/ServidorHttpsTeste.h"

#include "ClienteHttp.h"
#include "VerificadorAssinatura.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace TesteHttps;

class TstClienteHttp : public QObject {
    Q_OBJECT

    std::unique_ptr<Servidor> srv;
    QTemporaryDir dir;

    QString arquivo(const QString &nome) const { return dir.filePath(nome); }
    static QByteArray le(const QString &arquivo) {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void grava(const QString &arquivo, const QByteArray &dados) {
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dados);
    }

private slots:
    void initTestCase() {
        srv = std::make_unique<Servidor>();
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
        qint64 anterior = 0;
        for (const QList<QVariant> &p : progresso) {
            QVERIFY(p.at(0).toLongLong() >= anterior);
            anterior = p.at(0).toLongLong();
        }
    }

    // A failed download never replaces the file that was there, nor leaves a partial one.
    void falhaMantemArquivoAnterior_data() {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("erroHttp");
        QTest::newRow("404") << u"/nao-existe"_s << 404 << true;
        QTest::newRow("500") << u"/erro"_s << 500 << true;
        QTest::newRow("conexão cortada no meio") << u"/cortado"_s << 200 << false;
        QTest::newRow("transferência parada") << u"/parado"_s << 200 << false;
        QTest::newRow("redirecionamento para http") << u"/para-http"_s << 302 << false;
        QTest::newRow("redirecionamentos demais") << u"/laco"_s << 302 << false;
    }
    void falhaMantemArquivoAnterior() {
        QFETCH(QString, caminho);
        QFETCH(int, status);
        QFETCH(bool, erroHttp);
        srv->define(u"/erro"_s, {500, "falhou"});
        srv->define(u"/cortado"_s, {200, QByteArray(50000, 'c'), {}, 1000, true});
        srv->define(u"/parado"_s, {200, QByteArray(50000, 'p'), {}, 1000, false});
        srv->define(u"/para-http"_s, {302, {}, "http://127.0.0.1:1/instalador"});
        srv->define(u"/laco"_s, {302, {}, srv->url(u"/laco"_s).toLatin1()});
        const QTemporaryDir pasta;
        const QString destino = pasta.filePath(u"existente.bin"_s);
        grava(destino, "versão anterior");
        TClienteHttp c;
        c.setTempoParadoMs(300);
        const TResultadoHttp r = c.Baixa(QUrl(srv->url(caminho)), destino);
        QVERIFY(!r.ok);
        QVERIFY(!r.mensagem.isEmpty());
        QCOMPARE(r.erroHttp, erroHttp);
        if (erroHttp)
            QCOMPARE(r.statusHttp, status);
        QCOMPARE(le(destino), QByteArray("versão anterior"));
        QCOMPARE(QDir(pasta.path()).entryList(QDir::Files), QStringList{u"existente.bin"_s});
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
        QTcpServer http;
        QVERIFY(http.listen(QHostAddress::LocalHost));
        const QUrl url(u"%1://127.0.0.1:%2/instalador"_s.arg(esquema).arg(http.serverPort()));
        TClienteHttp c;
        const TResultadoHttp r = c.Baixa(url, arquivo(u"http.bin"_s));
        QVERIFY(!r.ok);
        QVERIFY(r.mensagem.contains(u"https"_s));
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
        QVERIFY(!c.BaixaDados(QUrl(srv->url(u"/grande-demais"_s)), d, 4096).ok);
        QVERIFY(d.isEmpty());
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
        const ChaveAssinatura editora, outra;
        const QByteArray instalador = "#!/bin/sh\necho instalando\n";
        const QString arq = arquivo(u"instalador.sh"_s);
        grava(arq, instalador);
        QString chave = arquivo(u"editora.pem"_s);
        editora.gravaPublica(chave);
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
        QCOMPARE(erro.isEmpty(), ok);
    }
};

QTEST_GUILESS_MAIN(TstClienteHttp)
#include "tst_clientehttp.moc"

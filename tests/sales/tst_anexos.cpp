// The attachments tab of the contract window against the stand-in upload page (HTTPS on loopback
// with a certificate made here): upload, delete and download, the server and the rows kept in step,
// names from the database never choosing a path or a host, and the size texts.

#include "CertificadoTeste.h"
#include "Consulta.h"
#include "DialogosArquivo.h"
#include "Fixtures.h"
#include "ModalTeste.h"
#include "OutraEstacao.h"
#include "PaginaAnexos.h"
#include "Procedimento.h"
#include "TextoPdf.h"
#include "ufraAnexos.h"
#include "ufrmCadContrato.h"
#include "ufrmMensagens.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <deque>

namespace {

// Answers the file and folder choosers from queues; an empty queue is a cancel.
class TDialogosTeste : public IDialogosArquivo {
public:
    // The title and filter are recorded before the queue is looked at, so a cancelled chooser
    // still leaves its entry. An empty titulos therefore proves that the window refused before it
    // opened a chooser.
    QString abreArquivo(const QString &titulo, const QString &filtro) override {
        titulos << titulo + u" | "_s + filtro;
        return proximo(arquivos);
    }
    // The second argument is ignored and just the title is recorded, so the text a test compares
    // for a folder has no " | " part.
    QString escolhePasta(const QString &titulo, const QString &) override {
        titulos << titulo;
        return proximo(pastas);
    }
    // Filled by a test before it clicks. An answer that is not consumed stays queued for the next
    // chooser of the same kind.
    std::deque<QString> arquivos, pastas;
    QStringList titulos;

private:
    // Takes the queue by reference, so an answer is handed out once. The empty check comes first
    // because front() on an empty deque is undefined; the null string it returns is how the window
    // learns of a cancel.
    static QString proximo(std::deque<QString> &q) {
        if (q.empty())
            return QString();
        QString r = q.front();
        q.pop_front();
        return r;
    }
};

// Replaces what the file held, and closes it on return, so the contents are complete before the
// window reads them. It creates no folders: a caller writing into the page's storage calls mkpath
// first.
void grava(const QString &arquivo, const QByteArray &conteudo) {
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

// A missing file and an empty one both come back as an empty array, so tests that need the
// difference ask QFileInfo::exists or compare the size as well.
QByteArray le(const QString &arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stand-in page as its own program, on a port the system picks: the settings it writes point the
// window at it, as an installation's would.
class TPaginaProcesso {
public:
    // start() returns at once, so inicia must be called before the settings are read. The channels
    // are merged so that errors the program prints end up in the text inicia hands back.
    explicit TPaginaProcesso(const QString &pasta) : m_pasta(pasta) {
        m_processo.setProcessChannelMode(QProcess::MergedChannels);
        m_processo.start(QString::fromUtf8(VZ_PAGINA_ANEXOS), {pasta, u"0"_s});
    }
    // Waits for the process to be gone. The tests declare their temporary folder before this
    // object, so the folder is removed after it, when the process can no longer hold or write
    // files there.
    ~TPaginaProcesso() {
        m_processo.kill();
        m_processo.waitForFinished();
    }
    // Waits until the page listens; false (with what it printed) when it did not start.
    bool inicia(QString &saida) {
        // One deadline of 60 s covers the whole loop, not each read. Output is accumulated in
        // m_saida because the awaited text may arrive split over two reads, and the process state
        // ends the wait early if the program stops.
        QDeadlineTimer prazo(60000);
        while (!m_saida.contains("AutoridadesCertificado=") && !prazo.hasExpired() &&
               m_processo.state() != QProcess::NotRunning) {
            m_processo.waitForReadyRead(int(prazo.remainingTime()));
            m_saida += m_processo.readAll();
        }
        saida = QString::fromUtf8(m_saida);
        // The result depends on the text having been seen, not on why the loop ended, so a timeout
        // and an early exit both give false.
        return m_saida.contains("AutoridadesCertificado=");
    }
    // Valid after inicia returned true: the port is chosen when the program starts, so the
    // settings cannot be known earlier.
    TConfiguracao configuracao() const {
        return TConfiguracao::carrega(QDir(m_pasta).filePath(u"varzelonte.ini"_s));
    }
    // This program keeps its files one level deeper, under "arquivos", than the page object used
    // by the other tests, so the armazem() of TstAnexos cannot be used for it.
    QString armazem() const {
        return QDir(m_pasta).filePath(u"arquivos/ArquivosAnexados/Varzelonte/Contrato"_s);
    }

private:
    QString m_pasta;
    QProcess m_processo;
    QByteArray m_saida;
};

// Another workstation cancels contract `contrato` through its contract window; what it was told.
QString cancelaContrato(TMensagensTeste &m, int contrato) {
    TfrmCadContrato f;
    f.show();
    ativa(&f);
    f.cmbLocalizaPor->setCurrentIndex(0);
    f.EdtTextoLocaliza->setText(QString::number(contrato));
    f.btnLocalizaClick();
    // Registered before the double click, because a message form shown modally inside it would
    // keep dbgDblClick from returning. A modal of another type gives a null from formDe and is
    // left alone.
    naModal([](QWidget *w) {
        if (auto *b = formDe<TfrmMensagens>(w))
            b->setModalResult(ModalResult::mrCancel);
    });
    f.dbgDblClick();
    QCoreApplication::processEvents();
    // Messages shown while the contract was opening are already in registros. The count taken here
    // makes the confirmation of the cancellation entry `antes` and the answer to it entry `antes +
    // 1`, which is the one returned.
    const qsizetype antes = m.registros.size();
    m.responde(Resultado::Sim); // then No to printing the agreement
    f.btnCancelarContrato->click();
    // value() gives an empty record when fewer messages came, so a cancellation that did not get
    // that far returns an empty text instead of reading past the end.
    return m.registros.value(antes + 1).texto;
}

// The name must match the one given to TOutraEstacao, and the task needs one argument, the
// contract number. The text returned arrives as `resultado` in the test that started the station.
const TTarefasEstacao Tarefas{
    {u"cancela"_s, [](TEstacao &e) { return cancelaContrato(e.mensagens, e.argumentos.at(0).toInt()); }},
};

} // namespace

class TstAnexos : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // Made once in initTestCase and used both by the page, with its key, and by the settings, as
    // the authority the window trusts. Clearing it in the settings is enough to make the page
    // untrusted.
    TCertificadoTeste cert;
    // From here down to frm, the members are built anew for the tests that call prepara and
    // released in cleanup in an order that matters: the window uses the data module, which uses
    // the environment.
    std::unique_ptr<TAmbienteTeste> amb;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TPaginaAnexos> pagina;
    // Shared because TGeral receives the same object: the window asks it for files while the test
    // goes on filling its queues and reading its titles.
    std::shared_ptr<TDialogosTeste> dialogos;
    std::unique_ptr<TfrmCadContrato> frm;
    // Belongs to the window, so it is valid from prepara until frm is reset and is never deleted
    // here.
    TfraAnexos *tab = nullptr;

    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }
    QString armazem() const { return tmp.filePath(u"pagina/ArquivosAnexados/Varzelonte/Contrato"_s); }
    // Ends with a slash because names are appended to it. It needs a running page, since the port
    // is taken from it.
    QString base() const {
        return u"https://127.0.0.1:%1/ArquivosAnexados/Varzelonte/Contrato/"_s.arg(pagina->porta());
    }

    // First column of the first row. With no rows the QVariant is invalid, which turns into 0 or
    // an empty string in the callers' conversions.
    QVariant volte(const QString &sql, const QVariantHash &p = {}) {
        TConsulta q(&DM->ADOConnectionVarzelonte, sql);
        for (auto it = p.begin(); it != p.end(); ++it)
            q.setParam(it.key(), it.value());
        q.Open();
        return q.IsEmpty() ? QVariant() : q.valor(0, 0);
    }
    // Counts in the database, while lista() reads what the screen shows. Tests check both, since a
    // row could be written or removed without the list following.
    int linhas(int contrato) {
        return volte(u"SELECT COUNT(*) FROM arquivoContrato WHERE idContrato = :c"_s, {{u"c"_s, contrato}})
            .toInt();
    }
    QStringList lista() const {
        QStringList r;
        for (int i = 0; i < tab->lvContratos->topLevelItemCount(); ++i)
            r << tab->lvContratos->topLevelItem(i)->text(0);
        return r;
    }

    // The environment with the given settings; the window on contract `contrato`, tab "Anexos" in front.
    void prepara(TConfiguracao c, int contrato = 1) {
        // The order counts: the environment supplies the server folder that the data module is
        // built with, and DM must point to that module before anything opens a query through it.
        // The settings are taken by value because ServidorPadrao is replaced here.
        amb = std::make_unique<TAmbienteTeste>(true);
        c.ServidorPadrao = amb->pasta();
        dm = std::make_unique<TDM>(c);
        DM = dm.get();
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
        // The clock stands still at a time without milliseconds, so uploaded names start with
        // 250310143015000 and the sending time is 2025-03-10 14:30:15. The demo row's
        // 250310143015123 thus stays distinct from them.
        DM->Servidor().fixaRelogio(QDateTime(QDate(2025, 3, 10), QTime(14, 30, 15)));
        dialogos = std::make_shared<TDialogosTeste>();
        g.setDialogosArquivo(dialogos);

        frm = std::make_unique<TfrmCadContrato>();
        frm->show();
        ativa(frm.get());
        frm->cmbLocalizaPor->setCurrentIndex(0);
        frm->EdtTextoLocaliza->setText(QString::number(contrato));
        frm->btnLocalizaClick();
        QCOMPARE(frm->QRY.RecordCount(), 1);
        // Must be in place before the double click that opens the contract, for the same reason as
        // in cancelaContrato: a modal message would hold the call until it is closed.
        naModal([](QWidget *m) {
            if (auto *b = formDe<TfrmMensagens>(m))
                b->setModalResult(ModalResult::mrCancel);
        });
        frm->dbgDblClick();
        QCoreApplication::processEvents();
        tab = frm->findChild<TfraAnexos *>();
        QVERIFY(tab);
        // A widget on a tab page that is not current is not visible, so without this the
        // visibility checks here and in semConfiguracao would fail.
        frm->pgcDados->setCurrentWidget(frm->tbsAnexos);
        QVERIFY(tab->isVisible());
        // Drops whatever was shown while the contract opened, so the tests can take
        // registros.first() and at(1) as the messages of their own action.
        msgs().registros.clear();
    }
    // A complete, valid set of settings for the page of the current test. Tests of bad settings
    // change one field of the returned copy before giving it to prepara.
    TConfiguracao configurada() const {
        TConfiguracao c;
        c.PaginaUpload = u"https://127.0.0.1:%1/adm/Upload.aspx"_s.arg(pagina->porta());
        c.EnderecoAnexos = base();
        c.AutoridadesCertificado = cert.certificado;
        return c;
    }
    void preparaConfigurada(int contrato = 1) { prepara(configurada(), contrato); }
    // A row as another system would write it.
    void linha(int contrato, const QString &nome) {
        // Written straight to the table, so the name can be a full address or hold separators and
        // "..", which an upload through the window would have stripped. The size text is fixed and
        // says nothing about the real file.
        TConsulta q(
            &DM->ADOConnectionVarzelonte,
            u"INSERT INTO arquivoContrato (nmArquivo, dsTamanho, idContrato) VALUES (:n, '1 KB', :c)"_s);
        q.setParam(u"n"_s, nome);
        q.setParam(u"c"_s, contrato);
        q.ExecSQL();
        // The window did not make this row, so its list is rebuilt here; otherwise seleciona would
        // not find the new name.
        tab->MontaAnexos();
    }
    void seleciona(const QString &nome) {
        tab->lvContratos->clearSelection();
        for (int i = 0; i < tab->lvContratos->topLevelItemCount(); ++i)
            if (tab->lvContratos->topLevelItem(i)->text(0) == nome) {
                tab->lvContratos->setCurrentItem(tab->lvContratos->topLevelItem(i));
                return;
            }
        QFAIL(qPrintable(u"sem o item "_s + nome));
    }
    // Runs the whole upload and returns the stored name the page received in its last request. A
    // null string means the page got none. When the window takes a failed upload back, the last
    // request is the deletion, which carries the same name.
    QString envia(const QString &arquivo) {
        dialogos->arquivos.push_back(arquivo);
        tab->btnEnviaContratoClick();
        return pagina->pedidos.isEmpty()
                   ? QString()
                   : QString::fromUtf8(pagina->pedidos.last().campos.value(u"nmArquivo"_s));
    }

private slots:
    void initTestCase() {
        QString erro;
        QVERIFY2(cert.gera(tmp.path(), &erro), qPrintable(erro));
    }
    // Each test gets its own page with an empty request list. The storage folder is removed after
    // the page has started, so tests that put a file there themselves create the folder first, and
    // a demo row has no file behind it until a test writes one.
    void init() {
        pagina = std::make_unique<TPaginaAnexos>(tmp.filePath(u"pagina"_s), u"/adm/Upload.aspx"_s);
        QVERIFY(pagina->inicia(cert.certificado, cert.chave));
        QDir(tmp.filePath(u"baixados"_s)).removeRecursively();
        QDir().mkpath(tmp.filePath(u"baixados"_s));
        QDir(tmp.filePath(u"pagina"_s)).removeRecursively();
    }
    // Runs after failed tests too, so it cannot assume prepara was reached: reset() on an empty
    // pointer does nothing. The window goes first, while the module and the database it uses still
    // exist, and DM is cleared once its object is gone.
    void cleanup() {
        frm.reset();
        tab = nullptr;
        dm.reset();
        DM = nullptr;
        amb.reset();
        pagina.reset();
    }

    void tamanhos_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("texto");
        QTest::newRow("1,5 KB") << qint64(1536) << u"1,5 KB"_s;
        QTest::newRow("2 KB") << qint64(2048) << u"2 KB"_s;
        // The change to KB happens above 1024, not at it: 1024 is still written in bytes, while
        // 1536 / 1024 gives 1,5 KB.
        QTest::newRow("exatamente 1024") << qint64(1024) << u"1024 bytes"_s;
        // Zero leaves no digit at all, just the blank and the unit. The expected text fixes that
        // form, leading blank included.
        QTest::newRow("zero") << qint64(0) << u" bytes"_s;
        // One byte over the boundary: 1048577 / 1048576 is about 1,000001, which rounds to two
        // decimals and loses its zeros, giving "1 MB" and not "1,00 MB".
        QTest::newRow("pouco mais de 1 MB") << qint64(1048577) << u"1 MB"_s;
        QTest::newRow("pouco mais de 1 GB") << qint64(1073741825) << u"1 GB"_s;
        // 2466251 / 1048576 is about 2,352, so two decimals give 2,35.
        QTest::newRow("2,35 MB arredondado") << qint64(2466251) << u"2,35 MB"_s;
        // -1 is what TamanhoArquivo returns for a missing file; the formatter passes it through as
        // a plain number of bytes.
        QTest::newRow("arquivo inexistente") << qint64(-1) << u"-1 bytes"_s;
    }
    void tamanhos() {
        QFETCH(qint64, bytes);
        QFETCH(QString, texto);
        QCOMPARE(TfraAnexos::FormataTamanhoArquivo(bytes), texto);
    }
    void tamanhoDeArquivo() {
        const QString f = tmp.filePath(u"tamanho.bin"_s);
        grava(f, QByteArray(1536, 'x'));
        QCOMPARE(TfraAnexos::TamanhoArquivo(f), qint64(1536));
        QCOMPARE(TfraAnexos::TamanhoArquivo(tmp.filePath(u"nao-existe.bin"_s)), qint64(-1));
    }

    void nomeArmazenado_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("nome");
        // The folder is dropped and so are the blanks. What is left follows the time, written as
        // two digits each for year, month, day, hour, minute and second plus three for
        // milliseconds, and the suffix.
        QTest::newRow("blanks") << u"/home/x/Contrato Assinado.pdf"_s
                                << u"250310143015123-ab12-ContratoAssinado.pdf"_s;
        // The accented letter is kept without its accent, while the ordinal sign, the blanks and
        // the parentheses disappear: "nº 12 (cópia)" becomes "n12copia".
        QTest::newRow("acentos e símbolos")
            << u"Contrato nº 12 (cópia).pdf"_s << u"250310143015123-ab12-Contraton12copia.pdf"_s;
        // Backslashes must count here even where the system's separator is "/", so none of the
        // climbing part survives in the name.
        QTest::newRow("barras invertidas e pontos") << u"..\\..\\x.pdf"_s << u"250310143015123-ab12-x.pdf"_s;
        // When no usable character remains, a fixed word without an extension takes its place, so
        // the name never ends at the suffix.
        QTest::newRow("nada utilizável") << u"(((.)))"_s << u"250310143015123-ab12-anexo"_s;
    }
    void nomeArmazenado() {
        QFETCH(QString, arquivo);
        QFETCH(QString, nome);
        TAmbienteTeste a;
        a.criaGeral();
        // Time and suffix are arguments, which makes the result exact here. In a real upload the
        // suffix is four hexadecimal digits that vary, so those tests match a pattern instead.
        QCOMPARE(TfraAnexos::NomeArmazenado(QDateTime(QDate(2025, 3, 10), QTime(14, 30, 15, 123)), arquivo,
                                            u"ab12"_s),
                 nome);
    }

    // Upload: the page gets the four fields, a row is written and listed; the same file twice gives two
    // names.
    void enviaRegistraELista() {
        preparaConfigurada();
        const QString arquivo = tmp.filePath(u"Contrato Assinado.pdf"_s);
        grava(arquivo, QByteArray("%PDF-1.4 conteúdo de teste"));
        // Starts as true so that the later check also fails if the page never signals a request.
        bool botoesDuranteEnvio = true;
        // The signal arrives while btnEnviaContratoClick is still running, the one moment at which
        // the test can see that both buttons are disabled and the transfer is marked as in
        // progress.
        connect(pagina.get(), &TPaginaAnexos::recebido, this, [&] {
            botoesDuranteEnvio = tab->btnEnviaContrato->isEnabled() || tab->btnContratoRemove->isEnabled();
            QVERIFY(tab->FTPEmProcesso);
        });
        const QString nome = envia(arquivo);
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        QVERIFY(!botoesDuranteEnvio);
        QVERIFY(!tab->FTPEmProcesso && tab->btnEnviaContrato->isEnabled());
        QCOMPARE(dialogos->titulos.value(0), u"Abrir arquivo de retorno | Todos os arquivos (*)"_s);
        QVERIFY2(QRegularExpression(u"^250310143015000-[0-9a-f]{4}-ContratoAssinado\\.pdf$"_s)
                     .match(nome)
                     .hasMatch(),
                 qPrintable(nome));
        // A reference into the request list: it is used up before the second upload below, which
        // appends to that list and may move its elements.
        const TPaginaAnexos::Pedido &p = pagina->pedidos.last();
        QCOMPARE(p.caminho, u"/adm/Upload.aspx"_s);
        QCOMPARE(p.campos.value(u"sgOperacao"_s), QByteArray("I"));
        QCOMPARE(p.campos.value(u"dsCaminho"_s), QByteArray("ArquivosAnexados/Varzelonte/Contrato/"));
        QCOMPARE(le(QDir(armazem()).filePath(nome)), le(arquivo));
        // The text literal has 26 characters, but "ú" takes two bytes in UTF-8, hence 27 bytes.
        // User 1 and the time are the ones prepara fixed.
        QCOMPARE(volte(u"SELECT dsTamanho || '|' || idUsuarioEnvio || '|' || dtEnviado FROM arquivoContrato "
                       "WHERE nmArquivo = :n"_s,
                       {{u"n"_s, nome}})
                     .toString(),
                 u"27 bytes|1|2025-03-10 14:30:15"_s);
        QVERIFY(lista().contains(nome));

        // The clock has not moved, so the two names share their first 15 digits and differ in the
        // hexadecimal part alone.
        const QString segundo = envia(arquivo);
        QVERIFY(segundo != nome);
        QCOMPARE(linhas(1), 3); // the demo row and the two uploads
    }

    // The page fails or is not trusted: an error, and neither a row nor an item is left.
    void envioRecusado_data() {
        QTest::addColumn<bool>("confiavel");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("página com erro") << true << u"ERRO: HTTP 500 Erro interno do servidor"_s;
        QTest::newRow("certificado não confiável")
            << false
            << u"ERRO: Falha na conexão segura com 127.0.0.1: o certificado do servidor não é de uma "
               "autoridade confiável."_s;
    }
    void envioRecusado() {
        QFETCH(bool, confiavel);
        QFETCH(QString, mensagem);
        TConfiguracao c = configurada();
        // Without the authority the secure connection fails before any HTTP answer is read, so the
        // 500 set below matters in the other case only. That is why the two messages differ.
        if (!confiavel)
            c.AutoridadesCertificado.clear();
        prepara(c);
        pagina->falha(500);
        const QString arquivo = tmp.filePath(u"doc.pdf"_s);
        grava(arquivo, "x");
        envia(arquivo);
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        // The one row left is the demo's own attachment of contract 1.
        QCOMPARE(linhas(1), 1);
        QCOMPARE(lista().size(), 1);
        // A folder that was never created and one that is empty both mean the page kept nothing.
        QVERIFY(!QFileInfo::exists(armazem()) || QDir(armazem()).isEmpty());
    }

    // The row cannot be written after the upload (the contract was cancelled meanwhile elsewhere):
    // the file is taken back from the page.
    void insercaoFalhaDesfazEnvio() {
        preparaConfigurada();
        // Changed behind the window's back, which still holds the contract as active. Its own
        // check therefore lets the upload through, unlike in contratoCancelado, and the refusal
        // comes from the database when the row is inserted.
        TConsulta q(&DM->ADOConnectionVarzelonte,
                    u"UPDATE contrato SET flCancelado = 1 WHERE idContrato = 1"_s);
        q.ExecSQL();
        const QString arquivo = tmp.filePath(u"doc.pdf"_s);
        grava(arquivo, "x");
        const QString nome = envia(arquivo);
        // The insertion request and then the deletion that undoes it. Both must carry the same
        // name, or the file would stay on the page with no row pointing to it.
        QCOMPARE(pagina->pedidos.size(), 2);
        QCOMPARE(pagina->pedidos[0].campos.value(u"sgOperacao"_s), QByteArray("I"));
        QCOMPARE(pagina->pedidos[1].campos.value(u"sgOperacao"_s), QByteArray("D"));
        QCOMPARE(QString::fromUtf8(pagina->pedidos[1].campos.value(u"nmArquivo"_s)), nome);
        QVERIFY(!QFileInfo::exists(QDir(armazem()).filePath(nome)));
        QVERIFY2(msgs().ultimo().startsWith(u"ERRO: "_s) && msgs().ultimo().contains(u"cancelado"_s),
                 qPrintable(msgs().ultimo()));
        QCOMPARE(linhas(1), 1);
    }

    // Large files through the window to the page running as its own program, up to the limit, in a
    // few seconds: the progress dialog must not stall the transfer.
    void envioGrandeParaPaginaEmOutroProcesso_data() {
        QTest::addColumn<qint64>("tamanho");
        QTest::newRow("20 MB") << qint64(20) * 1048576;
        QTest::newRow("50 MB, o limite") << qint64(50) * 1048576;
    }
    void envioGrandeParaPaginaEmOutroProcesso() {
        QFETCH(qint64, tamanho);
        // Declared before the process so that it is destroyed after it.
        const QTemporaryDir pasta;
        TPaginaProcesso processo(pasta.filePath(u"pagina"_s));
        QString saida;
        QVERIFY2(processo.inicia(saida), qPrintable(saida));
        TConfiguracao c = processo.configuracao();
        QVERIFY2(!c.PaginaUpload.isEmpty(), qPrintable(saida));
        prepara(c);
        const QString arquivo = pasta.filePath(u"grande.bin"_s);
        {
            // The second term shifts the pattern as it goes, so it does not repeat every 256 bytes
            // as i * 7 alone would, and a lost or displaced piece changes the contents. The block
            // is built once and written as many times as the size needs; the inner scope closes
            // the file before the upload reads it.
            QByteArray bloco(1048576, Qt::Uninitialized);
            for (int i = 0; i < bloco.size(); ++i)
                bloco[i] = char(i * 7 + i / 251);
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (qint64 feito = 0; feito < tamanho; feito += bloco.size())
                QCOMPARE(f.write(bloco), qint64(bloco.size()));
        }
        // envia() is not used because it reads the requests of the page object inside this
        // program, and this upload goes to the other process. The stored name is taken from the
        // newest row instead.
        dialogos->arquivos.push_back(arquivo);
        QElapsedTimer relogio;
        relogio.start();
        tab->btnEnviaContratoClick();
        const qint64 ms = relogio.elapsed();
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        const QString nome = volte(u"SELECT nmArquivo FROM arquivoContrato WHERE idContrato = 1 "
                                   "ORDER BY idArquivo DESC"_s)
                                 .toString();
        QVERIFY2(nome.endsWith(u"-grande.bin"_s), qPrintable(nome));
        const QString guardado = QDir(processo.armazem()).filePath(nome);
        QCOMPARE(QFileInfo(guardado).size(), tamanho);
        QVERIFY(le(guardado) == le(arquivo));
        // The time covers the whole click, from the chooser's answer to the row being written and
        // the list rebuilt, with the progress dialog included.
        QVERIFY2(ms < 15000, qPrintable(u"%1 ms"_s.arg(ms)));
        QVERIFY(lista().contains(nome));
    }

    void envioRecusadoAntesDeEnviar() {
        TConfiguracao c = configurada();
        // The limit is given in megabytes: 1 means 1048576 bytes, and the file below is one byte
        // larger. A file of exactly the limit is accepted, as the 50 MB upload shows.
        c.TamanhoMaximoAnexo = 1;
        prepara(c);
        const QString grande = tmp.filePath(u"grande.bin"_s);
        grava(grande, QByteArray(1048577, 'g'));
        envia(grande);
        QCOMPARE(msgs().ultimo(),
                 u"O arquivo tem 1.048.577 bytes e o limite para anexos é de 1 MB (1.048.576 bytes)."_s);
        // Cancelling the chooser sends nothing either.
        tab->btnEnviaContratoClick();
        QVERIFY(pagina->pedidos.isEmpty());
        QCOMPARE(linhas(1), 1);
    }

    void contratoCancelado() {
        // Contract 4 is already cancelled when it is opened, so the window refuses by itself. The
        // empty titles show that it did so before asking for a file, although one was queued.
        prepara(configurada(), 4);
        const QString arquivo = tmp.filePath(u"doc.pdf"_s);
        grava(arquivo, "x");
        envia(arquivo);
        QCOMPARE(msgs().ultimo(), u"Operação não permitida. O contrato está cancelado."_s);
        QVERIFY(pagina->pedidos.isEmpty());
        QVERIFY(dialogos->titulos.isEmpty());
    }

    // A contract being inserted has no key yet: nothing to attach to.
    void contratoNaoGravado() {
        preparaConfigurada();
        frm->tbtIncluiClick();
        tab->btnEnviaContratoClick();
        QCOMPARE(msgs().ultimo(), u"Contrato Não Identificado!"_s);
        QVERIFY(dialogos->titulos.isEmpty());
        QVERIFY(pagina->pedidos.isEmpty());
    }

    void semConfiguracao_data() {
        // Just the upload address is changed; the download address stays valid. A missing address
        // and one without https each have their own text, and both block sending and removing.
        QTest::addColumn<QString>("paginaUpload");
        QTest::addColumn<QString>("texto");
        QTest::newRow("sem página") << QString() << u"Anexos não configurados nesta instalação."_s;
        QTest::newRow("http") << u"http://127.0.0.1/adm/Upload.aspx"_s
                              << u"Os endereços de anexos desta instalação precisam começar com https://."_s;
    }
    void semConfiguracao() {
        QFETCH(QString, paginaUpload);
        QFETCH(QString, texto);
        TConfiguracao c = configurada();
        c.PaginaUpload = paginaUpload;
        prepara(c);
        QCOMPARE(tab->lblConfiguracao->text(), texto);
        QVERIFY(tab->lblConfiguracao->isVisible());
        QVERIFY(!tab->btnEnviaContrato->isEnabled());
        QVERIFY(!tab->btnContratoRemove->isEnabled());
        // The list comes from the database, so the attachments are still shown when the page
        // cannot be used.
        QCOMPARE(lista(), QStringList{u"250310143015123-ContratoAssinado.pdf"_s});
    }

    // Delete: asked first; the row goes only after the page confirmed.
    void exclui() {
        preparaConfigurada();
        const QString arquivo = tmp.filePath(u"doc.pdf"_s);
        grava(arquivo, "x");
        const QString nome = envia(arquivo);
        // Forgets the upload, so that an empty list below means no deletion was requested.
        pagina->pedidos.clear();
        seleciona(nome);

        // With no answer queued the question counts as No. The count of 2 is the demo row plus the
        // upload.
        tab->btnContratoRemoveClick(); // answered No
        QCOMPARE(msgs().ultimo(), u"Excluir o anexo %1?"_s.arg(nome));
        QVERIFY(pagina->pedidos.isEmpty());
        QCOMPARE(linhas(1), 2);

        // Applies to the next request alone: the third attempt below succeeds without anything
        // being reset. The row and the file must both survive the failed one.
        pagina->falha(503);
        msgs().responde(Resultado::Sim);
        tab->btnContratoRemoveClick();
        QVERIFY2(msgs().ultimo().startsWith(u"Erro ao Excluir o Arquivo\n\nHTTP 503"_s),
                 qPrintable(msgs().ultimo()));
        QCOMPARE(linhas(1), 2);
        QVERIFY(lista().contains(nome));
        QVERIFY(QFileInfo::exists(QDir(armazem()).filePath(nome)));

        msgs().responde(Resultado::Sim);
        tab->btnContratoRemoveClick();
        const TPaginaAnexos::Pedido &p = pagina->pedidos.last();
        QCOMPARE(p.campos.value(u"sgOperacao"_s), QByteArray("D"));
        QCOMPARE(QString::fromUtf8(p.campos.value(u"nmArquivo"_s)), nome);
        // A deletion names the folder and the file but carries no contents.
        QVERIFY(!p.campos.contains(u"File"_s));
        QVERIFY(!QFileInfo::exists(QDir(armazem()).filePath(nome)));
        QCOMPARE(linhas(1), 1);
        QVERIFY(!lista().contains(nome));

        tab->lvContratos->clearSelection();
        tab->btnContratoRemoveClick();
        QCOMPARE(msgs().ultimo(), u"Selecione o Anexo que deseja excluir!"_s);
    }

    // While "Excluir o anexo …?" is open another workstation cancels the contract: the database decides,
    // before the file is touched, and the row and the file both stay (a cancelled contract loses no
    // attachment).
    void exclusaoComContratoCanceladoNoMeioTempo() {
        preparaConfigurada();
        const QString arquivo = tmp.filePath(u"doc.pdf"_s);
        grava(arquivo, "x");
        const QString nome = envia(arquivo);
        pagina->pedidos.clear();
        seleciona(nome);
        const int antes = linhas(1);
        TResultadoEstacao outra;
        // The other station runs to its end while the question is still open, so the contract is
        // already cancelled when the Yes queued below is given. Both must be set before the click,
        // which does not return until the question is closed.
        msgs().enquantoAberta([&] { outra = TOutraEstacao(u"cancela"_s, {u"1"_s}).termina(); });
        msgs().responde(Resultado::Sim);
        tab->btnContratoRemoveClick();
        QCOMPARE(outra.resultado, u"Contrato cancelado com sucesso!"_s);
        QCOMPARE(msgs().registros.first().texto, u"Excluir o anexo %1?"_s.arg(nome));
        QCOMPARE(msgs().ultimo(), u"Erro ao Excluir o Arquivo\n\nO contrato 1 está cancelado."_s);
        // No request reached the page, which shows that the database was asked before the deletion
        // was sent.
        QVERIFY(pagina->pedidos.isEmpty());
        QVERIFY(QFileInfo::exists(QDir(armazem()).filePath(nome)));
        QCOMPARE(linhas(1), antes);
        QVERIFY(lista().contains(nome));
    }

    // The connection is lost before the deletion: nothing is deleted, neither the row nor the file,
    // the connection comes back and the user is told so; the same button then deletes both.
    void exclusaoComConexaoPerdida() {
        preparaConfigurada();
        const QString arquivo = tmp.filePath(u"doc.pdf"_s);
        grava(arquivo, "x");
        const QString nome = envia(arquivo);
        pagina->pedidos.clear();
        seleciona(nome);
        const int antes = linhas(1);
        TConexaoBD &con = DM->ADOConnectionVarzelonte;
        // Dropped after the item was selected and before the click, so the loss is found at the
        // first use of the database within the deletion.
        amb->perdeConexao(con);
        msgs().responde(Resultado::Sim);
        tab->btnContratoRemoveClick();
        QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
        QVERIFY(con.Connected());
        QVERIFY(pagina->pedidos.isEmpty());
        QVERIFY(QFileInfo::exists(QDir(armazem()).filePath(nome)));
        QCOMPARE(linhas(1), antes);
        // Selected again so that the second attempt does not depend on the selection having
        // outlived the failed one.
        seleciona(nome);
        msgs().responde(Resultado::Sim);
        tab->btnContratoRemoveClick();
        QVERIFY(!QFileInfo::exists(QDir(armazem()).filePath(nome)));
        QCOMPARE(linhas(1), antes - 1);
        QVERIFY(!lista().contains(nome));
    }

    // The session ends while the server commits the deletion, after the page deleted the file: the
    // row is deleted again once the connection is back, so no row is left without its file. (A server
    // only: the embedded one commits in the program itself.)
    void exclusaoConfirmacaoPerdidaNaoDeixaRegistroSemArquivo() {
        preparaConfigurada();
        if (!amb->postgresql())
            QSKIP("Só um servidor confirma longe do programa.");
        // The constraint trigger is deferred, so it fires at commit, after the page has deleted
        // the file. It ends its own session when the sequence gives 1. Sequences are not rolled
        // back, so the repeated deletion gets 2 and goes through; a counter kept in a table would
        // be undone with the transaction and end the session each time.
        amb->script(
            u"dbVarzelonte"_s,
            u"CREATE SEQUENCE sqTesteQueda; "
            "CREATE FUNCTION fnTesteCaiNaConfirmacao() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN IF nextval('sqTesteQueda') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
            "END IF; RETURN NULL; END $$; "
            "CREATE CONSTRAINT TRIGGER trTesteCaiNaConfirmacao AFTER DELETE ON arquivoContrato "
            "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION fnTesteCaiNaConfirmacao()"_s);
        const QString arquivo = tmp.filePath(u"doc.pdf"_s);
        grava(arquivo, "x");
        const QString nome = envia(arquivo);
        seleciona(nome);
        const int antes = linhas(1);
        msgs().responde(Resultado::Sim);
        tab->btnContratoRemoveClick();
        // Entry 0 is the question, entry 1 the notice that the confirmation was lost, and the last
        // one tells how it ended after the deletion was repeated.
        QCOMPARE(msgs().registros.at(1).texto, TGeral::MsgConexaoPerdidaNaConfirmacao);
        QCOMPARE(msgs().ultimo(), u"O anexo %1 foi excluído."_s.arg(nome));
        QVERIFY(!QFileInfo::exists(QDir(armazem()).filePath(nome)));
        QCOMPARE(linhas(1), antes - 1);
        QVERIFY(!lista().contains(nome));
    }

    // The connection is lost when the row of an uploaded file is written: the file is taken back from
    // the page, the connection comes back and the user is told nothing was saved.
    void envioComConexaoPerdidaNaGravacao() {
        preparaConfigurada();
        TServidorLocal &s = DM->Servidor();
        // A copy, not a pointer, because the registered definition is replaced below and must be
        // put back unchanged.
        const TDefProcedimento original =
            *s.procedimento(TProcedimento::normalizaNome(u"SPIarquivoContrato"_s));
        TDefProcedimento queda = original;
        // Drops the connection first and then runs the real body, so the insertion itself fails.
        // By then the file is on the page, which is the state this test needs. The body is
        // captured by value because the lambda is kept by the server.
        queda.corpo = [this, corpo = original.corpo](TContextoProc &c) {
            amb->perdeConexao(DM->ADOConnectionVarzelonte);
            corpo(c);
        };
        s.registra(queda);
        const QString arquivo = tmp.filePath(u"doc.pdf"_s);
        grava(arquivo, "x");
        const QString nome = envia(arquivo);
        // Restored before the first check, since a failing check leaves the function at once.
        s.registra(original);
        QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
        QVERIFY(DM->ADOConnectionVarzelonte.Connected());
        QCOMPARE(pagina->pedidos.size(), 2);
        QCOMPARE(pagina->pedidos[1].campos.value(u"sgOperacao"_s), QByteArray("D"));
        QVERIFY(!QFileInfo::exists(QDir(armazem()).filePath(nome)));
        QCOMPARE(linhas(1), 1);
        QCOMPARE(lista().size(), 1);
    }

    // What the page can delete is deleted there by its folder and name; a row naming anything else is
    // removed alone, after the user is told the file stays where it is.
    void excluiPorOndeEsta_data() {
        QTest::addColumn<QString>("armazenado"); // %1: the page's port
        QTest::addColumn<QString>("noServidor"); // the file under the attachments' folder
        QTest::addColumn<QString>("pasta");      // dsCaminho sent; empty: nothing sent
        QTest::addColumn<QString>("nome");
        const QString p = u"ArquivosAnexados/Varzelonte/Contrato/"_s;
        // The address is recognised as the page's own and cut into the folder and the name that a
        // deletion sends; the host never goes into the request.
        QTest::newRow("endereço completo da página")
            << u"https://127.0.0.1:%1/ArquivosAnexados/Varzelonte/Contrato/scan.pdf"_s << u"scan.pdf"_s << p
            << u"scan.pdf"_s;
        // The scheme is accepted in capitals and "%20" is decoded, because the page deletes by
        // real file name. Filling in the port leaves "%20" alone: arg() replaces the lowest
        // numbered mark, which is %1.
        QTest::newRow("endereço em subpasta")
            << u"HTTPS://127.0.0.1:%1/ArquivosAnexados/Varzelonte/Contrato/2019/scan%20antigo.pdf"_s
            << u"2019/scan antigo.pdf"_s << p + u"2019/"_s << u"scan antigo.pdf"_s;
        QTest::newRow("nome com pastas") << u"a/b/c.pdf"_s << u"a/b/c.pdf"_s << p + u"a/b/"_s << u"c.pdf"_s;
        QTest::newRow("endereço de outro servidor")
            << u"https://exemplo.invalid/ArquivosAnexados/Varzelonte/Contrato/x.pdf"_s << QString()
            << QString() << QString();
        // The right host is not enough: the path must also lie under the attachments' folder.
        QTest::newRow("endereço fora da pasta de anexos")
            << u"https://127.0.0.1:%1/Outros/x.pdf"_s << QString() << QString() << QString();
        QTest::newRow("nome inválido") << u"../fora.pdf"_s << QString() << QString() << QString();
    }
    void excluiPorOndeEsta() {
        QFETCH(QString, armazenado);
        QFETCH(QString, noServidor);
        QFETCH(QString, pasta);
        QFETCH(QString, nome);
        preparaConfigurada(2);
        // Checked first because arg() on a text without a mark changes nothing and prints a
        // warning.
        if (armazenado.contains(u"%1"_s))
            armazenado = armazenado.arg(pagina->porta());
        // For a row the page cannot delete, a file called x.pdf is placed in the storage. Two of
        // those rows end in that name, so a deletion that went by the last part alone would hit
        // it.
        const QString arquivo = QDir(armazem()).filePath(noServidor.isEmpty() ? u"x.pdf"_s : noServidor);
        QDir().mkpath(QFileInfo(arquivo).path());
        grava(arquivo, "anexo");
        linha(2, armazenado);
        const int antes = linhas(2);
        seleciona(armazenado);
        msgs().responde(Resultado::Sim);
        tab->btnContratoRemoveClick();
        const QString pergunta =
            pasta.isEmpty() ? u"O arquivo %1 não está no servidor de anexos desta instalação e não será "
                              "apagado.\n\nExcluir somente o registro do anexo?"_s.arg(armazenado)
                            : u"Excluir o anexo %1?"_s.arg(armazenado);
        QCOMPARE(msgs().registros.first().texto, pergunta);
        // Success is silent: the question is the one message.
        QCOMPARE(msgs().registros.size(), 1);
        QCOMPARE(linhas(2), antes - 1);
        QVERIFY(!lista().contains(armazenado));
        if (pasta.isEmpty()) {
            QVERIFY(pagina->pedidos.isEmpty());
            QVERIFY(QFileInfo::exists(arquivo));
            return;
        }
        QCOMPARE(pagina->pedidos.size(), 1);
        const TPaginaAnexos::Pedido &pedido = pagina->pedidos.first();
        QCOMPARE(pedido.campos.value(u"sgOperacao"_s), QByteArray("D"));
        QCOMPARE(QString::fromUtf8(pedido.campos.value(u"dsCaminho"_s)), pasta);
        QCOMPARE(QString::fromUtf8(pedido.campos.value(u"nmArquivo"_s)), nome);
        QVERIFY(!QFileInfo::exists(arquivo));
    }

    // A file already gone from the page: the user may still remove its row.
    void excluiArquivoQueNaoExisteMais_data() {
        QTest::addColumn<int>("resposta");
        QTest::newRow("remove o registro") << int(Resultado::Sim);
        QTest::newRow("mantém o registro") << int(Resultado::Nao);
    }
    void excluiArquivoQueNaoExisteMais() {
        QFETCH(int, resposta);
        // Contract 2 comes with the demo row "foto 1.jpg", whose file is absent because init
        // emptied the storage. The page therefore reports it missing and a second question
        // follows.
        preparaConfigurada(2);
        seleciona(u"foto 1.jpg"_s);
        // Answers are used in order: this one confirms the deletion, the next decides about the
        // row once the file is known to be gone.
        msgs().responde(Resultado::Sim);
        msgs().responde(resposta);
        tab->btnContratoRemoveClick();
        QCOMPARE(pagina->pedidos.size(), 1);
        QCOMPARE(msgs().registros.size(), 2);
        QCOMPARE(msgs().ultimo(), u"O arquivo foto 1.jpg não existe mais no servidor de anexos.\n\n"
                                  "Excluir somente o registro do anexo?"_s);
        // It is the contract's one attachment, so the count ends at 0 or stays at 1.
        QCOMPARE(linhas(2), resposta == Resultado::Sim ? 0 : 1);
        QCOMPARE(lista().contains(u"foto 1.jpg"_s), resposta != Resultado::Sim);
    }

    // A missing file says what it means, and nothing is saved.
    void baixaArquivoQueNaoExisteMais() {
        preparaConfigurada(2);
        seleciona(u"foto 1.jpg"_s);
        dialogos->pastas.push_back(tmp.filePath(u"baixados"_s));
        tab->lvContratosDblClick();
        QCOMPARE(msgs().ultimo(),
                 u"Erro: EErroHTTP | Mensagem: HTTP 404 Não encontrado: o arquivo não existe "
                 "mais no servidor de anexos."_s);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        // The failed download must not leave an empty or partial file under the chosen name.
        QVERIFY(QDir(tmp.filePath(u"baixados"_s)).isEmpty());
    }

    // The stand-in page run by hand serves the files of the demo's attachment rows.
    void demoBaixaDaPaginaEmOutroProcesso_data() {
        QTest::addColumn<int>("contrato");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("inicio");
        // The expected beginnings tell a real PDF and a real JPEG, which starts with FF D8 FF,
        // from an error page saved under the same name.
        QTest::newRow("contrato escaneado")
            << 1 << u"250310143015123-ContratoAssinado.pdf"_s << QByteArray("%PDF-");
        QTest::newRow("foto") << 2 << u"foto 1.jpg"_s << QByteArray("\xFF\xD8\xFF");
    }
    void demoBaixaDaPaginaEmOutroProcesso() {
        QFETCH(int, contrato);
        QFETCH(QString, nome);
        QFETCH(QByteArray, inicio);
        const QTemporaryDir pasta;
        TPaginaProcesso processo(pasta.filePath(u"pagina"_s));
        QString saida;
        QVERIFY2(processo.inicia(saida), qPrintable(saida));
        prepara(processo.configuracao(), contrato);
        seleciona(nome);
        const QString destino = pasta.filePath(u"baixados"_s);
        QVERIFY(QDir().mkpath(destino));
        dialogos->pastas.push_back(destino);
        tab->lvContratosDblClick();
        QCOMPARE(msgs().ultimo(), u"Download Concluído!"_s);
        const QByteArray baixado = le(QDir(destino).filePath(nome));
        QVERIFY(baixado.startsWith(inicio));
        // The size the row shows is the size of the file served.
        QCOMPARE(tab->lvContratos->currentItem()->text(1), TfraAnexos::FormataTamanhoArquivo(baixado.size()));
        if (nome.endsWith(u".pdf"_s))
            QVERIFY(textoPdf(QDir(destino).filePath(nome)).value(0).contains(u"Contrato assinado"_s));
    }

    // Download: a stored name with folders is fetched from those folders under the base, each part
    // percent-encoded, and saved under its last part only. A decoy with the same file name at the base
    // shows which file came.
    void baixa_data() {
        QTest::addColumn<QString>("armazenado");
        QTest::addColumn<QString>("noServidor");
        QTest::addColumn<QByteArray>("pedido");
        QTest::addColumn<QString>("local");
        QTest::newRow("nome com brancos")
            << u"foto 1.jpg"_s << u"foto 1.jpg"_s << QByteArray("foto%201.jpg") << u"foto 1.jpg"_s;
        QTest::newRow("pastas") << u"a/b/c.pdf"_s << u"a/b/c.pdf"_s << QByteArray("a/b/c.pdf") << u"c.pdf"_s;
        // Backslashes become folder separators in the request, so the name leads to the same file
        // as "a/b/c.pdf".
        QTest::newRow("barras invertidas de sistemas antigos")
            << u"a\\b\\c.pdf"_s << u"a/b/c.pdf"_s << QByteArray("a/b/c.pdf") << u"c.pdf"_s;
        // Unencoded, "?" would begin a query and "#" a fragment, and the server would be asked for
        // a file called "a".
        QTest::newRow("interrogação e cerquilha")
            << u"a?b#c.pdf"_s << u"a?b#c.pdf"_s << QByteArray("a%3Fb%23c.pdf") << u"a?b#c.pdf"_s;
        // Encoding is done on the UTF-8 bytes, so "ç" becomes %C3%A7, while the slash between the
        // parts stays as it is.
        QTest::newRow("pasta com branco e acento")
            << u"2024 março/recibo ç.pdf"_s << u"2024 março/recibo ç.pdf"_s
            << QByteArray("2024%20mar%C3%A7o/recibo%20%C3%A7.pdf") << u"recibo ç.pdf"_s;
    }
    void baixa() {
        QFETCH(QString, armazenado);
        QFETCH(QString, noServidor);
        QFETCH(QByteArray, pedido);
        QFETCH(QString, local);
        preparaConfigurada(2);
        const QString arquivo = QDir(armazem()).filePath(noServidor);
        QDir().mkpath(QFileInfo(arquivo).path());
        grava(arquivo, "conteudo " + noServidor.toUtf8());
        // The decoy exists when the stored name has folders. For a plain name it would overwrite
        // the very file being fetched.
        if (noServidor != local)
            grava(QDir(armazem()).filePath(local), "outro arquivo");
        // The demo already has this row; a second one would put the same name in the list twice.
        if (armazenado != u"foto 1.jpg"_s)
            linha(2, armazenado);
        seleciona(armazenado);
        const QString destino = tmp.filePath(u"baixados"_s);
        dialogos->pastas.push_back(destino);
        QByteArray pedidoFeito;
        // Keeps the path as it came over the wire, still encoded, which the file on disk could not
        // show. It is copied because the request is just lent to the handler.
        connect(pagina.get(), &TPaginaAnexos::recebido, this,
                [&](const TPaginaAnexos::Pedido &p) { pedidoFeito = p.original; });
        tab->lvContratosDblClick();
        QCOMPARE(msgs().ultimo(), u"Download Concluído!"_s);
        QCOMPARE(dialogos->titulos.value(0), u"Selecione uma pasta para baixar os arquivos:"_s);
        QCOMPARE(pedidoFeito, "/ArquivosAnexados/Varzelonte/Contrato/" + pedido);
        QCOMPARE(QDir(destino).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{local});
        QCOMPARE(le(QDir(destino).filePath(local)), "conteudo " + noServidor.toUtf8());
    }

    // A name that would climb out of the attachments' folder, or that has an empty or absolute part,
    // is refused before anything is asked or fetched.
    void baixaNomeInvalido_data() {
        QTest::addColumn<QString>("armazenado");
        QTest::newRow("subida de pasta") << u"../../fora.pdf"_s;
        QTest::newRow("subida no meio") << u"a/../../fora.pdf"_s;
        QTest::newRow("barras invertidas") << u"..\\..\\fora.pdf"_s;
        QTest::newRow("ponto") << u"a/./fora.pdf"_s;
        QTest::newRow("parte vazia") << u"a//fora.pdf"_s;
        QTest::newRow("absoluto") << u"/etc/fora.pdf"_s;
        QTest::newRow("unidade do Windows") << u"C:\\fora.pdf"_s;
        QTest::newRow("pasta sem arquivo") << u"a/"_s;
    }
    void baixaNomeInvalido() {
        QFETCH(QString, armazenado);
        preparaConfigurada(2);
        QDir().mkpath(armazem());
        // Bait: if the window dropped the bad parts and used the last one, most of these names
        // would find this file and the download would succeed.
        grava(QDir(armazem()).filePath(u"fora.pdf"_s), "nao deveria vir");
        linha(2, armazenado);
        seleciona(armazenado);
        // A folder is ready, so the empty titles below show that the name was refused before the
        // chooser and not that the chooser was cancelled.
        dialogos->pastas.push_back(tmp.filePath(u"baixados"_s));
        tab->lvContratosDblClick();
        QCOMPARE(msgs().ultimo(), u"Nome de anexo inválido: "_s + armazenado);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QVERIFY(dialogos->titulos.isEmpty());
        QVERIFY(pagina->pedidos.isEmpty());
        QVERIFY(QDir(tmp.filePath(u"baixados"_s)).isEmpty());
    }

    // A full address: fetched only from the configured host, saved under the server time with its extension.
    void baixaEnderecoCompleto() {
        preparaConfigurada(2);
        QDir().mkpath(armazem());
        grava(QDir(armazem()).filePath(u"scan.pdf"_s), "pdf de outro sistema");
        linha(2,
              u"HTTPS://127.0.0.1:%1/ArquivosAnexados/Varzelonte/Contrato/scan.pdf"_s.arg(pagina->porta()));
        linha(2, u"https://exemplo.invalid/ArquivosAnexados/x.pdf"_s);
        // Same host, port and file as the accepted address, but without encryption, which is
        // enough to refuse it.
        linha(2, u"http://127.0.0.1:%1/ArquivosAnexados/Varzelonte/Contrato/scan.pdf"_s.arg(pagina->porta()));
        const QString destino = tmp.filePath(u"baixados"_s);

        seleciona(u"https://exemplo.invalid/ArquivosAnexados/x.pdf"_s);
        // The same folder is queued for each attempt, so an answer left over from a refused one
        // cannot change where the last download goes.
        dialogos->pastas.push_back(destino);
        tab->lvContratosDblClick();
        QVERIFY2(msgs().ultimo().startsWith(u"Endereço de anexo não permitido: exemplo.invalid."_s),
                 qPrintable(msgs().ultimo()));
        seleciona(
            u"http://127.0.0.1:%1/ArquivosAnexados/Varzelonte/Contrato/scan.pdf"_s.arg(pagina->porta()));
        dialogos->pastas.push_back(destino);
        tab->lvContratosDblClick();
        QVERIFY2(msgs().ultimo().startsWith(u"Endereço de anexo não permitido"_s),
                 qPrintable(msgs().ultimo()));
        QVERIFY(pagina->pedidos.isEmpty());

        seleciona(
            u"HTTPS://127.0.0.1:%1/ArquivosAnexados/Varzelonte/Contrato/scan.pdf"_s.arg(pagina->porta()));
        dialogos->pastas.push_back(destino);
        tab->lvContratosDblClick();
        QCOMPARE(msgs().ultimo(), u"Download Concluído!"_s);
        // The name comes from the fixed clock, 14:30:15 with 000 milliseconds, plus the extension;
        // "scan" from the address is not used.
        QCOMPARE(le(QDir(destino).filePath(u"250310143015000.pdf"_s)), QByteArray("pdf de outro sistema"));
    }

    // An existing file is replaced only after a yes; a cut transfer leaves the old file as it was.
    void arquivoExistenteECorte() {
        preparaConfigurada(2);
        QDir().mkpath(armazem());
        grava(QDir(armazem()).filePath(u"foto 1.jpg"_s), QByteArray(200000, 'n'));
        const QString destino = tmp.filePath(u"baixados"_s);
        const QString local = QDir(destino).filePath(u"foto 1.jpg"_s);
        grava(local, "antigo");
        seleciona(u"foto 1.jpg"_s);

        dialogos->pastas.push_back(destino);
        tab->lvContratosDblClick(); // answered No
        QCOMPARE(msgs().ultimo(), u"O arquivo %1 já existe. Deseja substituí-lo?"_s.arg(local));
        QVERIFY(pagina->pedidos.isEmpty());
        QCOMPARE(le(local), QByteArray("antigo"));

        // Stays on until switched off, unlike falha(), so it covers both of the next downloads.
        pagina->cortaDownloads(true);
        dialogos->pastas.push_back(destino);
        msgs().responde(Resultado::Sim);
        tab->lvContratosDblClick();
        QVERIFY2(msgs().ultimo().startsWith(u"Erro: EErroHTTP | Mensagem: "_s), qPrintable(msgs().ultimo()));
        QCOMPARE(le(local), QByteArray("antigo"));
        // Hidden files are counted too, so a temporary file left behind by the cut transfer would
        // be noticed.
        QCOMPARE(QDir(destino).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);

        // An empty folder covers the other half: with no old file there is no question to answer,
        // and nothing may remain after the cut.
        const QString novo = QDir(destino).filePath(u"novo"_s);
        QDir().mkpath(novo);
        dialogos->pastas.push_back(novo);
        tab->lvContratosDblClick();
        QVERIFY(msgs().ultimo().startsWith(u"Erro: EErroHTTP"_s));
        QVERIFY(QDir(novo).isEmpty());

        pagina->cortaDownloads(false);
        dialogos->pastas.push_back(destino);
        msgs().responde(Resultado::Sim);
        tab->lvContratosDblClick();
        QCOMPARE(msgs().ultimo(), u"Download Concluído!"_s);
        QCOMPARE(le(local), QByteArray(200000, 'n'));
    }

    // A contract with attachments is kept: deleting it would orphan its files on the web server.
    void contratoComAnexosFica() {
        preparaConfigurada(2);
        // The window is closed because this test works on the procedure alone. From here on `tab`
        // points to nothing usable; the later reset in cleanup is harmless.
        frm.reset();
        TConexaoBD &con = DM->ADOConnectionVarzelonte;
        // Returns the procedure's own verdict: -1 when the contract is kept, 1 when it was
        // deleted.
        auto exclui = [&con] {
            TProcedimento sp(&con, u"SPDtbgContrato"_s);
            sp.set(u"@idContrato"_s, 3); // no invoices: only the attachment can keep it
            sp.ExecProc();
            return sp.get(u"@Retorno"_s).toInt();
        };
        // Everything happens inside one transaction that is rolled back, so contract 3 is still
        // there afterwards even though its second deletion succeeds.
        con.BeginTrans();
        TConsulta(&con, u"INSERT INTO arquivoContrato (nmArquivo, idContrato) VALUES ('x.pdf', 3)"_s)
            .ExecSQL();
        QCOMPARE(exclui(), -1);
        QCOMPARE(linhas(3), 1);
        TConsulta(&con, u"DELETE FROM arquivoContrato WHERE idContrato = 3"_s).ExecSQL();
        // The same call now succeeds, which shows that the attachment, and not something else
        // about the contract, caused the refusal above.
        QCOMPARE(exclui(), 1);
        con.RollbackTrans();
    }

    void baixaCanceladaNaoFazNada() {
        preparaConfigurada(2);
        seleciona(u"foto 1.jpg"_s);
        // No folder is queued, so the chooser is cancelled, and that ends the download without a
        // message or a request.
        tab->lvContratosDblClick();
        QVERIFY(msgs().registros.isEmpty());
        QVERIFY(pagina->pedidos.isEmpty());
    }
};

// The task table goes to the main function so that the program can also act as the other station
// that TOutraEstacao asks for.
VZ_TEST_MAIN_ESTACOES(TstAnexos, Tarefas)
#include "tst_anexos.moc"

/*
 * Shows a contract's attachments and lets the user add, delete and download them; the files live
 * on a web server and their rows in arquivoContrato. Each action first asks enderecos for the
 * configured page and store, then moves the file through transfere, which shows the progress,
 * holds FTPEmProcesso and throws when the transfer fails. An upload sends the file before its row
 * is written, while a deletion removes the row inside a transaction that stays open until the file
 * is gone. Stored names are turned into addresses by anexoNoServidor, for download and deletion
 * alike. After a change the list is read again from the database rather than patched.
 */
#include "ufraAnexos.h"

#include "Aplicacao.h"
#include "ClienteHttp.h"
#include "Configuracao.h"
#include "Consulta.h"
#include "Geral.h"
#include "Procedimento.h"
#include "uDM.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A failed transfer, raised so the tab's actions unwind as they do for any other error.
class EErroHTTP : public Exception {
public:
    EErroHTTP(const QString &mensagem, int status) : Exception(mensagem), m_status(status) {}
    QString ClassName() const override { return u"EErroHTTP"_s; }
    int status() const { return m_status; }

private:
    // Deletion and download compare it with 404 to tell a missing file from any other failure.
    int m_status;
};

// Fifteen digits down to the millisecond, without a hyphen: 07/03/2025 14:05:09.042 gives
// "250307140509042". The upload cuts the stored name at its hyphens, so the stamp must not hold
// one.
const QString FormatoCarimbo = u"yyMMddHHmmsszzz"_s;

// A stored name that is itself an address ("https://…", in any letter case).
bool eEndereco(const QString &nome) {
    // The "://" is required, so a drive path such as "C:\a.pdf" does not count as an address.
    static const QRegularExpression esquema(u"^[A-Za-z][A-Za-z0-9+.-]*://"_s);
    return esquema.match(nome.trimmed()).hasMatch();
}

// The folders and the file of a stored name ("a/b/c.pdf", or with "\" from older systems); none when
// a part is empty, a dot part or a drive: such a name would fetch or delete another file.
QStringList partesDoNome(const QString &nome) {
    static const QRegularExpression separador(u"[/\\\\]"_s);
    static const QRegularExpression unidade(u"^[A-Za-z]:$"_s);
    // Empty parts are kept by the split, so "/a.pdf" and "a//b.pdf" are refused by the loop below.
    // An empty name gives one empty part and is refused too.
    const QStringList partes = nome.split(separador);
    for (const QString &p : partes)
        if (p.isEmpty() || p == u"."_s || p == u".."_s)
            return {};
    if (unidade.match(partes.first()).hasMatch())
        return {};
    return partes;
}

} // namespace

// Builds the widgets in code and ends with atualizaEstado, which writes to the label and both
// buttons and so can run only once they exist.
TfraAnexos::TfraAnexos(TContratoExibido contrato, QWidget *pai)
    : QWidget(pai), m_contrato(std::move(contrato)), IdHTTP1(new TClienteHttp(this)) {
    // Redirects may not lead away from the company's page and file store.
    IdHTTP1->setSomenteMesmaOrigem(true);
    setObjectName(u"tsAnexos"_s);
    auto *raiz = new QVBoxLayout(this);
    auto *barra = new QHBoxLayout;
    btnEnviaContrato = new QPushButton(u"Incluir Anexo"_s, this);
    btnEnviaContrato->setObjectName(u"btnEnviaContrato"_s);
    btnContratoRemove = new QPushButton(u"Excluir Anexo"_s, this);
    btnContratoRemove->setObjectName(u"btnContratoRemove"_s);
    barra->addWidget(btnEnviaContrato);
    barra->addWidget(btnContratoRemove);
    barra->addStretch();
    raiz->addLayout(barra);

    lblConfiguracao = new QLabel(this);
    lblConfiguracao->setObjectName(u"lblConfiguracao"_s);
    lblConfiguracao->setTextFormat(Qt::PlainText);
    lblConfiguracao->setStyleSheet(u"color: #a00000; font-weight: bold;"_s);
    lblConfiguracao->hide();
    raiz->addWidget(lblConfiguracao);

    lvContratos = new QTreeWidget(this);
    lvContratos->setObjectName(u"lvContratos"_s);
    lvContratos->setRootIsDecorated(false);
    lvContratos->setUniformRowHeights(true);
    lvContratos->setAllColumnsShowFocus(true);
    lvContratos->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvContratos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvContratos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvContratos->setHeaderLabels({u"Nome do arquivo"_s, u"Tamanho"_s, u"Data"_s});
    lvContratos->header()->setSectionsMovable(false);
    lvContratos->setColumnWidth(0, 350);
    lvContratos->setColumnWidth(1, 80);
    lvContratos->setColumnWidth(2, 80);
    raiz->addWidget(lvContratos, 1);

    Label15 = new QLabel(u"Duplo Clique no Arquivo para baixar."_s, this);
    Label15->setObjectName(u"Label15"_s);
    QFont negrito = Label15->font();
    negrito.setBold(true);
    Label15->setFont(negrito);
    // Without Geral the label keeps the palette's own colour.
    if (Geral) {
        QPalette p = Label15->palette();
        p.setColor(QPalette::WindowText, Geral->CorSistema);
        Label15->setPalette(p);
    }
    raiz->addWidget(Label15);

    // The three actions run inside Guard because Qt does not support an exception thrown out of a
    // slot.
    connect(btnEnviaContrato, &QPushButton::clicked, this,
            [this] { Guard([this] { btnEnviaContratoClick(); }); });
    connect(btnContratoRemove, &QPushButton::clicked, this,
            [this] { Guard([this] { btnContratoRemoveClick(); }); });
    connect(lvContratos, &QTreeWidget::itemDoubleClicked, this,
            [this] { Guard([this] { lvContratosDblClick(); }); });
    atualizaEstado();
}

TfraAnexos::~TfraAnexos() = default;

// Runs at every show and not just the first, so the configuration is checked and the rows are read
// again each time the tab comes into view.
void TfraAnexos::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    Guard([this] { AnexosShow(); });
}

void TfraAnexos::AnexosShow() {
    atualizaEstado();
    MontaAnexos();
}

void TfraAnexos::limpa() {
    lvContratos->clear();
}

// Reads the configuration anew at each call. When problema is filled, the other fields may be
// unset or refused, so callers test it before they use any of them.
TfraAnexos::Enderecos TfraAnexos::enderecos() const {
    Enderecos e;
    const TConfiguracao &c = DM->Config();
    if (c.PaginaUpload.isEmpty() || c.EnderecoAnexos.isEmpty()) {
        e.problema = u"Anexos não configurados nesta instalação."_s;
        return e;
    }
    e.pagina = QUrl(c.PaginaUpload, QUrl::StrictMode);
    QString base = c.EnderecoAnexos;
    // The closing slash matters twice: names are appended straight to the base, and
    // anexoNoServidor tests addresses by prefix, where "/anexos" without it would also match
    // "/anexos2/a.pdf".
    if (!base.endsWith(u'/'))
        base += u'/';
    e.base = QUrl(base, QUrl::StrictMode);
    if (!TClienteHttp::EnderecoAceito(e.pagina) || !TClienteHttp::EnderecoAceito(e.base)) {
        e.problema = u"Os endereços de anexos desta instalação precisam começar com https://."_s;
        return e;
    }
    // The folder as the page is told it, without leading slashes: the path "/docs/anexos/" gives
    // "docs/anexos/".
    e.pasta = e.base.path();
    while (e.pasta.startsWith(u'/'))
        e.pasta.remove(0, 1);
    return e;
}

// The one place that enables the buttons. It runs at construction, at each show and at both ends
// of a transfer, so a change to FTPEmProcesso must be followed by a call to it.
void TfraAnexos::atualizaEstado() {
    const QString problema = DM ? enderecos().problema : QString();
    lblConfiguracao->setText(problema);
    lblConfiguracao->setVisible(!problema.isEmpty());
    const bool livre = problema.isEmpty() && !FTPEmProcesso;
    btnEnviaContrato->setEnabled(livre);
    btnContratoRemove->setEnabled(livre);
}

// Gives -1 for a missing path or a folder, which keeps an empty file (0) apart from one that is
// not there.
qint64 TfraAnexos::TamanhoArquivo(const QString &arquivo) {
    const QFileInfo fi(arquivo);
    return fi.exists() && fi.isFile() ? fi.size() : -1;
}

QString TfraAnexos::FormataTamanhoArquivo(qint64 tamanho) {
    constexpr qint64 KB = 1024, MB = 1048576, GB = 1073741824;
    double valor = double(tamanho);
    QString unidade = u"bytes"_s;
    // The comparisons are strict, so exactly 1024 stays "1024 bytes", while 1536 becomes 1.50 and
    // ends as "1,5 KB".
    if (tamanho > GB) {
        valor /= double(GB);
        unidade = u"GB"_s;
    } else if (tamanho > MB) {
        valor /= double(MB);
        unidade = u"MB"_s;
    } else if (tamanho > KB) {
        valor /= double(KB);
        unidade = u"KB"_s;
    }
    // "#.##": at most two decimals, no trailing zeros, no leading zero, the Brazilian comma.
    QString numero = QString::number(valor, 'f', 2);
    // The decimal point stops the loop, so "100.00" is cut to "100." and never to "1".
    while (numero.endsWith(u'0'))
        numero.chop(1);
    if (numero.endsWith(u'.'))
        numero.chop(1);
    if (numero.startsWith(u"0"_s))
        numero.remove(0, 1);
    else if (numero.startsWith(u"-0"_s))
        numero.remove(1, 1);
    // Done last, since QString::number writes a point in every locale and the steps above look for
    // it.
    numero.replace(u'.', QLocale(QLocale::Portuguese, QLocale::Brazil).decimalPoint());
    return numero + u' ' + unidade;
}

// Joins stamp, random text and cleaned file name with hyphens, such as
// "250307140509042-00a3-contrato.pdf". The first two parts must stay free of hyphens, as the
// upload shows what follows the second one.
QString TfraAnexos::NomeArmazenado(const QDateTime &quando, const QString &arquivo,
                                   const QString &aleatorio) {
    const QString limpo = Geral->TrocaCaracterEspecial(QFileInfo(arquivo).fileName(), true);
    // The page may run on another system: only characters that are plain on every file system.
    QString seguro;
    for (const QChar ch : limpo)
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') ||
            ch == u'.' || ch == u'-' || ch == u'_')
            seguro += ch;
    // Leading dots go, so "..pdf" becomes "pdf"; a name with nothing left is stored as "anexo".
    while (seguro.startsWith(u'.'))
        seguro.remove(0, 1);
    if (seguro.isEmpty())
        seguro = u"anexo"_s;
    return quando.toString(FormatoCarimbo) + u'-' + aleatorio + u'-' + seguro;
}

void TfraAnexos::MontaAnexos() {
    // Cleared before the key is tested, so a tab without a contract shows an empty list and not
    // the previous contract's rows.
    lvContratos->clear();
    if (m_contrato.ChaveID() <= 0)
        return;
    TConsulta qry(&DM->ADOConnectionVarzelonte);
    qry.setSQL(u"SELECT idArquivo, nmArquivo, dsTamanho, idContrato, dtEnviado, idUsuarioEnvio "
               "FROM arquivoContrato WHERE idContrato = :id ORDER BY idArquivo"_s);
    qry.setParam(u"id"_s, m_contrato.ChaveID());
    Geral->AbreConexao(qry);
    QList<QTreeWidgetItem *> itens;
    for (qry.First(); !qry.Eof(); qry.Next()) {
        const TCampo enviado = qry.FieldByName(u"dtEnviado"_s);
        // The first column holds the stored name whole, because deletion and download read it back
        // from there to find the file.
        auto *item = new QTreeWidgetItem(
            {qry.FieldByName(u"nmArquivo"_s).AsString().trimmed(), qry.FieldByName(u"dsTamanho"_s).AsString(),
             enviado.IsNull() ? QString() : enviado.AsDateTime().date().toString(u"dd/MM/yyyy"_s)});
        // The row's key travels hidden on the item; the deletion passes it to the procedure.
        item->setData(0, Qt::UserRole, qry.FieldByName(u"idArquivo"_s).AsInteger());
        itens << item;
    }
    qry.Close();
    lvContratos->addTopLevelItems(itens);
    update();
}

// Runs one transfer from start to end behind a progress dialog and returns only if it succeeded;
// otherwise it throws EErroHTTP with the client's message and status. Callers therefore put
// whatever depends on the transfer after this call.
void TfraAnexos::transfere(const QString &texto, const std::function<TResultadoHttp()> &trabalho) {
    IdHTTP1->setAutoridades(DM->Config().AutoridadesCertificado);
    FTPEmProcesso = true;
    atualizaEstado();
    // A range of 0 to 0 shows a busy bar, which stays until a total size is known.
    QProgressDialog progresso(texto, u"Cancelar"_s, 0, 0, this);
    progresso.setObjectName(u"dlgTransferencia"_s);
    // While the main connection holds a transaction (an attachment's deletion), nothing else of the
    // program may run on it.
    progresso.setWindowModality(DM->ADOConnectionVarzelonte.InTransaction() ? Qt::ApplicationModal
                                                                            : Qt::WindowModal);
    // Shown at once: its modality keeps the window from closing under a running transfer.
    progresso.setMinimumDuration(0);
    // Left on, these two would reset and hide the dialog as soon as the value reached 100, though
    // the client may still be waiting for the server's answer.
    progresso.setAutoClose(false);
    progresso.setAutoReset(false);
    const auto c1 =
        connect(IdHTTP1, &TClienteHttp::progresso, &progresso, [&progresso](qint64 feito, qint64 total) {
            if (total > 0) {
                progresso.setMaximum(100);
                // With 512 of 2048 bytes done this gives 25; the product is formed in 64 bits, and
                // only the quotient is narrowed to int.
                progresso.setValue(int(feito * 100 / total));
            }
        });
    const auto c2 = connect(&progresso, &QProgressDialog::canceled, IdHTTP1, &TClienteHttp::Cancela);
    progresso.show();
    // Its destructor also runs when the transfer throws, so the flag and the buttons are restored
    // on every way out. Being declared after the dialog, it is destroyed first and cuts the
    // connections while the dialog still exists.
    struct Fim {
        TfraAnexos *eu;
        QMetaObject::Connection a, b;
        ~Fim() {
            disconnect(a);
            disconnect(b);
            eu->FTPEmProcesso = false;
            eu->atualizaEstado();
        }
    } fim{this, c1, c2};
    const TResultadoHttp r = trabalho();
    if (!r.ok)
        throw EErroHTTP(r.mensagem, r.statusHttp);
}

// Works out where a stored name is fetched from and, if the page can delete it, the folder and
// name to send there. A filled erro means that it may not be downloaded; daPagina then stays
// false, so a deletion can offer only the row. An empty local means the caller must make up a file
// name.
TfraAnexos::AnexoNoServidor TfraAnexos::anexoNoServidor(const Enderecos &e, const QString &armazenado) {
    AnexoNoServidor a;
    const QString nome = armazenado.trimmed();
    QStringList partes;
    if (eEndereco(nome)) {
        // Scheme, host and port must all agree with the configured store. An address without a
        // port counts as 443, so it equals one that writes the 443 out.
        a.origem = QUrl(nome, QUrl::StrictMode);
        // Only the company's own file store: a row written elsewhere must not choose where we connect.
        if (!TClienteHttp::EnderecoAceito(a.origem) ||
            a.origem.host().compare(e.base.host(), Qt::CaseInsensitive) != 0 ||
            a.origem.port(443) != e.base.port(443)) {
            a.erro = u"Endereço de anexo não permitido: %1. Somente arquivos de %2 são baixados."_s.arg(
                a.origem.host().isEmpty() ? nome : a.origem.host(), e.base.host());
            return a;
        }
        // Both paths are compared decoded, so "%20" and a blank are the same. With the base
        // "/anexos/", the path "/anexos/2024/a.pdf" leaves "2024/a.pdf". An address on the same
        // host but outside the base, or with a query, can still be downloaded but does not count
        // as the page's own.
        const QString caminho = a.origem.path(QUrl::FullyDecoded), base = e.base.path(QUrl::FullyDecoded);
        if (caminho.startsWith(base) && !a.origem.hasQuery())
            partes = partesDoNome(caminho.mid(base.size()));
    } else {
        partes = partesDoNome(nome);
        if (partes.isEmpty()) {
            a.erro = u"Nome de anexo inválido: %1"_s.arg(nome);
            return a;
        }
        // Each part is encoded by itself so that the slashes between them stay separators: "2024/a
        // b#1.pdf" becomes "2024/a%20b%231.pdf". Unencoded, the "#" would cut the address short.
        QStringList codificadas;
        for (const QString &p : partes)
            codificadas << QString::fromLatin1(QUrl::toPercentEncoding(p));
        a.origem = QUrl(e.base.toString(QUrl::FullyEncoded) + codificadas.join(u'/'), QUrl::StrictMode);
        // The plain name, not the encoded one, is used on the user's disk.
        a.local = partes.last();
    }
    if (!partes.isEmpty()) {
        a.daPagina = true;
        // takeLast leaves only the folders in the list, which the next line joins: "2024/a.pdf"
        // under "anexos/" gives the folder "anexos/2024/" and the name "a.pdf".
        a.nome = partes.takeLast();
        a.pasta = e.pasta + (partes.isEmpty() ? QString() : partes.join(u'/') + u'/');
    }
    return a;
}

// Asks the page to delete one file. It throws as transfere does, and the deletion relies on that
// to undo the row.
void TfraAnexos::pedeExclusao(const Enderecos &e, const QString &pasta, const QString &nome) {
    transfere(u"Excluindo o arquivo…"_s, [&] {
        return IdHTTP1->EnviaFormulario(e.pagina, {{u"nmArquivo"_s, nome, {}, {}},
                                                   {u"dsCaminho"_s, pasta, {}, {}},
                                                   {u"sgOperacao"_s, u"D"_s, {}, {}}});
    });
}

// Sends the file first and writes its row only after the transfer succeeded, so a listed row is
// not created for a file that failed to arrive. If the row then cannot be written, the file is
// asked back.
void TfraAnexos::btnEnviaContratoClick() {
    if (FTPEmProcesso)
        return;
    // The callback is optional: it is tested for being set before it is called, and without it no
    // contract counts as cancelled.
    if (m_contrato.ContratoCancelado && m_contrato.ContratoCancelado()) {
        Geral->MSG_OK(u"Operação não permitida. O contrato está cancelado."_s);
        return;
    }
    const Enderecos e = enderecos();
    if (!e.problema.isEmpty()) {
        Geral->MSG_OK(e.problema);
        return;
    }
    if (m_contrato.ChaveID() <= 0) {
        Geral->MSG_OK(u"Contrato Não Identificado!"_s, true);
        return;
    }
    const QString arquivo =
        Geral->DialogosArquivo().abreArquivo(u"Abrir arquivo de retorno"_s, u"Todos os arquivos (*)"_s);
    if (arquivo.isEmpty()) {
        MontaAnexos();
        return;
    }
    const qint64 tamanho = TamanhoArquivo(arquivo);
    if (tamanho < 0) {
        Geral->MSG_OK(u"O arquivo %1 não foi encontrado."_s.arg(arquivo), true);
        return;
    }
    const qint64 limiteMB = DM->Config().TamanhoMaximoAnexo;
    // A file of exactly the limit passes: for 10 MB that is 10485760 bytes, and one byte more is
    // refused.
    if (tamanho > limiteMB * 1048576) {
        // In bytes: a rounded size would read as within the limit for a file just over it.
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        Geral->MSG_OK(u"O arquivo tem %1 bytes e o limite para anexos é de %2 MB (%3 bytes)."_s.arg(
                          br.toString(tamanho), br.toString(limiteMB), br.toString(limiteMB * 1048576)),
                      true);
        return;
    }
    const QString tamanhoTexto = FormataTamanhoArquivo(tamanho);
    TConexaoBD &con = DM->ADOConnectionVarzelonte;
    QString nome;
    try {
        // The random part is four hexadecimal digits, padded on the left: 163 becomes "00a3". It
        // keeps two files sent in the same millisecond under the same name apart.
        nome = NomeArmazenado(
            Geral->DataServidor(), arquivo,
            QString::number(QRandomGenerator::global()->bounded(0x10000), 16).rightJustified(4, u'0'));
        // A provisional line shown while the file travels. Everything after the second hyphen is
        // taken, so "250307140509042-00a3-meu-contrato.pdf" shows as "meu-contrato.pdf", its own
        // hyphen included.
        ItemArquivo = new QTreeWidgetItem(lvContratos, {nome.section(u'-', 2), tamanhoTexto, nome});
        transfere(u"Enviando o arquivo…"_s, [&] {
            return IdHTTP1->EnviaFormulario(e.pagina, {{u"File"_s, {}, arquivo, nome},
                                                       {u"nmArquivo"_s, nome, {}, {}},
                                                       {u"dsCaminho"_s, e.pasta, {}, {}},
                                                       {u"sgOperacao"_s, u"I"_s, {}, {}}});
        });
    } catch (const Exception &E) {
        // Deleting the item also takes it out of the tree. It must happen before MontaAnexos,
        // whose clear would delete the same item and leave this pointer dangling.
        delete ItemArquivo;
        ItemArquivo = nullptr;
        if (!Geral->AvisaConexaoPerdida(E, &con))
            Geral->MSG_OK(u"ERRO: "_s + E.Message(), true);
        MontaAnexos();
        return;
    }
    const bool gravou = Geral->GravaEmTransacao(
        con,
        [&] {
            TProcedimento sp(&con, u"dbo.SPIarquivoContrato"_s);
            sp.set(u"@nmArquivo"_s, nome)
                .set(u"@dsTamanho"_s, tamanhoTexto)
                .set(u"@idContrato"_s, m_contrato.ChaveID())
                .set(u"@idUsuarioEnvio"_s, Geral->idUsuario);
            sp.ExecProc();
        },
        [](const Exception &E) { Geral->MSG_OK(u"ERRO: "_s + E.Message(), true); });
    delete ItemArquivo;
    ItemArquivo = nullptr;
    // The file reached the page but has no row: take it back, or nobody would ever see it. After a
    // commit of unknown outcome the row decides.
    if (!gravou && !(con.ConfirmacaoIncerta() && registroExiste(u"nmArquivo"_s, nome))) {
        // The failed save is what the user is told about; a failure to take the file back adds no
        // second message.
        try {
            pedeExclusao(e, e.pasta, nome);
        } catch (const Exception &) {
        }
    }
    MontaAnexos();
}

// The column name cannot be a bound parameter, so it is picked from two constants; the value
// itself is bound.
bool TfraAnexos::registroExiste(const QString &coluna, const QVariant &valor) {
    // Only the two keys of a row are asked for.
    const QString campo = coluna == u"idArquivo"_s ? u"idArquivo"_s : u"nmArquivo"_s;
    TConsulta q(&DM->ADOConnectionVarzelonte,
                u"SELECT COUNT(*) AS n FROM arquivoContrato WHERE %1 = :v"_s.arg(campo));
    q.setParam(u"v"_s, valor);
    Geral->AbreConexao(q);
    // A COUNT without grouping returns one row even when nothing matches, so the field can be read
    // without testing for the end.
    return q.FieldByName(u"n"_s).AsInteger() > 0;
}

void TfraAnexos::btnContratoRemoveClick() {
    if (m_contrato.ContratoCancelado && m_contrato.ContratoCancelado()) {
        Geral->MSG_OK(u"Operação não permitida. O contrato está cancelado."_s);
        return;
    }
    if (FTPEmProcesso) {
        Geral->MSG_OK(u"O sistema está processando arquivos em anexo. Por favor aguarde."_s, true);
        return;
    }
    QTreeWidgetItem *item = nullptr;
    // The loop stops at the first selected row in list order: with rows 2, 4 and 5 selected, only
    // row 2 is deleted.
    for (int i = 0; i < lvContratos->topLevelItemCount() && !item; ++i)
        if (lvContratos->topLevelItem(i)->isSelected())
            item = lvContratos->topLevelItem(i);
    if (!item) {
        Geral->MSG_OK(u"Selecione o Anexo que deseja excluir!"_s);
        lvContratos->setFocus();
        MontaAnexos();
        return;
    }
    const Enderecos e = enderecos();
    if (!e.problema.isEmpty()) {
        Geral->MSG_OK(e.problema);
        return;
    }
    // Name and key are copied out of the item, so the steps after the dialogs and the transfer do
    // not depend on it still being in the list.
    const QString nome = item->text(0);
    const QVariant id = item->data(0, Qt::UserRole);
    const AnexoNoServidor a = anexoNoServidor(e, nome);
    // A file the page does not serve cannot be deleted there; its row can, once the user knows.
    const QString pergunta =
        a.daPagina ? u"Excluir o anexo %1?"_s
                   : u"O arquivo %1 não está no servidor de anexos desta instalação e não será apagado.\n\n"
                     "Excluir somente o registro do anexo?"_s;
    if (Geral->MSG_SIM_NAO(pergunta.arg(nome)) != Resultado::Sim)
        return;
    TConexaoBD &con = DM->ADOConnectionVarzelonte;
    // Shared by the first attempt and by the two later ones that remove the row alone. It opens no
    // transaction, so it is run through GravaEmTransacao.
    const auto excluiRegistro = [&con, &id] {
        TProcedimento sp(&con, u"dbo.SPDarquivoContrato"_s);
        sp.set(u"@idArquivo"_s, id);
        sp.ExecProc();
    };
    const auto mostraErro = [](const Exception &E) {
        Geral->MSG_OK(u"Erro ao Excluir o Arquivo\n\n"_s + E.Message(), true);
    };
    // The row is deleted first, inside a transaction that holds it and the contract's state as the
    // database has them (a cancelled contract is refused before the file is touched); the file goes
    // while they are held, and only then is the deletion committed. A failure before the file went
    // undoes the row; the commit is the only step that can fail after it.
    bool arquivoApagado = false;
    // Set when the page answers 404. The error message is then held back, because the question
    // asked after the transaction explains the case instead.
    bool arquivoSumiu = false;
    const bool excluido = Geral->GravaEmTransacao(
        con,
        [&] {
            excluiRegistro();
            if (!a.daPagina)
                return;
            try {
                pedeExclusao(e, a.pasta, a.nome);
                arquivoApagado = true;
            } catch (const EErroHTTP &E) {
                // Noted before the exception goes on; it must still leave the block, or the row's
                // deletion would be committed without the user's consent.
                arquivoSumiu = E.status() == 404;
                throw;
            }
        },
        [&](const Exception &E) {
            if (!arquivoSumiu)
                mostraErro(E);
        });
    if (!excluido && arquivoSumiu) {
        if (Geral->MSG_SIM_NAO(u"O arquivo %1 não existe mais no servidor de anexos.\n\n"
                               "Excluir somente o registro do anexo?"_s.arg(nome)) != Resultado::Sim)
            return;
        // A second transaction that touches the row alone, as the first was undone when the page
        // answered 404.
        Geral->GravaEmTransacao(con, excluiRegistro, mostraErro);
    } else if (!excluido && arquivoApagado) {
        // The file is gone but the commit failed (the user was told why): its row goes too, now that the
        // connection is back, unless the commit had taken place after all.
        if (!registroExiste(u"idArquivo"_s, id) || Geral->GravaEmTransacao(con, excluiRegistro, mostraErro))
            Geral->MSG_OK(u"O anexo %1 foi excluído."_s.arg(nome));
    } else if (!excluido) {
        // Refused or not done: row and file are as listed, and the selection stays for another try.
        return;
    }
    MontaAnexos();
}

void TfraAnexos::lvContratosDblClick() {
    if (FTPEmProcesso)
        return;
    // The current item can be unselected, for instance after a click with Ctrl held; nothing is
    // downloaded then.
    QTreeWidgetItem *item = lvContratos->currentItem();
    if (!item || !item->isSelected())
        return;
    const Enderecos e = enderecos();
    if (!e.problema.isEmpty()) {
        Geral->MSG_OK(e.problema);
        return;
    }
    const AnexoNoServidor a = anexoNoServidor(e, item->text(0));
    if (!a.erro.isEmpty()) {
        Geral->MSG_OK(a.erro, true);
        return;
    }
    QString pasta;
    if (!Geral->SelectDirectory(u"Selecione uma pasta para baixar os arquivos:"_s, QString(), pasta))
        return;
    // Empty only for a full address; a plain stored name keeps its own file name.
    QString local = a.local;
    if (local.isEmpty()) {
        // A full address is saved under the server's time, keeping its extension.
        QString extensao = QFileInfo(a.origem.path()).suffix();
        // Only one to ten plain letters or digits are accepted as an extension: "foto.jpeg" keeps
        // "jpeg", while an address without an extension is saved as "jpg".
        static const QRegularExpression simples(u"^[A-Za-z0-9]{1,10}$"_s);
        if (!simples.match(extensao).hasMatch())
            extensao = u"jpg"_s;
        try {
            local = Geral->DataServidor().toString(FormatoCarimbo) + u'.' + extensao;
        } catch (const Exception &E) {
            Geral->MSG_OK(u"Erro: "_s + E.ClassName() + u" | Mensagem: "_s + E.Message() + u"."_s, true);
            return;
        }
    }
    const QString destino = QDir(pasta).filePath(local);
    // Asked before anything is opened, so a refusal leaves the existing file as it was.
    if (QFileInfo::exists(destino) &&
        Geral->MSG_SIM_NAO(u"O arquivo %1 já existe. Deseja substituí-lo?"_s.arg(destino)) != Resultado::Sim)
        return;
    try {
        // Written beside the target and renamed at the end: a broken download never leaves a cut file.
        QSaveFile arquivo(destino);
        if (!arquivo.open(QIODevice::WriteOnly))
            throw Exception(u"Não foi possível gravar %1: %2"_s.arg(destino, arquivo.errorString()));
        // When the transfer throws, commit is skipped and QSaveFile discards what it had written,
        // leaving an earlier file of that name in place.
        transfere(u"Baixando o arquivo…"_s, [&] { return IdHTTP1->Baixa(a.origem, arquivo); });
        // The last writes and the rename can still fail, on a full disk for example, so success is
        // announced only after this.
        if (!arquivo.commit())
            throw Exception(u"Não foi possível gravar %1: %2"_s.arg(destino, arquivo.errorString()));
    } catch (const Exception &E) {
        QString mensagem = E.Message();
        // Null for any error that is not a transfer's, such as a file that could not be written,
        // so the status is read only where there is one.
        const auto *http = dynamic_cast<const EErroHTTP *>(&E);
        if (http && http->status() == 404)
            mensagem += u": o arquivo não existe mais no servidor de anexos"_s;
        Geral->MSG_OK(u"Erro: "_s + E.ClassName() + u" | Mensagem: "_s + mensagem + u"."_s, true);
        return;
    }
    Geral->MSG_OK(u"Download Concluído!"_s);
}

/*
 * Resolves workstation folders and runs one-shot FTP transfers for the shared object. Each
 * transfer sets up a guard, creates and connects a client, does its work through IdFTP1 and
 * disconnects; the guard then destroys the client however the method ends. FTPAnexar and FTPBaixar
 * hand server and login to FTP_Conectar through member fields, so these must be filled first,
 * while FTPDeletar builds its client straight from its arguments.
 */
#include "GeralPastas.h"

#include "ClienteFtp.h"
#include "Configuracao.h"
#include "Geral.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
// The Windows number of the per-user local application data.
constexpr int CSIDL_LOCAL_APPDATA = 28;

// The client lives for one operation, whatever its end.
struct TLiberaCliente {
    // Refers to the owner's pointer, not to a client: the guard is built before the client exists
    // and resets whatever the pointer holds at scope exit.
    std::unique_ptr<TClienteFtp> &cliente;
    ~TLiberaCliente() { cliente.reset(); }
};
} // namespace

TGeralPastas::TGeralPastas() : m_dialogos(std::make_shared<TDialogosArquivoQt>()) {}

TGeralPastas::~TGeralPastas() = default;

// The downcast holds because the object is the TGeral that derives from this class; a TGeralPastas
// created on its own must not call it.
TGeral &TGeralPastas::geral() {
    return static_cast<TGeral &>(*this);
}

QString TGeralPastas::RetornaPastaEspecialDoWindows(int folder) const {
    if (folder != CSIDL_LOCAL_APPDATA)
        return QString();
    // GenericDataLocation carries no organisation or application name, so on Windows it is the
    // plain local data folder that the number 28 stands for.
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString TGeralPastas::GetDesktopFolder() const {
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // With no desktop folder the result is this message text, not an empty path, so isEmpty() does
    // not detect the failure.
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
        return u"Desktop não encontrado."_s;
    return QDir::cleanPath(pasta);
}

QString TGeralPastas::UltimoComponente(const QString &nome) {
    // "C:\dados\nota.xml" gives "nota.xml"; a name that ends in a separator gives the empty text.
    const QString r = QString(nome).replace(u'\\', u'/').section(u'/', -1).trimmed();
    return (r == u"."_s || r == u".."_s) ? QString() : r;
}

void TGeralPastas::CriaDiretorio(const QString &Caminho) const {
    if (!Caminho.isEmpty() && !QFileInfo::exists(Caminho))
        QDir().mkdir(Caminho);
}

bool TGeralPastas::SelectDirectory(const QString &Title, const QString &Root, QString &Dir) {
    const QString escolhida = m_dialogos->escolhePasta(Title, Root);
    // A path that is not an existing folder counts as a cancelled choice.
    if (escolhida.isEmpty() || !QFileInfo(escolhida).isDir())
        return false;
    Dir = escolhida;
    return true;
}

void TGeralPastas::FTP_Conectar() {
    IdFTP1 = std::make_unique<TClienteFtp>(
        TAcessoFtp{FTPHost, FTPUsername, FTPPassword, geral().Config().AutoridadesCertificado});
    IdFTP1->conecta();
}

void TGeralPastas::FTP_Desconectar() {
    // Covers both a client never created and one already disconnected; the object itself stays
    // until the guard resets it.
    if (IdFTP1 && IdFTP1->conectado())
        IdFTP1->desconecta();
}

void TGeralPastas::mostraErroFTP(const Exception &E) {
    geral().MSG_OK(u"Erro: "_s + E.ClassName() + u"!\r"_s + u"Mensagem: "_s + E.Message());
}

bool TGeralPastas::FTPAnexar(const QStringList &Arquivos, const QString &nmArquivo, const QString &Servidor,
                             const QString &Username, const QString &Password, const QString &Pasta) {
    const TLiberaCliente libera{IdFTP1};
    try {
        FTPHost = Servidor;
        FTPUsername = Username;
        FTPPassword = Password;
        FTP_Conectar();
        // One file "C:\tmp\x.pdf" with `nmArquivo` "nota.pdf" is stored as "nota.pdf"; with two
        // files `nmArquivo` is ignored. The first failure ends the loop, and files sent before it
        // are not taken back.
        const bool um = Arquivos.size() == 1;
        for (const QString &arquivo : Arquivos)
            IdFTP1->envia(Pasta, arquivo, UltimoComponente(um && !nmArquivo.isEmpty() ? nmArquivo : arquivo));
        FTP_Desconectar();
        return true;
    } catch (const Exception &E) {
        geral().MSG_ERRO(E);
        return false;
    }
}

bool TGeralPastas::FTPBaixar(const QString &ArquivoOrigem, const QString &ArquivoDestino,
                             const QString &Servidor, const QString &Username, const QString &Password,
                             const QString &Pasta) {
    const TLiberaCliente libera{IdFTP1};
    FTPHost = Servidor;
    FTPUsername = Username;
    FTPPassword = Password;
    FTP_Conectar();
    try {
        // Written beside the target and renamed at the end: a broken transfer leaves the old file.
        QSaveFile destino(ArquivoDestino);
        if (!destino.open(QIODevice::WriteOnly))
            throw Exception(u"Não foi possível gravar %1: %2"_s.arg(ArquivoDestino, destino.errorString()));
        IdFTP1->baixa(Pasta, UltimoComponente(ArquivoOrigem), destino);
        // QSaveFile also reports here a write error met during the transfer, such as a full disk,
        // so the result of commit must be tested before returning true.
        if (!destino.commit())
            throw Exception(u"Não foi possível gravar %1: %2"_s.arg(ArquivoDestino, destino.errorString()));
        FTP_Desconectar();
        return true;
    } catch (const Exception &E) {
        mostraErroFTP(E);
        return false;
    }
}

bool TGeralPastas::FTPDeletar(const QString &Servidor, const QString &Username, const QString &Password,
                              const QString &Pasta, const QString &nmArquivo) {
    const TLiberaCliente libera{IdFTP1};
    try {
        IdFTP1 = std::make_unique<TClienteFtp>(
            TAcessoFtp{Servidor, Username, Password, geral().Config().AutoridadesCertificado});
        IdFTP1->conecta();
        IdFTP1->apaga(Pasta, UltimoComponente(nmArquivo));
        FTP_Desconectar();
        return true;
    } catch (const Exception &E) {
        mostraErroFTP(E);
        return false;
    }
}

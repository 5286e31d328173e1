/*
 * Loads the installation settings from one INI file into a TConfiguracao. The path comes from the
 * environment or the system's default; the file is test-opened, so that a refusal can be
 * explained, and then parsed by TIniFile, which reports nothing when it cannot open a file. A key
 * that is absent leaves an empty text or the default set beforehand.
 */
#include "Configuracao.h"

#include "Erros.h"
#include "IniFile.h"
#include "MotivoSistema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QString ArquivoDoSistema = u"/etc/varzelonte/varzelonte.ini"_s;

// Why `arquivo` cannot be read, empty when it can. Taking the settings as absent would put the
// user on the embedded server while believing to be on the company's.
QString motivoIlegivel(const QString &arquivo) {
    const QFileInfo info(arquivo);
    // Opening a folder for reading succeeds on Linux, so open() below would not notice it.
    if (info.isDir())
        return MotivoSistema(EISDIR);
    // A real open gives the system's own verdict and leaves the reason in errno, to be used before
    // another call changes it.
    const int fd = ::open(QFile::encodeName(arquivo).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return MotivoSistema(errno);
    ::close(fd);
    return QString();
}
} // namespace

QString TConfiguracao::arquivoPadrao() {
    const QByteArray env = qgetenv("VARZELONTE_CONFIG");
    // A variable set to nothing counts as not set.
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return ArquivoDoSistema;
}

QString TConfiguracao::servidorEmbutidoPadrao() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           u"/Corporativo/Varzelonte/Servidor"_s;
}

TConfiguracao TConfiguracao::carrega(const QString &arquivo) {
    TConfiguracao c;
    // Set before the early returns, so that a configuration without a file still names a server
    // folder.
    c.ServidorPadrao = servidorEmbutidoPadrao();
    if (arquivo.isEmpty())
        return c;
    // Only the system's file may be missing: a file named elsewhere was meant to be there.
    if (arquivo == ArquivoDoSistema && !QFileInfo(arquivo).isSymLink() && !QFileInfo::exists(arquivo))
        return c;
    // A broken link at the system's path gets this far, because exists() follows links, and is
    // reported as an error instead of passing for a missing file.
    const QString motivo = motivoIlegivel(arquivo);
    if (!motivo.isEmpty())
        throw Exception(
            u"Não foi possível ler as configurações de instalação %1: %2."_s.arg(arquivo, motivo));
    c.arquivo = arquivo;
    const TIniFile ini(arquivo);
    const QString s = u"Varzelonte"_s;
    // TIniFile keeps the spaces around a value, so they are cut here. `padrao` stands in for an
    // absent key only: "ServidorPadrao=" gives an empty text.
    auto le = [&](const char *chave, const QString &padrao = QString()) {
        return ini.ReadString(s, QString::fromLatin1(chave), padrao).trimmed();
    };
    c.ServidorPadrao = le("ServidorPadrao", c.ServidorPadrao);
    // No shell expands the path: with the home /home/u, "~/dados" loses its "~" and becomes
    // /home/u/dados.
    if (c.ServidorPadrao.startsWith(QLatin1String("~/")))
        c.ServidorPadrao = QDir::homePath() + c.ServidorPadrao.mid(1);
    c.UsuarioBanco = le("UsuarioBanco");
    c.SenhaBanco = le("SenhaBanco");
    c.BancoPostgreSQL = le("BancoPostgreSQL");
    c.AutoridadePostgreSQL = le("AutoridadePostgreSQL");
    c.PaginaDeSuporte = le("PaginaDeSuporte");
    c.DonoCopyright = le("DonoCopyright");
    c.InstanciaProducao = le("InstanciaProducao");
    c.UsuarioSemLiberacao = le("UsuarioSemLiberacao");
    c.FragmentoServidorLiberado = le("FragmentoServidorLiberado");
    c.PaginaUpload = le("PaginaUpload");
    c.EnderecoAnexos = le("EnderecoAnexos");
    // Text that is no number, zero, a negative or an overflowing figure leaves `destino` as it
    // was: "abc" or "0" for TamanhoMaximoAnexo keeps 50.
    auto leTamanho = [&](const char *chave, qint64 &destino) {
        bool ok = false;
        const qint64 v = le(chave).toLongLong(&ok);
        if (ok && v > 0)
            destino = v;
    };
    leTamanho("TamanhoMaximoAnexo", c.TamanhoMaximoAnexo);
    leTamanho("TamanhoMaximoInstalador", c.TamanhoMaximoInstalador);
    c.AutoridadesCertificado = le("AutoridadesCertificado");
    // SkipEmptyParts drops empty parts but not blank ones: "a, ,b" splits into three, and the
    // trimmed test leaves "a" and "b".
    for (const QString &u : le("UsuariosPrivilegiados").split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!u.trimmed().isEmpty())
            c.UsuariosPrivilegiados << u.trimmed();
    // Read without `le`, so the spaces at the ends of the text are kept.
    c.ObservacaoContrato = ini.ReadString(s, u"ObservacaoContrato"_s);
    c.ChavePublicaAtualizacoes = le("ChavePublicaAtualizacoes");
    return c;
}

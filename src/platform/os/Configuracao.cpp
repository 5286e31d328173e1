#include "Configuracao.h"

#include "IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString TConfiguracao::arquivoPadrao() {
    const QByteArray env = qgetenv("VARZELONTE_CONFIG");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return u"/etc/varzelonte/varzelonte.ini"_s;
}

QString TConfiguracao::servidorEmbutidoPadrao() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           u"/Corporativo/Varzelonte/Servidor"_s;
}

TConfiguracao TConfiguracao::carrega(const QString &arquivo) {
    TConfiguracao c;
    c.ServidorPadrao = servidorEmbutidoPadrao();
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo))
        return c;
    c.arquivo = arquivo;
    const TIniFile ini(arquivo);
    const QString s = u"Varzelonte"_s;
    auto le = [&](const char *chave, const QString &padrao = QString()) {
        return ini.ReadString(s, QString::fromLatin1(chave), padrao).trimmed();
    };
    c.ServidorPadrao = le("ServidorPadrao", c.ServidorPadrao);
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
    bool ok = false;
    const qint64 limite = le("TamanhoMaximoAnexo").toLongLong(&ok);
    if (ok && limite > 0)
        c.TamanhoMaximoAnexo = limite;
    c.AutoridadesCertificado = le("AutoridadesCertificado");
    for (const QString &u : le("UsuariosPrivilegiados").split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!u.trimmed().isEmpty())
            c.UsuariosPrivilegiados << u.trimmed();
    c.ObservacaoContrato = ini.ReadString(s, u"ObservacaoContrato"_s);
    c.ChavePublicaAtualizacoes = le("ChavePublicaAtualizacoes");
    return c;
}

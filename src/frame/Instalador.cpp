#include "Instalador.h"

#include "Geral.h"
#include "VerificadorAssinatura.h"
#include "uDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
// A detached Ed25519 signature is 64 bytes; anything much larger is not one.
constexpr qint64 TamanhoMaximoAssinatura = 4096;
} // namespace

TInstalador::TInstalador(QObject *parent) : QObject(parent) {
    connect(&m_http, &TClienteHttp::progresso, this, [this](qint64 recebidos, qint64 total) {
        if (m_relata)
            emit progresso(recebidos, total);
    });
}

QString TInstalador::PastaDownloads() {
    QString pasta = Geral->PastaTemporaria;
    if (pasta.isEmpty())
        pasta = QCoreApplication::applicationDirPath();
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    return pasta;
}

QString TInstalador::ArquivoSob(const QString &pasta, const QString &relativo) {
    const QString r = relativo.trimmed();
    if (r.isEmpty() || QDir::isAbsolutePath(r) || r.startsWith(QLatin1Char('~')))
        return QString();
    const QStringList partes =
        QString(r).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString &p : partes)
        if (p == u".."_s)
            return QString();
    const QString base = QDir::cleanPath(pasta);
    const QString arquivo = QDir::cleanPath(base + QLatin1Char('/') + partes.join(QLatin1Char('/')));
    if (!arquivo.startsWith(base + QLatin1Char('/')))
        return QString();
    return arquivo;
}

TResultadoHttp TInstalador::BaixaVerificado(const QString &endereco, const QString &arquivo) {
    TResultadoHttp r;
    if (arquivo.isEmpty()) {
        r.mensagem = u"Destino do instalador recusado."_s;
        return r;
    }
    const QFileInfo info(arquivo);
    if (!QDir().mkpath(info.absolutePath())) {
        r.mensagem = u"Não foi possível criar a pasta "_s + info.absolutePath();
        return r;
    }
    // A sub-folder of installers is the user's own: nobody else can swap the file between check and
    // start. The data folder itself (Config.ini, the embedded server) keeps the permissions it has.
    if (QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(PastaDownloads()))
        QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_relata = true;
    r = m_http.Baixa(QUrl(endereco.trimmed()), arquivo);
    m_relata = false;
    if (!r.ok)
        return r;

    QByteArray assinatura;
    const TResultadoHttp rs =
        m_http.BaixaDados(QUrl(endereco.trimmed() + u".sig"_s), assinatura, TamanhoMaximoAssinatura);
    QString erro;
    const bool valida = rs.ok && TVerificadorAssinatura::Verifica(
                                     arquivo, assinatura, DM->Config().ChavePublicaAtualizacoes, erro);
    if (!valida) {
        QFile::remove(arquivo);
        r.ok = false;
        r.erroHttp = false;
        r.mensagem = rs.ok ? erro : u"Assinatura do instalador não encontrada: "_s + rs.mensagem;
        return r;
    }
    // Only a verified file may be run.
    QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return r;
}

QStringList TInstalador::Argumentos(const QString &parametros, const QStringList &depois) {
    return QProcess::splitCommand(parametros.trimmed()) + depois;
}

bool TInstalador::Inicia(const QString &arquivo, const QStringList &argumentos) {
    if (!QFileInfo(arquivo).isFile())
        return false;
    return Geral->Servicos().so.processos->inicia(arquivo, argumentos);
}

QString TInstalador::MensagemFalha() {
    const QString mensagem =
        u"Não foi possível baixar o arquivo de instalação.\nBaixe da internet e faça a instalação manualmente."_s;
    // Without a support page an empty "Endereço:" would only puzzle the user.
    const QString suporte = Geral->PaginaDeSuporte.trimmed();
    return suporte.isEmpty() ? mensagem : mensagem + u"\n\nEndereço: "_s + suporte;
}

void TInstalador::MostraProgresso(QProgressBar &barra, qint64 recebidos, qint64 total) {
    if (total <= 0)
        return;
    const int escala = total > std::numeric_limits<int>::max() ? 1024 : 1;
    barra.setRange(0, int(total / escala));
    barra.setValue(int(std::min(recebidos, total) / escala));
}

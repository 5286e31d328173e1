#include "Instalador.h"

#include "Geral.h"
#include "MotivoSistema.h"
#include "VerificadorAssinatura.h"
#include "uDM.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
// A detached Ed25519 signature is 64 bytes; anything much larger is not one.
constexpr qint64 TamanhoMaximoAssinatura = 4096;
constexpr QFile::Permissions SoDono = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The folder that will hold `arquivo`, created when missing, or empty (with `erro`) when the file
// would not lie inside the installers' folder. Every folder from there down is a real folder, not a
// link, and the user's own: nobody else can swap the file between the check and the start.
QString pastaDoInstalador(const QString &arquivo, QString &erro) {
    const QString base = QDir::cleanPath(TInstalador::PastaInstaladores());
    const QString alvo = QDir::cleanPath(arquivo);
    if (arquivo.isEmpty() || !alvo.startsWith(base + QLatin1Char('/'))) {
        erro = u"Destino do instalador recusado: fora da pasta "_s + base + u"."_s;
        return QString();
    }
    QString pasta = QFileInfo(base).absolutePath();
    if (!QDir().mkpath(pasta)) {
        erro = u"Não foi possível criar a pasta "_s + pasta;
        return QString();
    }
    const QStringList partes = alvo.mid(pasta.size() + 1).split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < partes.size(); ++i) {
        pasta += QLatin1Char('/') + partes.at(i);
        const QFileInfo info(pasta);
        if (info.isSymLink() || (info.exists() && !info.isDir())) {
            erro = u"Destino do instalador recusado: "_s + pasta + u" não é uma pasta."_s;
            return QString();
        }
        if (!info.exists() && !QDir().mkdir(pasta)) {
            erro = u"Não foi possível criar a pasta "_s + pasta;
            return QString();
        }
        QFile::setPermissions(pasta, SoDono);
    }
    return pasta;
}
} // namespace

TInstalador::TInstalador(QObject *parent) : QObject(parent) {
    connect(&m_http, &TClienteHttp::progresso, this, [this](qint64 recebidos, qint64 total) {
        if (m_relata)
            emit progresso(recebidos, total);
    });
}

QString TInstalador::PastaInstaladores() {
    QString pasta = Geral->PastaTemporaria;
    if (pasta.isEmpty())
        pasta = QCoreApplication::applicationDirPath();
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    return pasta + u"Atualizações/"_s;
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

void TInstalador::Recomeca() {
    m_motivos.clear();
    m_cancelado = false;
    m_semEndereco = false;
}

void TInstalador::Cancela() {
    m_cancelado = true;
    m_http.Cancela();
}

QStringList TInstalador::Motivos() const {
    if (m_motivos.isEmpty() && m_semEndereco)
        return {u"O catálogo de versões não informa o endereço de download do instalador."_s};
    return m_motivos;
}

void TInstalador::anota(const QString &motivo) {
    QString m = motivo.trimmed();
    if (!m.endsWith(QLatin1Char('.')))
        m += QLatin1Char('.');
    // Both addresses often name one file: the same reason twice says nothing more.
    if (!m_motivos.contains(m))
        m_motivos << m;
}

QString TInstalador::Destino(const QString &relativo) {
    const QString arquivo = ArquivoSob(PastaInstaladores(), relativo);
    if (!arquivo.isEmpty())
        return arquivo;
    if (relativo.trimmed().isEmpty())
        anota(u"O catálogo de versões não informa onde gravar o instalador."_s);
    else
        anota(u"Destino do instalador recusado: \"%1\" não fica dentro da pasta %2."_s.arg(
            relativo.trimmed(), QDir::cleanPath(PastaInstaladores())));
    return QString();
}

TResultadoHttp TInstalador::BaixaVerificado(const QString &endereco, const QString &arquivo) {
    const QString e = endereco.trimmed();
    TResultadoHttp r;
    if (m_cancelado) {
        r.mensagem = u"Transferência cancelada."_s;
        return r;
    }
    if (e.isEmpty()) {
        m_semEndereco = true;
        r.mensagem = u"Endereço de download em branco no catálogo de versões."_s;
        return r;
    }
    r = baixa(e, arquivo);
    if (!r.ok && !m_cancelado) {
        // The address as the administrator typed it, without a password that may sit inside.
        const QUrl url(e);
        anota((url.isValid() ? url.toDisplayString(QUrl::RemoveUserInfo) : e) + u": "_s + r.mensagem);
    }
    return r;
}

TResultadoHttp TInstalador::baixa(const QString &endereco, const QString &arquivo) {
    TResultadoHttp r;
    QString erro;
    const QString pasta = pastaDoInstalador(arquivo, erro);
    if (pasta.isEmpty()) {
        r.mensagem = erro;
        return r;
    }
    // Beside its destination, so that the final rename stays inside the folder; removed unless the
    // signature verifies.
    QTemporaryFile temporario(pasta + u"/."_s + QFileInfo(arquivo).fileName() + u".XXXXXX.baixando"_s);
    errno = 0;
    if (!temporario.open()) {
        r.mensagem = u"Não foi possível criar o arquivo temporário em "_s + pasta + u": "_s +
                     (errno ? MotivoSistema(errno) : temporario.errorString()) + u"."_s;
        return r;
    }
    // The update page may carry a certificate of the company's own authority, as the attachments'
    // page does.
    m_http.setAutoridades(DM->Config().AutoridadesCertificado);
    // A body past the administrator's limit is not an installer worth filling the disk for.
    const qint64 limite = DM->Config().TamanhoMaximoInstalador * 1048576;
    m_relata = true;
    r = m_http.Baixa(QUrl(endereco), temporario, limite);
    m_relata = false;
    if (!r.ok)
        return r;

    QByteArray assinatura;
    const TResultadoHttp rs =
        m_http.BaixaDados(QUrl(endereco + u".sig"_s), assinatura, TamanhoMaximoAssinatura);
    const bool valida =
        rs.ok && TVerificadorAssinatura::Verifica(temporario.fileName(), assinatura,
                                                  DM->Config().ChavePublicaAtualizacoes, erro);
    if (!valida) {
        r.ok = false;
        r.erroHttp = false;
        r.mensagem = rs.ok ? erro : u"Assinatura do instalador não encontrada: "_s + rs.mensagem;
        return r;
    }
    // Only a verified file may be run.
    temporario.setPermissions(SoDono);
    temporario.close();
    if (std::rename(QFile::encodeName(temporario.fileName()).constData(),
                    QFile::encodeName(arquivo).constData()) != 0) {
        r.ok = false;
        r.mensagem =
            u"Não foi possível gravar o instalador "_s + arquivo + u": "_s + MotivoSistema(errno) + u"."_s;
        return r;
    }
    temporario.setAutoRemove(false);
    return r;
}

QStringList TInstalador::Argumentos(const QString &parametros, const QStringList &depois) {
    return QProcess::splitCommand(parametros.trimmed()) + depois;
}

bool TInstalador::Inicia(const QString &arquivo, const QStringList &argumentos) {
    if (QFileInfo(arquivo).isFile() && Geral->Servicos().so.processos->inicia(arquivo, argumentos))
        return true;
    anota(u"O instalador %1 foi baixado e conferido, mas o sistema não conseguiu iniciá-lo."_s.arg(arquivo));
    return false;
}

QString TInstalador::MensagemFalha() const {
    // The reasons stand apart from the system's two lines: they wrap over several lines each.
    const QStringList lista = Motivos();
    const QString motivos = lista.isEmpty() ? u"\n"_s : u"\n\n- "_s + lista.join(u"\n- "_s) + u"\n\n"_s;
    const QString mensagem = u"Não foi possível baixar o arquivo de instalação."_s + motivos +
                             u"Baixe da internet e faça a instalação manualmente."_s;
    // Without a support page an empty "Endereço:" would only puzzle the user.
    const QString suporte = Geral->PaginaDeSuporte.trimmed();
    return suporte.isEmpty() ? mensagem : mensagem + u"\n\nEndereço: "_s + suporte;
}

void TInstalador::MostraProgresso(QProgressBar &barra, qint64 recebidos, qint64 total) {
    if (total <= 0) {
        barra.setRange(0, 0);
        return;
    }
    const int escala = total > std::numeric_limits<int>::max() ? 1024 : 1;
    barra.setRange(0, int(total / escala));
    barra.setValue(int(std::min(recebidos, total) / escala));
}

QString TInstalador::TextoProgresso(qint64 recebidos, qint64 total) {
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const auto tamanho = [&br](qint64 bytes) {
        return br.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    };
    if (recebidos <= 0 && total <= 0)
        return u"Baixando o instalador: aguardando o servidor…"_s;
    if (total <= 0)
        return u"Baixando o instalador: %1 recebidos"_s.arg(tamanho(recebidos));
    return u"Baixando o instalador: %1 de %2 (%3%)"_s.arg(tamanho(recebidos), tamanho(total))
        .arg(std::min(recebidos, total) * 100 / total);
}

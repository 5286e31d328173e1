#pragma once
// varzelonte-pg <servidor> --atualiza as the administrator runs it: from a settings file of his own
// whose UsuarioBanco names the account. Needs VZ_PASTA_BINARIOS (the build folder).

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace AtualizaPG {

using namespace Qt::StringLiterals;

struct TSaida {
    int codigo = -1;
    QString texto; // both channels
};

inline TSaida comConta(const QString &servidor, const QString &conta) {
    QTemporaryDir dir;
    QFile ini(dir.filePath(u"administrador.ini"_s));
    if (!ini.open(QIODevice::WriteOnly))
        return {-1, u"não foi possível escrever "_s + ini.fileName()};
    ini.write("[Varzelonte]\nUsuarioBanco=" + conta.toUtf8() + "\n");
    ini.close();
    QProcess p;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(u"VARZELONTE_CONFIG"_s, ini.fileName());
    p.setProcessEnvironment(amb);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QString::fromUtf8(VZ_PASTA_BINARIOS) + u"/varzelonte-pg"_s, {servidor, u"--atualiza"_s});
    if (!p.waitForFinished(120000))
        return {-1, u"varzelonte-pg não terminou: "_s + QString::fromUtf8(p.readAll())};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

} // namespace AtualizaPG

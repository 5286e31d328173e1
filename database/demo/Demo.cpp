#include "Demo.h"

#include "Erros.h"
#include "Formatacao.h"
#include "ServidorLocal.h"

#include <QFile>

static void inicializaRecursosDemo() { Q_INIT_RESOURCE(demo); }

namespace {
QString le(const QString &nome) {
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Recurso ausente: %1").arg(nome));
    return QString::fromUtf8(f.readAll());
}

} // namespace

namespace Demo {
void carrega(const QString &pasta, const QString &senhaDemo) {
    inicializaRecursosDemo();
    for (const QString &b : TServidorLocal::Bancos()) {
        QString sql = le(QStringLiteral(":/vz/demo/%1.sql").arg(b));
        sql.replace(QStringLiteral("{{HASH_SENHA_DEMO}}"), Formatacao::hashSenha(senhaDemo));
        TServidorLocal::executaScript(pasta, b, sql);
    }
}
} // namespace Demo

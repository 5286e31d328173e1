// Runs the stand-in upload page by hand: varzelonte-pagina-anexos <folder> [port]. It makes a
// certificate in the folder and writes there the settings file that points the program at it.

#include "CertificadoTeste.h"
#include "PaginaAnexos.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream saida(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        saida << "Uso: varzelonte-pagina-anexos <pasta> [porta]\n";
        return 2;
    }
    const QString pasta = QDir(args[1]).absolutePath();
    QDir().mkpath(pasta);
    TCertificadoTeste cert;
    QString erro;
    if (!cert.gera(pasta, &erro)) {
        saida << "Falha ao gerar o certificado: " << erro << "\n";
        return 1;
    }
    TPaginaAnexos pagina(QDir(pasta).filePath(u"arquivos"_s), u"/adm/Upload.aspx"_s);
    if (!pagina.inicia(cert.certificado, cert.chave, quint16(args.value(2, u"8443"_s).toUInt()))) {
        saida << "Não foi possível escutar na porta.\n";
        return 1;
    }
    const QString base = u"https://127.0.0.1:%1"_s.arg(pagina.porta());
    const QString configuracao = u"[Varzelonte]\nPaginaUpload=%1/adm/Upload.aspx\n"
                                 "EnderecoAnexos=%1/ArquivosAnexados/Varzelonte/Contrato/\n"
                                 "AutoridadesCertificado=%2\n"_s.arg(base, cert.certificado);
    const QString ini = QDir(pasta).filePath(u"varzelonte.ini"_s);
    QSaveFile arquivo(ini);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(configuracao.toUtf8()) < 0 ||
        !arquivo.commit()) {
        saida << "Não foi possível gravar " << ini << "\n";
        return 1;
    }
    saida << "Página de anexos em " << base << "\nConfiguração gravada em " << ini << ":\n" << configuracao;
    saida.flush();
    return app.exec();
}

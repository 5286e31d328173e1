// Runs the stand-in upload page by hand: varzelonte-pagina-anexos <folder> [port]. It makes a
// certificate in the folder and prints the settings that point the program at it.

#include "CertificadoTeste.h"
#include "PaginaAnexos.h"

#include <QCoreApplication>
#include <QDir>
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
    saida << "Página de anexos em " << base << "\nNo arquivo de configuração, seção [Varzelonte]:\n"
          << "PaginaUpload=" << base << "/adm/Upload.aspx\n"
          << "EnderecoAnexos=" << base << "/ArquivosAnexados/Varzelonte/Contrato/\n"
          << "AutoridadesCertificado=" << cert.certificado << "\n";
    saida.flush();
    return app.exec();
}

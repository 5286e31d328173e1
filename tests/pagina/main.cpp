// Runs the stand-in upload page by hand: varzelonte-pagina-anexos <folder> [port] (8443 unless
// given; 0 takes any free one). It makes a certificate in the folder and writes there the settings
// file that points the program at it.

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
    constexpr quint16 PortaPadrao = 8443;
    quint16 porta = PortaPadrao;
    if (args.size() > 2) {
        bool ok = false;
        const uint p = args[2].toUInt(&ok);
        if (!ok || p > 65535) {
            saida << "Porta inválida: " << args[2] << ".\nUso: varzelonte-pagina-anexos <pasta> [porta]\n";
            return 2;
        }
        porta = quint16(p);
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
    if (!pagina.inicia(cert.certificado, cert.chave, porta)) {
        saida << "Não foi possível escutar na porta " << porta
              << " de 127.0.0.1: outro programa já a usa? Escolha outra porta no segundo argumento: "
                 "varzelonte-pagina-anexos "
              << args[1] << " <porta> (0 escolhe uma porta livre).\n";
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

// Runs the stand-in upload page by hand: varzelonte-pagina-anexos <folder> [port] (8443 unless
// given; 0 takes any free one). Once it holds the port it makes a certificate in the folder unless
// a valid one is there, puts there the files of the demo's attachments and writes the settings file
// that points the program at it.

#include "CertificadoTeste.h"
#include "PaginaAnexos.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// A one-page PDF with a few lines of text, so the demo's scanned contract opens in any reader.
QByteArray pdfDemo() {
    QByteArray conteudo = "BT /F1 20 Tf 72 770 Td (Contrato assinado) Tj ET\n";
    const QStringList linhas{u"Documento de demonstração do Varzelonte."_s,
                             u"Posto pela página de anexos de teste (varzelonte-pagina-anexos)."_s};
    int y = 730;
    for (const QString &l : linhas) {
        conteudo += "BT /F1 12 Tf 72 " + QByteArray::number(y) + " Td (" + l.toLatin1() + ") Tj ET\n";
        y -= 20;
    }
    const QList<QByteArray> objetos{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(conteudo.size()) + " >>\nstream\n" + conteudo + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    for (int i = 0; i < objetos.size(); ++i) {
        posicoes << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objetos.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype p : posicoes)
        pdf += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A small picture standing in for the demo's photo.
QByteArray jpegDemo() {
    QImage imagem(640, 480, QImage::Format_RGB32);
    QPainter p(&imagem);
    QLinearGradient ceu(0, 0, 0, 300);
    ceu.setColorAt(0, QColor(110, 170, 230));
    ceu.setColorAt(1, QColor(210, 230, 250));
    p.fillRect(0, 0, 640, 300, ceu);
    p.fillRect(0, 300, 640, 180, QColor(90, 150, 70));
    p.setBrush(QColor(200, 160, 110));
    p.setPen(Qt::NoPen);
    p.drawRect(220, 200, 200, 130);
    p.end();
    QByteArray jpeg;
    QBuffer saida(&jpeg);
    saida.open(QIODevice::WriteOnly);
    imagem.save(&saida, "JPG", 85);
    return jpeg;
}

bool gravaSeFaltar(const QString &arquivo, const QByteArray &conteudo) {
    if (QFileInfo::exists(arquivo))
        return true;
    QSaveFile f(arquivo);
    return !conteudo.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size() &&
           f.commit();
}

} // namespace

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
    // The port first: a second page started on the folder of a running one must leave its
    // certificate and settings alone.
    TPaginaAnexos pagina(QDir(pasta).filePath(u"arquivos"_s), u"/adm/Upload.aspx"_s);
    if (!pagina.escuta(porta)) {
        saida << "Não foi possível escutar na porta " << porta
              << " de 127.0.0.1: outro programa já a usa? Escolha outra porta no segundo argumento: "
                 "varzelonte-pagina-anexos "
              << args[1] << " <porta> (0 escolhe uma porta livre).\n";
        return 1;
    }
    QDir().mkpath(pasta);
    TCertificadoTeste cert;
    QString erro;
    if (!cert.mantemOuGera(pasta, &erro)) {
        saida << "Falha ao gerar o certificado: " << erro << "\n";
        return 1;
    }
    if (!pagina.usaCertificado(cert.certificado, cert.chave)) {
        saida << "Não foi possível ler o certificado " << cert.certificado << " e sua chave " << cert.chave
              << ".\n";
        return 1;
    }
    // The demo's attachment rows name these files (database/demo/dbVarzelonte/70_anexos.sql).
    const QDir anexos(QDir(pasta).filePath(u"arquivos/ArquivosAnexados/Varzelonte/Contrato"_s));
    if (!QDir().mkpath(anexos.path()) ||
        !gravaSeFaltar(anexos.filePath(u"250310143015123-ContratoAssinado.pdf"_s), pdfDemo()) ||
        !gravaSeFaltar(anexos.filePath(u"foto 1.jpg"_s), jpegDemo())) {
        saida << "Não foi possível gravar os anexos de demonstração em " << anexos.path() << "\n";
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

// The administrator's command that prepares a PostgreSQL database for the program:
//   varzelonte-pg postgresql://servidor[:porta]/banco [--demo]
// The account comes from the installation settings (UsuarioBanco/SenhaBanco) or ~/.pgpass, and the
// server is verified with their AutoridadePostgreSQL as every workstation verifies it. With
// --demo the demo rows go in too; their password comes from VARZELONTE_DEMO_PASSWORD or is
// generated and printed once.

#include "Configuracao.h"
#include "CriaPG.h"
#include "Erros.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    const bool demo = args.removeAll(u"--demo"_s) > 0;
    if (args.size() != 1 || args.first().startsWith(u"-"_s)) {
        err << "uso: varzelonte-pg postgresql://servidor[:porta]/banco [--demo]\n";
        return 2;
    }
    TConfiguracao cfg;
    try {
        cfg = TConfiguracao::carrega();
    } catch (const Exception &e) {
        err << e.Message() << "\n";
        return 1;
    }
    QString senha = QString::fromLocal8Bit(qgetenv("VARZELONTE_DEMO_PASSWORD"));
    const bool gerada = demo && senha.isEmpty();
    if (gerada) {
        const QString alfabeto = u"abcdefghjkmnpqrstuvwxyz23456789"_s;
        for (int i = 0; i < 10; ++i)
            senha += alfabeto.at(QRandomGenerator::system()->bounded(alfabeto.size()));
    }
    try {
        CriaPG::cria(args.first(), cfg.padroesPG(), cfg.UsuarioBanco, cfg.SenhaBanco, demo, senha);
    } catch (const Exception &e) {
        err << "Não foi possível criar os bancos: " << e.Message() << "\n";
        return 1;
    }
    out << "Bancos criados em " << args.first() << "\n";
    if (demo) {
        out << "Usuário: demo";
        if (gerada)
            out << "   Senha: " << senha << "   (anote: ela não será mostrada de novo)";
        else
            out << "   Senha: a de VARZELONTE_DEMO_PASSWORD";
        out << "\n";
    }
    return 0;
}

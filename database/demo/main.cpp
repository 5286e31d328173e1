// Creates the demo databases in the default server folder when it holds none of its files, and prints the
// demo password once. The password comes from VARZELONTE_DEMO_PASSWORD or is generated here.
// Settings that name a PostgreSQL server leave it alone: its databases are created by varzelonte-pg.

#include "AlvoPG.h"
#include "Configuracao.h"
#include "Demo.h"
#include "Erros.h"
#include "ServidorLocal.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    TConfiguracao cfg;
    try {
        cfg = TConfiguracao::carrega();
    } catch (const Exception &e) {
        err << e.Message() << "\n";
        return 1;
    }
    const QString pasta = cfg.ServidorPadrao;
    // The program would go to that server, so nothing is made here; scripts/run goes on to start it.
    if (TAlvoPG::de(pasta, cfg.padroesPG())) {
        out << "As configurações de instalação"
            << (cfg.arquivo.isEmpty() ? QString() : u" ("_s + cfg.arquivo + u")"_s)
            << " apontam o servidor PostgreSQL " << pasta << ".\n"
            << "Os bancos de um servidor PostgreSQL são criados pelo administrador com varzelonte-pg "
               "(veja o README); nada foi criado.\n";
        return 0;
    }
    QString senha = QString::fromLocal8Bit(qgetenv("VARZELONTE_DEMO_PASSWORD"));
    const bool gerada = senha.isEmpty();
    if (gerada) {
        const QString alfabeto = u"abcdefghjkmnpqrstuvwxyz23456789"_s;
        for (int i = 0; i < 10; ++i)
            senha += alfabeto.at(QRandomGenerator::system()->bounded(alfabeto.size()));
    }
    try {
        if (Demo::instala(pasta, senha) == Demo::TResultado::Existente) {
            out << "Bancos de demonstração em " << pasta << "\n";
            return 0;
        }
    } catch (const Exception &e) {
        err << "Não foi possível criar os bancos de demonstração: " << e.Message() << "\n";
        return 1;
    }
    out << "Bancos de demonstração criados em " << pasta << "\n";
    out << "Usuário: demo";
    if (gerada)
        out << "   Senha: " << senha << "   (anote: ela não será mostrada de novo)";
    else
        out << "   Senha: a de VARZELONTE_DEMO_PASSWORD";
    out << "\n";
    return 0;
}

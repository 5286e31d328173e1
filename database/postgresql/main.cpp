// The administrator's command that prepares a PostgreSQL database for the program:
//   varzelonte-pg postgresql://servidor[:porta]/banco [--demo]
//   varzelonte-pg postgresql://servidor[:porta]/banco --atualiza
// The account comes from the installation settings (UsuarioBanco/SenhaBanco) or ~/.pgpass, and the
// server is verified with their AutoridadePostgreSQL as every workstation verifies it. With
// --demo the demo rows go in too; their password comes from VARZELONTE_DEMO_PASSWORD or is
// generated and printed once. With --atualiza an existing database is brought to this program's
// schema version instead, step by step in one transaction, with what is done on the console.

#include "Configuracao.h"
#include "CriaPG.h"
#include "Erros.h"
#include "Esquema.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Lines on the console while the upgrade runs.
class TProgressoConsole : public Esquema::IProgresso {
public:
    explicit TProgressoConsole(QTextStream &out) : m_out(out) {}
    void informa(const QString &texto) override { m_out << texto << Qt::endl; }
    void etapa(const QString &texto) override { m_out << "  " << texto << Qt::endl; }
    void aguarda(const QString &texto) override {
        if (!texto.isEmpty())
            m_out << "  " << texto << Qt::endl;
    }
    void resolvido(const QStringList &textos) override { resolvidos = textos; }
    void avanca(int feito, int total) override {
        const int pct = total > 0 ? feito * 100 / total : 100;
        if (pct / 10 != m_ultimo / 10 || pct == 100) {
            m_out << "  " << pct << "%" << Qt::endl;
            m_ultimo = pct;
        }
    }

    // What the committed upgrade resolved in the data, told after its outcome.
    QStringList resolvidos;

private:
    QTextStream &m_out;
    int m_ultimo = -1;
};

int atualizaBancos(const QString &servidor, const TConfiguracao &cfg, QTextStream &out, QTextStream &err) {
    if (!TAlvoPG::de(servidor, cfg.padroesPG())) {
        err << "'" << servidor << "' não é um servidor PostgreSQL (postgresql://servidor[:porta]/banco).\n";
        return 2;
    }
    try {
        const QMap<QString, int> v =
            Esquema::versoes(servidor, cfg.padroesPG(), cfg.UsuarioBanco, cfg.SenhaBanco);
        if (v.size() != 3) {
            err << "O banco " << servidor << " não tem os bancos do programa: crie-os com varzelonte-pg "
                << servidor << "\n";
            return 1;
        }
        TProgressoConsole progresso(out);
        if (Esquema::atualiza(servidor, cfg.padroesPG(), cfg.UsuarioBanco, cfg.SenhaBanco, &progresso)) {
            out << "Bancos atualizados para a versão " << Esquema::versaoDoPrograma() << " do esquema.\n";
            if (!progresso.resolvidos.isEmpty())
                out << "A atualização acertou o que a versão anterior do programa deixou:\n";
            for (const QString &t : std::as_const(progresso.resolvidos))
                out << "  - " << t << "\n";
        } else {
            out << "Os bancos já estão na versão " << Esquema::versaoDoPrograma()
                << " do esquema: nada a fazer.\n";
        }
    } catch (const Exception &e) {
        err << "Não foi possível atualizar os bancos: " << e.Message() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    const bool demo = args.removeAll(u"--demo"_s) > 0;
    const bool atualiza = args.removeAll(u"--atualiza"_s) > 0;
    if (args.size() != 1 || args.first().startsWith(u"-"_s) || (demo && atualiza)) {
        err << "uso: varzelonte-pg postgresql://servidor[:porta]/banco [--demo]\n"
               "     varzelonte-pg postgresql://servidor[:porta]/banco --atualiza\n";
        return 2;
    }
    TConfiguracao cfg;
    try {
        cfg = TConfiguracao::carrega();
    } catch (const Exception &e) {
        err << e.Message() << "\n";
        return 1;
    }
    if (atualiza)
        return atualizaBancos(args.first(), cfg, out, err);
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

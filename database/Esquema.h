#pragma once
// The version of each database's schema and its upgrade, on both servers. Version 1 is the shape
// the program first created; step N (database/upgrade/<db>/NNNN_name.sql, and the same under
// database/postgresql/upgrade/) brings a database from N-1 to N. The program's version is the
// highest step number: a new database is created at it, an older one is brought to it step by
// step in one transaction when the program starts, and a newer one is refused.
// The embedded server keeps the version in each file's PRAGMA user_version; PostgreSQL in the
// comment of each schema. A database that records none (the program made it before versions were
// recorded, or a copy lost it: pg_restore --no-comments, sqlite3 .dump) is placed by its shape:
// the last step that leaves objects (database/upgrade/Formas.cpp) whose objects, and those of every
// step before it, are all there. The steps after it that change data only run again, so each of
// them must find by itself the rows it still has to change. A database no step changes reads as the
// others. A database with none of version 1's tables is refused as none of the program's; when a
// step fails on a shape that is no version's, the administrator is told what it lacks.

#include "AlvoPG.h"
#include "Erros.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace Esquema {

struct TPasso {
    int numero = 0;
    QString nome; // the file's name, "0002_chaves_login_trigramas.sql"
    QString sql;
};

// The steps of one database on one server, in number order.
QList<TPasso> passos(bool postgresql, const QString &banco);
// The version this program creates and reads.
int versaoDoPrograma();

// One object a step leaves in a database, by the names both servers give it (compared without
// regard to case).
struct TMarca {
    enum class Tipo {
        Tabela,        // `tabela` exists
        Coluna,        // `tabela` has the column `nome`
        Indice,        // the index `nome` of `tabela` exists; with `primeiroTermo`, it starts with it
        Gatilho,       // the trigger `nome` of `tabela` exists; with `contem`, its definition holds it
        ChaveSemReuso, // the key of `tabela` is never given again (AUTOINCREMENT, an identity)
    };
    Tipo tipo = Tipo::Tabela;
    QString tabela;
    QString nome;
    QString primeiroTermo;
    QString contem;
    // The server whose shape holds it: a mark of one server only is no mark on the other (a step
    // that changes only data there).
    enum class Servidor { Ambos, Embutido, PostgreSQL };
    Servidor servidor = Servidor::Ambos;
};

// What step `numero` of `banco` declares (database/upgrade/Formas.cpp); 1: the tables of version 1.
struct TDeclaracao {
    // Objects the step leaves that no later step removes or changes; none for a step that changes
    // data only.
    QList<TMarca> marcas;
    // The tables the step's C++ (its hook) goes through row by row: its share of the progress.
    QStringList percorre;
};
const TDeclaracao &declaracao(int numero, const QString &banco);

// What a step's C++ sees of the database being upgraded (that database's names unqualified).
class IBanco {
public:
    virtual ~IBanco() = default;
    virtual bool postgresql() const = 0;
    // Several statements, or one with its values bound as $1, $2...
    virtual void executa(const QString &sql, const QStringList &valores = {}) = 0;
    // Every row, each column as text (Null as an empty text).
    virtual QList<QStringList> linhas(const QString &sql) = 0;

    // What a step resolved in the rows it found, for the administrator, in Portuguese and naming
    // each invoice, payment and reversal: told once the upgrade is committed (IProgresso::resolvido).
    void relata(const QString &texto) { m_relatos << texto; }
    const QStringList &relatos() const { return m_relatos; }

private:
    QStringList m_relatos;
};

// The C++ part of a step, for what SQL alone cannot do: `antes` runs just before the step's file
// and returns the rows the step's new keys would refuse, each described for the administrator
// (the upgrade then stops and nothing changes); `depois` runs right after the file.
struct TGancho {
    std::function<QStringList(IBanco &)> antes;
    std::function<void(IBanco &)> depois;
};
// The hook of step `numero` of `banco`, or null.
const TGancho *gancho(int numero, const QString &banco);

// PostgreSQL (database/upgrade/Direitos.cpp): what a step creates belongs to its schema's owner,
// whoever runs the upgrade, and gets, role by role (PUBLIC too), the rights that role holds on every
// one of the program's own objects of its kind in that schema (the tables and functions the creation
// files create, the tables' sequences), whatever else the schema holds; a column a step adds gets,
// role by role, what that role holds on every other column of its table.
// Before the steps: refuses, before anything changes, an account that could not give the owner what
// the steps create (nor take back what an earlier upgrade's steps left to another account), and
// notes what the schemas hold.
void notaObjetosPG(IBanco &pg);
// After the steps, in their transaction: what they created (against notaObjetosPG) goes to the owner
// with its rights; what earlier upgrades' steps left to another account goes to the owner.
void acertaObjetosNovosPG(IBanco &pg);
// The same for every object and column the steps create, as they exist: step 9 mends databases an
// earlier release upgraded.
void igualaDireitosDosPassosPG(IBanco &pg);

// What the administrator is told while an upgrade runs.
class IProgresso {
public:
    virtual ~IProgresso() = default;
    virtual void informa(const QString &texto) = 0;
    // The step now running ("dbVarzelonte: etapa 2 de 9 (chaves_login_trigramas)").
    virtual void etapa(const QString &texto) { Q_UNUSED(texto) }
    // Part `feito` of `total` of the upgrade's work is done.
    virtual void avanca(int feito, int total) = 0;
    // The work goes on (a statement runs, an answer or a file is awaited): called every few tens
    // of milliseconds meanwhile, so that a window keeps painting.
    virtual void continua() {}
    // Another program holds a file the upgrade needs: `texto` says which and that the program waits
    // for it, at once; empty when the wait is over.
    virtual void aguarda(const QString &texto) { Q_UNUSED(texto) }
    // What the steps resolved in the data (IBanco::relata), once the upgrade is committed; never
    // while its transaction is open.
    virtual void resolvido(const QStringList &textos) { Q_UNUSED(textos) }
    // How long such a file is awaited before the upgrade gives up.
    virtual int esperaMaximaMs() const { return EsperaPadraoMs; }
    static constexpr int EsperaPadraoMs = 15000;
};

// The advisory lock the upgrading workstation holds on PostgreSQL for its transaction.
constexpr qint64 ChaveTravaPG = 0x767A'6573'7175'656DLL; // "vzesquem"

// What the administrator is told once every step ran, just before the commit.
inline const QString GravandoAtualizacao = u"Gravando a atualização…"_s;

// The versions the databases of a server record (or their shapes tell), by database; empty when the
// server holds no database of this program (the connection then says why).
QMap<QString, int> versoes(const QString &servidor, const TPadroesPG &padroes, const QString &usuario,
                           const QString &senha, IProgresso *progresso = nullptr);

// Brings the databases of `servidor` (an embedded server's folder or "postgresql://…") to
// versaoDoPrograma(). Returns false when there was nothing to do (or no database to upgrade);
// true when an upgrade was committed. Any failure throws an EOleException for the user, in
// Portuguese: a database newer than the program, rows a new key refuses, another workstation
// upgrading, or the cause of a failure (a full disk, a folder that may not be written, a file in
// use by another program, the server that closed the connection, an account that may not change
// the schema) and the version each database is at afterwards.
bool atualiza(const QString &servidor, const TPadroesPG &padroes, const QString &usuario,
              const QString &senha, IProgresso *progresso);

// The embedded server's side alone (criaBancos and the tools call it with a folder).
void gravaVersaoEmbutido(const QString &arquivo, int versao);
// The statements that record `versao` on PostgreSQL's three schemas.
QString sqlVersaoPG(int versao);

// The statements of a step's text for one server, each whole (a trigger's body, a quoted function
// body stay in their statement); comments and blanks between them dropped.
QStringList comandos(const QString &sql, bool postgresql);

} // namespace Esquema

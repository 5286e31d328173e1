#pragma once
// The version of each database's schema and its upgrade, on both servers. Version 1 is the shape
// the program first created; step N (database/upgrade/<db>/NNNN_name.sql, and the same under
// database/postgresql/upgrade/) brings a database from N-1 to N. The program's version is the
// highest step number: a new database is created at it, an older one is brought to it step by
// step in one transaction when the program starts, and a newer one is refused.
// The embedded server keeps the version in each file's PRAGMA user_version; PostgreSQL in the
// comment of each schema. None recorded is version 1, or 2 when dbVarzelonte already has the login
// key (the program made both shapes before versions were recorded).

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

// What a step's C++ sees of the database being upgraded (that database's names unqualified).
class IBanco {
public:
    virtual ~IBanco() = default;
    virtual bool postgresql() const = 0;
    // Several statements, or one with its values bound as $1, $2...
    virtual void executa(const QString &sql, const QStringList &valores = {}) = 0;
    // Every row, each column as text (Null as an empty text).
    virtual QList<QStringList> linhas(const QString &sql) = 0;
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

// What the administrator is told while an upgrade runs.
class IProgresso {
public:
    virtual ~IProgresso() = default;
    virtual void informa(const QString &texto) = 0;
    // Part `feito` of `total` of the upgrade is done.
    virtual void avanca(int feito, int total) = 0;
};

// The advisory lock the upgrading workstation holds on PostgreSQL for its transaction.
constexpr qint64 ChaveTravaPG = 0x767A'6573'7175'656DLL; // "vzesquem"

// What the administrator is told once every step ran, just before the commit.
inline const QString GravandoAtualizacao = u"Gravando a atualização…"_s;

// The versions the databases of a server record, by database; empty when the server holds no
// database of this program (the connection then says why).
QMap<QString, int> versoes(const QString &servidor, const TPadroesPG &padroes, const QString &usuario,
                           const QString &senha);

// Brings the databases of `servidor` (an embedded server's folder or "postgresql://…") to
// versaoDoPrograma(). Returns false when there was nothing to do (or no database to upgrade);
// true when an upgrade was committed. Throws Exception with a message in Portuguese (marked for the
// user) when a database is newer than the program, when rows refuse a new key, when another
// workstation is upgrading, or when a step fails: nothing has changed then.
bool atualiza(const QString &servidor, const TPadroesPG &padroes, const QString &usuario,
              const QString &senha, IProgresso *progresso);

// The embedded server's side alone (criaBancos and the tools call it with a folder).
void gravaVersaoEmbutido(const QString &arquivo, int versao);
// The statements that record `versao` on PostgreSQL's three schemas.
QString sqlVersaoPG(int versao);

} // namespace Esquema

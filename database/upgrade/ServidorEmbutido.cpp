/*
 * Carries out an upgrade on a folder of SQLite files through one connection, so that the files
 * change together or not at all. The calls build on each other: abre makes m_banco, reserva turns
 * foreign keys off and takes the write lock, executaEtapa runs a step, conclui checks the
 * references and writes the version, and confirma or desfaz ends the transaction. reserva and
 * conclui note in `onde` what is being done, for the message of a failure. causa turns an SQLite
 * error into advice, and estadoAposFalha opens the files again to tell their versions.
 */
#include "ServidorEmbutido.h"

#include "Mensagens.h"
#include "ServidorLocal.h"

#include <QFileInfo>

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

QString contaDoProcesso() {
    // getpwuid gives null for a user without a passwd entry; the number then stands in for the
    // name.
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

QString permissoes(const QString &caminho) {
    const QFileInfo fi(caminho);
    const auto p = fi.permissions();
    QString t;
    // The bits go in the order of ls: mode 0750 gives "rwxr-x---". The first entry spells out
    // std::pair because the type of the list is deduced from it.
    for (const auto &[bit, letra] : {std::pair{QFileDevice::ReadOwner, u'r'},
                                     {QFileDevice::WriteOwner, u'w'},
                                     {QFileDevice::ExeOwner, u'x'},
                                     {QFileDevice::ReadGroup, u'r'},
                                     {QFileDevice::WriteGroup, u'w'},
                                     {QFileDevice::ExeGroup, u'x'},
                                     {QFileDevice::ReadOther, u'r'},
                                     {QFileDevice::WriteOther, u'w'},
                                     {QFileDevice::ExeOther, u'x'}})
        t += (p & bit) ? QChar(letra) : u'-';
    return u"%1, dono %2, grupo %3"_s.arg(t, fi.owner(), fi.group());
}

// The cause of an SQLite failure in the administrator's words.
QString causaEmbutido(const EFalhaSqlite &e, const QString &pasta, int esperaMs) {
    // The low byte of an extended code is the primary one: SQLITE_IOERR_WRITE, 778, becomes 10,
    // which is SQLITE_IOERR.
    switch (e.codigo() & 0xff) {
    case SQLITE_FULL:
        return u"o disco da pasta do servidor (%1) está cheio. Libere espaço nele: a atualização precisa, "
               "além dos bancos, de espaço livre do tamanho de dbVarzelonte.db"_s.arg(pasta);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"%1 e não o liberou em %2 segundos. Feche esse programa (ou o Varzelonte aberto em outra "
               "sessão) e tente de novo"_s.arg(descreveUso(pasta))
                   .arg(esperaMs / 1000);
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH: {
        const QString conta = contaDoProcesso();
        // The folder is tested before the files because the rollback journal is created in it.
        // Adding an entry to a directory takes both write and search permission, hence W_OK |
        // X_OK.
        if (::access(QFile::encodeName(pasta).constData(), W_OK | X_OK) != 0)
            return u"a pasta do servidor %1 não permite gravação à conta %2 (%3), e o programa cria nela, "
                   "ao lado de cada banco, o diário da transação. Dê a essa conta permissão de gravação na "
                   "pasta e nos seus arquivos (veja \"Sharing the server folder\" no README)"_s.arg(
                       pasta, conta, permissoes(pasta));
        for (const QString &b : TServidorLocal::Bancos())
            if (::access(QFile::encodeName(arquivoDe(pasta, b)).constData(), W_OK) != 0)
                return u"o arquivo %1 não permite gravação à conta %2 (%3). Dê a essa conta permissão de "
                       "gravação nos arquivos da pasta do servidor"_s.arg(arquivoDe(pasta, b), conta,
                                                                          permissoes(arquivoDe(pasta, b)));
        return u"os arquivos do servidor em %1 não aceitam gravação (%2): o disco pode estar montado "
               "somente para leitura"_s.arg(pasta, e.Message());
    }
    case SQLITE_IOERR:
        return u"houve um erro de leitura ou gravação no disco da pasta do servidor %1 (%2). Verifique o "
               "disco"_s.arg(pasta, e.Message());
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return u"um arquivo do banco de dados em %1 está corrompido (%2). Restaure-o da cópia de "
               "segurança"_s.arg(pasta, e.Message());
    default:
        return {};
    }
}

} // namespace

// The databases of a folder that can be opened, or none (the connection then says why not).
bool embutidoUtilizavel(const QString &pasta) {
    if (!TServidorLocal::existe(pasta))
        return false;
    // problemaArquivo answers with a text, empty when it finds no problem; one file with a problem
    // rules out the whole folder.
    for (const QString &a : TServidorLocal::Arquivos())
        if (!TServidorLocal::problemaArquivo(pasta + QLatin1Char('/') + a).isEmpty())
            return false;
    return true;
}

QString TServidorEmbutido::nome(const QString &banco) const {
    return u"o arquivo %1"_s.arg(arquivoDe(m_pasta, banco));
}

bool TServidorEmbutido::abre() {
    // Tested first because m_banco is made only for a usable folder, and the methods that run
    // statements use it without a null check, apart from desfaz.
    if (!embutidoUtilizavel(m_pasta))
        return false;
    m_banco = std::make_unique<TBancoSqlite>(m_pasta, m_progresso);
    return true;
}

void TServidorEmbutido::reserva(QString &onde) {
    // Off for the steps (a step may rebuild a table); checked in conclui before the commit. The
    // pragma cannot change inside a transaction.
    m_banco->executa(u"PRAGMA foreign_keys = OFF"_s);
    // Done before BEGIN, since journal_mode cannot change inside a transaction. With a rollback
    // journal a commit over several attached files is atomic across them; in WAL mode it is atomic
    // only file by file, and a crash could leave the databases at different versions.
    for (const QString &b : TServidorLocal::Bancos())
        m_banco->executa(
            u"PRAGMA %1.journal_mode = DELETE; PRAGMA %1.synchronous = FULL; PRAGMA %1.cache_size = %2"_s
                .arg(TBancoSqlite::esquema(b))
                .arg(TServidorLocal::TamanhoCache));
    onde = u"ao reservar os bancos"_s;
    m_banco->executa(u"BEGIN IMMEDIATE"_s);
}

void TServidorEmbutido::executaEtapa(const TPlano &plano, TContador &contador) {
    // One index reads both lists, so pesos must be at least as long as comandos. A weight counts
    // once its command has run.
    for (int c = 0; c < plano.comandos.size(); ++c) {
        m_banco->executaTodos(plano.comandos.at(c));
        contador.soma(plano.pesos.at(c));
    }
}

void TServidorEmbutido::conclui(int versao, QString &onde) {
    onde = u"ao conferir as referências"_s;
    for (const QString &b : TServidorLocal::Bancos()) {
        // The check works with enforcement off. Its columns are the table, the rowid, the
        // referenced table and the number of the key; the message uses the first three.
        const QList<QStringList> orfas =
            m_banco->linhas(u"PRAGMA %1.foreign_key_check"_s.arg(TBancoSqlite::esquema(b)));
        if (!orfas.isEmpty()) {
            QStringList l;
            for (const QStringList &o : orfas)
                l << u"%1 (linha %2) → %3"_s.arg(o.value(0), o.value(1), o.value(2));
            throw paraOUsuario(u"A atualização do banco de dados %1 deixaria referências sem o registro "
                               "referido: %2. Nada foi alterado."_s.arg(b, l.join(u"; "_s)));
        }
    }
    // Written once every database has passed the check. user_version belongs to the transaction,
    // so a rollback takes it back along with the steps.
    for (const QString &b : TServidorLocal::Bancos())
        m_banco->executa(u"PRAGMA %1.user_version = %2"_s.arg(TBancoSqlite::esquema(b)).arg(versao));
}

void TServidorEmbutido::desfaz() {
    if (!m_banco)
        return;
    try {
        m_banco->executa(u"ROLLBACK"_s);
    } catch (const Exception &) {
        // None open, or SQLite already rolled back a transaction that failed its commit (a full disk).
    }
}

QString TServidorEmbutido::causa(const EFalhaServidor &e) {
    const int esperaMs = m_progresso ? m_progresso->esperaMaximaMs() : IProgresso::EsperaPadraoMs;
    const auto *sqlite = dynamic_cast<const EFalhaSqlite *>(&e);
    return sqlite ? causaEmbutido(*sqlite, m_pasta, esperaMs) : QString();
}

// The versions after a failure, read afresh; a text that says so when they cannot be read.
QString TServidorEmbutido::estadoAposFalha(bool gravando, const TVersoes &) {
    QString estado;
    try {
        TBancoSqlite s(m_pasta, nullptr);
        estado = u"Os bancos estão assim: %1."_s.arg(listaVersoes(s.versoes()));
    } catch (const Exception &e) {
        estado = u"Não foi possível ler a versão de cada banco depois da falha (%1). A atualização é uma só "
                 "transação para os três arquivos: ou todos foram atualizados, ou nenhum. Tente de novo: a "
                 "versão de cada banco é conferida e a atualização refeita se ela não foi gravada."_s.arg(
                     e.Message());
    }
    // With gravando the commit had been tried, so the text claims no more than what was read;
    // otherwise it first says that the transaction was undone.
    return gravando ? estado : u"Nada foi alterado: a transação foi desfeita. "_s + estado;
}

} // namespace Esquema

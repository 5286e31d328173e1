/*
 * Upgrades the three schemas of a PostgreSQL database inside one transaction on a connection of
 * its own. reserva opens the transaction and takes the advisory lock, preparaEtapas notes the
 * existing objects, usaBanco points the search path at a step's schema before executaEtapa sends
 * it, and conclui settles ownership and writes the version ahead of the commit. After a failure,
 * causa explains the SQLSTATE and estadoAposFalha connects again, because the first connection may
 * be gone.
 */
#include "ServidorPG.h"

#include "Mensagens.h"
#include "ServidorLocal.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

QString caminhoPG(const QString &banco) {
    // The wanted schema comes first because unqualified CREATE statements go to the first one in
    // the path; the others follow so that references to their tables are still found.
    QStringList c{banco};
    for (const QString &b : TServidorLocal::Bancos())
        if (b != banco)
            c << b;
    return c.join(u", "_s);
}

// The role that owns the schemas, for the message that names it.
QString donoDosEsquemas(const TAlvoPG &alvo, const QString &usuario, const QString &senha) {
    // A connection of its own is needed: after an error PostgreSQL refuses further queries in the
    // same transaction. Any failure here gives an empty text, and the message just omits the
    // owner.
    ConexaoPG c = conectaPG(alvo, usuario, senha);
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        return {};
    TBancoPG pg(c.get(), nullptr);
    try {
        return pg
            .linhas(u"SELECT pg_get_userbyid(nspowner) FROM pg_namespace WHERE nspname = 'dbvarzelonte'"_s)
            .value(0)
            .value(0);
    } catch (const Exception &) {
        return {};
    }
}

QString causaPG(const EFalhaPG &e, const TAlvoPG &alvo, PGconn *c, const QString &usuario,
                const QString &senha) {
    if (e.encerrada())
        return u"o servidor PostgreSQL fechou a conexão (%1): ele foi reiniciado ou desligado, ou a rede "
               "caiu"_s.arg(e.Message().simplified());
    if (e.estado() == u"42501"_s) {
        const QString dono = donoDosEsquemas(alvo, usuario, senha);
        // PQuser gives the account the connection really uses, even where libpq filled in a
        // default for an empty name.
        const QString conta = c ? QString::fromUtf8(PQuser(c)) : usuario;
        return u"a conta %1 não pode alterar o esquema (%2). Atualize o banco com a conta dona dos "
               "esquemas%3: num arquivo de configurações só do administrador, ponha essa conta em "
               "UsuarioBanco (e a senha em SenhaBanco, ou em ~/.pgpass) e rode "
               "VARZELONTE_CONFIG=/caminho/desse/arquivo.ini varzelonte-pg %4 --atualiza"_s.arg(
                   conta, e.Message().simplified(), dono.isEmpty() ? QString() : u" (%1)"_s.arg(dono),
                   // One call: a socket folder's "%2F" must not be taken for a place of the text.
                   u"postgresql://%1:%2/%3"_s.arg(
                       alvo.local() ? QString::fromLatin1(QUrl::toPercentEncoding(alvo.host)) : alvo.host,
                       QString::number(alvo.porta), alvo.banco));
    }
    // 55P03 is lock_not_available, raised when lock_timeout runs out; the 15 seconds in the text
    // must match the value set in reserva.
    if (e.estado() == u"55P03"_s)
        return u"outra estação está usando o banco de dados e não o liberou em 15 segundos. Feche o programa "
               "nas outras estações e abra-o de novo"_s;
    if (e.estado() == u"53100"_s)
        return u"o disco do servidor PostgreSQL está cheio (%1). Libere espaço no servidor"_s.arg(
            e.Message().simplified());
    if (e.estado() == u"25006"_s)
        return u"o servidor PostgreSQL só aceita leitura (uma réplica, ou em modo somente leitura)"_s;
    return {};
}

// The versions after a failure, on a new connection; a text that says so when they cannot be read.
QString estadoPG(const TAlvoPG &alvo, const QString &usuario, const QString &senha, bool commitEnviado,
                 const TVersoes &antes) {
    ConexaoPG c = conectaPG(alvo, usuario, senha);
    if (c && PQstatus(c.get()) == CONNECTION_OK) {
        try {
            TBancoPG pg(c.get(), nullptr);
            const TVersoes v = pg.versoes();
            // Compares the numbers alone: if they equal those from before the upgrade, nothing was
            // committed.
            if (v.numeros == antes.numeros)
                return estadoInalterado(v);
            return u"Os bancos estão assim: %1."_s.arg(listaVersoes(v));
        } catch (const Exception &) {
            // Said below.
        }
    }
    // Once COMMIT was sent, a lost connection leaves its outcome unknown, so the text allows for
    // both. Without it the server discards the open transaction, and the versions in `antes` still
    // hold.
    if (commitEnviado)
        return u"Não foi possível ler a versão dos bancos depois da falha, e a conexão caiu enquanto a "
               "atualização era gravada: ela pode ter sido gravada ou não (a transação é uma só para os três "
               "bancos: ou todos mudaram, ou nenhum). Tente de novo quando o servidor responder: a versão "
               "de cada banco é conferida e a atualização refeita se ela não foi gravada."_s;
    return u"Nenhum banco foi alterado: o servidor desfaz a transação interrompida, e os bancos continuam "
           "como antes (%1). Tente de novo quando o servidor responder."_s.arg(listaVersoes(antes));
}

} // namespace

QString TServidorPG::nome(const QString &banco) const {
    return u"o esquema %1 do banco %2 (servidor %3, porta %4)"_s.arg(banco, m_alvo.banco, m_alvo.host,
                                                                     QString::number(m_alvo.porta));
}

bool TServidorPG::abre() {
    m_conexao = conectaPG(m_alvo, m_usuario, m_senha);
    if (!m_conexao || PQstatus(m_conexao.get()) != CONNECTION_OK)
        return false; // the program's own connection reports it
    m_banco = std::make_unique<TBancoPG>(m_conexao.get(), m_progresso);
    return true;
}

void TServidorPG::reserva(QString &) {
    m_banco->executa(u"BEGIN"_s);
    // Another workstation's DDL waits at most this long for the locks of the program's sessions.
    m_banco->executa(u"SET LOCAL lock_timeout = '15s'"_s);
    // The try form answers at once instead of queueing behind the other station. The lock ends
    // with the transaction, by commit or rollback, so there is no unlock to call.
    if (m_banco->linhas(u"SELECT pg_try_advisory_xact_lock(%1)"_s.arg(ChaveTravaPG)).value(0).value(0) !=
        u"t"_s)
        throw paraOUsuario(u"Outra estação está atualizando o banco de dados agora. Aguarde o fim da "
                           "atualização e abra o programa de novo."_s);
}

// What exists before the steps: what they create goes to the schemas' owner, with the rights.
void TServidorPG::preparaEtapas() {
    notaObjetosPG(*m_banco);
}

void TServidorPG::usaBanco(const QString &banco) {
    if (m_caminho == banco)
        return;
    // SET LOCAL lasts until the transaction ends. m_caminho is noted after it succeeds, so a
    // failed change is not taken for the path in force.
    m_banco->executa(u"SET LOCAL search_path TO "_s + caminhoPG(banco));
    m_caminho = banco;
}

void TServidorPG::executaEtapa(const TPlano &plano, TContador &contador) {
    const qint64 inicio = contador.feito();
    // The step's SQL is sent whole, and the callback gets a running count n. The total is worked
    // out from inicio each time, so a repeated n adds nothing twice: from 100, with weights 5, 20
    // and 3, n = 2 gives 125.
    m_banco->resultado(plano.passo.sql, {}, [&](int n) {
        qint64 feito = inicio;
        for (int k = 0; k < n && k < plano.pesos.size(); ++k)
            feito += plano.pesos.at(k);
        contador.ate(feito);
    });
    // Brings the counter to the end of the step however many reports came in.
    contador.ate(inicio + plano.pesoComandos());
}

void TServidorPG::conclui(int versao, QString &onde) {
    onde = u"ao dar os objetos novos à dona dos esquemas, com os direitos das contas"_s;
    acertaObjetosNovosPG(*m_banco);
    // Cleared so that a failure to write the version is not blamed on the rights.
    onde.clear();
    m_banco->executa(sqlVersaoPG(versao));
}

void TServidorPG::desfaz() {
    // Goes straight to libpq, so a dead connection raises no exception here; ResultadoPG frees the
    // reply.
    if (m_conexao)
        ResultadoPG r(PQexec(m_conexao.get(), "ROLLBACK"), &PQclear);
}

QString TServidorPG::causa(const EFalhaServidor &e) {
    const auto *pg = dynamic_cast<const EFalhaPG *>(&e);
    return pg ? causaPG(*pg, m_alvo, m_conexao.get(), m_usuario, m_senha) : QString();
}

void TServidorPG::fecha() {
    // m_banco holds the raw pointer of the connection, so it goes first.
    m_banco.reset();
    m_conexao.reset();
}

QString TServidorPG::estadoAposFalha(bool gravando, const TVersoes &antes) {
    return estadoPG(m_alvo, m_usuario, m_senha, gravando, antes);
}

} // namespace Esquema

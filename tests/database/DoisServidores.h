#pragma once
// The same cases on both servers: an embedded server in a temporary folder and a database of its own
// on the run's PostgreSQL server, the two with one procedure registry. A test class fills its
// initTestCase_data() with dadosGlobais(), so every case runs once per server, and reads the current
// one with servidor() or conexao().

#include "AmbientePG.h"
#include "Conexao.h"
#include "ServidorLocal.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TDoisServidores {
public:
    // The global column "postgresql": a row for each server.
    static void dadosGlobais() {
        QTest::addColumn<bool>("postgresql");
        QTest::newRow("embutido") << false;
        QTest::newRow("postgresql") << true;
    }
    static bool postgresqlAtual() {
        QFETCH_GLOBAL(bool, postgresql);
        return postgresql;
    }

    // Creates both; throws Exception with the reason when there is no PostgreSQL server to test on.
    void cria() {
        TServidorLocal::criaBancos(pastaEmbutida());
        m_pg = std::make_unique<TAmbientePG>();
        m_srv = std::make_unique<TServidorLocal>();
    }

    QString pastaEmbutida() const { return m_dir.path() + u"/srv"_s; }
    TServidorLocal &local() const { return *m_srv; }
    const TAmbientePG &pg() const { return *m_pg; }
    // The server text of the current case's server.
    QString servidor() const { return postgresqlAtual() ? m_pg->servidor() : pastaEmbutida(); }

    // A new connection to a catalogue of the current case's server.
    std::unique_ptr<TConexaoBD> abre(const QString &catalogo = u"dbVarzelonte"_s) const {
        auto c = std::make_unique<TConexaoBD>(m_srv.get());
        c->setServidor(servidor());
        c->setDatabase(catalogo);
        c->setNomeAplicacao(u"Varzelonte"_s);
        c->Open();
        return c;
    }
    // A server's connection to dbVarzelonte, kept open between cases; the current case's by default.
    TConexaoBD &conexao(bool postgresql) {
        auto &c = postgresql ? m_postgresql : m_embutida;
        if (!c) {
            c = std::make_unique<TConexaoBD>(m_srv.get());
            c->setServidor(postgresql ? m_pg->servidor() : pastaEmbutida());
            c->setDatabase(u"dbVarzelonte"_s);
            c->Open();
        }
        return *c;
    }
    TConexaoBD &conexao() { return conexao(postgresqlAtual()); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TServidorLocal> m_srv;
    std::unique_ptr<TAmbientePG> m_pg;
    std::unique_ptr<TConexaoBD> m_embutida, m_postgresql;
};

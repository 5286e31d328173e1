#pragma once
// The data module: the embedded database server, the two connections and the shared queries and
// procedures. Created first by the program and alive for the whole run.

#include "AvisoEspera.h"
#include "Conexao.h"
#include "Configuracao.h"
#include "Consulta.h"
#include "Procedimento.h"
#include "ServidorLocal.h"

#include <QObject>

class TDM : public QObject {
    Q_OBJECT
public:
    // Brings the server's databases to this program's schema version (Esquema::atualiza), then opens
    // the corporate connection on the default server; throws EOleException when either cannot.
    explicit TDM(TConfiguracao config, QObject *parent = nullptr);
    ~TDM() override;

    // A failure to connect for the user: `primeiraLinha`, then the server's reason right under it.
    // The provider's text, which names a server this program never uses, is shown only when no
    // reason came with it.
    static QString TextoFalhaConexao(const QString &primeiraLinha, const QString &erro);

    const TConfiguracao &Config() const { return m_config; }
    // What the upgrade this data module ran resolved in the data (empty when none ran or it had
    // nothing to resolve), one text per case, for the administrator before anyone logs in.
    const QStringList &ResumoAtualizacao() const { return m_resumoAtualizacao; }
    TServidorLocal &Servidor() { return m_servidor; }

private:
    TConfiguracao m_config;
    TServidorLocal m_servidor;
    QStringList m_resumoAtualizacao;
    // Before the connections: it outlives their last wait report.
    TAvisoEspera m_avisoEspera;

public:
    // The sign shown while a write waits for another workstation.
    const TAvisoEspera &AvisoEspera() const { return m_avisoEspera; }

public:
    TConexaoBD ADOConnectionVarzelonte; // main connection, closed until the login window connects it
    TConexaoBD ADOConnection1;          // corporate connection
    TConsulta qryPermissoes;
    TConsulta qryDados;
};

extern TDM *DM;

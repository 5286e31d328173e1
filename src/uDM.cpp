/*
 * Sets up two database connections on one shared server object, with the same configured server
 * and credentials: one to dbVarzelonte, one to dbCorporativo. The queries and stored procedures
 * declared here run on the first, which is configured but not opened at this point; the second is
 * opened by the constructor.
 */
#include "uDM.h"

TDM *DM = nullptr;

// The configuration is moved into m_config first, so the body must read m_config and not the
// parameter, which is left moved-from.
TDM::TDM(TConfiguracao config, QObject *parent)
    : QObject(parent), m_config(std::move(config)), ADOConnectionVarzelonte(&m_servidor, this),
      ADOConnection1(&m_servidor, this), qryPermissoes(&ADOConnectionVarzelonte),
      qryDados(&ADOConnectionVarzelonte),
      spAlteraStatusFinanceiro(&ADOConnectionVarzelonte, QStringLiteral("SPUfinAlteraStatusFinanceiro;1")),
      spuAcesso(&ADOConnectionVarzelonte, QStringLiteral("SPUsegHistoricoAcesso;1")),
      spiAcesso(&ADOConnectionVarzelonte, QStringLiteral("SPIsegHistoricoAcesso;1")),
      spiCFe(&ADOConnectionVarzelonte, QStringLiteral("SPIfisCupomFiscal;1")),
      spiCancelaCF(&ADOConnectionVarzelonte, QStringLiteral("SPIfisEventoCupomFiscal;1")),
      spiRespostaFiscal(&ADOConnectionVarzelonte, QStringLiteral("SPIfisRespostaFiscal;1")) {
    qryPermissoes.setNome(QStringLiteral("qryPermissoes"));
    qryDados.setNome(QStringLiteral("qryDados"));
    ADOConnectionVarzelonte.setServidor(m_config.ServidorPadrao);
    ADOConnectionVarzelonte.setDatabase(QStringLiteral("dbVarzelonte"));
    ADOConnectionVarzelonte.setCredenciais(m_config.UsuarioBanco, m_config.SenhaBanco);
    ADOConnection1.setServidor(m_config.ServidorPadrao);
    ADOConnection1.setDatabase(QStringLiteral("dbCorporativo"));
    ADOConnection1.setCredenciais(m_config.UsuarioBanco, m_config.SenhaBanco);
    ADOConnection1.Open();
}

// Members are destroyed after this body, so both connections close while the server object they
// point to still exists.
TDM::~TDM() {
    ADOConnectionVarzelonte.Close();
    ADOConnection1.Close();
}

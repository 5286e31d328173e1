#include "uDM.h"

using namespace Qt::StringLiterals;

TDM *DM = nullptr;

TDM::TDM(TConfiguracao config, QObject *parent)
    : QObject(parent), m_config(std::move(config)), ADOConnectionVarzelonte(&m_servidor, this),
      ADOConnection1(&m_servidor, this), qryPermissoes(&ADOConnectionVarzelonte),
      qryDados(&ADOConnectionVarzelonte),
      spAlteraStatusFinanceiro(&ADOConnectionVarzelonte, u"SPUfinAlteraStatusFinanceiro;1"_s),
      spuAcesso(&ADOConnectionVarzelonte, u"SPUsegHistoricoAcesso;1"_s),
      spiAcesso(&ADOConnectionVarzelonte, u"SPIsegHistoricoAcesso;1"_s),
      spiCFe(&ADOConnectionVarzelonte, u"SPIfisCupomFiscal;1"_s),
      spiCancelaCF(&ADOConnectionVarzelonte, u"SPIfisEventoCupomFiscal;1"_s),
      spiRespostaFiscal(&ADOConnectionVarzelonte, u"SPIfisRespostaFiscal;1"_s) {
    qryPermissoes.setNome(u"qryPermissoes"_s);
    qryDados.setNome(u"qryDados"_s);
    ADOConnectionVarzelonte.setServidor(m_config.ServidorPadrao);
    ADOConnectionVarzelonte.setDatabase(u"dbVarzelonte"_s);
    ADOConnectionVarzelonte.setCredenciais(m_config.UsuarioBanco, m_config.SenhaBanco);
    ADOConnectionVarzelonte.setPadroesPG(m_config.padroesPG());
    ADOConnection1.setServidor(m_config.ServidorPadrao);
    ADOConnection1.setDatabase(u"dbCorporativo"_s);
    ADOConnection1.setCredenciais(m_config.UsuarioBanco, m_config.SenhaBanco);
    ADOConnection1.setPadroesPG(m_config.padroesPG());
    // A write held by another workstation shows that it waits.
    for (TConexaoBD *c : {&ADOConnectionVarzelonte, &ADOConnection1})
        c->setAoEsperar([this](int ms) { m_avisoEspera(ms); });
    ADOConnection1.Open();
}

TDM::~TDM() {
    ADOConnectionVarzelonte.Close();
    ADOConnection1.Close();
}

/*
 * Configures two database connections from the same settings, runs the schema upgrade and opens
 * the second connection, all in the constructor. It also turns a connection error into a text for
 * the user and closes both connections on destruction.
 */
#include "uDM.h"

#include "Erros.h"
#include "Esquema.h"
#include "ProgressoAtualizacao.h"

using namespace Qt::StringLiterals;

TDM *DM = nullptr;

TDM::TDM(TConfiguracao config, QObject *parent)
    : QObject(parent), m_config(std::move(config)), ADOConnectionVarzelonte(&m_servidor, this),
      ADOConnection1(&m_servidor, this), qryPermissoes(&ADOConnectionVarzelonte),
      qryDados(&ADOConnectionVarzelonte) {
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
    // The schema is brought to this program's version before anything reads it.
    TProgressoAtualizacao progresso;
    Esquema::atualiza(m_config.ServidorPadrao, m_config.padroesPG(), m_config.UsuarioBanco,
                      m_config.SenhaBanco, &progresso);
    // progresso and its window end with this constructor, so the list is copied out of it.
    m_resumoAtualizacao = progresso.resolvidos();
    // A write held by another workstation shows that it waits.
    for (TConexaoBD *c : {&ADOConnectionVarzelonte, &ADOConnection1})
        c->setAoEsperar([this](int ms) { m_avisoEspera(ms); });
    ADOConnection1.Open();
}

QString TDM::TextoFalhaConexao(const QString &primeiraLinha, const QString &erro) {
    // The reason follows the provider's text on the next line (PostgreSQL) or in parentheses (the
    // embedded server).
    QString motivo;
    // A prefix followed by " (servidor ocupado)" leaves "servidor ocupado" here, and the user
    // reads "Servidor ocupado." under the first line.
    if (erro.startsWith(TextosBD::SemConexao)) {
        motivo = erro.mid(TextosBD::SemConexao.size()).trimmed();
        if (motivo.startsWith(u'(') && motivo.endsWith(u')'))
            motivo = motivo.mid(1, motivo.size() - 2).trimmed();
    }
    // An error without the known prefix, or with nothing after it, is shown in full. The check
    // also keeps motivo[0] below from reading an empty string.
    if (motivo.isEmpty())
        return primeiraLinha + u"\n\n"_s + erro;
    motivo[0] = motivo[0].toUpper();
    if (!motivo.endsWith(u'.'))
        motivo += u'.';
    return primeiraLinha + u"\n"_s + motivo;
}

TDM::~TDM() {
    // Closed here while the queries and the server object still exist; members are destroyed only
    // after this body.
    ADOConnectionVarzelonte.Close();
    ADOConnection1.Close();
}

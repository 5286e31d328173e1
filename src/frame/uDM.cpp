#include "uDM.h"

#include "Erros.h"
#include "Esquema.h"

#include <QApplication>
#include <QProgressDialog>

#include <memory>

using namespace Qt::StringLiterals;

TDM *DM = nullptr;

namespace {

// The schema upgrade's progress, in a window that opens only when there is one to run.
class TProgressoAtualizacao : public Esquema::IProgresso {
public:
    void informa(const QString &texto) override {
        if (!janela())
            return;
        m_janela->setLabelText(texto);
        QApplication::processEvents();
    }
    void avanca(int feito, int total) override {
        if (!janela())
            return;
        m_janela->setMaximum(total);
        m_janela->setValue(feito);
        QApplication::processEvents();
    }

private:
    QProgressDialog *janela() {
        if (!m_janela && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            m_janela = std::make_unique<QProgressDialog>();
            m_janela->setWindowTitle(u"Atualização do banco de dados"_s);
            m_janela->setCancelButton(nullptr);
            m_janela->setMinimumDuration(0);
            m_janela->setMinimumWidth(520);
            m_janela->setRange(0, 0);
            m_janela->show();
        }
        return m_janela.get();
    }
    std::unique_ptr<QProgressDialog> m_janela;
};

} // namespace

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
    // A write held by another workstation shows that it waits.
    for (TConexaoBD *c : {&ADOConnectionVarzelonte, &ADOConnection1})
        c->setAoEsperar([this](int ms) { m_avisoEspera(ms); });
    ADOConnection1.Open();
}

QString TDM::TextoFalhaConexao(const QString &primeiraLinha, const QString &erro) {
    // The reason follows the provider's text on the next line (PostgreSQL) or in parentheses (the
    // embedded server).
    QString motivo;
    if (erro.startsWith(TextosBD::SemConexao)) {
        motivo = erro.mid(TextosBD::SemConexao.size()).trimmed();
        if (motivo.startsWith(u'(') && motivo.endsWith(u')'))
            motivo = motivo.mid(1, motivo.size() - 2).trimmed();
    }
    if (motivo.isEmpty())
        return primeiraLinha + u"\n\n"_s + erro;
    motivo[0] = motivo[0].toUpper();
    if (!motivo.endsWith(u'.'))
        motivo += u'.';
    return primeiraLinha + u"\n"_s + motivo;
}

TDM::~TDM() {
    ADOConnectionVarzelonte.Close();
    ADOConnection1.Close();
}

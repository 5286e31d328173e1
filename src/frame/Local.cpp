#include "Local.h"

#include "Erros.h"
#include "uDM.h"

using namespace Qt::StringLiterals;

TIdentidade TLocal::Identidade(const TVersaoPrograma &versao) {
    TIdentidade id;
    id.Sistema = id.nmSistema = id.NomeDaPastaTemporaria = u"Varzelonte"_s;
    id.dsSistema = u"Sistemas de vendas de terrenos"_s;
    id.CorSistema = QColor(139, 125, 96); // 6323595 with red in the low byte
    id.CorFontesLogin = QColor(Qt::black);
    id.versao = versao;
    return id;
}

TLocal::TLocal(TServicos servicos, const TVersaoPrograma &versao)
    : TGeral(std::move(servicos), Identidade(versao)) {}

void TLocal::MetodosAposLogin() {
    TGeral::MetodosAposLogin();
    if (!Logado)
        return;
    try {
        TConexaoBD &c = DM->ADOConnectionVarzelonte;
        c.Close();
        c.setServidor(Servidor);
        c.setDatabase(u"dbVarzelonte"_s);
        c.setCredenciais(MontaLogin(), MontaSenha());
        c.setNomeAplicacao(nmSistema);
        c.Open();
    } catch (const Exception &e) {
        MSG_OK(
            TDM::TextoFalhaConexao(u"Não foi possível conectar ao banco de dados do sistema."_s, e.Message()),
            true);
    }
}

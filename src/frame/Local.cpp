#include "Local.h"

#include "Erros.h"
#include "uDM.h"

TIdentidade TLocal::Identidade(const TVersaoPrograma &versao) {
    TIdentidade id;
    id.Sistema = id.nmSistema = id.NomeDaPastaTemporaria = QStringLiteral("Varzelonte");
    id.dsSistema = QStringLiteral("Sistemas de vendas de terrenos");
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
        c.setDatabase(QStringLiteral("dbVarzelonte"));
        c.setCredenciais(MontaLogin(), MontaSenha());
        c.setNomeAplicacao(nmSistema);
        c.Open();
    } catch (const Exception &e) {
        MSG_OK(QStringLiteral("Não foi possível conectar ao banco de dados do sistema.\r\r") + e.Message(),
               true);
    }
}

#pragma once
// The shared service object: the state of a run (who is logged in, on which branch, the program's
// identity, the connection target, the settings file, the permission lists) and the helpers every
// window calls. One instance, `Geral`, created by the main window.

#include "GeralCadastros.h"
#include "GeralListas.h"
#include "GeralPastas.h"
#include "GeralRelatorios.h"
#include "GeralSeguranca.h"
#include "GeralTextos.h"
#include "IniFile.h"
#include "Mensagens.h"
#include "Servicos.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class Exception;
class TConexaoBD;
class TConsulta;
class TConfiguracao;
class QWidget;
class TfrmPrincipalPai;

using TParametrosSQL = QVariantHash;

// One connection entry of the settings file.
struct TConexao {
    QString NomeDaConexao;
    QString Servidor;
    QString Database;
};

struct TProduto {
    int idProdutoLoja = 0, idProduto = 0;
    QString dsProduto, cdProduto, cdReferencia, nmMarca, nmModelo, nmFabricante;
    double vlTabela = 0;
    int qtAtual = 0, qtVenda = 0;
    double vlVenda = 0, vlDesconto = 0, vlBruto = 0;
    bool flSemContagem = false;
};

struct TFormaPagamento {
    int idTipoVenda = 0, idFormaPagamento = 0;
    QString dsFormaPagamento;
    int nnImagem = 0, qtParcelas = 0;
    double vlParcela = 0, vlTaxa = 0, prcDesconto = 0;
    QString cdNSU, cdAutorizacao;
    bool flEmiteCarne = false;
};

// What the program is given from outside: message boxes and the workstation's services.
struct TServicos {
    std::shared_ptr<IMensagens> mensagens;
    TServicosSO so;
    static TServicos reais();
};

// The program's version as four numbers.
struct TVersaoPrograma {
    int partes[4] = {0, 0, 0, 0};
    static TVersaoPrograma doExecutavel();
};

// The identity a program gives the shared object before its own construction steps run.
struct TIdentidade {
    QString Sistema, nmSistema, dsSistema, NomeDaPastaTemporaria;
    QColor CorSistema, CorFontesLogin;
    TVersaoPrograma versao;
};

// The helpers of each area live in their own base class (GeralListas.h, GeralTextos.h, ...).
class QMdiSubWindow;

class TGeral : public TGeralListas,
               public TGeralTextos,
               public TGeralRelatorios,
               public TGeralSeguranca,
               public TGeralCadastros,
               public TGeralPastas {
public:
    TGeral(TServicos servicos, const TIdentidade &identidade);
    ~TGeral() override;
    TGeral(const TGeral &) = delete;
    TGeral &operator=(const TGeral &) = delete;

    virtual void MetodosAposLogin();

    // ---- State of the run
    QString nmLogin;
    // Hash of the password accepted at login (never the password itself).
    QString dsSenha;
    QString Nome;
    int idUsuario = 0;
    int idUsuarioCorporativo = 0;
    QString cdCNPJL;
    QString DataBase;
    QString Servidor;
    bool Logado = false;
    TConexao ConexaoPrincipal, ConexaoSecundaria, ConexaoDeTeste;
    const TConexao *Conexao = nullptr; // owned by the login window's list
    QString Sistema;
    QString nmSistema;
    QString dsSistema;
    QColor CorSistema;
    QColor CorFontesLogin;
    QString Copyright;
    QString Versao;
    QString nnVersao1, nnVersao2, nnVersao3, nnVersao4;
    QString PaginaDeSuporte;
    QString NomeDaPastaTemporaria;
    QString PastaTemporaria;
    QDateTime dtServidor;
    QString VisibilidadeLoja;
    QStringList Permissoes;
    QStringList Negacoes;
    QString Coringa;
    TProduto Produto;
    std::unique_ptr<TIniFile> Ini;
    QString nmFilial;
    QString CPF;
    int idFuncionarioLogado = 0;
    int idFilialAdministrativaUsuario = 0;
    int idFilialUsuario = 0;
    int idLocal = 0;
    int idDepartamento = 0;

    // ---- Services
    TServicos &Servicos() { return m_servicos; }
    const TConfiguracao &Config() const;
    void setPrincipal(TfrmPrincipalPai *p);
    TfrmPrincipalPai *Principal() const;

    // ---- Message boxes (results 1 OK, 2 Cancel, 6 Yes, 7 No)
    int MSG_OK(const QString &Texto, bool IconeDeErro = false);
    int MSG_ERRO(const Exception &E);
    int MSG_OK_CANCELAR(const QString &Texto);
    int MSG_SIM_NAO(const QString &Texto);
    std::unique_ptr<TFormaPagamento> NovaFormaPagamento() const;

    // ---- Database connections and query helpers
    bool ConectaBD(QString &Erro);
    QString MontaLogin() const;
    QString MontaSenha() const;
    // Opens a query; a lost connection is re-established and the query opened again, any other
    // error is raised again as a general exception with the provider's text.
    void AbreConexao(TConsulta &qry);
    QVariant Volte(const QString &Comando, const QString &Campo, const TParametrosSQL &Parametros = {});
    QVariant Volte(const QString &Comando, const QString &Campo, const QVariant &Default,
                   const TParametrosSQL &Parametros);
    bool Query(const QString &Comando, int qt, const TParametrosSQL &Parametros = {});
    QDateTime DataServidor();
    static QVariant RetornaNulo(const QVariant &Valor);
    bool VerificaConexaoLocal(const QString &Servidor, int TimeOut);

    // ---- Error handling and reconnection
    static bool ErroNaRede(const QString &MensagemDeErro);
    // Shows the reconnection window until `conexao` (the main connection by default) is back on
    // the server and database it last pointed at.
    void ReestabeleceConexao(TConexaoBD *conexao = nullptr);
    // One reconnection attempt of the reconnection window.
    bool Reconecta(TConexaoBD *conexao, QString &Erro);
    void ExibeErro(const QString &Titulo, const QString &Texto, bool PermiteSair);
    // Disabled, the main window loses the focus; enabled again, the child window the clerk was in
    // is the active one again and the control that had the focus gets it back (not the first
    // control of the main window, which may stand in another child window).
    void HabilitaJanelaPrincipal(bool Habilita);

    // ---- Writes
    // What the user is told once a lost connection is back: after a write known to be undone, and
    // after any other operation the global handler saw fail.
    static const QString MsgConexaoPerdidaNaGravacao;
    static const QString MsgConexaoPerdidaNaOperacao;
    static const QString MsgConexaoPerdidaNaConfirmacao;
    // After a failed write was rolled back: a lost connection is re-established and the user told
    // that nothing was saved and that the operation can be repeated now, or, when it went while the
    // server was committing, to check before repeating (true); any other error is left to the caller
    // (false).
    bool AvisaConexaoPerdida(const Exception &E, TConexaoBD *conexao = nullptr);
    // As AvisaConexaoPerdida without showing anything: the text the user is to be told, or nothing
    // when the error is no lost connection.
    std::optional<QString> RestabeleceConexaoPerdida(const Exception &E, TConexaoBD *conexao = nullptr);
    // Runs `escrita` as one transaction of `con`, begun inside so that a failed begin is handled as
    // any other failure. Every failure is rolled back before anything is shown: a lost connection as
    // in AvisaConexaoPerdida, a text meant for the user as it stands, any other error through
    // `mostraErro` (MSG_ERRO by default). True when committed.
    bool GravaEmTransacao(TConexaoBD &con, const std::function<void()> &escrita,
                          const std::function<void(const Exception &)> &mostraErro = {});
    // The same write for a window that reports several of them in one message: nothing is shown. A
    // failure, rolled back (a lost connection re-established), returns what the user is to be told of
    // it; nothing when committed.
    std::optional<QString> GravaEmTransacaoSemAviso(TConexaoBD &con, const std::function<void()> &escrita);

protected:
    TServicos m_servicos;
    QPointer<QWidget> m_principal;

private:
    // The transaction of both writes: `falhou` gets the error once it is rolled back.
    static bool EscreveEmTransacao(TConexaoBD &con, const std::function<void()> &escrita,
                                   const std::function<void(const Exception &)> &falhou);
    QPointer<QWidget> m_focoAntesDeDesabilitar;
    QPointer<QMdiSubWindow> m_filhaAntesDeDesabilitar;
};

extern TGeral *Geral;

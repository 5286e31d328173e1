#pragma once
// The generic main window: command line, login sequence, labels and status bar, closing and
// restarting, the window commands and the global exception handler.

#include "Geral.h"
#include "Instalador.h"
#include "ufrmSimples.h"

#include <QImage>
#include <QMdiArea>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QToolButton;
class Exception;

// The MDI area paints the picture centred and proportional.
class TAreaPrincipal : public QMdiArea {
    Q_OBJECT
public:
    using QMdiArea::QMdiArea;
    void setImagem(const QImage &img);
    const QImage &imagem() const { return m_imagem; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QImage m_imagem;
};

struct TParametrosLinhaComando {
    QString Login, Senha, Filial, Servidor;
    static TParametrosLinhaComando le(const QStringList &argumentos);
};

class TfrmPrincipalPai : public TfrmSimples {
    Q_OBJECT
public:
    // What the window needs from outside; tests replace the services and the login.
    struct TDependencias {
        TServicos servicos; // the program passes the real ones; tests pass fakes
        QStringList argumentos;
        std::function<std::unique_ptr<TGeral>(TServicos)> criaGeral;
    };

    explicit TfrmPrincipalPai(TDependencias dep, QWidget *parent = nullptr);
    ~TfrmPrincipalPai() override;

    // Runs what the window's creation runs: command line, exception handler, Geral, first login.
    // Separate from the constructor so subclasses are complete when their overrides are called.
    void FormCreate();

    // ---- Components
    QMenuBar *MNU;
    QMenu *Programa1, *Janela1, *Ajuda1;
    QAction *FazerLogin, *mniProtocolosConcludosouRejeitados1, *mniCadastrodeProtocolo1, *ReiniciarProgra2,
        *InstalarltimaVerso2, *FecharPrograma;
    QAction *FecharTodas, *RestaurarTodas, *MinimizarTodas, *OrganizaremCascata1, *N5;
    QAction *Novidades2, *PortalZavurTavessimdeQuarnel1, *Sobre1;
    QMenu *popFazerLogin;
    QAction *FazerLogin1, *AlteraMinhaSenha1, *ReiniciarPrograma1, *InstalarltimaVerso1, *FecharPrograma1;
    QFrame *Panel1;
    QToolBar *TLB;
    QToolButton *ToolButton2;
    QLabel *lblUsuario, *lblLoja, *lblNomeUsuario;
    TAreaPrincipal *ImgPrincipal;
    QStatusBar *StatusBar1;
    QLabel *Painel[6];

    // Command line values
    QString ParametroLogin, ParametroSenha, ParametroServidor, ParametroFilial;

    QMdiArea *Area() const { return ImgPrincipal; }
    int QtdJanelasFilhas() const;
    bool LoginConcluido() const { return m_loginConcluido; }

    // ---- Handlers
    virtual void FazerLoginClick();
    void FormShow() override;
    void FormCloseQuery(bool &CanClose) override;
    void FormKeyDown(QKeyEvent *tecla, bool &tratada) override;
    void FecharProgramaClick();
    virtual void ReiniciarProgra2Click();
    virtual void InstalarltimaVerso1Click();
    // The download of "Instalar Última Versão": an error status of the server is shown.
    bool BaixarInstalador(const QString &Url, const QString &Arquivo);
    void FecharTodasClick();
    void RestaurarTodasClick();
    void MinimizarTodasClick();
    void OrganizaremCascata1Click();
    virtual void Novidades2Click();
    virtual void Sobre1Click();
    void PortalZavurTavessimdeQuarnel1Click();
    virtual void AlterarMinhaSenhaClick();
    bool ExecutarPrograma(const QString &programa, const QStringList &argumentos);

    // The global exception handler.
    void AppException(const Exception &E);

protected:
    // Shows the login window with the command-line values; true when it closed with success.
    virtual bool MostraLogin(const QImage &imgLogin, int filial);
    // Release notes of the running version, shown after a login.
    virtual void MostraBoasVindas();
    // Permissions of the user on this window's menus.
    virtual void AplicaPermissoes() {}
    void AtualizaStatus();
    void AtualizaUsuarioMenu();

private:
    void montaMenus();
    void montaJanelaMenu();
    void lePeriodoImagens(QImage &imgLogin);

    TDependencias m_dep;
    TInstalador IdHTTP1;
    std::unique_ptr<TGeral> m_geral;
    bool m_loginConcluido = false;
    bool m_primeiroShow = true;
};

// Delphi-compatible colour text: a name ("clBlack") or a number (decimal or "$hex"), red in the
// low byte. Raises EConvertError for anything else.
QColor StringToColor(const QString &texto);

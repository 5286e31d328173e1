#pragma once
// This program's main window: its menus and toolbar over the generic main window, the F1 help and
// the version timer.

#include "Consulta.h"
#include "ufrmLogin.h"
#include "ufrmPrincipalPai.h"

#include <QPointer>

#include <memory>
#include <vector>

class QTimer;

class TfrmPrincipal : public TfrmPrincipalPai {
    Q_OBJECT
public:
    explicit TfrmPrincipal(TDependencias dep, QWidget *parent = nullptr);
    ~TfrmPrincipal() override;

    // The pause of every login window (tests make it return at once).
    TfrmLogin::TEspera EsperaLogin = TfrmLogin::esperaReal;

    // ---- Components
    QToolButton *btnAjuda, *tbCadContrato, *tbBaixaFaturas;
    QMenu *Cadastro1, *Locais1, *abelasGerais1, *fsd1, *Auditoria1, *Impresso1, *Financeiro1;
    QAction *Logradouro1, *Bairro1, *Cidade1, *Estado1, *Usurio1, *CadastrodeQuadra1, *CadastrodeLote1;
    QAction *ipodeContrato1, *ipodeCobrana1, *ReajusteAnualParcelas1, *AdiantamentoParcela1,
        *EstornodeFaturas1;
    QAction *Baixa1, *Inad1, *EstornodeFatura1, *HonorriosImobiliria1, *N2, *Lotes1;
    QAction *N14, *PropriedadesdoSistema1;
    QMenu *pmAcordos;
    QAction *MenuItem1, *MenuItem2;
    QTimer *tmrVersoes;
    TConsulta qryAtualizacoes;

    // ---- Handlers replacing the base's (the version timer is off while they run)
    void FazerLoginClick() override;
    void AlterarMinhaSenhaClick() override;
    void ReiniciarProgra2Click() override;
    void FormKeyDown(QKeyEvent *tecla, bool &tratada) override;
    void FormActivate() override;

    void btnAjudaClick();
    void tmrVersoesTimer();
    // Offers a newer mandatory version that reached its release date.
    void VerificaNovaVersao();
    void PropriedadesdoSistema1Click();

    // ---- Window opening
    void Logradouro1Click();
    void Bairro1Click();
    void Cidade1Click();
    void Estado1Click();
    void Usurio1Click();
    void CadastrodeQuadra1Click();
    void CadastrodeLote1Click();
    void ipodeContrato1Click();
    void ipodeCobrana1Click();
    void ReajusteAnualParcelas1Click();
    void AdiantamentoParcela1Click();
    void EstornodeFaturas1Click();
    void Baixa1Click();
    void Inad1Click();
    void EstornodeFatura1Click();
    void HonorriosImobiliria1Click();
    void Lotes1Click();
    void tbCadContratoClick();
    void tbBaixaFaturasClick();
    // Bound to no item, kept for later use.
    void ImprimirCarn1Click();
    void Usurios1Click();
    void Novidades1Click();
    void PginadaDQVnaInternet1Click();

protected:
    bool MostraLogin(const QImage &imgLogin, int filial) override;
    void AplicaPermissoes() override;
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void montaMenus();
    void montaBarra();
    void ajustaHerdados();

    std::vector<std::unique_ptr<TConexao>> m_conexoes; // Geral->Conexao points into these
    // What was active before this window: activation after a message box or another program is
    // not one of the program's own activations.
    enum class TOrigem { Propria, Mensagem, Externa } m_origem = TOrigem::Propria;
};

extern TfrmPrincipal *frmPrincipal;

#pragma once
// The contract window: the purchase contract of one lot by one or two buyers, with the buyers'
// data, the residence address, the lot, the down payment and the lot instalments, the contract
// and charge types and the observations. Further tabs (invoices, attachments, IPTU) plug their
// pages into tbsFaturamento, tbsAnexos and tbsIPTU and follow the contract on display through
// contratoMostrado and contratoLimpo.

#include "Consulta.h"
#include "ImpressaoContrato.h"
#include "ufrmCad_SPMestreDetalhe.h"

#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class TFloatEdt;
class TIntegerEdt;
class TDialogosRelatorio;
class TfrmMensagens;

class TfrmCadContrato : public TfrmCad_SPMestreDetalhe {
    Q_OBJECT
public:
    explicit TfrmCadContrato(QWidget *parent = nullptr);
    ~TfrmCadContrato() override;

    // ---- Toolbar
    QToolButton *btnCancelarContrato;
    QToolButton *btnImprimir;
    QToolButton *tbtMensagens;
    QAction *actCancelarContrato;
    QAction *actImprimir;
    QMenu *pmImprimir;
    QAction *ImprimirContrato;
    QAction *ImprimirDistrato;

    // ---- Tabs after "Dados" (each an empty page with a QVBoxLayout for its content)
    QWidget *tbsFaturamento;
    QWidget *tbsAnexos;
    QWidget *tbsIPTU;

    // ---- Buyer 1
    QGroupBox *grpCliente1;
    QLabel *lblNContrato;
    QLineEdit *edtCliente;
    QLineEdit *edtCPF;
    QLineEdit *edtRG;
    QLineEdit *edtNascimento;
    QLineEdit *edtNumeroCelular;
    QLineEdit *edtEmail;
    QComboBox *cbProfissao;
    QToolButton *btnProfissao;
    QComboBox *cbEstadoCivil;
    QToolButton *btnEstadoCivil;
    QLineEdit *edtCadastro;

    // ---- Buyer 2
    QGroupBox *grpCliente2;
    QLineEdit *edtNmCliente2;
    QLineEdit *edtCdCPF2;
    QLineEdit *edtCdRG2;
    QLineEdit *edtDtNascimento2;
    QLineEdit *edtCdCelular2;
    QLineEdit *edtDsEmail2;
    QComboBox *cmbProfissao2;
    QToolButton *btnProfissao2;
    QComboBox *cmbEstadoCivil2;
    QToolButton *btnEstadoCivil2;

    // ---- Contract
    QGroupBox *grpContrato;
    QComboBox *cbQuadra;
    QComboBox *cbLote;
    TFloatEdt *edtValorEntrada;
    TIntegerEdt *edtQtdeParcelasEntrada;
    QLineEdit *edtVctoEntrada;
    TIntegerEdt *edtQtdeParcelas;
    TFloatEdt *edtValParcela;
    QLineEdit *edtVctoPrimParcela;
    QComboBox *cbUF;
    QComboBox *cbCidade;
    QComboBox *cbBairro;
    QComboBox *cbLogradouro;
    QLineEdit *edtResidencia;
    QLineEdit *edtCdCEP;
    QComboBox *cbTipoContrato;
    QComboBox *cbTIpoCobranca;
    QPlainTextEdit *mmObs;
    QLabel *lbVlEntrada;
    QLabel *lbVlLote;

    TConsulta qryDiversos;
    TProcedimento SPU_Distrato;
    // qryImpressao and the row of the contract documents.
    ImpressaoContrato::TDadosContrato DadosImpressao;

    // ---- What the other tabs read
    int ChaveID() const { return TfrmCadSPBase::ChaveID; }
    bool ContratoCancelado() const { return flCancelado; }
    // The lot of the contract on display (0 while inserting).
    int LoteDoContrato() const { return idLote; }

    // ---- The registration protocol
    void MontaQry(bool PreencherCampos) override;
    void SetVisible() override;
    void SetInsert() override;
    void SetUpdate() override;
    void SetDelete() override;
    void SetKey() override;
    void SetFields() override;

    // ---- Handlers
    void FormShow() override;
    void tbtIncluiClick() override;
    void tbtAlteraClick() override;
    void tbtExcluiClick() override;
    void tbtGravaClick() override;
    void dbgDblClick() override;
    void btnLocalizaClick() override;
    void tbtMensagensClick();
    void cbQuadraChange();
    void btnProfissaoClick();
    void btnProfissao2Click();
    void btnEstadoCivilClick();
    void btnEstadoCivil2Click();
    void btnCancelarContratoClick();
    void ImprimirContratoClick();
    void ImprimirDistratoClick();
    // The preview and printer steps of the contract documents (tests install their own).
    void setDialogosRelatorio(std::shared_ptr<TDialogosRelatorio> d) { m_dialogos = std::move(d); }

    // ---- Loaders
    void MontaQuadras();
    void MontaLotes();
    void MontaEstados();
    void MontaCidades();
    void MontaBairros();
    void MontaLogradouros();
    void MontaProfissoes();
    void MontaEstadosCivis();
    void MontaTiposContrato();
    void MontaTiposCobranca();

    // The message shown for a contract-number search whose text is not a number.
    static QString NumeroInvalido();

signals:
    // A contract was put on display (after SetFields).
    void contratoMostrado(int idContrato);
    // The window was cleared for a new contract.
    void contratoLimpo();

private:
    // Runs the save of the base; an update refused by the database keeps the typed data.
    void Grava();
    // First failing check of the save: its message and focus; true when all passed.
    bool Valida();
    void preencheProcedimento(TProcedimento &sp);
    void posiciona(QComboBox *cb, int chave);
    int chaveEscolhida(const QComboBox *cb) const;
    void montaCombo(QComboBox *cb, const QString &padrao, const QString &sql, const QString &chave,
                    const QString &texto, const QVariantHash &parametros = {});
    // The pick list over a corporate table; the chosen key positions `alvo`.
    void escolhe(QComboBox *alvo, bool profissao);
    // Shows the contract's messages; `sempre` false: only when it has active ones.
    void mostraMensagens(int contrato, bool sempre);
    // The cancellation flag of the row the action is about: the list's current row when there is one.
    bool canceladoAtual() const;
    void atualizaTotais();
    // Fills the document row of the list's current contract; `distrato` adds the refund.
    void MontaImpressaoContrato(bool distrato);
    // Builds and previews one of the two documents; errors are the caller's.
    void imprimeDocumento(bool distrato);

    bool flCancelado = false;
    std::shared_ptr<TDialogosRelatorio> m_dialogos;
    int idLote = 0;
};

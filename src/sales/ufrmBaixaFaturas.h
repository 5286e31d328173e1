#pragma once
// Settlement of invoices: the open invoices of one contract with their late charges as a working
// copy the user may lower, the amount received and the change, and the settlement of the checked
// invoices in one transaction of the main connection.

#include "Baixas.h"
#include "Consulta.h"
#include "Dinheiro.h"
#include "ufrmSimples.h"

#include <initializer_list>
#include <optional>

class ClickableLabel;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TFloatEdt;

class TfrmBaixaFaturas : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmBaixaFaturas(QWidget *parent = nullptr);
    ~TfrmBaixaFaturas() override;

    // Columns of lsvFaturas.
    enum Coluna {
        colReferencia,
        colVencimento,
        colValor,
        colParcela,
        colMulta,
        colJuros,
        colIGPM,
        colDespesas
    };

    QLineEdit *edtCodigo;
    QAction *actCodigo; // the edit's right button
    QLineEdit *edtNome;
    QLineEdit *edtDataVenda;
    QGroupBox *grpFaturas;
    QTreeWidget *lsvFaturas;
    QMenu *popOpcoesVarzelonte;
    QAction *EditarMultaJuros2, *RemoverMulta2, *RemoverJuros2, *RemoverIGPm1, *RemoverDespesas2,
        *RemoverTudo1;
    TFloatEdt *edtTotalFatura;
    TFloatEdt *fedtRecebido;
    QLineEdit *edtDataBaixa;
    QComboBox *cbbFilial;
    QComboBox *cbUsuario;
    QCheckBox *chkRegistro;
    QPlainTextEdit *mmoTroco;
    QFrame *shpBaixar;
    ClickableLabel *btnConfirma;
    TConsulta qryDados;
    TConsulta qryDiversos;

    // A row as the settlement writes it (amounts in cents, as the row shows them).
    static Baixas::TLinhaBaixa Linha(const QTreeWidgetItem *item);

    void FormShow() override;
    void edtCodigoKeyDown();
    void edtCodigoRightButtonClick();
    void fedtRecebidoChange();
    void fedtRecebidoKeyDown();
    void lsvFaturasChange();
    void btnConfirmaClick();
    void btnConfirmaMouseEnter();
    void btnConfirmaMouseLeave();
    void cbbFilialChange();
    void cbUsuarioDropDown(QComboBox *cbb);
    void EditarMultaJuros2Click();
    void RemoverMulta2Click();
    void RemoverJuros2Click();
    void RemoverIGPm1Click();
    void RemoverDespesas2Click();
    void RemoverTudo1Click();

private:
    void MontaFaturas(const QString &codigo);
    // Opens the open-invoice query of the contract and fills the list from it, nothing checked.
    void PreencheLista(qint64 idContrato);
    // After a refused or unsure settlement: when invoices of the list were settled (or reopened), or
    // their value, due date or the contract's charge type changed elsewhere meanwhile, the list is
    // read again; the rows still open keep their check, and those unchanged the charges as the user
    // left them. True when the list changed; `saiuMarcada` tells whether a checked row left it.
    bool AtualizaAposRecusa(bool *saiuMarcada = nullptr);
    void MontaFiliais();
    void MontaUsuarios();
    void CalculaTotal();
    void CalculaTroco();
    void LiberaCamposBaixa();
    void BaixarFaturas();
    // The invoices' board of messages, when the contract has active ones.
    void MostraMensagens(int idContrato);
    bool Privilegiado() const;
    // Payment date, receiving user and branch: the controls for a privileged user, else the defaults.
    Baixas::TDestinoBaixa Destino() const;
    QVector<Baixas::TLinhaBaixa> LinhasMarcadas() const;
    Dinheiro Total() const;
    void Zera(std::initializer_list<Coluna> colunas);
    static void DefineValor(QTreeWidgetItem *item, Coluna c, Dinheiro v);
    void PintaBotao(const char *cor);
    std::optional<Baixas::TDocumentosDigitados> m_documentosDigitados;
    // The charge type the list was computed with; the settlement compares it under the lock.
    Encargos::TTipoCobranca m_tipoListado;
};

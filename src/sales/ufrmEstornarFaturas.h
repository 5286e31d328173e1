#pragma once
// Reversal of settled invoices: the paid invoices of one contract (picked with the contract
// finder), each checked one reversed in a transaction of its own with the user's reason, so that it
// is open again and can be settled anew.

#include "Consulta.h"
#include "Procedimento.h"
#include "ufrmSimples.h"

#include <optional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmEstornarFaturas : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmEstornarFaturas(QWidget *parent = nullptr);
    ~TfrmEstornarFaturas() override;

    // The reason is stored in 250 characters; typing stops there.
    static constexpr int TamanhoMotivo = 250;
    static constexpr int MinimoMotivo = 20;
    // Roles of a list row: the invoice key and the key of its payment (empty text: none).
    static constexpr int PapelFatura = Qt::UserRole;
    static constexpr int PapelPagamento = Qt::UserRole + 1;

    int idContrato = 0;

    QLabel *lblContrato;
    QLabel *lblAssociado;
    QLabel *lblAdesao;
    QTreeWidget *LsvFaturas;
    QCheckBox *ChbMarcaDesmarcaTodos;
    QPlainTextEdit *mmoEstorno;
    QLabel *LblQtCaracteres;
    QPushButton *BtnExcluir;
    QPushButton *BtnOutroContrato;

    TConsulta Qry;
    TConsulta qryFaturas;
    TProcedimento SPEstorno;
    TProcedimento SPDPagamentoCompleto;

    void MontaQry();
    void MontaFaturas();
    void MontaLSVFaturas();

    void FormShow() override;
    void BtnOutroContratoClick();
    void BtnExcluirClick();
    void ChbMarcaDesmarcaTodosClick();
    void mmoEstornoChange();
    void LsvFaturasEnter();

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    // One invoice in its own transaction; when it failed (rolled back), why, for the closing message.
    std::optional<QString> estorna(QTreeWidgetItem *item, const QString &motivo);
    void mostraCabecalho();
};

#pragma once
// The payment-documents dialog: splits the total of a settlement into typed documents whose values
// must add up to it exactly (in cents). The caller sets vlTotal, runs it modally and, after OK,
// reads Documentos().

#include "Baixas.h"
#include "Consulta.h"
#include "Dinheiro.h"
#include "ufrmSimples.h"

#include <QTreeWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFloatEdt;

// The document list: Delete (and any other key) is reported to the dialog first.
class TListaDocumentos : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
signals:
    void teclaPressionada(int tecla);

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

class TfrmBaixaDocumentoVarzelonte : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmBaixaDocumentoVarzelonte(QWidget *parent = nullptr);
    ~TfrmBaixaDocumentoVarzelonte() override;

    Dinheiro vlTotal;   // what the documents must cover; set by the caller
    Dinheiro vlRestate; // vlTotal - vlLancado
    Dinheiro vlLancado; // sum of the registered lines
    // Lines the dialog opens with: what was typed for a settlement that was not saved.
    QVector<Baixas::TDocumentoBaixa> documentosIniciais;

    QComboBox *cbbFormaPagamento;
    TFloatEdt *EdtValor;
    QLineEdit *EdtObservacoes;
    QPushButton *btnAdicionar;
    TListaDocumentos *lvDocumentos;
    QLabel *lblTotal;
    QLabel *lblRegistrado;
    QPushButton *btnGravar;
    QPushButton *btnCancelar;
    TConsulta qryDados;

    void FormShow() override;
    void btnAdicionarClick();
    void lvDocumentosKeyDown(int tecla);
    void btnGravarClick();
    void LimpaCampos();

    // The registered lines in list order.
    QVector<Baixas::TDocumentoBaixa> Documentos() const;

private:
    void MontaTiposPagamento();
    void EscreveTotais();
    void AdicionaLinha(const Baixas::TDocumentoBaixa &d);
};

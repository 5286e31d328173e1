#pragma once
// Registration of the lots: block, code, the four side measures with the computed area, registry
// and cartographic codes, and the lot's address chosen through cascaded combos (state, city,
// district, street; the street gives the CEP).

#include "Consulta.h"
#include "ufrmCad_SPMestreDetalhe.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TFloatEdt;

class TfrmCadLote : public TfrmCad_SPMestreDetalhe {
    Q_OBJECT
public:
    explicit TfrmCadLote(QWidget *parent = nullptr);
    ~TfrmCadLote() override;

    QGroupBox *grpLote;
    QLineEdit *edtCdLote;
    QComboBox *cbQuadra;
    QLineEdit *edtMatricula;
    QGroupBox *grpEndereco;
    QComboBox *cbUF;
    QComboBox *cbCidade;
    QComboBox *cbBairro;
    QComboBox *cbLogradouro;
    QLineEdit *edtNResidencia;
    QLineEdit *edtCdCEP;
    QGroupBox *grpArea;
    TFloatEdt *edtMetrosLoteFrente;
    TFloatEdt *edtMetrosLoteFundo;
    TFloatEdt *edtMetrosLoteEsquerdo;
    TFloatEdt *edtMetrosLoteDireito;
    TFloatEdt *edtMetrosLote;
    QGroupBox *grpCartografica;
    QLineEdit *edtImovel;
    QLineEdit *edtCartografica;
    TConsulta qryDiversos;

    void MontaQry(bool PreencherCampos) override;
    void SetVisible() override;
    void SetInsert() override;
    void SetUpdate() override;
    void SetDelete() override;
    void SetKey() override;
    void SetFields() override;

    void FormShow() override;
    void tbtGravaClick() override;
    // The user's choices in the address combos.
    void cbUFChange();
    void cbCidadeChange();
    void cbBairroChange();
    void cbLogradouroChange();
    // Any of the four sides changed (typed or set by code): the area is computed again.
    void edtMetrosLoteFrenteChange();

private:
    void MontaQuadras();
    // The blocks read again, the chosen one kept: one saved in the block window while this one was
    // open is offered as soon as the clerk comes to the combo.
    void AtualizaQuadras();
    void MontaEstados();
    void MontaCidades();
    void MontaBairros();
    void MontaLogradouros();
    // Key of the chosen item of a parent combo; 0 on its placeholder.
    int chaveEscolhida(const QComboBox *cb) const;
    void posiciona(QComboBox *cb, int chave);
    void preencheProcedimento(TProcedimento &sp);
    QString cep() const;
};

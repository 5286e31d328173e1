#pragma once
// The real-estate fee export ("Honorários Imobiliária"): the collection expenses received in a
// period on invoices of contracts of type 2, written to an .xlsx workbook (title, band, column
// titles, zebra rows and a totals row) that the desktop then opens.

#include "Consulta.h"
#include "ufrmSimples.h"

#include <functional>
#include <memory>

class QFileDialog;
class QLineEdit;
class QPushButton;
class TPastaExcel;

class TfrmImpDespesasImobiliaria : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmImpDespesasImobiliaria(QWidget *parent = nullptr);
    ~TfrmImpDespesasImobiliaria() override;

    // Contracts of this type are the ones sold through the agency.
    static constexpr int TipoContratoImobiliaria = 2;
    static constexpr int PrimeiraLinhaDados = 7;

    QLineEdit *dtIni;
    QLineEdit *dtFim;
    QPushButton *btnGerar;
    TConsulta qryRelatorio;
    // Shows the save dialog: the file chosen, empty when the user cancels. Replaceable for tests,
    // which answer the real dialog.
    std::function<QString(QFileDialog &)> escolheArquivo;

    void FormShow() override;
    // A form of filters: opened at its own size, never maximized.
    bool TamanhoProprio() const override { return true; }
    void btnGerarClick();
    // The proposed file: the documents folder and "Honorarios_<start>_<end>.xlsx".
    QString ArquivoSugerido() const;
    // The save dialog, proposing that file; ".xlsx" is added before it asks whether to replace one.
    std::unique_ptr<QFileDialog> DialogoSalvar();
    // The workbook of the open query, as it will be written.
    void MontaPlanilha(TPastaExcel &pasta) const;

private:
    void MontaRelatorio();
    void MontaExcel();
    // Written under a temporary name in the same folder, then renamed over `caminho`.
    void Grava(const TPastaExcel &pasta, const QString &caminho) const;
};

/*
 * Edits the contract types, records made of a key and a name. MontaQry selects them, SetFields
 * loads the current one, and ChaveID carries its key to the update and delete procedures. Saving
 * goes through tbtGravaClick, which stops an empty name before the base form takes over.
 */
#include "ufrmCadTipoContrato.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

TfrmCadTipoContrato::TfrmCadTipoContrato(QWidget *parent) : TfrmCad_SP(parent) {
    setObjectName(u"frmCadTipoContrato"_s);
    setWindowTitle(u"Tipo de Contrato"_s);
    cmbLocalizaPor->addItem(u"Tipo de Contrato"_s);
    SPI.setProcedureName(u"SPITipoContrato"_s);
    SPU.setProcedureName(u"SPUTipoContrato"_s);
    SPD.setProcedureName(u"SPDTipoContrato"_s);

    auto *lay = new QGridLayout(tbsDados);
    lay->setContentsMargins(12, 12, 12, 12);
    lblTipoContrato = new QLabel(u"Tipo de Contrato*"_s, tbsDados);
    lblTipoContrato->setObjectName(u"lblTipoContrato"_s);
    edtTipoContrato = new QLineEdit(tbsDados);
    edtTipoContrato->setObjectName(u"edtTipoContrato"_s);
    edtTipoContrato->setMaxLength(50);
    edtTipoContrato->setMinimumWidth(360);
    Maiusculas(edtTipoContrato);
    lblTipoContrato->setBuddy(edtTipoContrato);
    lay->addWidget(lblTipoContrato, 0, 0);
    lay->addWidget(edtTipoContrato, 1, 0);
    // The empty row 2 and column 1 absorb the spare space and keep the edit in the top left
    // corner.
    lay->setRowStretch(2, 1);
    lay->setColumnStretch(1, 1);
    resize(560, 420);
}

TfrmCadTipoContrato::~TfrmCadTipoContrato() = default;

// Starts from cleared parameters, since the same QRY is rebuilt each time; WHERE 1=1 lets each
// filter begin with AND.
void TfrmCadTipoContrato::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = u"SELECT TC.* FROM TipoContrato TC WHERE 1=1"_s;
    if (FiltraPelaChave(PreencherCampos)) {
        sql += u" AND TC.idTipoContrato = :ChaveID"_s;
        QRY.setParam(u"ChaveID"_s, ChaveID);
    }
    // Relies on the name search being the first item of the combo.
    if (GetOp() == TOperacao::l && cmbLocalizaPor->currentIndex() == 0) {
        sql += u" AND "_s + CondicaoBusca(u"TC.nmTipoContrato"_s, u"texto"_s);
        QRY.setParam(u"texto"_s, PadraoContem(EdtTextoLocaliza->text()));
    }
    QRY.setSQL(sql + u" ORDER BY TC.nmTipoContrato"_s + Limite(30));
}

void TfrmCadTipoContrato::SetVisible() {
    Geral->LimpaColunas(dbg);
    Geral->AdicionaColuna(u"nmTipoContrato"_s, u"Tipo Contrato"_s, 400, dbg, 0);
}

void TfrmCadTipoContrato::SetInsert() {
    SPI.set(u"@nmTipoContrato"_s, edtTipoContrato->text());
}

void TfrmCadTipoContrato::SetUpdate() {
    SPU.set(u"@idTipoContrato"_s, ChaveID);
    SPU.set(u"@nmTipoContrato"_s, edtTipoContrato->text());
}

void TfrmCadTipoContrato::SetDelete() {
    SPD.set(u"@idTipoContrato"_s, ChaveID);
}

// Valid only after the insert procedure has run, as the key comes back in its parameter.
void TfrmCadTipoContrato::SetKey() {
    ChaveID = SPI.get(u"@idTipoContrato"_s).toInt();
}

// With no row to show, the previous key and name remain.
void TfrmCadTipoContrato::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(u"idTipoContrato"_s).AsInteger();
    edtTipoContrato->setText(QRY.FieldByName(u"nmTipoContrato"_s).AsString().trimmed());
}

void TfrmCadTipoContrato::Foco() {
    edtTipoContrato->setFocus();
    edtTipoContrato->selectAll();
}

void TfrmCadTipoContrato::tbtGravaClick() {
    // The name is trimmed only for this test, so spaces alone are refused, while SetInsert and
    // SetUpdate pass the text as it stands in the edit.
    if (edtTipoContrato->text().trimmed().isEmpty()) {
        Geral->MSG_OK(u"Informe O Nome do Tipo de Contrato!"_s, true);
        edtTipoContrato->setFocus();
        return;
    }
    TfrmCad_SP::tbtGravaClick();
}

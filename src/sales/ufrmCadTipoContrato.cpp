#include "ufrmCadTipoContrato.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TfrmCadTipoContrato::TfrmCadTipoContrato(QWidget *parent) : TfrmCad_SP(parent) {
    setObjectName(QStringLiteral("frmCadTipoContrato"));
    setWindowTitle(QStringLiteral("Tipo de Contrato"));
    cmbLocalizaPor->addItem(QStringLiteral("Tipo de Contrato"));
    SPI.setProcedureName(QStringLiteral("SPITipoContrato"));
    SPU.setProcedureName(QStringLiteral("SPUTipoContrato"));
    SPD.setProcedureName(QStringLiteral("SPDTipoContrato"));

    auto *lay = new QGridLayout(tbsDados);
    lay->setContentsMargins(12, 12, 12, 12);
    lblTipoContrato = new QLabel(QStringLiteral("Tipo de Contrato*"), tbsDados);
    lblTipoContrato->setObjectName(QStringLiteral("lblTipoContrato"));
    edtTipoContrato = new QLineEdit(tbsDados);
    edtTipoContrato->setObjectName(QStringLiteral("edtTipoContrato"));
    edtTipoContrato->setMaxLength(50);
    edtTipoContrato->setMinimumWidth(360);
    Maiusculas(edtTipoContrato);
    lblTipoContrato->setBuddy(edtTipoContrato);
    lay->addWidget(lblTipoContrato, 0, 0);
    lay->addWidget(edtTipoContrato, 1, 0);
    lay->setRowStretch(2, 1);
    lay->setColumnStretch(1, 1);
    resize(560, 420);
}

TfrmCadTipoContrato::~TfrmCadTipoContrato() = default;

void TfrmCadTipoContrato::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = QStringLiteral("SELECT TC.* FROM TipoContrato TC WHERE 1=1");
    if (FiltraPelaChave(PreencherCampos)) {
        sql += QStringLiteral(" AND TC.idTipoContrato = :ChaveID");
        QRY.setParam(QStringLiteral("ChaveID"), ChaveID);
    }
    if (GetOp() == TOperacao::l && cmbLocalizaPor->currentIndex() == 0) {
        sql += QStringLiteral(" AND ") +
               CondicaoBusca(QStringLiteral("TC.nmTipoContrato"), QStringLiteral("texto"));
        QRY.setParam(QStringLiteral("texto"), PadraoContem(EdtTextoLocaliza->text()));
    }
    QRY.setSQL(sql + QStringLiteral(" ORDER BY TC.nmTipoContrato") + Limite(30));
}

void TfrmCadTipoContrato::SetVisible() {
    Geral->LimpaColunas(dbg);
    Geral->AdicionaColuna(QStringLiteral("nmTipoContrato"), QStringLiteral("Tipo Contrato"), 400, dbg, 0);
}

void TfrmCadTipoContrato::SetInsert() {
    SPI.set(QStringLiteral("@nmTipoContrato"), edtTipoContrato->text());
}

void TfrmCadTipoContrato::SetUpdate() {
    SPU.set(QStringLiteral("@idTipoContrato"), ChaveID);
    SPU.set(QStringLiteral("@nmTipoContrato"), edtTipoContrato->text());
}

void TfrmCadTipoContrato::SetDelete() {
    SPD.set(QStringLiteral("@idTipoContrato"), ChaveID);
}

void TfrmCadTipoContrato::SetKey() {
    ChaveID = SPI.get(QStringLiteral("@idTipoContrato")).toInt();
}

void TfrmCadTipoContrato::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(QStringLiteral("idTipoContrato")).AsInteger();
    edtTipoContrato->setText(QRY.FieldByName(QStringLiteral("nmTipoContrato")).AsString().trimmed());
}

void TfrmCadTipoContrato::Foco() {
    edtTipoContrato->setFocus();
    edtTipoContrato->selectAll();
}

void TfrmCadTipoContrato::tbtGravaClick() {
    if (edtTipoContrato->text().trimmed().isEmpty()) {
        Geral->MSG_OK(QStringLiteral("Informe O Nome do Tipo de Contrato!"), true);
        edtTipoContrato->setFocus();
        return;
    }
    TfrmCad_SP::tbtGravaClick();
}

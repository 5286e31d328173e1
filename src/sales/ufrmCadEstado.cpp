#include "ufrmCadEstado.h"

#include "Geral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TfrmCadEstado::TfrmCadEstado(QWidget *parent) : TfrmCad_SP(parent) {
    setObjectName(QStringLiteral("frmCadEstado"));
    setWindowTitle(QStringLiteral("Cadastro de Estados"));
    setTag(102011000);
    cmbLocalizaPor->addItem(QStringLiteral("Nome"));
    SPI.setProcedureName(QStringLiteral("dbo.SPItbgEstado;1"));
    SPU.setProcedureName(QStringLiteral("dbo.SPUtbgEstado;1"));
    SPD.setProcedureName(QStringLiteral("dbo.SPDtbgEstado;1"));

    auto *lay = new QGridLayout(tbsDados);
    lay->setContentsMargins(12, 12, 12, 12);
    lblSgEstado = new QLabel(QStringLiteral("Sigla"), tbsDados);
    lblSgEstado->setObjectName(QStringLiteral("lblSgEstado"));
    EdtSgEstado = new QLineEdit(tbsDados);
    EdtSgEstado->setObjectName(QStringLiteral("EdtSgEstado"));
    EdtSgEstado->setMaxLength(2);
    EdtSgEstado->setFixedWidth(60);
    lblSgEstado->setBuddy(EdtSgEstado);
    lay->addWidget(lblSgEstado, 0, 0);
    lay->addWidget(EdtSgEstado, 1, 0);
    lay->setRowStretch(2, 1);
    lay->setColumnStretch(1, 1);
    resize(420, 420);
}

TfrmCadEstado::~TfrmCadEstado() = default;

void TfrmCadEstado::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = QStringLiteral("SELECT idEstado, sgEstado FROM estado WHERE 1=1");
    if (FiltraPelaChave(PreencherCampos)) {
        sql += QStringLiteral(" AND idEstado = :ChaveID");
        QRY.setParam(QStringLiteral("ChaveID"), ChaveID);
    }
    if (GetOp() == TOperacao::l && cmbLocalizaPor->currentIndex() == 0) {
        sql += QStringLiteral(" AND ") + CondicaoBusca(QStringLiteral("sgEstado"), QStringLiteral("texto"));
        QRY.setParam(QStringLiteral("texto"), PadraoContem(EdtTextoLocaliza->text()));
    }
    QRY.setSQL(sql + QStringLiteral(" ORDER BY sgEstado") + Limite(100));
}

void TfrmCadEstado::SetVisible() {
    Geral->LimpaColunas(dbg);
    Geral->AdicionaColuna(QStringLiteral("sgEstado"), QStringLiteral("Sigla"), 50, dbg, 0);
}

void TfrmCadEstado::SetInsert() {
    SPI.set(QStringLiteral("@sgEstado"), EdtSgEstado->text());
}

void TfrmCadEstado::SetUpdate() {
    SPU.set(QStringLiteral("@idEstado"), ChaveID);
    SPU.set(QStringLiteral("@sgEstado"), EdtSgEstado->text());
}

void TfrmCadEstado::SetDelete() {
    SPD.set(QStringLiteral("@idEstado"), ChaveID);
}

void TfrmCadEstado::SetKey() {
    ChaveID = SPI.get(QStringLiteral("@idEstado")).toInt();
}

void TfrmCadEstado::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(QStringLiteral("idEstado")).AsInteger();
    EdtSgEstado->setText(QRY.FieldByName(QStringLiteral("sgEstado")).AsString());
}

void TfrmCadEstado::Foco() {
    EdtSgEstado->setFocus();
    EdtSgEstado->selectAll();
}

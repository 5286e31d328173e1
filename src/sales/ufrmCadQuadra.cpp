#include "ufrmCadQuadra.h"

#include "Geral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmCadQuadra::TfrmCadQuadra(QWidget *parent) : TfrmCad_SPMestreDetalhe(parent) {
    setObjectName(QStringLiteral("frmCadQuadra"));
    setWindowTitle(QStringLiteral("Cadastro de Quadra"));
    cmbLocalizaPor->addItem(QStringLiteral("Código Quadra"));
    SPI.setProcedureName(QStringLiteral("dbo.SPIquadra"));
    SPU.setProcedureName(QStringLiteral("dbo.SPUquadra"));
    SPD.setProcedureName(QStringLiteral("dbo.SPDquadra"));
    pgcDados->setTabText(0, QStringLiteral("Dados"));

    auto *lay = new QVBoxLayout(tbsPrincipal);
    lay->setContentsMargins(8, 8, 8, 8);
    grpQuadra = new QGroupBox(QStringLiteral("Quadra"), tbsPrincipal);
    grpQuadra->setObjectName(QStringLiteral("grpQuadra"));
    auto *g = new QGridLayout(grpQuadra);
    lblCdQuadra = new QLabel(QStringLiteral("Código Quadra"), grpQuadra);
    lblCdQuadra->setObjectName(QStringLiteral("lblCdQuadra"));
    edtCdQuadra = new QLineEdit(grpQuadra);
    edtCdQuadra->setObjectName(QStringLiteral("edtCdQuadra"));
    edtCdQuadra->setMaxLength(50);
    edtCdQuadra->setMinimumWidth(200);
    lblCdQuadra->setBuddy(edtCdQuadra);
    g->addWidget(lblCdQuadra, 0, 0);
    g->addWidget(edtCdQuadra, 1, 0);
    g->setColumnStretch(1, 1);
    lay->addWidget(grpQuadra);
    lay->addStretch(1);
    resize(560, 420);
}

TfrmCadQuadra::~TfrmCadQuadra() = default;

void TfrmCadQuadra::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = QStringLiteral("SELECT idQuadra, cdQuadra FROM quadra WHERE 1=1");
    if (FiltraPelaChave(PreencherCampos)) {
        sql += QStringLiteral(" AND idQuadra = :ChaveID");
        QRY.setParam(QStringLiteral("ChaveID"), ChaveID);
    }
    if (GetOp() == TOperacao::l && cmbLocalizaPor->currentIndex() == 0) {
        sql += QStringLiteral(" AND ") + CondicaoBusca(QStringLiteral("cdQuadra"), QStringLiteral("texto"));
        QRY.setParam(QStringLiteral("texto"), PadraoContem(EdtTextoLocaliza->text()));
    }
    QRY.setSQL(sql + QStringLiteral(" ORDER BY idQuadra, cdQuadra") + Limite(25));
}

void TfrmCadQuadra::SetVisible() {
    TfrmCad_SPMestreDetalhe::SetVisible();
    Geral->AdicionaColuna(QStringLiteral("cdQuadra"), QStringLiteral("Código Quadra"), 250, dbg, 0);
}

void TfrmCadQuadra::SetInsert() {
    SPI.set(QStringLiteral("@cdQuadra"), edtCdQuadra->text());
}

void TfrmCadQuadra::SetUpdate() {
    SPU.set(QStringLiteral("@idQuadra"), ChaveID);
    SPU.set(QStringLiteral("@cdQuadra"), edtCdQuadra->text());
}

void TfrmCadQuadra::SetDelete() {
    SPD.set(QStringLiteral("@idQuadra"), ChaveID);
}

void TfrmCadQuadra::SetKey() {
    ChaveID = SPI.get(QStringLiteral("@idQuadra")).toInt();
}

void TfrmCadQuadra::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(QStringLiteral("idQuadra")).AsInteger();
    edtCdQuadra->setText(QRY.FieldByName(QStringLiteral("cdQuadra")).AsString());
}

void TfrmCadQuadra::Foco() {
    edtCdQuadra->setFocus();
    edtCdQuadra->selectAll();
}

void TfrmCadQuadra::tbtGravaClick() {
    if (GetOp() == TOperacao::i || GetOp() == TOperacao::u) {
        // A block is known only by its code: an empty one would be a block nobody can choose.
        if (edtCdQuadra->text().trimmed().isEmpty()) {
            Geral->MSG_OK(QStringLiteral("Informe o código da quadra!"));
            edtCdQuadra->setFocus();
            return;
        }
    }
    TfrmCad_SPMestreDetalhe::tbtGravaClick();
}

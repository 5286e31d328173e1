/*
 * Plugs the state table into the registration protocol of TfrmCad_SP: the constructor names the
 * three stored procedures and builds the single edit field, and the overrides supply the query,
 * the list column and the procedure parameters. ChaveID ties them together: SetFields takes it
 * from the row on display and SetKey from the insert procedure, and the update, the deletion and
 * the query by key send it back.
 */
#include "ufrmCadEstado.h"

#include "Geral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

TfrmCadEstado::TfrmCadEstado(QWidget *parent) : TfrmCad_SP(parent) {
    setObjectName(u"frmCadEstado"_s);
    setWindowTitle(u"Cadastro de Estados"_s);
    setTag(102011000);
    cmbLocalizaPor->addItem(u"Nome"_s);
    SPI.setProcedureName(u"dbo.SPItbgEstado;1"_s);
    SPU.setProcedureName(u"dbo.SPUtbgEstado;1"_s);
    SPD.setProcedureName(u"dbo.SPDtbgEstado;1"_s);

    auto *lay = new QGridLayout(tbsDados);
    lay->setContentsMargins(12, 12, 12, 12);
    lblSgEstado = new QLabel(u"Sigla"_s, tbsDados);
    lblSgEstado->setObjectName(u"lblSgEstado"_s);
    EdtSgEstado = new QLineEdit(tbsDados);
    EdtSgEstado->setObjectName(u"EdtSgEstado"_s);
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

// The conditions are appended to WHERE 1=1, so either may be absent. Parameters of the previous
// run are dropped first, because the new text may no longer contain their names.
void TfrmCadEstado::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = u"SELECT idEstado, sgEstado, nrVersao FROM estado WHERE 1=1"_s;
    if (FiltraPelaChave(PreencherCampos)) {
        sql += u" AND idEstado = :ChaveID"_s;
        QRY.setParam(u"ChaveID"_s, ChaveID);
    }
    // The search choice reads "Nome", but the text is looked up in sgEstado.
    if (GetOp() == TOperacao::l && cmbLocalizaPor->currentIndex() == 0) {
        sql += u" AND "_s + CondicaoBusca(u"sgEstado"_s, u"texto"_s);
        QRY.setParam(u"texto"_s, PadraoContem(EdtTextoLocaliza->text()));
    }
    QRY.setSQL(sql + u" ORDER BY sgEstado"_s + Limite(100));
}

void TfrmCadEstado::SetVisible() {
    Geral->LimpaColunas(dbg);
    Geral->AdicionaColuna(u"sgEstado"_s, u"Sigla"_s, 50, dbg, 0);
}

void TfrmCadEstado::SetInsert() {
    SPI.set(u"@sgEstado"_s, EdtSgEstado->text());
}

void TfrmCadEstado::SetUpdate() {
    SPU.set(u"@idEstado"_s, ChaveID);
    SPU.set(u"@sgEstado"_s, EdtSgEstado->text());
}

void TfrmCadEstado::SetDelete() {
    SPD.set(u"@idEstado"_s, ChaveID);
}

void TfrmCadEstado::SetKey() {
    ChaveID = SPI.get(u"@idEstado"_s).toInt();
}

void TfrmCadEstado::SetFields() {
    // Without a row, ChaveID and the field keep what they held.
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(u"idEstado"_s).AsInteger();
    EdtSgEstado->setText(QRY.FieldByName(u"sgEstado"_s).AsString());
}

void TfrmCadEstado::Foco() {
    EdtSgEstado->setFocus();
    EdtSgEstado->selectAll();
}

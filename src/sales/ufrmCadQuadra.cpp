/*
 * Fills in the hooks of the master-detail registration form for the quadra table, whose only
 * editable column is cdQuadra. MontaQry builds the query, and SetFields copies the current row to
 * the edit and its key to ChaveID, which the update, the delete and the key filter then use. On
 * saving, tbtGravaClick checks the code before handing over to the base form; SetInsert and
 * SetUpdate supply the procedure parameters, and SetKey takes the new key back.
 */
#include "ufrmCadQuadra.h"

#include "Geral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmCadQuadra::TfrmCadQuadra(QWidget *parent) : TfrmCad_SPMestreDetalhe(parent) {
    setObjectName(u"frmCadQuadra"_s);
    setWindowTitle(u"Cadastro de Quadra"_s);
    cmbLocalizaPor->addItem(u"Código Quadra"_s);
    SPI.setProcedureName(u"dbo.SPIquadra"_s);
    SPU.setProcedureName(u"dbo.SPUquadra"_s);
    SPD.setProcedureName(u"dbo.SPDquadra"_s);
    pgcDados->setTabText(0, u"Dados"_s);

    auto *lay = new QVBoxLayout(tbsPrincipal);
    lay->setContentsMargins(8, 8, 8, 8);
    grpQuadra = new QGroupBox(u"Quadra"_s, tbsPrincipal);
    grpQuadra->setObjectName(u"grpQuadra"_s);
    auto *g = new QGridLayout(grpQuadra);
    lblCdQuadra = new QLabel(u"Código Quadra"_s, grpQuadra);
    lblCdQuadra->setObjectName(u"lblCdQuadra"_s);
    edtCdQuadra = new QLineEdit(grpQuadra);
    edtCdQuadra->setObjectName(u"edtCdQuadra"_s);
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

// QRY is reused, so its old parameters go before new text is set. WHERE 1=1 lets none, one or both
// filters be appended with AND.
void TfrmCadQuadra::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = u"SELECT idQuadra, cdQuadra, nrVersao FROM quadra WHERE 1=1"_s;
    if (FiltraPelaChave(PreencherCampos)) {
        sql += u" AND idQuadra = :ChaveID"_s;
        QRY.setParam(u"ChaveID"_s, ChaveID);
    }
    // Index 0 is the code search, so the item added in the constructor must stay first in the
    // combo. The typed text travels as a parameter, not inside the SQL.
    if (GetOp() == TOperacao::l && cmbLocalizaPor->currentIndex() == 0) {
        sql += u" AND "_s + CondicaoBusca(u"cdQuadra"_s, u"texto"_s);
        QRY.setParam(u"texto"_s, PadraoContem(EdtTextoLocaliza->text()));
    }
    QRY.setSQL(sql + u" ORDER BY idQuadra, cdQuadra"_s + Limite(25));
}

void TfrmCadQuadra::SetVisible() {
    TfrmCad_SPMestreDetalhe::SetVisible();
    Geral->AdicionaColuna(u"cdQuadra"_s, u"Código Quadra"_s, 250, dbg, 0);
}

void TfrmCadQuadra::SetInsert() {
    SPI.set(u"@cdQuadra"_s, edtCdQuadra->text());
}

void TfrmCadQuadra::SetUpdate() {
    SPU.set(u"@idQuadra"_s, ChaveID);
    SPU.set(u"@cdQuadra"_s, edtCdQuadra->text());
}

void TfrmCadQuadra::SetDelete() {
    SPD.set(u"@idQuadra"_s, ChaveID);
}

// Reads the key that the insert procedure left in @idQuadra, so it has a value only once SPI has
// run.
void TfrmCadQuadra::SetKey() {
    ChaveID = SPI.get(u"@idQuadra"_s).toInt();
}

// Without a row, ChaveID and the edit keep what they held.
void TfrmCadQuadra::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(u"idQuadra"_s).AsInteger();
    edtCdQuadra->setText(QRY.FieldByName(u"cdQuadra"_s).AsString());
}

void TfrmCadQuadra::Foco() {
    edtCdQuadra->setFocus();
    edtCdQuadra->selectAll();
}

// A code made only of spaces counts as empty. In operations other than the two tested, the base
// form runs at once.
void TfrmCadQuadra::tbtGravaClick() {
    if (GetOp() == TOperacao::i || GetOp() == TOperacao::u) {
        // A block is known only by its code: an empty one would be a block nobody can choose.
        if (edtCdQuadra->text().trimmed().isEmpty()) {
            Geral->MSG_OK(u"Informe o código da quadra!"_s);
            edtCdQuadra->setFocus();
            return;
        }
    }
    TfrmCad_SPMestreDetalhe::tbtGravaClick();
}

/*
 * Edits the charge types: a name, a fine, interest, three expense percentages and an optional
 * fixed IGPM. MontaQry selects the rows and SetFields copies the current one to the inputs, with
 * its key in ChaveID. tbtGravaClick refuses an empty name or a negative value before passing to
 * the base form, and preenche gives the insert and update procedures the same set of values. The
 * IGPM checkbox governs its edit throughout: whether it is enabled, whether it is checked and
 * whether its value is stored.
 */
#include "ufrmCadTipoCobranca.h"

#include "FloatEdt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

TfrmCadTipoCobranca::TfrmCadTipoCobranca(QWidget *parent) : TfrmCad_SP(parent) {
    setObjectName(u"frmCadTipoCobranca"_s);
    setWindowTitle(u"Cadastro do Tipo de Cobrança"_s);
    cmbLocalizaPor->addItem(u"Tipo de Cobrança"_s);
    SPI.setProcedureName(u"SPITipoCobranca;1"_s);
    SPU.setProcedureName(u"SPUTipoCobranca"_s);
    SPD.setProcedureName(u"SPDTipoCobranca"_s);

    // The grid pairs a label row with the input row below it, as in 2 and 3 or 4 and 5. Row 9 and
    // column 3 hold nothing and take the spare space, so a new input there needs the stretches
    // moved on.
    auto *lay = new QGridLayout(tbsDados);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->setHorizontalSpacing(12);
    // The buddy pointer is read when the label is made, so the inputs have to be created before
    // the layout block that calls this.
    auto rotulo = [this](const char *nome, const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, tbsDados);
        l->setObjectName(QString::fromLatin1(nome));
        l->setBuddy(buddy);
        return l;
    };
    auto valor = [this](const char *nome) {
        auto *e = new TFloatEdt(tbsDados);
        e->setObjectName(QString::fromLatin1(nome));
        e->setFixedWidth(110);
        return e;
    };
    edtTipoCobranca = new QLineEdit(tbsDados);
    edtTipoCobranca->setObjectName(u"edtTipoCobranca"_s);
    edtTipoCobranca->setMaxLength(50);
    Maiusculas(edtTipoCobranca);
    edtMulta = valor("edtMulta");
    edtJuros = valor("edtJuros");
    edtDespesaAdm = valor("edtDespesaAdm");
    edtDespesaJuri = valor("edtDespesaJuri");
    edtDespesaExtraJud = valor("edtDespesaExtraJud");
    chkIGPM = new QCheckBox(u"Usar IGPM - Fixo"_s, tbsDados);
    chkIGPM->setObjectName(u"chkIGPM"_s);
    edtIGPM = valor("edtIGPM");
    // The checkbox starts unticked and emits nothing for that first state, so the edit is disabled
    // by hand to match.
    edtIGPM->setEnabled(false);

    lay->addWidget(rotulo("lblTipoCobranca", u"Tipo de Cobrança*"_s, edtTipoCobranca), 0, 0, 1, 3);
    lay->addWidget(edtTipoCobranca, 1, 0, 1, 3);
    lay->addWidget(rotulo("lblMulta", u"Multa (%)"_s, edtMulta), 2, 0);
    lay->addWidget(rotulo("lblJuros", u"Juros (%)"_s, edtJuros), 2, 1);
    lay->addWidget(edtMulta, 3, 0);
    lay->addWidget(edtJuros, 3, 1);
    lay->addWidget(rotulo("lblDespesaAdm", u"Despesa Administrativa(%)"_s, edtDespesaAdm), 4, 0);
    lay->addWidget(rotulo("lblDespesaJuri", u"Despesas Juridicas (%)"_s, edtDespesaJuri), 4, 1);
    lay->addWidget(rotulo("lblDespesaExtraJud", u"Despesas ExtraJudicial (%)"_s, edtDespesaExtraJud), 4, 2);
    lay->addWidget(edtDespesaAdm, 5, 0);
    lay->addWidget(edtDespesaJuri, 5, 1);
    lay->addWidget(edtDespesaExtraJud, 5, 2);
    lay->addWidget(chkIGPM, 6, 0, 1, 2);
    lay->addWidget(rotulo("lblIGPM", u"IGPM  (%)"_s, edtIGPM), 7, 0);
    lay->addWidget(edtIGPM, 8, 0);
    lay->setRowStretch(9, 1);
    lay->setColumnStretch(3, 1);
    // Both the user's click and a state set from code (a record shown, the inputs emptied).
    connect(chkIGPM, &QCheckBox::toggled, this, [this] { chkIGPMClick(); });
    resize(760, 460);
}

// The widgets belong to tbsDados through Qt parenting and are deleted with it, so nothing is
// released here.
TfrmCadTipoCobranca::~TfrmCadTipoCobranca() = default;

// Parameters are cleared first because QRY serves each rebuild, and a ChaveID left from a filtered
// query would have no place in unfiltered text. The two conditions are independent and may both be
// appended.
void TfrmCadTipoCobranca::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = u"SELECT TC.* FROM TipoCobranca TC WHERE 1=1"_s;
    if (FiltraPelaChave(PreencherCampos)) {
        sql += u" AND TC.idTipoCobranca = :ChaveID"_s;
        QRY.setParam(u"ChaveID"_s, ChaveID);
    }
    // Position 0 stands for the name search and must match the order in which the constructor
    // fills the combo.
    if (GetOp() == TOperacao::l && cmbLocalizaPor->currentIndex() == 0) {
        sql += u" AND "_s + CondicaoBusca(u"TC.nmTipoCobranca"_s, u"texto"_s);
        QRY.setParam(u"texto"_s, PadraoContem(EdtTextoLocaliza->text()));
    }
    QRY.setSQL(sql + u" ORDER BY TC.nmTipoCobranca"_s + Limite(30));
}

// The columns are cleared before they are added, so a second call does not show them twice.
void TfrmCadTipoCobranca::SetVisible() {
    Geral->LimpaColunas(dbg);
    Geral->AdicionaColuna(u"nmTipoCobranca"_s, u"Tipo Cobrança"_s, 400, dbg, 0);
    Geral->AdicionaColuna(u"prMulta"_s, u"Multa(%)"_s, 100, dbg, 1);
    Geral->AdicionaColuna(u"prJuros"_s, u"Juros(%) "_s, 100, dbg, 1);
    Geral->AdicionaColuna(u"flUtilizarIGPM"_s, u"IGPM Fixo"_s, 100, dbg, 5);
}

// Shared by SetInsert and SetUpdate, so a new column is added here once, provided both procedures
// take the parameter. The key is left out: the update adds it, and the insert returns it.
void TfrmCadTipoCobranca::preenche(TProcedimento &sp) {
    sp.set(u"@nmTipoCobranca"_s, edtTipoCobranca->text());
    sp.set(u"@prMulta"_s, TGeral::RetornaNulo(edtMulta->Valor()));
    sp.set(u"@prJuros"_s, TGeral::RetornaNulo(edtJuros->Valor()));
    sp.set(u"@vlDespesaAdministrativa"_s, TGeral::RetornaNulo(edtDespesaAdm->Valor()));
    sp.set(u"@vlDespesaJudicial"_s, TGeral::RetornaNulo(edtDespesaJuri->Valor()));
    sp.set(u"@vlDespesaExtraJudicial"_s, TGeral::RetornaNulo(edtDespesaExtraJud->Valor()));
    sp.set(u"@flUtilizarIGPM"_s, chkIGPM->isChecked());
    // An unticked box stores null whatever the disabled edit still shows: with 4.5 left in it and
    // the box cleared, @prIGPM receives null, not 4.5.
    sp.set(u"@prIGPM"_s, chkIGPM->isChecked() ? TGeral::RetornaNulo(edtIGPM->Valor()) : VarNull());
}

void TfrmCadTipoCobranca::SetInsert() {
    preenche(SPI);
}

void TfrmCadTipoCobranca::SetUpdate() {
    preenche(SPU);
    SPU.set(u"@idTipoCobranca"_s, ChaveID);
}

void TfrmCadTipoCobranca::SetDelete() {
    SPD.set(u"@idTipoCobranca"_s, ChaveID);
}

// Takes the key of the row just inserted from the procedure's own parameter, so that ChaveID then
// points at the new record.
void TfrmCadTipoCobranca::SetKey() {
    ChaveID = SPI.get(u"@idTipoCobranca"_s).toInt();
}

// On an empty result the inputs and ChaveID stay as they were.
void TfrmCadTipoCobranca::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(u"idTipoCobranca"_s).AsInteger();
    edtTipoCobranca->setText(QRY.FieldByName(u"nmTipoCobranca"_s).AsString().trimmed());
    edtMulta->setValor(QRY.FieldByName(u"prMulta"_s).AsFloat());
    edtJuros->setValor(QRY.FieldByName(u"prJuros"_s).AsFloat());
    edtDespesaAdm->setValor(QRY.FieldByName(u"vlDespesaAdministrativa"_s).AsFloat());
    edtDespesaJuri->setValor(QRY.FieldByName(u"vlDespesaJudicial"_s).AsFloat());
    edtDespesaExtraJud->setValor(QRY.FieldByName(u"vlDespesaExtraJudicial"_s).AsFloat());
    edtIGPM->setValor(QRY.FieldByName(u"prIGPM"_s).AsFloat());
    chkIGPM->setChecked(QRY.FieldByName(u"flUtilizarIGPM"_s).AsBoolean());
    // setChecked emits toggled only when the state changes. Between two records with the same flag
    // nothing is emitted, so the edit's state is set here in any case.
    chkIGPMClick();
}

void TfrmCadTipoCobranca::Foco() {
    edtTipoCobranca->setFocus();
    edtTipoCobranca->selectAll();
}

// Only the enabled state changes; the number stays in the edit, so unticking and ticking again
// brings it back.
void TfrmCadTipoCobranca::chkIGPMClick() {
    edtIGPM->setEnabled(chkIGPM->isChecked());
}

// The checks run from the top of the form down and stop at the first failure, so one click gives
// one message. Zero passes them all; only values below zero are refused.
void TfrmCadTipoCobranca::tbtGravaClick() {
    // Returns nothing, which lets a check in this void method report and leave in a single return
    // statement.
    auto falha = [this](const QString &texto, QWidget *foco) {
        Geral->MSG_OK(texto, true);
        foco->setFocus();
    };
    if (edtTipoCobranca->text().trimmed().isEmpty())
        return falha(u"Informe O Nome do Tipo de Cobrança!"_s, edtTipoCobranca);
    if (edtMulta->Valor() < 0)
        return falha(u"O Valor da Multa Não Pode ser Negativo!"_s, edtMulta);
    if (edtJuros->Valor() < 0)
        return falha(u"O Valor do Juros Não Pode ser Negativo!"_s, edtJuros);
    if (edtDespesaAdm->Valor() < 0)
        return falha(u"O Valor da Despesa Administrativa Não Pode ser Negativo!"_s, edtDespesaAdm);
    if (edtDespesaJuri->Valor() < 0)
        return falha(u"O Valor da Despesa Juridica Não Pode ser Negativo!"_s, edtDespesaJuri);
    if (edtDespesaExtraJud->Valor() < 0)
        return falha(u"O Valor da Despesa Extra Judicial Não Pode ser Negativo!"_s, edtDespesaExtraJud);
    // Checked only while the box is ticked: otherwise the value is not stored, and a disabled edit
    // could not take the focus. An IGPM of -2 is refused with the box ticked and ignored without
    // it.
    if (chkIGPM->isChecked() && edtIGPM->Valor() < 0)
        return falha(u"O Valor do IGPM Não Pode ser Negativo!"_s, edtIGPM);
    TfrmCad_SP::tbtGravaClick();
}

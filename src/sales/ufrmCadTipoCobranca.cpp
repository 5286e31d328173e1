#include "ufrmCadTipoCobranca.h"

#include "FloatEdt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TfrmCadTipoCobranca::TfrmCadTipoCobranca(QWidget *parent) : TfrmCad_SP(parent) {
    setObjectName(QStringLiteral("frmCadTipoCobranca"));
    setWindowTitle(QStringLiteral("Cadastro do Tipo de Cobrança"));
    cmbLocalizaPor->addItem(QStringLiteral("Tipo de Cobrança"));
    SPI.setProcedureName(QStringLiteral("SPITipoCobranca;1"));
    SPU.setProcedureName(QStringLiteral("SPUTipoCobranca"));
    SPD.setProcedureName(QStringLiteral("SPDTipoCobranca"));

    auto *lay = new QGridLayout(tbsDados);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->setHorizontalSpacing(12);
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
    edtTipoCobranca->setObjectName(QStringLiteral("edtTipoCobranca"));
    edtTipoCobranca->setMaxLength(50);
    Maiusculas(edtTipoCobranca);
    edtMulta = valor("edtMulta");
    edtJuros = valor("edtJuros");
    edtDespesaAdm = valor("edtDespesaAdm");
    edtDespesaJuri = valor("edtDespesaJuri");
    edtDespesaExtraJud = valor("edtDespesaExtraJud");
    chkIGPM = new QCheckBox(QStringLiteral("Usar IGPM - Fixo"), tbsDados);
    chkIGPM->setObjectName(QStringLiteral("chkIGPM"));
    edtIGPM = valor("edtIGPM");
    edtIGPM->setEnabled(false);

    lay->addWidget(rotulo("lblTipoCobranca", QStringLiteral("Tipo de Cobrança*"), edtTipoCobranca), 0, 0, 1,
                   3);
    lay->addWidget(edtTipoCobranca, 1, 0, 1, 3);
    lay->addWidget(rotulo("lblMulta", QStringLiteral("Multa (%)"), edtMulta), 2, 0);
    lay->addWidget(rotulo("lblJuros", QStringLiteral("Juros (%)"), edtJuros), 2, 1);
    lay->addWidget(edtMulta, 3, 0);
    lay->addWidget(edtJuros, 3, 1);
    lay->addWidget(rotulo("lblDespesaAdm", QStringLiteral("Despesa Administrativa(%)"), edtDespesaAdm), 4, 0);
    lay->addWidget(rotulo("lblDespesaJuri", QStringLiteral("Despesas Juridicas (%)"), edtDespesaJuri), 4, 1);
    lay->addWidget(
        rotulo("lblDespesaExtraJud", QStringLiteral("Despesas ExtraJudicial (%)"), edtDespesaExtraJud), 4, 2);
    lay->addWidget(edtDespesaAdm, 5, 0);
    lay->addWidget(edtDespesaJuri, 5, 1);
    lay->addWidget(edtDespesaExtraJud, 5, 2);
    lay->addWidget(chkIGPM, 6, 0, 1, 2);
    lay->addWidget(rotulo("lblIGPM", QStringLiteral("IGPM  (%)"), edtIGPM), 7, 0);
    lay->addWidget(edtIGPM, 8, 0);
    lay->setRowStretch(9, 1);
    lay->setColumnStretch(3, 1);
    // Both the user's click and a state set from code (a record shown, the inputs emptied).
    connect(chkIGPM, &QCheckBox::toggled, this, [this] { chkIGPMClick(); });
    resize(760, 460);
}

TfrmCadTipoCobranca::~TfrmCadTipoCobranca() = default;

void TfrmCadTipoCobranca::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = QStringLiteral("SELECT TC.* FROM TipoCobranca TC WHERE 1=1");
    if (FiltraPelaChave(PreencherCampos)) {
        sql += QStringLiteral(" AND TC.idTipoCobranca = :ChaveID");
        QRY.setParam(QStringLiteral("ChaveID"), ChaveID);
    }
    if (GetOp() == TOperacao::l && cmbLocalizaPor->currentIndex() == 0) {
        sql += QStringLiteral(" AND ") +
               CondicaoBusca(QStringLiteral("TC.nmTipoCobranca"), QStringLiteral("texto"));
        QRY.setParam(QStringLiteral("texto"), PadraoContem(EdtTextoLocaliza->text()));
    }
    QRY.setSQL(sql + QStringLiteral(" ORDER BY TC.nmTipoCobranca") + Limite(30));
}

void TfrmCadTipoCobranca::SetVisible() {
    Geral->LimpaColunas(dbg);
    Geral->AdicionaColuna(QStringLiteral("nmTipoCobranca"), QStringLiteral("Tipo Cobrança"), 400, dbg, 0);
    Geral->AdicionaColuna(QStringLiteral("prMulta"), QStringLiteral("Multa(%)"), 100, dbg, 1);
    Geral->AdicionaColuna(QStringLiteral("prJuros"), QStringLiteral("Juros(%) "), 100, dbg, 1);
    Geral->AdicionaColuna(QStringLiteral("flUtilizarIGPM"), QStringLiteral("IGPM Fixo"), 100, dbg, 5);
}

void TfrmCadTipoCobranca::preenche(TProcedimento &sp) {
    sp.set(QStringLiteral("@nmTipoCobranca"), edtTipoCobranca->text());
    sp.set(QStringLiteral("@prMulta"), TGeral::RetornaNulo(edtMulta->Valor()));
    sp.set(QStringLiteral("@prJuros"), TGeral::RetornaNulo(edtJuros->Valor()));
    sp.set(QStringLiteral("@vlDespesaAdministrativa"), TGeral::RetornaNulo(edtDespesaAdm->Valor()));
    sp.set(QStringLiteral("@vlDespesaJudicial"), TGeral::RetornaNulo(edtDespesaJuri->Valor()));
    sp.set(QStringLiteral("@vlDespesaExtraJudicial"), TGeral::RetornaNulo(edtDespesaExtraJud->Valor()));
    sp.set(QStringLiteral("@flUtilizarIGPM"), chkIGPM->isChecked());
    sp.set(QStringLiteral("@prIGPM"),
           chkIGPM->isChecked() ? TGeral::RetornaNulo(edtIGPM->Valor()) : VarNull());
}

void TfrmCadTipoCobranca::SetInsert() {
    preenche(SPI);
}

void TfrmCadTipoCobranca::SetUpdate() {
    preenche(SPU);
    SPU.set(QStringLiteral("@idTipoCobranca"), ChaveID);
}

void TfrmCadTipoCobranca::SetDelete() {
    SPD.set(QStringLiteral("@idTipoCobranca"), ChaveID);
}

void TfrmCadTipoCobranca::SetKey() {
    ChaveID = SPI.get(QStringLiteral("@idTipoCobranca")).toInt();
}

void TfrmCadTipoCobranca::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(QStringLiteral("idTipoCobranca")).AsInteger();
    edtTipoCobranca->setText(QRY.FieldByName(QStringLiteral("nmTipoCobranca")).AsString().trimmed());
    edtMulta->setValor(QRY.FieldByName(QStringLiteral("prMulta")).AsFloat());
    edtJuros->setValor(QRY.FieldByName(QStringLiteral("prJuros")).AsFloat());
    edtDespesaAdm->setValor(QRY.FieldByName(QStringLiteral("vlDespesaAdministrativa")).AsFloat());
    edtDespesaJuri->setValor(QRY.FieldByName(QStringLiteral("vlDespesaJudicial")).AsFloat());
    edtDespesaExtraJud->setValor(QRY.FieldByName(QStringLiteral("vlDespesaExtraJudicial")).AsFloat());
    edtIGPM->setValor(QRY.FieldByName(QStringLiteral("prIGPM")).AsFloat());
    chkIGPM->setChecked(QRY.FieldByName(QStringLiteral("flUtilizarIGPM")).AsBoolean());
    chkIGPMClick();
}

void TfrmCadTipoCobranca::Foco() {
    edtTipoCobranca->setFocus();
    edtTipoCobranca->selectAll();
}

void TfrmCadTipoCobranca::chkIGPMClick() {
    edtIGPM->setEnabled(chkIGPM->isChecked());
}

void TfrmCadTipoCobranca::tbtGravaClick() {
    auto falha = [this](const QString &texto, QWidget *foco) {
        Geral->MSG_OK(texto, true);
        foco->setFocus();
    };
    if (edtTipoCobranca->text().trimmed().isEmpty())
        return falha(QStringLiteral("Informe O Nome do Tipo de Cobrança!"), edtTipoCobranca);
    if (edtMulta->Valor() < 0)
        return falha(QStringLiteral("O Valor da Multa Não Pode ser Negativo!"), edtMulta);
    if (edtJuros->Valor() < 0)
        return falha(QStringLiteral("O Valor do Juros Não Pode ser Negativo!"), edtJuros);
    if (edtDespesaAdm->Valor() < 0)
        return falha(QStringLiteral("O Valor da Despesa Administrativa Não Pode ser Negativo!"),
                     edtDespesaAdm);
    if (edtDespesaJuri->Valor() < 0)
        return falha(QStringLiteral("O Valor da Despesa Juridica Não Pode ser Negativo!"), edtDespesaJuri);
    if (edtDespesaExtraJud->Valor() < 0)
        return falha(QStringLiteral("O Valor da Despesa Extra Judicial Não Pode ser Negativo!"),
                     edtDespesaExtraJud);
    if (chkIGPM->isChecked() && edtIGPM->Valor() < 0)
        return falha(QStringLiteral("O Valor do IGPM Não Pode ser Negativo!"), edtIGPM);
    TfrmCad_SP::tbtGravaClick();
}

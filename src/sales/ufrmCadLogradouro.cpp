/*
 * Registers streets on top of TfrmCad_SP, adding a district that is picked from another window
 * instead of typed. MontaBairro is the meeting point: showing a row, starting an insert or an
 * update and picking a district all go through it, and it fills idBairro together with the
 * district, city and state texts. idBairro is shared state, read by the list filter, by the check
 * before saving and by the parameters of both saves. ChaveID comes from the displayed row or from
 * the insert procedure and identifies the street to update or delete.
 */
#include "ufrmCadLogradouro.h"

#include "Aplicacao.h"
#include "ModeloConsulta.h"
#include "uDM.h"
#include "ufrmCadBairro.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

TfrmCadLogradouro::TfrmCadLogradouro(QWidget *parent)
    : TfrmCad_SP(parent), qryDados(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmCadLogradouro"_s);
    setWindowTitle(u"Cadastro de Logradouro"_s);
    qryDados.setNome(u"qryDados"_s);
    cmbLocalizaPor->addItem(u"Nome"_s);
    cmbLocalizaPor->addItem(u"Bairro"_s);
    cmbLocalizaPor->addItem(u"Cidade"_s);
    SPI.setProcedureName(u"dbo.SPItbgLogradouro2;1"_s);
    SPU.setProcedureName(u"dbo.SPUtbgLogradouro2;1"_s);
    SPD.setProcedureName(u"dbo.SPDtbgLogradouro;1"_s);

    auto *lay = new QGridLayout(tbsDados);
    lay->setContentsMargins(12, 12, 12, 12);
    auto rotulo = [this](const char *nome, const QString &texto) {
        auto *l = new QLabel(texto, tbsDados);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    auto edit = [this](const char *nome) {
        auto *e = new QLineEdit(tbsDados);
        e->setObjectName(QString::fromLatin1(nome));
        return e;
    };
    lblNmLogradouro = rotulo("lblNmLogradouro", u"Rua"_s);
    edtNmLogradouro = edit("edtNmLogradouro");
    edtNmLogradouro->setMaxLength(100);
    edtNmLogradouro->setMinimumWidth(360);
    lblBairro = rotulo("lblBairro", u"Bairro"_s);
    bedtBairro = edit("bedtBairro");
    bedtBairro->setMinimumWidth(220);
    bedtBairroBotao = BotaoDireito(bedtBairro);
    lblCidade = rotulo("lblCidade", u"Cidade"_s);
    edtCidade = edit("edtCidade");
    edtCidade->setMinimumWidth(180);
    lblSgEstado = rotulo("lblSgEstado", u"UF"_s);
    edtSgEstado = edit("edtSgEstado");
    edtSgEstado->setFixedWidth(50);
    lblCdCEP = rotulo("lblCdCEP", u"CEP"_s);
    edtCdCEP = edit("edtCdCEP");
    // The mask keeps the hyphen in the text even when no digit was typed, so code that needs the
    // bare number goes through CEP().
    edtCdCEP->setInputMask(u"99999-999;_"_s);
    edtCdCEP->setFixedWidth(100);
    // City and state follow the district: shown, never typed in nor visited by Tab.
    SoExibe(edtCidade);
    SoExibe(edtSgEstado);
    // Tab follows the layout: the street, its CEP beside it, then the district.
    setTabOrder(edtNmLogradouro, edtCdCEP);
    setTabOrder(edtCdCEP, bedtBairro);
    lblNmLogradouro->setBuddy(edtNmLogradouro);
    lblBairro->setBuddy(bedtBairro);
    lblCdCEP->setBuddy(edtCdCEP);

    lay->addWidget(lblNmLogradouro, 0, 0, 1, 3);
    lay->addWidget(lblCdCEP, 0, 3);
    lay->addWidget(edtNmLogradouro, 1, 0, 1, 3);
    lay->addWidget(edtCdCEP, 1, 3);
    lay->addWidget(lblBairro, 2, 0);
    lay->addWidget(lblCidade, 2, 1);
    lay->addWidget(lblSgEstado, 2, 2);
    lay->addWidget(bedtBairro, 3, 0);
    lay->addWidget(edtCidade, 3, 1);
    lay->addWidget(edtSgEstado, 3, 2);
    lay->setRowStretch(4, 1);
    lay->setColumnStretch(4, 1);

    connect(bedtBairroBotao, &QAction::triggered, this,
            [this] { Guard([this] { bedtBairroRightButtonClick(); }); });
    connect(cmbLocalizaPor, &QComboBox::activated, this,
            [this] { Guard([this] { cmbLocalizaPorClick(); }); });
    resize(760, 460);
}

TfrmCadLogradouro::~TfrmCadLogradouro() = default;

// Up to four independent conditions are joined by AND: the key, the district, the search text and
// the city. Each sets its parameter in the same branch that adds its SQL, so text and parameters
// stay in step.
void TfrmCadLogradouro::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    // The LEFT JOINs keep a street in the list when its district, city or state is missing; inner
    // joins would hide it.
    QString sql = u"SELECT L.idLogradouro, L.dsLogradouro, L.cdCEP, L.idBairro, B.nmBairro, L.nrVersao, "
                  "C.nmCidade, E.idEstado, E.sgEstado "
                  "FROM logradouro L LEFT JOIN bairro B ON B.idBairro = L.idBairro "
                  "LEFT JOIN cidade C ON C.idCidade = B.idCidade LEFT JOIN estado E ON "
                  "E.idEstado = C.idEstado WHERE 1=1"_s;
    if (FiltraPelaChave(PreencherCampos)) {
        sql += u" AND L.idLogradouro = :ChaveID"_s;
        QRY.setParam(u"ChaveID"_s, ChaveID);
    }
    if (idBairro != 0) {
        sql += u" AND L.idBairro = :idBairro"_s;
        QRY.setParam(u"idBairro"_s, idBairro);
    }
    if (GetOp() == TOperacao::l) {
        const QString texto = EdtTextoLocaliza->text();
        // The index follows the order in which the constructor filled cmbLocalizaPor: street,
        // district, city. Reordering those items means reordering these cases. The street uses the
        // PadraoContem pattern, the other two PadraoInicio.
        switch (cmbLocalizaPor->currentIndex()) {
        case 0:
            sql += u" AND "_s + CondicaoBusca(u"L.dsLogradouro"_s, u"texto"_s);
            QRY.setParam(u"texto"_s, PadraoContem(texto));
            break;
        case 1:
            sql += u" AND "_s + CondicaoBusca(u"B.nmBairro"_s, u"texto"_s);
            QRY.setParam(u"texto"_s, PadraoInicio(texto));
            break;
        case 2:
            sql += u" AND "_s + CondicaoBusca(u"C.nmCidade"_s, u"texto"_s);
            QRY.setParam(u"texto"_s, PadraoInicio(texto));
            break;
        default:
            break;
        }
    }
    // This compares a column of the joined district, so with a city set, streets that have no
    // district drop out despite the LEFT JOIN.
    if (idCidade > 0) {
        sql += u" AND B.idCidade = :idCidade"_s;
        QRY.setParam(u"idCidade"_s, idCidade);
    }
    // A street without a district comes first, as on the original server.
    QRY.setSQL(sql +
               u" ORDER BY C.nmCidade IS NOT NULL, C.nmCidade, B.nmBairro IS NOT NULL, "
               "B.nmBairro, L.dsLogradouro"_s +
               Limite(30));
}

void TfrmCadLogradouro::SetVisible() {
    Geral->LimpaColunas(dbg);
    Geral->AdicionaColuna(u"dsLogradouro"_s, u"Logradouro"_s, 170, dbg, 0);
    Geral->AdicionaColuna(u"cdCEP"_s, u"CEP"_s, 100, dbg, FormatoCampo::CEP);
    Geral->AdicionaColuna(u"nmBairro"_s, u"Bairro"_s, 170, dbg, 0);
    Geral->AdicionaColuna(u"nmCidade"_s, u"Cidade"_s, 150, dbg, 0);
    Geral->AdicionaColuna(u"sgEstado"_s, u"UF"_s, 30, dbg, 0);
}

// Keeps the digits and drops the rest: "12345-678" gives "12345678", and an untouched field, whose
// text is just the hyphen, gives an empty string.
QString TfrmCadLogradouro::CEP() const {
    QString digitos;
    for (const QChar c : edtCdCEP->text())
        if (c.isDigit())
            digitos += c;
    return digitos;
}

void TfrmCadLogradouro::SetInsert() {
    SPI.set(u"@dsLogradouro"_s, edtNmLogradouro->text());
    SPI.set(u"@idBairro"_s, idBairro);
    SPI.set(u"@cdCEP"_s, CEP());
}

void TfrmCadLogradouro::SetUpdate() {
    SPU.set(u"@idLogradouro"_s, ChaveID);
    SPU.set(u"@dsLogradouro"_s, edtNmLogradouro->text());
    SPU.set(u"@idBairro"_s, idBairro);
    SPU.set(u"@cdCEP"_s, CEP());
}

void TfrmCadLogradouro::SetDelete() {
    SPD.set(u"@idLogradouro"_s, ChaveID);
}

void TfrmCadLogradouro::SetKey() {
    ChaveID = SPI.get(u"@idLogradouro"_s).toInt();
}

// The row supplies the street's own data, while the district block is read again by MontaBairro,
// which also sets idBairro for a later save. With no row nothing is touched.
void TfrmCadLogradouro::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(u"idLogradouro"_s).AsInteger();
    edtNmLogradouro->setText(QRY.FieldByName(u"dsLogradouro"_s).AsString().trimmed());
    edtCdCEP->setText(QRY.FieldByName(u"cdCEP"_s).AsString().trimmed());
    MontaBairro(QRY.FieldByName(u"idBairro"_s).AsInteger());
}

void TfrmCadLogradouro::Foco() {
    edtNmLogradouro->setFocus();
    edtNmLogradouro->selectAll();
}

// Reads one district with its city and state and shows the three names. The joins here are inner
// ones, so a district without a city or state gives no row.
void TfrmCadLogradouro::MontaBairro(int id) {
    qryDados.Close();
    qryDados.setSQL(u"SELECT B.idBairro, B.nmBairro, C.nmCidade, E.sgEstado FROM bairro B "
                    "JOIN cidade C ON C.idCidade = B.idCidade JOIN estado E ON E.idEstado = C.idEstado "
                    "WHERE B.idBairro = :id"_s);
    qryDados.setParam(u"id"_s, id);
    Geral->AbreConexao(qryDados);
    // The key is taken from the row read and not from the argument, so idBairro and the names
    // shown come from the same result.
    idBairro = qryDados.FieldByName(u"idBairro"_s).AsInteger();
    bedtBairro->setText(qryDados.FieldByName(u"nmBairro"_s).AsString().trimmed());
    edtCidade->setText(qryDados.FieldByName(u"nmCidade"_s).AsString().trimmed());
    edtSgEstado->setText(qryDados.FieldByName(u"sgEstado"_s).AsString().trimmed());
    qryDados.Close();
}

void TfrmCadLogradouro::tbtIncluiClick() {
    TfrmCad_SP::tbtIncluiClick();
    // NaoInclui is tested after the base has run; when it is set, the insert does not go ahead and
    // the district is left alone.
    if (NaoInclui)
        return;
    // SetInsert sends idBairro, so the district it stands for is put on display for the new
    // street.
    MontaBairro(idBairro);
    // tbtAlteraClick may have disabled the picker during an earlier update; an insert needs it
    // back.
    bedtBairroBotao->setEnabled(true);
}

void TfrmCadLogradouro::tbtAlteraClick() {
    TfrmCad_SP::tbtAlteraClick();
    // The operation is still not an update if the base did not enter it, and then the district
    // block must stay as it is.
    if (GetOp() != TOperacao::u)
        return;
    // While a street is being changed its district is fixed, so the picker is disabled. A street
    // with no district (idBairro 0) skips this branch, so its picker is not disabled here and a
    // district can still be chosen, which tbtGravaClick demands.
    if (idBairro != 0) {
        MontaBairro(idBairro);
        bedtBairroBotao->setEnabled(false);
    }
}

void TfrmCadLogradouro::tbtGravaClick() {
    // Inserts and updates need a district, and the check must precede the base call, which does
    // the saving. Other operations go straight to the base.
    if ((GetOp() == TOperacao::i || GetOp() == TOperacao::u) && idBairro == 0) {
        Geral->MSG_OK(u"Informe o Bairro!"_s);
        bedtBairro->setFocus();
        return;
    }
    TfrmCad_SP::tbtGravaClick();
}

// A text typed for one search column is not carried over to another, and a leftover input mask
// would limit what can be typed.
void TfrmCadLogradouro::cmbLocalizaPorClick() {
    EdtTextoLocaliza->clear();
    EdtTextoLocaliza->setInputMask(QString());
}

void TfrmCadLogradouro::bedtBairroRightButtonClick() {
    const int chave = AbreLocalizador<TfrmCadBairro>();
    // A key of 0 means that no district was picked; the current one then stays.
    if (chave != 0)
        MontaBairro(chave);
}

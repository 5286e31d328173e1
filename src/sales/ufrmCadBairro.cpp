/*
 * Builds and runs the district window on top of the generic registration base TfrmCad_SP, which
 * calls back into the overrides here. MontaQry composes the list or single-record query, SetFields
 * copies the current row into the inputs, and SetInsert, SetUpdate and SetDelete load the
 * parameters of the three stored procedures. The city is held as a key in idCidade, while the city
 * and state boxes are display text that MontaCidade looks up from that key. The saved value comes
 * from idCidade, so code that changes the city has to update both the key and the boxes.
 */
#include "ufrmCadBairro.h"

#include "Aplicacao.h"
#include "uDM.h"
#include "ufrmCadCidade.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

TfrmCadBairro::TfrmCadBairro(QWidget *parent) : TfrmCad_SP(parent), qryCidade(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmCadBairro"_s);
    setWindowTitle(u"Cadastro de Bairros"_s);
    qryCidade.setNome(u"qryCidade"_s);
    // The order of these two items is the index MontaQry uses to pick the search column, so both
    // places have to change together.
    cmbLocalizaPor->addItem(u"Bairro"_s);
    cmbLocalizaPor->addItem(u"Cidade"_s);
    SPI.setProcedureName(u"dbo.SPItbgBairro;1"_s);
    SPU.setProcedureName(u"dbo.SPUtbgBairro;1"_s);
    SPD.setProcedureName(u"dbo.SPDtbgBairro;1"_s);

    auto *lay = new QGridLayout(tbsDados);
    lay->setContentsMargins(12, 12, 12, 12);
    lblNmBairro = new QLabel(u"Nome"_s, tbsDados);
    lblNmBairro->setObjectName(u"lblNmBairro"_s);
    EdtNmBairro = new QLineEdit(tbsDados);
    EdtNmBairro->setObjectName(u"EdtNmBairro"_s);
    EdtNmBairro->setMaxLength(50);
    EdtNmBairro->setMinimumWidth(320);
    lblNmBairro->setBuddy(EdtNmBairro);
    lblCidade = new QLabel(u"Cidade"_s, tbsDados);
    lblCidade->setObjectName(u"lblCidade"_s);
    bedtCidade = new QLineEdit(tbsDados);
    bedtCidade->setObjectName(u"bedtCidade"_s);
    bedtCidade->setMinimumWidth(240);
    bedtCidadeBotao = BotaoDireito(bedtCidade);
    lblCidade->setBuddy(bedtCidade);
    lblSgEstado = new QLabel(u"Estado"_s, tbsDados);
    lblSgEstado->setObjectName(u"lblSgEstado"_s);
    lblSgEstado->hide();
    edtSgEstado = new QLineEdit(tbsDados);
    edtSgEstado->setObjectName(u"edtSgEstado"_s);
    SoExibe(edtSgEstado);
    edtSgEstado->setFixedWidth(50);
    lblAviso = new QLabel(u"(Ao alterar o bairro não é permitido mudar de cidade)"_s, tbsDados);
    lblAviso->setObjectName(u"lblAviso"_s);
    lblAviso->setStyleSheet(u"color: #b00000;"_s);
    lblAviso->hide();
    lay->addWidget(lblNmBairro, 0, 0, 1, 2);
    lay->addWidget(EdtNmBairro, 1, 0, 1, 2);
    lay->addWidget(lblCidade, 2, 0);
    lay->addWidget(lblSgEstado, 2, 1);
    lay->addWidget(bedtCidade, 3, 0);
    lay->addWidget(edtSgEstado, 3, 1, Qt::AlignLeft);
    lay->addWidget(lblAviso, 4, 0, 1, 3);
    lay->setRowStretch(5, 1);
    lay->setColumnStretch(2, 1);
    connect(bedtCidadeBotao, &QAction::triggered, this,
            [this] { Guard([this] { bedtCidadeRightButtonClick(); }); });
}

TfrmCadBairro::~TfrmCadBairro() = default;

// Starts from a neutral WHERE 1=1 so each optional condition can be appended with AND. The
// parameters are cleared first because which ones get bound depends on the conditions added in
// this call.
void TfrmCadBairro::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = u"SELECT B.idBairro, C.nmCidade, B.nmBairro, B.idCidade, E.sgEstado, B.nrVersao "
                  "FROM bairro B JOIN cidade C ON C.idCidade = B.idCidade "
                  "JOIN estado E ON E.idEstado = C.idEstado WHERE 1=1"_s;
    if (FiltraPelaChave(PreencherCampos)) {
        sql += u" AND B.idBairro = :ChaveID"_s;
        QRY.setParam(u"ChaveID"_s, ChaveID);
    }
    if (GetOp() == TOperacao::l) {
        static const char *const colunas[] = {"B.nmBairro", "C.nmCidade"};
        const int k = cmbLocalizaPor->currentIndex();
        // A combo with no current item gives -1; the range check then leaves the text condition
        // out instead of indexing outside the two columns.
        if (k >= 0 && k < 2) {
            sql += u" AND "_s + CondicaoBusca(QString::fromLatin1(colunas[k]), u"texto"_s);
            QRY.setParam(u"texto"_s, PadraoContem(EdtTextoLocaliza->text()));
        }
    }
    // Combines with the text search: with idCidade 7 and "Centro" typed, a district has to match
    // the text and belong to city 7.
    if (idCidade != 0) {
        sql += u" AND B.idCidade = :idCidade"_s;
        QRY.setParam(u"idCidade"_s, idCidade);
    }
    QRY.setSQL(sql + u" ORDER BY B.nmBairro, C.nmCidade"_s + Limite(100));
}

void TfrmCadBairro::SetVisible() {
    Geral->LimpaColunas(dbg);
    Geral->AdicionaColuna(u"nmBairro"_s, u"Bairro"_s, 250, dbg, 0);
    Geral->AdicionaColuna(u"nmCidade"_s, u"Cidade"_s, 200, dbg, 0);
    Geral->AdicionaColuna(u"sgEstado"_s, u"Estado"_s, 40, dbg, 0);
}

// The city goes to the procedure by key; the text in bedtCidade is not sent.
void TfrmCadBairro::SetInsert() {
    SPI.set(u"@nmBairro"_s, EdtNmBairro->text());
    SPI.set(u"@idCidade"_s, idCidade);
}

void TfrmCadBairro::SetUpdate() {
    SPU.set(u"@idBairro"_s, ChaveID);
    SPU.set(u"@nmBairro"_s, EdtNmBairro->text());
    SPU.set(u"@idCidade"_s, idCidade);
}

void TfrmCadBairro::SetDelete() {
    SPD.set(u"@idBairro"_s, ChaveID);
}

// Picks up the key of the inserted district from the insert procedure's own @idBairro parameter,
// so it has a meaning only after SPI has run.
void TfrmCadBairro::SetKey() {
    ChaveID = SPI.get(u"@idBairro"_s).toInt();
}

void TfrmCadBairro::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(u"idBairro"_s).AsInteger();
    EdtNmBairro->setText(QRY.FieldByName(u"nmBairro"_s).AsString());
    const int cidade = QRY.FieldByName(u"idCidade"_s).AsInteger();
    MontaCidade(cidade);
    // Set after the lookup, so an exception while reading the city leaves the previous key in
    // place.
    idCidade = cidade;
}

void TfrmCadBairro::Foco() {
    EdtNmBairro->setFocus();
    EdtNmBairro->selectAll();
}

// Refreshes the city and state boxes from a key but does not store that key: callers keep idCidade
// themselves. Both texts are trimmed before they are shown.
void TfrmCadBairro::MontaCidade(int AidCidade) {
    qryCidade.Close();
    qryCidade.setSQL(u"SELECT C.nmCidade, E.sgEstado FROM cidade C "
                     "JOIN estado E ON E.idEstado = C.idEstado WHERE C.idCidade = :id"_s);
    qryCidade.setParam(u"id"_s, AidCidade);
    Geral->AbreConexao(qryCidade);
    bedtCidade->setText(qryCidade.FieldByName(u"nmCidade"_s).AsString().trimmed());
    edtSgEstado->setText(qryCidade.FieldByName(u"sgEstado"_s).AsString().trimmed());
}

void TfrmCadBairro::tbtIncluiClick() {
    TfrmCad_SP::tbtIncluiClick();
    if (NaoInclui)
        return;
    // The city shown is the city saved: a new district starts in the city kept by the window.
    MontaCidade(idCidade);
    // tbtAlteraClick may have disabled the picker during an earlier edit; a new district needs it
    // to choose its city.
    bedtCidadeBotao->setEnabled(true);
}

void TfrmCadBairro::tbtAlteraClick() {
    TfrmCad_SP::tbtAlteraClick();
    // The base may decline to start the edit, so the notice and the locked picker apply only when
    // the operation really became an update.
    if (GetOp() != TOperacao::u)
        return;
    lblAviso->show();
    if (idCidade != 0) {
        MontaCidade(idCidade);
        bedtCidadeBotao->setEnabled(false);
    }
}

void TfrmCadBairro::tbtGravaClick() {
    // Both the key and the text are required: an emptied city box stops the save even while
    // idCidade still holds a key. Other operations skip the check and go straight to the base.
    if ((GetOp() == TOperacao::i || GetOp() == TOperacao::u) &&
        (idCidade == 0 || bedtCidade->text().isEmpty())) {
        Geral->MSG_OK(u"Informe a Cidade!"_s);
        bedtCidade->setFocus();
        return;
    }
    TfrmCad_SP::tbtGravaClick();
}

void TfrmCadBairro::bedtCidadeRightButtonClick() {
    const int chave = AbreLocalizador<TfrmCadCidade>();
    // Key 0 means nothing was picked, and the current city then stays as it was.
    if (chave != 0) {
        idCidade = chave;
        MontaCidade(chave);
    }
}

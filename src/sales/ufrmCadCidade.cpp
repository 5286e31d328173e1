/*
 * Runs the city window over the generic registration base TfrmCad_SP, which drives the overrides
 * here for listing, showing and saving. MontaQry builds the query, SetFields moves a row to the
 * inputs, and the Set methods hand the inputs to the insert, update and delete procedures. The
 * state is kept as the key idEstado with its abbreviation on display; MontaEstado changes the two
 * together and is the one place in this code that assigns the key. Saving is held back until a
 * state is present.
 */
#include "ufrmCadCidade.h"

#include "Aplicacao.h"
#include "ModeloConsulta.h"
#include "uDM.h"
#include "ufrmCadEstado.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

using namespace Qt::StringLiterals;

TfrmCadCidade::TfrmCadCidade(QWidget *parent) : TfrmCad_SP(parent), qryEstados(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmCadCidade"_s);
    setWindowTitle(u"Cadastro de Cidade"_s);
    setTag(102012000);
    qryEstados.setNome(u"qryEstados"_s);
    // Item 0 searches by city name and item 1 by state abbreviation; the column array in MontaQry
    // follows this same order.
    cmbLocalizaPor->addItem(u"Nome"_s);
    cmbLocalizaPor->addItem(u"Estado"_s);
    SPI.setProcedureName(u"dbo.SPItbgCidade;1"_s);
    SPU.setProcedureName(u"dbo.SPUtbgCidade;1"_s);
    SPD.setProcedureName(u"dbo.SPDtbgCidade;1"_s);

    auto *lay = new QGridLayout(tbsDados);
    lay->setContentsMargins(12, 12, 12, 12);
    lblNmCidade = new QLabel(u"Nome da Cidade"_s, tbsDados);
    lblNmCidade->setObjectName(u"lblNmCidade"_s);
    EdtNmCidade = new QLineEdit(tbsDados);
    EdtNmCidade->setObjectName(u"EdtNmCidade"_s);
    EdtNmCidade->setMaxLength(100);
    EdtNmCidade->setMinimumWidth(320);
    lblNmCidade->setBuddy(EdtNmCidade);
    lblEstado = new QLabel(u"Estado"_s, tbsDados);
    lblEstado->setObjectName(u"lblEstado"_s);
    bedtEstado = new QLineEdit(tbsDados);
    bedtEstado->setObjectName(u"bedtEstado"_s);
    bedtEstado->setFixedWidth(90);
    bedtEstadoBotao = BotaoDireito(bedtEstado);
    lblEstado->setBuddy(bedtEstado);
    lblAviso = new QLabel(u"(Ao alterar a cidade não é permitido mudar de estado)"_s, tbsDados);
    lblAviso->setObjectName(u"lblAviso"_s);
    lblAviso->setStyleSheet(u"color: #b00000;"_s);
    // Hidden until tbtAlteraClick really enters an update.
    lblAviso->hide();
    lay->addWidget(lblNmCidade, 0, 0);
    lay->addWidget(lblEstado, 0, 1);
    lay->addWidget(EdtNmCidade, 1, 0);
    lay->addWidget(bedtEstado, 1, 1);
    lay->addWidget(lblAviso, 2, 0, 1, 3);
    lay->setRowStretch(3, 1);
    lay->setColumnStretch(2, 1);
    connect(bedtEstadoBotao, &QAction::triggered, this,
            [this] { Guard([this] { bedtEstadoRightButtonClick(); }); });
}

TfrmCadCidade::~TfrmCadCidade() = default;

// Each call rebuilds the statement and its parameters from nothing, since the key and text
// conditions are optional. For a search by state with "SP" typed, index 1 selects E.sgEstado and
// the text is bound as a contains pattern.
void TfrmCadCidade::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = u"SELECT C.idCidade, C.nmCidade, C.idEstado, E.sgEstado, C.nrVersao "
                  "FROM cidade C JOIN estado E ON E.idEstado = C.idEstado WHERE 1=1"_s;
    if (FiltraPelaChave(PreencherCampos)) {
        sql += u" AND C.idCidade = :ChaveID"_s;
        QRY.setParam(u"ChaveID"_s, ChaveID);
    }
    if (GetOp() == TOperacao::l) {
        static const char *const colunas[] = {"C.nmCidade", "E.sgEstado"};
        const int k = cmbLocalizaPor->currentIndex();
        // An index of -1, from a combo without a current item, adds no text condition and the
        // first 100 cities are listed.
        if (k >= 0 && k < 2) {
            sql += u" AND "_s + CondicaoBusca(QString::fromLatin1(colunas[k]), u"texto"_s);
            QRY.setParam(u"texto"_s, PadraoContem(EdtTextoLocaliza->text()));
        }
    }
    QRY.setSQL(sql + u" ORDER BY C.idCidade"_s + Limite(100));
}

void TfrmCadCidade::SetVisible() {
    // Only the clerk's columns, with their captions: the state's key and the row's version stay out.
    Geral->LimpaColunas(dbg);
    Geral->AdicionaColuna(u"idCidade"_s, u"Código"_s, 60, dbg, 0);
    Geral->AdicionaColuna(u"nmCidade"_s, u"Cidade"_s, 150, dbg, 0);
    Geral->AdicionaColuna(u"sgEstado"_s, u"Estado"_s, 100, dbg, 0);
}

void TfrmCadCidade::SetInsert() {
    SPI.set(u"@nmCidade"_s, EdtNmCidade->text());
    SPI.set(u"@idEstado"_s, idEstado);
}

// Uses ChaveID, which SetFields took from the row on display, to name the city being changed; the
// state goes by its key.
void TfrmCadCidade::SetUpdate() {
    SPU.set(u"@idCidade"_s, ChaveID);
    SPU.set(u"@nmCidade"_s, EdtNmCidade->text());
    SPU.set(u"@idEstado"_s, idEstado);
}

void TfrmCadCidade::SetDelete() {
    SPD.set(u"@idCidade"_s, ChaveID);
}

// Reads back the key the insert procedure left in @idCidade, so it has to run after SPI was
// executed.
void TfrmCadCidade::SetKey() {
    ChaveID = SPI.get(u"@idCidade"_s).toInt();
}

void TfrmCadCidade::SetFields() {
    // Without a row the inputs and ChaveID keep what they had.
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(u"idCidade"_s).AsInteger();
    EdtNmCidade->setText(QRY.FieldByName(u"nmCidade"_s).AsString());
    MontaEstado(QRY.FieldByName(u"idEstado"_s).AsInteger());
}

void TfrmCadCidade::Foco() {
    EdtNmCidade->setFocus();
    EdtNmCidade->selectAll();
}

// Shows a state and makes it the one to be saved. The key is assigned after the query opened, so a
// lookup that throws leaves the earlier idEstado in force. Callers need not set the key
// themselves.
void TfrmCadCidade::MontaEstado(int AidEstado) {
    qryEstados.Close();
    qryEstados.setSQL(u"SELECT RTRIM(CAST(idEstado AS VARCHAR(10))) AS idEstado, RTRIM(sgEstado) AS "
                      "sgEstado FROM estado WHERE idEstado = :id"_s);
    qryEstados.setParam(u"id"_s, AidEstado);
    Geral->AbreConexao(qryEstados);
    idEstado = AidEstado;
    bedtEstado->setText(qryEstados.FieldByName(u"sgEstado"_s).AsString().trimmed());
}

void TfrmCadCidade::tbtIncluiClick() {
    TfrmCad_SP::tbtIncluiClick();
    // When the base refuses the insert, the state on display is left alone.
    if (NaoInclui)
        return;
    // The state shown is the state saved: a new city starts with the state last shown.
    if (idEstado != 0)
        MontaEstado(idEstado);
}

void TfrmCadCidade::tbtAlteraClick() {
    TfrmCad_SP::tbtAlteraClick();
    if (GetOp() == TOperacao::u)
        lblAviso->show();
}

void TfrmCadCidade::tbtGravaClick() {
    // Looks at the key and the text together: a city with idEstado 0, or with the state box
    // emptied, is not sent to the procedures. Searches and deletions pass through unchecked.
    if ((GetOp() == TOperacao::i || GetOp() == TOperacao::u) &&
        (idEstado == 0 || bedtEstado->text().isEmpty())) {
        Geral->MSG_OK(u"Informe o Estado!"_s);
        bedtEstado->setFocus();
        return;
    }
    TfrmCad_SP::tbtGravaClick();
}

void TfrmCadCidade::bedtEstadoRightButtonClick() {
    const int chave = AbreLocalizador<TfrmCadEstado>();
    // A result of 0 means the state window closed without a choice, so the current state stays.
    if (chave != 0)
        MontaEstado(chave);
}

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

TfrmCadCidade::TfrmCadCidade(QWidget *parent) : TfrmCad_SP(parent), qryEstados(&DM->ADOConnectionVarzelonte) {
    setObjectName(QStringLiteral("frmCadCidade"));
    setWindowTitle(QStringLiteral("Cadastro de Cidade"));
    setTag(102012000);
    qryEstados.setNome(QStringLiteral("qryEstados"));
    cmbLocalizaPor->addItem(QStringLiteral("Nome"));
    cmbLocalizaPor->addItem(QStringLiteral("Estado"));
    SPI.setProcedureName(QStringLiteral("dbo.SPItbgCidade;1"));
    SPU.setProcedureName(QStringLiteral("dbo.SPUtbgCidade;1"));
    SPD.setProcedureName(QStringLiteral("dbo.SPDtbgCidade;1"));

    auto *lay = new QGridLayout(tbsDados);
    lay->setContentsMargins(12, 12, 12, 12);
    lblNmCidade = new QLabel(QStringLiteral("Nome da Cidade"), tbsDados);
    lblNmCidade->setObjectName(QStringLiteral("lblNmCidade"));
    EdtNmCidade = new QLineEdit(tbsDados);
    EdtNmCidade->setObjectName(QStringLiteral("EdtNmCidade"));
    EdtNmCidade->setMaxLength(100);
    EdtNmCidade->setMinimumWidth(320);
    lblNmCidade->setBuddy(EdtNmCidade);
    lblEstado = new QLabel(QStringLiteral("Estado"), tbsDados);
    lblEstado->setObjectName(QStringLiteral("lblEstado"));
    bedtEstado = new QLineEdit(tbsDados);
    bedtEstado->setObjectName(QStringLiteral("bedtEstado"));
    bedtEstado->setFixedWidth(90);
    bedtEstadoBotao = BotaoDireito(bedtEstado);
    lblEstado->setBuddy(bedtEstado);
    lblAviso = new QLabel(QStringLiteral("(Ao alterar a cidade não é permitido mudar de estado)"), tbsDados);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setStyleSheet(QStringLiteral("color: #b00000;"));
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

void TfrmCadCidade::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = QStringLiteral("SELECT C.idCidade, C.nmCidade, C.idEstado, E.sgEstado "
                                 "FROM cidade C JOIN estado E ON E.idEstado = C.idEstado WHERE 1=1");
    if (FiltraPelaChave(PreencherCampos)) {
        sql += QStringLiteral(" AND C.idCidade = :ChaveID");
        QRY.setParam(QStringLiteral("ChaveID"), ChaveID);
    }
    if (GetOp() == TOperacao::l) {
        static const char *const colunas[] = {"C.nmCidade", "E.sgEstado"};
        const int k = cmbLocalizaPor->currentIndex();
        if (k >= 0 && k < 2) {
            sql += QStringLiteral(" AND ") +
                   CondicaoBusca(QString::fromLatin1(colunas[k]), QStringLiteral("texto"));
            QRY.setParam(QStringLiteral("texto"), PadraoContem(EdtTextoLocaliza->text()));
        }
    }
    QRY.setSQL(sql + QStringLiteral(" ORDER BY C.idCidade") + Limite(100));
}

void TfrmCadCidade::SetVisible() {
    // The default columns: one per field, titled by its name, without the state's key.
    Geral->LimpaColunas(dbg);
    const int estado = DTS->colunaDoCampo(QStringLiteral("idEstado"));
    if (estado >= 0)
        dbg->setColumnHidden(estado, true);
    const int nome = DTS->colunaDoCampo(QStringLiteral("nmCidade"));
    if (nome >= 0)
        dbg->setColumnWidth(nome, 150);
    const int sigla = DTS->colunaDoCampo(QStringLiteral("sgEstado"));
    if (sigla >= 0)
        dbg->setColumnWidth(sigla, 100);
}

void TfrmCadCidade::SetInsert() {
    SPI.set(QStringLiteral("@nmCidade"), EdtNmCidade->text());
    SPI.set(QStringLiteral("@idEstado"), idEstado);
}

void TfrmCadCidade::SetUpdate() {
    SPU.set(QStringLiteral("@idCidade"), ChaveID);
    SPU.set(QStringLiteral("@nmCidade"), EdtNmCidade->text());
    SPU.set(QStringLiteral("@idEstado"), idEstado);
}

void TfrmCadCidade::SetDelete() {
    SPD.set(QStringLiteral("@idCidade"), ChaveID);
}

void TfrmCadCidade::SetKey() {
    ChaveID = SPI.get(QStringLiteral("@idCidade")).toInt();
}

void TfrmCadCidade::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(QStringLiteral("idCidade")).AsInteger();
    EdtNmCidade->setText(QRY.FieldByName(QStringLiteral("nmCidade")).AsString());
    MontaEstado(QRY.FieldByName(QStringLiteral("idEstado")).AsInteger());
}

void TfrmCadCidade::Foco() {
    EdtNmCidade->setFocus();
    EdtNmCidade->selectAll();
}

void TfrmCadCidade::MontaEstado(int AidEstado) {
    qryEstados.Close();
    qryEstados.setSQL(
        QStringLiteral("SELECT RTRIM(CAST(idEstado AS VARCHAR(10))) AS idEstado, RTRIM(sgEstado) AS "
                       "sgEstado FROM estado WHERE idEstado = :id"));
    qryEstados.setParam(QStringLiteral("id"), AidEstado);
    Geral->AbreConexao(qryEstados);
    idEstado = AidEstado;
    bedtEstado->setText(qryEstados.FieldByName(QStringLiteral("sgEstado")).AsString().trimmed());
}

void TfrmCadCidade::tbtIncluiClick() {
    TfrmCad_SP::tbtIncluiClick();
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
    if ((GetOp() == TOperacao::i || GetOp() == TOperacao::u) &&
        (idEstado == 0 || bedtEstado->text().isEmpty())) {
        Geral->MSG_OK(QStringLiteral("Informe o Estado!"));
        bedtEstado->setFocus();
        return;
    }
    TfrmCad_SP::tbtGravaClick();
}

void TfrmCadCidade::bedtEstadoRightButtonClick() {
    const int chave = AbreLocalizador<TfrmCadEstado>();
    if (chave != 0)
        MontaEstado(chave);
}

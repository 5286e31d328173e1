#include "ufrmCadBairro.h"

#include "Aplicacao.h"
#include "uDM.h"
#include "ufrmCadCidade.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TfrmCadBairro::TfrmCadBairro(QWidget *parent) : TfrmCad_SP(parent), qryCidade(&DM->ADOConnectionVarzelonte) {
    setObjectName(QStringLiteral("frmCadBairro"));
    setWindowTitle(QStringLiteral("Cadastro de Bairros"));
    qryCidade.setNome(QStringLiteral("qryCidade"));
    cmbLocalizaPor->addItem(QStringLiteral("Bairro"));
    cmbLocalizaPor->addItem(QStringLiteral("Cidade"));
    SPI.setProcedureName(QStringLiteral("dbo.SPItbgBairro;1"));
    SPU.setProcedureName(QStringLiteral("dbo.SPUtbgBairro;1"));
    SPD.setProcedureName(QStringLiteral("dbo.SPDtbgBairro;1"));

    auto *lay = new QGridLayout(tbsDados);
    lay->setContentsMargins(12, 12, 12, 12);
    lblNmBairro = new QLabel(QStringLiteral("Nome"), tbsDados);
    lblNmBairro->setObjectName(QStringLiteral("lblNmBairro"));
    EdtNmBairro = new QLineEdit(tbsDados);
    EdtNmBairro->setObjectName(QStringLiteral("EdtNmBairro"));
    EdtNmBairro->setMaxLength(50);
    EdtNmBairro->setMinimumWidth(320);
    lblNmBairro->setBuddy(EdtNmBairro);
    lblCidade = new QLabel(QStringLiteral("Cidade"), tbsDados);
    lblCidade->setObjectName(QStringLiteral("lblCidade"));
    bedtCidade = new QLineEdit(tbsDados);
    bedtCidade->setObjectName(QStringLiteral("bedtCidade"));
    bedtCidade->setMinimumWidth(240);
    bedtCidadeBotao = BotaoDireito(bedtCidade);
    lblCidade->setBuddy(bedtCidade);
    lblSgEstado = new QLabel(QStringLiteral("Estado"), tbsDados);
    lblSgEstado->setObjectName(QStringLiteral("lblSgEstado"));
    lblSgEstado->hide();
    edtSgEstado = new QLineEdit(tbsDados);
    edtSgEstado->setObjectName(QStringLiteral("edtSgEstado"));
    edtSgEstado->setReadOnly(true);
    edtSgEstado->setFixedWidth(50);
    lblAviso = new QLabel(QStringLiteral("(Ao alterar o bairro não é permitido mudar de cidade)"), tbsDados);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setStyleSheet(QStringLiteral("color: #b00000;"));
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

void TfrmCadBairro::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = QStringLiteral("SELECT B.idBairro, C.nmCidade, B.nmBairro, B.idCidade, E.sgEstado "
                                 "FROM bairro B JOIN cidade C ON C.idCidade = B.idCidade "
                                 "JOIN estado E ON E.idEstado = C.idEstado WHERE 1=1");
    if (FiltraPelaChave(PreencherCampos)) {
        sql += QStringLiteral(" AND B.idBairro = :ChaveID");
        QRY.setParam(QStringLiteral("ChaveID"), ChaveID);
    }
    if (GetOp() == TOperacao::l) {
        static const char *const colunas[] = {"B.nmBairro", "C.nmCidade"};
        const int k = cmbLocalizaPor->currentIndex();
        if (k >= 0 && k < 2) {
            sql += QStringLiteral(" AND ") +
                   CondicaoBusca(QString::fromLatin1(colunas[k]), QStringLiteral("texto"));
            QRY.setParam(QStringLiteral("texto"), PadraoContem(EdtTextoLocaliza->text()));
        }
    }
    if (idCidade != 0) {
        sql += QStringLiteral(" AND B.idCidade = :idCidade");
        QRY.setParam(QStringLiteral("idCidade"), idCidade);
    }
    QRY.setSQL(sql + QStringLiteral(" ORDER BY B.nmBairro, C.nmCidade") + Limite(100));
}

void TfrmCadBairro::SetVisible() {
    Geral->LimpaColunas(dbg);
    Geral->AdicionaColuna(QStringLiteral("nmBairro"), QStringLiteral("Bairro"), 250, dbg, 0);
    Geral->AdicionaColuna(QStringLiteral("nmCidade"), QStringLiteral("Cidade"), 200, dbg, 0);
    Geral->AdicionaColuna(QStringLiteral("sgEstado"), QStringLiteral("Estado"), 40, dbg, 0);
}

void TfrmCadBairro::SetInsert() {
    SPI.set(QStringLiteral("@nmBairro"), EdtNmBairro->text());
    SPI.set(QStringLiteral("@idCidade"), idCidade);
}

void TfrmCadBairro::SetUpdate() {
    SPU.set(QStringLiteral("@idBairro"), ChaveID);
    SPU.set(QStringLiteral("@nmBairro"), EdtNmBairro->text());
    SPU.set(QStringLiteral("@idCidade"), idCidade);
}

void TfrmCadBairro::SetDelete() {
    SPD.set(QStringLiteral("@idBairro"), ChaveID);
}

void TfrmCadBairro::SetKey() {
    ChaveID = SPI.get(QStringLiteral("@idBairro")).toInt();
}

void TfrmCadBairro::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(QStringLiteral("idBairro")).AsInteger();
    EdtNmBairro->setText(QRY.FieldByName(QStringLiteral("nmBairro")).AsString());
    const int cidade = QRY.FieldByName(QStringLiteral("idCidade")).AsInteger();
    MontaCidade(cidade);
    idCidade = cidade;
}

void TfrmCadBairro::Foco() {
    EdtNmBairro->setFocus();
    EdtNmBairro->selectAll();
}

void TfrmCadBairro::MontaCidade(int AidCidade) {
    qryCidade.Close();
    qryCidade.setSQL(QStringLiteral("SELECT C.nmCidade, E.sgEstado FROM cidade C "
                                    "JOIN estado E ON E.idEstado = C.idEstado WHERE C.idCidade = :id"));
    qryCidade.setParam(QStringLiteral("id"), AidCidade);
    Geral->AbreConexao(qryCidade);
    bedtCidade->setText(qryCidade.FieldByName(QStringLiteral("nmCidade")).AsString().trimmed());
    edtSgEstado->setText(qryCidade.FieldByName(QStringLiteral("sgEstado")).AsString().trimmed());
}

void TfrmCadBairro::tbtIncluiClick() {
    TfrmCad_SP::tbtIncluiClick();
    if (NaoInclui)
        return;
    // The city shown is the city saved: a new district starts in the city kept by the window.
    MontaCidade(idCidade);
    bedtCidadeBotao->setEnabled(true);
}

void TfrmCadBairro::tbtAlteraClick() {
    TfrmCad_SP::tbtAlteraClick();
    if (GetOp() != TOperacao::u)
        return;
    lblAviso->show();
    if (idCidade != 0) {
        MontaCidade(idCidade);
        bedtCidadeBotao->setEnabled(false);
    }
}

void TfrmCadBairro::tbtGravaClick() {
    if ((GetOp() == TOperacao::i || GetOp() == TOperacao::u) &&
        (idCidade == 0 || bedtCidade->text().isEmpty())) {
        Geral->MSG_OK(QStringLiteral("Informe a Cidade!"));
        bedtCidade->setFocus();
        return;
    }
    TfrmCad_SP::tbtGravaClick();
}

void TfrmCadBairro::bedtCidadeRightButtonClick() {
    const int chave = AbreLocalizador<TfrmCadCidade>();
    if (chave != 0) {
        idCidade = chave;
        MontaCidade(chave);
    }
}

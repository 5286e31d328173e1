#include "ufrmCadLogradouro.h"

#include "Aplicacao.h"
#include "uDM.h"
#include "ufrmCadBairro.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TfrmCadLogradouro::TfrmCadLogradouro(QWidget *parent)
    : TfrmCad_SP(parent), qryDados(&DM->ADOConnectionVarzelonte) {
    setObjectName(QStringLiteral("frmCadLogradouro"));
    setWindowTitle(QStringLiteral("Cadastro de Logradouro"));
    qryDados.setNome(QStringLiteral("qryDados"));
    cmbLocalizaPor->addItem(QStringLiteral("Nome"));
    cmbLocalizaPor->addItem(QStringLiteral("Bairro"));
    cmbLocalizaPor->addItem(QStringLiteral("Cidade"));
    SPI.setProcedureName(QStringLiteral("dbo.SPItbgLogradouro2;1"));
    SPU.setProcedureName(QStringLiteral("dbo.SPUtbgLogradouro2;1"));
    SPD.setProcedureName(QStringLiteral("dbo.SPDtbgLogradouro;1"));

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
    lblNmLogradouro = rotulo("lblNmLogradouro", QStringLiteral("Rua"));
    edtNmLogradouro = edit("edtNmLogradouro");
    edtNmLogradouro->setMaxLength(100);
    edtNmLogradouro->setMinimumWidth(360);
    lblBairro = rotulo("lblBairro", QStringLiteral("Bairro"));
    bedtBairro = edit("bedtBairro");
    bedtBairro->setMinimumWidth(220);
    bedtBairroBotao = BotaoDireito(bedtBairro);
    lblCidade = rotulo("lblCidade", QStringLiteral("Cidade"));
    edtCidade = edit("edtCidade");
    edtCidade->setReadOnly(true);
    edtCidade->setMinimumWidth(180);
    lblSgEstado = rotulo("lblSgEstado", QStringLiteral("UF"));
    edtSgEstado = edit("edtSgEstado");
    edtSgEstado->setReadOnly(true);
    edtSgEstado->setFixedWidth(50);
    lblCdCEP = rotulo("lblCdCEP", QStringLiteral("CEP"));
    edtCdCEP = edit("edtCdCEP");
    edtCdCEP->setInputMask(QStringLiteral("99999-999;_"));
    edtCdCEP->setFixedWidth(100);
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

void TfrmCadLogradouro::MontaQry(bool PreencherCampos) {
    QRY.limpaParametros();
    QString sql = QStringLiteral("SELECT L.idLogradouro, L.dsLogradouro, L.cdCEP, L.idBairro, B.nmBairro, "
                                 "C.nmCidade, E.idEstado, E.sgEstado "
                                 "FROM logradouro L LEFT JOIN bairro B ON B.idBairro = L.idBairro "
                                 "LEFT JOIN cidade C ON C.idCidade = B.idCidade LEFT JOIN estado E ON "
                                 "E.idEstado = C.idEstado WHERE 1=1");
    if (FiltraPelaChave(PreencherCampos)) {
        sql += QStringLiteral(" AND L.idLogradouro = :ChaveID");
        QRY.setParam(QStringLiteral("ChaveID"), ChaveID);
    }
    if (idBairro != 0) {
        sql += QStringLiteral(" AND L.idBairro = :idBairro");
        QRY.setParam(QStringLiteral("idBairro"), idBairro);
    }
    if (GetOp() == TOperacao::l) {
        const QString texto = EdtTextoLocaliza->text();
        switch (cmbLocalizaPor->currentIndex()) {
        case 0:
            sql += QStringLiteral(" AND ") +
                   CondicaoBusca(QStringLiteral("L.dsLogradouro"), QStringLiteral("texto"));
            QRY.setParam(QStringLiteral("texto"), PadraoContem(texto));
            break;
        case 1:
            sql += QStringLiteral(" AND ") +
                   CondicaoBusca(QStringLiteral("B.nmBairro"), QStringLiteral("texto"));
            QRY.setParam(QStringLiteral("texto"), PadraoInicio(texto));
            break;
        case 2:
            sql += QStringLiteral(" AND ") +
                   CondicaoBusca(QStringLiteral("C.nmCidade"), QStringLiteral("texto"));
            QRY.setParam(QStringLiteral("texto"), PadraoInicio(texto));
            break;
        default:
            break;
        }
    }
    if (idCidade > 0) {
        sql += QStringLiteral(" AND B.idCidade = :idCidade");
        QRY.setParam(QStringLiteral("idCidade"), idCidade);
    }
    // A street without a district comes first, as on the original server.
    QRY.setSQL(sql +
               QStringLiteral(" ORDER BY C.nmCidade IS NOT NULL, C.nmCidade, B.nmBairro IS NOT NULL, "
                              "B.nmBairro, L.dsLogradouro") +
               Limite(30));
}

void TfrmCadLogradouro::SetVisible() {
    Geral->LimpaColunas(dbg);
    Geral->AdicionaColuna(QStringLiteral("dsLogradouro"), QStringLiteral("Logradouro"), 170, dbg, 0);
    Geral->AdicionaColuna(QStringLiteral("cdCEP"), QStringLiteral("CEP"), 100, dbg, 0);
    Geral->AdicionaColuna(QStringLiteral("nmBairro"), QStringLiteral("Bairro"), 170, dbg, 0);
    Geral->AdicionaColuna(QStringLiteral("nmCidade"), QStringLiteral("Cidade"), 150, dbg, 0);
    Geral->AdicionaColuna(QStringLiteral("sgEstado"), QStringLiteral("UF"), 30, dbg, 0);
}

QString TfrmCadLogradouro::CEP() const {
    QString digitos;
    for (const QChar c : edtCdCEP->text())
        if (c.isDigit())
            digitos += c;
    return digitos;
}

void TfrmCadLogradouro::SetInsert() {
    SPI.set(QStringLiteral("@dsLogradouro"), edtNmLogradouro->text());
    SPI.set(QStringLiteral("@idBairro"), idBairro);
    SPI.set(QStringLiteral("@cdCEP"), CEP());
}

void TfrmCadLogradouro::SetUpdate() {
    SPU.set(QStringLiteral("@idLogradouro"), ChaveID);
    SPU.set(QStringLiteral("@dsLogradouro"), edtNmLogradouro->text());
    SPU.set(QStringLiteral("@idBairro"), idBairro);
    SPU.set(QStringLiteral("@cdCEP"), CEP());
}

void TfrmCadLogradouro::SetDelete() {
    SPD.set(QStringLiteral("@idLogradouro"), ChaveID);
}

void TfrmCadLogradouro::SetKey() {
    ChaveID = SPI.get(QStringLiteral("@idLogradouro")).toInt();
}

void TfrmCadLogradouro::SetFields() {
    if (!TemRegistros())
        return;
    ChaveID = QRY.FieldByName(QStringLiteral("idLogradouro")).AsInteger();
    edtNmLogradouro->setText(QRY.FieldByName(QStringLiteral("dsLogradouro")).AsString().trimmed());
    edtCdCEP->setText(QRY.FieldByName(QStringLiteral("cdCEP")).AsString().trimmed());
    MontaBairro(QRY.FieldByName(QStringLiteral("idBairro")).AsInteger());
}

void TfrmCadLogradouro::Foco() {
    edtNmLogradouro->setFocus();
    edtNmLogradouro->selectAll();
}

void TfrmCadLogradouro::MontaBairro(int id) {
    qryDados.Close();
    qryDados.setSQL(
        QStringLiteral("SELECT B.idBairro, B.nmBairro, C.nmCidade, E.sgEstado FROM bairro B "
                       "JOIN cidade C ON C.idCidade = B.idCidade JOIN estado E ON E.idEstado = C.idEstado "
                       "WHERE B.idBairro = :id"));
    qryDados.setParam(QStringLiteral("id"), id);
    Geral->AbreConexao(qryDados);
    idBairro = qryDados.FieldByName(QStringLiteral("idBairro")).AsInteger();
    bedtBairro->setText(qryDados.FieldByName(QStringLiteral("nmBairro")).AsString().trimmed());
    edtCidade->setText(qryDados.FieldByName(QStringLiteral("nmCidade")).AsString().trimmed());
    edtSgEstado->setText(qryDados.FieldByName(QStringLiteral("sgEstado")).AsString().trimmed());
    qryDados.Close();
}

void TfrmCadLogradouro::tbtIncluiClick() {
    TfrmCad_SP::tbtIncluiClick();
    if (NaoInclui)
        return;
    MontaBairro(idBairro);
    bedtBairroBotao->setEnabled(true);
}

void TfrmCadLogradouro::tbtAlteraClick() {
    TfrmCad_SP::tbtAlteraClick();
    if (GetOp() != TOperacao::u)
        return;
    if (idBairro != 0) {
        MontaBairro(idBairro);
        bedtBairroBotao->setEnabled(false);
    }
}

void TfrmCadLogradouro::tbtGravaClick() {
    if ((GetOp() == TOperacao::i || GetOp() == TOperacao::u) && idBairro == 0) {
        Geral->MSG_OK(QStringLiteral("Informe o Bairro!"));
        bedtBairro->setFocus();
        return;
    }
    TfrmCad_SP::tbtGravaClick();
}

void TfrmCadLogradouro::cmbLocalizaPorClick() {
    EdtTextoLocaliza->clear();
    EdtTextoLocaliza->setInputMask(QString());
}

void TfrmCadLogradouro::bedtBairroRightButtonClick() {
    const int chave = AbreLocalizador<TfrmCadBairro>();
    if (chave != 0)
        MontaBairro(chave);
}

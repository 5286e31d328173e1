#include "ufrmBaixa.h"

#include "Aplicacao.h"
#include "Geral.h"
#include "IntegerEdt.h"
#include "Relatorio.h"
#include "uDM.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmBaixa::TfrmBaixa(QWidget *parent)
    : TfrmSimples(parent), qryDados(&DM->ADOConnectionVarzelonte), Dados(&DM->ADOConnectionVarzelonte) {
    setObjectName(QStringLiteral("frmBaixa"));
    setWindowTitle(QStringLiteral("Caixa Analítico"));
    auto data = [this](const char *nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        e->setFixedWidth(110);
        return e;
    };
    dtIni = data("dtIni");
    dtFin = data("dtFin");
    edtContrato = new TIntegerEdt(this);
    edtContrato->setObjectName(QStringLiteral("edtContrato"));
    edtContrato->setFixedWidth(110);
    cbbFilial = new QComboBox(this);
    cbbFilial->setObjectName(QStringLiteral("cbbFilial"));
    cbbUsuario = new QComboBox(this);
    cbbUsuario->setObjectName(QStringLiteral("cbbUsuario"));
    for (QComboBox *c : {cbbFilial, cbbUsuario}) {
        c->setMinimumWidth(260);
        c->view()->setMinimumWidth(400);
    }
    btnVisualizar = new QPushButton(QStringLiteral("Visualizar"), this);
    btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));

    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Data Inicial"), this), 0, 0);
    lay->addWidget(new QLabel(QStringLiteral("Data Final"), this), 0, 1);
    lay->addWidget(new QLabel(QStringLiteral("Contrato (Opcional)"), this), 0, 2);
    lay->addWidget(dtIni, 1, 0);
    lay->addWidget(dtFin, 1, 1);
    lay->addWidget(edtContrato, 1, 2);
    lay->addWidget(new QLabel(QStringLiteral("Filial Baixa"), this), 2, 0, 1, 3);
    lay->addWidget(cbbFilial, 3, 0, 1, 3);
    lay->addWidget(new QLabel(QStringLiteral("Usuário Baixa"), this), 4, 0, 1, 3);
    lay->addWidget(cbbUsuario, 5, 0, 1, 3);
    lay->addWidget(btnVisualizar, 6, 2, Qt::AlignRight);
    lay->setRowStretch(7, 1);
    connect(btnVisualizar, &QPushButton::clicked, this, [this] { Guard([this] { btnVisualizarClick(); }); });
}

TfrmBaixa::~TfrmBaixa() = default;

void TfrmBaixa::FormShow() {
    TfrmSimples::FormShow();
    const QString hoje = Geral->dtServidor.date().toString(QStringLiteral("dd/MM/yyyy"));
    dtIni->setText(hoje);
    dtFin->setText(hoje);
    MontaFiliais();
    MontaUsuarios();
}

void TfrmBaixa::MontaFiliais() {
    qryDados.Close();
    qryDados.setSQL(QStringLiteral("SELECT idFilial, nmFilial FROM dbCorporativo.tbgFilial "
                                   "WHERE idRamoDeAtividade = 1 AND flDesativada = 0 ORDER BY nmFilial"));
    Geral->MontaCbb(QStringLiteral("-- TODAS AS FILIAIS"), QStringLiteral("idFilial"),
                    QStringLiteral("nmFilial"), cbbFilial, qryDados, true);
}

void TfrmBaixa::MontaUsuarios() {
    qryDados.Close();
    qryDados.setSQL(QStringLiteral("SELECT idUsuario, nmLogin || ' - ' || nmUsuario AS Usuario "
                                   "FROM dbCorporativo.vwUsuario WHERE flPagamento = 0 AND dtInativo IS NULL "
                                   "ORDER BY nmLogin"));
    Geral->MontaCbb(QStringLiteral("-- TODOS OS USUARIOS"), QStringLiteral("idUsuario"),
                    QStringLiteral("Usuario"), cbbUsuario, qryDados, true);
}

bool TfrmBaixa::Prepara(TRelatorio &rel) {
    if (!Geral->VerificaData(dtIni->text(), true)) {
        Geral->MSG_OK(QStringLiteral("Digite a data inicial!"));
        dtIni->setFocus();
        return false;
    }
    if (!Geral->VerificaData(dtFin->text(), true)) {
        Geral->MSG_OK(QStringLiteral("Digite a data final!"));
        dtFin->setFocus();
        return false;
    }
    Baixas::TFiltroCaixa f;
    f.inicio = QDate::fromString(dtIni->text(), QStringLiteral("dd/MM/yyyy"));
    f.fim = QDate::fromString(dtFin->text(), QStringLiteral("dd/MM/yyyy"));
    f.idFilial = cbbFilial->currentIndex() > 0 ? cbbFilial->currentData().toInt() : 0;
    f.idUsuario = cbbUsuario->currentIndex() > 0 ? cbbUsuario->currentData().toInt() : 0;
    f.idContrato = edtContrato->Valor();
    Dados.monta(f);

    Geral->CarregaRelatorio(QStringLiteral("Baixas.fr3"), rel);
    rel.setDataset(QStringLiteral("ListaBaixas"), Dados.qryRelatorio);
    rel.setDataset(QStringLiteral("ResumoUsuario"), Dados.qryResumoUsuario);
    rel.setDataset(QStringLiteral("ResumoFilial"), Dados.qryResumoFilial);
    rel.setDataset(QStringLiteral("TipoFatura"), Dados.qryResumoTipoFatura);
    rel.setDataset(QStringLiteral("FormaPagamento"), Dados.qryResumoFormaPagamento);
    rel.setVariavel(QStringLiteral("Aplicacao"),
                    QApplication::applicationDisplayName() + QStringLiteral(" - Versão ") + Geral->Versao);
    rel.setVariavel(QStringLiteral("Copyright"), Geral->Copyright);
    rel.setVariavel(QStringLiteral("Usuario"), Geral->Nome);
    rel.setVariavel(QStringLiteral("Periodo"),
                    QStringLiteral("Periodo De ") + dtIni->text() + QStringLiteral(" Até ") + dtFin->text());
    rel.setVariavel(QStringLiteral("UsuarioBaixa"),
                    QStringLiteral("Usuário Baixa: ") + cbbUsuario->currentText());
    rel.setVariavel(QStringLiteral("Filial"), QStringLiteral("Filial Baixa: ") + cbbFilial->currentText());
    return true;
}

void TfrmBaixa::btnVisualizarClick() {
    TRelatorio rel;
    if (Prepara(rel))
        rel.preview(this);
}

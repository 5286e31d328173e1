#include "ufrmImpInadimplencia.h"

#include "Aplicacao.h"
#include "Baixas.h"
#include "Geral.h"
#include "Inadimplencia.h"
#include "Relatorio.h"
#include "uDM.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

TfrmImpInadimplencia::TfrmImpInadimplencia(QWidget *parent)
    : TfrmSimples(parent), qryDados(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmImpInadimplencia"_s);
    setWindowTitle(u"Inadimplência"_s);
    dtIni = TGeral::EditData(this, u"dtIni"_s);
    dtFin = TGeral::EditData(this, u"dtFin"_s);
    edtContrato = new QLineEdit(this);
    edtContrato->setObjectName(u"edtContrato"_s);
    edtContrato->setFixedWidth(110);
    btnVisualizar = new QPushButton(u"Visualizar"_s, this);
    btnVisualizar->setObjectName(u"btnVisualizar"_s);

    auto *lay = new QGridLayout(this);
    lay->addWidget(new QLabel(u"Data Inicial"_s, this), 0, 0);
    lay->addWidget(new QLabel(u"Data Final"_s, this), 0, 1);
    lay->addWidget(new QLabel(u"Contrato"_s, this), 0, 2);
    lay->addWidget(dtIni, 1, 0);
    lay->addWidget(dtFin, 1, 1);
    lay->addWidget(edtContrato, 1, 2);
    lay->addWidget(btnVisualizar, 2, 2, Qt::AlignRight);
    lay->setRowStretch(3, 1);
    connect(btnVisualizar, &QPushButton::clicked, this, [this] { Guard([this] { btnVisualizarClick(); }); });
}

TfrmImpInadimplencia::~TfrmImpInadimplencia() = default;

void TfrmImpInadimplencia::FormShow() {
    TfrmSimples::FormShow();
    const QString hoje = Geral->Servicos().so.relogio->agora().date().toString(u"dd/MM/yyyy"_s);
    dtIni->setText(hoje);
    dtFin->setText(hoje);
}

bool TfrmImpInadimplencia::MontaRelatorio() {
    Inadimplencia::TFiltro f;
    f.inicio = Geral->TextoParaData(dtIni->text());
    f.fim = Geral->TextoParaData(dtFin->text());
    if (!edtContrato->text().trimmed().isEmpty()) {
        f.idContrato = Baixas::codigoContrato(edtContrato->text());
        if (!f.idContrato) {
            Geral->MSG_OK(Baixas::MsgContratoInvalido);
            edtContrato->setFocus();
            edtContrato->selectAll();
            return false;
        }
    }
    qryDados.Close();
    qryDados.setSQL(Inadimplencia::sql(f));
    qryDados.limpaParametros();
    const QVariantHash p = Inadimplencia::parametros(f);
    for (auto it = p.begin(); it != p.end(); ++it)
        qryDados.setParam(it.key(), it.value());
    Geral->AbreConexao(qryDados);
    return true;
}

bool TfrmImpInadimplencia::Prepara(TRelatorio &rel) {
    if (!Geral->VerificaData(dtIni->text(), true)) {
        Geral->MSG_OK(u"Digite a data inicial!"_s);
        dtIni->setFocus();
        return false;
    }
    if (!Geral->VerificaData(dtFin->text(), true)) {
        Geral->MSG_OK(u"Digite a data final!"_s);
        dtFin->setFocus();
        return false;
    }
    if (!MontaRelatorio())
        return false;
    Geral->CarregaRelatorio(u"Inadimplencia.fr3"_s, rel);
    rel.setDataset(u"ListaBaixas"_s, qryDados);
    rel.setVariavel(u"Filial"_s, Geral->nmFilial);
    rel.setVariavel(u"Aplicacao"_s, QApplication::applicationDisplayName() + u" - Versão "_s + Geral->Versao);
    rel.setVariavel(u"Copyright"_s, Geral->Copyright);
    rel.setVariavel(u"Usuario"_s, Geral->Nome);
    rel.setVariavel(u"Periodo"_s, u"Período: "_s + dtIni->text() + u" Até "_s + dtFin->text());
    return true;
}

void TfrmImpInadimplencia::btnVisualizarClick() {
    TRelatorio rel;
    if (Prepara(rel))
        rel.preview(this);
}

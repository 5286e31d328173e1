/*
 * Shows the reversals recorded in a period, read straight from the database and handed to a report
 * preview. The click on the view button runs Prepara, which checks the filters, has MontaRelatorio
 * rebuild and open qryDados, and then fills the report; the preview follows only when Prepara
 * returns true. The query is a member, so it outlives the local report object that is given it as
 * dataset.
 */
#include "ufrmEstornoFaturas.h"

#include "Aplicacao.h"
#include "DialetoSQL.h"
#include "FiltroPeriodo.h"
#include "Geral.h"
#include "Relatorio.h"
#include "uDM.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

TfrmEstornoFaturas::TfrmEstornoFaturas(QWidget *parent)
    : TfrmSimples(parent), qryDados(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmEstornoFaturas"_s);
    setWindowTitle(u"Estorno de Faturas"_s);
    qryDados.setNome(u"qryDados"_s);
    const TFiltroPeriodo filtro = montaFiltroPeriodo(this);
    dtIni = filtro.dtIni;
    dtFin = filtro.dtFin;
    edtContrato = filtro.edtContrato;
    edtContrato->setMaxLength(12);
    btnVisualizar = filtro.btnVisualizar;
    connect(btnVisualizar, &QPushButton::clicked, this, [this] { Guard([this] { btnVisualizarClick(); }); });
}

TfrmEstornoFaturas::~TfrmEstornoFaturas() = default;

// Both dates start as today by the server's clock, not the workstation's, in the dd/MM/yyyy text
// that Prepara reads back. The contract filter is not touched here.
void TfrmEstornoFaturas::FormShow() {
    TfrmSimples::FormShow();
    const QString hoje = Geral->dtServidor.date().toString(u"dd/MM/yyyy"_s);
    dtIni->setText(hoje);
    dtFin->setText(hoje);
}

// Gives one row per reversal, so an invoice reversed twice appears twice. The user joins are LEFT
// so that a reversal whose user is not found still appears, with an empty login. Parcelas counts
// the contract's undeleted invoices up to this one by key, leaving out references that begin with
// 00: the third of twelve reads 3/12.
void TfrmEstornoFaturas::MontaRelatorio(const QDate &inicio, const QDate &fim, int contrato) {
    // The payment columns are those the reversal undid (kept with it), not the invoice's current
    // ones. The end bound is midnight after the end date, included.
    QString sql =
        u"SELECT F.idFatura, F.cdReferencia, F.vlFatura, F.dtVencimento, C.dtCadastro, C.nmCliente, C.cdRG, "
        "C.cdCPF, C.idContrato, L.dsLogradouro, C.nnResidencia, C.dsObservacao, C.qtdParcelas, LO.cdLote, "
        "Q.cdQuadra, E.dsComentario, E.vlPagoEstornado AS vlPago, E.dtPagoEstornado AS dtPago, "
        "E.idUsuarioBaixaEstornado AS idUsuarioBaixa, U.nmLogin AS cdLogin, "
        "(SELECT COUNT(*) FROM fatura F2 WHERE F2.idContrato = F.idContrato AND F2.flDeletado = 0 "
        "AND F2.idFatura <= F.idFatura AND F2.cdReferencia NOT LIKE '00%') || '/' || C.qtdParcelas AS "
        "Parcelas, "
        "E.idEstorno, E.dtEstorno, UE.nmLogin AS cdLoginEstorno, formatarCPF(C.cdCPF) AS cdCPFF "
        "FROM fatura F "
        "JOIN contrato C ON C.idContrato = F.idContrato "
        "JOIN logradouro L ON L.idLogradouro = C.idLogradouro "
        "JOIN lote LO ON LO.idLote = C.idLote "
        "JOIN quadra Q ON Q.idQuadra = LO.idQuadra "
        "JOIN estornoFatura E ON E.idFatura = F.idFatura "
        "LEFT JOIN dbCorporativo.vwUsuario U ON U.idUsuario = E.idUsuarioBaixaEstornado "
        "LEFT JOIN dbCorporativo.vwUsuario UE ON UE.idUsuario = E.idUsuarioEstorno "
        "WHERE F.flDeletado = 0 AND E.dtEstorno >= :inicio AND E.dtEstorno <= :fim"_s;
    // The query is reused by each run. Clearing the parameters drops an idContrato set by an
    // earlier run, for which this run's SQL may have no placeholder.
    qryDados.Close();
    qryDados.limpaParametros();
    qryDados.setParam(u"inicio"_s, QDateTime(inicio, QTime(0, 0)));
    // For a period of the single day 10/03 the bounds are 10/03 00:00 and 11/03 00:00, so
    // reversals made at any hour of that day are found.
    qryDados.setParam(u"fim"_s, QDateTime(fim.addDays(1), QTime(0, 0)));
    // Zero stands for all contracts. The condition and its parameter are added together, because
    // one without the other would not match.
    if (contrato > 0) {
        sql += u" AND C.idContrato = :idContrato"_s;
        qryDados.setParam(u"idContrato"_s, contrato);
    }
    // The report groups by client (CPF and name) and by contract: each group's rows together.
    qryDados.setSQL(
        sql + u" ORDER BY "_s +
        DialetoSQL::ordemNome(qryDados.Connection()->postgresql(), u"C.nmCliente"_s, u"C.nmClienteBusca"_s) +
        u", C.cdCPF, C.idContrato, F.idFatura, E.idEstorno"_s);
    Geral->AbreConexao(qryDados);
}

// The filters are checked in the order start date, end date, contract; the first one refused gets
// the message and the focus, and the query is not touched.
bool TfrmEstornoFaturas::Prepara(TRelatorio &rel) {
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
    // At most nine digits, so the largest value, 999999999, still fits an int and toInt cannot
    // overflow. An empty field skips the test and is passed on as 0, as is a typed 0.
    static const QRegularExpression numero(u"^[0-9]{1,9}$"_s);
    const QString contrato = edtContrato->text().trimmed();
    if (!contrato.isEmpty() && !numero.match(contrato).hasMatch()) {
        Geral->MSG_OK(u"Digite apenas números no contrato!"_s);
        edtContrato->setFocus();
        return false;
    }
    MontaRelatorio(Geral->TextoParaData(dtIni->text()), Geral->TextoParaData(dtFin->text()),
                   contrato.isEmpty() ? 0 : contrato.toInt());
    // Dialogs handed in through setDialogosRelatorio replace the report's own; when none were set,
    // the report keeps what it has.
    if (m_dialogos)
        rel.setDialogos(m_dialogos);
    Geral->CarregaRelatorio(u"EstornoFatura.fr3"_s, rel);
    rel.setDataset(u"ListaBaixas"_s, qryDados);
    rel.setVariavel(u"Filial"_s, Geral->nmFilial);
    rel.setVariavel(u"Aplicacao"_s, QApplication::applicationDisplayName() + u" - Versão "_s + Geral->Versao);
    rel.setVariavel(u"Copyright"_s, Geral->Copyright);
    rel.setVariavel(u"Usuario"_s, Geral->Nome);
    return true;
}

void TfrmEstornoFaturas::btnVisualizarClick() {
    TRelatorio rel;
    if (Prepara(rel))
        rel.preview(this);
}

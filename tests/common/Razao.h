#pragma once
// What must hold in the ledger whatever workstations did at once, checked the same way on both
// servers: every payment settles at least one invoice, holds what they received and its documents
// add up to it; an invoice is linked to one payment at most, and only while it is paid; a payment
// is undone once per invoice; a contract is adjusted once per anniversary year; a lot is held by
// one live contract at most and is not sold once its contract is cancelled; a paid invoice holds
// its value plus the charges minus the discount it was settled with; every reference of a lot and
// of a contract exists; a reversal record never names a payment that settles something other than
// what it undid. Header only, so the database tests use it too.

#include "Conexao.h"
#include "Consulta.h"

#include <QStringList>
#include <QTest>

// One text per row that breaks a rule (empty: the ledger holds).
inline QStringList violacoesDoRazao(TConexaoBD &c) {
    struct TRegra {
        const char *descricao;
        const char *sql; // the first column names the offending row
    };
    // A reference that is set (0 stands for none in some columns) names an existing row.
#define VZ_REFERENCIA(tabela, coluna, alvo, chave)                                                           \
    {                                                                                                        \
        "referência inexistente em " tabela "." coluna,                                                      \
            "SELECT X." coluna " FROM dbVarzelonte." tabela " X WHERE X." coluna                             \
            " IS NOT NULL AND X." coluna " <> 0 AND NOT EXISTS (SELECT 1 FROM " alvo " Y WHERE Y." chave     \
            " = X." coluna ")"                                                                               \
    }
    static const TRegra regras[] = {
        {"pagamento sem fatura",
         "SELECT P.idPagamento FROM dbVarzelonte.finPagamento P WHERE NOT EXISTS "
         "(SELECT 1 FROM dbVarzelonte.finFaturaPagamento L WHERE L.idPagamento = P.idPagamento)"},
        {"pagamento cujos documentos não somam o seu valor",
         "SELECT P.idPagamento FROM dbVarzelonte.finPagamento P WHERE ROUND(P.vlPagamento * 100) <> "
         "(SELECT ROUND(COALESCE(SUM(D.vlPagamento), 0) * 100) FROM dbVarzelonte.finPagamentoDoc D "
         "WHERE D.idPagamento = P.idPagamento)"},
        // What a payment holds is what its linked invoices received: a reversal takes the invoice's
        // amount out of the payment it undid, and out of no other.
        {"pagamento cujo valor difere do que as suas faturas receberam",
         "SELECT P.idPagamento FROM dbVarzelonte.finPagamento P WHERE ROUND(P.vlPagamento * 100) <> "
         "(SELECT ROUND(COALESCE(SUM(F.vlPago), 0) * 100) FROM dbVarzelonte.finFaturaPagamento L "
         "JOIN dbVarzelonte.fatura F ON F.idFatura = L.idFatura WHERE L.idPagamento = P.idPagamento)"},
        {"fatura ligada a mais de um pagamento",
         "SELECT idFatura FROM dbVarzelonte.finFaturaPagamento GROUP BY idFatura HAVING COUNT(*) > 1"},
        {"fatura em aberto ligada a um pagamento",
         "SELECT L.idFatura FROM dbVarzelonte.finFaturaPagamento L JOIN dbVarzelonte.fatura F "
         "ON F.idFatura = L.idFatura WHERE F.dtPago IS NULL"},
        {"pagamento estornado duas vezes na mesma fatura",
         "SELECT idFatura FROM dbVarzelonte.estornoFatura WHERE idPagamentoEstornado IS NOT NULL "
         "GROUP BY idFatura, idPagamentoEstornado HAVING COUNT(*) > 1"},
        {"contrato reajustado duas vezes no mesmo aniversário",
         "SELECT L.idContrato FROM dbVarzelonte.AtualizacaoAnual_Contrato L JOIN "
         "dbVarzelonte.AtualizacaoAnual A "
         "ON A.idRegistro = L.idRegistro GROUP BY L.idContrato, A.anoAniversario HAVING COUNT(*) > 1"},
        {"lote de mais de um contrato ativo", "SELECT idLote FROM dbVarzelonte.contrato WHERE flCancelado = "
                                              "0 GROUP BY idLote HAVING COUNT(*) > 1"},
        {"contrato cancelado com o lote vendido",
         "SELECT C.idContrato FROM dbVarzelonte.contrato C JOIN dbVarzelonte.lote L ON L.idLote = C.idLote "
         "WHERE C.flCancelado = 1 AND L.flVendido <> 0 AND NOT EXISTS (SELECT 1 FROM dbVarzelonte.contrato V "
         "WHERE V.idLote = C.idLote AND V.flCancelado = 0)"},
        {"fatura paga por valor diferente de valor + encargos - desconto",
         "SELECT idFatura FROM dbVarzelonte.fatura WHERE dtPago IS NOT NULL AND ROUND(vlPago * 100) <> "
         "ROUND((vlFatura + COALESCE(vlMulta, 0) + COALESCE(vlJuros, 0) + COALESCE(vlIGPM, 0) + "
         "COALESCE(vlDespesas, 0) - COALESCE(vlDesconto, 0)) * 100)"},
        // A payment shared by several invoices stays with the others after one is reversed: they were
        // settled at the moment the reversal copied. Anything else is a payment made after the
        // reversal under a key given again.
        {"estorno que nomeia um pagamento que quita outra baixa",
         "SELECT E.idEstorno FROM dbVarzelonte.estornoFatura E "
         "JOIN dbVarzelonte.finFaturaPagamento L ON L.idPagamento = E.idPagamentoEstornado "
         "JOIN dbVarzelonte.fatura F ON F.idFatura = L.idFatura "
         "JOIN dbVarzelonte.finPagamento P ON P.idPagamento = L.idPagamento "
         "WHERE L.idFatura = E.idFatura OR F.dtPago <> E.dtPagoEstornado OR P.dtPagamento > E.dtEstorno"},
        VZ_REFERENCIA("lote", "idQuadra", "dbVarzelonte.quadra", "idQuadra"),
        VZ_REFERENCIA("lote", "idUF", "dbVarzelonte.estado", "idEstado"),
        VZ_REFERENCIA("lote", "idCidade", "dbVarzelonte.cidade", "idCidade"),
        VZ_REFERENCIA("lote", "idBairro", "dbVarzelonte.bairro", "idBairro"),
        VZ_REFERENCIA("lote", "idLogradouro", "dbVarzelonte.logradouro", "idLogradouro"),
        VZ_REFERENCIA("contrato", "idLote", "dbVarzelonte.lote", "idLote"),
        VZ_REFERENCIA("contrato", "idUF", "dbVarzelonte.estado", "idEstado"),
        VZ_REFERENCIA("contrato", "idCidade", "dbVarzelonte.cidade", "idCidade"),
        VZ_REFERENCIA("contrato", "idBairro", "dbVarzelonte.bairro", "idBairro"),
        VZ_REFERENCIA("contrato", "idLogradouro", "dbVarzelonte.logradouro", "idLogradouro"),
        VZ_REFERENCIA("contrato", "idTipoContrato", "dbVarzelonte.TipoContrato", "idTipoContrato"),
        VZ_REFERENCIA("contrato", "idTipoCobranca", "dbVarzelonte.TipoCobranca", "idTipoCobranca"),
        VZ_REFERENCIA("contrato", "idProfissao", "dbCorporativo.tbgProfissao", "idProfissao"),
        VZ_REFERENCIA("contrato", "idProfissao2", "dbCorporativo.tbgProfissao", "idProfissao"),
        VZ_REFERENCIA("contrato", "idEstadoCivil", "dbCorporativo.tbgEstadoCivil", "idEstadoCivil"),
        VZ_REFERENCIA("contrato", "idEstadoCivil2", "dbCorporativo.tbgEstadoCivil", "idEstadoCivil"),
    };
#undef VZ_REFERENCIA
    QStringList r;
    for (const TRegra &regra : regras) {
        TConsulta q(&c, QString::fromUtf8(regra.sql));
        q.Open();
        for (const QVector<QVariant> &linha : q.Linhas())
            r << QString::fromUtf8(regra.descricao) + u": "_s + linha.value(0).toString();
    }
    return r;
}

#define VZ_VERIFICA_RAZAO(conexao)                                                                           \
    do {                                                                                                     \
        const QStringList violacoes_ = violacoesDoRazao(conexao);                                            \
        QVERIFY2(violacoes_.isEmpty(), qPrintable(violacoes_.join(u"; "_s)));                                \
    } while (false)

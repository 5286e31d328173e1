/*
 * Chooses the open invoices of a contract with the latest due dates, adds up their face value,
 * settles them and builds the receipt rows. The set from ultimasAbertas feeds total. The writer
 * keeps the base class's grava, which records the payments, and replaces just the step that marks
 * an invoice as paid. recibo comes last: it reads the invoices back from the database and leaves
 * out those still without a payment date.
 */
#include "Adiantamentos.h"

#include "Conexao.h"
#include "Consulta.h"
#include "DialetoSQL.h"
#include "Formatacao.h"
#include "Geral.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace Adiantamentos {

// The result runs from the latest due date backwards: with open invoices due in March, April and
// May, n = 2 gives May and then April.
QVector<TFaturaAdiantada> ultimasAbertas(TConexaoBD &conexao, int idContrato, int n, bool trava) {
    QVector<TFaturaAdiantada> r;
    if (n <= 0)
        return r;
    // Every write on a contract locks its invoices in key order before the contract: a descending lock
    // here met a settlement's ascending one half-way.
    if (trava) {
        // Locks all the open invoices of the contract, not just the n wanted, and its rows are
        // never read. The locks last as long as the caller's transaction, so a call with trava
        // outside one protects nothing.
        TConsulta t(&conexao,
                    u"SELECT idFatura FROM fatura WHERE idContrato = :idContrato AND flDeletado = 0 "
                    "AND dtPago IS NULL ORDER BY idFatura"_s +
                        DialetoSQL::paraAlterar(conexao.postgresql()));
        t.setParam(u"idContrato"_s, idContrato);
        t.Open();
    }
    // Runs after the locking query, so the choice of the last n is made with the locks already
    // held.
    TConsulta q(&conexao, u"SELECT idFatura, vlFatura, cdReferencia FROM fatura "
                          "WHERE idContrato = :idContrato AND flDeletado = 0 AND dtPago IS NULL "
                          "ORDER BY dtVencimento DESC, idFatura DESC LIMIT :n"_s +
                              (trava ? DialetoSQL::paraAlterar(conexao.postgresql()) : QString()));
    q.setParam(u"idContrato"_s, idContrato);
    q.setParam(u"n"_s, n);
    q.Open();
    for (; !q.Eof(); q.Next())
        r.append({q.FieldByName(u"idFatura"_s).AsInteger(), q.FieldByName(u"vlFatura"_s).AsDinheiro(),
                  q.FieldByName(u"cdReferencia"_s).AsString().trimmed()});
    return r;
}

Dinheiro total(const QVector<TFaturaAdiantada> &faturas) {
    Dinheiro t;
    for (const TFaturaAdiantada &f : faturas)
        t += f.valor;
    return t;
}

// This spuFaturas is separate from the base class's private member of the same name, which runs
// another procedure and stays unused here.
TGravaAdiantamento::TGravaAdiantamento(TConexaoBD *conexao)
    : Baixas::TGravaBaixa(conexao), m_conexao(conexao), spuFaturas(conexao, u"SPUBaixaFatura"_s) {}

// Called by grava for each invoice. It records linha.valor, while grava makes the payment from
// linha.pago(), so the lines must carry zero charges for the two amounts to agree.
void TGravaAdiantamento::baixa(const Baixas::TLinhaBaixa &linha, const Baixas::TDestinoBaixa &destino) {
    // Read for the first invoice and kept, so all the invoices of a settlement share one payment
    // time. The object must not outlive its settlement, or the next one would get the old time.
    // destino.dtPago is ignored.
    if (!m_dtPago.isValid()) {
        TConsulta q(m_conexao, u"SELECT GETDATE() AS agora"_s);
        q.Open();
        m_dtPago = DadosSQL::dataHora(q.FieldByName(u"agora"_s).Value());
    }
    spuFaturas.limpaValores();
    spuFaturas.set(u"@idFatura"_s, linha.idFatura);
    spuFaturas.set(u"@vlPago"_s, QVariant::fromValue(linha.valor));
    spuFaturas.set(u"@idUsuarioBaixa"_s, destino.idUsuarioBaixa);
    spuFaturas.set(u"@dtPago"_s, m_dtPago);
    spuFaturas.set(u"@idFilialBaixa"_s, destino.idFilialBaixa);
    spuFaturas.set(u"@vlDesconto"_s, VarNull());
    spuFaturas.set(u"@vlMulta"_s, VarNull());
    spuFaturas.ExecProc();
}

TDadosRecibo recibo(TConexaoBD &conexao, const QList<int> &idFaturas) {
    QJsonArray chaves;
    // The keys travel as one JSON text parameter, such as [12,15], so the SQL stays the same for
    // any number of invoices.
    for (int id : idFaturas)
        chaves.append(id);
    // The ordering must keep rows of equal day, buyer, user and contract together, because the
    // loop below starts a new receipt row whenever one of them changes. The LEFT JOIN keeps
    // invoices whose receiving user is not found.
    TConsulta q(&conexao,
                u"SELECT %1 AS dia, C.nmCliente, formatarCPF(C.cdCPF) AS cdCPF, "
                "U.nmUsuario, C.idContrato, F.cdReferencia, F.vlPago, "
                "GETDATE() AS agora "
                "FROM fatura F JOIN contrato C ON C.idContrato = F.idContrato "
                "LEFT JOIN dbCorporativo.vwUsuario U ON U.idPessoa = F.idUsuarioBaixa "
                "WHERE F.idFatura IN (%2) AND F.dtPago IS NOT NULL "
                "ORDER BY dia, %3, C.cdCPF, U.nmUsuario, C.idContrato, F.dtVencimento, F.idFatura"_s.arg(
                    DialetoSQL::diaISO(u"F.dtPago"_s),
                    DialetoSQL::inteirosJson(conexao.postgresql(), u"chaves"_s),
                    DialetoSQL::ordemNome(conexao.postgresql(), u"C.nmCliente"_s, u"C.nmClienteBusca"_s)));
    q.setParam(u"chaves"_s, QString::fromUtf8(QJsonDocument(chaves).toJson(QJsonDocument::Compact)));
    q.Open();

    TDadosRecibo r;
    r.campos = {u"TotalPago"_s, u"dtAtual"_s, u"TotalPagoExt"_s, u"cdReferencias"_s, u"dtPago"_s,
                u"nmCliente"_s, u"cdCPF"_s,   u"nmUsuario"_s,    u"idContrato"_s};
    QStringList grupo, referencias;
    Dinheiro soma;
    QVector<QVariant> linha;
    // Completes the columns known only at the end of a group and appends the row. Before the first
    // group there is nothing to append.
    auto fecha = [&] {
        if (grupo.isEmpty())
            return;
        linha[0] = soma.moeda();
        linha[2] = Geral->Extenso(soma, true, 0);
        linha[3] = referencias.join(u","_s);
        r.linhas.append(linha);
    };
    for (; !q.Eof(); q.Next()) {
        auto campo = [&q](const char *nome) { return q.FieldByName(QString::fromLatin1(nome)); };
        const QStringList chave = {campo("dia").AsString(), campo("nmCliente").AsString(),
                                   campo("cdCPF").AsString(), campo("nmUsuario").AsString(),
                                   campo("idContrato").AsString()};
        // The first row differs from the empty list and so opens a group. Two invoices of 100.00
        // with references 11 and 12, equal in all five fields, end as one row with 200.00 and
        // "11,12".
        if (chave != grupo) {
            fecha();
            grupo = chave;
            soma = Dinheiro();
            referencias.clear();
            const QDate dia = QDate::fromString(chave[0], u"yyyy-MM-dd"_s);
            linha = {QVariant(),
                     Formatacao::dataComNomeDoMes(campo("agora").AsDateTime().date()),
                     QVariant(),
                     QVariant(),
                     dia.toString(u"dd/MM/yyyy"_s),
                     campo("nmCliente").AsString().trimmed(),
                     chave[2],
                     campo("nmUsuario").AsString().trimmed(),
                     campo("idContrato").AsInteger()};
        }
        soma += campo("vlPago").AsDinheiro();
        referencias << campo("cdReferencia").AsString().trimmed();
    }
    // No later row closes the last group, so it is closed here; with no rows at all this does
    // nothing.
    fecha();
    return r;
}

} // namespace Adiantamentos

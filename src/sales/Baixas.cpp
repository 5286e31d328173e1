/*
 * Supplies a contract's open invoices and their late charges, writes their settlement, and builds
 * the cash report. For a settlement, the rows of sqlFaturasAbertas go through TEncargosDaLinha and
 * come back from the caller as TLinhaBaixa. confereComALista must then run first in the
 * transaction, since it compares the list with the database under locks, and grava writes
 * afterwards in that same transaction. The report is a separate path: TDadosCaixa::monta runs
 * sqlListaBaixas with the values of parametros and derives the summaries in memory.
 */
#include "Baixas.h"

#include "Conexao.h"
#include "DialetoSQL.h"
#include "Erros.h"
#include "Faturas.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace Baixas {

// Accepts the digits 0 to 9 alone, so a sign or a thousands separator refuses the text: " 0123 "
// gives 123, while "-5" and "1.000" give nothing.
std::optional<qint64> codigoContrato(const QString &texto) {
    const QString chave = texto.trimmed();
    const bool digitos = !chave.isEmpty() && std::all_of(chave.begin(), chave.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    // Stays false when the text is not all digits. A run of digits too long for 64 bits also
    // leaves it false, because toLongLong reports the overflow through it.
    bool ok = false;
    const qint64 codigo = digitos ? chave.toLongLong(&ok) : 0;
    return ok ? std::optional(codigo) : std::nullopt;
}

// The LEFT JOIN keeps the invoices of a contract without a charge type; its charge columns then
// come as Null. The contract parameter appears twice in the text under one name.
QString sqlFaturasAbertas() {
    return u"SELECT F.idFatura, F.cdReferencia, F.cdParcela, F.vlFatura, "
           "F.dtVencimento, C.dtCadastro, C.nmCliente, C.flCancelado, T.prMulta, T.prJuros, "
           "T.flUtilizarIGPM, T.prIGPM, "
           "T.vlDespesaAdministrativa, T.vlDespesaExtraJudicial, T.vlDespesaJudicial, "
           // A subquery is evaluated once per statement; the bare call formatted the clock for every row.
           "(SELECT GETDATE()) AS dtAgora, "
           "EXISTS (SELECT 1 FROM tbgMensagem M WHERE M.idContrato = :idContrato AND M.flAtiva = 1) "
           "AS flMensagens "
           "FROM fatura F "
           "JOIN contrato C ON C.idContrato = F.idContrato "
           "LEFT JOIN TipoCobranca T ON T.idTipoCobranca = C.idTipoCobranca "
           "WHERE F.idContrato = :idContrato AND F.flDeletado = 0 AND F.vlPago IS NULL "
           "ORDER BY F.dtVencimento, F.idFatura"_s;
}

TEncargosDaLinha::TEncargosDaLinha(const TConsulta &q) {
    // With no rows there is nothing to charge, so the type stays at its defaults and the clock
    // stays invalid.
    if (q.IsEmpty())
        return;
    const auto primeira = [&q](const QString &campo) { return q.valor(0, q.indiceCampo(campo)); };
    m_tipo = Encargos::tipoArmazenado(
        primeira(u"prMulta"_s), primeira(u"prJuros"_s), primeira(u"flUtilizarIGPM"_s), primeira(u"prIGPM"_s),
        primeira(u"vlDespesaAdministrativa"_s), primeira(u"vlDespesaExtraJudicial"_s),
        primeira(u"vlDespesaJudicial"_s));
    m_agora = DadosSQL::dataHora(primeira(u"dtAgora"_s));
}

// Uses the clock kept by the constructor, so a list left open gives the same charges however late
// a row is computed. A row without a valid due date gets default charges.
Encargos::TEncargos TEncargosDaLinha::operator()(Dinheiro valor, const QDate &vencimento) const {
    if (!vencimento.isValid())
        return {};
    return Encargos::calcula(valor, vencimento, m_agora, m_tipo);
}

// ---- Writing a settlement

void confereComALista(TConexaoBD &conexao, const QVector<TLinhaBaixa> &linhas,
                      const Encargos::TTipoCobranca &tipo) {
    // An empty list returns before any query, so it locks nothing and refuses nothing.
    if (linhas.isEmpty())
        return;
    const bool pg = conexao.postgresql();
    QVector<Faturas::TFaturaListada> listadas;
    for (const TLinhaBaixa &l : linhas)
        listadas.append({l.idFatura, l.valor, l.vencimento});
    // This comes before the contract queries to keep the locking order. The differences are
    // collected instead of thrown, so that one refusal can name all of them, and the contracts to
    // examine come back through the pointer.
    QList<qint64> contratos;
    QStringList mudancas = Faturas::mudancasDesdeALista(conexao, listadas, &contratos);
    // Then the contract, and its charge type so that no change of it lands before the commit.
    for (const qint64 idContrato : std::as_const(contratos)) {
        TConsulta c(&conexao, u"SELECT flCancelado, idTipoCobranca FROM contrato WHERE idContrato = :c"_s +
                                  DialetoSQL::paraConferir(pg));
        c.setParam(u"c"_s, idContrato);
        c.Open();
        // A cancelled contract ends the check at once, and the differences gathered so far are not
        // reported.
        if (c.FieldByName(u"flCancelado"_s).AsInteger() != 0)
            throw ERecusaBaixa(u"Operação não permitida. O contrato está cancelado."_s);
        // Stays at its defaults when the contract has no charge type or the type's row is not
        // found, and is compared in that state.
        Encargos::TTipoCobranca atual;
        if (!c.FieldByName(u"idTipoCobranca"_s).IsNull()) {
            TConsulta t(&conexao,
                        u"SELECT prMulta, prJuros, flUtilizarIGPM, prIGPM, vlDespesaAdministrativa, "
                        "vlDespesaExtraJudicial, vlDespesaJudicial FROM TipoCobranca "
                        "WHERE idTipoCobranca = :t"_s +
                            DialetoSQL::paraConferir(pg));
            t.setParam(u"t"_s, c.FieldByName(u"idTipoCobranca"_s).Value());
            t.Open();
            // The positions 0 to 6 follow the SELECT above; a column moved there must move here
            // too.
            if (!t.IsEmpty())
                atual = Encargos::tipoArmazenado(t.valor(0, 0), t.valor(0, 1), t.valor(0, 2), t.valor(0, 3),
                                                 t.valor(0, 4), t.valor(0, 5), t.valor(0, 6));
        }
        // The same tipo is compared with the type of each contract found, so all the lines must
        // come from a list read with one charge type.
        if (!(atual == tipo))
            mudancas << u"Contrato %1: o tipo de cobrança (multa, juros, IGPM ou despesas) mudou."_s.arg(
                idContrato);
    }
    // Thrown before any write, and after all the contracts were examined. Ending the transaction,
    // which releases the locks, is left to the caller.
    if (!mudancas.isEmpty())
        throw ERecusaBaixa(Faturas::AlteradasDepoisDaLista + u" Nada foi baixado.\n"_s +
                           mudancas.join(u"\n"_s));
}

TGravaBaixa::TGravaBaixa(TConexaoBD *conexao)
    : SPIPagamento(conexao, u"SPIfinPagamento"_s), SPIPagamentoDoc(conexao, u"SPIfinPagamentoDoc"_s),
      SPIFaturaPagamento(conexao, u"SPIfinFaturaPagamento"_s), spuFaturas(conexao, u"SPUBaixaFatura2;1"_s) {}

// The procedure hands the new payment's key back in @idPagamento, which is read after ExecProc.
// The documents and the invoice links need that key, so this must run before them.
int TGravaBaixa::novoPagamento(int idUsuario, Dinheiro valor) {
    SPIPagamento.limpaValores();
    SPIPagamento.set(u"@idUsuario"_s, idUsuario);
    SPIPagamento.set(u"@vlPagamento"_s, QVariant::fromValue(valor));
    SPIPagamento.ExecProc();
    return SPIPagamento.get(u"@idPagamento"_s).toInt();
}

void TGravaBaixa::documento(int idPagamento, Dinheiro valor, int idTipo, const QVariant &observacao) {
    SPIPagamentoDoc.limpaValores();
    SPIPagamentoDoc.set(u"@idPagamento"_s, idPagamento);
    SPIPagamentoDoc.set(u"@vlPagamento"_s, QVariant::fromValue(valor));
    SPIPagamentoDoc.set(u"@idTipoPagamento"_s, idTipo);
    SPIPagamentoDoc.set(u"@dsObservacao"_s, observacao);
    SPIPagamentoDoc.ExecProc();
}

// Take invoices of 100.00 and 50.00. With documents there is one payment of 150.00, its documents,
// and two links to it; without, there are two payments, of 100.00 and 50.00, each with its own
// document. A failure part of the way leaves earlier writes for the caller's transaction to undo.
void TGravaBaixa::grava(const QVector<TLinhaBaixa> &linhas,
                        const std::optional<QVector<TDocumentoBaixa>> &documentos,
                        const TDestinoBaixa &destino, int idUsuario) {
    int idPagamento = 0;
    // Tests whether a list was given, not whether it has items: an empty list still makes one
    // payment for all the invoices, with no document.
    if (documentos) {
        Dinheiro total;
        for (const TLinhaBaixa &l : linhas)
            total += l.pago();
        idPagamento = novoPagamento(idUsuario, total);
        for (const TDocumentoBaixa &d : *documentos)
            documento(idPagamento, d.valor, d.idTipoPagamento, d.observacao);
    }
    for (const TLinhaBaixa &l : linhas) {
        // Replaces idPagamento for each invoice, so the link below points to that invoice's own
        // payment. With documents the key made above the loop serves all of them.
        if (!documentos) {
            idPagamento = novoPagamento(idUsuario, l.pago());
            documento(idPagamento, l.pago(), 1, VarNull());
        }
        SPIFaturaPagamento.limpaValores();
        SPIFaturaPagamento.set(u"@idPagamento"_s, idPagamento);
        SPIFaturaPagamento.set(u"@idFatura"_s, l.idFatura);
        SPIFaturaPagamento.ExecProc();
        // Virtual: a derived class changes how the invoice is marked as paid and keeps the payment
        // and the link as written here.
        baixa(l, destino);
    }
}

// @vlPago already includes the charges, which are also passed one by one: 100.00 with a fine of
// 2.00 and interest of 1.00 goes as 103.00, 2.00 and 1.00. The discount goes as zero, not Null.
void TGravaBaixa::baixa(const TLinhaBaixa &l, const TDestinoBaixa &destino) {
    spuFaturas.limpaValores();
    spuFaturas.set(u"@idFatura"_s, l.idFatura);
    spuFaturas.set(u"@vlPago"_s, QVariant::fromValue(l.pago()));
    spuFaturas.set(u"@idUsuarioBaixa"_s, destino.idUsuarioBaixa);
    spuFaturas.set(u"@dtPago"_s, destino.dtPago);
    spuFaturas.set(u"@idFilialBaixa"_s, destino.idFilialBaixa);
    spuFaturas.set(u"@vlDesconto"_s, QVariant::fromValue(Dinheiro()));
    spuFaturas.set(u"@vlMulta"_s, QVariant::fromValue(l.multa));
    spuFaturas.set(u"@vlJuros"_s, QVariant::fromValue(l.juros));
    spuFaturas.set(u"@vlIGPM"_s, QVariant::fromValue(l.igpm));
    spuFaturas.set(u"@vlDespesa"_s, QVariant::fromValue(l.despesas));
    spuFaturas.ExecProc();
}

// ---- Cash report

QString dataTexto(const QString &coluna) {
    return DialetoSQL::dataTexto(coluna);
}

namespace {

// Count and total of one summary line.
struct TSoma {
    qint64 qtd = 0;
    Dinheiro valor;
    void soma(Dinheiro v) {
        ++qtd;
        valor += v;
    }
};

// Lines ordered by name (as the report lists them), the total in reais of exact cents.
TDadosRelatorio resumo(const QString &coluna, const std::map<QString, TSoma> &grupos) {
    QVector<QVector<QVariant>> linhas;
    linhas.reserve(qsizetype(grupos.size()));
    // The map is ordered by QString's own comparison of character codes, not by language rules:
    // capitals come before small letters, and an initial "Á" comes after "Z".
    for (const auto &[nome, s] : grupos)
        linhas.append({nome, s.qtd, s.valor.emReais()});
    return TDadosRelatorio({coluna, u"Qtd"_s, u"vlPago"_s}, std::move(linhas));
}

} // namespace

QString sqlListaBaixas(const TFiltroCaixa &f) {
    QString sql = u"SELECT F.idFatura, F.cdReferencia, F.idContrato, C.nmCliente, C.nmCliente2, F.vlFatura, "
                  "F.dtVencimento, F.vlPago, F.dtPago, F.cdParcela, F.idFilialBaixa, F.idUsuarioBaixa, "
                  "F.idTipoFatura, PD.idPagamentoDoc, CAST(round(PD.vlPagamento * 100) AS BIGINT), "
                  "PD.idTipoPagamento "
                  "FROM fatura F "
                  "JOIN contrato C ON C.idContrato = F.idContrato AND F.flDeletado = 0 "
                  "LEFT JOIN finFaturaPagamento FP ON FP.idFatura = F.idFatura "
                  "LEFT JOIN finPagamentoDoc PD ON PD.idPagamento = FP.idPagamento "
                  "WHERE F.dtPago >= :inicio AND F.dtPago < :fim"_s;
    // The three optional conditions are tested in the same way in parametros. Changing one side
    // alone would leave a placeholder without a value, or a value without a placeholder.
    if (f.idFilial > 0)
        sql += u" AND F.idFilialBaixa = :idFilial"_s;
    if (f.idUsuario > 0)
        sql += u" AND F.idUsuarioBaixa = :idUsuario"_s;
    if (f.idContrato > 0)
        sql += u" AND F.idContrato = :idContrato"_s;
    return sql + u" ORDER BY F.idContrato, F.dtPago, F.idFatura"_s;
}

QVariantHash parametros(const TFiltroCaixa &f) {
    // The end is the midnight after the last day, and the query excludes it. For 1 to 31 March the
    // limits are 1 March 00:00 and 1 April 00:00, so a payment at 23:59 on the 31st is in.
    QVariantHash p{{u"inicio"_s, QDateTime(f.inicio, QTime(0, 0))},
                   {u"fim"_s, QDateTime(f.fim.addDays(1), QTime(0, 0))}};
    if (f.idFilial > 0)
        p.insert(u"idFilial"_s, f.idFilial);
    if (f.idUsuario > 0)
        p.insert(u"idUsuario"_s, f.idUsuario);
    if (f.idContrato > 0)
        p.insert(u"idContrato"_s, f.idContrato);
    return p;
}

namespace {

// Each key of a small table with what the list shows of it (the first column is the key).
QHash<qint64, QVector<QVariant>> porChave(TConexaoBD *conexao, const QString &sql) {
    TConsulta q(conexao, sql);
    q.Open();
    QHash<qint64, QVector<QVariant>> r;
    r.reserve(q.RecordCount());
    // The key is cut off the stored row, so at(0) of a found value is the second column of the
    // SELECT. If a key came twice, the later row would replace the earlier.
    for (const QVector<QVariant> &l : q.Linhas())
        r.insert(l.at(0).toLongLong(), l.mid(1));
    return r;
}

// A stored date ("yyyy-MM-dd…") as "dd/MM/yyyy"; Null stays Null.
QVariant dataBR(const QVariant &v) {
    const QString iso = v.toString();
    if (v.isNull() || iso.size() < 10)
        return QVariant(QMetaType::fromType<QString>());
    // Starts as ten slashes and overwrites all but positions 2 and 5, which remain as separators:
    // "2024-03-09 14:30" becomes "09/03/2024". Anything after the tenth character is ignored.
    QString r(10, u'/');
    r[0] = iso[8], r[1] = iso[9], r[3] = iso[5], r[4] = iso[6];
    r[6] = iso[0], r[7] = iso[1], r[8] = iso[2], r[9] = iso[3];
    return r;
}

} // namespace

TDadosCaixa::TDadosCaixa(TConexaoBD *conexao) : m_conexao(conexao) {}

// Goes through the rows once: the first row of an invoice feeds the list and three summaries, and
// every row may feed the payment-type summary. The public datasets are replaced after the loop, so
// a query that throws leaves those of the previous call in place.
void TDadosCaixa::monta(const TFiltroCaixa &f) {
    // The four small tables are read whole once, so the server joins only the large ones (a planner
    // misjudging five more joins sorted a month on disk).
    const auto filiais = porChave(m_conexao, u"SELECT idFilial, nmFilial FROM dbCorporativo.tbgFilial"_s);
    const auto usuarios =
        porChave(m_conexao, u"SELECT idPessoa, nmLogin, nmUsuario FROM dbCorporativo.vwUsuario"_s);
    const auto tiposFatura = porChave(m_conexao, u"SELECT idTipoFatura, nmTipoFatura FROM TipoFatura"_s);
    const auto tiposPagamento =
        porChave(m_conexao, u"SELECT idTipoPagamento, nmTipoPagamento FROM finTipoPagamento"_s);

    TConsulta q(m_conexao, sqlListaBaixas(f));
    const QVariantHash p = parametros(f);
    for (auto it = p.begin(); it != p.end(); ++it)
        q.setParam(it.key(), it.value());
    q.Open();

    // Positions in the SELECT of sqlListaBaixas, in the same order; a column added or moved there
    // must be added or moved here.
    enum {
        Fatura,
        Referencia,
        Contrato,
        Cliente,
        Cliente2,
        Valor,
        Vencimento,
        Pago,
        DataPago,
        Parcela,
        Filial,
        Usuario,
        TipoFatura,
        Documento,
        ValorDocumento,
        TipoPagamento
    };
    const QVariant nulo(QMetaType::fromType<QString>());
    QVector<QVector<QVariant>> linhas;
    linhas.reserve(q.RecordCount());
    std::map<QString, TSoma> porUsuario, porFilial, porTipo, porForma;
    // A document paying several listed invoices counts once.
    QSet<qint64> documentos;
    // Relies on no invoice having the key -1, since such a first row would be taken as a
    // repetition.
    qint64 ultima = -1;
    // Keeps the decision made on an invoice's first row for its following rows, so the documents
    // of an invoice left out are skipped as well.
    bool listada = false;
    for (const QVector<QVariant> &l : q.Linhas()) {
        const qint64 fatura = l.at(Fatura).toLongLong();
        if (fatura != ultima) {
            ultima = fatura;
            // A branch, user or invoice type that no longer exists leaves the invoice out, as a join would.
            const auto filial = filiais.constFind(l.at(Filial).toLongLong());
            const auto usuario = usuarios.constFind(l.at(Usuario).toLongLong());
            const auto tipo = tiposFatura.constFind(l.at(TipoFatura).toLongLong());
            listada = filial != filiais.cend() && usuario != usuarios.cend() && tipo != tiposFatura.cend();
            if (!listada)
                continue;
            const QVariant &login = usuario->at(0);
            const QVariant &nome = usuario->at(1);
            // If the login or the name is Null the combined text is Null too, and the invoice is
            // summed under an empty user name.
            const QVariant nomeUsuario = login.isNull() || nome.isNull()
                                             ? nulo
                                             : QVariant(login.toString() + u" - "_s + nome.toString());
            // Converted to Dinheiro before adding, so the totals do not gather the rounding errors
            // of floating-point sums.
            const Dinheiro pago = Dinheiro::deReais(l.at(Pago).toDouble());
            porUsuario[nomeUsuario.toString()].soma(pago);
            porFilial[filial->at(0).toString()].soma(pago);
            porTipo[tipo->at(0).toString()].soma(pago);
            // The values follow the column names given to lista below. The payment date goes
            // twice, first as day text and then as stored.
            linhas.append({l.at(Fatura), l.at(Referencia), l.at(Contrato), l.at(Cliente), l.at(Cliente2),
                           l.at(Valor), dataBR(l.at(Vencimento)), l.at(Pago), dataBR(l.at(DataPago)),
                           l.at(DataPago), l.at(Parcela), filial->at(0), login, nomeUsuario, tipo->at(0)});
        }
        // An invoice without a document is already in the list and the other summaries; it just
        // adds nothing by payment type.
        if (!listada || l.at(Documento).isNull())
            continue;
        // The type is tested before the document is recorded, so a document of an unknown type is
        // left out of the summary and never marked as counted.
        const auto forma = tiposPagamento.constFind(l.at(TipoPagamento).toLongLong());
        if (forma == tiposPagamento.cend() || documentos.contains(l.at(Documento).toLongLong()))
            continue;
        documentos.insert(l.at(Documento).toLongLong());
        // Adds the document's whole value. One document of 150.00 for invoices of 100.00 and 50.00
        // counts here as 1 and 150.00, but as 2 and 150.00 by user. If the filter lists just the
        // first invoice, this summary still shows 150.00 against 100.00 in the list, so the two
        // totals need not agree.
        porForma[forma->at(0).toString()].soma(Dinheiro::centavos(l.at(ValorDocumento).toLongLong()));
    }
    lista =
        TDadosRelatorio({u"idFatura"_s, u"cdReferencia"_s, u"idContrato"_s, u"nmCliente"_s, u"nmCliente2"_s,
                         u"vlFatura"_s, u"dtVencimento"_s, u"vlPago"_s, u"dtPagoF"_s, u"dtPago"_s,
                         u"cdParcela"_s, u"nmFilial"_s, u"nmLogin"_s, u"Usuario"_s, u"nmTipoFatura"_s},
                        std::move(linhas));
    resumoUsuario = resumo(u"Usuario"_s, porUsuario);
    resumoFilial = resumo(u"nmFilial"_s, porFilial);
    resumoTipoFatura = resumo(u"nmTipoFatura"_s, porTipo);
    resumoFormaPagamento = resumo(u"nmTipoPagamento"_s, porForma);
}

} // namespace Baixas

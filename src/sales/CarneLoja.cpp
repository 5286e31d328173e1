/*
 * Searches for sales and duplicates with unpaid invoices, lists the open invoices of one of them,
 * and builds the rows to print, one per invoice. MontaPesquisa just prepares the caller's query,
 * whose ID and TIPO identify the title; the other two methods take that key with a flag for the
 * kind and run their own queries. titulo turns the flag into table and column names, so one SQL
 * text serves both kinds. Late charges are computed from the database's clock, not the
 * workstation's.
 */
#include "CarneLoja.h"

#include "Consulta.h"
#include "Encargos.h"
#include "Faturas.h"
#include "Formatacao.h"
#include "ufrmCad_SPBase.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The tables of the two kinds of title; fixed names, never typed text.
struct TTitulo {
    // The first four go into the SQL text as names, which cannot be bound as parameters. prefixo
    // goes into the barcode and sufixo after the printed code, so sale 123 prints as "123-1" and
    // duplicate 123 as "123-2", and equal codes of the two kinds stay distinct.
    QString tabela, chave, codigo, data, prefixo, sufixo;
};

TTitulo titulo(bool flVenda) {
    if (flVenda)
        return {u"dbCorporativo.tbgVenda"_s, u"idVenda"_s, u"cdVenda"_s, u"dtVenda"_s, u"13"_s, u"-1"_s};
    return {u"dbCorporativo.finDuplicata"_s,
            u"idDuplicata"_s,
            u"cdDuplicata"_s,
            u"dtRegistro"_s,
            u"02"_s,
            u"-2"_s};
}

// Formatted phones, each present one followed by the next after " | ".
QString telefones(const TCampo &fixo, std::initializer_list<TCampo> celulares) {
    QStringList r;
    if (!fixo.IsNull())
        r << Formatacao::formatarTelefoneFixo(fixo.AsString());
    for (const TCampo &c : celulares)
        if (!c.IsNull())
            r << Formatacao::formatarCelular(c.AsString());
    return r.join(u" | "_s);
}

// Keeps a Null as a Null whatever the conversion makes of it, so an unpaid invoice shows no paid
// amount instead of a zero. The caller converts the field before the call, so v is computed even
// when it is then dropped.
QVariant nuloOu(const TCampo &c, const QVariant &v) {
    return c.IsNull() ? QVariant() : v;
}

// Hundredths of a percent of a stored percentage.
qint64 centesimos(double porcento) {
    // Rounds to the nearest instead of truncating, because a product may fall just below the whole
    // number: 0.29 * 100.0 gives 28.999999999999996, which must become 29. A percentage of 7.25
    // gives 725.
    return std::llround(porcento * 100.0);
}

} // namespace

TCarneLoja::TCarneLoja(TConexaoBD &conexao) : m_conexao(conexao) {}

// The limit of 18 digits makes an overflow check needless: the largest 64-bit value has 19 digits,
// so any 18 fit. Leading zeros count towards the limit.
std::optional<qint64> TCarneLoja::codigo(const QString &texto) {
    const QString t = texto.trimmed();
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toLongLong();
}

// Sets the text and parameters of qry without opening it; that is left to the caller. The old
// parameters are cleared first because a search by name and one by code use different ones, and
// the same query object may serve both.
void TCarneLoja::MontaPesquisa(TConsulta &qry, TBusca busca, const QString &texto) {
    qry.limpaParametros();
    // Both halves of the UNION start with a condition that is never true. A search by code
    // replaces it in one half, so the other returns nothing; a search by client replaces it in
    // both.
    QString filtroVenda = u"1 = 0"_s;
    QString filtroDuplicata = u"1 = 0"_s;
    if (busca == Cliente) {
        // Both halves use the alias P for the person, so one condition and one parameter serve the
        // two.
        filtroVenda = filtroDuplicata = TfrmCadSPBase::CondicaoBusca(u"P.nmPessoa"_s, u"texto"_s);
        qry.setParam(u"texto"_s, TfrmCadSPBase::PadraoContem(texto.trimmed()));
    } else {
        (busca == Venda ? filtroVenda : filtroDuplicata) =
            busca == Venda ? u"V.cdVenda = :codigo"_s : u"D.cdDuplicata = :codigo"_s;
        // Text that is not a valid code is bound as -1, so the search runs and comes back empty,
        // given that no title has a negative code.
        qry.setParam(u"codigo"_s, codigo(texto).value_or(-1));
    }
    // The total covers the unpaid invoices alone, and a title with none of them does not appear,
    // because the join leaves it no rows. The column names come from the first SELECT, so the
    // second needs no aliases. TIPO in descending order puts VENDA before DUPLICATA.
    qry.setSQL(u"SELECT V.idVenda AS ID, V.cdVenda AS CD, 'VENDA' AS TIPO, V.dtVenda AS DATA, P.nmPessoa, "
               "SUM(F.vlFatura) AS vlTotal "
               "FROM dbCorporativo.tbgVenda V "
               "JOIN dbCorporativo.vwPessoa P ON P.idPessoa = V.idPessoa "
               "JOIN dbCorporativo.vwFatura F ON F.idVenda = V.idVenda "
               "WHERE F.dtPago IS NULL AND "_s +
               filtroVenda +
               u" GROUP BY V.idVenda, V.cdVenda, V.dtVenda, P.nmPessoa "
               "UNION ALL "
               "SELECT D.idDuplicata, D.cdDuplicata, 'DUPLICATA', D.dtEmissao, P.nmPessoa, SUM(F.vlFatura) "
               "FROM dbCorporativo.finDuplicata D "
               "JOIN dbCorporativo.vwPessoa P ON P.idPessoa = D.idPessoa "
               "JOIN dbCorporativo.vwFatura F ON F.idDuplicata = D.idDuplicata "
               "WHERE F.dtPago IS NULL AND "_s +
               filtroDuplicata +
               u" GROUP BY D.idDuplicata, D.cdDuplicata, D.dtEmissao, P.nmPessoa "
               "ORDER BY TIPO DESC, DATA, ID"_s);
}

QVector<TFaturaLoja> TCarneLoja::FaturasAbertas(int chave, bool flVenda) {
    const TTitulo t = titulo(flVenda);
    // The same key column, %2, links the invoices to the title and selects the title. The LEFT
    // JOIN keeps the invoices of a store that has no parameters; its days and interest then come
    // as Null.
    TConsulta q(
        &m_conexao,
        u"SELECT F.idFatura, F.cdReferencia, F.vlFatura, F.dtVencimento, F.vlPago, "
        "F.vlJuros AS vlFaturaJuros, PL.vlJuros, PL.qtDiasJuros, 'Em Aberto' AS Status, GETDATE() AS agora "
        "FROM %1 X "
        "JOIN dbCorporativo.vwFatura F ON F.%2 = X.%2 "
        "JOIN dbCorporativo.tbgLoja L ON L.idLoja = X.idLoja "
        "LEFT JOIN dbCorporativo.vwParametroLoja PL ON PL.idLoja = L.idLoja "
        "WHERE X.%2 = :chave AND F.vlPago IS NULL "
        "ORDER BY F.dtVencimento, F.idFatura"_s.arg(t.tabela, t.chave));
    q.setParam(u"chave"_s, chave);
    q.Open();
    QVector<TFaturaLoja> r;
    for (q.First(); !q.Eof(); q.Next()) {
        TFaturaLoja f;
        f.idFatura = q.FieldByName(u"idFatura"_s).AsInteger();
        f.cdReferencia = q.FieldByName(u"cdReferencia"_s).AsString();
        f.dtVencimento = q.FieldByName(u"dtVencimento"_s).AsDate();
        f.vlFatura = q.FieldByName(u"vlFatura"_s).AsDinheiro();
        // Computed here for each row from the due date, the store's parameters and the database's
        // time; the invoice's own stored interest, vlFaturaJuros, is not used.
        f.vlMulta = Encargos::multaLoja(f.dtVencimento, q.FieldByName(u"qtDiasJuros"_s).AsInteger(),
                                        q.FieldByName(u"vlJuros"_s).AsDinheiro(),
                                        q.FieldByName(u"agora"_s).AsDateTime());
        r << f;
    }
    return r;
}

// An empty faturas means no restriction by invoice, not an empty result. Unlike FaturasAbertas,
// this also returns paid invoices, marked PAGO. An invoice whose payment method has flEmiteCarne
// other than 1 is left out without notice, even when asked for by key.
TCarneLoja::TDados TCarneLoja::MontaCarne(int chave, bool flVenda, const QList<int> &faturas) {
    const TTitulo t = titulo(flVenda);
    QStringList marcas;
    // One placeholder per invoice: two keys give ":f0, :f1". The loop that binds them below must
    // number them in the same way.
    for (int i = 0; i < faturas.size(); ++i)
        marcas << u":f%1"_s.arg(i);
    // For a sale %5 is the seller's column. For a duplicate it is NULL, which equals nothing in
    // SQL, so the LEFT JOIN finds no user and the row stays, with a Null login. The arguments are
    // replaced in a single pass, so the inner text built for %6 is not scanned again.
    TConsulta q(
        &m_conexao,
        u"SELECT X.%2 AS id, X.%3 AS codigo, X.%4 AS data, GETDATE() AS agora, P.tpPessoa, P.nmPessoa, "
        "P.cdCPFCNPJ, E.nmLogradouro, E.nmCidade, E.nmBairro, P.nnEndereco, P.dsComplemento, "
        "P.nnTelefone, P.nnCelular, P.nnCelular2, "
        "LJ.cdLoja, LJ.nmLoja, LJ.EnderecoLoja, LJ.CidadeLoja, LJ.BairroLoja, LJ.RazaoLoja, "
        "LJ.nnTelefone AS nnTelefoneLoja, LJ.nnCelular AS nnCelularLoja, LJ.qtDiasJuros, LJ.vlJuros, "
        "F.idFatura, F.cdReferencia, F.vlFatura, F.dtVencimento, F.idFormaPagamento, FP.dsFormaPagamento, "
        "F.vlPago, F.dtPago, F.vlDesconto AS vlDescontoFatura, F.prcDesconto AS prcDescontoFatura, "
        "FP.prcDesconto AS prcDescontoForma, U.nmLogin "
        "FROM %1 X "
        "JOIN dbCorporativo.vwFatura F ON F.%2 = X.%2 "
        "JOIN dbCorporativo.finFormaPagamento FP ON FP.idFormaPagamento = F.idFormaPagamento "
        "JOIN dbCorporativo.vwPessoa P ON P.idPessoa = X.idPessoa "
        "LEFT JOIN dbCorporativo.vwEndereco E ON E.idLogradouro = P.idLogradouro "
        "JOIN dbCorporativo.vwLoja LJ ON LJ.idLoja = X.idLoja "
        "LEFT JOIN dbCorporativo.segUsuario U ON U.idPessoa = %5 "
        "WHERE FP.flEmiteCarne = 1 AND X.%2 = :chave%6 "
        "ORDER BY F.dtVencimento, F.idFatura"_s.arg(
            t.tabela, t.chave, t.codigo, t.data, flVenda ? u"X.idVendedor"_s : u"NULL"_s,
            faturas.isEmpty() ? QString() : u" AND F.idFatura IN (%1)"_s.arg(marcas.join(u", "_s))));
    q.setParam(u"chave"_s, chave);
    for (int i = 0; i < faturas.size(); ++i)
        q.setParam(u"f%1"_s.arg(i), faturas.at(i));
    q.Open();

    TDados d;
    // The names are matched by position with the values appended in the loop; a field added,
    // removed or moved must change in both places.
    d.campos = {u"id"_s,          u"cdCarne"_s,      u"dtEmissao"_s,        u"Tipo"_s,
                u"data"_s,        u"nmPessoa"_s,     u"cdCPFCNPJ"_s,        u"nmLogradouro"_s,
                u"nmCidade"_s,    u"nmBairro"_s,     u"nnEndereco"_s,       u"dsComplemento"_s,
                u"cdTelefones"_s, u"cdLoja"_s,       u"nmLoja"_s,           u"EnderecoLoja"_s,
                u"CidadeLoja"_s,  u"BairroLoja"_s,   u"RazaoLoja"_s,        u"TelefonesLoja"_s,
                u"qtDiasJuros"_s, u"vlJuros"_s,      u"idFatura"_s,         u"cdReferencia"_s,
                u"vlFatura"_s,    u"dtVencimento"_s, u"idFormaPagamento"_s, u"dsFormaPagamento"_s,
                u"Status"_s,      u"dtPago"_s,       u"vlPago"_s,           u"vlMulta"_s,
                u"cdBarras"_s,    u"nmLogin"_s,      u"vlDesconto"_s,       u"prcDesconto"_s};
    for (q.First(); !q.Eof(); q.Next()) {
        auto c = [&q](const char *nome) { return q.FieldByName(QString::fromLatin1(nome)); };
        const qint64 codigo = c("codigo").AsLargeInt();
        const int idFatura = c("idFatura").AsInteger();
        const std::optional<QString> barras = Faturas::cdBarras(t.prefixo, codigo, idFatura);
        // A single invoice whose numbers do not fit stops everything: the rows already built are
        // lost with the exception, so no partial set is returned.
        if (!barras)
            throw ERecusaFatura(u"Não é possível imprimir a fatura %1 %2 %3: o número não cabe no código de "
                                "barras."_s.arg(idFatura)
                                    .arg(flVenda ? u"da venda"_s : u"da duplicata"_s)
                                    .arg(codigo));
        const QDateTime agora = c("agora").AsDateTime();
        const Dinheiro vlFatura = c("vlFatura").AsDinheiro();
        const Dinheiro vlJuros = c("vlJuros").AsDinheiro();
        const QDate vencimento = c("dtVencimento").AsDate();
        // A sale's invoice carries its discount base and percentage; a duplicate takes the payment
        // method's share of the whole invoice (stored as a fraction).
        Dinheiro vlDesconto;
        double prcDesconto = 0;
        // On a sale, a discount base of 200.00 at 5 percent gives 500 hundredths of a percent and
        // a discount of 10.00. The base is the invoice's own vlDesconto, not its total value.
        if (flVenda) {
            prcDesconto = c("prcDescontoFatura").AsFloat();
            vlDesconto = c("vlDescontoFatura").AsDinheiro().porcentagem(centesimos(prcDesconto));
        } else {
            // A stored fraction of 0.05 becomes 5.0 here, so that both branches leave prcDesconto
            // in percent and centesimos takes the same unit from each. An invoice of 200.00 then
            // gets a discount of 10.00.
            prcDesconto = c("prcDescontoForma").AsFloat() * 100.0;
            vlDesconto = vlFatura.porcentagem(centesimos(prcDesconto));
        }
        // A paid invoice owes no late charge, whatever its due date.
        const bool pago = !c("vlPago").IsNull();
        // Any type other than "F" has its document formatted as a CNPJ.
        const bool fisica = c("tpPessoa").AsString() == u"F"_s;
        const QString documento = fisica ? Formatacao::formatarCPF(c("cdCPFCNPJ").AsString())
                                         : Formatacao::formatarCNPJ(c("cdCPFCNPJ").AsString());
        // The values follow the order of campos. The late charge is computed for unpaid invoices
        // and is zero for paid ones. An open invoice has an empty status and Null for the paid
        // amount.
        d.linhas << QVector<QVariant>{
            c("id").AsInteger(),
            QString::number(codigo) + t.sufixo,
            agora.date().toString(u"dd/MM/yyyy"_s),
            c("tpPessoa").AsString(),
            nuloOu(c("data"), c("data").AsDate()),
            c("nmPessoa").AsString().toUpper(),
            documento,
            c("nmLogradouro").AsString().toUpper(),
            c("nmCidade").AsString().toUpper(),
            c("nmBairro").AsString().toUpper(),
            c("nnEndereco").AsString(),
            c("dsComplemento").AsString().toUpper(),
            telefones(c("nnTelefone"), {c("nnCelular"), c("nnCelular2")}),
            c("cdLoja").AsString(),
            c("nmLoja").AsString().toUpper(),
            c("EnderecoLoja").AsString(),
            c("CidadeLoja").AsString(),
            c("BairroLoja").AsString(),
            c("RazaoLoja").AsString().toUpper(),
            telefones(c("nnTelefoneLoja"), {c("nnCelularLoja")}),
            c("qtDiasJuros").AsInteger(),
            QVariant::fromValue(vlJuros),
            idFatura,
            c("cdReferencia").AsString(),
            QVariant::fromValue(vlFatura),
            vencimento,
            c("idFormaPagamento").AsInteger(),
            c("dsFormaPagamento").AsString(),
            pago ? u"PAGO"_s : QString(),
            nuloOu(c("dtPago"), c("dtPago").AsDate()),
            nuloOu(c("vlPago"), QVariant::fromValue(c("vlPago").AsDinheiro())),
            QVariant::fromValue(
                pago ? Dinheiro()
                     : Encargos::multaLoja(vencimento, c("qtDiasJuros").AsInteger(), vlJuros, agora)),
            *barras,
            c("nmLogin").AsString(),
            QVariant::fromValue(vlDesconto),
            Formatacao::floatFixo(prcDesconto, 2),
        };
    }
    return d;
}

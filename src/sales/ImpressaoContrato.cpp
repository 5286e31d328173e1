/*
 * Loads one contract through a wide join and turns it into a single printable row, kept as two
 * parallel lists: names in campos and values in linhas. monta fills both, the query's columns
 * first and the computed ones after, and valor finds a value by the position of its name. For a
 * cancellation agreement monta also calls restituicao, which adds up the paid invoices and lets
 * valorRestituicao decide the refund. Names and values match by position alone, so a change to the
 * order of one list must be made in the other.
 */
#include "ImpressaoContrato.h"

#include "Extenso.h"
#include "Formatacao.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace ImpressaoContrato {

// The threshold is strict: 12 paid invoices give no refund, while 13 that add up to 1000.01 give
// 500.01, the half cent being rounded up.
Dinheiro valorRestituicao(int quantidade, Dinheiro pago) {
    return quantidade > 12 ? pago.vezesRazao(1, 2) : Dinheiro();
}

TRestituicao restituicao(TConexaoBD &conexao, int idContrato) {
    // Summed in C++ in cents: each stored amount is exact to the cent, a sum of doubles is not.
    TConsulta q(&conexao, u"SELECT vlPago FROM fatura WHERE idContrato = :id AND dtPago IS NOT NULL "
                          "AND flDeletado = 0"_s);
    q.setParam(u"id"_s, idContrato);
    q.Open();
    TRestituicao r;
    for (q.First(); !q.Eof(); q.Next()) {
        // An invoice counts whatever its amount, because the threshold is on the number paid and
        // not on the sum.
        ++r.quantidade;
        r.pago += q.FieldByName(u"vlPago"_s).AsDinheiro();
    }
    r.valor = valorRestituicao(r.quantidade, r.pago);
    return r;
}

namespace {

// The left joins keep the contract's row when its lot, part of an address, a profession or a
// marital status is missing; those fields then come back null. monta picks the conversion of a
// value by its field name, so a field renamed here falls through to the plain copy.
const char *const Sql =
    "SELECT C.idContrato, C.nmCliente, C.cdCPF, formatarCPF(C.cdCPF) AS cdCPF_F, C.cdRG, "
    "C.dtNascimento, C.dtCadastro, C.idLote, C.vlEntrada, C.dtVencimentoEntrada, C.qtdParcelas, "
    "C.vlParcela, C.dtPrimeiroVencimento, C.idLogradouro, C.dsObservacao, C.idUsuario, "
    "C.nmCliente2, C.cdCPF2, formatarCPF(C.cdCPF2) AS cdCPF2_F, C.cdRG2, C.dtNascimento2, C.cdCelular2, "
    "formatarCelular(C.cdCelular2) AS cdCelular2F, C.dsEmail2, P2.nmProfissao AS nmProfissao2, "
    "RTRIM(EC2.dsEstadoCivil) AS dsEstadoCivil2, "
    "L.cdLote, Q.cdQuadra, C.flCancelado, COALESCE(C.qtdParcelasEntrada, 1) AS qtdParcelasEntrada, "
    "CASE WHEN C.flCancelado = 0 THEN 'Contrato Ativo' ELSE 'Contrato Cancelado' END AS flCanceladoStr, "
    "formatarCelular(C.cdCelular) AS cdCelularF, C.cdCelular, E.sgEstado, CI.nmCidade, B.nmBairro, "
    "G.dsLogradouro, C.nnResidencia, C.cdCEP, P.nmProfissao, RTRIM(EC.dsEstadoCivil) AS dsEstadoCivil, "
    "C.dsEmail, L.cdMatricula, L.mLote, L.mLoteDireito, L.mLoteEsquerdo, L.mLoteFrente, L.mLoteFundo, "
    "EL.sgEstado AS sgEstadoL, CL.nmCidade AS nmCidadeL, BL.nmBairro AS nmBairroL, "
    "GL.dsLogradouro AS dsLogradouroL, L.nnVarzelonte AS nnVarzelonteL, L.cdCEP AS cdCEPL, "
    "C.dtCancelado "
    "FROM contrato C "
    "LEFT JOIN lote L ON L.idLote = C.idLote "
    "LEFT JOIN quadra Q ON Q.idQuadra = L.idQuadra "
    "LEFT JOIN estado E ON E.idEstado = C.idUF "
    "LEFT JOIN cidade CI ON CI.idCidade = C.idCidade "
    "LEFT JOIN bairro B ON B.idBairro = C.idBairro "
    "LEFT JOIN logradouro G ON G.idLogradouro = C.idLogradouro "
    "LEFT JOIN estado EL ON EL.idEstado = L.idUF "
    "LEFT JOIN cidade CL ON CL.idCidade = L.idCidade "
    "LEFT JOIN bairro BL ON BL.idBairro = L.idBairro "
    "LEFT JOIN logradouro GL ON GL.idLogradouro = L.idLogradouro "
    "LEFT JOIN dbCorporativo.tbgProfissao P ON P.idProfissao = C.idProfissao "
    "LEFT JOIN dbCorporativo.tbgEstadoCivil EC ON EC.idEstadoCivil = C.idEstadoCivil "
    "LEFT JOIN dbCorporativo.tbgProfissao P2 ON P2.idProfissao = C.idProfissao2 "
    "LEFT JOIN dbCorporativo.tbgEstadoCivil EC2 ON EC2.idEstadoCivil = C.idEstadoCivil2 "
    "WHERE C.idContrato = :idContrato";

// Amounts print as money and stored dates as dates; birth dates are text already; CEPs as the
// forms show them.
const QSet<QString> &dinheiros() {
    static const QSet<QString> s{u"vlEntrada"_s, u"vlParcela"_s};
    return s;
}
// dtCancelado is not listed because monta leaves it out of the field loop and adds it at the end
// as text.
const QSet<QString> &datas() {
    static const QSet<QString> s{u"dtCadastro"_s, u"dtVencimentoEntrada"_s, u"dtPrimeiroVencimento"_s};
    return s;
}

// The words are made from whole cents, so 1234.56 is passed on as 123456.
QString porExtenso(Dinheiro d) {
    return Extenso::valorPorExtenso(qint64(d.emCentavos()));
}

// Drops the time of day. A value without a valid date becomes an invalid variant rather than a
// variant holding an invalid date.
QVariant comoData(const QVariant &v) {
    const QDate d = DadosSQL::dataHora(v).date();
    return d.isValid() ? QVariant(d) : QVariant();
}

// "4 de março de 2026", written here rather than by the server so both servers print the same text.
QVariant comNomeDoMes(const QVariant &v) {
    const QString t = Formatacao::dataComNomeDoMes(DadosSQL::dataHora(v).date());
    return t.isEmpty() ? QVariant() : QVariant(t);
}

} // namespace

TDadosContrato::TDadosContrato(TConexaoBD *conexao) : qryImpressao(conexao) {
    qryImpressao.setNome(u"qryImpressao"_s);
}

// The check for a row is needed besides the name: monta fills campos even when the contract is not
// found, so a known name does not prove there is a value.
QVariant TDadosContrato::valor(const QString &campo) const {
    const int i = campos.indexOf(campo);
    return i < 0 || linhas.isEmpty() ? QVariant() : linhas.first().at(i);
}

// Can be called again on the same object, since the previous query, row and refund are discarded
// first. The query is left open on return.
void TDadosContrato::monta(int idContrato, bool distrato) {
    qryImpressao.Close();
    qryImpressao.limpaParametros();
    qryImpressao.setSQL(QString::fromUtf8(Sql));
    qryImpressao.setParam(u"idContrato"_s, idContrato);
    qryImpressao.Open();
    campos.clear();
    linhas.clear();
    devolucao = {};
    // dtCancelado is held back here because only the agreement carries it, with the month's name,
    // among the last fields.
    for (const QString &c : qryImpressao.Campos())
        if (c != u"dtCancelado"_s)
            campos << c;
    // These names must stay in the order in which their values are appended to the row below.
    campos << u"dtCadastroExt"_s << u"vlTotalCEntrada"_s << u"vlTotalCEntradaExtenso"_s
           << u"vlEntradaExtenso"_s << u"vlParcelaExtenso"_s << u"diaVencimento"_s;
    if (distrato)
        campos << u"dtCancelado"_s << u"vlRestituir"_s << u"vlRestituirExt"_s;
    // An unknown contract ends here with the complete list of names and no row.
    if (qryImpressao.IsEmpty())
        return;

    qryImpressao.First();
    QVector<QVariant> linha;
    for (const QString &c : qryImpressao.Campos()) {
        const TCampo f = qryImpressao.FieldByName(c);
        // Must skip the same field as the loop that gathered the names; otherwise the values after
        // it would sit under the wrong names.
        if (c == u"dtCancelado"_s)
            continue;
        if (dinheiros().contains(c))
            linha << QVariant::fromValue(f.AsDinheiro());
        else if (datas().contains(c))
            linha << comoData(f.Value());
        else if (c == u"dtNascimento"_s || c == u"dtNascimento2"_s)
            linha << (f.IsNull() ? QVariant() : QVariant(f.AsDate().toString(u"dd/MM/yyyy"_s)));
        else if (c == u"cdCEP"_s || c == u"cdCEPL"_s)
            linha << (f.IsNull() ? QVariant() : QVariant(Formatacao::formatarCEP(f.AsString().trimmed())));
        else
            linha << f.Value();
    }
    const Dinheiro entrada = qryImpressao.FieldByName(u"vlEntrada"_s).AsDinheiro();
    const Dinheiro parcela = qryImpressao.FieldByName(u"vlParcela"_s).AsDinheiro();
    // Multiplying whole cents keeps the total exact: a down payment of 500.00 and 24 instalments
    // of 150.25 give 50000 + 15025 * 24 = 410600 cents, or 4106.00.
    const Dinheiro total =
        entrada +
        Dinheiro::centavos(parcela.emCentavos() * qryImpressao.FieldByName(u"qtdParcelas"_s).AsInteger());
    const QDate primeiro = qryImpressao.FieldByName(u"dtPrimeiroVencimento"_s).AsDate();
    // Six values for the six computed names. The due day is the day of the month of the first due
    // date, and is empty when there is none.
    linha << comNomeDoMes(qryImpressao.FieldByName(u"dtCadastro"_s).Value()) << QVariant::fromValue(total)
          << porExtenso(total) << porExtenso(entrada) << porExtenso(parcela)
          << (primeiro.isValid() ? QVariant(primeiro.day()) : QVariant());
    if (distrato) {
        // One value, in cents, for the figure and the words.
        devolucao = restituicao(*qryImpressao.Connection(), idContrato);
        // The refund goes in as moeda() gives it, unlike vlEntrada or vlTotalCEntrada, which stay
        // Dinheiro values.
        linha << comNomeDoMes(qryImpressao.FieldByName(u"dtCancelado"_s).Value()) << devolucao.valor.moeda()
              << porExtenso(devolucao.valor);
    }
    linhas << linha;
}

} // namespace ImpressaoContrato

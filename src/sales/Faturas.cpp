/*
 * Turns a contract's stored billing terms into invoices, changes or deletes those invoices, and
 * reads them back for lists and booklets. Generation runs from the contract row through a pure
 * planning step to the insert, on PostgreSQL as one JSON series and otherwise one call per
 * invoice. Writes go through stored procedures held by the class, while reads are plain queries on
 * the same connection. Refusals are thrown as ERecusaFatura, which rolls back any transaction
 * opened here. The checks against a displayed list and the locking helper open no transaction, so
 * they must run inside the caller's, before its first change.
 */
#include "Faturas.h"

#include "Conexao.h"
#include "Consulta.h"
#include "DialetoSQL.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Faturas {

// Contract invoices use the prefix "13". Contract 123 with invoice 4567 gives "13" + "0000123" +
// "00004567", that is 13000012300004567.
std::optional<QString> cdBarras(qint64 idContrato, qint64 idFatura) {
    return cdBarras(u"13"_s, idContrato, idFatura);
}

std::optional<QString> cdBarras(const QString &prefixo, qint64 codigo, qint64 idFatura) {
    // The limits are the largest values of 7 and 8 digits. The field width in arg only pads and
    // never cuts, so a larger key would lengthen the code and shift its digits.
    if (codigo < 0 || idFatura < 0 || codigo > 9'999'999 || idFatura > 99'999'999)
        return std::nullopt;
    return prefixo + u"%1%2"_s.arg(codigo, 7, 10, QLatin1Char('0')).arg(idFatura, 8, 10, QLatin1Char('0'));
}

// A non-positive count gives an empty list, so last() below is never reached on an empty vector.
QVector<Dinheiro> divideEmParcelas(Dinheiro total, int quantidade) {
    QVector<Dinheiro> parcelas;
    if (quantidade <= 0)
        return parcelas;
    // The share is worked out in whole cents. 100,00 in 6 gives 10000 / 6, rounded to 1667, so
    // five instalments of 16,67 and a last one of 10000 - 8335 = 1665, or 16,65. With tiny totals
    // the remainder can turn negative: 0,06 in 10 gives shares of 0,01 and a last of -0,03, which
    // planeja refuses.
    const Dinheiro cota = Dinheiro::centavos(Dinheiro::divArredonda(total.emCentavos(), quantidade));
    parcelas.fill(cota, quantidade);
    parcelas.last() = total - Dinheiro::centavos(cota.emCentavos() * (quantidade - 1));
    return parcelas;
}

QStringList mudancasDesdeALista(TConexaoBD &conexao, const QVector<TFaturaListada> &listadas,
                                QList<qint64> *contratos) {
    // An empty list has nothing to compare or lock, and `contratos` is left as the caller passed
    // it.
    if (listadas.isEmpty())
        return {};
    const bool pg = conexao.postgresql();
    QJsonArray chaves;
    // Points into `listadas`, which stays unchanged for the whole call. A key listed twice is
    // compared with its last entry.
    QHash<int, const TFaturaListada *> porChave;
    for (const TFaturaListada &l : listadas) {
        chaves.append(l.idFatura);
        porChave.insert(l.idFatura, &l);
    }
    // The WHERE filters on the keys alone. Deleted and paid invoices therefore come back too and
    // can be reported as such, apart from those whose row is gone. The keys travel as one JSON
    // parameter, so the statement text does not grow with the list.
    TConsulta q(&conexao,
                u"SELECT idFatura, cdReferencia, vlFatura, dtVencimento, idContrato, flDeletado, dtPago "
                "FROM dbVarzelonte.fatura WHERE %1 ORDER BY idFatura"_s.arg(
                    DialetoSQL::entreInteirosJson(pg, u"idFatura"_s, u"chaves"_s)) +
                    DialetoSQL::paraAlterar(pg));
    q.setParam(u"chaves"_s, QString::fromUtf8(QJsonDocument(chaves).toJson(QJsonDocument::Compact)));
    q.Open();
    QStringList mudancas;
    QSet<int> achadas;
    for (; !q.Eof(); q.Next()) {
        const int id = q.FieldByName(u"idFatura"_s).AsInteger();
        achadas.insert(id);
        // The dereference relies on the query returning listed keys only; value() gives a null
        // pointer for any other key.
        const TFaturaListada &l = *porChave.value(id);
        const QString referencia = q.FieldByName(u"cdReferencia"_s).AsString().trimmed();
        if (q.FieldByName(u"flDeletado"_s).AsInteger() != 0 || !q.FieldByName(u"dtPago"_s).IsNull()) {
            mudancas << u"A fatura %1 não está em aberto (referência %2: excluída ou já paga)."_s.arg(id).arg(
                referencia);
            // Skipping the rest keeps the contract of a closed invoice out of `contratos` and
            // avoids a second line about its value or date.
            continue;
        }
        // Differences are gathered first, so an invoice whose value and due date both changed
        // still gets a single line.
        QStringList o_que;
        const Dinheiro valor = q.FieldByName(u"vlFatura"_s).AsDinheiro();
        if (valor != l.valor)
            o_que << u"o valor passou de %1 para %2"_s.arg(l.valor.formatado(), valor.formatado());
        const QDate vencimento = q.FieldByName(u"dtVencimento"_s).AsDate();
        if (vencimento != l.vencimento)
            o_que << u"o vencimento passou de %1 para %2"_s.arg(l.vencimento.toString(u"dd/MM/yyyy"_s),
                                                                vencimento.toString(u"dd/MM/yyyy"_s));
        if (!o_que.isEmpty())
            mudancas << u"Fatura %1 (nº %2): "_s.arg(referencia).arg(id) + o_que.join(u"; "_s) + u"."_s;
        // An invoice that is open but changed still contributes its contract. Several invoices of
        // one contract add it once.
        const qint64 contrato = q.FieldByName(u"idContrato"_s).AsLargeInt();
        if (contratos && !contratos->contains(contrato))
            contratos->append(contrato);
    }
    // Keys that brought back no row are found only after the whole result has been read.
    for (const TFaturaListada &l : listadas)
        if (!achadas.contains(l.idFatura))
            mudancas << u"A fatura %1 não está em aberto (não existe mais)."_s.arg(l.idFatura);
    // Rows arrive in invoice order, which says nothing about contract order, hence the separate
    // sort.
    if (contratos)
        std::sort(contratos->begin(), contratos->end());
    return mudancas;
}

} // namespace Faturas

namespace {

// Longest count whose parcel text ("9999/9999") fits the 10 characters of `cdParcela`.
constexpr int MaximoParcelas = 9999;

// Builds one series, an instalment a month from `base`. With three values and a base of
// 31/01/2025, the entry series gets references E01/2025, E02/2025 and E03/2025 and parcels 1/3,
// 2/3 and 3/3; the lot series has the same references without the E.
QVector<TFaturaPlanejada> serie(int tipo, const QVector<Dinheiro> &valores, const QDate &base) {
    QVector<TFaturaPlanejada> r;
    const int n = int(valores.size());
    for (int i = 0; i < n; ++i) {
        TFaturaPlanejada f;
        f.idTipoFatura = tipo;
        // Each due date from the base, never chained: 31/01 gives 28/02, then 31/03.
        f.dtVencimento = base.addMonths(i);
        f.cdReferencia =
            (tipo == Faturas::Entrada ? u"E"_s : QString()) + f.dtVencimento.toString(u"MM/yyyy"_s);
        f.cdParcela = u"%1/%2"_s.arg(i + 1).arg(n);
        f.vlFatura = valores.at(i);
        r.push_back(f);
    }
    return r;
}

// A null column becomes an invalid QDate, which planeja refuses if the series using it is billed.
QDate dataDoBanco(const TCampo &c) {
    return c.IsNull() ? QDate() : c.AsDate();
}

} // namespace

// The procedure objects live as long as this object and are reused. Each method sets its
// parameters again before ExecProc, so values of an earlier call are overwritten.
TFaturamento::TFaturamento(TConexaoBD &conexao)
    : m_conexao(conexao), m_spi(&conexao, u"dbo.SPIFatura"_s), m_spiSerie(&conexao, u"dbo.SPIFaturaSerie"_s),
      m_spd(&conexao, u"dbo.SPDtbgFatura2"_s), m_spuValor(&conexao, u"SPUfatura_Valor"_s),
      m_spuVencimento(&conexao, u"SPUfatura_Vencimento;1"_s) {}

// Works only on the terms passed in and touches no database. A series that does not apply is
// skipped without an error, so a contract with neither yields an empty plan.
QVector<TFaturaPlanejada> TFaturamento::planeja(const TTermosFaturamento &t) {
    QVector<TFaturaPlanejada> r;
    // A contract without an entry value has no entry series, whatever its count says.
    if (t.qtdParcelasEntrada > 0 && t.vlEntrada > Dinheiro()) {
        if (t.qtdParcelasEntrada > MaximoParcelas)
            throw ERecusaFatura(u"A quantidade de parcelas da entrada é inválida."_s);
        if (!t.dtVencimentoEntrada.isValid())
            throw ERecusaFatura(u"Informe uma data válida para o vencimento da 1ª parcela da entrada."_s);
        const QVector<Dinheiro> valores = Faturas::divideEmParcelas(t.vlEntrada, t.qtdParcelasEntrada);
        // Both ends are tested because rounding can fail either way. 0,04 in 10 gives shares of
        // 0,00, caught by first(); 0,06 in 10 leaves a last instalment of -0,03, caught by last().
        if (valores.last() <= Dinheiro() || valores.first() <= Dinheiro())
            throw ERecusaFatura(
                u"O valor da entrada não pode ser dividido em %1 parcelas."_s.arg(t.qtdParcelasEntrada));
        r += serie(Faturas::Entrada, valores, t.dtVencimentoEntrada);
    }
    if (t.qtdParcelas > 0) {
        if (t.qtdParcelas > MaximoParcelas)
            throw ERecusaFatura(u"A quantidade de parcelas do lote é inválida."_s);
        if (!t.dtPrimeiroVencimento.isValid())
            throw ERecusaFatura(u"Informe uma data válida para o vencimento da 1ª parcela do lote."_s);
        if (t.vlParcela <= Dinheiro())
            throw ERecusaFatura(u"Informe o valor da parcela do lote."_s);
        // The stored lot amount is already the price of one instalment, so it is repeated rather
        // than divided as the entry is.
        r += serie(Faturas::Lote, QVector<Dinheiro>(t.qtdParcelas, t.vlParcela), t.dtPrimeiroVencimento);
    }
    return r;
}

// Paid invoices count as well, since only the deleted flag and the type are tested.
bool TFaturamento::ExistemFaturas(int idContrato) {
    TConsulta q(&m_conexao, u"SELECT COUNT(*) AS n FROM dbVarzelonte.fatura WHERE idContrato = :id "
                            "AND flDeletado = 0 AND idTipoFatura IN (1, 2)"_s);
    q.setParam(u"id"_s, idContrato);
    q.Open();
    return q.FieldByName(u"n"_s).AsInteger() > 0;
}

// The order matters: the contract row is read for update first, then existing invoices are looked
// for, then the plan is made and inserted. Checking before the contract is read would let two
// workstations both find no series.
int TFaturamento::GeraFaturas(int idContrato) {
    m_conexao.BeginTrans();
    try {
        // Locked as read: a second workstation generating the same series waits, then finds it.
        TConsulta q(&m_conexao,
                    u"SELECT flCancelado, vlEntrada, COALESCE(qtdParcelasEntrada, 1) AS qtdParcelasEntrada, "
                    "dtVencimentoEntrada, qtdParcelas, vlParcela, dtPrimeiroVencimento "
                    "FROM dbVarzelonte.contrato WHERE idContrato = :id"_s +
                        DialetoSQL::paraAlterar(m_conexao.postgresql()));
        q.setParam(u"id"_s, idContrato);
        q.Open();
        if (q.IsEmpty())
            throw ERecusaFatura(u"Contrato Não Identificado!"_s);
        if (q.FieldByName(u"flCancelado"_s).AsInteger() != 0)
            throw ERecusaFatura(u"Operação não permitida. O contrato está cancelado."_s);
        if (ExistemFaturas(idContrato))
            throw ERecusaFatura(u"Já existem faturas para esse contrato."_s);
        TTermosFaturamento t;
        // An entry count that is null in the database was read as 1 by the COALESCE, so an entry
        // value without a count is billed as a single instalment.
        t.vlEntrada = q.FieldByName(u"vlEntrada"_s).AsDinheiro();
        t.qtdParcelasEntrada = q.FieldByName(u"qtdParcelasEntrada"_s).AsInteger();
        t.dtVencimentoEntrada = dataDoBanco(q.FieldByName(u"dtVencimentoEntrada"_s));
        t.qtdParcelas = q.FieldByName(u"qtdParcelas"_s).AsInteger();
        t.vlParcela = q.FieldByName(u"vlParcela"_s).AsDinheiro();
        t.dtPrimeiroVencimento = dataDoBanco(q.FieldByName(u"dtPrimeiroVencimento"_s));
        const QVector<TFaturaPlanejada> plano = planeja(t);
        // Named by invoice on both servers: the embedded server's check of each call's parameters
        // named only "@vlFatura".
        for (const TFaturaPlanejada &f : plano)
            if (f.vlFatura.emCentavos() > Dinheiro::MaximoCentavos)
                throw ERecusaFatura(
                    DadosSQL::textoFaturaAcimaDoMaximo(f.cdReferencia, f.cdParcela, idContrato));
        // Both branches run inside the open transaction, so a failure halfway through the single
        // inserts undoes the earlier ones too.
        if (m_conexao.postgresql())
            insereSerie(idContrato, plano);
        else
            for (const TFaturaPlanejada &f : plano)
                insere(idContrato, f);
        m_conexao.CommitTrans();
        return int(plano.size());
    } catch (...) {
        // Refusals thrown above also land here, which ends the transaction before the exception
        // goes on to the caller.
        m_conexao.RollbackTrans();
        throw;
    }
}

int TFaturamento::insere(int idContrato, const TFaturaPlanejada &f) {
    m_spi.set(u"@idContrato"_s, idContrato)
        .set(u"@cdReferencia"_s, f.cdReferencia)
        .set(u"@vlFatura"_s, QVariant::fromValue(f.vlFatura))
        .set(u"@dtVencimento"_s, f.dtVencimento)
        .set(u"@cdParcela"_s, f.cdParcela)
        .set(u"@idTipoFatura"_s, f.idTipoFatura);
    m_spi.ExecProc();
    // The new key is an output of the procedure, so it can be read only after ExecProc.
    return m_spi.get(u"@idFatura"_s).toInt();
}

namespace {

// `t` as a JSON string.
void textoJson(QString &json, const QString &t) {
    json += u'"';
    for (const QChar c : t) {
        if (c == u'"' || c == u'\\')
            json += u'\\';
        if (c.unicode() < 0x20)
            json += u"\\u%1"_s.arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            json += c;
    }
    json += u'"';
}

// The series as SPIFaturaSerie reads it, written directly: building a document of 360 objects took
// longer than the server's insert of them.
QString serieJson(const QVector<TFaturaPlanejada> &plano) {
    QString json;
    // An estimate of 72 characters per invoice plus the two brackets. It only spares
    // reallocations; a longer text still grows as needed.
    json.reserve(plano.size() * 72 + 2);
    json += u'[';
    for (const TFaturaPlanejada &f : plano) {
        // The opening bracket is the first character, so a size above 1 means an object is already
        // there and a comma is due.
        if (json.size() > 1)
            json += u',';
        json += u"{\"t\":"_s + QString::number(f.idTipoFatura) + u",\"r\":"_s;
        textoJson(json, f.cdReferencia);
        json += u",\"p\":"_s;
        textoJson(json, f.cdParcela);
        // The amount as exact decimal text, never a binary fraction.
        json += u",\"v\":\""_s + f.vlFatura.sql() + u"\",\"d\":\""_s + f.dtVencimento.toString(Qt::ISODate) +
                u"\"}"_s;
    }
    json += u']';
    return json;
}

} // namespace

// Returns no invoice keys, unlike insere.
void TFaturamento::insereSerie(int idContrato, const QVector<TFaturaPlanejada> &plano) {
    m_spiSerie.set(u"@idContrato"_s, idContrato).set(u"@dsSerie"_s, serieJson(plano));
    m_spiSerie.ExecProc();
}

void TFaturamento::exclui(int idFatura) {
    m_spd.set(u"@idFatura"_s, idFatura);
    m_spd.ExecProc();
}

// The rows are locked in key order first, so the deletions can then follow the caller's order
// without two workstations waiting on each other's rows. An exception from any single deletion
// undoes them all.
void TFaturamento::exclui(const QList<int> &idFaturas) {
    m_conexao.BeginTrans();
    try {
        travaFaturas(idFaturas);
        for (int id : idFaturas)
            exclui(id);
        m_conexao.CommitTrans();
    } catch (...) {
        m_conexao.RollbackTrans();
        throw;
    }
}

// Opens no transaction and compares nothing with what the user saw; a caller that works from a
// list runs confereComALista first, in its own transaction.
void TFaturamento::alteraValor(int idFatura, Dinheiro valor) {
    m_spuValor.set(u"@idFatura"_s, idFatura).set(u"@vlFatura"_s, QVariant::fromValue(valor));
    m_spuValor.ExecProc();
}

void TFaturamento::alteraVencimento(int idFatura, const QDate &vencimento) {
    m_spuVencimento.set(u"@idFatura"_s, idFatura).set(u"@dtVencimento"_s, vencimento);
    m_spuVencimento.ExecProc();
}

// For IPTU invoices cdReferencia holds the year itself, so the trimmed text is compared as a
// whole.
bool TFaturamento::existeIPTU(int idContrato, const QString &ano) {
    TConsulta q(&m_conexao, u"SELECT COUNT(*) AS n FROM dbVarzelonte.fatura WHERE idContrato = :c "
                            "AND idTipoFatura = 3 AND cdReferencia = :r AND flDeletado = 0"_s);
    q.setParam(u"c"_s, idContrato).setParam(u"r"_s, ano.trimmed());
    q.Open();
    return q.FieldByName(u"n"_s).AsInteger() > 0;
}

// Only throws; ending the transaction, and with it the row locks, is left to the caller.
void TFaturamento::confereComALista(const QVector<Faturas::TFaturaListada> &listadas) {
    const QStringList mudancas = Faturas::mudancasDesdeALista(m_conexao, listadas);
    if (!mudancas.isEmpty())
        throw ERecusaFatura(Faturas::AlteradasDepoisDaLista + u" Nada foi gravado.\n"_s +
                            mudancas.join(u"\n"_s));
}

// Takes the list by value because it is sorted here, leaving the caller's order alone. An empty
// list returns early, as IN () is not valid SQL.
void TFaturamento::travaFaturas(QList<int> idFaturas) {
    if (!m_conexao.postgresql() || idFaturas.isEmpty())
        return;
    std::sort(idFaturas.begin(), idFaturas.end());
    QStringList marcas;
    for (int i = 0; i < idFaturas.size(); ++i)
        marcas << u":k%1"_s.arg(i);
    // The placeholders are numbered by position, so three keys give ":k0, :k1, :k2", bound in the
    // same order below. The rows are not read; running the query is what takes the locks.
    TConsulta q(&m_conexao, u"SELECT idFatura FROM dbVarzelonte.fatura WHERE idFatura IN (%1) "
                            "ORDER BY idFatura"_s.arg(marcas.join(u", "_s)) +
                                DialetoSQL::paraAlterar(true));
    for (int i = 0; i < idFaturas.size(); ++i)
        q.setParam(u"k%1"_s.arg(i), idFaturas.at(i));
    q.Open();
}

void TFaturamento::MontaFaturas(TConsulta &qry, int idContrato, bool iptu) {
    consultaFaturas(qry, idContrato, iptu);
    qry.Open();
}

// Closes the query before replacing its text, so one object can be refilled for another contract
// or tab. The left join keeps unpaid invoices, which may have no user in idUsuarioBaixa. The
// fragments put in by arg are fixed texts, and the contract key is bound.
void TFaturamento::consultaFaturas(TConsulta &qry, int idContrato, bool iptu) {
    qry.Close();
    qry.setSQL(u"SELECT F.idFatura, F.idContrato, F.cdReferencia, F.vlFatura, F.vlPago, F.dtVencimento, "
               "F.dtPago, C.nmCliente, C.cdRG, C.cdCPF, U.nmLogin, F.cdParcela "
               "FROM dbVarzelonte.fatura F "
               "JOIN dbVarzelonte.contrato C ON C.idContrato = F.idContrato "
               "LEFT JOIN dbCorporativo.vwUsuario U ON U.idUsuario = F.idUsuarioBaixa "
               "WHERE F.idContrato = :id AND F.flDeletado = 0 AND %1 "
               "ORDER BY %2"_s.arg(iptu ? u"F.idTipoFatura = 3"_s : u"F.idTipoFatura IN (1, 2)"_s,
                                   iptu ? u"F.dtVencimento, F.idFatura"_s
                                        : u"F.idTipoFatura, F.dtVencimento, F.idFatura"_s));
    qry.setParam(u"id"_s, idContrato);
}

// An empty selection returns no columns either, so cdBarras is absent from `campos` in that case.
TFaturamento::TParcelas TFaturamento::MontaParcelasImpressao(const QList<int> &chaves) {
    TParcelas r;
    if (chaves.isEmpty())
        return r;
    // The keys are bound, one parameter each.
    QStringList marcas;
    for (int i = 0; i < chaves.size(); ++i)
        marcas << u":k%1"_s.arg(i);
    // The lot and address tables are left joined, so a contract lacking one of them still prints,
    // with nulls in those columns. The lot's own address columns carry the suffix Lote to keep
    // them apart from the client's.
    TConsulta q(
        &m_conexao,
        u"SELECT F.idFatura, F.cdReferencia, F.vlFatura, F.dtVencimento, F.cdParcela, "
        "COALESCE(C.qtdParcelasEntrada, 1) AS qtdParcelasEntrada, C.qtdParcelas, C.nmCliente, C.cdRG, "
        "formatarCPF(C.cdCPF) AS cdCPF, C.idContrato, L.dsLogradouro, C.nnResidencia, C.dsObservacao, "
        "Q.cdQuadra, LO.cdLote, "
        "LO.cdMatricula, LO.cdImovel, LO.cdLocalidadeCartografica, E.sgEstado AS sgEstadoLote, "
        "B.nmBairro AS nmBairroLote, CI.nmCidade AS nmCidadeLote, LL.dsLogradouro AS dsLogradouroLote, "
        "LL.cdCEP AS cdCEPLote, LO.nnVarzelonte AS nnVarzelonteLote "
        "FROM dbVarzelonte.fatura F "
        "JOIN dbVarzelonte.contrato C ON C.idContrato = F.idContrato "
        "LEFT JOIN dbVarzelonte.logradouro L ON L.idLogradouro = C.idLogradouro "
        "LEFT JOIN dbVarzelonte.lote LO ON LO.idLote = C.idLote "
        "LEFT JOIN dbVarzelonte.quadra Q ON Q.idQuadra = LO.idQuadra "
        "LEFT JOIN dbVarzelonte.estado E ON E.idEstado = LO.idUF "
        "LEFT JOIN dbVarzelonte.bairro B ON B.idBairro = LO.idBairro "
        "LEFT JOIN dbVarzelonte.cidade CI ON CI.idCidade = LO.idCidade "
        "LEFT JOIN dbVarzelonte.logradouro LL ON LL.idLogradouro = LO.idLogradouro "
        "WHERE F.idFatura IN (%1) "
        "ORDER BY F.idTipoFatura, F.dtVencimento, F.idFatura"_s.arg(marcas.join(u", "_s)));
    for (int i = 0; i < chaves.size(); ++i)
        q.setParam(u"k%1"_s.arg(i), chaves.at(i));
    q.Open();
    r.campos = q.Campos();
    // The extra column name goes last, matching the value appended to each row below; the two must
    // stay in step because rows are read by position.
    r.campos << u"cdBarras"_s;
    // Positions are looked up once by name, so reordering the SELECT does not break the loop.
    const int iContrato = q.indiceCampo(u"idContrato"_s);
    const int iFatura = q.indiceCampo(u"idFatura"_s);
    for (const QVector<QVariant> &linha : q.Linhas()) {
        const qint64 idContrato = linha.at(iContrato).toLongLong();
        const qint64 idFatura = linha.at(iFatura).toLongLong();
        const std::optional<QString> codigo = Faturas::cdBarras(idContrato, idFatura);
        // One invoice that does not fit refuses the whole booklet; the rows built so far are
        // discarded with the exception.
        if (!codigo)
            throw ERecusaFatura(u"Não é possível imprimir a fatura %1 do contrato %2: o número não "
                                "cabe no código de barras."_s.arg(idFatura)
                                    .arg(idContrato));
        QVector<QVariant> l = linha;
        l << *codigo;
        r.linhas << l;
    }
    return r;
}

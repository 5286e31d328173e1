// Procedures of the yearly adjustment: the run, the raise of the listed contracts' open instalments and
// the links of a run to them, each in one statement for the whole list. The caller holds one transaction
// for the whole run and relies on an error, never on @Retorno.

#include "Procedimentos.h"

#include "CondicaoReajuste.h"
#include "Conexao.h"
#include "Consulta.h"
#include "DialetoSQL.h"
#include "Dinheiro.h"
#include "ServidorLocal.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace Procedimentos {

QString CondicaoReajuste::situacao() {
    return u"C.flCancelado = COALESCE(CAST(:cancelado AS INTEGER), C.flCancelado)"_s;
}

QString CondicaoReajuste::tipo(bool postgresql) {
    return u"(%1 IS NULL OR C.idTipoContrato IN (%2))"_s.arg(
        postgresql ? u"CAST(:tipos AS json)"_s : u":tipos"_s,
        DialetoSQL::inteirosJson(postgresql, u"tipos"_s));
}

QString CondicaoReajuste::aniversario() {
    const QString dia = DialetoSQL::diaISO(u"C.dtCadastro"_s);
    return u"%1 < :inicio AND CAST(substr(%1, 6, 2) AS INTEGER) = :mes"_s.arg(dia);
}
namespace {

namespace CR = CondicaoReajuste;

// A percentage above this is a typing slip, never a yearly adjustment (in ten-thousandths of a percent).
constexpr qint64 PercentualMaximo = 100 * 10000;

// The percentage in ten-thousandths of a percent (4,55 % -> 45500), read from its decimal text when
// the caller gives text, so that no binary fraction decides a cent.
qint64 percentual(TContextoProc &c) {
    const QVariant v = c[u"@prAliquota"_s];
    qint64 p = -1;
    if (v.typeId() == QMetaType::QString) {
        static const QRegularExpression decimal(u"^\\s*(\\d{1,9})(?:[.,](\\d{1,4}))?\\s*$"_s);
        const auto m = decimal.match(v.toString());
        if (m.hasMatch())
            p = m.captured(1).toLongLong() * 10000 + m.captured(2).leftJustified(4, u'0').toLongLong();
    } else if (v.isValid() && !v.isNull()) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok && std::isfinite(d) && std::fabs(d) < 1e9)
            p = std::llround(d * 10000.0);
    }
    if (p <= 0)
        c.erro(u"Informe o percentual de atualização (maior que zero)."_s);
    if (p > PercentualMaximo)
        c.erro(u"O percentual de atualização não pode passar de 100%."_s);
    return p;
}

qint64 chave(TContextoProc &c, const QString &parametro) {
    const QVariant v = c[parametro];
    if (v.isNull() || !v.isValid() || v.toLongLong() <= 0)
        c.erro(u"Informe %1."_s.arg(parametro));
    return v.toLongLong();
}

// "mm/yyyy" -> the first day of that month; anything else is refused.
QDate mesDoAniversario(TContextoProc &c) {
    static const QRegularExpression mesAno(u"^(\\d{2})/(\\d{4})$"_s);
    const auto m = mesAno.match(c[u"@cdMesAnoAniversario"_s].toString().trimmed());
    const QDate d = m.hasMatch() ? QDate(m.captured(2).toInt(), m.captured(1).toInt(), 1) : QDate();
    if (!d.isValid())
        c.erro(u"Mês/ano do aniversário inválido: informe mm/aaaa."_s);
    return d;
}

QDate dataDe(TContextoProc &c, const QString &parametro) {
    const QVariant v = c[parametro];
    QDate d;
    if (v.typeId() == QMetaType::QDate)
        d = v.toDate();
    else if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else if (!v.isNull() && v.isValid())
        d = QDate::fromString(v.toString().left(10), u"yyyy-MM-dd"_s);
    if (!d.isValid())
        c.erro(u"Informe %1."_s.arg(parametro));
    return d;
}

// @contratos: a JSON array of contract keys, given back compact.
QString listaDeChaves(TContextoProc &c) {
    const QJsonDocument doc = QJsonDocument::fromJson(c[u"@contratos"_s].toString().toUtf8());
    if (!doc.isArray())
        c.erro(u"Informe @contratos."_s);
    for (const QJsonValue &v : doc.array())
        if (!v.isDouble() || v.toDouble() < 1 || v.toDouble() != std::floor(v.toDouble()))
            c.erro(u"Informe @contratos."_s);
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

// The fewest cents that `fator` (in millionths) raises past the largest amount accepted, half away from
// zero as vz_mult rounds: cents × fator ≥ (maximum + ½) × 1 000 000.
qint64 primeiroAcimaDoMaximo(qint64 fator) {
    const __int128 alvo = __int128(Dinheiro::MaximoCentavos) * 1000000 + 500000;
    return qint64((alvo + fator - 1) / fator);
}

[[noreturn]] void recusaAcimaDoMaximo(TContextoProc &c, const QString &abertas, const QVariantHash &p,
                                      qint64 contrato, qint64 fator) {
    TConsulta q(&c.conexao(), u"SELECT idFatura, cdReferencia, vlFatura FROM dbVarzelonte.fatura WHERE "_s +
                                  abertas +
                                  u" AND idContrato = :c AND abs(round(vlFatura * 100)) >= :limite "
                                  "ORDER BY idFatura LIMIT 1"_s);
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.setParam(u"c"_s, contrato);
    q.Open();
    const Dinheiro antes = q.FieldByName(u"vlFatura"_s).AsDinheiro();
    c.erro(
        u"O reajuste levaria a fatura %1 (nº %2) do contrato %3 de %4 para %5, acima do máximo aceito (%6): "
        "nenhum contrato foi reajustado."_s.arg(q.FieldByName(u"cdReferencia"_s).AsString().trimmed())
            .arg(q.FieldByName(u"idFatura"_s).AsInteger())
            .arg(contrato)
            .arg(antes.moeda(), antes.vezesRazao(fator, 1000000).moeda(),
                 Dinheiro::centavos(Dinheiro::MaximoCentavos).moeda()));
}

// The condition's statements: the listed contracts locked in key order and counted, with the first of
// them that fails it; and which parts one contract fails.
struct TCondicaoDaLista {
    static QString confere(const QString &condicao) {
        return u"CASE WHEN %1 THEN 1 ELSE 0 END"_s.arg(condicao);
    }
    static QString trava(bool pg) {
        return u"SELECT COUNT(*), MIN(CASE WHEN confere = 0 THEN idContrato END) FROM (SELECT C.idContrato, "_s +
               confere(CR::situacao() + u" AND "_s + CR::tipo(pg) + u" AND "_s + CR::aniversario()) +
               u" AS confere FROM dbVarzelonte.contrato C WHERE "_s +
               DialetoSQL::entreInteirosJson(pg, u"C.idContrato"_s, u"contratos"_s) +
               (pg ? u" ORDER BY C.idContrato FOR UPDATE"_s : QString()) + u") T"_s;
    }
    static QString partes(bool pg) {
        return u"SELECT "_s + confere(CR::situacao()) + u", "_s + confere(CR::tipo(pg)) + u", "_s +
               confere(CR::aniversario()) +
               u", C.flCancelado FROM dbVarzelonte.contrato C WHERE C.idContrato = :c"_s;
    }
    QString travaLocal = trava(false), travaPg = trava(true), partesLocal = partes(false),
            partesPg = partes(true);
};
const TCondicaoDaLista &condicaoDaLista() {
    static const TCondicaoDaLista c;
    return c;
}

const QString ListeDeNovo = u": nenhum contrato foi reajustado. Liste os contratos de novo."_s;

[[noreturn]] void recusaContratoQueSumiu(TContextoProc &c, const QString &lista, const QString &chaves) {
    TConsulta q(&c.conexao(), u"SELECT C.idContrato FROM dbVarzelonte.contrato C WHERE "_s + lista);
    q.setParam(u"contratos"_s, chaves);
    q.Open();
    QSet<qint64> existem;
    for (const QVector<QVariant> &l : q.Linhas())
        existem.insert(l.at(0).toLongLong());
    for (const QJsonValue &v : QJsonDocument::fromJson(chaves.toUtf8()).array())
        if (!existem.contains(qint64(v.toDouble())))
            c.erro(u"O contrato %1 não existe mais"_s.arg(qint64(v.toDouble())) + ListeDeNovo);
    c.erro(u"Um contrato da lista aparece nela duas vezes"_s + ListeDeNovo);
}

[[noreturn]] void recusaContratoMudado(TContextoProc &c, const QVariantHash &p, qint64 contrato,
                                       const QDate &mes) {
    TConsulta q(&c.conexao(),
                c.conexao().postgresql() ? condicaoDaLista().partesPg : condicaoDaLista().partesLocal);
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.setParam(u"c"_s, contrato);
    q.Open();
    QString motivo;
    if (q.valor(0, 0).toInt() == 0)
        motivo = (q.valor(0, 3).toInt() == 1
                      ? u"O contrato %1 foi cancelado depois que a lista foi lida"_s
                      : u"O contrato %1 não está mais cancelado desde que a lista foi lida"_s)
                     .arg(contrato);
    else if (q.valor(0, 1).toInt() == 0)
        motivo = u"O tipo do contrato %1 mudou depois que a lista foi lida"_s.arg(contrato);
    else
        motivo = u"A data de cadastro do contrato %1 mudou depois que a lista foi lida e ele não faz mais "
                 "aniversário a reajustar em %2"_s.arg(contrato)
                     .arg(mes.toString(u"MM/yyyy"_s));
    c.erro(motivo + ListeDeNovo);
}

} // namespace

void registraReajustes(TServidorLocal &s) {
    s.registra({u"SPIAtualizacaoAnual"_s,
                {inteiro("@idRegistro", TDirecao::Saida), inteiro("@idUsuario"),
                 texto("@cdMesAnoAniversario", 8), real("@prAliquota"), retorno()},
                [](TContextoProc &c) {
                    const QDateTime agora = DadosSQL::dataHora(c.volte(u"SELECT GETDATE()"_s));
                    const QDate aniversario = mesDoAniversario(c);
                    c.exec(u"INSERT INTO dbVarzelonte.AtualizacaoAnual (anoAtualizacao, anoAniversario, "
                           "idUsuario, cdMesAnoAniversario, prAliquota, dtRegistro) "
                           "VALUES (:ano, :aa, :u, :m, :p, GETDATE())"_s,
                           {{u"ano"_s, agora.date().year()},
                            {u"aa"_s, aniversario.year()},
                            {u"u"_s, chave(c, u"@idUsuario"_s)},
                            {u"m"_s, c[u"@cdMesAnoAniversario"_s].toString().trimmed()},
                            {u"p"_s, double(percentual(c)) / 10000.0}});
                    c.define(u"@idRegistro"_s, c.ultimoId());
                    aceita(c);
                }});

    // The listed contracts' open instalments of the lot and of the entry (never IPTU, never a paid or
    // deleted invoice) due from @dtVencimento on, in one statement for the whole list (@contratos, a
    // JSON array of keys). Each value is raised in whole cents, half away from zero: cents × (1 000 000
    // + p) / 1 000 000 with p in ten-thousandths of a percent (vz_mult, that rule on both servers).
    // A value the raise would take past the largest amount accepted refuses the run before anything is
    // written, naming the contract and the invoice.
    s.registra(
        {u"SPUFatura_ReajusteAnual2"_s,
         {texto("@contratos", 0), real("@prAliquota"), data("@dtVencimento"), retorno()},
         [](TContextoProc &c) {
             const qint64 fator = 1000000 + percentual(c);
             const QString fatorDecimal = QString::number(fator / 1000000) + QLatin1Char('.') +
                                          QString::number(fator % 1000000).rightJustified(6, u'0');
             const bool pg = c.conexao().postgresql();
             const QVariantHash p{{u"contratos"_s, listaDeChaves(c)},
                                  {u"dt"_s, dataDe(c, u"@dtVencimento"_s)},
                                  {u"limite"_s, primeiroAcimaDoMaximo(fator)}};
             static const auto abertas = [](bool postgresql) {
                 return DialetoSQL::entreInteirosJson(postgresql, u"idContrato"_s, u"contratos"_s) +
                        u" AND flDeletado = 0 AND dtPago IS NULL AND vlPago IS NULL "
                        "AND idTipoFatura IN (1, 2) AND dtVencimento >= :dt"_s;
             };
             static const auto reajusta = [](bool postgresql) {
                 return u"UPDATE dbVarzelonte.fatura SET vlFatura = vz_mult(vlFatura, :fator) WHERE "_s +
                        abertas(postgresql);
             };
             QVariantHash valores{
                 {u"fator"_s, fatorDecimal}, {u"contratos"_s, p[u"contratos"_s]}, {u"dt"_s, p[u"dt"_s]}};
             if (!pg) {
                 // The write transaction holds the whole database: nothing changes between the UPDATE
                 // and the reading of the value it refused (vz_mult refuses a result past the maximum;
                 // a failed statement undoes only itself).
                 static const QString local = reajusta(false);
                 try {
                     c.exec(local, valores);
                 } catch (const EOleException &) {
                     const QVariant acima = c.volte(
                         u"SELECT idContrato FROM dbVarzelonte.fatura WHERE "_s + abertas(false) +
                             u" AND abs(round(vlFatura * 100)) >= :limite ORDER BY idContrato LIMIT 1"_s,
                         p);
                     if (acima.isNull())
                         throw;
                     recusaAcimaDoMaximo(c, abertas(false), p, acima.toLongLong(), fator);
                 }
                 aceita(c);
                 return;
             }
             // PostgreSQL locks the rows first, in key order, as every write on a contract takes its
             // invoices (the UPDATE's own scan order met a settlement's ascending locks half-way); the
             // same pass counts them and finds a value the raise would take past the maximum, which
             // the aborted transaction could no longer name after the UPDATE failed.
             static const QString trava =
                 u"SELECT COUNT(*), MIN(CASE WHEN abs(round(vlFatura * 100)) >= :limite THEN idContrato END) "
                 "FROM (SELECT idContrato, vlFatura FROM dbVarzelonte.fatura WHERE "_s +
                 abertas(true) + u" ORDER BY idFatura FOR UPDATE) F"_s;
             TConsulta q(&c.conexao(), trava);
             for (auto it = p.cbegin(); it != p.cend(); ++it)
                 q.setParam(it.key(), it.value());
             q.Open();
             if (!q.valor(0, 1).isNull())
                 recusaAcimaDoMaximo(c, abertas(true), p, q.valor(0, 1).toLongLong(), fator);
             static const QString pgReajusta = reajusta(true);
             // Only what was locked and checked is raised: an invoice that became open since (each
             // statement reads afresh) would have been raised unlocked.
             if (c.exec(pgReajusta, valores) != q.valor(0, 0).toLongLong())
                 c.erro(u"As parcelas de um contrato da lista mudaram durante o reajuste: nenhum contrato "
                        "foi reajustado. Repita o reajuste."_s);
             aceita(c);
         }});

    // The links of a run to the listed contracts (@contratos, a JSON array of keys). The contracts are
    // locked first, in key order, by the one statement that compares the list's whole condition again:
    // the status (@flCancelado, Null for every contract), the types (@tipos, a JSON array, Null for
    // every type) and the run's anniversary month (registered in that month of an earlier year). A
    // contract that no longer passes it, or no longer exists, refuses the run naming it. A link of a
    // contract already adjusted for the same or a later anniversary year, or by a run made in the same
    // calendar year, is refused too: the first stops a second raise for one anniversary across New
    // Year, the second a second raise within one year when a month is adjusted ahead. The lock comes
    // before that check, so of two workstations listing at once the second waits and then finds the
    // first one's links.
    s.registra(
        {u"SPIAtualizacaoAnual_Contrato"_s,
         {inteiro("@idRegistro"), texto("@contratos", 0), inteiro("@flCancelado"), texto("@tipos", 0),
          retorno()},
         [](TContextoProc &c) {
             const bool pg = c.conexao().postgresql();
             const qint64 registro = chave(c, u"@idRegistro"_s);
             const QString chaves = listaDeChaves(c);
             const QDate mes = QDate::fromString(
                 u"01/"_s + c.volte(u"SELECT cdMesAnoAniversario FROM dbVarzelonte.AtualizacaoAnual "
                                    "WHERE idRegistro = :r"_s,
                                    {{u"r"_s, registro}})
                                .toString(),
                 u"dd/MM/yyyy"_s);
             if (!mes.isValid())
                 c.erro(u"Reajuste %1 não encontrado."_s.arg(registro));
             QVariantHash p{{u"contratos"_s, chaves},
                            {u"cancelado"_s, c[u"@flCancelado"_s]},
                            {u"tipos"_s, c[u"@tipos"_s]},
                            {u"mes"_s, mes.month()},
                            {u"inicio"_s, mes.toString(u"yyyy-MM-dd"_s)}};
             const QString lista = DialetoSQL::entreInteirosJson(pg, u"C.idContrato"_s, u"contratos"_s);
             TConsulta q(&c.conexao(), pg ? condicaoDaLista().travaPg : condicaoDaLista().travaLocal);
             for (auto it = p.cbegin(); it != p.cend(); ++it)
                 q.setParam(it.key(), it.value());
             q.Open();
             const qint64 n = QJsonDocument::fromJson(chaves.toUtf8()).array().size();
             if (q.valor(0, 0).toLongLong() != n)
                 recusaContratoQueSumiu(c, lista, chaves);
             if (!q.valor(0, 1).isNull())
                 recusaContratoMudado(c, p, q.valor(0, 1).toLongLong(), mes);

             // Another run's link: the one that names the conflict reads after this run's own links were
             // written, and one of them is no conflict.
             static const QString jaLigado =
                 u"FROM dbVarzelonte.AtualizacaoAnual_Contrato L "
                 "JOIN dbVarzelonte.AtualizacaoAnual A ON A.idRegistro = L.idRegistro "
                 "JOIN dbVarzelonte.AtualizacaoAnual R ON R.idRegistro = :r "
                 "WHERE L.idContrato = C.idContrato AND L.idRegistro <> R.idRegistro "
                 "AND (A.anoAniversario >= R.anoAniversario OR A.anoAtualizacao = R.anoAtualizacao)"_s;
             // The check and the links in one statement.
             static const auto liga = [](bool postgresql) {
                 return u"INSERT INTO dbVarzelonte.AtualizacaoAnual_Contrato (idRegistro, idContrato) "
                        "SELECT :r, C.idContrato FROM dbVarzelonte.contrato C WHERE "_s +
                        DialetoSQL::entreInteirosJson(postgresql, u"C.idContrato"_s, u"contratos"_s) +
                        u" AND NOT EXISTS (SELECT 1 "_s + jaLigado + u") ORDER BY C.idContrato"_s;
             };
             static const QString ligaLocal = liga(false), ligaPg = liga(true);
             const QVariantHash r{{u"r"_s, registro}, {u"contratos"_s, chaves}};
             if (c.exec(pg ? ligaPg : ligaLocal, r) == n) {
                 aceita(c);
                 return;
             }
             TConsulta ja(&c.conexao(), u"SELECT C.idContrato, (SELECT A.cdMesAnoAniversario "_s + jaLigado +
                                            u" ORDER BY A.anoAniversario DESC LIMIT 1) "
                                            "FROM dbVarzelonte.contrato C WHERE "_s +
                                            lista + u" AND EXISTS (SELECT 1 "_s + jaLigado +
                                            u") ORDER BY C.idContrato LIMIT 1"_s);
             ja.setParam(u"r"_s, registro);
             ja.setParam(u"contratos"_s, chaves);
             ja.Open();
             c.erro(u"O contrato %1 já foi reajustado no aniversário %2"_s.arg(ja.valor(0, 0).toLongLong())
                        .arg(ja.valor(0, 1).toString()) +
                    ListeDeNovo);
         }});
}

} // namespace Procedimentos

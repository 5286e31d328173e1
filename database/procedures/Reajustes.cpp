// Procedures of the yearly adjustment: the run, the raise of one contract's open instalments and the
// link of a run to a contract. The caller holds one transaction for the whole run and relies on an
// error, never on @Retorno.

#include "Procedimentos.h"

#include "Conexao.h"
#include "Consulta.h"
#include "DialetoSQL.h"
#include "ServidorLocal.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace Procedimentos {

namespace {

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

    // Only open instalments of the lot and of the entry (never IPTU, never a paid or deleted invoice)
    // due from @dtVencimento on. Each value is raised in whole cents, half away from zero:
    // cents × (1 000 000 + p) / 1 000 000 with p in ten-thousandths of a percent. One statement per
    // contract: vz_mult is that rule on both servers (the embedded server's is the C++ of Dinheiro's
    // rounding), and on PostgreSQL the UPDATE locks each row as it reads it.
    s.registra({u"SPUFatura_ReajusteAnual2"_s,
                {inteiro("@idContrato"), real("@prAliquota"), data("@dtVencimento"), retorno()},
                [](TContextoProc &c) {
                    const qint64 fator = 1000000 + percentual(c);
                    const QString fatorDecimal = QString::number(fator / 1000000) + QLatin1Char('.') +
                                                 QString::number(fator % 1000000).rightJustified(6, u'0');
                    const qint64 contrato = chave(c, u"@idContrato"_s);
                    // The rows are locked in key order first (the subquery), as every write on a
                    // contract takes its invoices; the UPDATE's own scan order met a settlement's
                    // ascending locks half-way.
                    static const auto texto = [](bool postgresql) {
                        const QString condicao =
                            u"idContrato = :c AND flDeletado = 0 AND dtPago IS NULL AND vlPago IS NULL "
                            "AND idTipoFatura IN (1, 2) AND dtVencimento >= :dt"_s;
                        return u"UPDATE dbVarzelonte.fatura SET vlFatura = vz_mult(vlFatura, :fator) "
                               "WHERE idFatura IN (SELECT idFatura FROM dbVarzelonte.fatura WHERE "_s +
                               condicao + u" ORDER BY idFatura"_s + DialetoSQL::paraAlterar(postgresql) +
                               u") AND "_s + condicao;
                    };
                    static const QString local = texto(false), pg = texto(true);
                    c.exec(c.conexao().postgresql() ? pg : local, {{u"fator"_s, fatorDecimal},
                                                                   {u"c"_s, contrato},
                                                                   {u"dt"_s, dataDe(c, u"@dtVencimento"_s)}});
                    aceita(c);
                }});

    // A link of a contract already adjusted for the same or a later anniversary year, or by a run made
    // in the same calendar year, is refused: the first stops a second raise for one anniversary across
    // New Year, the second a second raise within one year when a month is adjusted ahead. Two
    // workstations listing at once must not adjust a contract twice either: the contract is locked
    // before the check, so the second of them waits and then finds the first one's link.
    s.registra(
        {u"SPIAtualizacaoAnual_Contrato"_s,
         {inteiro("@idRegistroAtualizacao", TDirecao::Saida), inteiro("@idRegistro"), inteiro("@idContrato"),
          retorno()},
         [](TContextoProc &c) {
             const QVariantHash p{{u"r"_s, chave(c, u"@idRegistro"_s)}, {u"c"_s, chave(c, u"@idContrato"_s)}};
             if (c.volte(u"SELECT idContrato FROM dbVarzelonte.contrato WHERE idContrato = :c"_s +
                             DialetoSQL::paraAlterar(c.conexao().postgresql()),
                         p)
                     .isNull())
                 c.erro(u"Contrato %1 não encontrado."_s.arg(p[u"c"_s].toLongLong()));
             static const QString jaLigado =
                 u"FROM dbVarzelonte.AtualizacaoAnual_Contrato L "
                 "JOIN dbVarzelonte.AtualizacaoAnual A ON A.idRegistro = L.idRegistro "
                 "JOIN dbVarzelonte.AtualizacaoAnual R ON R.idRegistro = :r "
                 "WHERE L.idContrato = :c AND (A.anoAniversario >= R.anoAniversario "
                 "OR A.anoAtualizacao = R.anoAtualizacao)"_s;
             // The check and the link in one statement: one round trip fewer per contract.
             static const QString liga = u"INSERT INTO dbVarzelonte.AtualizacaoAnual_Contrato (idRegistro, "
                                         "idContrato) SELECT :r, :c WHERE NOT EXISTS (SELECT 1 "_s +
                                         jaLigado + u")"_s;
             if (c.exec(liga, p) == 0) {
                 const QVariant ja = c.volte(u"SELECT A.cdMesAnoAniversario "_s + jaLigado +
                                                 u" ORDER BY A.anoAniversario DESC LIMIT 1"_s,
                                             p);
                 c.erro(u"O contrato %1 já foi reajustado no aniversário %2."_s.arg(p[u"c"_s].toLongLong())
                            .arg(ja.toString()));
             }
             c.define(u"@idRegistroAtualizacao"_s, c.ultimoId());
             aceita(c);
         }});
}

} // namespace Procedimentos

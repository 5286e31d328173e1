/*
 * Estimates the work of the steps each database still lacks, before they run. planeja picks the
 * steps, peso matches patterns against each statement's text, and TLinhas supplies row counts,
 * cached because many statements name the same table.
 */
#include "Custo.h"

#include "ServidorLocal.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace Esquema {

TLinhas::TLinhas(const QStringList &tabelas, std::function<qint64(const QString &)> conta)
    : m_conta(std::move(conta)) {
    // Lookups use the lower-case key; the original spelling is kept for m_conta.
    for (const QString &t : tabelas)
        m_tabelas.insert(t.toLower(), t);
}

qint64 TLinhas::de(const QString &tabela) const {
    const QString t = tabela.toLower();
    // An unknown name costs 0 and never reaches m_conta.
    if (!m_tabelas.contains(t))
        return 0;
    auto it = m_contadas.constFind(t);
    // Presence is tested, not the value, so an empty table's 0 is cached too.
    if (it == m_contadas.cend())
        it = m_contadas.insert(t, m_conta(m_tabelas.value(t)));
    return it.value();
}

qint64 peso(const QString &comando, const TLinhas &linhas) {
    static const QRegularExpression palavra(u"[a-z_][a-z0-9_]*"_s);
    static const QRegularExpression indice(u"^create\\s+(unique\\s+)?index\\b.*?\\bon\\s+([a-z0-9_\\.]+)"_s,
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression alteraLinhas(
        u"^alter\\s+table\\s+([a-z0-9_\\.]+)\\b.*\\b(set\\s+not\\s+null|type|add\\s+constraint|validate)\\b"_s,
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression dados(
        u"^(insert|update|delete|select|with|replace|create\\s+table\\s+\\S+\\s+as)\\b"_s);
    const QString c = comando.toLower().simplified();
    // Without a dot lastIndexOf gives -1, and mid(0) keeps the whole name.
    const auto semEsquema = [](const QString &t) { return t.mid(t.lastIndexOf(QLatin1Char('.')) + 1); };
    if (const auto m = indice.match(c); m.hasMatch())
        return 1 + linhas.de(semEsquema(m.captured(2)));
    if (const auto m = alteraLinhas.match(c); m.hasMatch())
        return 1 + linhas.de(semEsquema(m.captured(1)));
    // Must follow the two tests above: CREATE INDEX and ALTER TABLE fail this one and would weigh
    // 1.
    if (!dados.match(c).hasMatch())
        return 1;
    qint64 p = 1;
    QSet<QString> vistas;
    for (auto it = palavra.globalMatch(c); it.hasNext();) {
        const QString w = it.next().captured(0);
        // Each table counts once per statement: an insert into a table of 100 rows selecting from
        // one of 40 weighs 1 + 100 + 40 = 141.
        if (!vistas.contains(w) && linhas.contem(w)) {
            vistas.insert(w);
            p += linhas.de(w);
        }
    }
    return p;
}

qint64 TPlano::pesoComandos() const {
    qint64 t = 0;
    for (qint64 p : pesos)
        t += p;
    return t;
}

qint64 TPlano::soma(const QList<TPlano> &planos) {
    qint64 t = 0;
    for (const TPlano &p : planos)
        t += p.total();
    return t;
}

QList<TPlano> planeja(bool postgresql, const QMap<QString, int> &versoes, const TLinhas &linhas) {
    QList<TPlano> planos;
    for (const QString &b : TServidorLocal::Bancos())
        for (const TPasso &p : passos(postgresql, b)) {
            // A database missing from versoes reads as 0, so its steps numbered from 1 up are
            // planned.
            if (p.numero <= versoes.value(b))
                continue;
            TPlano pl{b, p, comandos(p.sql, postgresql), {}, 0};
            for (const QString &c : std::as_const(pl.comandos))
                pl.pesos << peso(c, linhas);
            // Without a hook pesoGancho stays 0; with one it is at least 1, even over empty
            // tables.
            if (gancho(p.numero, b)) {
                pl.pesoGancho = 1;
                for (const QString &t : declaracao(p.numero, b).percorre)
                    pl.pesoGancho += linhas.de(t);
            }
            planos << pl;
        }
    return planos;
}

} // namespace Esquema

// The C++ parts of the upgrade steps, by step number and database (see Esquema.h). A step whose
// file is plain SQL needs nothing here.

#include "Esquema.h"
#include "Formatacao.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

QString aspas(const QString &t) {
    return u"\"%1\""_s.arg(t);
}

// Runs `sql`, whose last column is the key the rows share, and describes each group of rows with
// the same key.
QStringList grupos(IBanco &b, const QString &sql,
                   const std::function<QString(const QList<QStringList> &)> &descreve) {
    QStringList r;
    QList<QStringList> grupo;
    const auto fecha = [&] {
        if (grupo.size() > 1)
            r << descreve(grupo);
        grupo.clear();
    };
    for (const QStringList &l : b.linhas(sql)) {
        if (!grupo.isEmpty() && grupo.first().last() != l.last())
            fecha();
        grupo << l;
    }
    fecha();
    return r;
}

// "1 ("SP"), 4 ("sp ")": each row's key and the text the new key compares.
QString lista(const QList<QStringList> &g, int coluna = 1) {
    QStringList l;
    for (const QStringList &x : g)
        l << u"%1 (%2)"_s.arg(x[0], aspas(x[coluna]));
    return l.join(u", "_s);
}

QString ids(const QList<QStringList> &g, int coluna = 0) {
    QStringList l;
    for (const QStringList &x : g)
        l << x[coluna];
    return l.join(u", "_s);
}

// Duplicates of a text that the new unique key compares by lower(trim()).
QString repetidosPorTexto(const QString &tabela, const QString &id, const QString &coluna) {
    return u"SELECT %2, %3, lower(trim(%3)) FROM %1 WHERE lower(trim(%3)) IN "
           "(SELECT lower(trim(%3)) FROM %1 GROUP BY lower(trim(%3)) HAVING COUNT(*) > 1) ORDER BY 3, 1"_s
               .arg(tabela, id, coluna);
}

// Step 2: the rows the new unique keys refuse, and the login key for every user.
QStringList antes0002(IBanco &b) {
    QStringList c;
    c << grupos(b, repetidosPorTexto(u"estado"_s, u"idEstado"_s, u"sgEstado"_s), [](const auto &g) {
        return u"Estados com a mesma sigla (maiúsculas, minúsculas e espaços no início e no fim não "
               "contam): %1. Deixe um só estado com essa sigla (passe as cidades dos outros para ele e "
               "exclua-os) ou corrija a sigla."_s.arg(lista(g));
    });
    c << grupos(b, repetidosPorTexto(u"quadra"_s, u"idQuadra"_s, u"cdQuadra"_s), [](const auto &g) {
        return u"Quadras com o mesmo código (maiúsculas, minúsculas e espaços no início e no fim não "
               "contam): %1. Dê a cada quadra um código próprio, ou passe os lotes de uma para a outra e "
               "exclua a que sobrar."_s.arg(lista(g));
    });
    c << grupos(b,
                u"SELECT L.idLote, L.cdLote, Q.cdQuadra, CAST(L.idQuadra AS VARCHAR(20)) || '|' || "
                u"lower(trim(L.cdLote)) "
                "FROM lote L JOIN quadra Q ON Q.idQuadra = L.idQuadra "
                "WHERE CAST(L.idQuadra AS VARCHAR(20)) || '|' || lower(trim(L.cdLote)) IN "
                "(SELECT CAST(idQuadra AS VARCHAR(20)) || '|' || lower(trim(cdLote)) FROM lote "
                "GROUP BY CAST(idQuadra AS VARCHAR(20)) || '|' || lower(trim(cdLote)) HAVING COUNT(*) > 1) "
                "ORDER BY 4, 1"_s,
                [](const auto &g) {
                    return u"Lotes da quadra %1 com o mesmo código (maiúsculas, minúsculas e espaços no "
                           "início e no fim não contam): %2. Dê a cada lote um código próprio."_s.arg(
                               aspas(g[0][2]), lista(g));
                });
    c << grupos(b,
                u"SELECT C.idContrato, C.nmCliente, Q.cdQuadra, L.cdLote, CAST(C.idLote AS VARCHAR(20)) "
                "FROM contrato C JOIN lote L ON L.idLote = C.idLote JOIN quadra Q ON Q.idQuadra = L.idQuadra "
                "WHERE C.flCancelado = 0 AND C.idLote IN "
                "(SELECT idLote FROM contrato WHERE flCancelado = 0 GROUP BY idLote HAVING COUNT(*) > 1) "
                "ORDER BY C.idLote, C.idContrato"_s,
                [](const auto &g) {
                    QStringList l;
                    for (const QStringList &x : g)
                        l << u"%1 (%2)"_s.arg(x[0], x[1]);
                    return u"O lote %1 da quadra %2 tem mais de um contrato ativo: contratos %3. Cancele "
                           "(distrato) o contrato que não vale; nenhum é cancelado pela atualização."_s.arg(
                               aspas(g[0][3]), aspas(g[0][2]), l.join(u", "_s));
                });
    c << grupos(
        b,
        u"SELECT idFaturaPagamento, idPagamento, CAST(idFatura AS VARCHAR(20)) FROM finFaturaPagamento "
        "WHERE idFatura IN (SELECT idFatura FROM finFaturaPagamento GROUP BY idFatura HAVING COUNT(*) > 1) "
        "ORDER BY idFatura, idFaturaPagamento"_s,
        [](const auto &g) {
            return u"A fatura %1 está ligada a mais de um pagamento: pagamentos %2. Procure o suporte: a "
                   "baixa a mais precisa ser estornada antes da atualização."_s.arg(g[0][2], ids(g, 1));
        });
    // A payment key named twice for one invoice: on the embedded server before step 3 the key of a
    // reversed payment was given to the next settlement, so "settle, reverse, settle again, reverse
    // again" left two true reversals of the invoice naming one key. The earlier one undid a payment
    // that no longer exists (the key was given again only once it was gone): it keeps its history
    // and stops naming the key (below, once nothing is refused). PostgreSQL never gave a key again,
    // so there two reversals of one payment are one settlement undone twice, for support to check.
    if (b.postgresql())
        c << grupos(
            b,
            u"SELECT idEstorno, idFatura, idPagamentoEstornado, "
            "CAST(idFatura AS VARCHAR(20)) || '|' || CAST(idPagamentoEstornado AS VARCHAR(20)) "
            "FROM estornoFatura E WHERE idPagamentoEstornado IS NOT NULL AND EXISTS "
            "(SELECT 1 FROM estornoFatura O WHERE O.idFatura = E.idFatura AND "
            "O.idPagamentoEstornado = E.idPagamentoEstornado AND O.idEstorno <> E.idEstorno) "
            "ORDER BY 4, 1"_s,
            [](const auto &g) {
                return u"A fatura %1 tem mais de um estorno do pagamento %2: estornos %3. Procure o suporte "
                       "para conferir os estornos repetidos."_s.arg(g[0][1], g[0][2], ids(g));
            });
    c << grupos(
        b,
        u"SELECT V.idRegistroAtualizacao, V.idRegistro, V.idContrato, A.anoAniversario, "
        "CAST(V.idContrato AS VARCHAR(20)) || '|' || CAST(A.anoAniversario AS VARCHAR(20)) "
        "FROM AtualizacaoAnual_Contrato V JOIN AtualizacaoAnual A ON A.idRegistro = V.idRegistro "
        "WHERE EXISTS (SELECT 1 FROM AtualizacaoAnual_Contrato W JOIN AtualizacaoAnual B "
        "ON B.idRegistro = W.idRegistro WHERE W.idContrato = V.idContrato AND "
        "B.anoAniversario = A.anoAniversario AND W.idRegistroAtualizacao <> V.idRegistroAtualizacao) "
        "ORDER BY 5, 1"_s,
        [](const auto &g) {
            return u"O contrato %1 foi reajustado mais de uma vez no aniversário de %2: reajustes anuais "
                   "%3 (vínculos %4). Confira as parcelas do contrato e procure o suporte para desfazer "
                   "o reajuste a mais."_s.arg(g[0][2], g[0][3], ids(g, 1), ids(g));
        });

    // The login key is the program's own folding (Formatacao::chaveLogin), which SQL cannot compute.
    const QList<QStringList> usuarios =
        b.linhas(u"SELECT idUsuario, nmUsuario, cdLogin FROM usuario ORDER BY idUsuario"_s);
    QHash<QString, QList<QStringList>> porChave;
    QStringList ordem;
    for (const QStringList &u : usuarios) {
        const QString chave = Formatacao::chaveLogin(u[2]);
        if (!porChave.contains(chave))
            ordem << chave;
        porChave[chave] << u;
    }
    for (const QString &k : std::as_const(ordem)) {
        const auto &g = porChave[k];
        if (g.size() < 2)
            continue;
        QStringList l;
        for (const QStringList &x : g)
            l << u"%1 (%2, login %3)"_s.arg(x[0], x[1], aspas(x[2]));
        c << u"Usuários cujos logins se confundem (maiúsculas e minúsculas não contam, e \"ß\" vale \"SS\"; "
             u"espaços no início e no fim também não; acentos e espaços no meio contam): %1. "
             "Altere o login de um deles no cadastro de usuários."_s.arg(l.join(u", "_s));
    }
    if (!c.isEmpty())
        return c;

    if (!b.postgresql())
        b.executa(
            u"UPDATE estornoFatura SET idPagamentoEstornado = NULL WHERE idPagamentoEstornado IS NOT NULL "
            "AND EXISTS (SELECT 1 FROM estornoFatura O WHERE O.idFatura = estornoFatura.idFatura AND "
            "O.idPagamentoEstornado = estornoFatura.idPagamentoEstornado AND "
            "O.idEstorno > estornoFatura.idEstorno)"_s);
    b.executa(b.postgresql() ? u"CREATE TEMP TABLE chaveLoginNova (idUsuario integer PRIMARY KEY, "
                               "cdLoginChave varchar(150) NOT NULL) ON COMMIT DROP"_s
                             : u"CREATE TEMP TABLE chaveLoginNova (idUsuario INTEGER PRIMARY KEY, "
                               "cdLoginChave TEXT NOT NULL)"_s);
    for (const QStringList &u : usuarios)
        b.executa(u"INSERT INTO chaveLoginNova (idUsuario, cdLoginChave) VALUES ($1, $2)"_s,
                  {u[0], Formatacao::chaveLogin(u[2])});
    return {};
}

void depois0002(IBanco &b) {
    b.executa(u"DROP TABLE chaveLoginNova"_s);
}

// Steps 7 and 8: what each reversal gave back leaves the payment it undid, and only that one.
//
// Before step 3 the embedded server gave a new payment the key of the newest payment deleted, so a
// reversal's record may name a key that a later payment took: "settle, reverse (the payment goes),
// settle again". Of the reversals naming a payment that exists, those that undid it are the last
// ones in key order (a payment's key was given again only once its last invoice was reversed, and
// reversal keys grow with time). A payment was created at what its invoices were paid, and every
// change to it since is a cut recorded in estornoFaturaDoc under a reversal naming it; so its
// amount as created is what it holds plus what its reversals' records took, and it equals what its
// linked invoices were paid plus what the reversals that undid it gave back. As every amount is
// positive, at most one run of last reversals adds up: those undid the payment, the earlier ones
// undid a payment of the same key that no longer exists. A payment whose figures fit no run (or
// whose documents do not add up to it, or whose run names an invoice twice or one still linked to
// it) is left as it is: nothing is guessed.
//
// Then each reversal that undid the payment has given back its whole amount (what its records do
// not hold yet is cut, from the last document entered first, and recorded), and an earlier one
// gives back to the documents anything it took (step 7 as first released cut them too; a removed
// document is written again with its key) and no longer names the key, so that no record names a
// payment it did not undo. Its amounts, dates and reason stay.

qint64 centavos(const QString &texto) {
    return texto.toLongLong();
}

struct TEstornoDoPagamento {
    QString idEstorno, idFatura;
    qint64 valor = 0;   // what the reversal gave back (the invoice's vlPago)
    qint64 cortado = 0; // what its records took from the payment so far
};

struct TPagamentoEstornado {
    qint64 valor = 0, documentos = 0, faturas = 0;
    QStringList ligadas; // the invoices linked to it now
    QList<TEstornoDoPagamento> estornos;
};

// Takes `valor` out of the documents of `pagamento`, the last entered first, recorded under
// `estorno`; returns what was taken.
qint64 corta(IBanco &b, const QString &pagamento, const QString &estorno, qint64 valor) {
    const QList<QStringList> docs =
        b.linhas(u"SELECT idPagamentoDoc, CAST(ROUND(vlPagamento * 100) AS BIGINT) FROM finPagamentoDoc "
                 "WHERE idPagamento = %1 ORDER BY idPagamentoDoc DESC"_s.arg(pagamento));
    qint64 tirado = 0;
    for (const QStringList &d : docs) {
        if (valor - tirado <= 0)
            break;
        const qint64 tem = centavos(d[1]);
        const qint64 corte = std::min(tem, valor - tirado);
        if (corte <= 0)
            continue;
        b.executa(u"INSERT INTO estornoFaturaDoc (idEstorno, idPagamentoDoc, idTipoPagamento, vlEstornado, "
                  "dsObservacao) SELECT CAST($1 AS BIGINT), idPagamentoDoc, idTipoPagamento, "
                  "CAST($2 AS BIGINT) / 100.0, dsObservacao FROM finPagamentoDoc "
                  "WHERE idPagamentoDoc = CAST($3 AS BIGINT)"_s,
                  {estorno, QString::number(corte), d[0]});
        if (corte == tem)
            b.executa(u"DELETE FROM finPagamentoDoc WHERE idPagamentoDoc = CAST($1 AS BIGINT)"_s, {d[0]});
        else
            b.executa(u"UPDATE finPagamentoDoc SET vlPagamento = CAST($1 AS BIGINT) / 100.0 "
                      "WHERE idPagamentoDoc = CAST($2 AS BIGINT)"_s,
                      {QString::number(tem - corte), d[0]});
        tirado += corte;
    }
    return tirado;
}

// What the records of `estorno` took from the documents: record, document, cents, and the payment
// the document belongs to now (empty when it was removed).
QList<QStringList> cortesDe(IBanco &b, const QString &estorno) {
    return b.linhas(
        u"SELECT R.idEstornoDoc, R.idPagamentoDoc, CAST(ROUND(R.vlEstornado * 100) AS BIGINT), D.idPagamento "
        "FROM estornoFaturaDoc R LEFT JOIN finPagamentoDoc D ON D.idPagamentoDoc = R.idPagamentoDoc "
        "WHERE R.idEstorno = %1 ORDER BY R.idEstornoDoc"_s.arg(estorno));
}

// Gives a record's cut back to its document of `pagamento` (written again if it was removed) and
// drops the record.
void devolve(IBanco &b, const QString &pagamento, const QStringList &corte) {
    if (b.linhas(u"SELECT 1 FROM finPagamentoDoc WHERE idPagamentoDoc = %1"_s.arg(corte[1])).isEmpty())
        b.executa(u"INSERT INTO finPagamentoDoc (idPagamentoDoc, idPagamento, vlPagamento, idTipoPagamento, "
                  "dsObservacao) SELECT idPagamentoDoc, CAST($1 AS BIGINT), CAST($2 AS BIGINT) / 100.0, "
                  "idTipoPagamento, dsObservacao FROM estornoFaturaDoc "
                  "WHERE idEstornoDoc = CAST($3 AS BIGINT)"_s,
                  {pagamento, corte[2], corte[0]});
    else
        b.executa(u"UPDATE finPagamentoDoc SET vlPagamento = "
                  "(CAST(ROUND(vlPagamento * 100) AS BIGINT) + CAST($1 AS BIGINT)) / 100.0 "
                  "WHERE idPagamentoDoc = CAST($2 AS BIGINT)"_s,
                  {corte[2], corte[1]});
    b.executa(u"DELETE FROM estornoFaturaDoc WHERE idEstornoDoc = CAST($1 AS BIGINT)"_s, {corte[0]});
}

void acertaEstornos(IBanco &b) {
    std::map<qint64, TPagamentoEstornado> pagamentos;
    for (const QStringList &p : b.linhas(
             u"SELECT P.idPagamento, CAST(ROUND(P.vlPagamento * 100) AS BIGINT), "
             "(SELECT CAST(ROUND(COALESCE(SUM(D.vlPagamento), 0) * 100) AS BIGINT) FROM finPagamentoDoc D "
             "WHERE D.idPagamento = P.idPagamento), "
             "(SELECT CAST(ROUND(COALESCE(SUM(F.vlPago), 0) * 100) AS BIGINT) FROM finFaturaPagamento L "
             "JOIN fatura F ON F.idFatura = L.idFatura WHERE L.idPagamento = P.idPagamento) "
             "FROM finPagamento P WHERE P.idPagamento IN "
             "(SELECT idPagamentoEstornado FROM estornoFatura WHERE idPagamentoEstornado IS NOT NULL)"_s))
        pagamentos[p[0].toLongLong()] = {centavos(p[1]), centavos(p[2]), centavos(p[3]), {}, {}};
    if (pagamentos.empty())
        return;
    for (const QStringList &l : b.linhas(
             u"SELECT idPagamento, idFatura FROM finFaturaPagamento WHERE idPagamento IN "
             "(SELECT idPagamentoEstornado FROM estornoFatura WHERE idPagamentoEstornado IS NOT NULL)"_s))
        pagamentos[l[0].toLongLong()].ligadas << l[1];
    for (const QStringList &e : b.linhas(
             u"SELECT E.idPagamentoEstornado, E.idEstorno, E.idFatura, "
             "CAST(ROUND(COALESCE(E.vlPagoEstornado, 0) * 100) AS BIGINT), "
             "(SELECT CAST(ROUND(COALESCE(SUM(D.vlEstornado), 0) * 100) AS BIGINT) FROM estornoFaturaDoc D "
             "WHERE D.idEstorno = E.idEstorno) "
             "FROM estornoFatura E JOIN finPagamento P ON P.idPagamento = E.idPagamentoEstornado "
             "ORDER BY E.idPagamentoEstornado, E.idEstorno"_s))
        pagamentos[e[0].toLongLong()].estornos
            << TEstornoDoPagamento{e[1], e[2], centavos(e[3]), centavos(e[4])};

    for (const auto &[chave, p] : pagamentos) {
        if (p.documentos != p.valor || p.ligadas.isEmpty())
            continue;
        qint64 criado = p.valor;
        bool positivos = true;
        for (const TEstornoDoPagamento &e : p.estornos) {
            criado += e.cortado;
            positivos = positivos && e.valor > 0 && e.cortado >= 0 && e.cortado <= e.valor;
        }
        if (!positivos)
            continue;
        // The run of last reversals that adds up to the payment as created.
        qsizetype inicio = -1;
        qint64 soma = p.faturas;
        for (qsizetype i = p.estornos.size(); i >= 0; --i) {
            if (i < p.estornos.size())
                soma += p.estornos[i].valor;
            if (soma == criado) {
                inicio = i;
                break;
            }
            if (soma > criado)
                break;
        }
        if (inicio < 0)
            continue;
        QSet<QString> vistas(p.ligadas.cbegin(), p.ligadas.cend());
        bool coerente = true;
        for (qsizetype i = inicio; i < p.estornos.size() && coerente; ++i) {
            coerente = !vistas.contains(p.estornos[i].idFatura);
            vistas.insert(p.estornos[i].idFatura);
        }
        if (!coerente)
            continue;

        // The earlier reversals' cuts go back to the documents they came from; a document that now
        // belongs to another payment leaves the payment as it is.
        const QString pagamento = QString::number(chave);
        QList<QStringList> devolver;
        for (qsizetype i = 0; i < inicio; ++i)
            if (p.estornos[i].cortado > 0)
                devolver << cortesDe(b, p.estornos[i].idEstorno);
        if (std::any_of(devolver.cbegin(), devolver.cend(),
                        [&](const QStringList &c) { return !c[3].isEmpty() && c[3] != pagamento; }))
            continue;
        qint64 valor = p.valor;
        for (const QStringList &c : std::as_const(devolver)) {
            devolve(b, pagamento, c);
            valor += centavos(c[2]);
        }
        for (qsizetype i = 0; i < inicio; ++i)
            b.executa(
                u"UPDATE estornoFatura SET idPagamentoEstornado = NULL WHERE idEstorno = CAST($1 AS BIGINT)"_s,
                {p.estornos[i].idEstorno});
        for (qsizetype i = inicio; i < p.estornos.size(); ++i) {
            const TEstornoDoPagamento &e = p.estornos[i];
            if (e.valor > e.cortado)
                valor -= corta(b, pagamento, e.idEstorno, e.valor - e.cortado);
        }
        if (valor != p.valor)
            b.executa(u"UPDATE finPagamento SET vlPagamento = CAST($1 AS BIGINT) / 100.0 "
                      "WHERE idPagamento = CAST($2 AS BIGINT)"_s,
                      {QString::number(valor), pagamento});
    }
}

// Step 9: objects and columns that earlier steps created go to their schema's owner with the rights
// the accounts hold on the program's others (PostgreSQL; the embedded server has no accounts).
void depois0009(IBanco &b) {
    if (b.postgresql())
        igualaDireitosDosPassosPG(b);
}

} // namespace

const TGancho *gancho(int numero, const QString &banco) {
    static const QHash<QString, TGancho> ganchos = {
        {u"0002 dbVarzelonte"_s, {antes0002, depois0002}},
        {u"0007 dbVarzelonte"_s, {{}, acertaEstornos}},
        {u"0008 dbVarzelonte"_s, {{}, acertaEstornos}},
        {u"0009 dbVarzelonte"_s, {{}, depois0009}},
    };
    const auto it = ganchos.constFind(u"%1 %2"_s.arg(numero, 4, 10, QLatin1Char('0')).arg(banco));
    return it == ganchos.cend() ? nullptr : &it.value();
}

} // namespace Esquema

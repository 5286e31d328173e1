// The C++ parts of the upgrade steps, by step number and database (see Esquema.h). A step whose
// file is plain SQL needs nothing here.

#include "Esquema.h"
#include "Formatacao.h"

#include <QHash>

#include <algorithm>
#include <functional>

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

// Step 7: a reversal made before step 5 of one invoice of a shared payment left the payment and its
// documents whole, so the cash report of the payment's day still counted what it gave back. The
// amount now leaves them as a reversal does today: from the last document entered first, each cut
// recorded with its reversal. A reversal with a recorded cut is left alone, and so is a payment whose
// documents no longer add up to it (a later reversal cut it without documents to cut).
void depois0007(IBanco &b) {
    const QList<QStringList> estornos = b.linhas(
        u"SELECT E.idEstorno, E.idPagamentoEstornado, CAST(ROUND(E.vlPagoEstornado * 100) AS BIGINT) "
        "FROM estornoFatura E JOIN finPagamento P ON P.idPagamento = E.idPagamentoEstornado "
        "WHERE E.vlPagoEstornado > 0 AND NOT EXISTS "
        "(SELECT 1 FROM estornoFaturaDoc D WHERE D.idEstorno = E.idEstorno) "
        "ORDER BY E.idEstorno"_s);
    for (const QStringList &e : estornos) {
        const QString pagamento = QString::number(e[1].toLongLong());
        const QStringList p = b.linhas(u"SELECT CAST(ROUND(vlPagamento * 100) AS BIGINT), "
                                       "(SELECT CAST(ROUND(COALESCE(SUM(D.vlPagamento), 0) * 100) AS BIGINT) "
                                       "FROM finPagamentoDoc D WHERE D.idPagamento = %1) "
                                       "FROM finPagamento WHERE idPagamento = %1"_s.arg(pagamento))
                                  .value(0);
        const qint64 valorPagamento = p.value(0).toLongLong();
        if (valorPagamento <= 0 || p.value(1).toLongLong() != valorPagamento)
            continue;
        qint64 resta = std::min(e[2].toLongLong(), valorPagamento);
        b.executa(
            u"UPDATE finPagamento SET vlPagamento = CAST($1 AS BIGINT) / 100.0 WHERE idPagamento = $2"_s,
            {QString::number(valorPagamento - resta), pagamento});
        const QList<QStringList> docs =
            b.linhas(u"SELECT idPagamentoDoc, CAST(ROUND(vlPagamento * 100) AS BIGINT) FROM finPagamentoDoc "
                     "WHERE idPagamento = %1 ORDER BY idPagamentoDoc DESC"_s.arg(pagamento));
        for (const QStringList &d : docs) {
            if (resta <= 0)
                break;
            const qint64 tem = d[1].toLongLong();
            const qint64 corte = std::min(tem, resta);
            if (corte <= 0)
                continue;
            const QString doc = QString::number(d[0].toLongLong());
            b.executa(
                u"INSERT INTO estornoFaturaDoc (idEstorno, idPagamentoDoc, idTipoPagamento, vlEstornado, "
                "dsObservacao) SELECT CAST($1 AS BIGINT), idPagamentoDoc, idTipoPagamento, "
                "CAST($2 AS BIGINT) / 100.0, dsObservacao FROM finPagamentoDoc "
                "WHERE idPagamentoDoc = CAST($3 AS BIGINT)"_s,
                {QString::number(e[0].toLongLong()), QString::number(corte), doc});
            if (corte == tem)
                b.executa(u"DELETE FROM finPagamentoDoc WHERE idPagamentoDoc = CAST($1 AS BIGINT)"_s, {doc});
            else
                b.executa(u"UPDATE finPagamentoDoc SET vlPagamento = CAST($1 AS BIGINT) / 100.0 "
                          "WHERE idPagamentoDoc = CAST($2 AS BIGINT)"_s,
                          {QString::number(tem - corte), doc});
            resta -= corte;
        }
    }
}

// Step 9: objects that earlier steps created get the rights the accounts hold on the others
// (PostgreSQL; the embedded server has no accounts).
void depois0009(IBanco &b) {
    if (b.postgresql())
        igualaDireitosDosPassosPG(b);
}

} // namespace

const TGancho *gancho(int numero, const QString &banco) {
    static const QHash<QString, TGancho> ganchos = {
        {u"0002 dbVarzelonte"_s, {antes0002, depois0002}},
        {u"0007 dbVarzelonte"_s, {{}, depois0007}},
        {u"0009 dbVarzelonte"_s, {{}, depois0009}},
    };
    const auto it = ganchos.constFind(u"%1 %2"_s.arg(numero, 4, 10, QLatin1Char('0')).arg(banco));
    return it == ganchos.cend() ? nullptr : &it.value();
}

} // namespace Esquema

// The C++ parts of the upgrade steps, by step number and database (see Esquema.h). A step whose
// file is plain SQL needs nothing here.

#include "Dinheiro.h"
#include "Esquema.h"
#include "Formatacao.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

QString aspas(const QString &t) {
    return u"\"%1\""_s.arg(t);
}

// A row's columns by name, in the order of the query's select list.
template <std::size_t N> std::array<QString, N> colunas(const QStringList &linha) {
    std::array<QString, N> r;
    for (std::size_t i = 0; i < N; ++i)
        r[i] = linha.value(qsizetype(i));
    return r;
}

// "5020", "5020 e 5021", "5020, 5021 e 5022".
QString emLista(const QStringList &l) {
    return l.size() < 2 ? l.value(0) : l.mid(0, l.size() - 1).join(u", "_s) + u" e "_s + l.last();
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
    // and stops naming the key (below, once nothing is refused). PostgreSQL never gave a key again:
    // there it is one settlement undone by two workstations at once (the first program read the
    // invoice without a lock before writing its record), and the customer got the money back once.
    // Reversals that copied the same settlement are carried as one (repetidos, below); others that
    // differ are for support to check.
    struct TRepetido {
        QString fatura, pagamento, primeiro;
        QStringList outros;
    };
    QList<TRepetido> repetidos;
    if (b.postgresql()) {
        struct TEstornoDaBaixa {
            QString idEstorno, idFatura, idPagamento;
            QString copia; // what it copied of the settlement it undid
        };
        QMap<QString, QList<TEstornoDaBaixa>> porBaixa;
        for (const QStringList &l : b.linhas(
                 u"SELECT idEstorno, idFatura, idPagamentoEstornado, "
                 "COALESCE(CAST(CAST(ROUND(vlPagoEstornado * 100) AS BIGINT) AS VARCHAR(20)), '') || '|' || "
                 "COALESCE(CAST(dtPagoEstornado AS VARCHAR(30)), '') || '|' || "
                 "COALESCE(CAST(idUsuarioBaixaEstornado AS VARCHAR(20)), '') || '|' || "
                 "COALESCE(CAST(idFilialBaixaEstornado AS VARCHAR(20)), '') "
                 "FROM estornoFatura E WHERE idPagamentoEstornado IS NOT NULL AND EXISTS "
                 "(SELECT 1 FROM estornoFatura O WHERE O.idFatura = E.idFatura AND "
                 "O.idPagamentoEstornado = E.idPagamentoEstornado AND O.idEstorno <> E.idEstorno) "
                 "ORDER BY idFatura, idPagamentoEstornado, idEstorno"_s)) {
            const auto [idEstorno, idFatura, idPagamento, copia] = colunas<4>(l);
            porBaixa[idFatura + u'|' + idPagamento]
                << TEstornoDaBaixa{idEstorno, idFatura, idPagamento, copia};
        }
        for (const QList<TEstornoDaBaixa> &g : std::as_const(porBaixa)) {
            QStringList estornos;
            for (const TEstornoDaBaixa &e : g)
                estornos << e.idEstorno;
            if (std::all_of(g.cbegin(), g.cend(),
                            [&](const TEstornoDaBaixa &e) { return e.copia == g[0].copia; }))
                repetidos << TRepetido{g[0].idFatura, g[0].idPagamento, estornos.first(), estornos.mid(1)};
            else
                c << u"A fatura %1 tem mais de um estorno do pagamento %2: estornos %3. Procure o suporte "
                     "para conferir os estornos repetidos."_s.arg(g[0].idFatura, g[0].idPagamento,
                                                                  estornos.join(u", "_s));
        }
    }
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

    // The first of the reversals of one settlement undid it; each later one keeps its date, user and
    // reason, and gave nothing back.
    for (const TRepetido &r : std::as_const(repetidos)) {
        b.executa(u"UPDATE estornoFatura SET idPagamentoEstornado = NULL, vlPagoEstornado = 0 "
                  "WHERE idEstorno IN (%1)"_s.arg(r.outros.join(u", "_s)));
        const bool um = r.outros.size() == 1;
        const QString vezes = um                     ? u"duas"_s
                              : r.outros.size() == 2 ? u"três"_s
                                                     : QString::number(r.outros.size() + 1);
        b.relata(
            u"A fatura %1 foi estornada %2 vezes ao mesmo tempo, por estações diferentes, da mesma baixa "
            "(pagamento %3): estornos %4. O cliente recebeu o valor de volta uma vez: o estorno %5 ficou "
            "como o estorno da baixa, e %6 %7 %8 no histórico como %9, sem valor devolvido e sem "
            "pagamento."_s.arg(r.fatura, vezes, r.pagamento, emLista(QStringList{r.primeiro} + r.outros),
                               r.primeiro, um ? u"o"_s : u"os"_s, emLista(r.outros),
                               um ? u"ficou"_s : u"ficaram"_s, um ? u"repetição"_s : u"repetições"_s));
    }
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

// Steps 7, 8 and 12: what each reversal gave back leaves the payment it undid, and only that one.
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
//
// The first program could also leave a payment that settles nothing: two workstations reversing
// its invoices at once each counted the other's link and neither removed it, or a window reversed
// an invoice that another workstation had reversed and settled again after the window's list was
// read, and removed the key it had listed instead. Such a payment is carried the same way (its run
// of reversals is all it was created for) and, left at nothing, goes, as the last reversal of a
// payment removes it now; the administrator is told which.

qint64 centavos(const QString &texto) {
    return texto.toLongLong();
}

struct TEstornoDoPagamento {
    QString idEstorno, idFatura;
    qint64 valor = 0;   // what the reversal gave back (the invoice's vlPago)
    qint64 cortado = 0; // what its records took from the payment so far
};

struct TPagamentoEstornado {
    qint64 valor = 0;      // what it holds
    qint64 documentos = 0; // what its documents add up to
    qint64 faturas = 0;    // what its linked invoices were paid
    QStringList ligadas;   // the invoices linked to it now
    QList<TEstornoDoPagamento> estornos;
};

// Takes `valor` out of the documents of `pagamento`, the last entered first, recorded under
// `estorno`; returns what was taken.
qint64 corta(IBanco &b, const QString &pagamento, const QString &estorno, qint64 valor) {
    qint64 tirado = 0;
    for (const QStringList &d :
         b.linhas(u"SELECT idPagamentoDoc, CAST(ROUND(vlPagamento * 100) AS BIGINT) FROM finPagamentoDoc "
                  "WHERE idPagamento = %1 ORDER BY idPagamentoDoc DESC"_s.arg(pagamento))) {
        if (valor - tirado <= 0)
            break;
        const auto [idPagamentoDoc, vlDocumento] = colunas<2>(d);
        const qint64 tem = centavos(vlDocumento);
        const qint64 corte = std::min(tem, valor - tirado);
        if (corte <= 0)
            continue;
        b.executa(u"INSERT INTO estornoFaturaDoc (idEstorno, idPagamentoDoc, idTipoPagamento, vlEstornado, "
                  "dsObservacao) SELECT CAST($1 AS BIGINT), idPagamentoDoc, idTipoPagamento, "
                  "CAST($2 AS BIGINT) / 100.0, dsObservacao FROM finPagamentoDoc "
                  "WHERE idPagamentoDoc = CAST($3 AS BIGINT)"_s,
                  {estorno, QString::number(corte), idPagamentoDoc});
        if (corte == tem)
            b.executa(u"DELETE FROM finPagamentoDoc WHERE idPagamentoDoc = CAST($1 AS BIGINT)"_s,
                      {idPagamentoDoc});
        else
            b.executa(u"UPDATE finPagamentoDoc SET vlPagamento = CAST($1 AS BIGINT) / 100.0 "
                      "WHERE idPagamentoDoc = CAST($2 AS BIGINT)"_s,
                      {QString::number(tem - corte), idPagamentoDoc});
        tirado += corte;
    }
    return tirado;
}

// A cut a reversal's record took from a document.
struct TCorte {
    QString idEstornoDoc, idPagamentoDoc;
    qint64 centavos = 0;
    QString pagamentoAtual; // the payment the document belongs to now; empty when it was removed
};

QList<TCorte> cortesDe(IBanco &b, const QString &estorno) {
    QList<TCorte> r;
    for (const QStringList &l : b.linhas(
             u"SELECT R.idEstornoDoc, R.idPagamentoDoc, CAST(ROUND(R.vlEstornado * 100) AS BIGINT), "
             u"D.idPagamento "
             "FROM estornoFaturaDoc R LEFT JOIN finPagamentoDoc D ON D.idPagamentoDoc = R.idPagamentoDoc "
             "WHERE R.idEstorno = %1 ORDER BY R.idEstornoDoc"_s.arg(estorno))) {
        const auto [idEstornoDoc, idPagamentoDoc, vlEstornado, pagamentoAtual] = colunas<4>(l);
        r << TCorte{idEstornoDoc, idPagamentoDoc, centavos(vlEstornado), pagamentoAtual};
    }
    return r;
}

// Gives a record's cut back to its document of `pagamento` (written again if it was removed) and
// drops the record. Read again here: an earlier cut of the same document may have written it again.
void devolve(IBanco &b, const QString &pagamento, const TCorte &corte) {
    if (b.linhas(u"SELECT 1 FROM finPagamentoDoc WHERE idPagamentoDoc = %1"_s.arg(corte.idPagamentoDoc))
            .isEmpty())
        b.executa(u"INSERT INTO finPagamentoDoc (idPagamentoDoc, idPagamento, vlPagamento, idTipoPagamento, "
                  "dsObservacao) SELECT idPagamentoDoc, CAST($1 AS BIGINT), CAST($2 AS BIGINT) / 100.0, "
                  "idTipoPagamento, dsObservacao FROM estornoFaturaDoc "
                  "WHERE idEstornoDoc = CAST($3 AS BIGINT)"_s,
                  {pagamento, QString::number(corte.centavos), corte.idEstornoDoc});
    else
        b.executa(u"UPDATE finPagamentoDoc SET vlPagamento = "
                  "(CAST(ROUND(vlPagamento * 100) AS BIGINT) + CAST($1 AS BIGINT)) / 100.0 "
                  "WHERE idPagamentoDoc = CAST($2 AS BIGINT)"_s,
                  {QString::number(corte.centavos), corte.idPagamentoDoc});
    b.executa(u"DELETE FROM estornoFaturaDoc WHERE idEstornoDoc = CAST($1 AS BIGINT)"_s,
              {corte.idEstornoDoc});
}

// The payments that reversals name and that still exist, with those reversals in key order.
std::map<qint64, TPagamentoEstornado> pagamentosEstornados(IBanco &b) {
    std::map<qint64, TPagamentoEstornado> pagamentos;
    for (const QStringList &l : b.linhas(
             u"SELECT P.idPagamento, CAST(ROUND(P.vlPagamento * 100) AS BIGINT), "
             "(SELECT CAST(ROUND(COALESCE(SUM(D.vlPagamento), 0) * 100) AS BIGINT) FROM finPagamentoDoc D "
             "WHERE D.idPagamento = P.idPagamento), "
             "(SELECT CAST(ROUND(COALESCE(SUM(F.vlPago), 0) * 100) AS BIGINT) FROM finFaturaPagamento L "
             "JOIN fatura F ON F.idFatura = L.idFatura WHERE L.idPagamento = P.idPagamento) "
             "FROM finPagamento P WHERE P.idPagamento IN "
             "(SELECT idPagamentoEstornado FROM estornoFatura WHERE idPagamentoEstornado IS NOT NULL)"_s)) {
        const auto [idPagamento, valor, documentos, faturas] = colunas<4>(l);
        pagamentos[idPagamento.toLongLong()] = {
            centavos(valor), centavos(documentos), centavos(faturas), {}, {}};
    }
    if (pagamentos.empty())
        return pagamentos;
    for (const QStringList &l : b.linhas(
             u"SELECT idPagamento, idFatura FROM finFaturaPagamento WHERE idPagamento IN "
             "(SELECT idPagamentoEstornado FROM estornoFatura WHERE idPagamentoEstornado IS NOT NULL)"_s)) {
        const auto [idPagamento, idFatura] = colunas<2>(l);
        pagamentos[idPagamento.toLongLong()].ligadas << idFatura;
    }
    for (const QStringList &l : b.linhas(
             u"SELECT E.idPagamentoEstornado, E.idEstorno, E.idFatura, "
             "CAST(ROUND(COALESCE(E.vlPagoEstornado, 0) * 100) AS BIGINT), "
             "(SELECT CAST(ROUND(COALESCE(SUM(D.vlEstornado), 0) * 100) AS BIGINT) FROM estornoFaturaDoc D "
             "WHERE D.idEstorno = E.idEstorno) "
             "FROM estornoFatura E JOIN finPagamento P ON P.idPagamento = E.idPagamentoEstornado "
             "ORDER BY E.idPagamentoEstornado, E.idEstorno"_s)) {
        const auto [idPagamento, idEstorno, idFatura, vlPagoEstornado, cortado] = colunas<5>(l);
        pagamentos[idPagamento.toLongLong()].estornos
            << TEstornoDoPagamento{idEstorno, idFatura, centavos(vlPagoEstornado), centavos(cortado)};
    }
    return pagamentos;
}

// Where the run of the last reversals that undid `p` starts (-1: its figures fit none).
qsizetype inicioDosQueDesfizeram(const TPagamentoEstornado &p) {
    if (p.documentos != p.valor)
        return -1;
    qint64 criado = p.valor;
    for (const TEstornoDoPagamento &e : p.estornos) {
        if (e.valor <= 0 || e.cortado < 0 || e.cortado > e.valor)
            return -1;
        criado += e.cortado;
    }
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
            return -1;
    }
    if (inicio < 0)
        return -1;
    QSet<QString> vistas(p.ligadas.cbegin(), p.ligadas.cend());
    for (qsizetype i = inicio; i < p.estornos.size(); ++i) {
        if (vistas.contains(p.estornos[i].idFatura))
            return -1;
        vistas.insert(p.estornos[i].idFatura);
    }
    return inicio;
}

void acertaEstornos(IBanco &b) {
    for (const auto &[chave, p] : pagamentosEstornados(b)) {
        const qsizetype inicio = inicioDosQueDesfizeram(p);
        if (inicio < 0)
            continue;
        // The earlier reversals' cuts go back to the documents they came from; a document that now
        // belongs to another payment leaves the payment as it is.
        const QString pagamento = QString::number(chave);
        QList<TCorte> devolver;
        for (qsizetype i = 0; i < inicio; ++i)
            if (p.estornos[i].cortado > 0)
                devolver << cortesDe(b, p.estornos[i].idEstorno);
        if (std::any_of(devolver.cbegin(), devolver.cend(), [&](const TCorte &c) {
                return !c.pagamentoAtual.isEmpty() && c.pagamentoAtual != pagamento;
            }))
            continue;
        qint64 valor = p.valor;
        for (const TCorte &c : std::as_const(devolver)) {
            devolve(b, pagamento, c);
            valor += c.centavos;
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
        if (!p.ligadas.isEmpty()) {
            if (valor != p.valor)
                b.executa(u"UPDATE finPagamento SET vlPagamento = CAST($1 AS BIGINT) / 100.0 "
                          "WHERE idPagamento = CAST($2 AS BIGINT)"_s,
                          {QString::number(valor), pagamento});
            continue;
        }
        // Its reversals gave back all it was created for: it goes, as the last reversal of a
        // payment removes it.
        b.executa(u"DELETE FROM finPagamentoDoc WHERE idPagamento = CAST($1 AS BIGINT)"_s, {pagamento});
        b.executa(u"DELETE FROM finPagamento WHERE idPagamento = CAST($1 AS BIGINT)"_s, {pagamento});
        QStringList estornos;
        for (qsizetype i = inicio; i < p.estornos.size(); ++i)
            estornos << u"%1 (estorno %2)"_s.arg(p.estornos[i].idFatura, p.estornos[i].idEstorno);
        const bool uma = estornos.size() == 1;
        b.relata(u"O pagamento %1 não quitava mais nenhuma fatura: %2 %3 %4 sem que ele fosse excluído%5. "
                 "%6, por forma de pagamento, e o pagamento foi excluído."_s.arg(
                     pagamento, uma ? u"a fatura"_s : u"as faturas"_s, emLista(estornos),
                     uma ? u"foi estornada"_s : u"foram estornadas"_s,
                     p.valor > 0 ? u", e ele ainda guardava %1 em documentos"_s.arg(
                                       Dinheiro::centavos(p.valor).moeda())
                                 : QString(),
                     uma ? u"O que o estorno devolveu ficou registrado nele"_s
                         : u"O que cada estorno devolveu ficou registrado no próprio estorno"_s));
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
        {u"0002 dbVarzelonte"_s, {antes0002, depois0002}}, {u"0007 dbVarzelonte"_s, {{}, acertaEstornos}},
        {u"0008 dbVarzelonte"_s, {{}, acertaEstornos}},    {u"0009 dbVarzelonte"_s, {{}, depois0009}},
        {u"0012 dbVarzelonte"_s, {{}, acertaEstornos}},
    };
    const auto it = ganchos.constFind(u"%1 %2"_s.arg(numero, 4, 10, QLatin1Char('0')).arg(banco));
    return it == ganchos.cend() ? nullptr : &it.value();
}

} // namespace Esquema

#include "Baixas.h"

#include "Conexao.h"
#include "DialetoSQL.h"
#include "Erros.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace Baixas {

std::optional<qint64> codigoContrato(const QString &texto) {
    const QString chave = texto.trimmed();
    const bool digitos = !chave.isEmpty() && std::all_of(chave.begin(), chave.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    bool ok = false;
    const qint64 codigo = digitos ? chave.toLongLong(&ok) : 0;
    return ok ? std::optional(codigo) : std::nullopt;
}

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
    if (q.IsEmpty())
        return;
    const auto primeira = [&q](const QString &campo) { return q.valor(0, q.indiceCampo(campo)); };
    m_tipo = Encargos::tipoArmazenado(
        primeira(u"prMulta"_s), primeira(u"prJuros"_s), primeira(u"flUtilizarIGPM"_s), primeira(u"prIGPM"_s),
        primeira(u"vlDespesaAdministrativa"_s), primeira(u"vlDespesaExtraJudicial"_s),
        primeira(u"vlDespesaJudicial"_s));
    m_agora = DadosSQL::dataHora(primeira(u"dtAgora"_s));
}

Encargos::TEncargos TEncargosDaLinha::operator()(Dinheiro valor, const QDate &vencimento) const {
    if (!vencimento.isValid())
        return {};
    return Encargos::calcula(valor, vencimento, m_agora, m_tipo);
}

// ---- Writing a settlement

void confereComALista(TConexaoBD &conexao, const QVector<TLinhaBaixa> &linhas,
                      const Encargos::TTipoCobranca &tipo) {
    if (linhas.isEmpty())
        return;
    const bool pg = conexao.postgresql();
    QJsonArray chaves;
    QHash<int, const TLinhaBaixa *> listadas;
    for (const TLinhaBaixa &l : linhas) {
        chaves.append(l.idFatura);
        listadas.insert(l.idFatura, &l);
    }
    TConsulta q(&conexao,
                u"SELECT idFatura, cdReferencia, vlFatura, dtVencimento, idContrato, flDeletado, dtPago "
                "FROM fatura WHERE %1 ORDER BY idFatura"_s.arg(
                    DialetoSQL::entreInteirosJson(pg, u"idFatura"_s, u"chaves"_s)) +
                    DialetoSQL::paraAlterar(pg));
    q.setParam(u"chaves"_s, QString::fromUtf8(QJsonDocument(chaves).toJson(QJsonDocument::Compact)));
    q.Open();
    QStringList mudancas;
    QSet<int> achadas;
    QList<qint64> contratos;
    for (; !q.Eof(); q.Next()) {
        const int id = q.FieldByName(u"idFatura"_s).AsInteger();
        achadas.insert(id);
        const TLinhaBaixa &l = *listadas.value(id);
        const QString fatura =
            u"Fatura %1 (nº %2)"_s.arg(q.FieldByName(u"cdReferencia"_s).AsString().trimmed()).arg(id);
        if (q.FieldByName(u"flDeletado"_s).AsInteger() != 0 || !q.FieldByName(u"dtPago"_s).IsNull()) {
            mudancas << u"A fatura %1 não está em aberto (referência %2: excluída ou já paga)."_s.arg(id).arg(
                q.FieldByName(u"cdReferencia"_s).AsString().trimmed());
            continue;
        }
        QStringList o_que;
        const Dinheiro valor = q.FieldByName(u"vlFatura"_s).AsDinheiro();
        if (valor != l.valor)
            o_que << u"o valor passou de %1 para %2"_s.arg(l.valor.formatado(), valor.formatado());
        const QDate vencimento = q.FieldByName(u"dtVencimento"_s).AsDate();
        if (vencimento != l.vencimento)
            o_que << u"o vencimento passou de %1 para %2"_s.arg(l.vencimento.toString(u"dd/MM/yyyy"_s),
                                                                vencimento.toString(u"dd/MM/yyyy"_s));
        if (!o_que.isEmpty())
            mudancas << fatura + u": "_s + o_que.join(u"; "_s) + u"."_s;
        const qint64 contrato = q.FieldByName(u"idContrato"_s).AsInteger();
        if (!contratos.contains(contrato))
            contratos << contrato;
    }
    for (const TLinhaBaixa &l : linhas)
        if (!achadas.contains(l.idFatura))
            mudancas << u"A fatura %1 não está em aberto (não existe mais)."_s.arg(l.idFatura);
    // Then the contract, and its charge type so that no change of it lands before the commit.
    std::sort(contratos.begin(), contratos.end());
    for (const qint64 idContrato : std::as_const(contratos)) {
        TConsulta c(&conexao, u"SELECT flCancelado, idTipoCobranca FROM contrato WHERE idContrato = :c"_s +
                                  DialetoSQL::paraConferir(pg));
        c.setParam(u"c"_s, idContrato);
        c.Open();
        if (c.FieldByName(u"flCancelado"_s).AsInteger() != 0)
            throw Exception(u"Operação não permitida. O contrato está cancelado."_s);
        Encargos::TTipoCobranca atual;
        if (!c.FieldByName(u"idTipoCobranca"_s).IsNull()) {
            TConsulta t(&conexao,
                        u"SELECT prMulta, prJuros, flUtilizarIGPM, prIGPM, vlDespesaAdministrativa, "
                        "vlDespesaExtraJudicial, vlDespesaJudicial FROM TipoCobranca "
                        "WHERE idTipoCobranca = :t"_s +
                            DialetoSQL::paraConferir(pg));
            t.setParam(u"t"_s, c.FieldByName(u"idTipoCobranca"_s).Value());
            t.Open();
            if (!t.IsEmpty())
                atual = Encargos::tipoArmazenado(t.valor(0, 0), t.valor(0, 1), t.valor(0, 2), t.valor(0, 3),
                                                 t.valor(0, 4), t.valor(0, 5), t.valor(0, 6));
        }
        if (!(atual == tipo))
            mudancas << u"Contrato %1: o tipo de cobrança (multa, juros, IGPM ou despesas) mudou."_s.arg(
                idContrato);
    }
    if (!mudancas.isEmpty())
        throw Exception(
            u"Outra estação alterou estas faturas depois que a lista foi lida. Nada foi baixado.\n"_s +
            mudancas.join(u"\n"_s));
}

TGravaBaixa::TGravaBaixa(TConexaoBD *conexao)
    : SPIPagamento(conexao, u"SPIfinPagamento"_s), SPIPagamentoDoc(conexao, u"SPIfinPagamentoDoc"_s),
      SPIFaturaPagamento(conexao, u"SPIfinFaturaPagamento"_s), spuFaturas(conexao, u"SPUBaixaFatura2;1"_s) {}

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

void TGravaBaixa::grava(const QVector<TLinhaBaixa> &linhas,
                        const std::optional<QVector<TDocumentoBaixa>> &documentos,
                        const TDestinoBaixa &destino, int idUsuario) {
    int idPagamento = 0;
    if (documentos) {
        Dinheiro total;
        for (const TLinhaBaixa &l : linhas)
            total += l.pago();
        idPagamento = novoPagamento(idUsuario, total);
        for (const TDocumentoBaixa &d : *documentos)
            documento(idPagamento, d.valor, d.idTipoPagamento, d.observacao);
    }
    for (const TLinhaBaixa &l : linhas) {
        if (!documentos) {
            idPagamento = novoPagamento(idUsuario, l.pago());
            documento(idPagamento, l.pago(), 1, VarNull());
        }
        SPIFaturaPagamento.limpaValores();
        SPIFaturaPagamento.set(u"@idPagamento"_s, idPagamento);
        SPIFaturaPagamento.set(u"@idFatura"_s, l.idFatura);
        SPIFaturaPagamento.ExecProc();
        baixa(l, destino);
    }
}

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
    for (const auto &[nome, s] : grupos)
        linhas.append({nome, s.qtd, s.valor.emReais()});
    return TDadosRelatorio({coluna, u"Qtd"_s, u"vlPago"_s}, std::move(linhas));
}

} // namespace

QString sqlListaBaixas(const TFiltroCaixa &f, bool postgresql) {
    // dsDocumentos: the payment documents of the invoice, so that the summary by payment type needs
    // no second pass over the period: "id US cents US type name" joined by RS (ASCII 31 and 30,
    // which no typed name holds).
    const QString us = DialetoSQL::caractere(postgresql, 31);
    const QString documentos =
        DialetoSQL::juntaTextos(postgresql,
                                u"CAST(PD.idPagamentoDoc AS TEXT) || %1 || CAST(CAST(round(PD.vlPagamento * "
                                u"100) AS BIGINT) AS TEXT) "
                                "|| %1 || TP.nmTipoPagamento"_s.arg(us),
                                DialetoSQL::caractere(postgresql, 30));
    QString sql =
        u"SELECT F.idFatura, F.cdReferencia, F.idContrato, C.nmCliente, C.nmCliente2, F.vlFatura, "
        "%1 AS dtVencimento, F.vlPago, %2 AS dtPagoF, F.dtPago, F.cdParcela, FI.nmFilial, U.nmLogin, "
        "U.nmLogin || ' - ' || U.nmUsuario AS Usuario, TF.nmTipoFatura, "
        "(SELECT %3 FROM finFaturaPagamento FP "
        "JOIN finPagamentoDoc PD ON PD.idPagamento = FP.idPagamento "
        "JOIN finTipoPagamento TP ON TP.idTipoPagamento = PD.idTipoPagamento "
        "WHERE FP.idFatura = F.idFatura) AS dsDocumentos "
        "FROM fatura F "
        "JOIN contrato C ON C.idContrato = F.idContrato AND F.flDeletado = 0 "
        "JOIN dbCorporativo.tbgFilial FI ON FI.idFilial = F.idFilialBaixa "
        "JOIN dbCorporativo.vwUsuario U ON U.idPessoa = F.idUsuarioBaixa "
        "JOIN TipoFatura TF ON TF.idTipoFatura = F.idTipoFatura "
        "WHERE F.dtPago >= :inicio AND F.dtPago < :fim"_s.arg(dataTexto(u"F.dtVencimento"_s),
                                                              dataTexto(u"F.dtPago"_s), documentos);
    if (f.idFilial > 0)
        sql += u" AND F.idFilialBaixa = :idFilial"_s;
    if (f.idUsuario > 0)
        sql += u" AND F.idUsuarioBaixa = :idUsuario"_s;
    if (f.idContrato > 0)
        sql += u" AND F.idContrato = :idContrato"_s;
    return sql + u" ORDER BY F.idContrato, F.dtPago"_s;
}

QVariantHash parametros(const TFiltroCaixa &f) {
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

TDadosCaixa::TDadosCaixa(TConexaoBD *conexao) : qryRelatorio(conexao) {}

void TDadosCaixa::monta(const TFiltroCaixa &f) {
    qryRelatorio.Close();
    qryRelatorio.setSQL(sqlListaBaixas(f, qryRelatorio.Connection()->postgresql()));
    qryRelatorio.limpaParametros();
    const QVariantHash p = parametros(f);
    for (auto it = p.begin(); it != p.end(); ++it)
        qryRelatorio.setParam(it.key(), it.value());
    qryRelatorio.Open();

    const int cUsuario = qryRelatorio.indiceCampo(u"Usuario"_s);
    const int cFilial = qryRelatorio.indiceCampo(u"nmFilial"_s);
    const int cTipo = qryRelatorio.indiceCampo(u"nmTipoFatura"_s);
    const int cPago = qryRelatorio.indiceCampo(u"vlPago"_s);
    const int cDocs = qryRelatorio.indiceCampo(u"dsDocumentos"_s);
    std::map<QString, TSoma> usuarios, filiais, tipos, formas;
    // A document paying several listed invoices counts once.
    QSet<qint64> documentos;
    for (const QVector<QVariant> &l : qryRelatorio.Linhas()) {
        const Dinheiro pago = Dinheiro::deReais(l.at(cPago).toDouble());
        usuarios[l.at(cUsuario).toString()].soma(pago);
        filiais[l.at(cFilial).toString()].soma(pago);
        tipos[l.at(cTipo).toString()].soma(pago);
        const QString docs = l.at(cDocs).toString();
        for (const QStringView doc : QStringView(docs).split(QChar(30), Qt::SkipEmptyParts)) {
            const qsizetype a = doc.indexOf(QChar(31)), b = doc.indexOf(QChar(31), a + 1);
            if (a < 0 || b < 0)
                continue;
            const qint64 id = doc.left(a).toLongLong();
            if (documentos.contains(id))
                continue;
            documentos.insert(id);
            formas[doc.mid(b + 1).toString()].soma(
                Dinheiro::centavos(doc.mid(a + 1, b - a - 1).toLongLong()));
        }
    }
    resumoUsuario = resumo(u"Usuario"_s, usuarios);
    resumoFilial = resumo(u"nmFilial"_s, filiais);
    resumoTipoFatura = resumo(u"nmTipoFatura"_s, tipos);
    resumoFormaPagamento = resumo(u"nmTipoPagamento"_s, formas);
}

} // namespace Baixas

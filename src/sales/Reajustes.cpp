#include "Reajustes.h"

#include "Conexao.h"
#include "Consulta.h"
#include "DialetoSQL.h"
#include "Dinheiro.h"
#include "Erros.h"
#include "Formatacao.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace Reajustes {

QString sqlContratos(const TFiltroReajuste &f, bool postgresql) {
    QString sql = u"SELECT C.idContrato, C.nmCliente, C.dtCadastro, "
                  "%1 AS dtAdesao, "
                  "(SELECT COUNT(*) FROM fatura F WHERE F.idContrato = C.idContrato AND F.flDeletado = 0 "
                  "AND F.vlPago > 0) || '/' || "
                  "(SELECT COUNT(*) FROM fatura F WHERE F.idContrato = C.idContrato AND F.flDeletado = 0) "
                  "AS qtParcela "
                  "FROM contrato C "
                  "WHERE %2 <= :dtFinal "
                  "AND CAST(substr(%2, 6, 2) AS INTEGER) = :mes "
                  "AND NOT EXISTS (SELECT 1 FROM AtualizacaoAnual_Contrato L "
                  "JOIN AtualizacaoAnual A ON A.idRegistro = L.idRegistro "
                  "WHERE L.idContrato = C.idContrato AND (A.anoAniversario >= :anoAniversario "
                  "OR A.anoAtualizacao = CAST(substr(%3, 1, 4) AS INTEGER)))"_s.arg(
                      DialetoSQL::dataTexto(u"C.dtCadastro"_s), DialetoSQL::diaISO(u"C.dtCadastro"_s),
                      DialetoSQL::diaISO(u"(SELECT GETDATE())"_s));
    if (f.status == 0 || f.status == 1)
        sql += u" AND C.flCancelado = :cancelado"_s;
    if (!f.tipos.isEmpty())
        sql += u" AND C.idTipoContrato IN (%1)"_s.arg(DialetoSQL::inteirosJson(postgresql, u"tipos"_s));
    return sql + u" ORDER BY C.idContrato"_s;
}

QVariantHash parametros(const TFiltroReajuste &f) {
    QVariantHash p{{u"dtFinal"_s, f.dtFinal.toString(u"yyyy-MM-dd"_s)},
                   {u"mes"_s, f.dtFinal.month()},
                   {u"anoAniversario"_s, f.dtFinal.year()}};
    if (f.status == 0 || f.status == 1)
        p.insert(u"cancelado"_s, f.status);
    if (!f.tipos.isEmpty()) {
        QJsonArray tipos;
        for (int t : f.tipos)
            tipos.append(t);
        p.insert(u"tipos"_s, QString::fromUtf8(QJsonDocument(tipos).toJson(QJsonDocument::Compact)));
    }
    return p;
}

bool completouAno(const QDate &dtCadastro, const QDate &dtFinal) {
    return dtCadastro.isValid() && dtFinal.isValid() &&
           Formatacao::aniversariosCompletos(dtCadastro, dtFinal) > 0;
}

TReajusteAnual::TReajusteAnual(TConexaoBD *conexao)
    : SPIAtualizacao(conexao, u"SPIAtualizacaoAnual"_s), SPUFatura(conexao, u"SPUFatura_ReajusteAnual2"_s),
      SPIAtualizacao_Contrato(conexao, u"SPIAtualizacaoAnual_Contrato;1"_s) {}

namespace {

void confereSituacao(TConexaoBD &conexao, int status, const QVector<int> &contratos) {
    const bool pg = conexao.postgresql();
    QJsonArray chaves;
    for (int c : contratos)
        chaves.append(c);
    TConsulta q(&conexao, u"SELECT idContrato, flCancelado FROM contrato WHERE %1 ORDER BY idContrato"_s.arg(
                              DialetoSQL::entreInteirosJson(pg, u"idContrato"_s, u"chaves"_s)) +
                              DialetoSQL::paraAlterar(pg));
    q.setParam(u"chaves"_s, QString::fromUtf8(QJsonDocument(chaves).toJson(QJsonDocument::Compact)));
    q.Open();
    QHash<int, int> situacao;
    situacao.reserve(q.RecordCount());
    for (const QVector<QVariant> &l : q.Linhas())
        situacao.insert(l.at(0).toInt(), l.at(1).toInt());
    for (int c : contratos) {
        const auto it = situacao.constFind(c);
        if (it != situacao.cend() && *it == status)
            continue;
        throw Exception((status == 0 ? u"O contrato %1 foi cancelado depois que a lista foi lida"_s
                                     : u"O contrato %1 não está mais cancelado desde que a lista foi lida"_s)
                            .arg(c) +
                        u": nenhum contrato foi reajustado. Liste os contratos de novo."_s);
    }
}

} // namespace

int TReajusteAnual::aplica(const TRodadaReajuste &rodada, const QVector<int> &contratos) {
    // Exact decimal text: the procedures read the percentage without a binary fraction.
    const QString percentual = Dinheiro::centavos(rodada.centesimos).sql();
    SPIAtualizacao.limpaValores();
    SPIAtualizacao.set(u"@idUsuario"_s, rodada.idUsuario);
    SPIAtualizacao.set(u"@cdMesAnoAniversario"_s, rodada.cdMesAnoAniversario);
    SPIAtualizacao.set(u"@prAliquota"_s, percentual);
    SPIAtualizacao.ExecProc();
    const int idRegistro = SPIAtualizacao.get(u"@idRegistro"_s).toInt();

    const QDateTime vencimento(rodada.dtVencimento, QTime(0, 0));
    for (int idContrato : contratos) {
        SPUFatura.limpaValores();
        SPUFatura.set(u"@idContrato"_s, idContrato);
        SPUFatura.set(u"@prAliquota"_s, percentual);
        SPUFatura.set(u"@dtVencimento"_s, vencimento);
        SPUFatura.ExecProc();
        SPIAtualizacao_Contrato.limpaValores();
        SPIAtualizacao_Contrato.set(u"@idRegistro"_s, idRegistro);
        SPIAtualizacao_Contrato.set(u"@idContrato"_s, idContrato);
        SPIAtualizacao_Contrato.ExecProc();
    }
    // The filter decided from the list, so it is checked again under the contracts' locks, taken after
    // their invoices as every write on a contract takes them; one statement for the whole list.
    if (rodada.status == 0 || rodada.status == 1)
        confereSituacao(*SPUFatura.Connection(), rodada.status, contratos);
    return idRegistro;
}

} // namespace Reajustes

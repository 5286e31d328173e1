#include "Reajustes.h"

#include "Conexao.h"
#include "Consulta.h"
#include "DialetoSQL.h"
#include "Dinheiro.h"
#include "Erros.h"
#include "Formatacao.h"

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
        // The filter decided from the list, so it is checked again under the contract's lock, taken
        // after its invoices as every write on a contract takes them.
        if (rodada.status == 0 || rodada.status == 1) {
            TConsulta q(SPUFatura.Connection(),
                        u"SELECT flCancelado FROM contrato WHERE idContrato = :c"_s +
                            DialetoSQL::paraAlterar(SPUFatura.Connection()->postgresql()));
            q.setParam(u"c"_s, idContrato);
            q.Open();
            if (q.IsEmpty() || q.FieldByName(u"flCancelado"_s).AsInteger() != rodada.status)
                throw Exception((rodada.status == 0
                                     ? u"O contrato %1 foi cancelado depois que a lista foi lida"_s
                                     : u"O contrato %1 não está mais cancelado desde que a lista foi lida"_s)
                                    .arg(idContrato) +
                                u": nenhum contrato foi reajustado. Liste os contratos de novo."_s);
        }

        SPIAtualizacao_Contrato.limpaValores();
        SPIAtualizacao_Contrato.set(u"@idRegistro"_s, idRegistro);
        SPIAtualizacao_Contrato.set(u"@idContrato"_s, idContrato);
        SPIAtualizacao_Contrato.ExecProc();
    }
    return idRegistro;
}

} // namespace Reajustes

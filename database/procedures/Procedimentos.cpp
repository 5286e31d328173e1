/*
 * Registers the procedures of the embedded server area by area and holds the checks their bodies
 * share: the year range of a date and the row version of a registration. An update procedure calls
 * versaoConfere before it writes and aceitaVersao after its UPDATE has hit the row. Both work on
 * the context's own connection and pass their answer back through its parameters.
 */
#include "Procedimentos.h"

#include "Conexao.h"
#include "Consulta.h"
#include "DialetoSQL.h"
#include "Formatacao.h"
#include "ServidorLocal.h"
#include "VersaoRegistro.h"

#include <QDateTime>

namespace Procedimentos {
void registraTodos(TServidorLocal &s) {
    registraSeguranca(s);
    registraCadastros(s);
    registraContratos(s);
    registraFaturas(s);
    registraPagamentos(s);
    registraUsuarios(s);
    registraReajustes(s);
    registraEstornos(s);
    registraAnexos(s);
}

void confereAno(TContextoProc &c, const QDate &d, const QString &parametro) {
    // An invalid or null date passes silently, so a caller that requires a date must test that
    // itself.
    if (d.isValid() && !Formatacao::anoAceito(d))
        c.erro(u"A data %1 (%2) está fora dos anos aceitos (%3 a %4)."_s
                   .arg(parametro, d.toString(u"dd/MM/yyyy"_s))
                   .arg(Formatacao::AnoMinimo)
                   .arg(Formatacao::AnoMaximo));
}

bool versaoConfere(TContextoProc &c, const QString &tabela, const QString &chave, const QVariant &id) {
    const QVariant lida = c[u"@nrVersao"_s];
    if (lida.isNull() || !lida.isValid())
        c.erro(u"Informe @nrVersao."_s);
    // Table and column names are the program's own, never a value from outside.
    TConsulta q(&c.conexao(),
                u"SELECT nrVersao, dtVersao FROM dbVarzelonte.%1 WHERE %2 = :id"_s.arg(tabela, chave) +
                    DialetoSQL::paraAlterar(c.conexao().postgresql()));
    q.setParam(u"id"_s, id);
    q.Open();
    if (q.IsEmpty()) {
        recusa(c, NaoExisteMais);
        return false;
    }
    const qint64 atual = q.FieldByName(u"nrVersao"_s).Value().toLongLong();
    // On a match @nrVersao stays as sent, ready for GuardaVersao. With 3 sent and 4 stored,
    // @nrVersao becomes 4, @Retorno -1, and the caller must return without writing.
    if (atual == lida.toLongLong())
        return true;
    const QDateTime quando = DadosSQL::dataHora(q.FieldByName(u"dtVersao"_s).Value());
    c.define(u"@nrVersao"_s, atual);
    c.define(u"@dtVersao"_s, quando.isValid() ? QVariant(quando) : VarNull());
    recusa(c, TextosBD::registroAlterado(quando, true));
    return false;
}

void aceitaVersao(TContextoProc &c, const QString &tabela, const QString &chave, const QVariant &id) {
    TConsulta q(&c.conexao(),
                u"SELECT nrVersao, dtVersao FROM dbVarzelonte.%1 WHERE %2 = :id"_s.arg(tabela, chave));
    q.setParam(u"id"_s, id);
    q.Open();
    // The row is read back instead of adding one to the sent number, since a trigger sets
    // nrVersao.
    if (!q.IsEmpty()) {
        const QDateTime quando = DadosSQL::dataHora(q.FieldByName(u"dtVersao"_s).Value());
        c.define(u"@nrVersao"_s, q.FieldByName(u"nrVersao"_s).Value().toLongLong());
        c.define(u"@dtVersao"_s, quando.isValid() ? QVariant(quando) : VarNull());
    }
    aceita(c);
}

} // namespace Procedimentos

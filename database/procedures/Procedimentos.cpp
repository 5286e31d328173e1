#include "Procedimentos.h"

#include "Conexao.h"
#include "Consulta.h"
#include "DialetoSQL.h"
#include "Formatacao.h"
#include "ServidorLocal.h"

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
    if (atual == lida.toLongLong())
        return true;
    c.define(u"@nrVersao"_s, atual);
    const QDateTime quando = DadosSQL::dataHora(q.FieldByName(u"dtVersao"_s).Value());
    recusa(c, quando.isValid()
                  ? u"Outro usuário alterou este registro em %1 às %2, depois que ele foi aberto "
                    "nesta tela. Nada foi gravado."_s.arg(quando.toString(u"dd/MM/yyyy"_s),
                                                          quando.toString(u"HH:mm"_s))
                  : u"Outro usuário alterou este registro depois que ele foi aberto nesta tela. "
                    "Nada foi gravado."_s);
    return false;
}
} // namespace Procedimentos

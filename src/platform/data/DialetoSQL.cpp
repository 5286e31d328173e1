#include "DialetoSQL.h"

#include "Conexao.h"
#include "Consulta.h"

using namespace Qt::StringLiterals;

namespace {
bool algumaLinha(TConexaoBD &c, const QString &sql, const QVariantHash &p) {
    QStringList colunas;
    QVector<QVector<QVariant>> linhas;
    c.executa(sql, p, &colunas, &linhas);
    return !linhas.isEmpty();
}

// The embedded server names a database in SQL; it is no value a parameter can carry.
QString bancoConhecido(const QString &banco) {
    for (const QString &b : {u"dbVarzelonte"_s, u"dbCorporativo"_s, u"dbFolha"_s})
        if (b.compare(banco, Qt::CaseInsensitive) == 0)
            return b;
    throw EDatabaseError(u"Banco desconhecido: %1"_s.arg(banco));
}
} // namespace

bool DialetoSQL::temTabela(TConexaoBD &c, const QString &banco, const QString &tabela) {
    const QString b = bancoConhecido(banco);
    if (c.postgresql())
        return algumaLinha(c,
                           u"SELECT 1 FROM information_schema.tables WHERE table_schema = lower(:b) AND "
                           "table_name = lower(:t)"_s,
                           {{u"b"_s, b}, {u"t"_s, tabela}});
    return algumaLinha(
        c, u"SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = :t COLLATE NOCASE"_s.arg(b),
        {{u"t"_s, tabela}});
}

bool DialetoSQL::temColuna(TConexaoBD &c, const QString &banco, const QString &tabela,
                           const QString &coluna) {
    const QString b = bancoConhecido(banco);
    if (c.postgresql())
        return algumaLinha(c,
                           u"SELECT 1 FROM information_schema.columns WHERE table_schema = lower(:b) AND "
                           "table_name = lower(:t) AND column_name = lower(:c)"_s,
                           {{u"b"_s, b}, {u"t"_s, tabela}, {u"c"_s, coluna}});
    return algumaLinha(c, u"SELECT 1 FROM pragma_table_info(:t, :b) WHERE name = :c COLLATE NOCASE"_s,
                       {{u"t"_s, tabela}, {u"b"_s, b}, {u"c"_s, coluna}});
}

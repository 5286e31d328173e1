// PostgreSQL: the rights of the accounts on what an upgrade creates (see Esquema.h). The
// workstations' account holds rights on the schemas' objects that the administrator granted when he
// installed (README, "Several workstations"); an object a step creates belongs to the account that
// ran the upgrade and grants nothing. It gets what every object of its kind in its schema grants:
// the same roles, the same privileges, with the grant option only where all of them give it.

#include "Esquema.h"
#include "ServidorLocal.h"

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

QString matriz(const QStringList &oids) {
    return u"{"_s + oids.join(u","_s) + u"}"_s;
}

void executaTodas(IBanco &pg, const QList<QStringList> &comandos) {
    for (const QStringList &c : comandos)
        pg.executa(c.value(0));
}

} // namespace

void igualaDireitosPG(IBanco &pg, const QStringList &relacoes, const QStringList &rotinas) {
    // Relations: tables, views and sequences; a sequence compares with the sequences.
    if (!relacoes.isEmpty())
        executaTodas(
            pg,
            pg.linhas(
                u"WITH objeto AS ("
                "  SELECT c.oid, c.relnamespace, c.relowner, c.relacl, c.relname, "
                "         CASE WHEN c.relkind = 'S' THEN 's' ELSE 'r' END AS classe, "
                "         c.oid = ANY('%1'::oid[]) AS alvo "
                "  FROM pg_class c WHERE c.relkind IN ('r', 'p', 'v', 'm', 'S') "
                "  AND c.relnamespace IN (SELECT relnamespace FROM pg_class WHERE oid = ANY('%1'::oid[]))), "
                "total AS (SELECT relnamespace, classe, count(*) AS n FROM objeto WHERE NOT alvo GROUP BY 1, "
                "2), "
                "comum AS ("
                "  SELECT o.relnamespace, o.classe, a.grantee, a.privilege_type, "
                "         bool_and(a.is_grantable) AS opcao, count(DISTINCT o.oid) AS n "
                "  FROM objeto o CROSS JOIN LATERAL "
                "       aclexplode(coalesce(o.relacl, acldefault(o.classe::\"char\", o.relowner))) a "
                "  WHERE NOT o.alvo GROUP BY 1, 2, 3, 4) "
                "SELECT format('GRANT %s ON %s %I.%I TO %s%s', m.privilege_type, "
                "              CASE WHEN t.classe = 's' THEN 'SEQUENCE' ELSE 'TABLE' END, "
                "              s.nspname, t.relname, "
                "              CASE WHEN m.grantee = 0 THEN 'PUBLIC' "
                "                   ELSE quote_ident(pg_get_userbyid(m.grantee)) END, "
                "              CASE WHEN m.opcao THEN ' WITH GRANT OPTION' ELSE '' END) "
                "FROM objeto t JOIN pg_namespace s ON s.oid = t.relnamespace "
                "JOIN total x ON x.relnamespace = t.relnamespace AND x.classe = t.classe "
                "JOIN comum m ON m.relnamespace = t.relnamespace AND m.classe = t.classe AND m.n = x.n "
                "WHERE t.alvo AND m.grantee <> t.relowner AND NOT EXISTS ("
                "  SELECT 1 FROM aclexplode(coalesce(t.relacl, acldefault(t.classe::\"char\", t.relowner))) "
                "h "
                "  WHERE h.grantee = m.grantee AND h.privilege_type = m.privilege_type "
                "  AND (h.is_grantable OR NOT m.opcao)) "
                "ORDER BY 1"_s.arg(matriz(relacoes))));
    if (!rotinas.isEmpty())
        executaTodas(
            pg,
            pg.linhas(
                u"WITH objeto AS ("
                "  SELECT p.oid, p.pronamespace, p.proowner, p.proacl, p.proname, "
                "         p.oid = ANY('%1'::oid[]) AS alvo "
                "  FROM pg_proc p "
                "  WHERE p.pronamespace IN (SELECT pronamespace FROM pg_proc WHERE oid = ANY('%1'::oid[]))), "
                "total AS (SELECT pronamespace, count(*) AS n FROM objeto WHERE NOT alvo GROUP BY 1), "
                "comum AS ("
                "  SELECT o.pronamespace, a.grantee, a.privilege_type, "
                "         bool_and(a.is_grantable) AS opcao, count(DISTINCT o.oid) AS n "
                "  FROM objeto o CROSS JOIN LATERAL "
                "       aclexplode(coalesce(o.proacl, acldefault('f', o.proowner))) a "
                "  WHERE NOT o.alvo GROUP BY 1, 2, 3) "
                "SELECT format('GRANT %s ON ROUTINE %I.%I(%s) TO %s%s', m.privilege_type, s.nspname, "
                "              t.proname, pg_get_function_identity_arguments(t.oid), "
                "              CASE WHEN m.grantee = 0 THEN 'PUBLIC' "
                "                   ELSE quote_ident(pg_get_userbyid(m.grantee)) END, "
                "              CASE WHEN m.opcao THEN ' WITH GRANT OPTION' ELSE '' END) "
                "FROM objeto t JOIN pg_namespace s ON s.oid = t.pronamespace "
                "JOIN total x ON x.pronamespace = t.pronamespace "
                "JOIN comum m ON m.pronamespace = t.pronamespace AND m.n = x.n "
                "WHERE t.alvo AND m.grantee <> t.proowner AND NOT EXISTS ("
                "  SELECT 1 FROM aclexplode(coalesce(t.proacl, acldefault('f', t.proowner))) h "
                "  WHERE h.grantee = m.grantee AND h.privilege_type = m.privilege_type "
                "  AND (h.is_grantable OR NOT m.opcao)) "
                "ORDER BY 1"_s.arg(matriz(rotinas))));
}

void igualaDireitosDosPassosPG(IBanco &pg) {
    QStringList tabelas, gatilhos;
    for (const QString &b : TServidorLocal::Bancos())
        for (const TPasso &p : passos(true, b))
            for (const TMarca &m : declaracao(p.numero, b).marcas) {
                const QString t = u"%1.%2"_s.arg(b, m.tabela).toLower();
                if (m.tipo == TMarca::Tipo::Tabela)
                    tabelas << t;
                else if (m.tipo == TMarca::Tipo::Gatilho)
                    gatilhos << t + u"."_s + m.nome.toLower();
            }
    QStringList relacoes, rotinas;
    // The tables, and the sequences of their keys.
    for (const QStringList &l : pg.linhas(
             u"WITH t AS (SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
             "WHERE n.nspname || '.' || c.relname = ANY('%1'::text[])) "
             "SELECT oid FROM t UNION SELECT d.objid FROM pg_depend d JOIN pg_class s ON s.oid = d.objid "
             "AND s.relkind = 'S' WHERE d.classid = 'pg_class'::regclass AND d.refclassid = "
             "'pg_class'::regclass AND d.refobjid IN (SELECT oid FROM t) AND d.deptype IN ('a', 'i')"_s.arg(
                 matriz(tabelas))))
        relacoes << l.value(0);
    for (
        const QStringList &l : pg.linhas(
            u"SELECT DISTINCT g.tgfoid FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid JOIN "
            u"pg_namespace n "
            "ON n.oid = c.relnamespace WHERE n.nspname || '.' || c.relname || '.' || g.tgname = ANY('%1'::text[])"_s
                .arg(matriz(gatilhos))))
        rotinas << l.value(0);
    igualaDireitosPG(pg, relacoes, rotinas);
}

} // namespace Esquema

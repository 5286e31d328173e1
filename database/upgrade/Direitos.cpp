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
    // Tables, views and sequences (a sequence compares with the sequences); %1 the new ones.
    static const QString sqlRelacoes = uR"(
WITH objeto AS (
    SELECT c.oid, c.relnamespace AS esquema, c.relowner AS dono, c.relacl AS acl, c.relname AS nome,
           (CASE WHEN c.relkind = 'S' THEN 's' ELSE 'r' END)::"char" AS classe,
           c.oid = ANY('%1'::oid[]) AS alvo
    FROM pg_class c
    WHERE c.relkind IN ('r', 'p', 'v', 'm', 'S')
      AND c.relnamespace IN (SELECT relnamespace FROM pg_class WHERE oid = ANY('%1'::oid[]))),
total AS (SELECT esquema, classe, count(*) AS n FROM objeto WHERE NOT alvo GROUP BY 1, 2),
comum AS (
    SELECT o.esquema, o.classe, a.grantee, a.privilege_type, bool_and(a.is_grantable) AS opcao,
           count(DISTINCT o.oid) AS n
    FROM objeto o CROSS JOIN LATERAL aclexplode(coalesce(o.acl, acldefault(o.classe, o.dono))) a
    WHERE NOT o.alvo GROUP BY 1, 2, 3, 4)
SELECT format('GRANT %s ON %s %I.%I TO %s%s', m.privilege_type,
              CASE WHEN t.classe = 's' THEN 'SEQUENCE' ELSE 'TABLE' END, s.nspname, t.nome,
              CASE WHEN m.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(m.grantee)) END,
              CASE WHEN m.opcao THEN ' WITH GRANT OPTION' ELSE '' END)
FROM objeto t
JOIN pg_namespace s ON s.oid = t.esquema
JOIN total x ON x.esquema = t.esquema AND x.classe = t.classe
JOIN comum m ON m.esquema = t.esquema AND m.classe = t.classe AND m.n = x.n
WHERE t.alvo AND m.grantee <> t.dono AND NOT EXISTS (
    SELECT 1 FROM aclexplode(coalesce(t.acl, acldefault(t.classe, t.dono))) h
    WHERE h.grantee = m.grantee AND h.privilege_type = m.privilege_type AND (h.is_grantable OR NOT m.opcao))
ORDER BY 1)"_s;
    // Functions and procedures; %1 the new ones.
    static const QString sqlRotinas = uR"(
WITH objeto AS (
    SELECT p.oid, p.pronamespace AS esquema, p.proowner AS dono, p.proacl AS acl,
           p.oid = ANY('%1'::oid[]) AS alvo
    FROM pg_proc p
    WHERE p.pronamespace IN (SELECT pronamespace FROM pg_proc WHERE oid = ANY('%1'::oid[]))),
total AS (SELECT esquema, count(*) AS n FROM objeto WHERE NOT alvo GROUP BY 1),
comum AS (
    SELECT o.esquema, a.grantee, a.privilege_type, bool_and(a.is_grantable) AS opcao,
           count(DISTINCT o.oid) AS n
    FROM objeto o CROSS JOIN LATERAL aclexplode(coalesce(o.acl, acldefault('f', o.dono))) a
    WHERE NOT o.alvo GROUP BY 1, 2, 3)
SELECT format('GRANT %s ON ROUTINE %I.%I(%s) TO %s%s', m.privilege_type, s.nspname, p.proname,
              pg_get_function_identity_arguments(t.oid),
              CASE WHEN m.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(m.grantee)) END,
              CASE WHEN m.opcao THEN ' WITH GRANT OPTION' ELSE '' END)
FROM objeto t
JOIN pg_proc p ON p.oid = t.oid
JOIN pg_namespace s ON s.oid = t.esquema
JOIN total x ON x.esquema = t.esquema
JOIN comum m ON m.esquema = t.esquema AND m.n = x.n
WHERE t.alvo AND m.grantee <> t.dono AND NOT EXISTS (
    SELECT 1 FROM aclexplode(coalesce(t.acl, acldefault('f', t.dono))) h
    WHERE h.grantee = m.grantee AND h.privilege_type = m.privilege_type AND (h.is_grantable OR NOT m.opcao))
ORDER BY 1)"_s;
    if (!relacoes.isEmpty())
        executaTodas(pg, pg.linhas(sqlRelacoes.arg(matriz(relacoes))));
    if (!rotinas.isEmpty())
        executaTodas(pg, pg.linhas(sqlRotinas.arg(matriz(rotinas))));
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
    // The tables, and the sequences of their keys.
    static const QString sqlTabelas = uR"(
WITH t AS (
    SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE n.nspname || '.' || c.relname = ANY('%1'::text[]))
SELECT oid FROM t
UNION
SELECT d.objid FROM pg_depend d JOIN pg_class s ON s.oid = d.objid AND s.relkind = 'S'
WHERE d.classid = 'pg_class'::regclass AND d.refclassid = 'pg_class'::regclass
  AND d.refobjid IN (SELECT oid FROM t) AND d.deptype IN ('a', 'i'))"_s;
    // The functions of the triggers.
    static const QString sqlGatilhos = uR"(
SELECT DISTINCT g.tgfoid
FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE n.nspname || '.' || c.relname || '.' || g.tgname = ANY('%1'::text[]))"_s;
    QStringList relacoes, rotinas;
    for (const QStringList &l : pg.linhas(sqlTabelas.arg(matriz(tabelas))))
        relacoes << l.value(0);
    for (const QStringList &l : pg.linhas(sqlGatilhos.arg(matriz(gatilhos))))
        rotinas << l.value(0);
    igualaDireitosPG(pg, relacoes, rotinas);
}

} // namespace Esquema

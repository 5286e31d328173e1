// PostgreSQL: the owner and the rights of what an upgrade creates (see Esquema.h). The workstations'
// account holds the rights the administrator granted on the schemas' objects when he installed
// (README, "Several workstations"); an object a step creates belongs to the account that ran the
// upgrade (the server's superuser, say) and grants nothing. So it goes to its schema's owner, and
// gets, role by role, what that role holds on every one of the program's own objects of its kind in
// that schema: the tables the creation files create, their sequences, their functions. Tables the
// schema holds besides (an administrator's copy, another system's) say nothing: one of them without
// grants must not switch the grants off. A role holds a right on a table at the table's level or on
// every one of its columns; the new object gets it the same way, with the grant option only where
// every one gives it.

#include "Esquema.h"
#include "ServidorLocal.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Esquema {

namespace {

// The three schemas as the server names them.
QString esquemasSQL() {
    QStringList l;
    for (const QString &b : TServidorLocal::Bancos())
        l << u"'%1'"_s.arg(b.toLower());
    return l.join(u", "_s);
}

// An array literal of oids or of lower-case names (letters, digits, "_" and ".": nothing to quote).
QString matriz(const QStringList &l) {
    return u"{"_s + l.join(u","_s) + u"}"_s;
}

QStringList primeiraColuna(IBanco &pg, const QString &sql) {
    QStringList r;
    for (const QStringList &l : pg.linhas(sql))
        r << l.value(0);
    return r;
}

void executaTodas(IBanco &pg, const QString &sqlComandos) {
    for (const QString &c : primeiraColuna(pg, sqlComandos))
        pg.executa(c);
}

// Objects by "schema.name" (lower case, as the server folds unquoted names); columns as
// "schema.table.column".
struct TNomes {
    QStringList tabelas, rotinas, colunas;
};

// What `sql` (the scripts of `banco`) creates: tables, views and sequences; functions and procedures
// (with `soCriadas`, not those it only replaces); the columns it adds to tables.
void leNomes(const QString &sql, const QString &banco, bool soCriadas, TNomes &n) {
    static const QRegularExpression cria(
        uR"(^CREATE\s+(OR\s+REPLACE\s+)?(?:UNLOGGED\s+)?(TABLE|VIEW|MATERIALIZED\s+VIEW|SEQUENCE|FUNCTION|PROCEDURE)\s+(?:IF\s+NOT\s+EXISTS\s+)?((?:\w+\.)?\w+))"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression altera(
        uR"(^ALTER\s+TABLE\s+(?:IF\s+EXISTS\s+)?(?:ONLY\s+)?((?:\w+\.)?\w+)\s)"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression adiciona(uR"(\bADD\s+(?:COLUMN\s+)?(?:IF\s+NOT\s+EXISTS\s+)?(\w+))"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    static const QStringList restricoes = {u"constraint"_s, u"primary"_s, u"unique"_s,
                                           u"foreign"_s,    u"check"_s,   u"exclude"_s};
    const auto qualifica = [&](const QString &nome) {
        return (nome.contains(u'.') ? nome : banco + u"."_s + nome).toLower();
    };
    for (const QString &c : comandos(sql, true)) {
        if (const auto m = cria.match(c); m.hasMatch()) {
            const QString tipo = m.captured(2).toUpper();
            const bool rotina = tipo == u"FUNCTION"_s || tipo == u"PROCEDURE"_s;
            if (soCriadas && rotina && m.hasCaptured(1) && !m.captured(1).isEmpty())
                continue;
            (rotina ? n.rotinas : n.tabelas) << qualifica(m.captured(3));
        } else if (const auto a = altera.match(c); a.hasMatch()) {
            auto it = adiciona.globalMatch(c, a.capturedEnd(1));
            while (it.hasNext()) {
                const QString coluna = it.next().captured(1).toLower();
                if (!restricoes.contains(coluna))
                    n.colunas << qualifica(a.captured(1)) + u"."_s + coluna;
            }
        }
    }
}

// The program's own tables and functions: what the creation files create.
const TNomes &proprios() {
    static const TNomes n = [] {
        TNomes r;
        for (const QString &b : TServidorLocal::Bancos())
            leNomes(TServidorLocal::scripts(u"postgresql/schema"_s, b), b, false, r);
        leNomes(TServidorLocal::scripts(u"postgresql/schema"_s, u"conexao"_s), u"dbVarzelonte"_s, false, r);
        r.colunas.clear();
        return r;
    }();
    return n;
}

// What the steps create: tables, functions (not those they only replace) and columns.
const TNomes &dosPassos() {
    static const TNomes n = [] {
        TNomes r;
        for (const QString &b : TServidorLocal::Bancos())
            for (const TPasso &p : passos(true, b))
                leNomes(p.sql, b, true, r);
        return r;
    }();
    return n;
}

// Whether the running account may act as `dono` (a role's oid expression) and give it objects:
// ALTER … OWNER asks for membership (from PostgreSQL 16 with the SET option), GRANT as the owner for
// its privileges.
QString podeAgirComo(const QString &dono) {
    return u"((SELECT rolsuper FROM pg_roles WHERE rolname = current_user) OR (pg_has_role(%1, 'USAGE') "
           "AND pg_has_role(%1, CASE WHEN current_setting('server_version_num')::int >= 160000 THEN 'SET' "
           "ELSE 'MEMBER' END)))"_s.arg(dono);
}

// The relations (with their tables' sequences) and routines of `nomes` as they exist, by oid.
struct TOids {
    QStringList relacoes, rotinas, colunasTabela, colunasNumero;
};

TOids existentes(IBanco &pg, const TNomes &nomes) {
    TOids r;
    r.relacoes = primeiraColuna(pg, uR"(
WITH t AS (
    SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE n.nspname || '.' || c.relname = ANY('%1'::text[]))
SELECT oid FROM t
UNION
SELECT d.objid FROM pg_depend d JOIN pg_class s ON s.oid = d.objid AND s.relkind = 'S'
WHERE d.classid = 'pg_class'::regclass AND d.refclassid = 'pg_class'::regclass
  AND d.refobjid IN (SELECT oid FROM t) AND d.deptype IN ('a', 'i'))"_s.arg(matriz(nomes.tabelas)));
    r.rotinas = primeiraColuna(pg, uR"(
SELECT p.oid FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
WHERE n.nspname || '.' || lower(p.proname) = ANY('%1'::text[]))"_s.arg(matriz(nomes.rotinas)));
    for (const QStringList &l : pg.linhas(uR"(
SELECT a.attrelid, a.attnum FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE NOT a.attisdropped AND a.attnum > 0
  AND n.nspname || '.' || c.relname || '.' || a.attname = ANY('%1'::text[]))"_s.arg(matriz(nomes.colunas)))) {
        r.colunasTabela << l.value(0);
        r.colunasNumero << l.value(1);
    }
    return r;
}

// Gives each relation and routine of `alvos` that is not its schema's owner's to that owner. A table's
// indexes and its own sequences follow it; an extension's objects stay the extension's.
void daAosDonos(IBanco &pg, const TOids &alvos) {
    if (alvos.relacoes.isEmpty() && alvos.rotinas.isEmpty())
        return;
    executaTodas(pg, uR"(
SELECT format('ALTER %s %I.%I OWNER TO %I',
              CASE c.relkind WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW'
                             WHEN 'f' THEN 'FOREIGN TABLE' ELSE 'TABLE' END,
              n.nspname, c.relname, pg_get_userbyid(n.nspowner))
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE c.oid = ANY('%1'::oid[]) AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S') AND c.relowner <> n.nspowner
  AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                  AND (d.deptype = 'e' OR (c.relkind = 'S' AND d.refclassid = 'pg_class'::regclass
                                          AND d.deptype IN ('a', 'i'))))
UNION ALL
SELECT format('ALTER ROUTINE %I.%I(%s) OWNER TO %I', n.nspname, p.proname,
              pg_get_function_identity_arguments(p.oid), pg_get_userbyid(n.nspowner))
FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
WHERE p.oid = ANY('%2'::oid[]) AND p.proowner <> n.nspowner
  AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid
                  AND d.deptype = 'e'))"_s.arg(matriz(alvos.relacoes), matriz(alvos.rotinas)));
}

// Gives each relation and routine of `alvos` the rights each role holds on every one of the program's
// own objects of its kind in its schema (tables and views compare with the tables, sequences with
// their sequences, routines with the functions), at the table's level or column by column as the role
// holds them there.
void igualaDireitos(IBanco &pg, const TOids &alvos) {
    const TNomes &p = proprios();
    if (!alvos.relacoes.isEmpty())
        executaTodas(pg, uR"(
WITH alvo AS (
    SELECT c.oid, c.relnamespace AS esquema, c.relkind = 'S' AS seq FROM pg_class c
    WHERE c.oid = ANY('%1'::oid[]) AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')
      AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                      AND d.deptype = 'e')),
tabela AS (
    SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE c.relkind IN ('r', 'p') AND n.nspname || '.' || c.relname = ANY('%2'::text[])
      AND c.oid <> ALL('%1'::oid[])),
ref AS (
    SELECT c.oid, c.relnamespace AS esquema, c.relkind = 'S' AS seq, c.relowner, c.relacl FROM pg_class c
    WHERE c.oid IN (SELECT oid FROM tabela)
       OR (c.relkind = 'S' AND c.oid <> ALL('%1'::oid[]) AND c.oid IN (
               SELECT d.objid FROM pg_depend d WHERE d.classid = 'pg_class'::regclass
               AND d.refclassid = 'pg_class'::regclass AND d.deptype IN ('a', 'i')
               AND d.refobjid IN (SELECT oid FROM tabela)))),
inteira AS (
    SELECT r.oid, x.grantee, x.privilege_type AS p, bool_or(x.is_grantable) AS opcao, true AS toda
    FROM ref r CROSS JOIN LATERAL aclexplode(
        coalesce(r.relacl, acldefault(CASE WHEN r.seq THEN 's' ELSE 'r' END::"char", r.relowner))) x
    GROUP BY 1, 2, 3),
porColuna AS (
    SELECT r.oid, a.attnum, x.grantee, x.privilege_type AS p, bool_or(x.is_grantable) AS opcao
    FROM ref r JOIN pg_attribute a ON a.attrelid = r.oid AND a.attnum > 0 AND NOT a.attisdropped
    CROSS JOIN LATERAL aclexplode(a.attacl) x
    GROUP BY 1, 2, 3, 4),
colunas AS (
    SELECT k.oid, k.grantee, k.p, bool_and(k.opcao) AS opcao, false AS toda FROM porColuna k
    GROUP BY 1, 2, 3
    HAVING count(*) = (SELECT count(*) FROM pg_attribute a WHERE a.attrelid = k.oid AND a.attnum > 0
                       AND NOT a.attisdropped)),
tem AS (
    SELECT u.oid, u.grantee, u.p, bool_or(u.opcao) AS opcao, bool_or(u.toda) AS toda
    FROM (SELECT * FROM inteira UNION ALL SELECT * FROM colunas) u GROUP BY 1, 2, 3),
comum AS (
    SELECT r.esquema, r.seq, t.grantee, t.p, bool_and(t.opcao) AS opcao, bool_and(t.toda) AS toda,
           count(*) AS n
    FROM ref r JOIN tem t ON t.oid = r.oid GROUP BY 1, 2, 3, 4),
total AS (SELECT esquema, seq, count(*) AS n FROM ref GROUP BY 1, 2)
SELECT format('GRANT %s%s ON %s %I.%I TO %s%s', m.p,
              CASE WHEN m.toda THEN '' ELSE ' (' || (
                  SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) FROM pg_attribute a
                  WHERE a.attrelid = t.oid AND a.attnum > 0 AND NOT a.attisdropped) || ')' END,
              CASE WHEN t.seq THEN 'SEQUENCE' ELSE 'TABLE' END, n.nspname, c.relname,
              CASE WHEN m.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(m.grantee)) END,
              CASE WHEN m.opcao THEN ' WITH GRANT OPTION' ELSE '' END)
FROM alvo t
JOIN pg_class c ON c.oid = t.oid
JOIN pg_namespace n ON n.oid = t.esquema
JOIN total x ON x.esquema = t.esquema AND x.seq = t.seq
JOIN comum m ON m.esquema = t.esquema AND m.seq = t.seq AND m.n = x.n
WHERE m.grantee <> c.relowner AND NOT (m.toda AND EXISTS (
    SELECT 1 FROM aclexplode(coalesce(c.relacl, acldefault(CASE WHEN t.seq THEN 's' ELSE 'r' END::"char",
                                                            c.relowner))) h
    WHERE h.grantee = m.grantee AND h.privilege_type = m.p AND (h.is_grantable OR NOT m.opcao)))
ORDER BY 1)"_s.arg(matriz(alvos.relacoes), matriz(p.tabelas)));
    if (!alvos.rotinas.isEmpty())
        executaTodas(pg, uR"(
WITH alvo AS (
    SELECT p.oid, p.pronamespace AS esquema FROM pg_proc p
    WHERE p.oid = ANY('%1'::oid[])
      AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass AND d.objid = p.oid
                      AND d.deptype = 'e')),
ref AS (
    SELECT p.oid, p.pronamespace AS esquema, p.proowner, p.proacl FROM pg_proc p
    JOIN pg_namespace n ON n.oid = p.pronamespace
    WHERE n.nspname || '.' || lower(p.proname) = ANY('%2'::text[]) AND p.oid <> ALL('%1'::oid[])),
tem AS (
    SELECT r.oid, r.esquema, x.grantee, x.privilege_type AS p, bool_or(x.is_grantable) AS opcao
    FROM ref r CROSS JOIN LATERAL aclexplode(coalesce(r.proacl, acldefault('f', r.proowner))) x
    GROUP BY 1, 2, 3, 4),
comum AS (SELECT esquema, grantee, p, bool_and(opcao) AS opcao, count(*) AS n FROM tem GROUP BY 1, 2, 3),
total AS (SELECT esquema, count(*) AS n FROM ref GROUP BY 1)
SELECT format('GRANT %s ON ROUTINE %I.%I(%s) TO %s%s', m.p, n.nspname, f.proname,
              pg_get_function_identity_arguments(f.oid),
              CASE WHEN m.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(m.grantee)) END,
              CASE WHEN m.opcao THEN ' WITH GRANT OPTION' ELSE '' END)
FROM alvo t
JOIN pg_proc f ON f.oid = t.oid
JOIN pg_namespace n ON n.oid = t.esquema
JOIN total x ON x.esquema = t.esquema
JOIN comum m ON m.esquema = t.esquema AND m.n = x.n
WHERE m.grantee <> f.proowner AND NOT EXISTS (
    SELECT 1 FROM aclexplode(coalesce(f.proacl, acldefault('f', f.proowner))) h
    WHERE h.grantee = m.grantee AND h.privilege_type = m.p AND (h.is_grantable OR NOT m.opcao))
ORDER BY 1)"_s.arg(matriz(alvos.rotinas), matriz(p.rotinas)));
}

// Gives each column of `alvos` (by table oid and number) the rights each role holds on every other
// column of its table, column by column (a right on the whole table already covers it).
void igualaColunas(IBanco &pg, const TOids &alvos) {
    if (alvos.colunasTabela.isEmpty())
        return;
    executaTodas(pg, uR"(
WITH alvo AS (SELECT * FROM unnest('%1'::oid[], '%2'::int2[]) AS a(rel, num)),
outra AS (
    SELECT a.attrelid AS rel, a.attnum AS num, a.attacl FROM pg_attribute a
    WHERE a.attrelid IN (SELECT rel FROM alvo) AND a.attnum > 0 AND NOT a.attisdropped
      AND NOT EXISTS (SELECT 1 FROM alvo WHERE alvo.rel = a.attrelid AND alvo.num = a.attnum)),
tem AS (
    SELECT o.rel, o.num, x.grantee, x.privilege_type AS p, bool_or(x.is_grantable) AS opcao
    FROM outra o CROSS JOIN LATERAL aclexplode(o.attacl) x GROUP BY 1, 2, 3, 4),
comum AS (
    SELECT t.rel, t.grantee, t.p, bool_and(t.opcao) AS opcao FROM tem t GROUP BY 1, 2, 3
    HAVING count(*) = (SELECT count(*) FROM outra o WHERE o.rel = t.rel))
SELECT format('GRANT %s (%I) ON TABLE %I.%I TO %s%s', m.p, a.attname, n.nspname, c.relname,
              CASE WHEN m.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(m.grantee)) END,
              CASE WHEN m.opcao THEN ' WITH GRANT OPTION' ELSE '' END)
FROM alvo t
JOIN comum m ON m.rel = t.rel
JOIN pg_attribute a ON a.attrelid = t.rel AND a.attnum = t.num
JOIN pg_class c ON c.oid = t.rel
JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE m.grantee <> c.relowner
ORDER BY 1)"_s.arg(matriz(alvos.colunasTabela), matriz(alvos.colunasNumero)));
}

} // namespace

void notaObjetosPG(IBanco &pg) {
    // An account that is neither the schemas' owner, nor a member of it, nor a superuser could not
    // give what the steps create to the owner: refused as the server refuses a right it lacks.
    pg.executa(uR"(
DO $$
DECLARE d record;
BEGIN
    FOR d IN SELECT 1 FROM pg_namespace n WHERE n.nspname IN (%1) AND NOT %2 LIMIT 1 LOOP
        RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege', MESSAGE = 'ela não é a dona dos '
            'esquemas, nem membro dela, nem superusuária, e o que a atualização cria deve pertencer à dona';
    END LOOP;
END
$$)"_s.arg(esquemasSQL(), podeAgirComo(u"n.nspowner"_s)));

    // What the steps of an earlier upgrade created and left to another account goes to the owner now:
    // the running account must be able to take it.
    const TOids passos = existentes(pg, dosPassos());
    const QList<QStringList> alheios = pg.linhas(uR"(
WITH o AS (
    SELECT format('%I.%I', n.nspname, c.relname) AS nome, c.relowner AS dono, n.nspowner
    FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE c.oid = ANY('%1'::oid[]) AND c.relkind <> 'S'
    UNION ALL
    SELECT format('%I.%I', n.nspname, p.proname), p.proowner, n.nspowner
    FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE p.oid = ANY('%2'::oid[]))
SELECT string_agg(o.nome, ', ' ORDER BY o.nome), pg_get_userbyid(o.dono), pg_get_userbyid(o.nspowner),
       (SELECT rolsuper FROM pg_roles WHERE oid = o.dono), current_user, current_database()
FROM o WHERE o.dono <> o.nspowner AND NOT %3
GROUP BY o.dono, o.nspowner ORDER BY 2 LIMIT 1)"_s.arg(matriz(passos.relacoes), matriz(passos.rotinas),
                                                       podeAgirComo(u"o.dono"_s)));
    if (!alheios.isEmpty()) {
        const QStringList &a = alheios.first();
        const bool varios = a.value(0).contains(u',');
        throw Exception(
            u"%1 %2, que uma atualização anterior criou, %3 à conta %4, e a conta %5 não pode %6 à dona dos "
            "esquemas (%7). Atualize o banco com um superusuário do servidor%8: num arquivo de configurações "
            "só do administrador, ponha essa conta em UsuarioBanco e rode "
            "VARZELONTE_CONFIG=/caminho/desse/arquivo.ini varzelonte-pg postgresql://servidor/%9 --atualiza"_s
                .arg(varios ? u"os objetos"_s : u"o objeto"_s, a.value(0),
                     varios ? u"pertencem"_s : u"pertence"_s, a.value(1), a.value(4),
                     varios ? u"entregá-los"_s : u"entregá-lo"_s, a.value(2),
                     a.value(3) == u"t"_s ? u" (como %1)"_s.arg(a.value(1)) : QString(), a.value(5)));
    }

    // What the schemas hold now; a column's number is never given again, so a new column is one past
    // the last its table had.
    pg.executa(uR"(
CREATE TEMPORARY TABLE vz_objetos_antes ON COMMIT DROP AS
SELECT 'r'::"char" AS tipo, c.oid,
       (SELECT max(a.attnum) FROM pg_attribute a WHERE a.attrelid = c.oid) AS ultima
FROM pg_class c WHERE c.relnamespace IN (SELECT oid FROM pg_namespace WHERE nspname IN (%1))
UNION ALL
SELECT 'f', p.oid, NULL FROM pg_proc p
WHERE p.pronamespace IN (SELECT oid FROM pg_namespace WHERE nspname IN (%1)))"_s.arg(esquemasSQL()));
}

void acertaObjetosNovosPG(IBanco &pg) {
    TOids novos;
    novos.relacoes = primeiraColuna(pg, uR"(
SELECT c.oid FROM pg_class c
WHERE c.relnamespace IN (SELECT oid FROM pg_namespace WHERE nspname IN (%1))
  AND c.oid NOT IN (SELECT oid FROM pg_temp.vz_objetos_antes WHERE tipo = 'r'))"_s.arg(esquemasSQL()));
    novos.rotinas = primeiraColuna(pg, uR"(
SELECT p.oid FROM pg_proc p
WHERE p.pronamespace IN (SELECT oid FROM pg_namespace WHERE nspname IN (%1))
  AND p.oid NOT IN (SELECT oid FROM pg_temp.vz_objetos_antes WHERE tipo = 'f'))"_s.arg(esquemasSQL()));
    for (const QStringList &l : pg.linhas(uR"(
SELECT a.attrelid, a.attnum FROM pg_attribute a
JOIN pg_temp.vz_objetos_antes o ON o.tipo = 'r' AND o.oid = a.attrelid
WHERE a.attnum > o.ultima AND NOT a.attisdropped)"_s)) {
        novos.colunasTabela << l.value(0);
        novos.colunasNumero << l.value(1);
    }
    // Objects of earlier upgrades' steps left to another account (checked by notaObjetosPG) too.
    TOids donos = existentes(pg, dosPassos());
    donos.relacoes += novos.relacoes;
    donos.rotinas += novos.rotinas;
    daAosDonos(pg, donos);
    igualaDireitos(pg, novos);
    igualaColunas(pg, novos);
}

void igualaDireitosDosPassosPG(IBanco &pg) {
    const TOids passos = existentes(pg, dosPassos());
    daAosDonos(pg, passos);
    igualaDireitos(pg, passos);
    igualaColunas(pg, passos);
}

} // namespace Esquema

/*
 * Gives the SQL that differs between PostgreSQL and the embedded SQLite server, so that callers
 * can write one statement for both. The catalogue checks and travaEscritas run on the connection
 * they are given; the other functions just return text or word lists. Columns, tables and
 * expressions are pasted in as written and must come from the program, while values travel as
 * named parameters, passed here without the colon.
 */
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
    // The list's own spelling is returned, not the caller's: "DBFOLHA" gives "dbFolha". An unknown
    // name raises before it can be pasted into a statement.
    for (const QString &b : {u"dbVarzelonte"_s, u"dbCorporativo"_s, u"dbFolha"_s})
        if (b.compare(banco, Qt::CaseInsensitive) == 0)
            return b;
    throw EDatabaseError(u"Banco desconhecido: %1"_s.arg(banco));
}
} // namespace

bool DialetoSQL::temTabela(TConexaoBD &c, const QString &banco, const QString &tabela) {
    const QString b = bancoConhecido(banco);
    // PostgreSQL folds unquoted names to lower case, so dbFolha is catalogued as dbfolha; hence
    // lower() on the bound values.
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

QString DialetoSQL::dataTexto(const QString &coluna) {
    // The cast lets substr work on real date columns as well. The text must start with yyyy-MM-dd:
    // '2024-05-01' becomes '01/05/2024'.
    const QString t = u"CAST(%1 AS TEXT)"_s.arg(coluna);
    return u"substr(%1, 9, 2) || '/' || substr(%1, 6, 2) || '/' || substr(%1, 1, 4)"_s.arg(t);
}

QString DialetoSQL::diaISO(const QString &coluna) {
    return u"substr(CAST(%1 AS TEXT), 1, 10)"_s.arg(coluna);
}

QString DialetoSQL::juntaTextos(bool postgresql, const QString &texto, const QString &separador) {
    // The separator is an SQL expression, such as a quoted literal or the result of caractere, not
    // bare text.
    return (postgresql ? u"string_agg(%1, %2)"_s : u"group_concat(%1, %2)"_s).arg(texto, separador);
}

QString DialetoSQL::caractere(bool postgresql, int codigo) {
    return (postgresql ? u"chr(%1)"_s : u"char(%1)"_s).arg(codigo);
}

QString DialetoSQL::inteirosJson(bool postgresql, const QString &parametro) {
    // The list travels as one JSON parameter, so the statement's text is the same for any length:
    // "[3,7]" gives the rows 3 and 7. PostgreSQL returns the elements as text, hence the cast.
    return (postgresql ? u"SELECT CAST(value AS INTEGER) FROM json_array_elements_text(CAST(:%1 AS json))"_s
                       : u"SELECT value FROM json_each(:%1)"_s)
        .arg(parametro);
}

QString DialetoSQL::entreInteirosJson(bool postgresql, const QString &coluna, const QString &parametro) {
    // PostgreSQL compares the column with a single array value. On both servers "[]" matches no
    // row.
    return (postgresql
                ? u"%1 = ANY (CAST(ARRAY(SELECT json_array_elements_text(CAST(:%2 AS json))) AS integer[]))"_s
                : u"%1 IN (SELECT value FROM json_each(:%2))"_s)
        .arg(coluna, parametro);
}

QString DialetoSQL::ordemNome(bool postgresql, const QString &coluna, const QString &normalizada) {
    // The plain column comes second to give names with equal keys a fixed order.
    const QString chave = normalizada.isEmpty() ? u"norm(%1)"_s.arg(coluna) : normalizada;
    // PostgreSQL would sort by the database's locale; the embedded server compares bytes.
    const QString c = postgresql ? u" COLLATE \"C\""_s : QString();
    return chave + c + u", "_s + coluna + c;
}

QString DialetoSQL::ordemNatural(bool postgresql, const QString &coluna) {
    QString numero;
    if (postgresql) {
        // numeric takes a run of digits too long for an integer type.
        numero = u"CAST(substring(%1 from '[0-9]+') AS numeric)"_s.arg(coluna);
    } else {
        // Without regular expressions: ltrim drops the leading characters that are not digits (the
        // set is the text without its digits), and CAST reads the digits that follow.
        QString semDigitos = coluna;
        // For 'Sala 12B' the set becomes 'Sala B'; ltrim leaves '12B' and CAST reads 12.
        for (char d = '0'; d <= '9'; ++d)
            semDigitos = u"replace(%1, '%2', '')"_s.arg(semDigitos).arg(QLatin1Char(d));
        // Without the GLOB test a text with no digits would count as 0; it gives NULL, as
        // substring does on PostgreSQL.
        numero = u"(CASE WHEN %1 GLOB '*[0-9]*' THEN CAST(ltrim(%1, %2) AS INTEGER) END)"_s.arg(coluna,
                                                                                                semDigitos);
    }
    // The IS NULL key puts texts without a number last on both servers, whose default places for
    // NULL differ. 'Sala 2' then comes before 'Sala 10'.
    return u"%1 IS NULL, %1, %2"_s.arg(numero, coluna);
}

QString DialetoSQL::paraAlterar(bool postgresql) {
    return postgresql ? u" FOR UPDATE"_s : QString();
}

QString DialetoSQL::paraConferir(bool postgresql) {
    // Others may share the lock, but changes to the row wait until this transaction ends.
    return postgresql ? u" FOR SHARE"_s : QString();
}

void DialetoSQL::travaEscritas(TConexaoBD &c, const QString &tabela) {
    // On PostgreSQL this needs an open transaction, whose end releases the lock. Other writers
    // wait meanwhile; plain reads go on.
    if (!c.postgresql())
        return;
    // The name is the program's own (a table of the catalogue), never a value from outside.
    c.Executar(u"LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE"_s.arg(tabela));
}

QString DialetoSQL::contemPorTrigramas(bool postgresql, const QString &chave, const QString &coluna,
                                       const QString &tabela, const QString &indice, const QString &padrao,
                                       const QString &texto) {
    // The parameter named by indice carries a LIKE pattern on PostgreSQL but a MATCH expression on
    // the embedded server, where padrao names the pattern. In both, the second condition confirms
    // what the first one finds.
    if (postgresql)
        return u"%1 LIKE :%2 ESCAPE '\\' AND strpos(%1, :%3) > 0"_s.arg(coluna, indice, texto);
    return u"%1 IN (SELECT rowid FROM %2 WHERE %2 MATCH :%3) AND %4 LIKE :%5 ESCAPE '\\'"_s.arg(
        chave, tabela, indice, coluna, padrao);
}

QStringList DialetoSQL::palavrasComTrigramas(const QString &texto) {
    // Counts code points, since a character outside the basic plane takes two QChars.
    const auto tamanho = [](const QString &t) { return t.toUcs4().size(); };
    QStringList palavras;
    for (const QString &palavra : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (tamanho(palavra) >= 3)
            palavras << palavra;
    // In "a b c" no word reaches three characters, so the whole text serves as one phrase.
    if (palavras.isEmpty() && tamanho(texto) >= 3)
        palavras << texto;
    return palavras;
}

QString DialetoSQL::frasesTrigramas(const QStringList &palavras) {
    QStringList frases;
    for (QString p : palavras)
        frases << QLatin1Char('"') + p.replace(QLatin1Char('"'), u"\"\""_s) + QLatin1Char('"');
    return frases.join(QLatin1Char(' '));
}

/*
 * Words violations of unique and foreign keys as Portuguese sentences for the user. leDetalhe
 * takes PostgreSQL's detail text apart into columns, values and the table cited, and the sentence
 * functions accept such pieces as plain strings. They draw on two constant tables: one gives the
 * article, plural and gender of a table's rows, the other the messages of known unique keys. Names
 * found in neither still get a general sentence, so a new table or key works before it is listed.
 */
#include "Restricoes.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace Restricoes {

namespace {

// How a row of each table is named to the user: with its article (for the sentence) and its plural.
struct TNomeTabela {
    // In lower case and without schema, because nomeTabela compares it exactly with a name reduced
    // that way.
    const char *tabela;
    const char *singular; // "a quadra"
    const char *plural;   // "quadras"
    // Must agree with the article in `singular`: it chooses "a" or "o" and "excluída" or
    // "excluído" later in the sentence.
    bool feminino;
};

// Searched from the top, the first match being used. The texts are read as UTF-8.
const TNomeTabela Tabelas[] = {
    {"estado", "o estado", "estados", false},
    {"cidade", "a cidade", "cidades", true},
    {"bairro", "o bairro", "bairros", false},
    {"logradouro", "o logradouro", "logradouros", false},
    {"quadra", "a quadra", "quadras", true},
    {"lote", "o lote", "lotes", false},
    {"contrato", "o contrato", "contratos", false},
    {"tipocontrato", "o tipo de contrato", "contratos", false},
    {"tipocobranca", "o tipo de cobrança", "tipos de cobrança", false},
    {"tbgmensagem", "a mensagem", "mensagens", true},
    {"fatura", "a fatura", "faturas", true},
    {"tipofatura", "o tipo de fatura", "tipos de fatura", false},
    {"finpagamento", "o pagamento", "pagamentos", false},
    {"finpagamentodoc", "o documento de pagamento", "documentos de pagamento", false},
    {"fintipopagamento", "a forma de pagamento", "formas de pagamento", true},
    {"finfaturapagamento", "a baixa da fatura", "baixas de faturas", true},
    {"estornofatura", "o estorno", "estornos", false},
    {"atualizacaoanual", "o reajuste anual", "reajustes anuais", false},
    {"atualizacaoanual_contrato", "o reajuste do contrato", "reajustes de contratos", false},
    {"arquivocontrato", "o anexo", "anexos", false},
    {"usuario", "o usuário", "usuários", false},
    {"segusuario", "o usuário", "usuários", false},
    {"tbgpessoa", "a pessoa", "pessoas", true},
    {"tbgempresa", "a empresa", "empresas", true},
    {"tbgfilial", "a filial", "filiais", true},
    {"segzavur", "o grupo de permissões", "grupos de permissões", false},
    {"segoperacao", "a operação", "operações", true},
    {"segsistema", "o sistema", "sistemas", false},
    {"segversaosistema", "a versão", "versões", true},
    {"tbgcidade", "a cidade", "cidades", true},
    {"tbgbairro", "o bairro", "bairros", false},
    {"tbglogradouro", "o logradouro", "logradouros", false},
    {"tbgloja", "a loja", "lojas", true},
    {"tbgvenda", "a venda", "vendas", true},
    {"finduplicata", "a duplicata", "duplicatas", true},
    {"finformapagamento", "a forma de pagamento", "formas de pagamento", true},
    {"folfuncionario", "o funcionário", "funcionários", false},
};

// Only the part after the last dot counts, so "public.Quadra" finds "quadra". An unknown table
// gives null texts, which callers must test, and the masculine gender.
TNomeTabela nomeTabela(const QString &tabela) {
    const QString t = tabela.section(QLatin1Char('.'), -1).toLower();
    for (const TNomeTabela &n : Tabelas)
        if (t == QLatin1String(n.tabela))
            return n;
    return {nullptr, nullptr, nullptr, false};
}

// The fallback "o registro de ..." is masculine, in agreement with the gender nomeTabela gives an
// unknown table.
QString singular(const QString &tabela) {
    const TNomeTabela n = nomeTabela(tabela);
    return n.singular ? QString::fromUtf8(n.singular)
                      : u"o registro de %1"_s.arg(tabela.section(QLatin1Char('.'), -1));
}

// An unlisted table shows its own name, in the case it was given.
QString plural(const QString &tabela) {
    const TNomeTabela n = nomeTabela(tabela);
    return n.plural ? QString::fromUtf8(n.plural) : tabela.section(QLatin1Char('.'), -1);
}

QString maiuscula(QString s) {
    // An empty text has no first character to change.
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

// Each unique key: its index or constraint name (PostgreSQL folds it to lower case), the table, its
// columns in the key's order (as the embedded server lists them), and the message: %1… are the values
// in that order; `semValor` when the server gave none.
struct TChaveUnica {
    // Compared without case, so it may be spelled here as it was declared.
    const char *nome;
    const char *tabela;
    // Separated by exactly a comma and one blank, as lista() splits them. Their number is also the
    // number of values the message expects.
    const char *colunas;
    // A message may leave a value out but must keep the numbering: the lot's key has idQuadra as
    // %1 and cdLote as %2, and shows only %2.
    const char *comValor;
    const char *semValor;
};

// A table may have several keys, as "fatura" does, so an entry's column list must differ from the
// others of its table for the search by columns to find the right one.
const TChaveUnica Chaves[] = {
    {"uxEstadoSigla", "estado", "sgEstado", "Já existe um estado com a sigla '%1'.",
     "Já existe um estado com esta sigla."},
    {"uxQuadraCodigo", "quadra", "cdQuadra", "Já existe uma quadra com o código '%1'.",
     "Já existe uma quadra com este código."},
    {"uxLoteCodigo", "lote", "idQuadra, cdLote", "Já existe um lote com o código '%2' nesta quadra.",
     "Já existe um lote com este código nesta quadra."},
    {"uxContratoLoteVivo", "contrato", "idLote",
     "O lote (nº interno %1) já foi vendido em outro contrato: escolha outro lote.",
     "O lote já foi vendido em outro contrato: escolha outro lote."},
    {"uxFaturaParcela", "fatura", "idContrato, idTipoFatura, cdParcela",
     "O contrato %1 já tem a parcela %3 deste tipo.", "O contrato já tem esta parcela."},
    {"uxFaturaIPTUAno", "fatura", "idContrato, cdReferencia", "O contrato %1 já tem o IPTU da referência %2.",
     "O contrato já tem o IPTU desta referência."},
    {"uxFaturaPagamentoFatura", "finFaturaPagamento", "idFatura",
     "A fatura %1 já está baixada em outro pagamento.", "A fatura já está baixada em outro pagamento."},
    {"uxEstornoPagamento", "estornoFatura", "idFatura, idPagamentoEstornado",
     "O estorno do pagamento %2 da fatura %1 já foi registrado.", "Este estorno já foi registrado."},
    {"uxAtualizacaoAnualContratoAno", "AtualizacaoAnual_Contrato", "idContrato, anoAniversario",
     "O contrato %1 já foi reajustado no aniversário de %2.",
     "O contrato já foi reajustado neste aniversário."},
    {"atualizacaoanual_contrato_idregistro_idcontrato_key", "AtualizacaoAnual_Contrato",
     "idRegistro, idContrato", "O contrato %2 já faz parte do reajuste %1.",
     "O contrato já faz parte deste reajuste."},
    {"uxUsuarioLogin", "usuario", "cdLoginChave",
     "Já existe um usuário com o login '%1'. Não é possível gravar.",
     "Já existe um usuário com este login. Não é possível gravar."},
    {"uxSegUsuarioLogin", "segUsuario", "nmLogin", "Já existe um usuário com o login '%1'.",
     "Já existe um usuário com este login."},
    {"segoperacao_cdoperacao_key", "segOperacao", "cdOperacao", "Já existe a operação de código %1.",
     "Já existe uma operação com este código."},
};

// Lower case, to compare with names that procura() has already lowered.
QStringList lista(const char *colunas) {
    QStringList r = QString::fromLatin1(colunas).split(u", "_s);
    for (QString &c : r)
        c = c.toLower();
    return r;
}

// Tries the key's name first, then the columns. "lote.idQuadra, lote.cdLote" gives the table
// "lote" and the columns idquadra and cdlote, which match uxLoteCodigo; the same columns in
// another order would not. The pointer returned is into the constant table, or null when nothing
// matches.
const TChaveUnica *procura(const QString &nome, const QString &tabela) {
    const QString n = nome.trimmed().toLower();
    for (const TChaveUnica &k : Chaves)
        if (n == QString::fromLatin1(k.nome).toLower())
            return &k;
    // The embedded server: "tabela.coluna, tabela.coluna".
    if (n.contains(QLatin1Char('.'))) {
        QStringList colunas;
        QString t;
        for (const QString &parte : n.split(u", "_s)) {
            t = parte.section(QLatin1Char('.'), 0, 0);
            colunas << parte.section(QLatin1Char('.'), 1);
        }
        for (const TChaveUnica &k : Chaves)
            if (t == QString::fromLatin1(k.tabela).toLower() && colunas == lista(k.colunas))
                return &k;
    }
    Q_UNUSED(tabela);
    return nullptr;
}

} // namespace

// Gives the order in which unica() expects the values, in lower case; empty for a key that is not
// listed.
QStringList colunasDaChave(const QString &nome) {
    const TChaveUnica *k = procura(nome, QString());
    return k ? lista(k->colunas) : QStringList();
}

// For uxLoteCodigo with the values "12" and "A 3" the result is "Já existe um lote com o código 'A
// 3' nesta quadra." `tabela` is named only when the key is not listed.
QString unica(const QString &nome, const QString &tabela, const QStringList &valores) {
    const TChaveUnica *k = procura(nome, tabela);
    if (!k)
        return valores.isEmpty() ? u"Já existe %1 com estes dados: nada foi gravado."_s.arg(singular(tabela))
                                 : u"Já existe %1 com estes dados (%2): nada foi gravado."_s.arg(
                                       singular(tabela), valores.join(u", "_s));
    const int n = int(lista(k->colunas).size());
    // A value containing a comma and a blank is split by leDetalhe into two, so a key of two
    // columns may arrive with three values. Placing them by position would then show wrong data,
    // and the message without values is used.
    if (valores.size() != n)
        return QString::fromUtf8(k->semValor);
    QString m = QString::fromUtf8(k->comValor);
    // Replaces one marker at a time, which holds for up to nine columns: with ten, "%1" would also
    // match the start of "%10".
    for (int i = 0; i < n; ++i)
        m.replace(u"%"_s + QString::number(i + 1), valores.at(i).trimmed());
    return m;
}

// For "contrato", "lote" and "7" the result is "O lote (nº 7) não existe mais: outro usuário o
// excluiu. Nada foi gravado." Without the referred table the sentence can only name the row being
// written.
QString referenciaAusente(const QString &tabela, const QString &tabelaReferida, const QString &valor) {
    if (tabelaReferida.isEmpty())
        return u"Um cadastro a que %1 se refere não existe mais: outro usuário o excluiu. Nada foi "
               "gravado."_s.arg(tabela.isEmpty() ? u"este registro"_s : singular(tabela));
    const TNomeTabela n = nomeTabela(tabelaReferida);
    // The three texts go in with one arg() call, so a "%" inside one of them is not taken for a
    // marker. An empty `valor` leaves two blanks in a row, which the final replace joins.
    return u"%1 %2 não existe mais: outro usuário %3 excluiu. Nada foi gravado."_s
        .arg(maiuscula(singular(tabelaReferida)), valor.isEmpty() ? QString() : u"(nº %1)"_s.arg(valor),
             n.feminino ? u"a"_s : u"o"_s)
        .replace(u"  "_s, u" "_s);
}

// For "quadra", "5" and "lote" the result is "A quadra (nº 5) está em uso (lotes) e não pode ser
// excluída." The number and the child table are left out when empty.
QString referenciaEmUso(const QString &tabela, const QString &valor, const QString &tabelaFilha) {
    const TNomeTabela n = nomeTabela(tabela);
    QString m = maiuscula(singular(tabela));
    if (!valor.isEmpty())
        m += u" (nº %1)"_s.arg(valor);
    m += u" está em uso"_s;
    if (!tabelaFilha.isEmpty())
        m += u" (%1)"_s.arg(plural(tabelaFilha));
    // arg() applies to this last piece alone, so a "%1" inside `valor` stays as it is.
    return m + u" e não pode ser %1."_s.arg(n.feminino ? u"excluída"_s : u"excluído"_s);
}

// Recognises PostgreSQL's English wording; a detail in another language or form returns a TDetalhe
// with nothing filled in. "Key (idquadra, lower(cdlote))=(12, a 3) already exists." gives the
// columns idquadra and cdlote and the values "12" and "a 3".
TDetalhe leDetalhe(const QString &detalhe) {
    static const QRegularExpression chave(
        u"^Key \\((.*)\\)=\\((.*)\\) (?:already exists|is not present in table "
        "\"([^\"]+)\"|is still referenced from table \"([^\"]+)\")"_s);
    TDetalhe d;
    const QRegularExpressionMatch m = chave.match(detalhe);
    if (!m.hasMatch())
        return d;
    // An expression in the key ("lower(TRIM(BOTH FROM cdquadra))") names the column inside it.
    static const QRegularExpression coluna(u"([A-Za-z_][A-Za-z0-9_]*)\\)*$"_s);
    // The pattern takes the last identifier before the closing parentheses; a piece that does not
    // end that way is kept whole.
    for (const QString &c : m.captured(1).split(u", "_s)) {
        const QRegularExpressionMatch mc = coluna.match(c);
        d.colunas << (mc.hasMatch() ? mc.captured(1) : c);
    }
    d.valores = m.captured(2).split(u", "_s);
    // Group 3 is the table where the row is absent, group 4 the one that still refers to it. At
    // most one is filled, and neither for a duplicate key, which leaves the name empty.
    d.tabelaCitada = m.captured(3).isEmpty() ? m.captured(4) : m.captured(3);
    return d;
}

} // namespace Restricoes

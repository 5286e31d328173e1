/*
 * Runs procedures that the server object declares as C++ bodies, giving callers named parameters
 * to fill and read. The definition is looked up at first use and cached with one parameter slot
 * per declared parameter, in the same order. ExecProc checks and copies the values into an array,
 * the body reads and changes that array through a TContextoProc, and the results return to the
 * slots once the work is confirmed. Changing the connection or the procedure drops the slots, so
 * values must be set after that.
 */
#include "Procedimento.h"

#include "Conexao.h"
#include "Consulta.h"
#include "Erros.h"
#include "ServidorBD.h"

#include <QVarLengthArray>

using namespace Qt::StringLiterals;

// The result is the key used to look the procedure up: " dbo.SPIcontrato;1" becomes "spicontrato".
// The trim comes first so that the "dbo." prefix is found at the start.
QString TProcedimento::normalizaNome(const QString &nome) {
    QString n = nome.trimmed();
    const int pv = n.indexOf(QLatin1Char(';'));
    if (pv >= 0)
        n = n.left(pv);
    if (n.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
        n = n.mid(4);
    return n.toLower();
}

// Returns a view into the caller's text, which must outlive it.
static QStringView semArroba(QStringView n) {
    return n.startsWith(QLatin1Char('@')) ? n.mid(1) : n;
}

// The notice belongs to the connection, so it is cleared here, before the body runs; otherwise
// Aviso() could return the text of an earlier call. Connection and definition are held by
// reference and the values as a span, so all three must outlive the context.
TContextoProc::TContextoProc(TConexaoBD &conexao, const TDefProcedimento &def, std::span<QVariant> valores)
    : m_conexao(conexao), m_def(def), m_valores(valores) {
    m_conexao.setAvisoProcedimento(QString());
}

// The position found serves both the definition and m_valores, which therefore must keep the same
// order. An exact spelling wins over one that differs only in "@", and that one over a difference
// in case. -1 means unknown.
int TContextoProc::indice(const QString &nome) const {
    // Names are almost always written as declared: try that before "@" and case.
    for (int i = 0; i < m_def.parametros.size(); ++i)
        if (m_def.parametros.at(i).nome == nome)
            return i;
    const QStringView n = semArroba(nome);
    for (int i = 0; i < m_def.parametros.size(); ++i)
        if (semArroba(m_def.parametros.at(i).nome) == n)
            return i;
    for (int i = 0; i < m_def.parametros.size(); ++i)
        if (semArroba(m_def.parametros.at(i).nome).compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TContextoProc::valor(const QString &nome) const {
    const int i = indice(nome);
    if (i < 0)
        throw EOleException(u"Procedure or function %1 has no parameter named %2."_s.arg(m_def.nome, nome));
    return m_valores[i];
}

// Writes into ExecProc's array, without checking type, length or direction. A value defined for an
// Entrada parameter is seen by later reads in the body but never reaches the caller.
void TContextoProc::define(const QString &nome, QVariant v) {
    const int i = indice(nome);
    if (i < 0)
        throw EOleException(u"Procedure or function %1 has no parameter named %2."_s.arg(m_def.nome, nome));
    m_valores[i] = std::move(v);
}

int TContextoProc::exec(const QString &sql, const TValoresSQL &parametros) {
    return m_conexao.Executar(sql, parametros);
}

QVariant TContextoProc::volte(const QString &sql, const QVariantHash &parametros) {
    TConsulta q(&m_conexao, sql);
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.Open();
    // Checked first because cell (0, 0) exists only with a row and a column.
    if (q.IsEmpty() || q.Campos().isEmpty())
        return QVariant();
    return q.valor(0, 0);
}

qint64 TContextoProc::ultimoId() {
    return m_conexao.ultimoId();
}

void TContextoProc::avisa(const QString &texto) {
    m_conexao.setAvisoProcedimento(texto);
}

void TContextoProc::erro(const QString &mensagem) const {
    // A procedure's refusal is written for the user: shown as it stands, never as a support error.
    EOleException e(mensagem);
    // ExecProc rethrows an EOleException as it is, so this mark reaches the caller.
    e.setRecusa(true);
    throw e;
}

// ---- TProcedimento

QString TProcedimento::Aviso() const {
    // Read it right after ExecProc: the next procedure run on the same connection replaces it.
    return m_conexao ? m_conexao->AvisoProcedimento() : QString();
}

TProcedimento::TProcedimento(TConexaoBD *conexao, const QString &nome) : m_conexao(conexao) {
    if (!nome.isEmpty())
        setProcedureName(nome);
}

void TProcedimento::setConnection(TConexaoBD *c) {
    m_conexao = c;
    m_def = nullptr;
    m_params.clear();
}

void TProcedimento::setProcedureName(const QString &nome) {
    // Naming the same procedure again, even spelled differently, keeps the values already filled
    // in.
    if (normalizaNome(nome) == normalizaNome(m_nome) && m_def)
        return;
    m_nome = nome;
    m_def = nullptr;
    m_params.clear();
}

// Looked up on first need, so building a TProcedimento does not require a connection yet. The raw
// pointer is kept until the connection or procedure changes, and the definition must stay in place
// that long.
const TDefProcedimento &TProcedimento::definicao() {
    if (m_def)
        return *m_def;
    if (!m_conexao || !m_conexao->servidorBD())
        throw EOleException(TextosBD::ConexaoPerdida);
    const TDefProcedimento *d = m_conexao->servidorBD()->procedimento(normalizaNome(m_nome));
    if (!d)
        throw EOleException(u"Could not find stored procedure '%1'."_s.arg(m_nome));
    m_def = d;
    m_params.clear();
    for (const TDefParametro &p : d->parametros) {
        TParametro tp;
        tp.def = p;
        m_params.push_back(tp);
    }
    return *m_def;
}

QVector<TParametro> &TProcedimento::Parameters() {
    definicao();
    return m_params;
}

// Searches in the same three steps as TContextoProc::indice. The reference returned dies when the
// slots are rebuilt, after a change of connection or procedure.
TParametro &TProcedimento::ParamByName(const QString &nome) {
    definicao();
    for (TParametro &p : m_params)
        if (p.def.nome == nome)
            return p;
    const QStringView n = semArroba(nome);
    for (TParametro &p : m_params)
        if (semArroba(p.def.nome) == n)
            return p;
    for (TParametro &p : m_params)
        if (semArroba(p.def.nome).compare(n, Qt::CaseInsensitive) == 0)
            return p;
    throw EOleException(u"Procedure or function %1 has no parameter named @%2."_s.arg(m_def->nome, n));
}

void TProcedimento::limpaValores() {
    definicao();
    for (TParametro &p : m_params)
        p.Value = QVariant();
}

void TProcedimento::ExecProc() {
    const TDefProcedimento &d = definicao();
    if (!m_conexao)
        throw EOleException(TextosBD::ConexaoPerdida);
    m_conexao->verificaAberta();

    // Copied, never assigned (a QVariant copy costs a fraction of an assignment), on the stack: a call
    // is hot.
    QVarLengthArray<QVariant, 16> valores;
    valores.reserve(m_params.size());
    for (const TParametro &p : std::as_const(m_params)) {
        // An empty value still takes its place, so that positions match the declared parameters.
        // Whatever the caller left in Value is not passed to the body.
        if (p.def.direcao == TDirecao::Saida || p.def.direcao == TDirecao::Retorno) {
            valores.emplace_back();
            continue;
        }
        const QVariant &v = p.Value;
        // A QString is measured in place, without the copy toString() would make. With tamanho 10,
        // a text of 11 characters is refused before the body starts; Null passes.
        if (p.def.tipo == TTipoParam::Texto && p.def.tamanho > 0 && !v.isNull() && v.isValid() &&
            (v.typeId() == QMetaType::QString ? static_cast<const QString *>(v.constData())->size()
                                              : v.toString().size()) > p.def.tamanho)
            throw EOleException(u"String or binary data would be truncated. "
                                "Parameter '%1' accepts at most %2 characters."_s.arg(p.def.nome)
                                    .arg(p.def.tamanho));
        DadosSQL::confereTexto(p.def.nome, v);
        if (p.def.tipo == TTipoParam::Moeda)
            DadosSQL::confereDinheiro(p.def.nome, v);
        valores.append(v);
    }

    try {
        TEscritaAtomica escrita(*m_conexao);
        TContextoProc ctx(*m_conexao, d, std::span<QVariant>(valores.data(), size_t(valores.size())));
        d.corpo(ctx);
        // Reached only when the body returns normally; an exception leaves the block without
        // confirming the writes.
        escrita.confirma();
    } catch (const Exception &e) {
        // Rethrown whole to keep its connection and flags. Other classes derived from Exception
        // pass on only their message, and those outside it, such as std::bad_alloc, are not caught
        // here.
        if (e.ClassName() == QLatin1String("EOleException"))
            throw;
        throw EOleException(e.Message());
    }
    // Done after the confirmation, so a failed call leaves the caller's values as they were.
    for (int i = 0; i < m_params.size(); ++i)
        if (m_params.at(i).def.direcao != TDirecao::Entrada)
            m_params[i].Value = std::move(valores[i]);
}

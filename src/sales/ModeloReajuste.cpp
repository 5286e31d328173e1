/*
 * Table model over a list of contracts already fetched, with a column of paid and total counts
 * that is filled on demand. carrega takes the rows and forgets earlier counts; conta counts a
 * range of rows at once, while texto leaves an uncounted cell blank and queues its contract for
 * contaPedidas. Both routes use contaChaves, which runs one query for the batch and caches the
 * results by contract key, and then announce the column as changed so that views read it again. A
 * failed count suspends counting until the next carrega.
 */
#include "ModeloReajuste.h"

#include "Aplicacao.h"
#include "Conexao.h"
#include "Formatacao.h"
#include "Geral.h"
#include "Reajustes.h"

#include <QMetaObject>

#include <algorithm>

using namespace Qt::StringLiterals;

TModeloReajuste::TModeloReajuste(TConexaoBD *conexao, QObject *parent)
    : QAbstractTableModel(parent), m_qryContagem(conexao) {}

void TModeloReajuste::carrega(const TConsulta &lista, const QDate &dtFinal) {
    beginResetModel();
    // Shared with the query until it closes: nothing is copied.
    m_linhas = lista.Linhas();
    // Each cell is read through these positions, so the list query must return all three fields.
    m_cNumero = lista.indiceCampo(u"idContrato"_s);
    m_cCliente = lista.indiceCampo(u"nmCliente"_s);
    m_cCadastro = lista.indiceCampo(u"dtCadastro"_s);
    m_dtFinal = dtFinal;
    m_contagens.clear();
    m_pedidas.clear();
    m_suspensa = false;
    endResetModel();
}

void TModeloReajuste::limpa() {
    beginResetModel();
    m_linhas.clear();
    m_contagens.clear();
    m_pedidas.clear();
    endResetModel();
}

QVector<int> TModeloReajuste::contratos() const {
    QVector<int> r;
    r.reserve(m_linhas.size());
    for (const QVector<QVariant> &l : m_linhas)
        r << l.at(m_cNumero).toInt();
    return r;
}

int TModeloReajuste::contrato(int linha) const {
    return m_linhas.at(linha).at(m_cNumero).toInt();
}

// Counts are kept by contract and not by row, so the rows that move up keep theirs.
void TModeloReajuste::remove(int linha) {
    beginRemoveRows(QModelIndex(), linha, linha);
    m_linhas.remove(linha);
    endRemoveRows();
}

bool TModeloReajuste::contado(int linha) const {
    return m_contagens.contains(contrato(linha));
}

bool TModeloReajuste::podeContar() const {
    // Closed only while a reconnection is under way (its window's loop draws the list): the rows wait
    // to be drawn again once it is back, and the dialect is then known.
    return !m_suspensa && m_qryContagem.Connection()->Connected();
}

// Limits the range to the rows that exist: with 30 rows, -2 to 40 becomes 0 to 29. In an empty
// model the last row becomes -1 and nothing is done.
void TModeloReajuste::conta(int primeira, int ultima) {
    primeira = std::max(primeira, 0);
    ultima = std::min(ultima, rowCount() - 1);
    if (!podeContar() || primeira > ultima)
        return;
    QList<int> chaves;
    for (int l = primeira; l <= ultima; ++l)
        if (!contado(l))
            chaves << contrato(l);
    if (chaves.isEmpty())
        return;
    contaChaves(chaves);
    emit dataChanged(index(primeira, colPaga), index(ultima, colPaga), {Qt::DisplayRole});
}

// Callers check podeContar first and pass at least one key.
void TModeloReajuste::contaChaves(const QList<int> &chaves) {
    m_qryContagem.setSQL(Reajustes::sqlContagens(m_qryContagem.Connection()->postgresql()));
    m_qryContagem.setParam(u"contratos"_s, Reajustes::chavesJson(chaves));
    try {
        Geral->AbreConexao(m_qryContagem);
    } catch (...) {
        // Without the suspension, the next redraw would queue the same contracts and repeat the
        // error.
        m_suspensa = true;
        m_pedidas.clear();
        throw;
    }
    // Each requested key first gets a default entry, replaced below if the query returns its row.
    // A contract without a row would otherwise stay uncounted and be queued again at every redraw.
    for (int c : chaves)
        m_contagens.insert(c, TContagem());
    const int cContrato = m_qryContagem.indiceCampo(u"idContrato"_s),
              cPagas = m_qryContagem.indiceCampo(u"qtPaga"_s),
              cTotal = m_qryContagem.indiceCampo(u"qtTotal"_s);
    for (const QVector<QVariant> &l : m_qryContagem.Linhas())
        m_contagens.insert(l.at(cContrato).toInt(), {l.at(cPagas).toLongLong(), l.at(cTotal).toLongLong()});
    m_qryContagem.Close();
}

void TModeloReajuste::contaPedidas() {
    // Reset before the early return and before a query that may throw, so that a later draw can
    // schedule another run.
    m_agendada = false;
    if (!podeContar() || m_pedidas.isEmpty())
        return;
    // Some were counted meanwhile with the rows in sight.
    QList<int> chaves;
    for (int c : std::as_const(m_pedidas))
        if (!m_contagens.contains(c))
            chaves << c;
    // Emptied before the query, so a contract requested while it runs stays pending for the next
    // run.
    m_pedidas.clear();
    if (chaves.isEmpty())
        return;
    contaChaves(chaves);
    // The keys are not traced back to rows, so the whole column is announced.
    if (rowCount() > 0)
        emit dataChanged(index(0, colPaga), index(rowCount() - 1, colPaga), {Qt::DisplayRole});
}

int TModeloReajuste::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_linhas.size());
}

int TModeloReajuste::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : NumColunas;
}

QString TModeloReajuste::texto(int linha, int coluna) const {
    const QVector<QVariant> &l = m_linhas.at(linha);
    switch (coluna) {
    case colNumero:
        return l.at(m_cNumero).toString().trimmed();
    case colCliente:
        return l.at(m_cCliente).toString().trimmed();
    case colAdesao:
        return DadosSQL::data(l.at(m_cCadastro)).toString(u"dd/MM/yyyy"_s);
    case colTempo:
        return Formatacao::tempoDecorrido(DadosSQL::data(l.at(m_cCadastro)), m_dtFinal);
    case colPaga: {
        const auto it = m_contagens.constFind(l.at(m_cNumero).toInt());
        if (it != m_contagens.cend())
            return u"%1/%2"_s.arg(it->pagas).arg(it->total);
        if (m_suspensa)
            return QString();
        m_pedidas.insert(l.at(m_cNumero).toInt());
        // Runs while a view is drawing, so the query is left to the event loop. One call serves
        // the cells drawn before it runs: 20 uncounted rows add 20 keys but post a single call.
        if (!m_agendada) {
            m_agendada = true;
            auto *modelo = const_cast<TModeloReajuste *>(this);
            // The model is also the context of the queued call, so Qt drops the call if the model
            // is destroyed first.
            QMetaObject::invokeMethod(
                modelo, [modelo] { Guard([modelo] { modelo->contaPedidas(); }); }, Qt::QueuedConnection);
        }
        return QString();
    }
    default:
        return QString();
    }
}

QVariant TModeloReajuste::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return texto(index.row(), index.column());
    if (role == Qt::UserRole && index.column() == colNumero)
        return contrato(index.row());
    return QVariant();
}

QVariant TModeloReajuste::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // Indexed by column number, so the titles must follow the order of the column constants.
    static const QString titulos[] = {u"Nº"_s, u"Cliente"_s, u"Adesão"_s, u"Tempo"_s, u"qt. Paga"_s};
    return section >= 0 && section < NumColunas ? QVariant(titulos[section]) : QVariant();
}

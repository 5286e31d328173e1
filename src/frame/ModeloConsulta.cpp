#include "ModeloConsulta.h"

#include "Consulta.h"
#include "Dinheiro.h"
#include "Formatacao.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

TModeloConsulta::TModeloConsulta(QObject *parent) : QAbstractTableModel(parent) {}

TModeloConsulta::TModeloConsulta(TConsulta *consulta, QObject *parent)
    : QAbstractTableModel(parent), m_consulta(consulta) {}

void TModeloConsulta::setConsulta(TConsulta *consulta) {
    beginResetModel();
    m_consulta = consulta;
    endResetModel();
}

void TModeloConsulta::atualiza() {
    beginResetModel();
    endResetModel();
}

int TModeloConsulta::AdicionaColuna(const QString &campo, const QString &titulo, int tamanho, int formato) {
    beginResetModel();
    m_colunas.push_back({campo, titulo, tamanho, false});
    if (formato >= FormatoCampo::Moeda && formato <= FormatoCampo::CEP)
        m_formatos.insert(campo.toLower(), formato);
    endResetModel();
    return int(m_colunas.size()) - 1;
}

void TModeloConsulta::LimpaColunas() {
    beginResetModel();
    m_colunas.clear();
    endResetModel();
}

void TModeloConsulta::setColunaOculta(int coluna, bool oculta) {
    if (coluna >= 0 && coluna < m_colunas.size())
        m_colunas[coluna].Oculta = oculta;
}

int TModeloConsulta::colunaDoCampo(const QString &campo) const {
    for (int i = 0; i < columnCount(); ++i)
        if (campoDaColuna(i).compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TModeloConsulta::campoDaColuna(int coluna) const {
    if (coluna < 0 || coluna >= columnCount())
        return QString();
    if (usaTodosOsCampos())
        return m_consulta->Campos().at(coluna);
    return m_colunas.at(coluna).Campo;
}

void TModeloConsulta::setFormatoCampo(const QString &campo, int formato) {
    m_formatos.insert(campo.toLower(), formato);
    const int c = colunaDoCampo(campo);
    if (c >= 0 && rowCount() > 0)
        emit dataChanged(index(0, c), index(rowCount() - 1, c));
}

int TModeloConsulta::formatoCampo(const QString &campo) const {
    return m_formatos.value(campo.toLower(), FormatoCampo::Nenhum);
}

void TModeloConsulta::aplicaNaVisao(QTableView &visao) const {
    const QHeaderView *cabecalho = visao.horizontalHeader();
    const int margem = 2 * visao.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, cabecalho) + 4;
    // A cell's text is drawn inside the item's focus margins and the grid line.
    const int margemCelula =
        2 * (visao.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &visao) + 1) + 4;
    const QFontMetrics fonte(visao.font());
    const int linhas = std::min(rowCount(), LinhasMedidas);
    for (int i = 0; i < m_colunas.size(); ++i) {
        // Never narrower than its title: a cut title ("Cancelad") leaves the clerk guessing.
        const int titulo = cabecalho->fontMetrics().horizontalAdvance(m_colunas.at(i).Titulo) + margem;
        // Nor than the texts it shows, up to a limit: a long free text is still cut.
        int conteudo = 0;
        for (int l = 0; l < linhas && conteudo < LarguraMaximaConteudo; ++l)
            conteudo = std::max(conteudo, fonte.horizontalAdvance(texto(l, i)) + margemCelula);
        conteudo = std::min(conteudo, LarguraMaximaConteudo);
        visao.setColumnWidth(i, std::max({m_colunas.at(i).Tamanho, titulo, conteudo}));
        visao.setColumnHidden(i, m_colunas.at(i).Oculta);
    }
}

int TModeloConsulta::indiceNaConsulta(int coluna) const {
    if (!m_consulta || !m_consulta->Active())
        return -1;
    return m_consulta->indiceCampo(campoDaColuna(coluna));
}

QVariant TModeloConsulta::valor(int linha, const QString &campo) const {
    if (!m_consulta || !m_consulta->Active() || linha < 0 || linha >= m_consulta->RecordCount())
        return QVariant();
    const int i = m_consulta->indiceCampo(campo);
    return i < 0 ? QVariant() : m_consulta->valor(linha, i);
}

QString TModeloConsulta::texto(int linha, int coluna) const {
    const int i = indiceNaConsulta(coluna);
    if (i < 0 || linha < 0 || linha >= rowCount())
        return QString();
    return formata(m_consulta->valor(linha, i), formatoCampo(campoDaColuna(coluna)));
}

namespace {

bool nulo(const QVariant &v) {
    return !v.isValid() || v.isNull();
}

bool ehNumero(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

QString formataNumero(const QVariant &v) {
    if (v.canConvert<Dinheiro>() && v.typeId() == qMetaTypeId<Dinheiro>())
        return v.value<Dinheiro>().formatado();
    bool ok = false;
    double d = 0;
    if (ehNumero(v)) {
        d = v.toDouble(&ok);
    } else {
        // Stored decimals may come back as text ("1234.5").
        d = v.toString().trimmed().toDouble(&ok);
    }
    if (!ok)
        return v.toString();
    return Formatacao::agrupaMilhar(Formatacao::floatFixo(d, 2));
}

QString formataSimNao(const QVariant &v) {
    bool sim = false;
    if (v.typeId() == QMetaType::Bool) {
        sim = v.toBool();
    } else if (ehNumero(v)) {
        sim = v.toDouble() != 0;
    } else {
        const QString s = v.toString().trimmed().toLower();
        bool ok = false;
        const double d = s.toDouble(&ok);
        sim = ok ? d != 0
                 : (s == QLatin1String("true") || s == QLatin1String("sim") || s == QLatin1String("s"));
    }
    return sim ? u"Sim"_s : u"Não"_s;
}

} // namespace

QString TModeloConsulta::formata(const QVariant &valor, int formato) {
    if (nulo(valor))
        return QString();
    switch (formato) {
    case FormatoCampo::Moeda:
        return formataNumero(valor);
    case FormatoCampo::Data:
    case FormatoCampo::DataHora:
    case FormatoCampo::Hora: {
        const QDateTime dh = valor.typeId() == QMetaType::QDate       ? QDateTime(valor.toDate(), QTime(0, 0))
                             : valor.typeId() == QMetaType::QDateTime ? valor.toDateTime()
                                                                      : DadosSQL::dataHora(valor);
        if (!dh.isValid())
            return valor.toString();
        if (formato == FormatoCampo::Data)
            return dh.toString(u"dd/MM/yyyy"_s);
        if (formato == FormatoCampo::DataHora)
            return dh.toString(u"dd/MM/yyyy HH:mm"_s);
        return dh.toString(u"HH:mm"_s);
    }
    case FormatoCampo::SimNao:
        return formataSimNao(valor);
    case FormatoCampo::CEP:
        return Formatacao::formatarCEP(valor.toString().trimmed());
    default:
        break;
    }
    if (valor.typeId() == QMetaType::Double || valor.typeId() == QMetaType::Float)
        return Formatacao::floatGeral(valor.toDouble());
    if (valor.typeId() == qMetaTypeId<Dinheiro>())
        return valor.value<Dinheiro>().formatado();
    if (valor.typeId() == QMetaType::QDate)
        return valor.toDate().toString(u"dd/MM/yyyy"_s);
    if (valor.typeId() == QMetaType::QDateTime)
        return valor.toDateTime().toString(u"dd/MM/yyyy HH:mm:ss"_s);
    return valor.toString();
}

int TModeloConsulta::rowCount(const QModelIndex &parent) const {
    if (parent.isValid() || !m_consulta)
        return 0;
    return m_consulta->RecordCount();
}

int TModeloConsulta::columnCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    if (!usaTodosOsCampos())
        return int(m_colunas.size());
    return (m_consulta && m_consulta->Active()) ? int(m_consulta->Campos().size()) : 0;
}

QVariant TModeloConsulta::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return texto(index.row(), index.column());
    case Qt::UserRole: {
        const int i = indiceNaConsulta(index.column());
        return i < 0 ? QVariant() : m_consulta->valor(index.row(), i);
    }
    case Qt::TextAlignmentRole: {
        const int i = indiceNaConsulta(index.column());
        if (i < 0)
            return QVariant();
        const int f = formatoCampo(campoDaColuna(index.column()));
        const QVariant v = m_consulta->valor(index.row(), i);
        if (f == FormatoCampo::Moeda || (f == FormatoCampo::Nenhum && ehNumero(v)))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant TModeloConsulta::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return usaTodosOsCampos() ? campoDaColuna(section) : m_colunas.at(section).Titulo;
    // Widths are given to the view (aplicaNaVisao); a size hint here would also fix the header's height.
    return QVariant();
}

#pragma once
// A read-only table model over the rows of an open TConsulta, for grids (QTableView). Columns are
// chosen by field name, each with a title, a width and a display format; without any chosen column
// every field of the query is shown. Model row i is row i of the query, so a view's current row can
// be given to TConsulta::setRecNo as it is. The display format belongs to the field: every column
// showing that field uses it.

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QVector>

class TConsulta;
class QTableView;

// Display formats of a field (the codes the grid helpers take).
namespace FormatoCampo {
constexpr int Nenhum = 0;
constexpr int Moeda = 1;    // "#,##0.00"
constexpr int Data = 2;     // "dd/mm/yyyy"
constexpr int DataHora = 3; // "dd/mm/yyyy hh:nn"
constexpr int Hora = 4;     // "hh:nn"
constexpr int SimNao = 5;   // "Sim;Não"
constexpr int CEP = 6;      // "99999-999", as the CEP edits show it
} // namespace FormatoCampo

struct TColunaConsulta {
    QString Campo;
    QString Titulo;
    int Tamanho = 64; // pixels
    bool Oculta = false;
};

class TModeloConsulta : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TModeloConsulta(QObject *parent = nullptr);
    TModeloConsulta(TConsulta *consulta, QObject *parent);

    // The query shown (not owned; it must outlive the model or be replaced first).
    void setConsulta(TConsulta *consulta);
    TConsulta *consulta() const { return m_consulta; }
    // Tells the views that the query was opened, closed or reopened.
    void atualiza();

    // Columns. Returns the index of the new column.
    int AdicionaColuna(const QString &campo, const QString &titulo, int tamanho,
                       int formato = FormatoCampo::Nenhum);
    void LimpaColunas();
    const QVector<TColunaConsulta> &colunas() const { return m_colunas; }
    void setColunaOculta(int coluna, bool oculta);
    // Column that shows `campo` (no case), -1 when none.
    int colunaDoCampo(const QString &campo) const;
    // Field name behind a model column ("" when out of range).
    QString campoDaColuna(int coluna) const;

    // Display format of a field, whatever column shows it.
    void setFormatoCampo(const QString &campo, int formato);
    int formatoCampo(const QString &campo) const;

    // Widths and hidden columns applied to a view showing this model: each column as wide as asked,
    // and at least as wide as its title and the texts of its first rows (up to a limit).
    void aplicaNaVisao(QTableView &visao) const;
    static constexpr int LinhasMedidas = 200;
    static constexpr int LarguraMaximaConteudo = 400;

    // The raw value of a cell (the stored value; invalid when the field is absent).
    QVariant valor(int linha, const QString &campo) const;
    // Display text of a cell, formatted.
    QString texto(int linha, int coluna) const;

    // A value as the display format shows it ("1.234,50", "29/02/2024", "Sim").
    static QString formata(const QVariant &valor, int formato);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool usaTodosOsCampos() const { return m_colunas.isEmpty(); }
    int indiceNaConsulta(int coluna) const;

    TConsulta *m_consulta = nullptr;
    QVector<TColunaConsulta> m_colunas;
    QHash<QString, int> m_formatos; // field name in lower case -> format
};

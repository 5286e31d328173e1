#pragma once
// A snapshot of rows under a report alias: the report reads fields by name, without regard to case,
// and never sees later changes of the query it was copied from.
//
// A long list may also come in parts (IFonteRelatorio): the layout asks for the rows it reaches, so
// a preview shows its first page before the last rows are read. Only a few parts stay in memory:
// the others are written compactly to a temporary file as they leave it and read back from there
// when a page laid out again needs them, so a year of a large portfolio costs the same memory as a
// month. Copies share the rows read.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

class TConsulta;

// Where the rows of a dataset read in parts come from.
class IFonteRelatorio {
public:
    virtual ~IFonteRelatorio() = default;
    // Appends the next part of the rows to `valores`, each row's values in the order of the fields,
    // one row after the other; false when none is left after it.
    virtual bool proxima(QVector<QVariant> &valores) = 0;
    // Share of the rows read so far, from 0 to 1 (for progress).
    virtual double lido() const = 0;
};

class TDadosRelatorio {
public:
    // Rows of the parts read from a source that stay in memory: about 15 MB of report rows.
    static constexpr int LinhasEmMemoria = 16384;

    TDadosRelatorio();
    TDadosRelatorio(const QStringList &campos, QVector<QVector<QVariant>> linhas);
    // The rows of `fonte`: its first part now, the rest as they are asked for.
    TDadosRelatorio(const QStringList &campos, std::shared_ptr<IFonteRelatorio> fonte);
    static TDadosRelatorio deConsulta(const TConsulta &consulta);

    const QStringList &campos() const { return m_campos; }
    // The rows read so far: all of them once completo().
    int quantidade() const;
    bool completo() const;
    // Reads parts until row `linha` is there; false when the rows end before it.
    bool temLinha(int linha) const;
    // Reads every part left.
    void completa() const;
    // The rows expected in all (the rows read while parts are still to come, scaled by the share read).
    int quantidadeEstimada() const;
    // Column of a field, -1 when the dataset has no such field.
    int coluna(const QString &campo) const {
        // Definitions usually name a field as the query does: found without building a lower-case copy.
        const auto it = m_exato.constFind(campo);
        return it != m_exato.cend() ? it.value() : m_indice.value(campo.toLower(), -1);
    }
    // A row already read (linha < quantidade()), brought back from the temporary file if it left memory.
    QVariant valor(int linha, int coluna) const;
    QVector<QVariant> linha(int linha) const;
    // Every row read so far, in order (shared with the dataset while it is one part in memory): for
    // checks and short lists.
    QVector<QVector<QVariant>> linhas() const;
    // The sum of a column over the rows [inicio, fim) read: whole numbers add up as a whole number
    // when every value is one, anything else as exact money (Dinheiro). Kept per part as the rows are
    // read, so a total of the whole list reads no row again. Raises Exception naming `nome` for a
    // value that is not a number.
    QVariant soma(int coluna, int inicio, int fim, const QString &nome) const;
    // Rows in memory now (the rest of those read is in the temporary file).
    int linhasEmMemoria() const;
    // How many rows of the parts read stay in memory (LinhasEmMemoria unless set); at least the part
    // being read and the one before it stay, whatever their size.
    void setLinhasEmMemoria(int linhas);

private:
    struct TLeitura;
    explicit TDadosRelatorio(const QStringList &campos);
    void leParte() const;

    QStringList m_campos;
    std::shared_ptr<TLeitura> m_leitura;
    QHash<QString, int> m_indice; // lower-case names
    QHash<QString, int> m_exato;  // names as given
};

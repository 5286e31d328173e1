#pragma once
// A snapshot of rows under a report alias: the report reads fields by name, without regard to case,
// and never sees later changes of the query it was copied from.
//
// A long list may also come in parts (IFonteRelatorio): the layout asks for the rows it reaches, so
// a preview shows its first page before the last rows are read. Copies share the rows read.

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
    // Appends the next part of the rows; false when none is left after it.
    virtual bool proxima(QVector<QVector<QVariant>> &linhas) = 0;
    // Share of the rows read so far, from 0 to 1 (for progress).
    virtual double lido() const = 0;
};

class TDadosRelatorio {
public:
    TDadosRelatorio();
    TDadosRelatorio(const QStringList &campos, QVector<QVector<QVariant>> linhas);
    // `linhas` first, then the rest from `fonte` as it is asked for.
    TDadosRelatorio(const QStringList &campos, QVector<QVector<QVariant>> linhas,
                    std::shared_ptr<IFonteRelatorio> fonte);
    static TDadosRelatorio deConsulta(const TConsulta &consulta);

    const QStringList &campos() const { return m_campos; }
    // The rows read so far: all of them once completo().
    int quantidade() const { return int(m_leitura->linhas.size()); }
    bool completo() const { return !m_leitura->fonte; }
    // Reads parts until row `linha` is there; false when the rows end before it.
    bool temLinha(int linha) const {
        while (linha >= quantidade() && !completo())
            leParte();
        return linha >= 0 && linha < quantidade();
    }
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
    const QVariant &valor(int linha, int coluna) const { return m_leitura->linhas.at(linha).at(coluna); }
    const QVector<QVector<QVariant>> &linhas() const { return m_leitura->linhas; }

private:
    struct TLeitura {
        QVector<QVector<QVariant>> linhas;
        std::shared_ptr<IFonteRelatorio> fonte; // none once every row is read
    };
    void leParte() const;
    void confere(const QVector<QVector<QVariant>> &linhas, qsizetype desde) const;

    QStringList m_campos;
    std::shared_ptr<TLeitura> m_leitura;
    QHash<QString, int> m_indice; // lower-case names
    QHash<QString, int> m_exato;  // names as given
};

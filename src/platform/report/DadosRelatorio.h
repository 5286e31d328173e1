#pragma once
// A snapshot of rows under a report alias: the report reads fields by name, without regard to case,
// and never sees later changes of the query it was copied from.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TConsulta;

class TDadosRelatorio {
public:
    TDadosRelatorio() = default;
    TDadosRelatorio(const QStringList &campos, QVector<QVector<QVariant>> linhas);
    static TDadosRelatorio deConsulta(const TConsulta &consulta);

    const QStringList &campos() const { return m_campos; }
    int quantidade() const { return int(m_linhas.size()); }
    // Column of a field, -1 when the dataset has no such field.
    int coluna(const QString &campo) const {
        // Definitions usually name a field as the query does: found without building a lower-case copy.
        const auto it = m_exato.constFind(campo);
        return it != m_exato.cend() ? it.value() : m_indice.value(campo.toLower(), -1);
    }
    const QVariant &valor(int linha, int coluna) const { return m_linhas.at(linha).at(coluna); }
    const QVector<QVector<QVariant>> &linhas() const { return m_linhas; }

private:
    QStringList m_campos;
    QVector<QVector<QVariant>> m_linhas;
    QHash<QString, int> m_indice; // lower-case names
    QHash<QString, int> m_exato;  // names as given
};

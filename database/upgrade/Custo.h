#pragma once
// What the upgrade's work costs, for its progress: a statement weighs 1 plus the rows of the tables
// it goes through row by row, a hook the rows of the tables its step declares.

#include "Esquema.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace Esquema {

// The rows of the databases' tables by lower-case name, each table counted the first time a step
// names it.
class TLinhas {
public:
    TLinhas(const QStringList &tabelas, std::function<qint64(const QString &)> conta);
    bool contem(const QString &tabela) const { return m_tabelas.contains(tabela.toLower()); }
    qint64 de(const QString &tabela) const;

private:
    QHash<QString, QString> m_tabelas;
    std::function<qint64(const QString &)> m_conta;
    mutable QHash<QString, qint64> m_contadas;
};

// A statement's work. Adding a column with a constant default, creating a trigger or a function,
// dropping an index cost no rows.
qint64 peso(const QString &comando, const TLinhas &linhas);

// One step as it runs: its statements with their work, and its hook's.
struct TPlano {
    QString banco;
    TPasso passo;
    QStringList comandos;
    QList<qint64> pesos;
    qint64 pesoGancho = 0;
    qint64 pesoComandos() const;
    qint64 total() const { return pesoComandos() + pesoGancho; }
    static qint64 soma(const QList<TPlano> &planos);
};

// The steps each database still needs, in order.
QList<TPlano> planeja(bool postgresql, const QMap<QString, int> &versoes, const TLinhas &linhas);

} // namespace Esquema

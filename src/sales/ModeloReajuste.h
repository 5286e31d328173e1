#pragma once
// The yearly adjustment list as the clerk sees it: every listed contract's key, name and registration
// date, taken whole from the list query; the age and the dates written only for the rows drawn; each
// contract's paid-of-total count ("qt. Paga") counted only once its row is in sight, for all the rows in
// sight in one statement, and kept until the next listing. Counting it for every contract at once was
// most of the list's time at 50.000 contracts.

#include "Consulta.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QVector>

class TConexaoBD;

class TModeloReajuste : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Coluna { colNumero, colCliente, colAdesao, colTempo, colPaga, NumColunas };

    explicit TModeloReajuste(TConexaoBD *conexao, QObject *parent = nullptr);

    // The rows of the open list query (Reajustes::sqlContratos), their ages at `dtFinal`; no count yet.
    void carrega(const TConsulta &lista, const QDate &dtFinal);
    void limpa();
    // The listed contracts' keys, in list order: what a run adjusts.
    QVector<int> contratos() const;
    int contrato(int linha) const;
    void remove(int linha);

    // Counts the rows from `primeira` to `ultima` not counted yet, in one statement. After a failure
    // (the error goes to the caller) nothing more is counted until the next listing: a row drawn
    // again would fail again, message after message.
    void conta(int primeira, int ultima);
    bool contado(int linha) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // A count asked for before it was counted (a row drawn where no one counted it first) is empty
    // for the moment: it is counted with the others asked for once the drawing is over, and shown.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TContagem {
        qint64 pagas = 0, total = 0;
    };
    QString texto(int linha, int coluna) const;
    bool podeContar() const;
    void contaChaves(const QList<int> &chaves);
    void contaPedidas();

    TConsulta m_qryContagem;
    QVector<QVector<QVariant>> m_linhas;
    int m_cNumero = 0, m_cCliente = 1, m_cCadastro = 2;
    QDate m_dtFinal;
    // By contract key: rows move when one is removed.
    QHash<int, TContagem> m_contagens;
    mutable QSet<int> m_pedidas;
    mutable bool m_agendada = false;
    bool m_suspensa = false;
};

#pragma once
// The shops' payment booklet on the corporate database: the search over sales and duplicates that
// still have open invoices, the open invoices of one of them with their late charge, and the rows
// of the booklet.

#include "Dinheiro.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

class TConexaoBD;
class TConsulta;

struct TFaturaLoja {
    int idFatura = 0;
    QString cdReferencia;
    QDate dtVencimento;
    Dinheiro vlFatura;
    Dinheiro vlMulta;
};

class TCarneLoja {
public:
    enum TBusca { Cliente = 0, Venda = 1, Duplicata = 2 };

    explicit TCarneLoja(TConexaoBD &conexao);

    // A sale or duplicate code as typed: digits only (blanks around allowed); nothing otherwise.
    static std::optional<qint64> codigo(const QString &texto);

    // Prepares `qry` (left closed): sales, then duplicates, with open invoices, whose client's name
    // contains `texto` (Cliente) or whose code is `texto` (Venda, Duplicata). Columns ID, CD, TIPO,
    // DATA, nmPessoa, vlTotal. A code that is not digits must be refused before.
    static void MontaPesquisa(TConsulta &qry, TBusca busca, const QString &texto);

    // The open invoices of the sale or duplicate `chave`, by due date, with the shop's late charge
    // at the server's current time.
    QVector<TFaturaLoja> FaturasAbertas(int chave, bool flVenda);

    // The booklet's rows (dataset "Relatorio") for the given invoices of `chave` (all of them when
    // the list is empty) whose payment method issues booklets. ERecusaFatura when a code or invoice
    // key does not fit the bar code.
    struct TDados {
        QStringList campos;
        QVector<QVector<QVariant>> linhas;
    };
    TDados MontaCarne(int chave, bool flVenda, const QList<int> &faturas);

private:
    TConexaoBD &m_conexao;
};

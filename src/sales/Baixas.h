#pragma once
// The settlement of invoices and the cash report without their windows: the open-invoice query
// with its late charges, the writing of one settlement through the payment procedures, and the
// five datasets of the cash report.

#include "Consulta.h"
#include "DadosRelatorio.h"
#include "Dinheiro.h"
#include "Encargos.h"
#include "Procedimento.h"

#include <QDate>
#include <QString>
#include <QVariantHash>
#include <QVector>

#include <optional>

using namespace Qt::StringLiterals;

class TConexaoBD;

namespace Baixas {

// A typed contract code: the trimmed text as a whole number, or nothing when it is empty or holds
// anything else (bound as a number, a text would silently match nothing).
std::optional<qint64> codigoContrato(const QString &texto);
inline const QString MsgContratoInvalido = u"Código de contrato inválido: informe somente números."_s;

// Open invoices of the contract :idContrato by due date, with what their late charges are computed
// from: the charge type's columns and the database's clock (dtAgora). flMensagens tells whether the
// contract has active notes.
QString sqlFaturasAbertas();

// The late charges of the rows of a query made from sqlFaturasAbertas(), computed here
// after the fetch (one implementation with the SQL functions, and no work for the server per row).
// The rows are one contract's at one moment: its charge type and the clock are read once, from the
// first row.
class TEncargosDaLinha {
public:
    explicit TEncargosDaLinha(const TConsulta &q);
    // The charges of a row's value and due date, as the caller read them.
    Encargos::TEncargos operator()(Dinheiro valor, const QDate &vencimento) const;
    // The contract's charge type the rows were read with.
    const Encargos::TTipoCobranca &tipo() const { return m_tipo; }

private:
    Encargos::TTipoCobranca m_tipo;
    QDateTime m_agora;
};

// One invoice as the settlement list holds it (its working copy of the charges) with the due date
// the list showed.
struct TLinhaBaixa {
    int idFatura = 0;
    Dinheiro valor, multa, juros, igpm, despesas;
    QDate vencimento;
    Dinheiro pago() const { return valor + multa + juros + igpm + despesas; }
};

// One payment document registered in the documents dialog.
struct TDocumentoBaixa {
    int idTipoPagamento = 0;
    QString nmTipoPagamento;
    Dinheiro valor;
    QString observacao;
};

// The documents typed for a settlement that was not saved and the total they cover: the documents
// dialog opens with them again while the total is the same.
struct TDocumentosDigitados {
    Dinheiro total;
    QVector<TDocumentoBaixa> documentos;
};

// Who, where and when the settlement is recorded.
struct TDestinoBaixa {
    QDate dtPago;
    int idUsuarioBaixa = 0;
    int idFilialBaixa = 0;
};

// A settlement refused by what the list showed: the reason is for the cashier, as it stands.
class ERecusaBaixa : public Exception {
public:
    using Exception::Exception;
};

// The first statements of a settlement's transaction: the invoices are locked in key order, then
// their contract and its charge type, the order every write on a contract takes them in. An invoice no
// longer open, a value, due date or charge type other than the list showed (`tipo`), or a cancelled
// contract refuses the whole settlement (ERecusaBaixa), naming each invoice and what changed. Nothing
// is written.
void confereComALista(TConexaoBD &conexao, const QVector<TLinhaBaixa> &linhas,
                      const Encargos::TTipoCobranca &tipo);

// Writes one settlement through the payment procedures on `conexao`, inside the caller's
// transaction: with documents, one payment for all the invoices; without, one payment with one
// document of type 1 per invoice.
class TGravaBaixa {
public:
    explicit TGravaBaixa(TConexaoBD *conexao);
    virtual ~TGravaBaixa() = default;
    void grava(const QVector<TLinhaBaixa> &linhas, const std::optional<QVector<TDocumentoBaixa>> &documentos,
               const TDestinoBaixa &destino, int idUsuario);

protected:
    // Settles one invoice with its late charges (SPUBaixaFatura2).
    virtual void baixa(const TLinhaBaixa &linha, const TDestinoBaixa &destino);

private:
    int novoPagamento(int idUsuario, Dinheiro valor);
    void documento(int idPagamento, Dinheiro valor, int idTipo, const QVariant &observacao);

    TProcedimento SPIPagamento, SPIPagamentoDoc, SPIFaturaPagamento, spuFaturas;
};

// ---- Cash report

// SQL giving "dd/MM/yyyy" of a stored date text (a NULL stays NULL).
QString dataTexto(const QString &coluna);

struct TFiltroCaixa {
    QDate inicio, fim;
    int idFilial = 0;   // 0: every branch
    int idUsuario = 0;  // 0: every user
    int idContrato = 0; // 0 or less: every contract
};

// The settled invoices of the period (payment date from the start day to the end of the end day),
// by contract and payment time, one row per invoice and payment document (an invoice without any
// has one row). Branch, user, invoice type and payment type come as keys: their names are read once
// per report (TDadosCaixa).
QString sqlListaBaixas(const TFiltroCaixa &f);
QVariantHash parametros(const TFiltroCaixa &f);

// The five datasets of the cash report, by their report aliases: the list from one query and the
// names of four small tables, the summaries from the list.
class TDadosCaixa {
public:
    explicit TDadosCaixa(TConexaoBD *conexao);
    void monta(const TFiltroCaixa &f);

    TDadosRelatorio lista;                // "ListaBaixas"
    TDadosRelatorio resumoUsuario;        // "ResumoUsuario"
    TDadosRelatorio resumoFilial;         // "ResumoFilial"
    TDadosRelatorio resumoTipoFatura;     // "TipoFatura"
    TDadosRelatorio resumoFormaPagamento; // "FormaPagamento": each document counted once

private:
    TConexaoBD *m_conexao;
};

} // namespace Baixas

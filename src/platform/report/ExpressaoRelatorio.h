#pragma once
// Text templates of a report definition: literal text with bracketed expressions such as
// [alias."field"], [Variable], [Page#], [TotalPages#], [Date], [Time], [SUM(alias."field")] and
// [COUNT(alias)]. A template is parsed once when the definition is loaded; values are inserted as
// plain text, so nothing that comes from data or variables is ever read as an expression.

#include "Dinheiro.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

struct TSegmento {
    enum class Tipo { Literal, Campo, Variavel, Pagina, TotalPaginas, Data, Hora, Soma, Contagem };
    Tipo tipo = Tipo::Literal;
    QString texto; // literal text or variable name
    QString alias;
    QString campo;
};

// Display format of the values of a text object.
struct TFormato {
    enum class Tipo { Nenhum, Numero, Data, Moeda };
    Tipo tipo = Tipo::Nenhum;
    int decimais = 0;
    bool milhar = false;
    QString padraoData; // in QDateTime's syntax

    // "#,##0.00", "0.0", "dd/mm/yyyy", "dd/mm/yyyy hh:nn", "moeda" (or "%m"); empty for none.
    static TFormato de(const QString &padrao);
    QString aplica(const QVariant &valor) const;
};

// What an expression needs from the running report.
class IContextoExpressao {
public:
    virtual ~IContextoExpressao() = default;
    virtual QVariant campo(const QString &alias, const QString &campo) const = 0;
    virtual QString variavel(const QString &nome) const = 0;
    virtual int pagina() const = 0;
    virtual QDateTime agora() const = 0;
    virtual QVariant soma(const QString &alias, const QString &campo) const = 0;
    virtual qint64 contagem(const QString &alias) const = 0;
};

class TModeloTexto {
public:
    TModeloTexto() = default;
    // Raises Exception for a malformed expression.
    static TModeloTexto analisa(const QString &texto);

    bool vazio() const { return m_segmentos.isEmpty(); }
    bool usaTotalPaginas() const { return m_totalPaginas; }
    bool usaPagina() const { return m_pagina; }
    const QVector<TSegmento> &segmentos() const { return m_segmentos; }

    // The text split where [TotalPages#] stands, so that the count can be filled in after paging.
    // With `html`, values are escaped and the literal parts kept as markup.
    QStringList avalia(const IContextoExpressao &ctx, const TFormato &formato, bool html = false) const;
    QString avaliaTexto(const IContextoExpressao &ctx, const TFormato &formato) const;

private:
    QVector<TSegmento> m_segmentos;
    bool m_totalPaginas = false;
    bool m_pagina = false;
};

// Exact cents of a value meant as money (Dinheiro, integer, double or text), when it is one.
std::optional<Dinheiro> dinheiroDe(const QVariant &valor);

// True for a value that shows something: not null, not empty, not zero, not "0".
bool valorVerdadeiro(const QString &texto);

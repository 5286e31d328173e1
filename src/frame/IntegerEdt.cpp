#include "IntegerEdt.h"

#include "Formatacao.h"

#include <QFocusEvent>

using namespace Qt::StringLiterals;

TIntegerEdt::TIntegerEdt(QWidget *parent) : TNumeroEdt(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, &TIntegerEdt::Change);
    m_formatando = true;
    setText(u"0"_s);
    m_formatando = false;
}

void TIntegerEdt::setValor(int v) {
    if (v == m_valor)
        return;
    m_valor = v;
    setText(QString::number(v));
}

void TIntegerEdt::Clear() {
    clear();
    setValor(0);
}

void TIntegerEdt::Change() {
    if (m_formatando || !parentWidget())
        return;
    const QString t = text();
    if (t == QLatin1String("-"))
        return;
    const int cursor = cursorPosition();
    if (t.isEmpty() || t.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0) {
        m_valor = 0;
    } else {
        bool ok = false;
        const int v = Formatacao::textoParaInteiro(t, &ok);
        if (ok)
            m_valor = v;
    }
    const QString novo = QString::number(m_valor);
    if (novo != t) {
        m_formatando = true;
        setText(novo);
        m_formatando = false;
    }
    setCursorPosition(novo == QLatin1String("0") ? 1 : cursor);
    emit changed();
}

void TIntegerEdt::focusOutEvent(QFocusEvent *e) {
    QLineEdit::focusOutEvent(e);
    if (porPopup(e))
        return;
    m_formatando = true;
    setText(QString::number(m_valor));
    m_formatando = false;
}

#include "FloatEdt.h"

#include "Formatacao.h"

#include <QFocusEvent>

#include <cmath>

TFloatEdt::TFloatEdt(QWidget *parent) : TNumeroEdt(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, &TFloatEdt::Change);
    m_formatando = true;
    setText(Formatacao::floatFixo(0, 2));
    m_formatando = false;
}

void TFloatEdt::setValor(double v) {
    if (v == m_valor)
        return;
    m_valor = v;
    setText(Formatacao::floatFixo(v, 2));
}

Dinheiro TFloatEdt::Dinheiro() const {
    return Dinheiro::centavos(Formatacao::centavosDe(m_valor));
}

void TFloatEdt::setDinheiro(::Dinheiro d) {
    setValor(double(d.emCentavos()) / 100.0);
}

void TFloatEdt::Clear() {
    clear();
    setValor(0);
    mostraCompleto();
}

QString TFloatEdt::textoCompleto(double v) const {
    const QString t = Formatacao::floatFixo(v, 2);
    return isReadOnly() ? Formatacao::agrupaMilhar(t) : t;
}

void TFloatEdt::mostraCompleto() {
    m_formatando = true;
    setText(textoCompleto(m_valor));
    m_formatando = false;
}

QString TFloatEdt::reformata(const QString &t) {
    double v = m_valor;
    if (t.isEmpty() || t.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0) {
        v = 0;
    } else {
        bool ok = false;
        const double d =
            Formatacao::textoParaFloat(isReadOnly() ? QString(t).remove(QLatin1Char('.')) : t, &ok);
        // Beyond the largest amount the text would show one number and the value hold another.
        bool cabe = false;
        const qint64 centavos = ok ? Formatacao::centavosDe(d, &cabe) : 0;
        if (ok && cabe && centavos <= Dinheiro::MaximoCentavos && centavos >= -Dinheiro::MaximoCentavos)
            v = d;
    }
    const int virgula = t.indexOf(QLatin1Char(','));
    QString novo;
    if (isReadOnly())
        novo = textoCompleto(v);
    else if (virgula < 0)
        novo = Formatacao::floatGeral(v);
    else if (t.size() - virgula - 1 == 1)
        novo = Formatacao::floatFixo(v, 1);
    else
        novo = Formatacao::floatFixo(v, 2);
    // The value keeps two decimals, as its fixed text says (and keeps a typed "-0").
    const qint64 c = Formatacao::centavosDe(v);
    m_valor = std::copysign(double(c < 0 ? -c : c) / 100.0, v);
    return novo;
}

void TFloatEdt::Change() {
    if (m_formatando || !parentWidget())
        return;
    const QString original = text();
    // A sign alone is the start of a negative number.
    if (original == QLatin1String("-"))
        return;
    const int cursor = cursorPosition();
    // The reformatted text is itself reformatted until it stays the same (the text change of the
    // original control ran again for its own assignment).
    QString atual = original;
    for (int i = 0; i < 4; ++i) {
        const QString novo = reformata(atual);
        if (novo == atual)
            break;
        atual = novo;
    }
    if (atual != original) {
        m_formatando = true;
        setText(atual);
        m_formatando = false;
    }
    setCursorPosition(atual == QLatin1String("0") ? 1 : cursor);
    emit changed();
}

void TFloatEdt::focusOutEvent(QFocusEvent *e) {
    QLineEdit::focusOutEvent(e);
    if (porPopup(e))
        return;
    if (m_valor == 0)
        m_valor = 0; // no "-0,00" once the edit is left
    // Left, the amount reads as amounts read everywhere ("12.500,00"); typing starts again ungrouped.
    m_formatando = true;
    setText(Formatacao::agrupaMilhar(Formatacao::floatFixo(m_valor, 2)));
    m_formatando = false;
}

void TFloatEdt::aoEntrar() {
    if (!isReadOnly())
        mostraCompleto();
}

void TFloatEdt::changeEvent(QEvent *e) {
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::ReadOnlyChange)
        mostraCompleto();
}

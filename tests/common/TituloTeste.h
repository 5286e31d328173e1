#pragma once
// Whether a window's title shows whole in its title bar: the bar laid out by the style for the
// frame's width and flags, the title written in bold as title bars write it. A sub-window's bar is
// the style's own; a dialog's is the window manager's, measured the same way, with the title the
// window system gives it ("Gerar IPTU — Varzelonte").

#include <QApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

using namespace Qt::StringLiterals;

// Empty when the title fits; otherwise how much it needs and how much the bar gives it. `botoes`
// adds buttons to the bar: a window manager puts minimize, maximize and close beside a dialog's title.
inline QString tituloCortado(const QWidget &moldura, Qt::WindowFlags botoes = {}) {
    QFont fonte = QApplication::font("QMdiSubWindowTitleBar");
    fonte.setBold(true);
    QStyleOptionTitleBar o;
    o.initFrom(&moldura);
    o.subControls = QStyle::SC_All;
    o.titleBarFlags = moldura.windowFlags() | botoes;
    o.titleBarState = int(moldura.windowState() | Qt::WindowActive);
    // A window of its own: its title as the window system writes it, the program's name after it.
    o.text = moldura.windowTitle();
    const QString programa = QGuiApplication::applicationDisplayName();
    if (moldura.isWindow() && !o.text.isEmpty() && !programa.isEmpty() && o.text != programa)
        o.text += u" \u2014 "_s + programa;
    o.fontMetrics = QFontMetrics(fonte);
    const int borda = moldura.style()->styleHint(QStyle::SH_TitleBar_NoBorder, &o, &moldura) ? 0 : 4;
    o.rect = QRect(borda, borda, moldura.width() - 2 * borda,
                   moldura.style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, &moldura));
    const int area =
        moldura.style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarLabel, &moldura).width();
    const int texto = o.fontMetrics.horizontalAdvance(o.text);
    if (texto <= area)
        return QString();
    return u"\"%1\": %2 px de título em %3 px de barra (janela de %4 px)"_s.arg(o.text)
        .arg(texto)
        .arg(area)
        .arg(moldura.width());
}

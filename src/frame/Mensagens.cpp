#include "Mensagens.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

int TMensagensQt::mostra(const QString &titulo, const QString &texto, TIconeMsg icone, TBotoesMsg botoes) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(titulo);
    // A lone CR is a line break in the texts; QLabel breaks only on LF.
    QString t = texto;
    t.replace(u"\r\n"_s, u"\n"_s);
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(t);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(icone == TIconeMsg::Erro       ? QMessageBox::Critical
                : icone == TIconeMsg::Pergunta ? QMessageBox::Question
                                               : QMessageBox::Information);
    switch (botoes) {
    case TBotoesMsg::OK:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TBotoesMsg::OKCancelar:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case TBotoesMsg::SimNao:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    const int r = box.exec();
    switch (r) {
    case QMessageBox::Ok:
        return Resultado::OK;
    case QMessageBox::Cancel:
        return Resultado::Cancelar;
    case QMessageBox::Yes:
        return Resultado::Sim;
    case QMessageBox::No:
        return Resultado::Nao;
    default:
        return botoes == TBotoesMsg::SimNao ? Resultado::Nao : Resultado::Cancelar;
    }
}

/*
 * Creates the date, contract and button widgets as children of the given window and arranges them
 * in a three-column grid, then hands back plain pointers through which the caller reads the fields
 * and connects the button.
 */
#include "FiltroPeriodo.h"

#include "Geral.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

TFiltroPeriodo montaFiltroPeriodo(QWidget *janela) {
    TFiltroPeriodo f;
    f.dtIni = TGeral::EditData(janela, u"dtIni"_s);
    f.dtFin = TGeral::EditData(janela, u"dtFin"_s);
    f.edtContrato = new QLineEdit(janela);
    f.edtContrato->setObjectName(u"edtContrato"_s);
    f.edtContrato->setFixedWidth(110);
    f.btnVisualizar = new QPushButton(u"Visualizar"_s, janela);
    f.btnVisualizar->setObjectName(u"btnVisualizar"_s);

    auto *lay = new QGridLayout(janela);
    lay->addWidget(new QLabel(u"Data Inicial"_s, janela), 0, 0);
    lay->addWidget(new QLabel(u"Data Final"_s, janela), 0, 1);
    lay->addWidget(new QLabel(u"Contrato"_s, janela), 0, 2);
    lay->addWidget(f.dtIni, 1, 0);
    lay->addWidget(f.dtFin, 1, 1);
    lay->addWidget(f.edtContrato, 1, 2);
    lay->addWidget(f.btnVisualizar, 2, 2, Qt::AlignRight);
    // Row 3 is empty and takes the spare height, keeping the labels, fields and button together at
    // the top.
    lay->setRowStretch(3, 1);
    return f;
}

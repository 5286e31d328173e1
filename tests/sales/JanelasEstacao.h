#pragma once

// What a clerk does at either workstation of the concurrency tests, through the real windows.

#include "ClickableLabel.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "IntegerEdt.h"
#include "ModalTeste.h"
#include "ufrmAdiantamentoParcela.h"
#include "ufrmBaixaFaturas.h"
#include "ufrmEstornarFaturas.h"
#include "ufrmLocalizaContrato.h"
#include "ufrmReajustesParcelas.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

namespace JanelasEstacao {

using namespace Qt::StringLiterals;

inline QList<int> inteiros(const QStringList &l) {
    QList<int> r;
    for (const QString &s : l)
        r << s.toInt();
    return r;
}

// The contracts in the adjustment list, in its order, as its rows give them.
inline QList<int> contratosNaLista(const TfrmReajustesParcelas &f) {
    const QAbstractItemModel *m = f.lsvContrato->model();
    QList<int> r;
    for (int i = 0; i < m->rowCount(); ++i)
        r << m->index(i, 0).data(Qt::UserRole).toInt();
    return r;
}

// The adjustment list kept to `manter` (every row when empty) as a clerk does it: each other row
// selected and Delete pressed.
inline void deixaNaLista(TfrmReajustesParcelas &f, const QList<int> &manter) {
    if (manter.isEmpty())
        return;
    const QAbstractItemModel *m = f.lsvContrato->model();
    f.lsvContrato->setFocus();
    for (int i = m->rowCount() - 1; i >= 0; --i)
        if (!manter.contains(m->index(i, 0).data(Qt::UserRole).toInt())) {
            f.lsvContrato->setCurrentIndex(m->index(i, 0));
            QTest::keyClick(f.lsvContrato, Qt::Key_Delete);
        }
}

// The settlement window with a contract listed and the given invoices checked (by key); nothing
// received yet.
inline std::unique_ptr<TfrmBaixaFaturas> listaBaixa(int contrato, const QList<int> &faturas) {
    auto f = std::make_unique<TfrmBaixaFaturas>();
    f->show();
    f->edtCodigo->setText(QString::number(contrato));
    QTest::keyClick(f->edtCodigo, Qt::Key_Return);
    for (int i = 0; i < f->lsvFaturas->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = f->lsvFaturas->topLevelItem(i);
        it->setCheckState(0,
                          faturas.contains(it->data(0, Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    f->chkRegistro->setChecked(false);
    return f;
}

inline QString clicaBaixar(TfrmBaixaFaturas &f, TMensagensTeste &m, const QString &recebido) {
    f.fedtRecebido->setText(recebido);
    QTest::mouseClick(f.btnConfirma, Qt::LeftButton);
    return m.ultimo();
}

inline QString baixa(TMensagensTeste &m, int contrato, const QList<int> &faturas, const QString &recebido) {
    return clicaBaixar(*listaBaixa(contrato, faturas), m, recebido);
}

// The contract finder that opens next picks contract `id`.
inline void localizador(int id) {
    naModal([id](QWidget *m) {
        auto *l = formDe<TfrmLocalizaContrato>(m);
        QVERIFY(l);
        l->cmbLocalizaPor->setCurrentIndex(0);
        l->EdtLocaliza->setText(QString::number(id));
        QVERIFY(l->Montaqry());
        l->setModalResult(ModalResult::mrOk);
    });
}

// The reversal window on a contract, its list filled.
inline std::unique_ptr<TfrmEstornarFaturas> janelaEstorno(int contrato) {
    auto f = std::make_unique<TfrmEstornarFaturas>();
    f->show();
    ativa(f.get());
    localizador(contrato);
    QCoreApplication::processEvents();
    return f;
}

// Reverses the given invoices of the window's list, confirming the question.
inline QString estorna(TfrmEstornarFaturas &f, TMensagensTeste &m, const QList<int> &faturas) {
    for (int i = 0; i < f.LsvFaturas->topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = f.LsvFaturas->topLevelItem(i);
        it->setCheckState(0, faturas.contains(it->data(0, TfrmEstornarFaturas::PapelFatura).toInt())
                                 ? Qt::Checked
                                 : Qt::Unchecked);
    }
    f.mmoEstorno->setPlainText(u"Baixa lançada em duplicidade"_s);
    m.responde(Resultado::Sim);
    f.BtnExcluir->click();
    return m.ultimo();
}

// Advances the last `n` instalments of a contract, receiving `recebido`.
inline QString adianta(TMensagensTeste &m, int contrato, int n, const QString &recebido) {
    localizador(contrato);
    TfrmAdiantamentoParcelas f;
    f.show();
    QApplication::setActiveWindow(&f);
    QCoreApplication::processEvents();
    f.edtQtdReceber->setFocus();
    f.edtQtdReceber->setValor(n);
    f.edtTotalRecebido->setFocus();
    f.edtTotalRecebido->setText(recebido);
    QTest::mouseClick(f.btnBixar, Qt::LeftButton);
    return m.ultimo();
}

} // namespace JanelasEstacao

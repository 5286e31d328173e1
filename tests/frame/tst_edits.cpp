// The numeric edits: typing, reformatting, caret, value and change signals.

#include "Erros.h"
#include "Fixtures.h"
#include "FloatEdt.h"
#include "IntegerEdt.h"

#include <QContextMenuEvent>
#include <QSignalSpy>

#include <memory>

namespace {
// A window with the edit and a second control to move the focus to.
template <class Edt> struct TJanela {
    QWidget w;
    Edt *edt = new Edt(&w);
    QLineEdit *outro = new QLineEdit(&w);
    TJanela() {
        edt->setGeometry(0, 0, 120, 24);
        outro->setGeometry(0, 30, 120, 24);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        edt->setFocus();
    }
};
} // namespace

class TstEdits : public QObject {
    Q_OBJECT
private slots:
    void floatNovo() {
        QWidget w;
        TFloatEdt e(&w);
        QCOMPARE(e.text(), QString("0,00"));
        QCOMPARE(e.Valor(), 0.0);
        QVERIFY(e.alignment() & Qt::AlignRight);
    }

    void floatDigitado_data() {
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");
        QTest::addColumn<int>("cursor");
        QTest::newRow("inteiro") << "12"
                                 << "12" << 12.0 << 2;
        QTest::newRow("vírgula completa os decimais") << "12,"
                                                      << "12,00" << 12.0 << 3;
        QTest::newRow("dois decimais") << "12,5"
                                       << "12,50" << 12.5 << 4;
        QTest::newRow("terceiro decimal arredonda") << "12,567"
                                                    << "12,57" << 12.57 << 5;
        QTest::newRow("empate longe do zero") << "0,125"
                                              << "0,13" << 0.13 << 4;
        QTest::newRow("empate 12,565") << "12,565"
                                       << "12,57" << 12.57 << 5;
        QTest::newRow("letra some") << "12a"
                                    << "12" << 12.0 << 2;
        QTest::newRow("negativo") << "-3"
                                  << "-3" << -3.0 << 2;
        QTest::newRow("negativo decimal") << "-0,5"
                                          << "-0,50" << -0.5 << 4;
        QTest::newRow("ponto não é separador") << "1.5"
                                               << "15" << 15.0 << 2;
        QTest::newRow("para no maior valor") << "9999999999999999"
                                             << "9999999999999" << 9999999999999.0 << 13;
    }
    void floatDigitado() {
        QFETCH(QString, teclas);
        QFETCH(QString, texto);
        QFETCH(double, valor);
        QFETCH(int, cursor);
        TJanela<TFloatEdt> j;
        j.edt->selectAll();
        QTest::keyClicks(j.edt, teclas);
        QCOMPARE(j.edt->text(), texto);
        QCOMPARE(j.edt->Valor(), valor);
        QCOMPARE(j.edt->cursorPosition(), cursor);
    }

    void floatApagarTudoMostraZero() {
        TJanela<TFloatEdt> j;
        j.edt->setValor(45.5);
        j.edt->selectAll();
        QTest::keyClick(j.edt, Qt::Key_Backspace);
        QCOMPARE(j.edt->text(), QString("0"));
        QCOMPARE(j.edt->cursorPosition(), 1);
        QCOMPARE(j.edt->Valor(), 0.0);
        // The caret stands behind the 0: typing 5 gives 05, shown as 5.
        QTest::keyClicks(j.edt, "5");
        QCOMPARE(j.edt->text(), QString("5"));
        QCOMPARE(j.edt->Valor(), 5.0);
        // A sign typed behind that 0 is no number: the value stays.
        j.edt->selectAll();
        QTest::keyClick(j.edt, Qt::Key_Backspace);
        QTest::keyClicks(j.edt, "-");
        QCOMPARE(j.edt->text(), QString("0"));
    }

    void floatSinalSozinhoNaoAvisa() {
        TJanela<TFloatEdt> j;
        j.edt->setValor(8);
        j.edt->selectAll();
        QSignalSpy mudou(j.edt, &TFloatEdt::changed);
        QTest::keyClicks(j.edt, "-");
        QCOMPARE(j.edt->text(), QString("-"));
        QCOMPARE(mudou.count(), 0);
        QCOMPARE(j.edt->Valor(), 8.0);
        QTest::keyClicks(j.edt, "3");
        QCOMPARE(mudou.count(), 1);
        QCOMPARE(j.edt->Valor(), -3.0);
        // A typed "-0" keeps its sign, so "-0,5" can be typed from the left.
        j.edt->selectAll();
        QTest::keyClicks(j.edt, "-0");
        QCOMPARE(j.edt->text(), QString("-0"));
    }

    void floatAoSairEscreveDoisDecimais() {
        TJanela<TFloatEdt> j;
        j.edt->selectAll();
        QTest::keyClicks(j.edt, "7");
        QCOMPARE(j.edt->text(), QString("7"));
        j.outro->setFocus();
        QCOMPARE(j.edt->text(), QString("7,00"));
        QCOMPARE(j.edt->Valor(), 7.0);
        j.edt->setFocus();
        j.edt->selectAll();
        QTest::keyClicks(j.edt, "-0");
        j.outro->setFocus();
        QCOMPARE(j.edt->text(), QString("0,00"));
        // Left, an amount reads grouped; back in it, it is typed ungrouped again.
        j.edt->setFocus();
        j.edt->selectAll();
        QTest::keyClicks(j.edt, "12500");
        j.outro->setFocus();
        QCOMPARE(j.edt->text(), QString("12.500,00"));
        QCOMPARE(j.edt->Valor(), 12500.0);
        j.edt->setFocus();
        QCOMPARE(j.edt->text(), QString("12500,00"));
        QCOMPARE(j.edt->Valor(), 12500.0);
    }

    void floatValorPorCodigo() {
        QWidget w;
        TFloatEdt e(&w);
        QSignalSpy mudou(&e, &TFloatEdt::changed);
        e.setValor(1234.567);
        QCOMPARE(e.text(), QString("1234,57"));
        QCOMPARE(e.Valor(), 1234.57);
        QVERIFY(mudou.count() >= 1);
        // An equal value leaves an edited text alone.
        e.setText("1234,5");
        QCOMPARE(e.text(), QString("1234,5"));
        e.setValor(1234.5);
        QCOMPARE(e.text(), QString("1234,5"));
        e.setText("NAN");
        QCOMPARE(e.text(), QString("0"));
        QCOMPARE(e.Valor(), 0.0);
    }

    void floatClear() {
        QWidget w;
        TFloatEdt e(&w);
        e.setValor(3.25);
        e.Clear();
        QCOMPARE(e.Valor(), 0.0);
        QCOMPARE(e.text(), QString("0,00")); // as a new edit shows it
    }

    // An amount nobody types (a total, the change) is shown as money is shown elsewhere.
    void floatSomenteLeitura() {
        QWidget w;
        TFloatEdt e(&w);
        e.setValor(1261.5);
        QCOMPARE(e.text(), QString("1261,50"));
        e.setReadOnly(true);
        QCOMPARE(e.text(), QString("1.261,50"));
        QSignalSpy mudou(&e, &TFloatEdt::changed);
        e.setValor(-1050);
        QCOMPARE(e.text(), QString("-1.050,00"));
        QVERIFY(mudou.count() >= 1);
        e.setDinheiro(Dinheiro::centavos(123456789));
        QCOMPARE(e.text(), QString("1.234.567,89"));
        QCOMPARE(e.Dinheiro(), Dinheiro::centavos(123456789));
        e.setText("2500,5"); // set by code
        QCOMPARE(e.text(), QString("2.500,50"));
        QCOMPARE(e.Valor(), 2500.5);
        e.Clear();
        QCOMPARE(e.text(), QString("0,00"));
        e.setValor(999.99);
        QCOMPARE(e.text(), QString("999,99"));
        // Editable again: the typed form, without grouping.
        e.setValor(4321);
        e.setReadOnly(false);
        QCOMPARE(e.text(), QString("4321,00"));
        QCOMPARE(e.Valor(), 4321.0);
    }

    void floatDinheiroExato() {
        QWidget w;
        TFloatEdt e(&w);
        e.setText("0,1");
        e.setText("0,10");
        QCOMPARE(e.Dinheiro(), Dinheiro::centavos(10));
        e.setDinheiro(Dinheiro::centavos(123456789));
        QCOMPARE(e.text(), QString("1234567,89"));
        QCOMPARE(e.Dinheiro(), Dinheiro::centavos(123456789));
        // Sums of read values stay exact in cents.
        TFloatEdt a(&w), b(&w);
        a.setText("1,10");
        b.setText("2,20");
        QCOMPARE(a.Dinheiro() + b.Dinheiro(), Dinheiro::centavos(330));
        e.setDinheiro(Dinheiro::centavos(-5));
        QCOMPARE(e.text(), QString("-0,05"));
    }

    // A text beyond the largest amount is refused like any invalid one: the text shown and the value
    // read always agree (the contract once saved 0 while the edit showed "1E16").
    void floatColadoAlemDoMaximo_data() {
        QTest::addColumn<QString>("colado");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("centavos");
        QTest::newRow("o maior valor") << "9999999999999,99"
                                       << "9999999999999,99" << qint64(Dinheiro::MaximoCentavos);
        QTest::newRow("o maior negativo") << "-9999999999999,99"
                                          << "-9999999999999,99" << qint64(-Dinheiro::MaximoCentavos);
        QTest::newRow("dezesseis noves") << "9999999999999999"
                                         << "12,34" << qint64(1234);
        QTest::newRow("expoente") << "1E16"
                                  << "12,34" << qint64(1234);
        QTest::newRow("um centavo além") << "10000000000000,00"
                                         << "12,34" << qint64(1234);
    }
    void floatColadoAlemDoMaximo() {
        QFETCH(QString, colado);
        QFETCH(QString, texto);
        QFETCH(qint64, centavos);
        QWidget w;
        TFloatEdt e(&w);
        e.setText("12,34");
        e.setText(colado);
        QCOMPARE(e.text(), texto);
        QCOMPARE(e.Dinheiro(), Dinheiro::centavos(centavos));
        QCOMPARE(Dinheiro::parse(e.text()), std::optional(e.Dinheiro()));
    }

    // Percentages and ratios of the largest amount are exact (the product once overflowed 64 bits).
    void dinheiroGrandeSemEstouro() {
        const Dinheiro maximo = Dinheiro::centavos(Dinheiro::MaximoCentavos);
        QCOMPARE(maximo.porcentagem(10000), maximo);
        QCOMPARE(maximo.porcentagem(200), Dinheiro::centavos(20'000'000'000'000)); // 2 %, half up
        QCOMPARE(maximo.vezesRazao(7, 7), maximo);
        QCOMPARE((-maximo).vezesRazao(1, 3), Dinheiro::centavos(-333'333'333'333'333));
        QVERIFY_THROWS_EXCEPTION(Exception, maximo.vezesRazao(100'000, 1));
    }

    void semJanelaPaiNaoReformata() {
        TFloatEdt e;
        e.setText("12,567");
        QCOMPARE(e.text(), QString("12,567"));
    }

    // A click selects the whole amount when it gives the edit the focus, when nothing was typed since
    // the focus came, or when the edit shows zero, so what is typed replaces it, wherever the caret
    // would have gone; while typing, a click only places the caret; a drag still selects what it covers.
    void cliqueSelecionaOValor_data() {
        QTest::addColumn<bool>("inteiro");
        QTest::addColumn<QString>("antes");  // typed before the click ("" none; "=x": x set by the window)
        QTest::addColumn<bool>("comFoco");   // the edit has the focus before the click
        QTest::addColumn<QString>("teclas"); // typed after the click
        QTest::addColumn<QString>("texto");
        QTest::newRow("zero sem foco") << false << "" << false << "3000"
                                       << "3000";
        QTest::newRow("zero com foco") << false << "" << true << "3000"
                                       << "3000";
        QTest::newRow("valor sem foco") << false << "12,5" << false << "7"
                                        << "7";
        QTest::newRow("valor sendo digitado") << false << "12,5" << true << "7"
                                              << "712,50";
        QTest::newRow("valor dado pela janela, com foco") << false << "=12,5" << true << "7"
                                                          << "7";
        QTest::newRow("inteiro zero com foco") << true << "" << true << "12"
                                               << "12";
        QTest::newRow("inteiro sem foco") << true << "45" << false << "6"
                                          << "6";
    }
    void cliqueSelecionaOValor() {
        QFETCH(bool, inteiro);
        QFETCH(QString, antes);
        QFETCH(bool, comFoco);
        QFETCH(QString, teclas);
        QFETCH(QString, texto);
        std::unique_ptr<TJanela<TFloatEdt>> f;
        std::unique_ptr<TJanela<TIntegerEdt>> n;
        QLineEdit *edt = nullptr, *outro = nullptr;
        if (inteiro) {
            n = std::make_unique<TJanela<TIntegerEdt>>();
            edt = n->edt;
            outro = n->outro;
        } else {
            f = std::make_unique<TJanela<TFloatEdt>>();
            edt = f->edt;
            outro = f->outro;
        }
        if (antes.startsWith(u'=')) {
            edt->setText(antes.mid(1));
        } else if (!antes.isEmpty()) {
            edt->selectAll();
            QTest::keyClicks(edt, antes);
        }
        if (!comFoco)
            outro->setFocus();
        QCOMPARE(edt->hasFocus(), comFoco);
        // At the left end of a right-aligned edit, in front of its text.
        QTest::mouseClick(edt, Qt::LeftButton, {}, QPoint(3, edt->height() / 2));
        QVERIFY(edt->hasFocus());
        QTest::keyClicks(edt, teclas);
        QCOMPARE(edt->text(), texto);
    }

    void arrastoSelecionaSoUmaParte() {
        TJanela<TFloatEdt> j;
        j.edt->setValor(1234.5);
        j.outro->setFocus();
        const int y = j.edt->height() / 2;
        const int direita = j.edt->width() - 4;
        // From the right end to the left of the comma: the decimals only.
        const int virgula = direita - j.edt->fontMetrics().horizontalAdvance(u",50"_s);
        QTest::mousePress(j.edt, Qt::LeftButton, {}, QPoint(direita, y));
        QTest::mouseMove(j.edt, QPoint(virgula, y));
        QTest::mouseRelease(j.edt, Qt::LeftButton, {}, QPoint(virgula, y));
        QVERIFY(j.edt->hasSelectedText());
        QVERIFY2(j.edt->selectedText().size() < j.edt->text().size(), qPrintable(j.edt->selectedText()));
    }

    // However the focus comes, the whole text is selected and what is typed replaces it: the window
    // opening with the focus there ("0,00" and 150 gave 0,01), Tab, the window moving it there, the
    // window active again after a message box, a click. A grouped amount is typed over ungrouped.
    void focoSelecionaOValor_data() {
        QTest::addColumn<bool>("inteiro");
        QTest::addColumn<QString>("via");
        QTest::addColumn<double>("valor");     // given by the window before the focus comes
        QTest::addColumn<QString>("mostrado"); // selected once the edit has the focus
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QString>("texto");
        QTest::newRow("ao abrir, zero") << false << "abertura" << 0.0 << "0,00"
                                        << "150"
                                        << "150";
        QTest::newRow("ao abrir, um valor") << false << "abertura" << 36.0 << "36,00"
                                            << "10"
                                            << "10";
        QTest::newRow("inteiro ao abrir") << true << "abertura" << 0.0 << "0"
                                          << "12"
                                          << "12";
        QTest::newRow("Tab") << false << "tab" << 1234.56 << "1234,56"
                             << "7"
                             << "7";
        QTest::newRow("levado pela janela") << false << "janela" << 1234.56 << "1234,56"
                                            << "10"
                                            << "10";
        QTest::newRow("depois de uma mensagem") << false << "mensagem" << 36.0 << "36,00"
                                                << "10"
                                                << "10";
        QTest::newRow("clique") << false << "clique" << 1234.56 << "1234,56"
                                << "400"
                                << "400";
        QTest::newRow("inteiro levado pela janela") << true << "janela" << 45.0 << "45"
                                                    << "6"
                                                    << "6";
        QTest::newRow("inteiro depois de uma mensagem") << true << "mensagem" << 45.0 << "45"
                                                        << "6"
                                                        << "6";
    }
    void focoSelecionaOValor() {
        QFETCH(bool, inteiro);
        QFETCH(QString, via);
        QFETCH(double, valor);
        QFETCH(QString, mostrado);
        QFETCH(QString, teclas);
        QFETCH(QString, texto);
        QWidget w;
        QLineEdit *edt = nullptr;
        if (inteiro) {
            auto *n = new TIntegerEdt(&w);
            n->setValor(int(valor));
            edt = n;
        } else {
            auto *f = new TFloatEdt(&w);
            f->setValor(valor);
            edt = f;
        }
        auto *outro = new QLineEdit(&w);
        edt->setGeometry(0, 0, 120, 24);
        outro->setGeometry(0, 30, 120, 24);
        // A window gives the focus to its control before it is shown; it arrives as the window is
        // activated.
        (via == u"abertura"_s ? edt : outro)->setFocus();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        if (via == u"tab"_s) {
            QTest::keyClick(outro, Qt::Key_Tab);
        } else if (via == u"janela"_s) {
            edt->setFocus();
        } else if (via == u"mensagem"_s) {
            edt->setFocus();
            QWidget caixa;
            caixa.show();
            QVERIFY(QTest::qWaitForWindowActive(&caixa));
            caixa.close();
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
        } else if (via == u"clique"_s) {
            QTest::mouseClick(edt, Qt::LeftButton, {}, QPoint(3, edt->height() / 2));
        }
        QCOMPARE(QApplication::focusWidget(), edt);
        QCOMPARE(edt->text(), mostrado);
        QCOMPARE(edt->selectedText(), mostrado);
        QTest::keyClicks(QApplication::focusWidget(), teclas);
        QCOMPARE(edt->text(), texto);
    }

    // A context menu opened over an amount being typed leaves it as it was: not grouped as if the edit
    // had been left, and with the part the clerk selected still selected for the menu's commands.
    void menuDeContextoDeixaOTexto() {
        TJanela<TFloatEdt> j;
        j.edt->selectAll();
        QTest::keyClicks(j.edt, "1234,5");
        j.edt->setSelection(0, 2);
        const QPoint p(10, j.edt->height() / 2);
        QContextMenuEvent evento(QContextMenuEvent::Mouse, p, j.edt->mapToGlobal(p));
        QApplication::sendEvent(j.edt, &evento);
        QWidget *menu = QApplication::activePopupWidget();
        QVERIFY(menu);
        QCOMPARE(j.edt->text(), QString("1234,50"));
        QCOMPARE(j.edt->selectedText(), QString("12"));
        menu->close();
        QVERIFY(j.edt->hasFocus());
        QCOMPARE(j.edt->selectedText(), QString("12"));
        QTest::keyClicks(j.edt, "9");
        QCOMPARE(j.edt->text(), QString("934,50"));
    }

    void inteiroDigitado_data() {
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("valor");
        QTest::newRow("número") << "123"
                                << "123" << 123;
        QTest::newRow("letra some") << "12x3"
                                    << "123" << 123;
        QTest::newRow("negativo") << "-45"
                                  << "-45" << -45;
        QTest::newRow("limite") << "2147483647"
                                << "2147483647" << 2147483647;
        QTest::newRow("estouro volta ao anterior") << "2147483648"
                                                   << "214748364" << 214748364;
        QTest::newRow("vírgula some") << "12,5"
                                      << "125" << 125;
        QTest::newRow("zero à esquerda") << "007"
                                         << "7" << 7;
    }
    void inteiroDigitado() {
        QFETCH(QString, teclas);
        QFETCH(QString, texto);
        QFETCH(int, valor);
        TJanela<TIntegerEdt> j;
        QCOMPARE(j.edt->text(), QString("0"));
        j.edt->selectAll();
        QTest::keyClick(j.edt, Qt::Key_Backspace);
        QCOMPARE(j.edt->text(), QString("0"));
        QCOMPARE(j.edt->cursorPosition(), 1);
        j.edt->selectAll();
        QTest::keyClicks(j.edt, teclas);
        QCOMPARE(j.edt->text(), texto);
        QCOMPARE(j.edt->Valor(), valor);
    }

    void inteiroSinalEValor() {
        TJanela<TIntegerEdt> j;
        QSignalSpy mudou(j.edt, &TIntegerEdt::changed);
        j.edt->selectAll();
        QTest::keyClicks(j.edt, "-");
        QCOMPARE(mudou.count(), 0);
        QCOMPARE(j.edt->text(), QString("-"));
        j.outro->setFocus();
        QCOMPARE(j.edt->text(), QString("0"));
        j.edt->setValor(42);
        QCOMPARE(j.edt->text(), QString("42"));
        j.edt->setText("042");
        QCOMPARE(j.edt->text(), QString("42"));
        j.edt->Clear();
        QCOMPARE(j.edt->Valor(), 0);
        QCOMPARE(j.edt->text(), QString("0"));
    }
};

VZ_TEST_MAIN(TstEdits)
#include "tst_edits.moc"

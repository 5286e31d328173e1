// Combo, check-list, list-view and grid helpers, the query table model and the pick list.

#include "Fixtures.h"
#include "GeralListas.h"
#include "ModeloConsulta.h"
#include "ufrmMontaListBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {
// Runs the list helpers of TGeral, the grid model and the pick-list dialog over small constant
// queries, so no test needs a table of its own. The helpers copy a key field and a text field into
// a widget, and later calls read the chosen keys back from it. Several tests also check whether
// the query was left open and on which row, since the dialog's caller reads its answer from the
// query's current row. The names carry outer blanks, an apostrophe, a percent sign and accents to
// test trimming, quoting, literal filters and upper case.
const QString SqlEstados =
    u"WITH t(id, nome) AS (VALUES (3, '  Casado '), (7, 'Divorciado'), (9, 'Solteiro'), "
    "(12, 'D''Ávila 100%'), (15, 'Viúvo')) SELECT id, nome FROM t"_s;
// The false condition yields both fields but no row, so the helpers still find the columns they
// ask for.
const QString SqlVazia = u"SELECT 1 AS id, 'x' AS nome WHERE 1 = 0"_s;

// Joins text and key as text=key, so one comparison covers the texts, the keys and their order.
QStringList textos(const QComboBox &c) {
    QStringList r;
    for (int i = 0; i < c.count(); ++i)
        r << c.itemText(i) + QLatin1Char('=') + c.itemData(i).toString();
    return r;
}

// Same form as the combo version, with the key taken from the item's UserRole data.
QStringList textos(const QListWidget &l) {
    QStringList r;
    for (int i = 0; i < l.count(); ++i)
        r << l.item(i)->text() + QLatin1Char('=') + l.item(i)->data(Qt::UserRole).toString();
    return r;
}

// Only adds check marks. Items marked by an earlier call stay marked, which
// montaClbFechaConsultaEDesmarca counts on.
void marca(QListWidget &l, std::initializer_list<int> linhas) {
    for (const int i : linhas)
        l.item(i)->setCheckState(Qt::Checked);
}

// The constructor appends the item to the tree, which then owns it, so the order of calls is the
// order of rows. The key sits in column 0 under UserRole, where the list-view helpers look for it.
QTreeWidgetItem *itemLsv(QTreeWidget &t, int chave, bool marcado) {
    auto *i = new QTreeWidgetItem(&t, {QString::number(chave)});
    i->setData(0, Qt::UserRole, chave);
    i->setCheckState(0, marcado ? Qt::Checked : Qt::Unchecked);
    return i;
}
} // namespace

class TstListas : public QObject {
    Q_OBJECT
    std::unique_ptr<TAmbienteTeste> amb;
    // Borrowed from amb, so it is valid only between init and cleanup.
    TGeral *g = nullptr;

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        g = &amb->criaGeral();
    }
    void cleanup() { amb.reset(); }

    // ---- Combos

    void montaCbbComESemTextoPadrao() {
        QComboBox cbb;
        TConsulta q(&DM->ADOConnection1, SqlEstados);
        // The field names differ in case from those of the query and must still be found. The last
        // argument asks for the query to be closed after filling.
        g->MontaCbb(QString(), "ID", "Nome", &cbb, q, true);
        // The query returns this name with blanks around it; the combo must show it trimmed.
        QCOMPARE(textos(cbb).first(), QString("Casado=3"));
        QCOMPARE(cbb.count(), 5);
        QCOMPARE(cbb.currentIndex(), 0);
        QVERIFY(!q.Active());

        // The query was closed by the call before, so MontaCbb has to open it again. The old items
        // are replaced, not added to: one default item with key 0 plus five rows gives 6.
        g->MontaCbb("-- TODOS", "id", "nome", &cbb, q, false);
        QCOMPARE(cbb.count(), 6);
        QCOMPARE(textos(cbb).mid(0, 2), QStringList({"-- TODOS=0", "Casado=3"}));
        QCOMPARE(g->CbbChave(&cbb), 0);
        QVERIFY(q.Active());
    }

    void montaCbbVazio() {
        QComboBox cbb;
        TConsulta q(&DM->ADOConnection1, SqlVazia);
        g->MontaCbb(QString(), "id", "nome", &cbb, q, true);
        QCOMPARE(cbb.count(), 0);
        QCOMPARE(cbb.currentIndex(), -1);
        // With nothing selected there is no key to return, and the helper raises EListError
        // instead of giving 0, which is the key of the default item.
        try {
            g->CbbChave(&cbb);
            QFAIL("CbbChave sem seleção deveria falhar");
        } catch (const EListError &e) {
            QCOMPARE(e.ClassName(), QString("EListError"));
        }
        QVERIFY_THROWS_EXCEPTION(EListError, g->CbbChaveStr(&cbb));

        // The default item does not depend on the rows: an empty query still gives one selected
        // item with key 0.
        g->MontaCbb("-- TODAS AS FILIAIS", "id", "nome", &cbb, q, true);
        QCOMPARE(textos(cbb), QStringList({"-- TODAS AS FILIAIS=0"}));
        QCOMPARE(cbb.currentIndex(), 0);
        QCOMPARE(g->CbbChaveStr(&cbb), QString("0"));
    }

    void montaCbbUsaConsultaAbertaDaLinhaAtual() {
        QComboBox cbb;
        TConsulta q(&DM->ADOConnection1, SqlEstados);
        q.Open();
        // Two steps from the first row lead to the third, key 9. An already open query is read
        // from where it stands to its end, so the rows with keys 3 and 7 are left out.
        q.Next();
        q.Next();
        g->MontaCbb(QString(), "id", "nome", &cbb, q, false);
        QCOMPARE(textos(cbb), QStringList({"Solteiro=9", "D'Ávila 100%=12", "Viúvo=15"}));
        QVERIFY(q.Eof());
    }

    void montaCbbNaoDisparaMudanca() {
        QComboBox cbb;
        int mudancas = 0;
        // Connected before the fill, in which the index goes from -1 to 0. Screens that react to a
        // change of selection must not be set off by the loading itself.
        connect(&cbb, &QComboBox::currentIndexChanged, [&] { ++mudancas; });
        TConsulta q(&DM->ADOConnection1, SqlEstados);
        g->MontaCbb("-- TODOS", "id", "nome", &cbb, q, true);
        QCOMPARE(mudancas, 0);
    }

    void cbbChaveDoSelecionado() {
        QComboBox cbb;
        TConsulta q(&DM->ADOConnection1, SqlEstados);
        g->MontaCbb(QString(), "id", "nome", &cbb, q, true);
        // Index 3 is the fourth row, whose key is 12; the key comes from the item's data and not
        // from its position.
        cbb.setCurrentIndex(3);
        QCOMPARE(g->CbbChave(&cbb), 12);
        QCOMPARE(g->CbbChaveStr(&cbb), QString("12"));
    }

    void retornaIndexComboBox_data() {
        QTest::addColumn<bool>("comPadrao");
        QTest::addColumn<int>("chave");
        QTest::addColumn<int>("indice");
        QTest::newRow("achado sem padrão") << false << 9 << 2;
        // The default item takes index 0 and moves every row down by one, so key 9 is at 3 here
        // and at 2 without it.
        QTest::newRow("achado com padrão") << true << 9 << 3;
        // A key that is not in the list falls back to the default item, because the search can
        // then settle on key 0. Without that item the result is -1.
        QTest::newRow("ausente com padrão: item padrão") << true << 99 << 0;
        QTest::newRow("ausente sem padrão: nenhum") << false << 99 << -1;
        QTest::newRow("chave 0 sem padrão: nenhum") << false << 0 << -1;
    }
    void retornaIndexComboBox() {
        QFETCH(bool, comPadrao);
        QFETCH(int, chave);
        QFETCH(int, indice);
        QComboBox cbb;
        TConsulta q(&DM->ADOConnection1, SqlEstados);
        g->MontaCbb(comPadrao ? "-- SELECIONE" : QString(), "id", "nome", &cbb, q, true);
        QCOMPARE(g->RetornaIndexComboBox(&cbb, chave), indice);
    }

    void localizaItemComboBox() {
        QComboBox cbb;
        TConsulta q(&DM->ADOConnection1, SqlEstados);
        g->MontaCbb(QString(), "id", "nome", &cbb, q, true);
        g->LocalizaItemComboBox(&cbb, 15);
        QCOMPARE(cbb.currentText(), QString("Viúvo"));
        // An unknown key must clear the selection; keeping the item with key 15 would show a value
        // that was not asked for.
        g->LocalizaItemComboBox(&cbb, 4);
        QCOMPARE(cbb.currentIndex(), -1);
    }

    void montaCbbErroDeBancoChegaAoChamador() {
        QComboBox cbb;
        TConsulta q(&DM->ADOConnection1, "SELECT id, nome FROM tabelaQueNaoExiste");
        // The helper must not swallow a database error and leave an empty combo that looks like a
        // query without rows.
        QVERIFY_THROWS_EXCEPTION(Exception, g->MontaCbb(QString(), "id", "nome", &cbb, q, true));
    }

    // ---- Check-lists and list views

    void montaClbFechaConsultaEDesmarca() {
        QListWidget clb;
        TConsulta q(&DM->ADOConnection1, SqlEstados);
        g->MontaClb("id", "nome", &clb, q);
        QVERIFY(!q.Active());
        QCOMPARE(clb.count(), 5);
        QCOMPARE(clb.item(0)->text(), QString("Casado"));
        for (int i = 0; i < clb.count(); ++i)
            QCOMPARE(clb.item(i)->checkState(), Qt::Unchecked);
        QCOMPARE(g->ChavesClb(&clb), QString());
        marca(clb, {1});
        QCOMPARE(g->ChavesClb(&clb), QString("7"));
        // Item 1 is still marked from before, so three keys come back. They follow the order of
        // the list, not the order of marking.
        marca(clb, {0, 4});
        QCOMPARE(g->ChavesClb(&clb), QString("3, 7, 15"));
    }

    void retornaValoresCheckList_data() {
        QTest::addColumn<QList<int>>("marcados");
        QTest::addColumn<int>("indice");
        // The four strings expected are the keys, the texts, a flag, and the texts quoted for SQL
        // with inner apostrophes doubled. The flag is 1 when no item or every item counts as
        // marked, and 0 for a partial choice.
        QTest::addColumn<QStringList>("linhas");
        QTest::newRow("nenhum") << QList<int>{} << 0 << QStringList{"", "", "1", ""};
        QTest::newRow("dois") << QList<int>{1, 3} << 0
                              << QStringList{"7, 12", "Divorciado, D'Ávila 100%", "0",
                                             "'Divorciado', 'D''Ávila 100%'"};
        QTest::newRow("todos") << QList<int>{0, 1, 2, 3, 4} << 0
                               << QStringList{"3, 7, 9, 12, 15",
                                              "Casado, Divorciado, Solteiro, D'Ávila 100%, Viúvo", "1",
                                              "'Casado', 'Divorciado', 'Solteiro', 'D''Ávila 100%', 'Viúvo'"};
        // Counted from Indice on but compared with the whole list.
        QTest::newRow("do índice 1 em diante")
            << QList<int>{1, 2, 3, 4} << 1
            << QStringList{"7, 9, 12, 15", "Divorciado, Solteiro, D'Ávila 100%, Viúvo", "0",
                           "'Divorciado', 'Solteiro', 'D''Ávila 100%', 'Viúvo'"};
        // The mark on item 0 lies before the starting index 1 and is not seen, so the result
        // equals that of an empty choice.
        QTest::newRow("marcado antes do índice") << QList<int>{0} << 1 << QStringList{"", "", "1", ""};
    }
    void retornaValoresCheckList() {
        QFETCH(QList<int>, marcados);
        QFETCH(int, indice);
        QFETCH(QStringList, linhas);
        QListWidget clb;
        TConsulta q(&DM->ADOConnection1, SqlEstados);
        g->MontaClb("id", "nome", &clb, q);
        for (const int i : marcados)
            clb.item(i)->setCheckState(Qt::Checked);
        QCOMPARE(g->RetornaValoresCheckList(&clb, indice), linhas);
    }

    void listView() {
        QTreeWidget lsv;
        itemLsv(lsv, 4, true);
        itemLsv(lsv, 8, false);
        // Repeats key 4 without a mark, to show which of two equal keys a search returns and that
        // ChavesLsv reads marked rows only.
        itemLsv(lsv, 4, false);
        itemLsv(lsv, 21, true);
        QCOMPARE(g->ChavesLsv(&lsv), QString("4, 21"));
        // The arguments are the first row to read, whether only marked rows count, and the
        // separator, which is used exactly as given. Starting at row 1 without the mark filter
        // gives 8,4,21.
        QCOMPARE(g->RetornaValoresListView(&lsv, 0, true, ";"), QString("4;21"));
        QCOMPARE(g->RetornaValoresListView(&lsv, 1, false, ","), QString("8,4,21"));
        // Row 4 is one past the last; starting there gives an empty text and no error.
        QCOMPARE(g->RetornaValoresListView(&lsv, 4, false, ","), QString());
        // Key 4 is on rows 0 and 2, and the later one is returned.
        QCOMPARE(g->LsvIndex(&lsv, 4), 2);
        QCOMPARE(g->LsvIndex(&lsv, 8), 1);
        // Not found is -1, never confused with the first item.
        QCOMPARE(g->LsvIndex(&lsv, 99), -1);
        QTreeWidget vazio;
        QCOMPARE(g->ChavesLsv(&vazio), QString());
    }

    void montaListBoxMaiusculasEFiltroLiteral() {
        QListWidget lb;
        TConsulta q(&DM->ADOConnection1, SqlEstados);
        g->MontaListBox("id", "nome", &lb, q, false);
        QCOMPARE(textos(lb),
                 QStringList({"CASADO=3", "DIVORCIADO=7", "SOLTEIRO=9", "D'ÁVILA 100%=12", "VIÚVO=15"}));
        QVERIFY(q.Active());
        // The query is still open after the first fill, so it goes back to its first row before
        // being read again.
        q.First();
        // The filter ignores case and must match the apostrophe too: "d'" finds D'ÁVILA 100% but
        // not DIVORCIADO.
        g->MontaListBox("id", "nome", &lb, q, true, "d'");
        QCOMPARE(textos(lb), QStringList({"D'ÁVILA 100%=12"}));
        QVERIFY(!q.Active());
        g->MontaListBox("id", "nome", &lb, q, false, "%");
        QCOMPARE(textos(lb), QStringList({"D'ÁVILA 100%=12"}));
        q.First();
        // As a LIKE wildcard the underscore would match every name; taken literally it matches
        // none.
        g->MontaListBox("id", "nome", &lb, q, false, "_");
        QCOMPARE(lb.count(), 0);
    }

    // ---- Grid model

    void formatosDeExibicao_data() {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<int>("formato");
        QTest::addColumn<QString>("texto");
        QTest::newRow("moeda real") << QVariant(1234.5) << 1 << "1.234,50";
        QTest::newRow("moeda inteiro") << QVariant(qlonglong(1234567)) << 1 << "1.234.567,00";
        // The exact half is rounded away from zero: -0.125 becomes -0,13, where rounding to even
        // would give -0,12.
        QTest::newRow("moeda negativa") << QVariant(-0.125) << 1 << "-0,13";
        // A number kept as text is read with a decimal point, whatever separators the display
        // uses.
        QTest::newRow("moeda texto") << QVariant("1234.5") << 1 << "1.234,50";
        QTest::newRow("data iso") << QVariant("2024-02-29") << 2 << "29/02/2024";
        QTest::newRow("data de data-hora") << QVariant("2024-02-29 13:45:10") << 2 << "29/02/2024";
        QTest::newRow("data QDate") << QVariant(QDate(2024, 1, 5)) << 2 << "05/01/2024";
        QTest::newRow("data-hora") << QVariant("2024-02-29 13:45:10") << 3 << "29/02/2024 13:45";
        QTest::newRow("hora") << QVariant("2024-02-29 08:05:10") << 4 << "08:05";
        QTest::newRow("sim inteiro") << QVariant(qlonglong(1)) << 5 << "Sim";
        QTest::newRow("não inteiro") << QVariant(qlonglong(0)) << 5 << "Não";
        QTest::newRow("sim booleano") << QVariant(true) << 5 << "Sim";
        // The text "0" must count as zero and not as true merely for being a non-empty string.
        QTest::newRow("não texto") << QVariant("0") << 5 << "Não";
        QTest::newRow("nulo") << VarNull() << 2 << "";
        // A CEP as its edits show it; one typed some other way is shown as it was typed.
        QTest::newRow("CEP") << QVariant("13224110") << 6 << "13224-110";
        QTest::newRow("CEP com brancos") << QVariant("13224110  ") << 6 << "13224-110";
        QTest::newRow("CEP já formatado") << QVariant("13224-110") << 6 << "13224-110";
        // Seven digits are not enough for the mask, so the text is left as it is.
        QTest::newRow("CEP incompleto") << QVariant("1322411") << 6 << "1322411";
        QTest::newRow("CEP nulo") << VarNull() << 6 << "";
        QTest::newRow("sem formato real") << QVariant(12.5) << 0 << "12,5";
        QTest::newRow("sem formato texto") << QVariant("abc") << 0 << "abc";
    }
    void formatosDeExibicao() {
        QFETCH(QVariant, valor);
        QFETCH(int, formato);
        QFETCH(QString, texto);
        QCOMPARE(TModeloConsulta::formata(valor, formato), texto);
    }

    void adicionaColunaNaGrade() {
        // The second row has an integer amount and a date with a time, so the same column format
        // is tried on different kinds of values.
        TConsulta q(&DM->ADOConnection1,
                    "SELECT 1 AS id, 1234.5 AS vlTotal, '2024-02-29' AS dtVenda, 1 AS flAtivo, "
                    "'Lote 1' AS nome UNION ALL SELECT 2, 10, '2024-03-01 10:20:00', 0, 'Lote 2'");
        g->AbreConexao(q);
        QTableView grade;
        // The grid owns the model, while the model only points to the query. As q is declared
        // before the grid, it is destroyed after both.
        auto *m = new TModeloConsulta(&q, &grade);
        grade.setModel(m);
        grade.resize(500, 200);
        grade.show();

        // Without columns every field shows under its own name.
        QCOMPARE(m->columnCount(), 5);
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("vlTotal"));

        // Drops the columns taken from the fields, so the grid shows just those added below. The
        // total is 5 again, now including one without a field.
        g->LimpaColunas(&grade);

        g->AdicionaColuna("nome", "Nome", 120, &grade, 0);

        // The field is found whatever the case of its name, here VLTOTAL for vlTotal.
        g->AdicionaColuna("VLTOTAL", "Valor", 80, &grade, 1);
        g->AdicionaColuna("dtVenda", "Data", 70, &grade, 2);
        g->AdicionaColuna("flAtivo", "Ativo", 40, &grade, 5);
        // An unknown field does not raise an error: the column exists and its cells stay empty.
        g->AdicionaColuna("naoExiste", "Outro", 30, &grade, 9);
        QCOMPARE(m->columnCount(), 5);
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("Valor"));
        QCOMPARE(grade.columnWidth(0), 120);
        QCOMPARE(grade.columnWidth(1), 80);
        QCOMPARE(grade.columnWidth(3), 40);
        // The titles stay in sight after the columns were given again.
        QCoreApplication::processEvents();
        QVERIFY(grade.horizontalHeader()->isVisible());
        QVERIFY(grade.horizontalHeader()->height() > 0);
        const auto txt = [&](int l, int c) { return m->data(m->index(l, c)).toString(); };
        QCOMPARE(txt(0, 0), QString("Lote 1"));
        QCOMPARE(txt(0, 1), QString("1.234,50"));
        QCOMPARE(txt(1, 1), QString("10,00"));
        QCOMPARE(txt(0, 2), QString("29/02/2024"));
        QCOMPARE(txt(1, 2), QString("01/03/2024"));
        QCOMPARE(txt(0, 3), QString("Sim"));
        QCOMPARE(txt(1, 3), QString("Não"));
        QCOMPARE(txt(0, 4), QString());
        // UserRole returns the raw value, so code can calculate with 1234.5 instead of parsing the
        // text 1.234,50.
        QCOMPARE(m->data(m->index(0, 1), Qt::UserRole).toDouble(), 1234.5);
        QCOMPARE(m->data(m->index(0, 1), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));

        // The format belongs to the field: a second column of the same field shows it too.
        g->AdicionaColuna("vlTotal", "De novo", 60, &grade, 0);
        QCOMPARE(txt(0, 5), QString("1.234,50"));

        // Reopened with other rows: the model is told and shows them.
        q.setSQL("SELECT 3 AS id, 5 AS vlTotal, NULL AS dtVenda, 1 AS flAtivo, 'Lote 3' AS nome");
        g->AbreConexao(q);
        // The model does not learn by itself that the query was reopened or closed; atualiza must
        // follow each such change before rows are read again.
        m->atualiza();
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(txt(0, 0), QString("Lote 3"));
        QCOMPARE(txt(0, 2), QString());
        q.Close();
        m->atualiza();
        QCOMPARE(m->rowCount(), 0);
        QCOMPARE(txt(0, 0), QString());
    }

    void adicionaColunaSemModeloDeConsulta() {
        QTableView grade;
        // The grid has no model at all, and the helper must report this with an exception it
        // raises itself.
        QVERIFY_THROWS_EXCEPTION(Exception, g->AdicionaColuna("x", "X", 10, &grade, 1));
    }

    // ---- Emptying inputs

    void limpaGroupBox() {
        // Fixes the server clock so that the date field, which starts at 01/01/2000, has one exact
        // value to expect after being emptied.
        amb->dm().Servidor().fixaRelogio(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        QGroupBox gb;
        auto *e = new QLineEdit("texto", &gb);
        auto *c = new QComboBox(&gb);
        c->addItems({"a", "b"});
        c->setCurrentIndex(1);
        auto *k = new QCheckBox(&gb);
        k->setChecked(true);
        auto *d = new QDateTimeEdit(QDateTime(QDate(2000, 1, 1), QTime()), &gb);
        auto *t = new QTreeWidget(&gb);
        itemLsv(*t, 1, true);
        auto *interno = new QWidget(&gb);
        auto *neto = new QLineEdit("neto", interno);
        DM->ADOConnectionVarzelonte.setServidor(amb->pasta());
        DM->ADOConnectionVarzelonte.setDatabase("dbVarzelonte");
        DM->ADOConnectionVarzelonte.Open();

        g->LimpaGroupBox(&gb);
        QCOMPARE(e->text(), QString());
        // The combo goes back to its first item and keeps both items, while the tree loses its
        // rows.
        QCOMPARE(c->currentIndex(), 0);
        QCOMPARE(c->count(), 2);
        QVERIFY(!k->isChecked());
        QCOMPARE(d->dateTime(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        QCOMPARE(t->topLevelItemCount(), 0);
        QCOMPARE(neto->text(), QString("neto")); // only direct children

        e->setText("x");
        k->setChecked(true);
        c->setObjectName("cbbFica");
        // The widget passed as second argument is spared; the other inputs are emptied.
        g->LimpaGroupBoxCampos(&gb, k);
        QVERIFY(k->isChecked());
        QCOMPARE(e->text(), QString());

        e->setText("y");
        e->setObjectName("edtFica");
        // Here the exception is chosen by object name instead of by pointer. The check box spared
        // a moment ago is now cleared, and by this point the combo has lost its items as well.
        g->LimpaPanelCampos(&gb, "edtFica");
        QCOMPARE(e->text(), QString("y"));
        QCOMPARE(c->count(), 0);
        QVERIFY(!k->isChecked());
    }

    void campoDePesquisa() {
        QWidget janela;
        auto *e = new QLineEdit(&janela);
        e->setGeometry(10, 10, 100, 24);
        auto *b = new QToolButton(&janela);
        b->setGeometry(109, 10, 25, 24);
        int cliques = 0;
        connect(b, &QToolButton::clicked, [&] { ++cliques; });
        // The button becomes a child of the edit, which grows by the button's 25 px, from 100 to
        // 125.
        g->BtnEdit(e, b);
        QCOMPARE(b->parentWidget(), e);
        QCOMPARE(b->toolTip(), QString("Pesquisar..."));
        QCOMPARE(e->width(), 125);
        // The hint is put in as the edit's real text, so EditExit has to take it out again or it
        // would be read as something typed. An edit that already has text is left alone.
        g->EditEnter(e);
        QCOMPARE(e->text(), QString("Pressione Enter para pesquisar..."));
        g->EditExit(e);
        QCOMPARE(e->text(), QString());
        QVERIFY(g->KeyD(e, Qt::Key_Return));
        QCOMPARE(cliques, 1);
        b->setEnabled(false);
        // Enter still counts as handled with the button disabled, but no click is sent.
        QVERIFY(g->KeyD(e, Qt::Key_Enter));
        QCOMPARE(cliques, 1);
        // Unlike KeyD, KeyDown reaches the click handler even while the button is disabled, so the
        // count goes to 2.
        QVERIFY(g->KeyDown(e, Qt::Key_Return));
        QCOMPARE(cliques, 2);
        QVERIFY(!g->KeyD(e, Qt::Key_A));
        e->setText("algo");
        g->EditEnter(e);
        QCOMPARE(e->text(), QString("algo"));
    }

    // ---- Pick list

    void listaDeEscolha_data() {
        QTest::addColumn<bool>("filtra");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QStringList>("lista");
        QTest::addColumn<int>("selecionado");
        QTest::newRow("filtro: trecho") << true << "ca" << QStringList{"CASADO"} << -1;
        QTest::newRow("filtro: no meio") << true << "ciad" << QStringList{"DIVORCIADO"} << -1;
        QTest::newRow("filtro: vários") << true << "ado" << QStringList{"CASADO", "DIVORCIADO"} << -1;
        QTest::newRow("filtro: aspas e %") << true << "D'Á" << QStringList{"D'ÁVILA 100%"} << -1;
        // An asterisk is searched as a plain character, and no name contains one.
        QTest::newRow("filtro: curinga não vale") << true << "*" << QStringList{} << -1;
        // Without the filter the list stays whole, and only a complete name selects its row:
        // "solteiro" selects row 2, "solt" selects nothing.
        QTest::newRow("sem filtro: texto inteiro")
            << false << "solteiro" << QStringList{"CASADO", "DIVORCIADO", "SOLTEIRO", "D'ÁVILA 100%", "VIÚVO"}
            << 2;
        QTest::newRow("sem filtro: parcial")
            << false << "solt" << QStringList{"CASADO", "DIVORCIADO", "SOLTEIRO", "D'ÁVILA 100%", "VIÚVO"}
            << -1;
    }
    void listaDeEscolha() {
        QFETCH(bool, filtra);
        QFETCH(QString, digitado);
        QFETCH(QStringList, lista);
        QFETCH(int, selecionado);
        TfrmMontaListBox f;
        f.flFilterQry = filtra;
        f.CampoChave = "id";
        f.CampoString = "nome";
        f.qryDados.setSQL(SqlEstados);
        g->MontaListBox(f.CampoChave, f.CampoString, f.lsbLista, f.qryDados, false);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The keys go in one at a time, so the filter or search runs on each partial text, as it
        // does for a user.
        QTest::keyClicks(f.edtLocaliza, digitado);
        QCOMPARE(f.edtLocaliza->text(), digitado.toUpper());
        QStringList vistos;
        for (int i = 0; i < f.lsbLista->count(); ++i)
            vistos << f.lsbLista->item(i)->text();
        QCOMPARE(vistos, lista);
        // A list can have a current row without a selected one, so the selection is checked first
        // and its absence is reported as -1.
        QCOMPARE(f.lsbLista->selectedItems().isEmpty() ? -1 : f.lsbLista->currentRow(), selecionado);
        if (selecionado >= 0)
            QVERIFY(f.lsbLista->hasFocus());
        // Emptying the filter brings every row back.
        f.edtLocaliza->clear();
        QCOMPARE(f.lsbLista->count(), 5);
    }

    void listaDeEscolhaOkDevolveChaveDaLinhaVisivel() {
        TfrmMontaListBox f;
        f.flFilterQry = true;
        f.CampoChave = "id";
        f.CampoString = "nome";
        f.lblTitulo->setText("Estado Civil");
        f.qryDados.setSQL(SqlEstados);
        g->MontaListBox(f.CampoChave, f.CampoString, f.lsbLista, f.qryDados, false);
        // A failed check returns from this lambda only, not from the test, which is why the caller
        // looks at the window afterwards.
        const auto passos = [&] {
            QApplication::setActiveWindow(f.window());
            f.edtLocaliza->setFocus();
            // Leaves D'ÁVILA 100% on row 0 and VIÚVO on row 1, so the visible row no longer equals
            // the row of the query.
            QTest::keyClicks(f.edtLocaliza, "vi");
            // Enter without a choice: message, the window stays.
            QTest::keyClick(f.edtLocaliza, Qt::Key_Return);
            QCOMPARE(amb->fakes.mensagens->ultimo(), QString("Não Foi selecionado Nenhum Item!"));
            QCOMPARE(amb->fakes.mensagens->registros.last().icone, TIconeMsg::Erro);
            QVERIFY(f.isVisible());
            QCOMPARE(f.lsbLista->count(), 2);
            f.lsbLista->setCurrentRow(1);
            f.lsbLista->setFocus();
            QTest::keyClick(f.lsbLista, Qt::Key_Return);
        };
        // ShowModal blocks, so the steps are queued first and run from the dialog's own event
        // loop.
        QTimer::singleShot(0, [&] {
            passos();
            if (f.isVisible()) // a failed step must not leave the dialog open
                f.setModalResult(ModalResult::mrCancel);
        });
        QCOMPARE(f.ShowModal(), ModalResult::mrOk);
        QCOMPARE(f.windowTitle(), QString("Listagem"));
        // Just the message for the missing choice; the accepted Enter must not add another.
        QCOMPARE(amb->fakes.mensagens->registros.size(), 1);
        // Row 1 of the filtered list is the fifth row of the query.
        QCOMPARE(f.qryDados.FieldByName("id").AsInteger(), 15);
        // The list shows capitals, but the query keeps the name as stored.
        QCOMPARE(f.qryDados.FieldByName("nome").AsString(), QString("Viúvo"));
    }

    void listaDeEscolhaBotaoOkEDuploClique() {
        TfrmMontaListBox f;
        f.CampoChave = "id";
        f.CampoString = "nome";
        f.qryDados.setSQL(SqlEstados);
        g->MontaListBox(f.CampoChave, f.CampoString, f.lsbLista, f.qryDados, false);
        // Confirms through the button. No filter is active, so row 1 is the second row of the
        // query, key 7.
        QTimer::singleShot(0, [&] {
            f.lsbLista->setCurrentRow(1);
            QTest::mouseClick(f.btnCOnfirma, Qt::LeftButton);
            if (f.isVisible())
                f.setModalResult(ModalResult::mrCancel);
        });
        QCOMPARE(f.ShowModal(), ModalResult::mrOk);
        QCOMPARE(f.qryDados.FieldByName("id").AsInteger(), 7);

        QTimer::singleShot(0, [&] {
            f.lsbLista->setCurrentRow(2);
            // The position of the item is only reliable once the window is shown and laid out. The
            // same dialog object is being opened a second time here.
            QVERIFY(QTest::qWaitForWindowExposed(f.window()));
            const QPoint ponto = f.lsbLista->visualItemRect(f.lsbLista->item(2)).center();
            // The view takes a double click only on the item that the first press hit.
            QTest::mousePress(f.lsbLista->viewport(), Qt::LeftButton, {}, ponto);
            QTest::mouseRelease(f.lsbLista->viewport(), Qt::LeftButton, {}, ponto);
            QTest::mouseDClick(f.lsbLista->viewport(), Qt::LeftButton, {}, ponto);
            if (f.isVisible())
                f.setModalResult(ModalResult::mrCancel);
        });
        QCOMPARE(f.ShowModal(), ModalResult::mrOk);
        QCOMPARE(f.qryDados.FieldByName("id").AsInteger(), 9);
    }

    void listaDeEscolhaEscECancelar() {
        TfrmMontaListBox f;
        f.flBloqueiaESC = true; // the pick list closes with Esc anyway
        f.CampoChave = "id";
        f.CampoString = "nome";
        f.qryDados.setSQL(SqlEstados);
        g->MontaListBox(f.CampoChave, f.CampoString, f.lsbLista, f.qryDados, false);
        // Filling the list moved through the query, so it is put on the first row to give the
        // cancelled dialogs a known position to preserve.
        f.qryDados.First();
        QTimer::singleShot(0, [&] {
            QApplication::setActiveWindow(f.window());
            f.edtLocaliza->setFocus();
            // Row 3 is chosen and then abandoned: after Esc the query must still be on record 0,
            // not on the chosen row.
            f.lsbLista->setCurrentRow(3);
            QTest::keyClick(f.edtLocaliza, Qt::Key_Escape);
            // The fallback closes with mrOk so that a dialog that ignored Esc fails the comparison
            // below; mrCancel would hide it.
            if (f.isVisible())
                f.setModalResult(ModalResult::mrOk);
        });
        QCOMPARE(f.ShowModal(), ModalResult::mrCancel);
        QCOMPARE(f.qryDados.RecNo(), 0);
        // The cancel button must end in the same state as Esc: mrCancel, with the query not moved.
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(f.btnCancel, Qt::LeftButton);
            if (f.isVisible())
                f.setModalResult(ModalResult::mrOk);
        });
        QCOMPARE(f.ShowModal(), ModalResult::mrCancel);
        QCOMPARE(f.qryDados.RecNo(), 0);
    }
};

VZ_TEST_MAIN(TstListas)
#include "tst_listas.moc"

// The registrations of places, streets and contract and charge types, driven over the demo data:
// their queries, their procedures, their pickers and the edge cases that matter.

#include "Fixtures.h"

#include "Erros.h"
#include "FloatEdt.h"
#include "ModeloConsulta.h"
#include "ufrmCadBairro.h"
#include "ufrmCadCidade.h"
#include "ufrmCadEstado.h"
#include "ufrmCadLogradouro.h"
#include "ufrmCadTipoCobranca.h"
#include "ufrmCadTipoContrato.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Runs `passos` once the modal window is up and active; a window still open afterwards (a failed
// check) is closed so the test never hangs.
// How much the button at the right end of `edit` stands out from the edit's background, as drawn:
// the mean difference of its pixels from the background colour.
double tintaDoBotao(QLineEdit &edit) {
    // The -1 can never be a mean of absolute differences, so it marks an edit that has no button
    // or several. The caller's check that the enabled tint is above 0 rejects it.
    const QList<QToolButton *> botoes = edit.findChildren<QToolButton *>();
    if (botoes.size() != 1)
        return -1;
    // The edit itself is grabbed, cut to the button's rectangle, so the picture holds the icon as
    // drawn over the edit. Grabbing the button alone would lose the background that the icon is
    // measured against.
    const QImage img = edit.grab(botoes.first()->geometry()).toImage();
    const QColor fundo = edit.palette().color(QPalette::Base);
    double soma = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // A pixel adds the distance of its red, green and blue from the background, from 0 to
            // 765. On a white background (255, 255, 255) a grey pixel of (200, 200, 200) adds 3 x
            // 55 = 165, and a background pixel adds 0.
            soma += std::abs(c.red() - fundo.red()) + std::abs(c.green() - fundo.green()) +
                    std::abs(c.blue() - fundo.blue());
        }
    // Dividing by the number of pixels makes the result independent of the button's size and of
    // the screen's scale, so two grabs can be compared by ratio.
    return soma / (img.width() * img.height());
}

// Call it before the statement that opens the window: that statement blocks until the window
// closes, and the queued timer fires inside the window's own event loop. Armed afterwards, the
// steps would come too late. The timer belongs to `ctx` and is dropped if `ctx` is destroyed
// first.
void naJanelaModal(QObject *ctx, std::function<void()> passos) {
    QTimer::singleShot(0, ctx, [passos] {
        QWidget *m = QApplication::activeModalWidget();
        // With no modal window up, the steps still run: janelaModal then gives null and their own
        // QVERIFY reports the failure.
        if (m) {
            m->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m));
        }
        passos();
        // A failed QVERIFY inside the steps returns only from the steps, so control still gets
        // here. The comparison with `m` limits the cancel to the window that was up at the start;
        // a different modal window is left alone, and so is the case where none was up.
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()); d && d == m)
            d->done(ModalResult::mrCancel);
    });
}

// The registration window of class T shown by a modal lookup, once it is up.
template <class T> T *janelaModal() {
    // findChild looks only at descendants, so this relies on the lookup placing the registration
    // window inside a modal host, not on that window being the modal one. Null means no modal
    // window, or one holding another class.
    QWidget *w = QApplication::activeModalWidget();
    return w ? w->findChild<T *>() : nullptr;
}

QStringList coluna(const TfrmCadSPBase &f, const QString &campo) {
    // The result follows the model's row order, so a position found in it can be used directly as
    // a row number for the grid, as seleciona and escolheNaLocalizacao do. A null value becomes an
    // empty text.
    QStringList r;
    for (int k = 0; k < f.DTS->rowCount(); ++k)
        r << f.DTS->valor(k, campo).toString();
    return r;
}

// Picks, in a lookup window of class T about to open, the row whose `campo` is `valor`.
template <class T> void escolheNaLocalizacao(QObject *ctx, const QString &campo, const QString &valor) {
    // The lambda runs after this function has returned, so it captures both texts by value. If the
    // row is missing, the check ends the steps and naJanelaModal cancels the lookup, which leaves
    // the caller's field without the expected choice.
    naJanelaModal(ctx, [campo, valor] {
        T *f = janelaModal<T>();
        QVERIFY(f);
        const int linha = coluna(*f, campo).indexOf(valor);
        QVERIFY2(linha >= 0, qPrintable(valor));
        f->dbg->setCurrentIndex(f->DTS->index(linha, 0));
        // The double click confirms the row made current just above, so the order of the two lines
        // matters.
        f->dbgDblClick();
    });
}
} // namespace

// Each test drives the real windows with clicks and keys, then reads the database to see what was
// stored. Many expected keys and row counts are those of the demo data (state 25 is SP, city 1 is
// Várzea Paulista), so a change to those rows changes the results here.
class TstCadastros : public QObject {
    Q_OBJECT
private:
    // QtTest calls init and cleanup around each test function and around each row of a data-driven
    // one, so this environment is rebuilt every time and holds no windows or pointers that outlive
    // a test.
    std::unique_ptr<TAmbienteTeste> amb;
    QStringList erros;
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }

    // The result is asked for under the field name "v", which is why each query passed here must
    // alias its single column AS v.
    QVariant volte(const QString &sql) { return Geral->Volte(sql, u"v"_s); }
    template <class T> void mostra(T &f) {
        f.show();
        f.activateWindow();
        // Focus checks and key presses need an active window. A failure here returns only from
        // this helper; the test goes on and is already marked as failed.
        QVERIFY(QTest::qWaitForWindowActive(&f));
    }
    // `item` is the position in the window's own search list, so its meaning changes with the
    // window: 1 is the state for cities but the district for streets. The text is set after the
    // item because choosing a search column can empty it.
    void procura(TfrmCadSPBase &f, int item, const QString &texto) {
        f.cmbLocalizaPor->setCurrentIndex(item);
        f.EdtTextoLocaliza->setText(texto);
        QTest::mouseClick(f.BtnLocaliza, Qt::LeftButton);
    }
    void seleciona(TfrmCadSPBase &f, const QString &campo, const QString &valor) {
        // The match is on the whole text and is case sensitive, so "PADRÃO" does not stop at
        // "PADRÃO COM IGPM". Only rows already loaded in the list can be found.
        const int linha = coluna(f, campo).indexOf(valor);
        QVERIFY2(linha >= 0, qPrintable(valor));
        f.dbg->setCurrentIndex(f.DTS->index(linha, 0));
    }

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>(true);
        // This comes before the lines that use Geral, the global object that the windows share for
        // the user, the permissions and the value handed back by a lookup.
        amb->criaGeral();
        Geral->idUsuario = 1;
        // With both codes the state picker opens as a full registration, where a state can be
        // added. With 102012000 alone it only lets the user look up a state, as
        // localizadorDeEstadoSemCodigoEhConsulta checks.
        Geral->Permissoes = QStringList{"102011000", "102012000"};
        amb->dm().ADOConnectionVarzelonte.Open();
        erros.clear();
        TAplicacao::instancia()->setOnException([this](const Exception &e) { erros << e.Message(); });
    }
    void cleanup() {
        // The handler set in init refers to this object, so it is taken off before the environment
        // goes away.
        TAplicacao::instancia()->setOnException({});
        amb.reset();
    }

    // ---- States

    void estadoBuscaSemLimite() {
        // 120 abbreviations, each its own (a state is unique), all found by a search for "Z".
        QStringList siglas;
        // Four forms of Z times 34 characters would give 136 pairs; the cap stops at 120, after
        // three full runs of 34 and 18 pairs of the last form. P is left out of the characters so
        // that the search for "p" below does not find these rows.
        for (const QChar z : u"ZŽŹŻ"_s)
            for (const QChar c : u"0123456789ABCDEFGHIJKLMNOQRSTUVWXY"_s)
                if (siglas.size() < 120)
                    siglas << u"('%1%2')"_s.arg(z, c);
        amb->script(u"dbVarzelonte"_s, u"INSERT INTO estado (sgEstado) VALUES "_s + siglas.join(u", "_s));
        TfrmCadEstado f;
        mostra(f);
        QCOMPARE(f.windowTitle(), u"Cadastro de Estados"_s);
        // The list shown on opening stops at 100 rows although the table has more than 120. A
        // search has no such limit, which the 120 rows at the end prove.
        QCOMPARE(f.DTS->rowCount(), 100);
        QCOMPARE(f.DTS->headerData(0, Qt::Horizontal).toString(), u"Sigla"_s);
        procura(f, 0, u"p"_s);
        // The filter drops ES and MS from the expected list and leaves the seven abbreviations
        // with a P, at either position. A lower-case "p" has to find them all, in alphabetical
        // order.
        QCOMPARE(coluna(f, u"sgEstado"_s),
                 (QStringList{"AP", "ES", "MS", "PA", "PB", "PE", "PI", "PR", "SP"}).filter(u"P"_s));
        procura(f, 0, u"Z"_s);
        QCOMPARE(f.DTS->rowCount(), 120);
    }

    void estadoIncluiAlteraEExclui() {
        TfrmCadEstado f;
        mostra(f);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QTest::keyClicks(f.EdtSgEstado, u"XYZ"_s);
        QCOMPARE(f.EdtSgEstado->text(), u"XY"_s); // the column's length
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QVERIFY(msgs().registros.isEmpty());
        // After a successful save, ChaveID holds the key of the new row, so the check reads
        // exactly the row that this window wrote.
        QCOMPARE(volte(u"SELECT sgEstado AS v FROM estado WHERE idEstado = %1"_s.arg(f.ChaveID)).toString(),
                 u"XY"_s);
        // A second state with the same abbreviation is refused.
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        // Lower case is typed on purpose: uniqueness ignores case, so "xy" clashes with the stored
        // "XY", while the message quotes the text as it was typed.
        QTest::keyClicks(f.EdtSgEstado, u"xy"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Tentativa de Inserir falhou!\r\rJá existe um estado com a sigla 'xy'."_s);
        f.tbtCancelaClick();
        // A state with cities cannot go, and the message says why.
        procura(f, 0, u"SP"_s);
        // The answer to the confirmation has to be queued before the click, because the question
        // is asked and answered while the click is being handled.
        msgs().responde(Resultado::Sim);
        QTest::mouseClick(f.tbtExclui, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Tentativa de Excluir falhou!\r\rO registro está em uso (cidades)."_s);
        QCOMPARE(volte(u"SELECT COUNT(*) AS v FROM estado WHERE sgEstado = 'SP'"_s).toInt(), 1);
    }

    void procedimentoNaoCortaTexto() {
        // The procedure is called directly, without the window whose edit stops at two letters.
        // Three letters must raise an error; storing "AB" silently would lose data.
        TProcedimento sp(&amb->dm().ADOConnectionVarzelonte, u"dbo.SPItbgEstado;1"_s);
        sp.set(u"@sgEstado"_s, u"ABC"_s);
        QVERIFY_THROWS_EXCEPTION(EOleException, sp.ExecProc());
        TProcedimento bairro(&amb->dm().ADOConnectionVarzelonte, u"dbo.SPUtbgBairro;1"_s);
        bairro.set(u"@idBairro"_s, 1).set(u"@idCidade"_s, 1);
        // The update is given the row's current version, read just before the call.
        bairro.set(u"@nrVersao"_s, volte(u"SELECT nrVersao AS v FROM bairro WHERE idBairro = 1"_s));
        bairro.set(u"@nmBairro"_s, QString(45, QLatin1Char('b')));
        bairro.ExecProc();
        QCOMPARE(volte(u"SELECT LENGTH(nmBairro) AS v FROM bairro WHERE idBairro = 1"_s).toInt(), 45);
        bairro.set(u"@nmBairro"_s, QString(51, QLatin1Char('b')));
        QVERIFY_THROWS_EXCEPTION(EOleException, bairro.ExecProc());
    }

    // ---- Cities and the state picker

    void cidadeEscolheEstadoNoLocalizador() {
        TfrmCadCidade f;
        mostra(f);
        QCOMPARE(f.DTS->columnCount(), 3); // the state's key and the row's version stay out
        QCOMPARE(f.DTS->colunaDoCampo(u"idEstado"_s), -1);
        QCOMPARE(f.DTS->headerData(f.DTS->colunaDoCampo(u"sgEstado"_s), Qt::Horizontal).toString(),
                 u"Estado"_s);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QTest::keyClicks(f.EdtNmCidade, u"Itupeva"_s);
        // The choice is armed first because trigger() does not return until the lookup has closed.
        escolheNaLocalizacao<TfrmCadEstado>(this, u"sgEstado"_s, u"SP"_s);
        f.bedtEstadoBotao->trigger();
        QCOMPARE(f.bedtEstado->text(), u"SP"_s);
        // Coringa is the shared place through which a lookup hands back its key. It must be empty
        // after use, or a later lookup that is cancelled could appear to have returned this state.
        QVERIFY(Geral->Coringa.isEmpty());
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QVERIFY(msgs().registros.isEmpty());
        QCOMPARE(volte(u"SELECT idEstado AS v FROM cidade WHERE nmCidade = 'Itupeva'"_s).toInt(), 25);
    }

    void cidadeLocalizadorCancelado() {
        TfrmCadCidade f;
        mostra(f);
        f.dbgDblClick(); // Várzea Paulista, SP
        QTest::mouseClick(f.tbtAltera, Qt::LeftButton);
        QCOMPARE(f.bedtEstado->text(), u"SP"_s);
        QVERIFY(f.lblAviso->isVisible());
        // A leftover key is planted: 13 is MG. If the cancelled lookup took it as its answer, the
        // city would change from SP to MG; the checks below want SP kept and the leftover cleared.
        Geral->Coringa = u"13"_s;
        naJanelaModal(this, [] {
            TfrmCadEstado *e = janelaModal<TfrmCadEstado>();
            QVERIFY(e);
            e->EdtTextoLocaliza->setFocus();
            QTest::keyClick(e->EdtTextoLocaliza, Qt::Key_Escape);
        });
        f.bedtEstadoBotao->trigger();
        QCOMPARE(f.bedtEstado->text(), u"SP"_s);
        QVERIFY(Geral->Coringa.isEmpty());
    }

    void cidadeNaoMudaDeEstado() {
        TfrmCadCidade f;
        mostra(f);
        f.dbgDblClick();
        QTest::mouseClick(f.tbtAltera, Qt::LeftButton);
        // The picker accepts another state even during an update. The refusal comes only on
        // saving, so the window shows MG while the stored row keeps 25, the key of SP.
        escolheNaLocalizacao<TfrmCadEstado>(this, u"sgEstado"_s, u"MG"_s);
        f.bedtEstadoBotao->trigger();
        QCOMPARE(f.bedtEstado->text(), u"MG"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(),
                 u"Tentativa de Alterar falhou!\r\rUma cidade não muda de estado: cadastre a "
                 "cidade no outro estado."_s);
        QCOMPARE(volte(u"SELECT idEstado AS v FROM cidade WHERE idCidade = 1"_s).toInt(), 25);
    }

    void cidadeNovoEstadoGravadoNoLocalizador() {
        TfrmCadCidade f;
        mostra(f);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        // OK is never pressed in these steps: saving the new state must by itself hand it back to
        // the city window. A lookup still open afterwards would be cancelled by naJanelaModal and
        // ZZ would not be shown.
        naJanelaModal(this, [] {
            TfrmCadEstado *e = janelaModal<TfrmCadEstado>();
            QVERIFY(e);
            QTest::mouseClick(e->tbtInclui, Qt::LeftButton);
            QTest::keyClicks(e->EdtSgEstado, u"ZZ"_s);
            QTest::mouseClick(e->tbtGrava, Qt::LeftButton);
        });
        f.bedtEstadoBotao->trigger();
        QCOMPARE(f.bedtEstado->text(), u"ZZ"_s);
        QVERIFY(Geral->Coringa.isEmpty());
    }

    void localizadorDeEstadoSemCodigoEhConsulta() {
        // The permission is removed before any window is created, so both the city window and the
        // lookup it opens see the reduced list.
        Geral->Permissoes = QStringList{"102012000"};
        TfrmCadCidade f;
        mostra(f);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        naJanelaModal(this, [] {
            TfrmCadEstado *e = janelaModal<TfrmCadEstado>();
            QVERIFY(e);
            QCOMPARE(e->windowTitle(), u"Localizar Estados"_s);
            QCOMPARE(QApplication::activeModalWidget()->windowTitle(), u"Localizar Estados"_s);
            QVERIFY(!e->ToolBar1->isVisible());
            QVERIFY(!e->PGC->tabBar()->isVisible());
            QVERIFY(e->btnOK->isVisible());
            QTest::mouseClick(e->btnOK, Qt::LeftButton);
        });
        f.bedtEstadoBotao->trigger();
        QCOMPARE(f.bedtEstado->text(), u"AC"_s); // the first row
    }

    // A search text of thousands of "%" once made SQLite refuse the pattern in English; the text
    // that reaches SQL is capped, and the search just finds nothing.
    void buscaLongaDemaisEhCortada() {
        TfrmCadEstado f;
        mostra(f);
        f.EdtTextoLocaliza->setText(QString(30000, '%'));
        QCOMPARE(f.EdtTextoLocaliza->text().size(), TfrmCadSPBase::MaximoBusca);
        // The pattern has one wildcard at each end and two characters for each "%" of the text,
        // since a literal "%" has to be escaped: a single "%" gives 2 + 2 x 1 = 4. Calling the
        // function with the full 30000 shows that it applies the cap itself and does not depend on
        // the edit.
        QCOMPARE(TfrmCadSPBase::PadraoContem(QString(30000, '%')).size(), 2 + 2 * TfrmCadSPBase::MaximoBusca);
        f.cmbLocalizaPor->setCurrentIndex(0);
        f.btnLocalizaClick();
        // The escaped "%" is searched as an ordinary character, which no abbreviation contains.
        // Unescaped, it would match every state.
        QCOMPARE(f.DTS->rowCount(), 0);
        QVERIFY(msgs().registros.isEmpty());
    }

    // OK on an empty list hands back nothing: not the state viewed before the search.
    void localizadorComListaVaziaNaoDevolveNada() {
        TfrmCadCidade f;
        mostra(f);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        bool aberta = false;
        naJanelaModal(this, [this, &aberta] {
            TfrmCadEstado *e = janelaModal<TfrmCadEstado>();
            QVERIFY(e);
            procura(*e, 0, u"zzz"_s);
            QCOMPARE(e->DTS->rowCount(), 0);
            QTest::mouseClick(e->btnOK, Qt::LeftButton);
            // This is noted inside the steps, before naJanelaModal cancels the window, and shows
            // that OK on an empty list kept the lookup open. The reference capture is valid
            // because trigger() below returns only after the window has closed.
            aberta = QApplication::activeModalWidget() != nullptr;
        });
        f.bedtEstadoBotao->trigger();
        QVERIFY(aberta);
        QCOMPARE(msgs().ultimo(), u"Nenhum registro selecionado!"_s);
        QVERIFY(f.bedtEstado->text().isEmpty());
    }

    void cidadeMostradaEhGravada() {
        TfrmCadCidade f;
        mostra(f);
        // Without a state shown, nothing is saved.
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QVERIFY(f.bedtEstado->text().isEmpty());
        QTest::keyClicks(f.EdtNmCidade, u"Sem Estado"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Informe o Estado!"_s);
        // A refused save leaves the window in insert mode, so the user can complete the record.
        // That is why the test has to cancel before it searches.
        QCOMPARE(f.GetOp(), TOperacao::i);
        QCOMPARE(volte(u"SELECT COUNT(*) AS v FROM cidade WHERE nmCidade = 'Sem Estado'"_s).toInt(), 0);
        f.tbtCancelaClick();
        // After viewing a city of MG, a new city shows and gets MG.
        procura(f, 0, u"belo"_s);
        f.dbgDblClick();
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        // The new city is proposed with the state of the city last opened. The point is that the
        // key saved, 13, belongs to the state on screen and not to some earlier choice.
        QCOMPARE(f.bedtEstado->text(), u"MG"_s);
        QTest::keyClicks(f.EdtNmCidade, u"Contagem"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(volte(u"SELECT idEstado AS v FROM cidade WHERE nmCidade = 'Contagem'"_s).toInt(), 13);
    }

    void cidadeBuscaPorEstadoSemAcento() {
        TfrmCadCidade f;
        mostra(f);
        // The search ignores accents and case: "sao" finds "São Paulo", and "mg" finds the city by
        // its state's abbreviation.
        procura(f, 0, u"sao"_s);
        QCOMPARE(coluna(f, u"nmCidade"_s), QStringList{"São Paulo"});
        procura(f, 1, u"mg"_s);
        QCOMPARE(coluna(f, u"nmCidade"_s), QStringList{"Belo Horizonte"});
    }

    // ---- Districts and the city picker

    void bairroColunasEFiltroDaCidade() {
        TfrmCadBairro f;
        mostra(f);
        QCOMPARE(f.windowTitle(), u"Cadastro de Bairros"_s);
        QCOMPARE(f.DTS->headerData(2, Qt::Horizontal).toString(), u"Estado"_s);
        QCOMPARE(f.DTS->texto(0, 2).size(), 2);
        // More than four rows now makes the four rows at the end meaningful: they show that the
        // filter really narrowed the list.
        QVERIFY(f.DTS->rowCount() > 4);
        procura(f, 0, u"acacias"_s);
        f.dbgDblClick(); // Jardim das Acácias, Várzea Paulista
        QCOMPARE(f.idCidade, 1);
        QCOMPARE(f.bedtCidade->text(), u"Várzea Paulista"_s);
        QCOMPARE(f.edtSgEstado->text(), u"SP"_s);
        // F5 in the list keeps only the districts of the city of the record last opened, here city
        // 1. The grid needs the focus, as the key is sent to it.
        f.PGC->setCurrentWidget(f.tbsLista);
        f.dbg->setFocus();
        QTest::keyClick(f.dbg, Qt::Key_F5);
        // removeDuplicates returns how many entries it removed. Four rows with the same city lose
        // three, so 3 here, with the row count of 4 below, means that a single city is listed.
        QCOMPARE(coluna(f, u"nmCidade"_s).removeDuplicates(), 3);
        const QStringList cidades = coluna(f, u"idCidade"_s);
        QCOMPARE(QSet<QString>(cidades.begin(), cidades.end()), QSet<QString>{"1"});
        QCOMPARE(f.DTS->rowCount(), 4);
    }

    void bairroBotaoDaCidade() {
        TfrmCadBairro f;
        mostra(f);
        seleciona(f, u"nmBairro"_s, u"Batel"_s);
        QTest::mouseClick(f.tbtAltera, Qt::LeftButton);
        // A district's city can be chosen only while inserting, so the button is off during an
        // update and on again for the new district below.
        QVERIFY(!f.bedtCidadeBotao->isEnabled());
        QVERIFY(f.lblAviso->isVisible());
        QCOMPARE(f.bedtCidade->text(), u"Curitiba"_s);
        f.tbtCancelaClick();
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QVERIFY(f.bedtCidadeBotao->isEnabled());
        QCOMPARE(f.bedtCidade->text(), u"Curitiba"_s); // the city saved is the city shown
        QTest::keyClicks(f.EdtNmBairro, u"Água Verde"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(volte(u"SELECT idCidade AS v FROM bairro WHERE nmBairro = 'Água Verde'"_s).toInt(), 7);
    }

    void bairroEscolheCidadeNoLocalizador() {
        TfrmCadBairro f;
        mostra(f);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QVERIFY(f.bedtCidade->text().isEmpty());
        QTest::keyClicks(f.EdtNmBairro, u"Jardim Paulista"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Informe a Cidade!"_s);
        escolheNaLocalizacao<TfrmCadCidade>(this, u"nmCidade"_s, u"Jundiaí"_s);
        f.bedtCidadeBotao->trigger();
        QCOMPARE(f.bedtCidade->text(), u"Jundiaí"_s);
        QCOMPARE(f.edtSgEstado->text(), u"SP"_s);
        QCOMPARE(f.idCidade, 2);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(volte(u"SELECT idCidade AS v FROM bairro WHERE nmBairro = 'Jardim Paulista'"_s).toInt(), 2);
        QVERIFY(Geral->Coringa.isEmpty());
    }

    void exclusaoComFilhosRecusada_data() {
        QTest::addColumn<QString>("procedimento");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("retorno");
        // A return of 1 means the row was deleted and -1 that it was not, either because other
        // rows depend on it or because the key does not exist, as with street 999. The refusal
        // comes back as a value, not as an exception.
        QTest::newRow("estado com cidades") << "SPDtbgEstado"
                                            << "@idEstado" << 25 << -1;
        QTest::newRow("estado sem cidades") << "SPDtbgEstado"
                                            << "@idEstado" << 1 << 1;
        QTest::newRow("cidade com bairros") << "SPDtbgCidade"
                                            << "@idCidade" << 1 << -1;
        QTest::newRow("bairro com ruas") << "SPDtbgBairro"
                                         << "@idBairro" << 1 << -1;
        QTest::newRow("bairro sem ruas") << "SPDtbgBairro"
                                         << "@idBairro" << 14 << 1;
        QTest::newRow("rua") << "SPDtbgLogradouro"
                             << "@idLogradouro" << 14 << 1;
        QTest::newRow("rua inexistente") << "SPDtbgLogradouro"
                                         << "@idLogradouro" << 999 << -1;
    }
    void exclusaoComFilhosRecusada() {
        QFETCH(QString, procedimento);
        QFETCH(QString, chave);
        QFETCH(int, id);
        QFETCH(int, retorno);
        TProcedimento sp(&amb->dm().ADOConnectionVarzelonte, procedimento);
        sp.set(chave, id);
        sp.ExecProc();
        QCOMPARE(sp.get(u"@Retorno"_s).toInt(), retorno);
    }

    void paiAusenteRecusado_data() {
        QTest::addColumn<QString>("procedimento");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("pai");
        QTest::newRow("cidade") << "SPItbgCidade"
                                << "@nmCidade"
                                << "@idEstado";
        QTest::newRow("bairro") << "SPItbgBairro"
                                << "@nmBairro"
                                << "@idCidade";
        QTest::newRow("rua") << "SPItbgLogradouro2"
                             << "@dsLogradouro"
                             << "@idBairro";
    }
    void paiAusenteRecusado() {
        QFETCH(QString, procedimento);
        QFETCH(QString, nome);
        QFETCH(QString, pai);
        // 0 stands for a parent that was never chosen and 999 for a key with no row behind it.
        // Both must be refused in the same way, with -1 and a message instead of an orphan row.
        for (int idPai : {0, 999}) {
            TProcedimento sp(&amb->dm().ADOConnectionVarzelonte, procedimento);
            sp.set(nome, u"Órfão"_s);
            sp.set(pai, idPai);
            sp.ExecProc();
            QCOMPARE(sp.get(u"@Retorno"_s).toInt(), -1);
            // Two endings are accepted because Portuguese agrees with the parent's gender: "o
            // excluiu" for a state or district, "a excluiu" for a city.
            QVERIFY2(sp.Aviso().endsWith(u"não existe mais: outro usuário o excluiu."_s) ||
                         sp.Aviso().endsWith(u"não existe mais: outro usuário a excluiu."_s),
                     qPrintable(sp.Aviso()));
        }
    }

    // The CEP stands beside the street: Tab goes there from the street, then to the district; city and
    // state follow the district and are never visited.
    void logradouroOrdemDoTab() {
        TfrmCadLogradouro f;
        mostra(f);
        QVERIFY(QTest::qWaitForWindowActive(&f));
        seleciona(f, u"dsLogradouro"_s, u"Rua dos Ipês"_s);
        f.dbgDblClick();
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QCOMPARE(f.bedtBairro->text(), u"Jardim das Acácias"_s); // proposed
        f.edtNmLogradouro->setFocus();
        QTest::keyClicks(f.edtNmLogradouro, u"Rua do Tab"_s);
        QTest::keyClick(f.edtNmLogradouro, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.edtCdCEP);
        // The CEP edit is masked, so the cursor is put at the start before typing; otherwise the
        // digits would go in from wherever the cursor stood. The database gets the eight digits
        // without the hyphen that the edit shows.
        f.edtCdCEP->home(false);
        QTest::keyClicks(f.edtCdCEP, u"13224555"_s);
        QTest::keyClick(f.edtCdCEP, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.bedtBairro);
        QCOMPARE(f.edtCidade->focusPolicy(), Qt::NoFocus);
        QVERIFY(f.edtCidade->isReadOnly() && f.edtSgEstado->isReadOnly());
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QVERIFY2(msgs().registros.isEmpty(), qPrintable(msgs().ultimo()));
        QCOMPARE(volte(u"SELECT cdCEP AS v FROM logradouro WHERE dsLogradouro = 'Rua do Tab'"_s).toString(),
                 u"13224555"_s);
    }

    // ---- Streets

    void logradouroCEPSoDigitos_data() {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("gravado");
        QTest::newRow("completo") << "12345678"
                                  << "12345678";
        QTest::newRow("parcial") << "1234"
                                 << "1234";
        QTest::newRow("vazio") << ""
                               << "";
    }
    void logradouroCEPSoDigitos() {
        QFETCH(QString, digitado);
        QFETCH(QString, gravado);
        TfrmCadLogradouro f;
        mostra(f);
        QCOMPARE(f.DTS->rowCount(), 14);
        seleciona(f, u"dsLogradouro"_s, u"Rua dos Ipês"_s);
        f.dbgDblClick();
        QCOMPARE(f.edtCdCEP->text(), u"13224-020"_s);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QCOMPARE(f.bedtBairro->text(), u"Jardim das Acácias"_s); // proposed
        QCOMPARE(f.edtCidade->text(), u"Várzea Paulista"_s);
        QVERIFY(f.bedtBairroBotao->isEnabled());
        QTest::keyClicks(f.edtNmLogradouro, u"Rua Nova"_s);
        f.edtCdCEP->setFocus();
        f.edtCdCEP->home(false);
        QTest::keyClicks(f.edtCdCEP, digitado);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QVERIFY(msgs().registros.isEmpty());
        // A partial CEP is stored as just the digits typed, with no hyphen or blanks from the
        // mask. For the empty case, toString gives "" for both null and empty text, so this check
        // does not tell them apart.
        QCOMPARE(volte(u"SELECT cdCEP AS v FROM logradouro WHERE dsLogradouro = 'Rua Nova'"_s).toString(),
                 gravado);
        QCOMPARE(volte(u"SELECT idBairro AS v FROM logradouro WHERE dsLogradouro = 'Rua Nova'"_s).toInt(), 1);
    }

    void logradouroBuscas() {
        // The rows are built to separate the kinds of search. "Vila Central" has "cen" inside the
        // name but must not answer a district search for "cen", which matches only from the start;
        // "Rua Interna" must be found by "inter" in the middle. "Rua Perdida" points to a district
        // that does not exist and must still be listed, with a null district.
        amb->script(
            u"dbVarzelonte"_s,
            u"INSERT INTO bairro (idBairro, nmBairro, idCidade) VALUES (20, 'Vila Central', 1);"
            "INSERT INTO logradouro (idLogradouro, dsLogradouro, idBairro, cdCEP) VALUES (30, 'Rua Interna', "
            "20, '13220999');"
            "INSERT INTO logradouro (idLogradouro, dsLogradouro, idBairro, cdCEP) VALUES (31, 'Rua Perdida', 999, NULL);"_s);
        TfrmCadLogradouro f;
        mostra(f);
        QCOMPARE(f.DTS->valor(0, u"dsLogradouro"_s).toString(), u"Rua Perdida"_s);
        QVERIFY(f.DTS->valor(0, u"nmBairro"_s).isNull());
        procura(f, 1, u"cen"_s);
        const QStringList bairros = coluna(f, u"nmBairro"_s);
        QCOMPARE(QSet<QString>(bairros.begin(), bairros.end()), QSet<QString>{"Centro"});
        procura(f, 0, u"inter"_s);
        QCOMPARE(coluna(f, u"dsLogradouro"_s), QStringList{"Rua Interna"});
        procura(f, 2, u"jun"_s);
        // One duplicate removed from two rows means that both streets are in the same city.
        QCOMPARE(coluna(f, u"nmCidade"_s).removeDuplicates(), 1);
        QCOMPARE(f.DTS->rowCount(), 2);
        // Choosing a search column empties the text.
        f.cmbLocalizaPor->setFocus();
        // A real key press is used because it is a choice made by the user, moving from the third
        // search column to the second.
        QTest::keyClick(f.cmbLocalizaPor, Qt::Key_Up);
        QVERIFY(f.EdtTextoLocaliza->text().isEmpty());
    }

    void logradouroFiltroDoBairroEBotao() {
        TfrmCadLogradouro f;
        mostra(f);
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        seleciona(f, u"dsLogradouro"_s, u"Avenida Varzelonte"_s);
        f.dbgDblClick();
        QCOMPARE(f.idBairro, 4);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        // The tint while inserting is the reference for the one taken during the update. Comparing
        // the two, with half as the limit, avoids fixed colour values that would change with the
        // style.
        const double ativo = tintaDoBotao(*f.bedtBairro);
        f.tbtCancelaClick();
        QTest::mouseClick(f.tbtAltera, Qt::LeftButton);
        QVERIFY(!f.bedtBairroBotao->isEnabled());
        // It does nothing while updating, and it looks so: its icon is drawn faint.
        const double inativo = tintaDoBotao(*f.bedtBairro);
        QVERIFY2(ativo > 0 && inativo < 0.5 * ativo, qPrintable(u"%1 / %2"_s.arg(inativo).arg(ativo)));
        f.tbtCancelaClick();
        f.PGC->setCurrentWidget(f.tbsLista);
        f.dbg->setFocus();
        QTest::keyClick(f.dbg, Qt::Key_F5);
        // F5 filters by the district of the street opened above, so the three rows left all carry
        // key 4.
        QCOMPARE(coluna(f, u"idBairro"_s), (QStringList{"4", "4", "4"}));
    }

    void logradouroEscolheBairro() {
        TfrmCadLogradouro f;
        mostra(f);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QTest::keyClicks(f.edtNmLogradouro, u"Rua do Bosque"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Informe o Bairro!"_s);
        escolheNaLocalizacao<TfrmCadBairro>(this, u"nmBairro"_s, u"Botujuru"_s);
        f.bedtBairroBotao->trigger();
        QCOMPARE(f.bedtBairro->text(), u"Botujuru"_s);
        QCOMPARE(f.edtCidade->text(), u"Campo Limpo Paulista"_s);
        QCOMPARE(f.edtSgEstado->text(), u"SP"_s);
        QVERIFY(Geral->Coringa.isEmpty());
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(
            volte(u"SELECT idBairro AS v FROM logradouro WHERE dsLogradouro = 'Rua do Bosque'"_s).toInt(), 9);
    }

    // ---- Contract and charge types

    void tipoContrato() {
        TfrmCadTipoContrato f;
        mostra(f);
        QCOMPARE(coluna(f, u"nmTipoContrato"_s),
                 (QStringList{"PERMUTA", "VENDA DIRETA", "VENDA POR IMOBILIÁRIA"}));
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        // A name made only of spaces counts as missing. The edit keeps those spaces and the focus,
        // so the next letters are typed after them.
        QTest::keyClicks(f.edtTipoContrato, u"   "_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Informe O Nome do Tipo de Contrato!"_s);
        QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.edtTipoContrato));
        QTest::keyClicks(f.edtTipoContrato, u"loca"_s);
        f.edtTipoContrato->insert(u"ção "_s); // typed, as keys QTest cannot send
        QCOMPARE(f.edtTipoContrato->text(), u"   LOCAÇÃO "_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        // The name is stored as typed, with its outer spaces, and trimmed only when the record is
        // shown again, as the check after the double click proves. The edit itself turns the
        // letters into capitals.
        QCOMPARE(volte(u"SELECT nmTipoContrato AS v FROM TipoContrato WHERE idTipoContrato = 4"_s).toString(),
                 u"   LOCAÇÃO "_s);
        f.dbgDblClick();
        QCOMPARE(f.edtTipoContrato->text(), u"LOCAÇÃO"_s);
        procura(f, 0, u"imobiliaria"_s);
        QCOMPARE(coluna(f, u"idTipoContrato"_s), QStringList{"2"});
    }

    void tipoCobrancaValoresNulos() {
        TfrmCadTipoCobranca f;
        mostra(f);
        QCOMPARE(f.DTS->texto(0, 3), u"Não"_s);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QVERIFY(!f.edtIGPM->isEnabled());
        QTest::keyClicks(f.edtTipoCobranca, u"zerado"_s);
        f.edtIGPM->setValor(-3); // not validated nor stored while the box is clear
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QVERIFY(msgs().registros.isEmpty());
        const int id = f.ChaveID;
        // Amounts left at zero are stored as NULL, and so is the -3, because the box is clear.
        // SetFields below turns each NULL back into 0 on screen.
        QCOMPARE(volte(u"SELECT COUNT(*) AS v FROM TipoCobranca WHERE idTipoCobranca = %1 AND "
                       "prMulta IS NULL AND prJuros IS NULL AND vlDespesaAdministrativa IS NULL AND "
                       "vlDespesaJudicial IS NULL AND vlDespesaExtraJudicial IS NULL AND "
                       "prIGPM IS NULL AND flUtilizarIGPM = 0"_s.arg(id))
                     .toInt(),
                 1);
        f.SetFields();
        QCOMPARE(f.edtMulta->Valor(), 0.0);
        QCOMPARE(f.edtIGPM->Valor(), 0.0);
        QCOMPARE(f.edtTipoCobranca->text(), u"ZERADO"_s);
        // Checked with 0: the flag without a percentage.
        QTest::mouseClick(f.tbtAltera, Qt::LeftButton);
        // The click is aimed near the left edge, on the box itself. The default position is the
        // centre of the widget, which can lie beyond the box and its text and would then do
        // nothing.
        QTest::mouseClick(f.chkIGPM, Qt::LeftButton, {}, QPoint(6, f.chkIGPM->height() / 2));
        QVERIFY(f.edtIGPM->isEnabled());
        f.edtJuros->setValor(1.5);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        const QString onde = u" FROM TipoCobranca WHERE idTipoCobranca = %1"_s.arg(id);
        QCOMPARE(volte(u"SELECT flUtilizarIGPM AS v"_s + onde).toInt(), 1);
        // Checking the box with a percentage of 0 stores the flag as 1 and the percentage as NULL,
        // so code that reads this table must not take a set flag as proof of a percentage.
        QVERIFY(volte(u"SELECT prIGPM AS v"_s + onde).isNull());
        QCOMPARE(volte(u"SELECT prJuros AS v"_s + onde).toDouble(), 1.5);
    }

    void tipoCobrancaValidacao_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("multa") << "edtMulta"
                               << "O Valor da Multa Não Pode ser Negativo!";
        QTest::newRow("juros") << "edtJuros"
                               << "O Valor do Juros Não Pode ser Negativo!";
        QTest::newRow("adm") << "edtDespesaAdm"
                             << "O Valor da Despesa Administrativa Não Pode ser Negativo!";
        QTest::newRow("jud") << "edtDespesaJuri"
                             << "O Valor da Despesa Juridica Não Pode ser Negativo!";
        QTest::newRow("extra") << "edtDespesaExtraJud"
                               << "O Valor da Despesa Extra Judicial Não Pode ser Negativo!";
        QTest::newRow("igpm") << "edtIGPM"
                              << "O Valor do IGPM Não Pode ser Negativo!";
    }
    void tipoCobrancaValidacao() {
        QFETCH(QString, campo);
        QFETCH(QString, mensagem);
        TfrmCadTipoCobranca f;
        mostra(f);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QTest::keyClicks(f.edtTipoCobranca, u"negativo"_s);
        // The box is checked in each case, since the IGPM value is validated only then. The other
        // fields stay at zero, so the message can come only from the field set to -1.
        f.chkIGPM->setChecked(true);
        // The field is found by its object name, so renaming that object in the window breaks this
        // lookup even though the code still compiles.
        auto *e = f.findChild<TFloatEdt *>(campo);
        QVERIFY(e);
        e->setValor(-1);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(e));
        QCOMPARE(f.GetOp(), TOperacao::i);
        // The count is still the demo's three rows, so the refusal came before anything was
        // written.
        QCOMPARE(volte(u"SELECT COUNT(*) AS v FROM TipoCobranca"_s).toInt(), 3);
    }

    void tipoCobrancaIGPMSegueORegistro() {
        TfrmCadTipoCobranca f;
        mostra(f);
        seleciona(f, u"nmTipoCobranca"_s, u"PADRÃO COM IGPM"_s);
        f.dbgDblClick();
        QVERIFY(f.chkIGPM->isChecked());
        QCOMPARE(f.edtIGPM->text(), u"0,50"_s);
        QTest::mouseClick(f.tbtAltera, Qt::LeftButton);
        QVERIFY(f.edtIGPM->isEnabled());
        // Clearing and checking the box only disables and enables the percentage. The value must
        // survive both clicks, or a slip of the mouse would lose the stored 0,50.
        QTest::mouseClick(f.chkIGPM, Qt::LeftButton, {}, QPoint(6, f.chkIGPM->height() / 2));
        QVERIFY(!f.edtIGPM->isEnabled());
        QTest::mouseClick(f.chkIGPM, Qt::LeftButton, {}, QPoint(6, f.chkIGPM->height() / 2));
        QCOMPARE(f.edtIGPM->Valor(), 0.5); // unchanged by the clicks
        f.tbtCancelaClick();
        f.PGC->setCurrentWidget(f.tbsLista);
        seleciona(f, u"nmTipoCobranca"_s, u"PADRÃO"_s);
        // The update starts straight from the list, without opening the record first. The box and
        // the percentage must follow the newly selected row, not the one with IGPM that was open
        // before.
        QTest::mouseClick(f.tbtAltera, Qt::LeftButton);
        QVERIFY(!f.chkIGPM->isChecked());
        QVERIFY(!f.edtIGPM->isEnabled());
    }
};

VZ_TEST_MAIN(TstCadastros)
#include "tst_cadastros.moc"

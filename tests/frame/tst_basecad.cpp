// The registration bases driven through a small registration over a test table: toolbar states,
// permissions, the close question, the save/delete protocol with its refusals and errors, search,
// F5, the lookup mode and the master/detail layouts.

#include "Fixtures.h"

#include "Erros.h"
#include "FloatEdt.h"
#include "ModeloConsulta.h"
#include "ServidorLocal.h"
#include "ufrmCad_SP.h"
#include "ufrmCad_SPMestreDetalhe.h"
#include "ufrmSimples.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The size is 0 because only text parameters carry a length here. The direction defaults to input,
// so the declarations below name one only for values that come back: the new key, the version and
// @Retorno.
TDefParametro inteiro(const char *nome, TDirecao d = TDirecao::Entrada) {
    return {QString::fromLatin1(nome), TTipoParam::Inteiro, d, 0};
}
TDefParametro texto(const char *nome, int tamanho) {
    return {QString::fromLatin1(nome), TTipoParam::Texto, TDirecao::Entrada, tamanho};
}
// Input/output parameter that each of the three procedures declares last. It carries the outcome:
// -1 is a refusal, while 1 and Null both count as success.
TDefParametro retorno() {
    return inteiro("@Retorno", TDirecao::EntradaSaida);
}

// The test procedures act on the name they get: "RECUSA" is refused (-1), "RECUSADO" raises a
// refusal of the data's rules, "ERRO" raises an error, "NULO" answers with a Null @Retorno.
void registraProcedimentosTeste(TServidorLocal &s) {
    // Shared by the insert and the update. It returns true only when the caller may go on to
    // write; on false, @Retorno already holds -1. The "ERRO" and "RECUSADO" cases leave by
    // exception, so the caller never reaches its SQL.
    auto resposta = [](TContextoProc &c) -> bool {
        const QString nome = c["@nmTeste"].toString();
        if (nome == QLatin1String("ERRO"))
            throw EOleException(u"Falha simulada"_s);
        if (nome == QLatin1String("RECUSADO"))
            c.erro(u"Já existe um teste com este nome."_s);
        if (nome == QLatin1String("RECUSA")) {
            c.define(u"@Retorno"_s, -1);
            return false;
        }
        // QVariant() is the Null answer, and it still returns true: the row is written and only
        // the outcome is left unsaid. retornoNuloEhSucesso depends on this.
        c.define(u"@Retorno"_s, nome == QLatin1String("NULO") ? QVariant() : QVariant(1));
        return true;
    };
    s.registra({u"SPIteste"_s,
                {inteiro("@idTeste", TDirecao::Saida), texto("@nmTeste", 20), retorno()},
                [resposta](TContextoProc &c) {
                    // Leaving before the INSERT is what keeps a refused name out of the table; the
                    // tests then count the same 5 rows as before.
                    if (!resposta(c))
                        return;
                    // The next key as the embedded server gives a rowid key; PostgreSQL has no such default.
                    c.exec(u"INSERT INTO dbVarzelonte.teste (idTeste, nmTeste) "
                           "SELECT COALESCE(MAX(idTeste), 0) + 1, :n FROM dbVarzelonte.teste"_s,
                           {{u"n"_s, c["@nmTeste"]}});
                    // Read only after the INSERT has run, since the key is born there. With rows 1
                    // to 5 the new key is 5 + 1 = 6; on an empty table COALESCE turns the missing
                    // maximum into 0 and the key is 1. SetKey picks this value up.
                    c.define(u"@idTeste"_s, c.ultimoId());
                }});
    s.registra({u"SPUteste"_s,
                {inteiro("@idTeste"), texto("@nmTeste", 20), inteiro("@nrVersao", TDirecao::EntradaSaida),
                 retorno()},
                [resposta](TContextoProc &c) {
                    // A true answer has already put 1 (or Null) in @Retorno, so the version check
                    // below has to overwrite it when it refuses.
                    if (!resposta(c))
                        return;
                    // The version the window read, as every registration's update compares it.
                    const QVariant atual =
                        c.volte(u"SELECT nrVersao FROM dbVarzelonte.teste WHERE idTeste = :id"_s,
                                {{u"id"_s, c["@idTeste"]}});
                    // A row changed since it was read is refused without writing: the caller gets
                    // the current version and -1. For example, a window that read version 0 is
                    // refused once another save has raised the row to 1.
                    if (atual.toLongLong() != c["@nrVersao"].toLongLong()) {
                        c.define(u"@nrVersao"_s, atual);
                        c.define(u"@Retorno"_s, -1);
                        return;
                    }
                    // Raising nrVersao in the same statement as the change makes every older copy
                    // of the row stale at once, which is what the comparison above relies on.
                    c.exec(u"UPDATE dbVarzelonte.teste SET nmTeste = :n, nrVersao = nrVersao + 1 "
                           "WHERE idTeste = :id"_s,
                           {{u"n"_s, c["@nmTeste"]}, {u"id"_s, c["@idTeste"]}});
                }});
    // Deletion receives just the key, so the behaviour is chosen by the name stored in the row. A
    // test that wants "ERRO" or "FIXO" must first write that name into the table.
    s.registra(
        {u"SPDteste"_s, {inteiro("@idTeste"), retorno()}, [](TContextoProc &c) {
             const QString nome = c.volte(u"SELECT nmTeste FROM dbVarzelonte.teste "
                                          "WHERE idTeste = :id"_s,
                                          {{u"id"_s, c["@idTeste"]}})
                                      .toString();
             if (nome == QLatin1String("ERRO"))
                 c.erro(u"Falha simulada"_s);
             // Returning here skips the DELETE, so the row survives a refusal and @Retorno stays
             // -1.
             if (nome == QLatin1String("FIXO"))
                 return c.define(u"@Retorno"_s, -1);
             c.exec(u"DELETE FROM dbVarzelonte.teste WHERE idTeste = :id"_s, {{u"id"_s, c["@idTeste"]}});
             c.define(u"@Retorno"_s, 1);
         }});
}

// The protocol a registration fills in, shared by the two test windows.
template <class Base> class TCadTeste : public Base {
public:
    TCadTeste() {
        this->setWindowTitle(u"Cadastro de Teste"_s);
        this->cmbLocalizaPor->addItem(u"Nome"_s);
        // The owner prefix and the ";1" suffix are deliberate variations: the procedure is
        // registered as plain SPIteste, so every insert that succeeds also shows that this longer
        // spelling reaches it.
        this->SPI.setProcedureName(u"dbo.SPIteste;1"_s);
        this->SPU.setProcedureName(u"SPUteste"_s);
        this->SPD.setProcedureName(u"SPDteste"_s);
        // The Base constructor has already run, so the page that pagina() returns exists. The page
        // becomes the Qt parent and owns the edit; nothing here deletes it.
        edtNome = new QLineEdit(pagina());
        edtNome->setObjectName(u"edtNome"_s);
        // The same 20 characters as the @nmTeste parameter and the VARCHAR(20) column, so typed
        // text fits both.
        edtNome->setMaxLength(20);
    }
    // Has no general body on purpose: each base needs its own specialization saying where its
    // edits live. Using the template with a further base means adding one more, or the program
    // will not build.
    QWidget *pagina();

    // Builds the query for the list, the single record and the search alike. "WHERE 1=1" lets each
    // condition be appended with AND whether or not another came before it, and the parameters are
    // cleared first so that a ChaveID or t from the previous query does not linger.
    void MontaQry(bool PreencherCampos) override {
        ++chamadasMontaQry;
        this->QRY.limpaParametros();
        QString sql = u"SELECT idTeste, nmTeste, nrVersao FROM teste WHERE 1=1"_s;
        // The base decides when just the current record is wanted. After inserting record 6, for
        // instance, the list holds that one row until F5 brings back the normal listing.
        if (this->FiltraPelaChave(PreencherCampos)) {
            sql += u" AND idTeste = :ChaveID"_s;
            this->QRY.setParam(u"ChaveID"_s, this->ChaveID);
        }
        // The typed text travels as a parameter, so quotes in it stay data, and PadraoContem
        // builds the "contains" pattern, in which a typed % or _ stands for itself. The busca test
        // checks both.
        if (this->GetOp() == TOperacao::l) {
            sql += u" AND "_s + TfrmCadSPBase::CondicaoBusca(u"nmTeste"_s, u"t"_s);
            this->QRY.setParam(u"t"_s, TfrmCadSPBase::PadraoContem(this->EdtTextoLocaliza->text()));
            if (quebraBusca)
                sql += u" AND colunaInexistente = 1"_s;
        }
        // Breaks only the calls that fill the fields, by naming a column that does not exist. The
        // save itself goes through and its reload is what fails.
        if (PreencherCampos && quebraRecarga)
            sql += u" AND colunaInexistente = 1"_s;
        // The order makes the rows predictable: with records 1 to 5 the list shows 1, 2 and 3, so
        // grid row n holds record n + 1. A search gets no limit from Limite and shows all its
        // matches.
        this->QRY.setSQL(sql + u" ORDER BY idTeste"_s + this->Limite(3));
    }
    // Clearing before adding keeps the grid at one column however often this runs. That column is
    // the name, which is why the tests read names from column 0 and take keys from the query or
    // ChaveID.
    void SetVisible() override {
        Geral->LimpaColunas(this->dbg);
        Geral->AdicionaColuna(u"nmTeste"_s, u"Nome"_s, 200, this->dbg, 0);
    }
    // The key is not sent: @idTeste is an output of the insert and comes back through SetKey.
    void SetInsert() override { this->SPI.set(u"@nmTeste"_s, edtNome->text()); }
    void SetUpdate() override {
        this->SPU.set(u"@idTeste"_s, this->ChaveID);
        this->SPU.set(u"@nmTeste"_s, edtNome->text());
    }
    void SetDelete() override { this->SPD.set(u"@idTeste"_s, this->ChaveID); }
    // Valid only after SPI has been executed, because @idTeste is an output that the procedure
    // fills after its INSERT.
    void SetKey() override { this->ChaveID = this->SPI.get(u"@idTeste"_s).toInt(); }
    // With no rows, ChaveID and the edit keep what they had. A key may therefore outlive the
    // record it came from, the case semLinhaCorrenteNadaSeAlteraOuExclui covers.
    void SetFields() override {
        if (!this->TemRegistros())
            return;
        this->ChaveID = this->QRY.FieldByName(u"idTeste"_s).AsInteger();
        edtNome->setText(this->QRY.FieldByName(u"nmTeste"_s).AsString());
    }
    void Foco() override { edtNome->setFocus(); }

    QLineEdit *edtNome;
    // Set by a test after the window is shown, so the first listing works and a later reload
    // fails.
    bool quebraRecarga = false;
    bool quebraBusca = false;
    // Counts the queries built, so a test can tell whether an action reloaded the list even when
    // the rows look the same.
    int chamadasMontaQry = 0;
};

// In the plain registration the edits sit directly on the data page, so enabling or disabling
// tbsDados governs them.
template <> QWidget *TCadTeste<TfrmCad_SP>::pagina() {
    return tbsDados;
}

class TCadTesteMD : public TCadTeste<TfrmCad_SPMestreDetalhe> {
public:
    // Adds two inner pages after tbsPrincipal, giving index 0 tbsPrincipal, 1 tbsFixa2 and 2
    // tbsDetalhe. With QtdAbasFixas at 2, the first two belong to the master record and the third
    // is a detail page, hidden while the master is being edited. addTab makes the tab widget the
    // owner of each page.
    TCadTesteMD() {
        tbsFixa2 = new QWidget;
        tbsFixa2->setObjectName(u"tbsFixa2"_s);
        pgcDados->addTab(tbsFixa2, u"Mais"_s);
        tbsDetalhe = new QWidget;
        tbsDetalhe->setObjectName(u"tbsDetalhe"_s);
        pgcDados->addTab(tbsDetalhe, u"Detalhe"_s);
        QtdAbasFixas = 2;
    }
    // Index 2 is tbsDetalhe by the order of the addTab calls in the constructor; adding a page
    // before it means changing this number.
    bool detalheVisivel() const { return pgcDados->isTabVisible(2); }
    QWidget *tbsFixa2;
    QWidget *tbsDetalhe;
};

// In the master/detail window the edits go on the first inner page, so its enabled state is
// checked separately from that of the outer data page.
template <> QWidget *TCadTeste<TfrmCad_SPMestreDetalhe>::pagina() {
    return tbsPrincipal;
}

using TCadTesteSP = TCadTeste<TfrmCad_SP>;

// Names come out in the fixed order of this list, not of the screen. Expected lists must follow
// it, for example tbtInclui, tbtAltera, tbtExclui, because QCOMPARE on string lists compares
// position by position.
QStringList textosHabilitados(TfrmCad &f) {
    QStringList r;
    for (QToolButton *b : {f.tbtInclui, f.tbtAltera, f.tbtCancela, f.tbtGrava, f.tbtExclui})
        if (b->isEnabled())
            r << b->objectName();
    return r;
}

} // namespace

// Runs `passos` once the modal window is up and active; a window still open afterwards (a failed
// check) is closed so the test never hangs.
void naJanelaModal(QObject *ctx, std::function<void()> passos) {
    // Must be called before ShowModal, which blocks. The zero timer fires once the event loop that
    // ShowModal starts is running, so the steps execute inside the modal window while the test
    // function waits. Steps may capture the caller's locals by reference, since the caller is
    // still on the stack then.
    QTimer::singleShot(0, ctx, [passos] {
        QWidget *m = QApplication::activeModalWidget();
        if (m)
            QVERIFY(QTest::qWaitForWindowActive(m));
        passos();
        // The steps normally close the window themselves. Comparing with m limits this to the
        // window that was open at the start, so another dialog that has become the active one is
        // not cancelled by mistake.
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()); d && d == m)
            d->done(ModalResult::mrCancel);
    });
}

// QtTest runs each private slot as a test, with init and cleanup around it, and once per row where
// a slot with the same name plus _data supplies a table. The helpers in the plain private section
// are not slots, so they are not run as tests.
class TstBaseCad : public QObject {
    Q_OBJECT
private:
    // Rebuilt in init and destroyed in cleanup, so each test and each data row starts with its own
    // database, fakes and Geral.
    std::unique_ptr<TAmbienteTeste> amb;
    QStringList erros; // what reached the global exception handler
    TMensagensTeste &msgs() { return *amb->fakes.mensagens; }

    // Replaces the whole table in one script. linhas(5) leaves records 1 to 5 named "Nome 1" to
    // "Nome 5", both %1 markers being filled by the same arg; linhas(0) just empties it. nrVersao
    // is left to its default of 0.
    void linhas(int n) {
        QString sql = u"DELETE FROM teste;"_s;
        for (int k = 1; k <= n; ++k)
            sql += u"INSERT INTO teste (idTeste, nmTeste) VALUES (%1, 'Nome %1');"_s.arg(k);
        amb->script(u"dbVarzelonte"_s, sql);
    }
    // Asks the table rather than the grid, whose three-row limit or key filter would hide rows.
    int contaLinhas() { return Geral->Volte(u"SELECT COUNT(*) AS n FROM teste"_s, u"n"_s).toInt(); }
    template <class T> void mostra(T &f) {
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
    }

private slots:
    // The order matters: the table and the procedures go into the environment first, criaGeral
    // must run before Geral is used, and linhas comes last because it needs the table. Each test
    // therefore begins with five rows and an empty error list.
    void init() {
        amb = std::make_unique<TAmbienteTeste>();
        amb->script(u"dbVarzelonte"_s,
                    u"CREATE TABLE dbVarzelonte.teste (idTeste INTEGER PRIMARY KEY, nmTeste "
                    "VARCHAR(20) NOT NULL, nrVersao INTEGER NOT NULL DEFAULT 0, dtVersao TEXT);"_s);
        registraProcedimentosTeste(amb->dm().Servidor());
        amb->criaGeral();
        Geral->idUsuario = 1;
        amb->dm().ADOConnectionVarzelonte.Open();
        erros.clear();
        // Errors that no window handles are collected here instead of being shown, so a test can
        // assert both that one arrived and that none did.
        TAplicacao::instancia()->setOnException([this](const Exception &e) { erros << e.Message(); });
        linhas(5);
    }
    // The handler captures this test object, so it is removed before the environment is taken
    // down.
    void cleanup() {
        TAplicacao::instancia()->setOnException({});
        amb.reset();
    }

    // For i, u, b and d the window ends in the operation asked for. The s, c and l rows change
    // only the buttons: c enables Cancel and Save, for instance, yet GetOp still reports b.
    void estadosDaBarra_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<QStringList>("habilitados");
        QTest::addColumn<int>("opFinal");
        const QStringList navegar{"tbtInclui", "tbtAltera", "tbtExclui"};
        const QStringList editar{"tbtCancela", "tbtGrava"};
        QTest::newRow("i") << int(TOperacao::i) << editar << int(TOperacao::i);
        QTest::newRow("u") << int(TOperacao::u) << editar << int(TOperacao::u);
        QTest::newRow("b") << int(TOperacao::b) << navegar << int(TOperacao::b);
        QTest::newRow("d") << int(TOperacao::d) << QStringList() << int(TOperacao::d);
        QTest::newRow("s keeps b") << int(TOperacao::s) << navegar << int(TOperacao::b);
        QTest::newRow("c keeps b") << int(TOperacao::c) << editar << int(TOperacao::b);
        QTest::newRow("l keeps b") << int(TOperacao::l) << editar << int(TOperacao::b);
    }
    void estadosDaBarra() {
        QFETCH(int, op);
        QFETCH(QStringList, habilitados);
        QFETCH(int, opFinal);
        TfrmCad f;
        // Gives the window a known operation first; without it the "keeps b" rows would have
        // nothing definite to keep.
        f.Operacao(TOperacao::b);
        f.Operacao(TOperacao(op));
        QCOMPARE(textosHabilitados(f), habilitados);
        QCOMPARE(int(f.GetOp()), opFinal);
        QCOMPARE(f.tbtInclui->text(), u"&Incluir"_s);
        QCOMPARE(f.tbtExclui->toolTip(), u"Exclui o Cadastro Selecionado"_s);
    }

    // Tag 0 asks for no permission. "7770" does not satisfy 777, so codes are compared whole and
    // not by prefix, and a denial wins over a grant of the same code.
    void permissoes_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("permissoes");
        QTest::addColumn<QStringList>("negacoes");
        QTest::addColumn<bool>("permitido");
        QTest::newRow("sem código, sem permissões") << 0 << QStringList() << QStringList() << true;
        QTest::newRow("código concedido") << 777 << QStringList{"777"} << QStringList() << true;
        QTest::newRow("código ausente") << 777 << QStringList{"7770"} << QStringList() << false;
        QTest::newRow("código negado") << 777 << QStringList{"777"} << QStringList{"777"} << false;
    }
    void permissoes() {
        QFETCH(int, tag);
        QFETCH(QStringList, permissoes);
        QFETCH(QStringList, negacoes);
        QFETCH(bool, permitido);
        Geral->Permissoes = permissoes;
        Geral->Negacoes = negacoes;
        TCadTesteSP f;
        mostra(f);
        struct Caso {
            QToolButton *botao;
            const char *acao;
            TOperacao op;
        };
        for (const Caso &c :
             {Caso{f.tbtInclui, "Incluir", TOperacao::i}, Caso{f.tbtAltera, "Alterar", TOperacao::u},
              Caso{f.tbtExclui, "Excluir", TOperacao::d}}) {
            // The code is set on the button after the window is already shown, so the click has to
            // work with the tag as it is at that moment.
            TGeral::setTag(c.botao, tag);
            msgs().registros.clear();
            msgs().responde(Resultado::Nao); // the delete question, when it comes
            QTest::mouseClick(c.botao, Qt::LeftButton);
            if (permitido) {
                QVERIFY(!msgs().ultimo().startsWith(QLatin1String("Sem permissão")));
                // The delete question was answered No, so a permitted delete does not stay in its
                // operation; only insert and change can be checked this way.
                if (c.op != TOperacao::d)
                    QCOMPARE(f.GetOp(), c.op);
                // Goes back to browsing, since the next button in the loop is enabled only there.
                f.tbtCancelaClick();
            } else {
                QCOMPARE(msgs().ultimo(), u"Sem permissão para %1 nesta janela!"_s.arg(c.acao));
                QCOMPARE(msgs().registros.last().icone, TIconeMsg::Informacao);
                QCOMPARE(f.GetOp(), TOperacao::b);
            }
            // Insert and change ask nothing, so the queued No is still waiting; left there, it
            // would answer a question of a later round.
            msgs().respostas.clear();
        }
        QCOMPARE(f.NaoInclui, !permitido);
    }

    // A simple window opens as a child at the size it gave itself, but never beyond the area.
    void janelaFilhaNoTamanhoQueSeDeu_data() {
        QTest::addColumn<QSize>("proprio");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("esperado");
        QTest::newRow("cabe") << QSize(700, 450) << QSize(1200, 900) << QSize(700, 450);
        QTest::newRow("maior que a área") << QSize(1500, 1200) << QSize(800, 600) << QSize(800, 600);
    }
    void janelaFilhaNoTamanhoQueSeDeu() {
        QFETCH(QSize, proprio);
        QFETCH(QSize, area);
        QFETCH(QSize, esperado);
        QMdiArea mdi;
        mdi.resize(area);
        mdi.show();
        auto *f = new TfrmSimples;
        f->resize(proprio);
        QMdiSubWindow *sub = f->ShowChild(&mdi);
        const QSize vp = mdi.viewport()->size();
        // When the window fits, its own size must survive. When it does not, the subwindow takes
        // the whole viewport and the form inside it ends up smaller than it asked to be, so that
        // branch compares the subwindow and not the form.
        if (esperado == proprio) {
            QCOMPARE(f->size(), proprio);
        } else {
            QCOMPARE(sub->size(), vp);
            QVERIFY(f->width() < proprio.width() && f->height() < proprio.height());
        }
        // QRect::right() is x + width - 1, so a subwindow at 0 that fills a viewport of width w
        // ends at w - 1 and the strict comparison holds.
        QVERIFY(sub->geometry().right() < vp.width() && sub->geometry().bottom() < vp.height());
        sub->close();
    }

    void escPerguntaAoFecharEmEdicao() {
        QMdiArea area;
        area.resize(800, 600);
        area.show();
        auto *f = new TCadTesteSP;
        // QPointer turns null when the window is destroyed, which lets the test ask whether it is
        // still alive without touching freed memory.
        QPointer<TCadTesteSP> vivo(f);
        f->ShowChild(&area);
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        QTest::mouseClick(f->tbtInclui, Qt::LeftButton);
        QCOMPARE(f->GetOp(), TOperacao::i);
        QTest::keyClicks(f->edtNome, u"Digitado"_s);
        msgs().responde(Resultado::Nao);
        QTest::keyClick(f->edtNome, Qt::Key_Escape);
        QCOMPARE(msgs().ultimo(), u"Se sair agora perderá todas as alterações.\r\r"
                                  "Tem certeza que deseja prosseguir ?"_s);
        QVERIFY(vivo);
        QCOMPARE(f->GetOp(), TOperacao::i);
        QCOMPARE(f->edtNome->text(), u"Digitado"_s);
        // The close box of the child window takes the same path.
        msgs().responde(Resultado::Nao);
        f->subJanela()->close();
        // Two messages in all: Esc and the close box each asked exactly once, and neither closed
        // the window after a No.
        QCOMPARE(msgs().registros.size(), 2);
        QVERIFY(vivo);
        msgs().responde(Resultado::Sim);
        QTest::keyClick(f->edtNome, Qt::Key_Escape);
        QTRY_VERIFY(!vivo); // a child window frees itself
        QVERIFY(erros.isEmpty());
    }

    // Browsing the data page every edit is disabled and nothing inside the window has the focus:
    // Esc goes to the main window and still closes the active child window.
    void escSemFocoFechaAJanela() {
        // A bare QWidget with no key handling of its own, so the closing checked below cannot come
        // from this main window.
        QWidget principal;
        principal.resize(900, 700);
        auto *area = new QMdiArea(&principal);
        area->resize(900, 700);
        principal.show();
        auto *f = new TCadTesteSP;
        QPointer<TCadTesteSP> vivo(f);
        f->ShowChild(area);
        principal.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&principal));
        f->PGC->setCurrentIndex(1);
        QCOMPARE(f->GetOp(), TOperacao::b);
        QVERIFY(!f->edtNome->isEnabled());
        if (QWidget *foco = QApplication::focusWidget())
            foco->clearFocus();
        QVERIFY(!QApplication::focusWidget());
        // With no focus widget, the key is sent to the active window, as the platform would
        // deliver it. The close takes effect through the event loop, hence the QTRY_VERIFY that
        // follows.
        QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
        QTRY_VERIFY(!vivo);
        QVERIFY(msgs().registros.isEmpty());
    }

    void escNavegandoFechaSemPergunta() {
        TCadTesteSP f;
        mostra(f);
        // While this flag is set, Esc on the grid does nothing; the same key closes the window
        // once it is cleared. The window lives on the stack, so its visibility can still be read
        // after closing.
        f.flBloqueiaESC = true;
        f.dbg->setFocus();
        QTest::keyClick(f.dbg, Qt::Key_Escape);
        QVERIFY(f.isVisible());
        f.flBloqueiaESC = false;
        QTest::keyClick(f.dbg, Qt::Key_Escape);
        QVERIFY(!f.isVisible());
        QVERIFY(msgs().registros.isEmpty());
    }

    // In the delete and search operations Close returns false quietly, with no question and no
    // error. SetOp puts the window in each state directly, without a real deletion or search
    // running.
    void fechamentoRecusadoEmExclusaoOuBusca() {
        TCadTesteSP f;
        mostra(f);
        for (TOperacao op : {TOperacao::d, TOperacao::l}) {
            f.SetOp(op);
            QVERIFY(!f.Close());
            QVERIFY(f.isVisible());
        }
        QVERIFY(msgs().registros.isEmpty());
        QVERIFY(erros.isEmpty());
    }

    // Each field starts away from its cleared value, so a field that was skipped would show. A
    // filled combo goes back to its first item, index 0, while one without items can only be at
    // -1.
    void limpa() {
        TCadTesteSP f;
        auto *vazio = new QComboBox(f.tbsDados);
        auto *cheio = new QComboBox(f.tbsDados);
        cheio->addItems({"a", "b"});
        cheio->setCurrentIndex(1);
        auto *chk = new QCheckBox(f.tbsDados);
        chk->setChecked(true);
        auto *valor = new TFloatEdt(f.tbsDados);
        valor->setValor(12.5);
        f.edtNome->setText(u"x"_s);
        f.Limpa();
        QCOMPARE(vazio->currentIndex(), -1);
        QCOMPARE(cheio->currentIndex(), 0);
        QVERIFY(!chk->isChecked());
        QCOMPARE(valor->Valor(), 0.0);
        QVERIFY(f.edtNome->text().isEmpty());
    }

    void componenteVazio() {
        TCadTesteSP f;
        mostra(f);
        f.edtNome->setText(u"x"_s);
        QVERIFY(!f.ComponenteVazio(f.edtNome));
        f.edtNome->clear();
        // The message is shown and then EAbort is thrown, so code that checks a required field
        // stops there without having to test a result.
        QVERIFY_THROWS_EXCEPTION(EAbort, f.ComponenteVazio(f.edtNome));
        QCOMPARE(msgs().ultimo(), u"Campo Obrigatório!"_s);
        // Only the exact kinds are checked.
        TFloatEdt numero(f.tbsDados);
        // An emptied TFloatEdt is reported as not empty. numero is declared after f and so is
        // destroyed first, leaving its parent page before that page deletes its children.
        numero.clear();
        QVERIFY(!f.ComponenteVazio(&numero));
    }

    void mostraLimitaEF5() {
        TCadTesteSP f;
        mostra(f);
        QCOMPARE(f.GetOp(), TOperacao::b);
        QCOMPARE(f.DTS->rowCount(), 3); // the window's limit
        QVERIFY(!f.pnlBaixo->isVisible());
        QVERIFY(f.ToolBar1->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.EdtTextoLocaliza));
        // The row goes behind the window's back. The list held 1, 2, 3; after F5 it holds 2, 3, 4,
        // so the count is still 3 and only the first key proves that the data was read again.
        amb->script(u"dbVarzelonte"_s, u"DELETE FROM teste WHERE idTeste = 1"_s);
        f.dbg->setFocus();
        QTest::keyClick(f.dbg, Qt::Key_F5);
        QCOMPARE(f.DTS->rowCount(), 3);
        QCOMPARE(f.QRY.FieldByName(u"idTeste"_s).AsInteger(), 2);
    }

    void incluiPeloProcedimento() {
        TCadTesteSP f;
        mostra(f);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QCOMPARE(f.PGC->currentWidget(), f.tbsDados);
        QVERIFY(f.tbsDados->isEnabled());
        QTest::keyClicks(f.edtNome, u"Novo"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(f.GetOp(), TOperacao::b);
        QVERIFY(!f.tbsDados->isEnabled());
        // The highest key was 5, so the procedure gave 6 and SetKey brought it into the window.
        QCOMPARE(f.ChaveID, 6);
        QCOMPARE(f.DTS->rowCount(), 1); // only the record just saved
        QCOMPARE(f.DTS->texto(0, 0), u"Novo"_s);
        QVERIFY(!f.tbtGrava->isEnabled());
        QVERIFY(msgs().registros.isEmpty());
        // F5 drops the filter on the saved key and returns to the normal listing with its limit of
        // 3.
        f.dbg->setFocus();
        QTest::keyClick(f.dbg, Qt::Key_F5);
        QCOMPARE(f.DTS->rowCount(), 3);
    }

    // The row is written although @Retorno comes back Null: the count goes from 5 to 6, the window
    // returns to browsing and no message appears.
    void retornoNuloEhSucesso() {
        TCadTesteSP f;
        mostra(f);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QTest::keyClicks(f.edtNome, u"NULO"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(f.GetOp(), TOperacao::b);
        QCOMPARE(contaLinhas(), 6);
        QVERIFY(msgs().registros.isEmpty());
    }

    // The same refusal is run in an ordinary window and in one opened for lookup, where a
    // successful save would close the window and hand the key back.
    void insercaoRecusadaContinuaInserindo_data() {
        QTest::addColumn<bool>("localizacao");
        QTest::newRow("janela") << false;
        QTest::newRow("localização") << true;
    }
    void insercaoRecusadaContinuaInserindo() {
        QFETCH(bool, localizacao);
        TCadTesteSP f;
        f.Secundaria = localizacao;
        f.ChaveID = 2; // a record seen before must not be handed back
        int resultado = -1;
        auto passos = [&] {
            QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
            QTest::keyClicks(f.edtNome, u"RECUSA"_s);
            QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
            QCOMPARE(msgs().ultimo(), u"Tentativa de Inserir falhou!"_s);
            QCOMPARE(msgs().registros.last().icone, TIconeMsg::Erro);
            QCOMPARE(f.GetOp(), TOperacao::i);
            QCOMPARE(f.edtNome->text(), u"RECUSA"_s);
            QVERIFY(f.tbsDados->isEnabled());
            QVERIFY(f.isVisible());
            // Coringa is where a lookup leaves the chosen key. It must stay empty here, otherwise
            // the caller would receive record 2 as if the refused insert had chosen it.
            QVERIFY(Geral->Coringa.isEmpty());
            // Cancelling first ends the insertion, so the modal result that follows ends the
            // window from the browsing state.
            f.tbtCancelaClick();
            f.setModalResult(ModalResult::mrCancel);
        };
        if (localizacao) {
            naJanelaModal(this, passos);
            resultado = f.ShowModal();
            QCOMPARE(resultado, ModalResult::mrCancel);
        } else {
            mostra(f);
            passos();
        }
        QCOMPARE(contaLinhas(), 5);
    }

    // An error while saving, or a refusal the procedure raises (a key another workstation took a
    // moment before): the message names what happened, and the window keeps editing what was typed.
    void erroAoGravarMantemEdicao_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("erro") << "ERRO"
                              << "Aconteceu um erro ao tentar gravar: \r\rFalha simulada";
        QTest::newRow("recusa levantada")
            << "RECUSADO"
            << "Tentativa de Inserir falhou!\r\rJá existe um teste com este nome.";
    }
    void erroAoGravarMantemEdicao() {
        QFETCH(QString, nome);
        QFETCH(QString, mensagem);
        TCadTesteSP f;
        mostra(f);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QTest::keyClicks(f.edtNome, nome);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), mensagem);
        QCOMPARE(f.GetOp(), TOperacao::i);
        QCOMPARE(f.edtNome->text(), nome);
        QCOMPARE(contaLinhas(), 5);
    }

    // The connection was lost while the user typed: the save (or delete) is not done, the user is
    // told so once the connection is back, nothing reaches the global handler, and the window keeps
    // editing what was typed so that the same button saves it.
    void conexaoPerdidaAoGravar_data() {
        QTest::addColumn<int>("op");
        QTest::newRow("inclusão") << int(TOperacao::i);
        QTest::newRow("alteração") << int(TOperacao::u);
        QTest::newRow("exclusão") << int(TOperacao::d);
    }
    void conexaoPerdidaAoGravar() {
        QFETCH(int, op);
        TCadTesteSP f;
        mostra(f);
        // Grid row 1 is record 2, "Nome 2", the record that the change and the delete act on and
        // that is checked for being untouched.
        f.dbg->setCurrentIndex(f.DTS->index(1, 0));
        TConexaoBD &con = amb->dm().ADOConnectionVarzelonte;
        // Deletion has no typing stage, so the connection is cut before the click. For insert and
        // change it is cut between typing and saving.
        if (op == int(TOperacao::d)) {
            amb->perdeConexao(con);
            msgs().responde(Resultado::Sim);
            QTest::mouseClick(f.tbtExclui, Qt::LeftButton);
        } else {
            QTest::mouseClick(op == int(TOperacao::i) ? f.tbtInclui : f.tbtAltera, Qt::LeftButton);
            f.edtNome->setText(u"Digitado"_s);
            amb->perdeConexao(con);
            QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        }
        QCOMPARE(msgs().ultimo(), TGeral::MsgConexaoPerdidaNaGravacao);
        QCOMPARE(erros, QStringList());
        QVERIFY(con.Connected());
        QCOMPARE(contaLinhas(), 5);
        QCOMPARE(Geral->Volte(u"SELECT nmTeste FROM teste WHERE idTeste = 2"_s, u"nmTeste"_s).toString(),
                 u"Nome 2"_s);
        // A failed deletion leaves no typed text to keep, so the retry below is for insert and
        // change only.
        if (op == int(TOperacao::d))
            return;
        QCOMPARE(int(f.GetOp()), op);
        QCOMPARE(f.edtNome->text(), u"Digitado"_s);
        // The second click on the same button writes, and exactly once: record 6 is added for an
        // insert, or record 2 is renamed for a change.
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(f.GetOp(), TOperacao::b);
        QCOMPARE(
            Geral->Volte(u"SELECT COUNT(*) AS n FROM teste WHERE nmTeste = 'Digitado'"_s, u"n"_s).toInt(), 1);
    }

    // The insert succeeds and only the reload after it fails. That error goes to the global
    // handler and not into a "could not save" message, which would lead the user to save the same
    // record again.
    void erroDaRecargaNaoConvidaADuplicar() {
        TCadTesteSP f;
        mostra(f);
        f.quebraRecarga = true;
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QTest::keyClicks(f.edtNome, u"Uma vez"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(erros.size(), 1);
        QVERIFY(erros.first().contains(QLatin1String("colunaInexistente")));
        QVERIFY(!msgs().ultimo().startsWith(QLatin1String("Aconteceu um erro")));
        QCOMPARE(f.GetOp(), TOperacao::b);
        QCOMPARE(f.ChaveID, 6);
        QVERIFY(!f.tbtGrava->isEnabled());
        // The button is disabled after the save, so this click does nothing and the count stays at
        // 5 + 1 = 6.
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(contaLinhas(), 6);
    }

    // A refused update keeps the window editing what was typed, as a refused insert does.
    void alteracaoRecusadaContinuaAlterando() {
        TCadTesteSP f;
        mostra(f);
        f.dbg->setCurrentIndex(f.DTS->index(1, 0));
        QTest::mouseClick(f.tbtAltera, Qt::LeftButton);
        f.edtNome->setText(u"RECUSA"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Tentativa de Alterar falhou!"_s);
        QCOMPARE(f.GetOp(), TOperacao::u);
        QCOMPARE(f.edtNome->text(), u"RECUSA"_s);
        QVERIFY(f.tbtGrava->isEnabled());
        QCOMPARE(Geral->Volte(u"SELECT nmTeste FROM teste WHERE idTeste = 2"_s, u"nmTeste"_s).toString(),
                 u"Nome 2"_s);
        f.tbtCancelaClick();
    }

    void alteraEExclui() {
        TCadTesteSP f;
        mostra(f);
        f.dbg->setCurrentIndex(f.DTS->index(1, 0));
        QTest::mouseClick(f.tbtAltera, Qt::LeftButton);
        QCOMPARE(f.GetOp(), TOperacao::u);
        QCOMPARE(f.edtNome->text(), u"Nome 2"_s);
        f.edtNome->setText(u"Mudado"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(Geral->Volte(u"SELECT nmTeste FROM teste WHERE idTeste = 2"_s, u"nmTeste"_s).toString(),
                 u"Mudado"_s);
        // Delete answered No: nothing goes; Yes: the row goes and the list is reloaded.
        msgs().responde(Resultado::Nao);
        QTest::mouseClick(f.tbtExclui, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Deseja realmente excluir este cadastro?"_s);
        QCOMPARE(contaLinhas(), 5);
        QCOMPARE(f.GetOp(), TOperacao::b);
        QCOMPARE(f.PGC->currentWidget(), f.tbsLista);
        // Selects record 1 again after the refused question, so the deletion below has a definite
        // target. Four rows remain and the list still shows three, records 2, 3 and 4.
        f.dbg->setCurrentIndex(f.DTS->index(0, 0));
        msgs().responde(Resultado::Sim);
        QTest::mouseClick(f.tbtExclui, Qt::LeftButton);
        QCOMPARE(contaLinhas(), 4);
        QCOMPARE(Geral->Volte(u"SELECT COUNT(*) AS n FROM teste WHERE idTeste = 1"_s, u"n"_s).toInt(), 0);
        QCOMPARE(f.DTS->rowCount(), 3);
    }

    // The names are written into the table because SPDteste judges the stored row. "FIXO" answers
    // -1 and gives the refusal message; "ERRO" raises an error, which reaches the global handler.
    // Both return to browsing with all 5 rows kept.
    void exclusaoRecusadaOuComErro() {
        amb->script(u"dbVarzelonte"_s, u"UPDATE teste SET nmTeste = 'FIXO' WHERE idTeste = 1;"
                                       "UPDATE teste SET nmTeste = 'ERRO' WHERE idTeste = 2;"_s);
        TCadTesteSP f;
        mostra(f);
        msgs().responde(Resultado::Sim);
        QTest::mouseClick(f.tbtExclui, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Tentativa de Excluir falhou!"_s);
        QCOMPARE(f.GetOp(), TOperacao::b);
        f.dbg->setCurrentIndex(f.DTS->index(1, 0));
        msgs().responde(Resultado::Sim);
        QTest::mouseClick(f.tbtExclui, Qt::LeftButton);
        QCOMPARE(erros.size(), 1);
        QVERIFY(erros.first().contains(QLatin1String("Falha simulada")));
        QCOMPARE(f.GetOp(), TOperacao::b);
        QCOMPARE(contaLinhas(), 5);
    }

    void semLinhaCorrenteNadaSeAlteraOuExclui() {
        linhas(0);
        TCadTesteSP f;
        f.ChaveID = 3; // stale key of a record the user is not looking at
        mostra(f);
        // Added after the window loaded its empty list, so key 3 now matches a real row. If a
        // button trusted the old ChaveID instead of the current row, the change or deletion would
        // reach that record.
        amb->script(u"dbVarzelonte"_s, u"INSERT INTO teste (idTeste, nmTeste) VALUES (3, 'Outro')"_s);
        for (QToolButton *b : {f.tbtAltera, f.tbtExclui}) {
            msgs().responde(Resultado::Sim);
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(msgs().ultimo(), u"Nenhum registro selecionado!"_s);
            QCOMPARE(f.GetOp(), TOperacao::b);
            msgs().respostas.clear();
        }
        QCOMPARE(contaLinhas(), 1);
    }

    // The rows come in pairs that expose wildcards: were % special, "0%" would also find "1000
    // certo", and were _ special, "a_" would also find "axb". "acao" finding "AÇÃO" shows that
    // case and accents are ignored.
    void busca() {
        amb->script(u"dbVarzelonte"_s, u"INSERT INTO teste (idTeste, nmTeste) VALUES (10, 'AÇÃO'), (11, "
                                       u"'100% certo'), (12, '1000 certo'),"
                                       "(13, 'a_b'), (14, 'axb')"_s);
        TCadTesteSP f;
        mostra(f);
        QTest::mouseClick(f.BtnLocaliza, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Informe o que se desejar Pesquisar."_s);
        // Searches with Return in the search box and gives back the names listed, read from column
        // 0, in key order.
        auto procura = [&](const QString &texto) {
            f.EdtTextoLocaliza->setText(texto);
            f.EdtTextoLocaliza->setFocus();
            QTest::keyClick(f.EdtTextoLocaliza, Qt::Key_Return);
            QStringList r;
            for (int k = 0; k < f.DTS->rowCount(); ++k)
                r << f.DTS->texto(k, 0);
            return r;
        };
        QCOMPARE(procura(u"acao"_s), QStringList{"AÇÃO"});
        QCOMPARE(procura(u"0%"_s), QStringList{"100% certo"});
        QCOMPARE(procura(u"a_"_s), QStringList{"a_b"});
        QCOMPARE(procura(u"nome"_s).size(), 5); // no row limit while searching
        QCOMPARE(procura(u"' OR 1=1 --"_s), QStringList());
        QCOMPARE(f.GetOp(), TOperacao::b);
    }

    // After the failure the window must be browsing again, because Close is refused while the
    // search operation is current, as fechamentoRecusadoEmExclusaoOuBusca shows.
    void buscaQueFalhaDeixaFechar() {
        TCadTesteSP f;
        mostra(f);
        f.quebraBusca = true;
        f.EdtTextoLocaliza->setText(u"x"_s);
        QTest::mouseClick(f.BtnLocaliza, Qt::LeftButton);
        QCOMPARE(erros.size(), 1);
        QCOMPARE(f.GetOp(), TOperacao::b);
        QVERIFY(f.Close());
    }

    // Clicks the tabs with the mouse instead of setting the index, because the rules checked here
    // are about the user changing pages: allowed while browsing, refused while inserting and
    // refused for an empty list.
    void trocaDePaginaPeloUsuario() {
        TCadTesteSP f;
        mostra(f);
        QTabBar *abas = f.PGC->tabBar();
        QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(1).center());
        QCOMPARE(f.PGC->currentWidget(), f.tbsDados);
        QVERIFY(!f.tbsDados->isEnabled());
        QCOMPARE(f.edtNome->text(), u"Nome 1"_s);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(0).center());
        QCOMPARE(f.PGC->currentWidget(), f.tbsDados); // not while inserting
        f.tbtCancelaClick();
        QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(0).center());
        QCOMPARE(f.PGC->currentWidget(), f.tbsLista);
        linhas(0);
        f.dbg->setFocus();
        QTest::keyClick(f.dbg, Qt::Key_F5);
        QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(1).center());
        QCOMPARE(f.PGC->currentWidget(), f.tbsLista); // nothing to show
    }

    // Only the exact prefix "Cadastro de", capital included, is replaced by "Localizar"; any other
    // title is left as it is.
    void modoLocalizacao_data() {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("Cadastro de") << "Cadastro de Cidade"
                                     << "Localizar Cidade";
        QTest::newRow("sem Cadastro de") << "Bairros"
                                         << "Bairros";
        QTest::newRow("minúsculas") << "cadastro de cidade"
                                    << "cadastro de cidade";
    }
    void modoLocalizacao() {
        QFETCH(QString, titulo);
        QFETCH(QString, esperado);
        // Preset to another value, so the "2" at the end can only have come from the chosen row.
        Geral->Coringa = u"99"_s;
        TCadTesteSP f;
        f.setWindowTitle(titulo);
        f.Secundaria = true;
        f.Consulta = true;
        naJanelaModal(this, [&] {
            QCOMPARE(f.windowTitle(), esperado);
            QVERIFY(!f.ToolBar1->isVisible());
            QVERIFY(!f.PGC->tabBar()->isVisible());
            QVERIFY(f.pnlBaixo->isVisible());
            f.dbg->setFocus();
            f.dbg->setCurrentIndex(f.DTS->index(1, 0));
            // Return on the grid accepts the current row. Index 1 is record 2, so ShowModal ends
            // with mrOk and Coringa holds "2".
            QTest::keyClick(f.dbg, Qt::Key_Return);
        });
        QCOMPARE(f.ShowModal(), ModalResult::mrOk);
        QCOMPARE(Geral->Coringa, u"2"_s);
    }

    void localizacaoPorDuploCliqueEGravacao() {
        TCadTesteSP f;
        f.Secundaria = true;
        naJanelaModal(this, [&] {
            QVERIFY(f.ToolBar1->isVisible()); // not a consultation: the full window plus OK
            // Grid row 2 is record 3, the key expected below. The position belongs to the grid's
            // viewport, so the mouse events are sent there and not to the grid itself.
            const QRect r = f.dbg->visualRect(f.DTS->index(2, 0));
            // A double click is the second click of a pair.
            QTest::mousePress(f.dbg->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseRelease(f.dbg->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(f.dbg->viewport(), Qt::LeftButton, {}, r.center());
        });
        QCOMPARE(f.ShowModal(), ModalResult::mrOk);
        QCOMPARE(Geral->Coringa, u"3"_s);

        TCadTesteSP g;
        g.Secundaria = true;
        // Saving a new record in lookup mode also chooses it: no further click is made, yet the
        // window ends with mrOk and hands back the new key, 6.
        naJanelaModal(this, [&] {
            QTest::mouseClick(g.tbtInclui, Qt::LeftButton);
            QTest::keyClicks(g.edtNome, u"Escolhido"_s);
            QTest::mouseClick(g.tbtGrava, Qt::LeftButton);
        });
        QCOMPARE(g.ShowModal(), ModalResult::mrOk);
        QCOMPARE(Geral->Coringa, u"6"_s);
    }

    // With no row to choose, Return must not end the lookup, and the Close that follows counts as
    // a cancel.
    void localizacaoComListaVaziaNaoFecha() {
        linhas(0);
        TCadTesteSP f;
        f.Secundaria = true;
        naJanelaModal(this, [&] {
            f.dbg->setFocus();
            QTest::keyClick(f.dbg, Qt::Key_Return);
            QVERIFY(f.isVisible());
            f.Close();
        });
        QCOMPARE(f.ShowModal(), ModalResult::mrCancel);
    }

    // In lookup mode the window's own tag settles whether it is read-only. Tag 456 is not among
    // the user's codes, so Consulta is turned on; tag 123 is, so Consulta is turned off although
    // the opener had set it.
    void tagDaJanelaDecideConsulta() {
        Geral->Permissoes = QStringList{"123"};
        TCadTesteSP f;
        f.setTag(456);
        f.Secundaria = true;
        naJanelaModal(this, [&] {
            QVERIFY(f.Consulta);
            QVERIFY(!f.ToolBar1->isVisible());
            f.Close();
        });
        f.ShowModal();
        TCadTesteSP g;
        g.setTag(123);
        g.Secundaria = true;
        g.Consulta = true; // the opener's wish gives way to the user's code
        naJanelaModal(this, [&] {
            QVERIFY(!g.Consulta);
            QVERIFY(g.ToolBar1->isVisible());
            g.Close();
        });
        g.ShowModal();
    }

    void criaFormSP() {
        QWidget dono;
        dono.show();
        // Still empty here: CriaFormSP creates the window and shows it modally within the same
        // call. The steps therefore capture the pointer by reference and check that it is filled.
        std::unique_ptr<TCadTesteSP> frm;
        naJanelaModal(this, [&] {
            QVERIFY(frm);
            QVERIFY(frm->Secundaria);
            QVERIFY(frm->Consulta);
            QCOMPARE(frm->window()->pos(), QPoint(40, 50));
            // Nothing was selected, so OK takes the row that is current on opening, the first one,
            // and hands back "1".
            frm->btnOKClick();
        });
        QCOMPARE(Geral->CriaFormSP(frm, true, true, 40, 50), ModalResult::mrOk);
        QCOMPARE(Geral->Coringa, u"1"_s);
    }

    // ---- Master/detail

    void mestreDetalheLayouts() {
        TCadTesteMD f;
        mostra(f);
        QCOMPARE(f.BtnLocaliza->text(), u"Pesquisar"_s);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QCOMPARE(f.PGC->currentWidget(), f.tbsDados);
        QVERIFY(!f.detalheVisivel());
        QVERIFY(f.tbsPrincipal->isEnabled());
        QTest::keyClicks(f.edtNome, u"Mestre"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(f.GetOp(), TOperacao::b);
        QCOMPARE(f.PGC->currentWidget(), f.tbsDados); // stays on the data page
        QVERIFY(f.detalheVisivel());
        QVERIFY(!f.tbsPrincipal->isEnabled());
        // Alterar from a detail page goes to page 0; from fixed page 1 it stays there.
        f.pgcDados->setCurrentWidget(f.tbsDetalhe);
        QTest::mouseClick(f.tbtAltera, Qt::LeftButton);
        QCOMPARE(f.pgcDados->currentIndex(), 0);
        QVERIFY(!f.detalheVisivel());
        f.pgcDados->setCurrentWidget(f.tbsFixa2);
        QTest::mouseClick(f.tbtCancela, Qt::LeftButton);
        QCOMPARE(f.PGC->currentWidget(), f.tbsLista);
        QVERIFY(f.detalheVisivel());
    }

    // Index 1 lies within the two fixed pages, so a change begun there keeps the page and enables
    // it.
    void mestreDetalheAlteraNaPaginaFixa() {
        TCadTesteMD f;
        mostra(f);
        f.dbgDblClick();
        f.pgcDados->setCurrentWidget(f.tbsFixa2);
        QTest::mouseClick(f.tbtAltera, Qt::LeftButton);
        QCOMPARE(f.pgcDados->currentWidget(), f.tbsFixa2);
        QVERIFY(f.tbsFixa2->isEnabled());
    }

    // Covers both refusals on an empty table: a change without a record never starts, and a
    // refused insert keeps the editing layout, with the detail page hidden and the main page
    // enabled.
    void mestreDetalheRecusaSemRegistroEInsercaoRecusada() {
        linhas(0);
        TCadTesteMD f;
        mostra(f);
        QTest::mouseClick(f.tbtAltera, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Nenhum registro selecionado!"_s);
        QCOMPARE(f.GetOp(), TOperacao::b);
        QTest::mouseClick(f.tbtInclui, Qt::LeftButton);
        QTest::keyClicks(f.edtNome, u"RECUSA"_s);
        QTest::mouseClick(f.tbtGrava, Qt::LeftButton);
        QCOMPARE(msgs().ultimo(), u"Tentativa de Inserir falhou!"_s);
        QCOMPARE(f.GetOp(), TOperacao::i);
        QVERIFY(!f.detalheVisivel());
        QVERIFY(f.tbsPrincipal->isEnabled());
    }

    void mestreDetalheExclusaoNaoRecarregaSemSucesso() {
        TCadTesteMD f;
        mostra(f);
        // Taken after the window is shown, since opening already built a query. Answering No must
        // leave the count alone, and a successful deletion must add exactly one.
        const int antes = f.chamadasMontaQry;
        msgs().responde(Resultado::Nao);
        QTest::mouseClick(f.tbtExclui, Qt::LeftButton);
        QCOMPARE(f.chamadasMontaQry, antes);
        QCOMPARE(f.PGC->currentWidget(), f.tbsLista);
        msgs().responde(Resultado::Sim);
        QTest::mouseClick(f.tbtExclui, Qt::LeftButton);
        QCOMPARE(f.chamadasMontaQry, antes + 1);
        QCOMPARE(contaLinhas(), 4);
    }

    // Here the codes come from the window's tag fields and not from the buttons. Code 11 is
    // granted, 12 is not, and the delete tag is never set, so deletion stays allowed.
    void mestreDetalhePermissoesPelosTags() {
        Geral->Permissoes = QStringList{"11"};
        TCadTesteMD f;
        f.TagInclui = 11;
        f.TagAltera = 12;
        mostra(f);
        QVERIFY(!f.NaoInclui);
        QVERIFY(f.NaoAltera);
        QVERIFY(!f.NaoExclui);
        // For user id 0 the missing code 12 no longer blocks the change; init gives the other
        // tests id 1, which is subject to the permission lists.
        Geral->idUsuario = 0;
        TCadTesteMD g;
        g.TagAltera = 12;
        mostra(g);
        QVERIFY(!g.NaoAltera);
    }
};

// The .moc file is included after this line because the Q_OBJECT class is defined in a .cpp file,
// so its generated code has to be compiled here, where the class is known.
VZ_TEST_MAIN(TstBaseCad)
#include "tst_basecad.moc"

// What a clerk sees of the registration windows over the demo data, inside a main window of a
// 1600×1000 screen: every grid column as wide as its title and its texts, a child window opening at
// a size that shows its grid's columns within the main window's area, CPF and CEP formatted as the
// forms show them, percentages in the Brazilian format, and dialogs at the size of what they hold.

#include "Fixtures.h"
#include "FloatEdt.h"
#include "ModalTeste.h"
#include "ModeloConsulta.h"
#include "TituloTeste.h"
#include "ufrmAlteraSenha.h"
#include "ufrmBaixaDocumentoVarzelonte.h"
#include "ufrmBoasVindas.h"
#include "ufrmCadBairro.h"
#include "ufrmCadCidade.h"
#include "ufrmCadContrato.h"
#include "ufrmCadEstado.h"
#include "ufrmCadLogradouro.h"
#include "ufrmCadLote.h"
#include "ufrmCadQuadra.h"
#include "ufrmCadTipoCobranca.h"
#include "ufrmCadTipoContrato.h"
#include "ufrmCadUsuario.h"
#include "ufrmEditarMultaJuros.h"
#include "ufrmGerarIPTU.h"
#include "ufrmLocalizaContrato.h"
#include "ufrmLogin.h"
#include "ufrmSobre.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

using TFabrica = std::function<TfrmCadSPBase *()>;
Q_DECLARE_METATYPE(TFabrica)
using TFabricaDialogo = std::function<TfrmSimples *()>;
Q_DECLARE_METATYPE(TFabricaDialogo)
// Opens a registration as a picker, as the windows that pick a record do; the modal result.
using TAbreSeletor = std::function<int(bool consulta)>;
Q_DECLARE_METATYPE(TAbreSeletor)

template <class T> TAbreSeletor seletor() {
    return [](bool consulta) {
        std::unique_ptr<T> f;
        return Geral->CriaFormSP(f, true, consulta, 20, 20);
    };
}

// A registration window shown as a child of a wide main window's area.
struct TJanelaNaArea {
    QWidget principal;
    QMdiArea *area = new QMdiArea(&principal);
    TfrmCadSPBase *janela;
    QMdiSubWindow *sub;

    explicit TJanelaNaArea(const TFabrica &fabrica) : janela(fabrica()) {
        principal.resize(1600, 1000);
        area->resize(1580, 900);
        principal.show();
        sub = janela->ShowChild(area);
    }
    // Whether it came on screen; then it has laid itself out.
    bool exposta() const {
        const bool sim = QTest::qWaitForWindowExposed(sub);
        QCoreApplication::processEvents();
        return sim;
    }
    // Every column in view, unless they need more than the area has.
    bool colunasAVista() const {
        return sub->width() >= area->viewport()->width() ||
               janela->dbg->horizontalScrollBar()->maximum() == 0;
    }
};

namespace {
// The grid's shown columns titled by a field's name, or showing the row's version; `shown` counts the
// columns in view.
QStringList colunasSemLegenda(const QTableView &grade, int &shown) {
    auto *modelo = qobject_cast<TModeloConsulta *>(grade.model());
    QStringList r;
    shown = 0;
    for (int c = 0; modelo && c < modelo->columnCount(); ++c) {
        if (grade.isColumnHidden(c))
            continue;
        ++shown;
        const QString campo = modelo->campoDaColuna(c);
        const QString titulo = modelo->headerData(c, Qt::Horizontal).toString();
        if (titulo.compare(campo, Qt::CaseInsensitive) == 0 ||
            campo.startsWith(u"nrVersao"_s, Qt::CaseInsensitive) ||
            campo.startsWith(u"dtVersao"_s, Qt::CaseInsensitive))
            r << campo + u" (\""_s + titulo + u"\")"_s;
    }
    return r;
}

// The texts of one grid column, as shown.
QStringList textosDaColuna(const TfrmCadSPBase &f, const QString &campo) {
    auto *modelo = qobject_cast<TModeloConsulta *>(f.dbg->model());
    QStringList r;
    const int coluna = modelo ? modelo->colunaDoCampo(campo) : -1;
    for (int l = 0; coluna >= 0 && l < modelo->rowCount(); ++l)
        r << modelo->data(modelo->index(l, coluna)).toString();
    return r;
}
} // namespace

class TstAparencia : public QObject {
    Q_OBJECT

    std::unique_ptr<TAmbienteTeste> amb;

private slots:
    void init() {
        amb = std::make_unique<TAmbienteTeste>(true);
        TGeral &g = amb->conecta(u"dbVarzelonte"_s);
        g.idUsuario = 1;
    }
    void cleanup() { amb.reset(); }

    void janelaFilha_data() {
        QTest::addColumn<TFabrica>("fabrica");
        QTest::newRow("Contrato") << TFabrica([] { return new TfrmCadContrato; });
        QTest::newRow("Bairro") << TFabrica([] { return new TfrmCadBairro; });
        QTest::newRow("Logradouro") << TFabrica([] { return new TfrmCadLogradouro; });
        QTest::newRow("Tipo de Cobrança") << TFabrica([] { return new TfrmCadTipoCobranca; });
    }
    void janelaFilha() {
        QFETCH(TFabrica, fabrica);
        const TJanelaNaArea j(fabrica);
        QVERIFY(j.exposta());

        QTableView *grade = j.janela->dbg;
        const QHeaderView *cab = grade->horizontalHeader();
        for (int i = 0; i < cab->count(); ++i) {
            if (grade->isColumnHidden(i))
                continue;
            const QString titulo = grade->model()->headerData(i, Qt::Horizontal).toString();
            QVERIFY2(grade->columnWidth(i) >= cab->fontMetrics().horizontalAdvance(titulo),
                     qPrintable(titulo));
        }
        const QRect g = j.sub->geometry();
        QVERIFY2(j.area->viewport()->rect().contains(g),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())));
        QVERIFY(j.colunasAVista());
        // More than a handful of rows.
        QVERIFY(grade->viewport()->height() >= 15 * grade->verticalHeader()->defaultSectionSize());
    }

    // No text of the first rows is cut ("Avenida Fernão Dias Pae...") while the window has room.
    void celulasInteiras_data() {
        QTest::addColumn<TFabrica>("fabrica");
        QTest::newRow("Usuários") << TFabrica([] { return new TfrmCadUsuario; });
        QTest::newRow("Logradouro") << TFabrica([] { return new TfrmCadLogradouro; });
        QTest::newRow("Contrato") << TFabrica([] { return new TfrmCadContrato; });
    }
    void celulasInteiras() {
        QFETCH(TFabrica, fabrica);
        const TJanelaNaArea j(fabrica);
        QVERIFY(j.exposta());
        QTableView *grade = j.janela->dbg;
        QVERIFY(grade->model()->rowCount() > 0);
        // The item's text margins and the grid line, as the view draws a cell.
        const int margens =
            2 * (grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1) + 1;
        for (int c = 0; c < grade->model()->columnCount(); ++c) {
            if (grade->isColumnHidden(c))
                continue;
            for (int l = 0; l < grade->model()->rowCount(); ++l) {
                const QString t = grade->model()->index(l, c).data().toString();
                QVERIFY2(grade->fontMetrics().horizontalAdvance(t) + margens <= grade->columnWidth(c),
                         qPrintable(t));
            }
        }
        QVERIFY(j.colunasAVista());
    }

    void cepFormatadoNaGradeDeLogradouros() {
        TfrmCadLogradouro f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QStringList ceps = textosDaColuna(f, u"cdCEP"_s);
        QVERIFY(!ceps.isEmpty());
        for (const QString &cep : ceps)
            QVERIFY2(QRegularExpression(u"^\\d{5}-\\d{3}$"_s).match(cep).hasMatch(), qPrintable(cep));
        // The grid shows it as the data page's edit does.
        f.dbgDblClick();
        QCOMPARE(f.edtCdCEP->text(), ceps.first());
    }

    // Percentages of a charge type in the program's Brazilian format, in the grid and in the fields.
    void tipoDeCobrancaEmFormatoBrasileiro() {
        TfrmCadTipoCobranca f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QStringList multas = textosDaColuna(f, u"prMulta"_s);
        QVERIFY(multas.contains(u"2,00"_s));
        QVERIFY(textosDaColuna(f, u"prJuros"_s).contains(u"1,00"_s));
        for (const QString &t : multas + textosDaColuna(f, u"prJuros"_s))
            QVERIFY2(t.isEmpty() ||
                         QRegularExpression(u"^\\d{1,3}(\\.\\d{3})*,\\d{2}$"_s).match(t).hasMatch(),
                     qPrintable(t));
        f.dbg->setCurrentIndex(f.dbg->model()->index(int(multas.indexOf(u"2,00"_s)), 0));
        f.dbgDblClick();
        QCOMPARE(f.edtMulta->text(), u"2,00"_s);
        QCOMPARE(f.edtJuros->text(), u"1,00"_s);
    }

    // The finder shows the CPF as the forms do, and finds a CPF typed that way or as digits.
    void localizadorComCpfFormatado_data() {
        QTest::addColumn<QString>("digitado");
        QTest::newRow("como a grade mostra") << "111.444.777-35";
        QTest::newRow("só dígitos") << "11144477735";
        QTest::newRow("parte formatada") << "111.444";
    }
    void localizadorComCpfFormatado() {
        QFETCH(QString, digitado);
        TfrmLocalizaContrato f;
        f.show();
        f.cmbLocalizaPor->setCurrentIndex(2);
        f.EdtLocaliza->setText(digitado);
        QVERIFY(f.Montaqry());
        QVERIFY(amb->fakes.mensagens->registros.isEmpty());
        QCOMPARE(f.qry.RecordCount(), 1);
        const QModelIndex cpf = f.dbg->model()->index(0, f.DTS->colunaDoCampo(u"cdCPF"_s));
        QCOMPARE(cpf.data().toString(), u"111.444.777-35"_s);
        QCOMPARE(f.dbg->model()->index(0, 0).data().toString(), u"MARIA APARECIDA SOUZA"_s);
        QVERIFY(f.dbg->columnWidth(cpf.column()) >=
                f.dbg->fontMetrics().horizontalAdvance(u"111.444.777-35"_s));
    }

    // A picker (a registration opened to choose a record, or the contract finder) shows only the
    // clerk's columns, each under its caption: no row version, no field name for a title.
    void seletoresSoComSuasColunas_data() {
        QTest::addColumn<TAbreSeletor>("abre");
        QTest::addColumn<bool>("consulta");
        QTest::newRow("Estado") << seletor<TfrmCadEstado>() << true;
        QTest::newRow("Cidade") << seletor<TfrmCadCidade>() << true;
        QTest::newRow("Cidade, com direito de cadastrar") << seletor<TfrmCadCidade>() << false;
        QTest::newRow("Bairro") << seletor<TfrmCadBairro>() << true;
        QTest::newRow("Logradouro") << seletor<TfrmCadLogradouro>() << true;
        QTest::newRow("Quadra") << seletor<TfrmCadQuadra>() << true;
        QTest::newRow("Lote") << seletor<TfrmCadLote>() << true;
        QTest::newRow("Tipo de Contrato") << seletor<TfrmCadTipoContrato>() << true;
        QTest::newRow("Tipo de Cobrança") << seletor<TfrmCadTipoCobranca>() << true;
        QTest::newRow("Contrato") << seletor<TfrmCadContrato>() << true;
        QTest::newRow("Usuários") << seletor<TfrmCadUsuario>() << true;
    }
    void seletoresSoComSuasColunas() {
        QFETCH(TAbreSeletor, abre);
        QFETCH(bool, consulta);
        QStringList errados;
        int colunas = 0, linhas = 0;
        naProximaModal([&](QWidget *m) {
            auto *s = formDe<TfrmCadSPBase>(m);
            QVERIFY(s);
            linhas = s->dbg->model()->rowCount();
            errados = colunasSemLegenda(*s->dbg, colunas);
            encerraModal(m);
        });
        QCOMPARE(abre(consulta), int(ModalResult::mrCancel));
        QVERIFY(linhas > 0);
        QVERIFY(colunas > 0);
        QVERIFY2(errados.isEmpty(), qPrintable(errados.join(u", "_s)));
    }
    void localizadorDeContratoComLegendas() {
        TfrmLocalizaContrato f;
        f.show();
        f.cmbLocalizaPor->setCurrentIndex(1);
        f.EdtLocaliza->setText(u"A"_s);
        QVERIFY(f.Montaqry());
        QVERIFY(f.qry.RecordCount() > 0);
        int colunas = 0;
        const QStringList errados = colunasSemLegenda(*f.dbg, colunas);
        QCOMPARE(colunas, 2);
        QVERIFY2(errados.isEmpty(), qPrintable(errados.join(u", "_s)));
    }

    // A dialog opens at the size its contents ask for (not Qt's 640×480 default with a few fields
    // in a corner); one that gave itself a size keeps it.
    void dialogosNoTamanhoDoConteudo_data() {
        QTest::addColumn<TFabricaDialogo>("fabrica");
        QTest::addColumn<QSize>("proprio");
        QTest::newRow("Edição Juros / Multa")
            << TFabricaDialogo([] { return new TfrmEditarMultaJuros; }) << QSize();
        QTest::newRow("Gerar IPTU") << TFabricaDialogo([] { return new TfrmGerarIPTU(QDate(2026, 5, 20)); })
                                    << QSize();
        QTest::newRow("Boas-vindas") << TFabricaDialogo([] { return new TfrmBoasVindas; }) << QSize();
        QTest::newRow("Sobre") << TFabricaDialogo([] { return new TfrmSobre; }) << QSize();
        QTest::newRow("Alterar senha") << TFabricaDialogo([] { return new TfrmAlteraSenha; }) << QSize();
        QTest::newRow("Login") << TFabricaDialogo([] { return new TfrmLogin([](int) {}); }) << QSize();
        QTest::newRow("Documentos da baixa")
            << TFabricaDialogo([] { return new TfrmBaixaDocumentoVarzelonte; }) << QSize(620, 420);
    }
    void dialogosNoTamanhoDoConteudo() {
        QFETCH(TFabricaDialogo, fabrica);
        QFETCH(QSize, proprio);
        std::unique_ptr<TfrmSimples> f(fabrica());
        QSize aberto, conteudo;
        int larguraTitulo = 0;
        naProximaModal([&](QWidget *m) {
            aberto = m->size();
            conteudo = m->sizeHint();
            larguraTitulo = TfrmSimples::LarguraParaTitulo(*m, m->windowTitle(),
                                                           m->windowFlags() | Qt::WindowMinMaxButtonsHint);
            encerraModal(m);
        });
        f->ShowModal();
        QVERIFY(conteudo.isValid());
        // Wrapped texts ask a few pixels less once laid out at their width; a long title widens it.
        QSize esperado = conteudo.expandedTo(proprio);
        esperado.setWidth(std::max(esperado.width(), larguraTitulo));
        QVERIFY2(qAbs(aberto.width() - esperado.width()) <= 16 &&
                     qAbs(aberto.height() - esperado.height()) <= 16,
                 qPrintable(u"%1x%2, conteúdo %3x%4"_s.arg(aberto.width())
                                .arg(aberto.height())
                                .arg(esperado.width())
                                .arg(esperado.height())));
    }

    // "Gerar IPTU", "Edição Juros / Multa" and the other dialogs: the title shows whole in the bar.
    void titulosDosDialogosInteiros_data() { dialogosNoTamanhoDoConteudo_data(); }
    void titulosDosDialogosInteiros() {
        QFETCH(TFabricaDialogo, fabrica);
        std::unique_ptr<TfrmSimples> f(fabrica());
        QString corte = u"não abriu"_s;
        naProximaModal([&](QWidget *m) {
            QVERIFY(QTest::qWaitForWindowExposed(m));
            corte = tituloCortado(*m, Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
            encerraModal(m);
        });
        f->ShowModal();
        QVERIFY2(corte.isEmpty(), qPrintable(corte));
    }

    void cpfFormatadoNaGradeDoContrato() {
        TfrmCadContrato f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *modelo = qobject_cast<TModeloConsulta *>(f.dbg->model());
        QVERIFY(modelo);
        const int coluna = modelo->colunaDoCampo(u"cdCPFF"_s);
        QVERIFY(coluna >= 0);
        int vistos = 0;
        for (int l = 0; l < modelo->rowCount(); ++l) {
            const QString cpf = modelo->data(modelo->index(l, coluna)).toString();
            if (cpf.isEmpty())
                continue;
            ++vistos;
            QVERIFY2(QRegularExpression(u"^\\d{3}\\.\\d{3}\\.\\d{3}-\\d{2}$"_s).match(cpf).hasMatch(),
                     qPrintable(cpf));
        }
        QVERIFY(vistos > 0);
    }
};

VZ_TEST_MAIN(TstAparencia)
#include "tst_aparencia.moc"

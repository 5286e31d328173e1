/*
 * Carries the list and data pages, the search, and the save and delete protocol on which the
 * registrations build. The list query QRY feeds the grid through the model DTS, and the grid's
 * current row becomes the query's current row, from which the fields, the key and the version are
 * read. A save goes from GravaOuMantem through ExecutaGravacao to GravaNaTransacao, which calls
 * the subclass's steps inside a transaction. The state decides what MontaQry filters and which
 * procedure runs, so it must be set before either. After QRY is closed or opened, DTS must be
 * refreshed before the grid is used.
 */
#include "ufrmCad_SPBase.h"

#include "Formatacao.h"

#include "Aplicacao.h"
#include "Conexao.h"
#include "DialetoSQL.h"
#include "Erros.h"
#include "Geral.h"
#include "ModeloConsulta.h"
#include "VersaoRegistro.h"
#include "uDM.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The record the window listed was deleted since: found so at "Alterar", or when it is read again after
// a refused save. Who deleted it is not known (this user, in another window, may have).
const QString RegistroExcluido =
    u"Este registro não existe mais: foi excluído depois que a lista foi lida."_s;

// Asks the window before the user changes the page (click, wheel or keys on the tabs, Ctrl+Tab);
// changes made by code never pass here.
class TGuardaPaginas : public QObject {
public:
    TGuardaPaginas(QTabWidget *pgc, std::function<bool(int)> pode)
        : QObject(pgc), m_pgc(pgc), m_pode(std::move(pode)) {
        pgc->installEventFilter(this);
        // Both objects are watched because clicks and the wheel reach the tab bar, while Ctrl+Tab
        // may reach the tab widget.
        pgc->tabBar()->installEventFilter(this);
    }

protected:
    // Returning true swallows the event, so the page does not change. A destino of -1 means that
    // the event asks for no other page.
    bool eventFilter(QObject *obj, QEvent *e) override {
        const int atual = m_pgc->currentIndex();
        int destino = -1;
        if (obj == m_pgc->tabBar()) {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
                // tabAt gives -1 beside the tabs, and such a click passes through.
                destino = m_pgc->tabBar()->tabAt(static_cast<QMouseEvent *>(e)->position().toPoint());
            } else if (e->type() == QEvent::Wheel) {
                return true; // the wheel would walk through the pages unasked
            } else if (e->type() == QEvent::KeyPress) {
                const int k = static_cast<QKeyEvent *>(e)->key();
                if (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End ||
                    k == Qt::Key_Up || k == Qt::Key_Down)
                    destino = atual == 0 ? 1 : 0;
            }
        } else if (obj == m_pgc && e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if ((k->modifiers() & Qt::ControlModifier) &&
                (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab || k->key() == Qt::Key_PageUp ||
                 k->key() == Qt::Key_PageDown))
                destino = atual == 0 ? 1 : 0;
        }
        if (destino < 0 || destino == atual)
            return false;
        // Starts as false, so a check that ends in an exception before answering leaves the page
        // where it is.
        bool permite = false;
        Guard([&] { permite = m_pode(destino); });
        return !permite;
    }

private:
    QTabWidget *m_pgc;
    std::function<bool(int)> m_pode;
};
} // namespace

// The query and the three procedures share one connection, so a transaction begun through a
// procedure also covers what the others run meanwhile.
TfrmCadSPBase::TfrmCadSPBase(QWidget *parent)
    : TfrmCad(parent), QRY(&DM->ADOConnectionVarzelonte), SPI(&DM->ADOConnectionVarzelonte),
      SPU(&DM->ADOConnectionVarzelonte), SPD(&DM->ADOConnectionVarzelonte) {
    QRY.setNome(u"QRY"_s);
    DTS = new TModeloConsulta(&QRY, this);
    DTS->setObjectName(u"DTS"_s);

    PGC = new QTabWidget(this);
    PGC->setObjectName(u"PGC"_s);
    PGC->setDocumentMode(false);
    LayoutCorpo()->addWidget(PGC);

    // The two pages have no parent here; addTab gives them to the tab widget, which then owns
    // them.
    tbsLista = new QWidget;
    tbsLista->setObjectName(u"tbsLista"_s);
    tbsDados = new QWidget;
    tbsDados->setObjectName(u"tbsDados"_s);
    PGC->addTab(tbsLista, style()->standardIcon(QStyle::SP_FileDialogListView), u"&Lista"_s);
    PGC->addTab(tbsDados, style()->standardIcon(QStyle::SP_FileDialogContentsView), u"&Dados"_s);

    // List page: the search bar, the grid and (lookup mode) the OK panel.
    auto *layLista = new QVBoxLayout(tbsLista);
    layLista->setContentsMargins(4, 4, 4, 4);
    PNL = new QFrame(tbsLista);
    PNL->setObjectName(u"PNL"_s);
    PNL->setFrameShape(QFrame::StyledPanel);
    auto *layPnl = new QHBoxLayout(PNL);
    layPnl->setContentsMargins(6, 4, 6, 4);
    lblLocalizaPor = new QLabel(u"Localizar por:"_s, PNL);
    lblLocalizaPor->setObjectName(u"lblLocalizaPor"_s);
    cmbLocalizaPor = new QComboBox(PNL);
    cmbLocalizaPor->setObjectName(u"cmbLocalizaPor"_s);
    cmbLocalizaPor->setEditable(false);
    cmbLocalizaPor->setMinimumWidth(120);
    lblTextoLocaliza = new QLabel(u"Informação a ser pesquisada:"_s, PNL);
    lblTextoLocaliza->setObjectName(u"lblTextoLocaliza"_s);
    EdtTextoLocaliza = new QLineEdit(PNL);
    EdtTextoLocaliza->setObjectName(u"EdtTextoLocaliza"_s);
    EdtTextoLocaliza->setMaxLength(MaximoBusca);
    EdtTextoLocaliza->setToolTip(u"Deve se Informar o que se deseja Pesquisar"_s);
    BtnLocaliza = new QPushButton(u"Buscar"_s, PNL);
    BtnLocaliza->setObjectName(u"BtnLocaliza"_s);
    // An auto-default button in a dialog would answer Enter by itself; Enter in the search edit
    // goes through FormKeyDown instead.
    BtnLocaliza->setAutoDefault(false);
    BtnLocaliza->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    lblLocalizaPor->setBuddy(cmbLocalizaPor);
    lblTextoLocaliza->setBuddy(EdtTextoLocaliza);
    layPnl->addWidget(lblLocalizaPor);
    layPnl->addWidget(cmbLocalizaPor);
    layPnl->addSpacing(8);
    layPnl->addWidget(lblTextoLocaliza);
    layPnl->addWidget(EdtTextoLocaliza, 1);
    layPnl->addWidget(BtnLocaliza);
    layLista->addWidget(PNL);

    dbg = new QTableView(tbsLista);
    dbg->setObjectName(u"dbg"_s);
    dbg->setModel(DTS);
    dbg->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbg->setSelectionMode(QAbstractItemView::SingleSelection);
    dbg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbg->setAlternatingRowColors(true);
    dbg->verticalHeader()->setDefaultSectionSize(22);
    dbg->verticalHeader()->setVisible(false);
    dbg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dbg->horizontalHeader()->setHighlightSections(false);
    dbg->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layLista->addWidget(dbg, 1);

    pnlBaixo = new QFrame(tbsLista);
    pnlBaixo->setObjectName(u"pnlBaixo"_s);
    auto *layBaixo = new QHBoxLayout(pnlBaixo);
    layBaixo->setContentsMargins(4, 4, 4, 0);
    layBaixo->addStretch(1);
    btnOK = new QPushButton(u"OK"_s, pnlBaixo);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setAutoDefault(false);
    btnOK->setMinimumWidth(90);
    btnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    layBaixo->addWidget(btnOK);
    layLista->addWidget(pnlBaixo);
    pnlBaixo->hide();

    // Needs the model already set: setModel gives the view a new selection model, and a connection
    // made before it would stay on the old one.
    ligaCursorDoGrid();
    connect(dbg, &QTableView::doubleClicked, this, [this] { Guard([this] { dbgDblClick(); }); });
    connect(BtnLocaliza, &QPushButton::clicked, this, [this] { Guard([this] { btnLocalizaClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { Guard([this] { btnOKClick(); }); });
    // Only changes made by the user run the page handlers from here. Code goes through
    // SelecionaPagina, which raises m_mudandoPorCodigo, and MostraPagina calls the handler itself.
    connect(PGC, &QTabWidget::currentChanged, this, [this](int) {
        if (m_mudandoPorCodigo)
            return;
        Guard([this] {
            if (PGC->currentWidget() == tbsLista)
                tbsListaShow();
            else if (PGC->currentWidget() == tbsDados)
                tbsDadosShow();
        });
    });
    new TGuardaPaginas(PGC, [this](int pagina) { return PGCChanging(pagina); });

    resize(640, 440);
    // Inside this constructor the call runs the version of this class, even when a subclass
    // overrides it.
    FormCreate();
}

TfrmCadSPBase::~TfrmCadSPBase() {
    // QRY is a member and dies before the child widgets do, so the grid must let go of the model
    // that reads it.
    dbg->setModel(nullptr);
}

void TfrmCadSPBase::ligaCursorDoGrid() {
    // The grid's current row is the list query's current row.
    connect(dbg->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual) {
                // An invalid index comes when the grid loses its rows, and a closed query has no
                // row to move to.
                if (atual.isValid() && QRY.Active())
                    QRY.setRecNo(atual.row());
            });
}

// Gives the size at which all visible columns and 20 rows fit, but never less than the present
// one. With a window 640 wide, a viewport of 600, columns of 700, a scroll bar of 16 and a frame
// of 1, the width is 640 - 600 + 700 + 16 + 2 = 758.
QSize TfrmCadSPBase::TamanhoDesejado() const {
    int colunas = 0;
    for (int i = 0; i < dbg->horizontalHeader()->count(); ++i)
        if (!dbg->isColumnHidden(i))
            colunas += dbg->columnWidth(i);
    const int barra = dbg->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, dbg);
    // What surrounds the grid's rows: the other controls, margins, frame and headers.
    const int largura = width() - dbg->viewport()->width() + colunas + barra + 2 * dbg->frameWidth();
    const int altura =
        height() - dbg->viewport()->height() + 20 * dbg->verticalHeader()->defaultSectionSize();
    return QSize(std::max(width(), largura), std::max(height(), altura));
}

// ---- The virtual protocol: empty here

void TfrmCadSPBase::MontaQry(bool) {}
void TfrmCadSPBase::RetornaDados() {}
void TfrmCadSPBase::SetVisible() {}
void TfrmCadSPBase::SetInsert() {}
void TfrmCadSPBase::SetUpdate() {}
void TfrmCadSPBase::SetDelete() {}
void TfrmCadSPBase::SetKey() {}
void TfrmCadSPBase::SetFields() {}
void TfrmCadSPBase::Foco() {}
void TfrmCadSPBase::CompletaInclusao() {}

// ---- Search conditions

QString TfrmCadSPBase::CondicaoBusca(const QString &coluna, const QString &parametro) {
    // Both sides are normalised by the database, so the parameter takes the pattern as
    // PadraoContem or PadraoInicio builds it. For U.cdLogin and texto the result is
    // norm(U.cdLogin) LIKE norm(:texto) ESCAPE '\'.
    return u"norm(%1) LIKE norm(:%2) ESCAPE '\\'"_s.arg(coluna, parametro);
}

QString TfrmCadSPBase::CondicaoBuscaNormalizada(const QString &colunaNormalizada, const QString &parametro) {
    // Nothing is normalised in this SQL: the column must already hold normalised text, and the
    // caller passes the pattern through Normalizado.
    return u"%1 LIKE :%2 ESCAPE '\\'"_s.arg(colunaNormalizada, parametro);
}

QString TfrmCadSPBase::Normalizado(const QString &padrao) {
    return Formatacao::normaliza(padrao);
}

// Makes typed wildcards literal: 50%_a becomes 50\%\_a. The text is cut to MaximoBusca before
// escaping, so the cut cannot part a backslash from its character.
static QString escapaLike(const QString &texto) {
    QString r;
    r.reserve(texto.size() + 4);
    for (const QChar c : QStringView(texto).left(TfrmCadSPBase::MaximoBusca)) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r;
}

QString TfrmCadSPBase::PadraoContem(const QString &texto) {
    // The outer percent signs are added after escaping, so they alone act as wildcards: a_b gives
    // %a\_b%.
    return QLatin1Char('%') + escapaLike(texto) + QLatin1Char('%');
}

QString TfrmCadSPBase::PadraoInicio(const QString &texto) {
    return escapaLike(texto) + QLatin1Char('%');
}

// Sets the parameters in q and returns the condition that uses them, so the caller must add that
// condition to the SQL of the same query. The index narrows the rows by trigrams, and the full
// pattern in parametro is passed along for the exact comparison.
QString TfrmCadSPBase::CondicaoContemIndexada(TConsulta &q, const QString &chave,
                                              const QString &colunaNormalizada,
                                              const QString &tabelaTrigramas, const QString &texto,
                                              const QString &parametro) {
    q.setParam(parametro, Normalizado(PadraoContem(texto)));
    const QString normalizado = Normalizado(texto.left(MaximoBusca));
    const QStringList palavras = DialetoSQL::palavrasComTrigramas(normalizado);
    // One or two characters hold no trigram: those few searches compare every row.
    if (palavras.isEmpty())
        return CondicaoBuscaNormalizada(colunaNormalizada, parametro);
    const bool postgresql = q.Connection() && q.Connection()->postgresql();
    // The extra names derive from parametro, so that two searches in one query do not collide:
    // nome gives nomeIndice and nomeTexto.
    const QString indice = parametro + u"Indice"_s, literal = parametro + u"Texto"_s;
    if (postgresql) {
        QStringList padroes;
        for (const QString &p : palavras)
            padroes << escapaLike(p);
        // Keeps the words in order with anything between them: ana and silva give %ana%silva%.
        q.setParam(indice, QLatin1Char('%') + padroes.join(QLatin1Char('%')) + QLatin1Char('%'));
        q.setParam(literal, normalizado);
    } else {
        q.setParam(indice, DialetoSQL::frasesTrigramas(palavras));
    }
    return DialetoSQL::contemPorTrigramas(postgresql, chave, colunaNormalizada, tabelaTrigramas, indice,
                                          parametro, literal);
}

// The leading blank lets the result be appended to an ORDER BY as it is. Outside a search
// Limite(100) gives LIMIT 100; in state l it gives nothing, so every match is listed.
QString TfrmCadSPBase::Limite(int n) const {
    return GetOp() == TOperacao::l ? QString() : u" LIMIT %1"_s.arg(n);
}

// In states i and u the query is held to ChaveID even without PreencherCampos, so MontaQry needs a
// valid key in these states.
bool TfrmCadSPBase::FiltraPelaChave(bool PreencherCampos) const {
    return PreencherCampos || GetOp() == TOperacao::i || GetOp() == TOperacao::u;
}

// Turns the edit into a read-only field with a search action inside it; the caller connects the
// returned action, which the edit owns.
QAction *TfrmCadSPBase::BotaoDireito(QLineEdit *edit) {
    edit->setReadOnly(true);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, QColor(0xe6, 0xe6, 0xe6));
    edit->setPalette(p);
    // The style's own disabled form of this grey icon hardly differs from it: a third of its strength.
    const QIcon padrao = edit->style()->standardIcon(QStyle::SP_FileDialogContentsView);
    // An icon drawn by an engine may report no fixed sizes, and then the two usual ones are made,
    // or the loop would leave the icon empty.
    QList<QSize> tamanhos = padrao.availableSizes();
    if (tamanhos.isEmpty())
        tamanhos = {QSize(16, 16), QSize(32, 32)};
    QIcon icone;
    for (const QSize &tamanho : std::as_const(tamanhos)) {
        const QPixmap normal = padrao.pixmap(tamanho);
        QPixmap apagado(normal.size());
        // Without the same pixel ratio the copy would be drawn at the wrong scale on a
        // high-density screen.
        apagado.setDevicePixelRatio(normal.devicePixelRatio());
        apagado.fill(Qt::transparent);
        QPainter p(&apagado);
        p.setOpacity(0.3);
        p.drawPixmap(0, 0, normal);
        // The painter must be finished before the pixmap it draws on is copied into the icon.
        p.end();
        icone.addPixmap(normal, QIcon::Normal);
        icone.addPixmap(apagado, QIcon::Disabled);
    }
    QAction *a = edit->addAction(icone, QLineEdit::TrailingPosition);
    a->setObjectName(edit->objectName() + u"Botao"_s);
    a->setToolTip(u"Localizar"_s);
    return a;
}

void TfrmCadSPBase::SoExibe(QLineEdit *edit) {
    edit->setReadOnly(true);
    // Unlike the edit of BotaoDireito, this one is also skipped by Tab and by clicks.
    edit->setFocusPolicy(Qt::NoFocus);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    edit->setPalette(p);
}

void TfrmCadSPBase::Maiusculas(QLineEdit *edit) {
    // textEdited comes only from the user's typing, so the setText below does not call this again,
    // and text set by code is not converted.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &t) {
        const QString m = t.toUpper();
        if (m == t)
            return;
        // setText moves the cursor to the end, which would disturb typing in the middle of a word.
        const int cursor = edit->cursorPosition();
        edit->setText(m);
        edit->setCursorPosition(cursor);
    });
}

// ---- Pages

void TfrmCadSPBase::FormCreate() {
    SelecionaPagina(tbsLista);
}

bool TfrmCadSPBase::PaginaAtiva(QWidget *pagina) const {
    return PGC->currentWidget() == pagina;
}

void TfrmCadSPBase::SelecionaPagina(QWidget *pagina) {
    // The tab widget emits currentChanged during setCurrentWidget, so the flag has to be up around
    // that very call.
    m_mudandoPorCodigo = true;
    PGC->setCurrentWidget(pagina);
    m_mudandoPorCodigo = false;
}

// Calls the page handler directly, so it also runs when the page was already current and the tab
// widget would emit nothing. That is how a reload fills the data page again.
void TfrmCadSPBase::MostraPagina(QWidget *pagina) {
    SelecionaPagina(pagina);
    if (pagina == tbsLista)
        tbsListaShow();
    else if (pagina == tbsDados)
        tbsDadosShow();
}

void TfrmCadSPBase::tbsListaShow() {
    if (dbg->isVisible())
        dbg->setFocus();
}

// Answers only for changes asked by the user. Without a row there is nothing to show on the data
// page, and while inserting or changing the user must save or cancel before leaving it. The
// toolbar can still open the data page on an empty list, because MostraPagina does not ask here.
bool TfrmCadSPBase::PGCChanging(int novaPagina) {
    if (!TemRegistros())
        return false;
    const bool saiDosDados = PGC->widget(novaPagina) != tbsDados && PaginaAtiva(tbsDados);
    if (saiDosDados && (GetOp() == TOperacao::i || GetOp() == TOperacao::u))
        return false;
    return true;
}

// ---- List

void TfrmCadSPBase::ReabreLista(bool PreencherCampos) {
    // The model is refreshed once after closing, so the grid drops the old rows, and again after
    // opening, to take the new ones. SetVisible comes after that, when the columns of the new
    // result are known.
    QRY.Close();
    DTS->atualiza();
    MontaQry(PreencherCampos);
    Geral->AbreConexao(QRY);
    DTS->atualiza();
    SetVisible();
    posicionaNoInicio();
}

void TfrmCadSPBase::posicionaNoInicio() {
    DTS->aplicaNaVisao(*dbg);
    if (!TemRegistros())
        return;
    posicionaNaLinha(0);
}

void TfrmCadSPBase::posicionaNaLinha(int linha) {
    // Set directly as well, because the grid reports no change when its current row already has
    // this number.
    QRY.setRecNo(linha);
    int coluna = 0;
    // The current cell must be in a visible column: with column 0 hidden, column 1 is taken. If
    // all are hidden, the loop stops at the last one.
    while (coluna < DTS->columnCount() - 1 && dbg->isColumnHidden(coluna))
        ++coluna;
    dbg->setCurrentIndex(DTS->index(linha, coluna));
}

void TfrmCadSPBase::MostraLista() {
    SelecionaPagina(tbsLista);
    {
        // Handlers connected to the combo must not react to this reset; the block ends with the
        // inner braces. An empty combo gets -1, meaning no choice.
        const QSignalBlocker bloqueio(cmbLocalizaPor);
        cmbLocalizaPor->setCurrentIndex(cmbLocalizaPor->count() > 0 ? 0 : -1);
    }
    QRY.Close();
    DTS->atualiza();
    // Set after the query is closed, so the toolbar starts in the browsing state, and
    // FiltraPelaChave no longer holds the next list to a single key.
    Operacao(TOperacao::b);
}

// In lookup mode (Secundaria) the OK panel appears. With Consulta as well, the toolbar and tabs
// are hidden, so the user can only search and choose, and the title follows: Cadastro de Usuários
// becomes Localizar Usuários.
void TfrmCadSPBase::AplicaModoLocalizacao() {
    pnlBaixo->hide();
    if (Secundaria) {
        pnlBaixo->show();
        if (Consulta) {
            const QString titulo = windowTitle();
            if (titulo.contains(QLatin1String("Cadastro de"), Qt::CaseSensitive)) {
                const QString alvo = u"Cadastro de "_s;
                const int pos = titulo.indexOf(alvo, 0, Qt::CaseInsensitive);
                if (pos >= 0)
                    setWindowTitle(QString(titulo).replace(pos, alvo.size(), u"Localizar "_s));
            }
            ToolBar1->hide();
            PGC->tabBar()->hide();
            SelecionaPagina(tbsLista);
        }
    }
    EdtTextoLocaliza->setFocus();
}

// Enter does the same as a double click. F5 builds the query again in state b, which also drops
// the condition of the last search.
void TfrmCadSPBase::dbgKeyDown(QKeyEvent *tecla, bool &tratada) {
    if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
        tratada = true;
        dbgDblClick();
    } else if (tecla->key() == Qt::Key_F5) {
        tratada = true;
        QRY.Close();
        DTS->atualiza();
        Operacao(TOperacao::b);
        ReabreLista(false);
    }
}

void TfrmCadSPBase::EdtTextoLocalizaKeyDown(QKeyEvent *tecla, bool &tratada) {
    if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
        tratada = true;
        btnLocalizaClick();
    }
}

void TfrmCadSPBase::btnLocalizaClick() {
    if (EdtTextoLocaliza->text().isEmpty()) {
        Geral->MSG_OK(u"Informe o que se desejar Pesquisar."_s);
        return;
    }
    // MontaQry adds the search condition only in state l, so the state is set before it and goes
    // back to b as soon as the query is open.
    SetOp(TOperacao::l);
    try {
        QRY.Close();
        DTS->atualiza();
        MontaQry(false);
        Geral->AbreConexao(QRY);
    } catch (...) {
        // A failed search must not leave a state in which the window can no longer be closed.
        SetOp(TOperacao::b);
        throw;
    }
    SetOp(TOperacao::b);
    DTS->atualiza();
    SetVisible();
    posicionaNoInicio();
}

void TfrmCadSPBase::btnOKClick() {
    // With nothing listed, the key held is the record viewed before, which the user never chose.
    if (!TemRegistros()) {
        Geral->MSG_OK(u"Nenhum registro selecionado!"_s);
        return;
    }
    // Must come before Coringa is written: the registration's SetFields is what moves the key of
    // the current row into ChaveID, and the opener receives that key as text.
    SetFields();
    Geral->Coringa = QString::number(ChaveID);
    setModalResult(ModalResult::mrOk);
}

// ---- Saving

bool TfrmCadSPBase::Recusou(TProcedimento &sp) {
    // Only -1 is a refusal; a procedure that leaves @retorno null counts as having succeeded.
    const QVariant r = sp.get(u"@retorno"_s);
    return !r.isNull() && r.isValid() && r.toInt() == -1;
}

bool TfrmCadSPBase::ComecaExclusao() {
    if (!TemRegistros()) {
        Geral->MSG_OK(u"Nenhum registro selecionado!"_s);
        return false;
    }
    // The qualified call runs the permission check of the plain window, not the override that
    // called this method. Its answer is left in NaoExclui.
    TfrmCad::tbtExcluiClick();
    return !NaoExclui;
}

// True only when the procedure ran and did not refuse. Answering No, a refusal and a lost
// connection all give false; other errors go on to the caller.
bool TfrmCadSPBase::ExcluiConfirmado() {
    if (Geral->MSG_SIM_NAO(u"Deseja realmente excluir este cadastro?"_s) != Resultado::Sim)
        return false;
    try {
        SPD.limpaValores();
        SetDelete();
        SPD.ExecProc();
    } catch (const Exception &e) {
        // The operation is cancelled before the error is shown or passed on, so the window does
        // not stay in the middle of a deletion.
        tbtCancelaClick();
        if (Geral->AvisaConexaoPerdida(e, SPD.Connection()))
            return false;
        throw;
    } catch (...) {
        tbtCancelaClick();
        throw;
    }
    if (Recusou(SPD)) {
        const QString motivo = SPD.Aviso();
        Geral->MSG_OK(motivo.isEmpty() ? u"Tentativa de Excluir falhou!"_s
                                       : u"Tentativa de Excluir falhou!\r\r"_s + motivo,
                      true);
        return false;
    }
    return true;
}

// True means that the caller may end the editing, which includes a save that had nothing to write.
// False means that the user has seen a message and the editing is not finished as a save.
bool TfrmCadSPBase::GravaOuMantem() {
    TResultadoGravacao r = TResultadoGravacao::Nada;
    try {
        r = ExecutaGravacao();
    } catch (const EAbort &) {
        // An EAbort is a silent end, as after an empty required field, so it passes on without a
        // message.
        throw;
    } catch (const Exception &e) {
        // Asking through SPI serves the update as well, because both procedures use the same
        // connection.
        if (Geral->AvisaConexaoPerdida(e, SPI.Connection()))
            return false;
        // A refusal by the data's own rules (a login or code another workstation saved a moment
        // before) reads as the procedures' own refusals do.
        const auto *ole = dynamic_cast<const EOleException *>(&e);
        if (ole && ole->recusa())
            Geral->MSG_OK((GetOp() == TOperacao::u ? u"Tentativa de Alterar falhou!\r\r"_s
                                                   : u"Tentativa de Inserir falhou!\r\r"_s) +
                              e.Message(),
                          true);
        else
            Geral->MSG_OK(u"Aconteceu um erro ao tentar gravar: \r\r"_s + e.Message(), true);
        return false;
    }
    if (r == TResultadoGravacao::AlteradoPorOutro)
        OfereceRecarregar();
    return r != TResultadoGravacao::Recusado && r != TResultadoGravacao::AlteradoPorOutro;
}

// Called after the transaction is over, so no lock is held while the user decides. On No, the old
// row stays current in QRY, and saving again sends the same old version.
void TfrmCadSPBase::OfereceRecarregar() {
    if (Geral->MSG_SIM_NAO(u"Tentativa de Alterar falhou!\r\r"_s + m_motivoVersao +
                           u"\r\rDeseja recarregar o registro como está gravado agora? O que foi digitado "
                           "será descartado. Respondendo Não, o que foi digitado continua na tela."_s) !=
        Resultado::Sim)
        return;
    // Reads the record by its key alone, whatever search the list came from.
    ReabreLista(true);
    if (!TemRegistros()) {
        Geral->MSG_OK(RegistroExcluido);
        tbtCancelaClick();
        return;
    }
    // The form is filled again from the row just read, whose version the next save sends.
    MostraPagina(tbsDados);
}

bool TfrmCadSPBase::LeRegistroGravado() {
    // The values kept for an earlier record must not be compared with this one, should the method
    // end before new ones are stored.
    m_valoresAoAbrir.reset();
    if (!TemRegistros())
        return false;
    // Taken before the query is closed. The key is read from column 0, so every MontaQry must
    // select it first.
    const QVariant chave = QRY.valor(QRY.RecNo(), 0);
    // The same list read again keeps what the user looks at; a record that left it (renamed away from
    // the search, say) is read by its key alone.
    QRY.Close();
    DTS->atualiza();
    Geral->AbreConexao(QRY);
    DTS->atualiza();
    SetVisible();
    DTS->aplicaNaVisao(*dbg);
    // The row may have moved in the new result, so it is found by key and not by its old number.
    for (int i = 0; i < QRY.RecordCount(); ++i)
        if (QRY.valor(i, 0) == chave) {
            posicionaNaLinha(i);
            return true;
        }
    ChaveID = chave.toInt();
    ReabreLista(true);
    if (TemRegistros())
        return true;
    Geral->MSG_OK(RegistroExcluido);
    // Cancelling comes before the list is read, because in state u FiltraPelaChave would hold it
    // to the deleted key.
    tbtCancelaClick();
    ReabreLista(false);
    return false;
}

// Fills SPU as a save would and returns the values in parameter order, which lets two calls be
// compared one by one. The version is left out, as it is not something the user typed.
QVector<QVariant> TfrmCadSPBase::valoresDaAlteracao() {
    SPU.limpaValores();
    SetUpdate();
    QVector<QVariant> r;
    for (const TParametro &p : SPU.Parameters())
        if (p.Name().compare(u"@nrVersao"_s, Qt::CaseInsensitive) != 0)
            r << p.Value;
    return r;
}

void TfrmCadSPBase::GuardaValoresAoAbrir() {
    // Emptied first, so that when SetUpdate throws, no values are kept and ExecutaGravacao skips
    // the comparison.
    m_valoresAoAbrir.reset();
    try {
        m_valoresAoAbrir = valoresDaAlteracao();
    } catch (const Exception &) {
        // A stored value the form cannot send as it is: the save will tell, and always runs.
    }
}

static bool mesmoValor(const QVariant &a, const QVariant &b) {
    // Invalid and null count as the same, so an unset parameter equals one set to null. Values of
    // different types count as changed, which at worst causes a save that was not needed.
    const bool nuloA = !a.isValid() || a.isNull(), nuloB = !b.isValid() || b.isNull();
    if (nuloA || nuloB)
        return nuloA == nuloB;
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType() == QMetaType::fromType<Dinheiro>())
        return a.value<Dinheiro>() == b.value<Dinheiro>();
    return a == b;
}

TfrmCadSPBase::TResultadoGravacao TfrmCadSPBase::ExecutaGravacao() {
    switch (GetOp()) {
    case TOperacao::i:
        // The insert and what the window completes after it commit together.
        return GravaNaTransacao(
            SPI, [this] { SetInsert(); },
            [this] {
                // The key comes first, because CompletaInclusao may change the new row through
                // ChaveID.
                SetKey();
                CompletaInclusao();
            },
            u"Tentativa de Inserir falhou!"_s);
    case TOperacao::u:
        // What SetUpdate reads from the database to complete the row is read inside the save's own
        // transaction, as it is when written. The version of the row the form was filled from goes
        // with it: the list's current row until the save or a reload.
        m_versaoEnviada = QRY.FieldByName(u"nrVersao"_s).Value();
        // Nothing typed: nothing is written, so the row's version stays for whoever else edits it.
        if (m_valoresAoAbrir) {
            // SetUpdate runs again here and may read the database, so a value changed elsewhere
            // since the opening also counts as a difference and sends the save on.
            const QVector<QVariant> agora = valoresDaAlteracao();
            if (std::equal(agora.cbegin(), agora.cend(), m_valoresAoAbrir->cbegin(), m_valoresAoAbrir->cend(),
                           mesmoValor))
                return TResultadoGravacao::Nada;
        }
        return GravaNaTransacao(
            SPU,
            [this] {
                SetUpdate();
                // Set after SetUpdate, since GravaNaTransacao clears all values just before this
                // step.
                SPU.set(u"@nrVersao"_s, m_versaoEnviada);
            },
            [] {}, u"Tentativa de Alterar falhou!"_s);
    default:
        return TResultadoGravacao::Nada;
    }
}

// One procedure call in a transaction of its own (or the caller's); the message of a refusal waits
// until the transaction is over.
TfrmCadSPBase::TResultadoGravacao TfrmCadSPBase::GravaNaTransacao(TProcedimento &sp,
                                                                  const std::function<void()> &preenche,
                                                                  const std::function<void()> &completa,
                                                                  const QString &recusa) {
    TConexaoBD &con = *sp.Connection();
    // Inside a transaction begun by the caller nothing is committed or rolled back here: the
    // caller has to end it, also after Recusado.
    const bool propria = !con.InTransaction();
    if (propria)
        con.BeginTrans();
    bool recusado = false;
    QString motivo;
    try {
        sp.limpaValores();
        preenche();
        sp.ExecProc();
        // A refusal is an ordinary return and not an exception, so it is tested here. Then
        // completa is skipped, and the reason is copied before the rollback.
        recusado = Recusou(sp);
        if (recusado)
            motivo = sp.Aviso();
        else
            completa();
        if (propria)
            recusado ? con.RollbackTrans() : con.CommitTrans();
    } catch (...) {
        // Reached too when completa or the commit throws, so an insert is not kept without what
        // completes it.
        if (propria)
            con.RollbackTrans();
        throw;
    }
    if (recusado) {
        // The procedure answers another version than the one sent: the record was saved first
        // elsewhere, by this user in another window when it is a version this session wrote.
        const qint64 atual = &sp == &SPU ? sp.get(u"@nrVersao"_s).toLongLong() : 0;
        // With version 3 sent, an answer of 5 means that the record was saved in between, while 3
        // is a refusal for another reason. In the caller's transaction both are reported as a
        // plain refusal, as reloading would not fit there.
        if (&sp == &SPU && propria && atual != m_versaoEnviada.toLongLong()) {
            // The message depends on who wrote the stored version: one noted by
            // GuardaVersaoGravada gets a text of its own, another gets the procedure's reason.
            m_motivoVersao =
                Geral->VersaoGravadaAqui(TProcedimento::normalizaNome(SPU.ProcedureName()), ChaveID, atual)
                    ? TextosBD::registroAlterado(sp.get(u"@dtVersao"_s).toDateTime(), false)
                    : motivo;
            return TResultadoGravacao::AlteradoPorOutro;
        }
        Geral->MSG_OK(motivo.isEmpty() ? recusa : recusa + u"\r\r"_s + motivo, true);
        return TResultadoGravacao::Recusado;
    }
    // Notes the version just written under procedure and key, so that a later conflict in another
    // window can be recognised as this session's own save.
    if (&sp == &SPU)
        Geral->GuardaVersaoGravada(TProcedimento::normalizaNome(SPU.ProcedureName()), ChaveID,
                                   sp.get(u"@nrVersao"_s).toLongLong());
    return TResultadoGravacao::Gravado;
}

// The save is already done, so an error while reading the list again is only reported. Let
// through, it would look like a failed save and stop the steps that follow in the caller.
void TfrmCadSPBase::RecarregaAposGravar() {
    try {
        ReabreLista(true);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        if (TAplicacao *a = TAplicacao::instancia())
            a->trataExcecao(e);
    }
}

// ---- Keys and hosting

void TfrmCadSPBase::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
    // The focused widget decides who gets the key first: the grid or a child of it, then the
    // search edit. What neither handles goes to the inherited window.
    QWidget *foco = QApplication::focusWidget();
    if (foco && (foco == dbg || dbg->isAncestorOf(foco)))
        dbgKeyDown(tecla, tratada);
    else if (foco == EdtTextoLocaliza)
        EdtTextoLocalizaKeyDown(tecla, tratada);
    if (!tratada)
        TfrmCad::FormKeyDown(tecla, tratada);
}

void TfrmCadSPBase::ConfiguraHostModal(QDialog &host) {
    TfrmCad::ConfiguraHostModal(host);
    // Without a stored position the dialog stays where the inherited setup or the system puts it.
    if (m_posicaoModal)
        host.move(*m_posicaoModal);
}

/*
 * Provides a form with a toolbar for including, altering, deleting, cancelling and accepting a
 * record, above an empty body layout. The click handlers check the permission where one is needed
 * and call Operacao(), which records the state in m_op and enables the matching buttons.
 * FormClose() reads m_op to choose between asking, closing and refusing. Limpa() resets the inputs
 * of the form, and ComponenteVazio() stops the caller at an empty required field.
 */
#include "ufrmCad.h"

#include "Aplicacao.h"
#include "Erros.h"
#include "FloatEdt.h"
#include "Geral.h"
#include "IntegerEdt.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmCad::TfrmCad(QWidget *parent) : TfrmSimples(parent) {
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(20, 20));
    lay->addWidget(ToolBar1);

    tbtInclui =
        criaBotao("tbtInclui", u"&Incluir"_s, u"Inclui um Novo Cadastro"_s, QStyle::SP_FileDialogNewFolder);
    tbtAltera = criaBotao("tbtAltera", u"&Alterar"_s, u"Altera o Cadastro Selecionado"_s,
                          QStyle::SP_FileDialogDetailedView);
    tbs2 = ToolBar1->addSeparator();
    tbs2->setObjectName(u"tbs2"_s);
    tbtCancela = criaBotao("tbtCancela", u"&Cancelar"_s, u"Cancela a Alteração/Digitação Atual"_s,
                           QStyle::SP_DialogCancelButton);
    tbtGrava = criaBotao("tbtGrava", u"&Aceitar"_s, u"Grava a Alteração/Digitação Atual"_s,
                         QStyle::SP_DialogApplyButton);
    tbtSeparador = ToolBar1->addSeparator();
    tbtSeparador->setObjectName(u"tbtSeparador"_s);
    tbtExclui =
        criaBotao("tbtExclui", u"E&xcluir"_s, u"Exclui o Cadastro Selecionado"_s, QStyle::SP_TrashIcon);

    connect(tbtInclui, &QToolButton::clicked, this, [this] { Guard([this] { tbtIncluiClick(); }); });
    connect(tbtAltera, &QToolButton::clicked, this, [this] { Guard([this] { tbtAlteraClick(); }); });
    connect(tbtCancela, &QToolButton::clicked, this, [this] { Guard([this] { tbtCancelaClick(); }); });
    connect(tbtGrava, &QToolButton::clicked, this, [this] { Guard([this] { tbtGravaClick(); }); });
    connect(tbtExclui, &QToolButton::clicked, this, [this] { Guard([this] { tbtExcluiClick(); }); });

    // The body goes under the toolbar with a stretch of 1, so it takes the remaining height.
    m_corpo = new QVBoxLayout;
    m_corpo->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(m_corpo, 1);
    // Operacao() touches all five buttons, so it can run only after they have been created.
    Operacao(TOperacao::b);
}

TfrmCad::~TfrmCad() = default;

// ToolBar1 has to exist already, as it is the parent of the button. The icon travels as an int and
// is cast back, so only QStyle::StandardPixmap values are valid.
QToolButton *TfrmCad::criaBotao(const char *nome, const QString &texto, const QString &dica, int icone) {
    auto *b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(texto);
    b->setToolTip(dica);
    b->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icone)));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    // Permite() later reads this tag as the permission to check; it starts at 0.
    TGeral::setTag(b, 0);
    ToolBar1->addWidget(b);
    return b;
}

// Only i, u, b and d are recorded in m_op; s, c and l change the buttons and leave the recorded
// operation as it was.
void TfrmCad::Operacao(TOperacao Op) {
    if (Op == TOperacao::i || Op == TOperacao::u || Op == TOperacao::b || Op == TOperacao::d)
        m_op = Op;
    // All five go off first, so each case below names only what it turns on.
    for (QToolButton *b : {tbtInclui, tbtAltera, tbtExclui, tbtCancela, tbtGrava})
        b->setEnabled(false);
    switch (Op) {
    case TOperacao::b:
    case TOperacao::s:
        tbtInclui->setEnabled(true);
        tbtExclui->setEnabled(true);
        tbtAltera->setEnabled(true);
        break;
    // Leaves every button off while a deletion is under way.
    case TOperacao::d:
        break;
    case TOperacao::i:
    case TOperacao::u:
    case TOperacao::c:
    case TOperacao::l:
        tbtCancela->setEnabled(true);
        tbtGrava->setEnabled(true);
        break;
    }
}

void TfrmCad::FormShow() {
    TfrmSimples::FormShow();
    Operacao(TOperacao::b);
}

void TfrmCad::FormClose(TCloseAction &Action) {
    // With i or u recorded, only a yes goes on to the base class; another answer throws EAbort,
    // which leaves before the base class is called.
    switch (m_op) {
    case TOperacao::i:
    case TOperacao::u:
        if (Geral->MSG_SIM_NAO(u"Se sair agora perderá todas as alterações.\r\r"
                               "Tem certeza que deseja prosseguir ?"_s) != Resultado::Sim)
            throw EAbort();
        TfrmSimples::FormClose(Action);
        break;
    case TOperacao::b:
        TfrmSimples::FormClose(Action);
        break;
    default:
        // Deleting, or a search rebuilding the list: not a moment to close.
        throw EAbort();
    }
}

// The flag receives the opposite of the result: true means denied. The caller's field thus still
// tells about the refusal after the click handler has returned.
bool TfrmCad::Permite(QToolButton *botao, bool &flag, const QString &acao) {
    flag = !Geral->Permitido(TGeral::TagDe(botao));
    if (flag)
        Geral->MSG_OK(u"Sem permissão para %1 nesta janela!"_s.arg(acao));
    return !flag;
}

void TfrmCad::tbtIncluiClick() {
    if (Permite(tbtInclui, NaoInclui, u"Incluir"_s))
        Operacao(TOperacao::i);
}

void TfrmCad::tbtAlteraClick() {
    if (Permite(tbtAltera, NaoAltera, u"Alterar"_s))
        Operacao(TOperacao::u);
}

void TfrmCad::tbtExcluiClick() {
    if (Permite(tbtExclui, NaoExclui, u"Excluir"_s))
        Operacao(TOperacao::d);
}

// Goes back to b without a question and without clearing the inputs, which is the work of Limpa().
void TfrmCad::tbtCancelaClick() {
    Operacao(TOperacao::b);
}

// Operacao() does not record s, so m_op keeps i or u and FormClose() goes on asking until b is
// set.
void TfrmCad::tbtGravaClick() {
    Operacao(TOperacao::s);
}

// The search is recursive, so inputs inside nested containers are reached too. The two number
// edits are tested ahead of QLineEdit so that their own Clear() is the one that runs.
void TfrmCad::Limpa() {
    const QList<QWidget *> filhos = findChildren<QWidget *>();
    for (QWidget *w : filhos) {
        if (auto *f = qobject_cast<TFloatEdt *>(w)) {
            f->Clear();
        } else if (auto *n = qobject_cast<TIntegerEdt *>(w)) {
            n->Clear();
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // A line edit inside a combo or spin box belongs to it.
            if (qobject_cast<QComboBox *>(w->parentWidget()) ||
                qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                continue;
            e->clear();
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->clear();
        } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
            t->clear();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // Choosing an item from code is not the user's choice: no change handlers.
            const QSignalBlocker bloqueio(c);
            // Selects the first item, which ComponenteVazio() treats as no choice; a combo without
            // items gets -1.
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            // Direct children only: radio buttons of a group nested in this one are handled when
            // the loop reaches that group.
            const QList<QRadioButton *> radios = g->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
            if (!radios.isEmpty())
                radios.first()->setChecked(true);
        } else if (auto *k = qobject_cast<QCheckBox *>(w)) {
            // Unlike the combos, check boxes, line edits and text edits still emit their change
            // signals when reset here.
            k->setChecked(false);
        }
    }
}

// Does not return true: an empty field gets the focus and a message, and EAbort then leaves the
// caller. The code after a call therefore runs only when the field passed. A null pointer passes
// as well.
bool TfrmCad::ComponenteVazio(QWidget *Componente) {
    if (!Componente)
        return false;
    const QMetaObject *mo = Componente->metaObject();
    bool vazio = false;
    // Matches the exact class, which qobject_cast would not: a subclass with its own meta object
    // passes without being checked.
    if (mo == &QLineEdit::staticMetaObject) {
        auto *e = static_cast<QLineEdit *>(Componente);
        QString texto = e->text();
        // With a mask, text() keeps the literals: an untouched date mask still gives "//", which
        // the loop below reduces to nothing.
        if (!e->inputMask().isEmpty()) {
            // What the mask returns: the typed characters without the literals and blanks.
            texto.clear();
            for (const QChar ch : e->text())
                if (ch.isLetterOrNumber())
                    texto += ch;
        }
        if (texto.isEmpty()) {
            e->setFocus();
            e->selectAll();
            vazio = true;
        }
    } else if (mo == &QComboBox::staticMetaObject) {
        auto *c = static_cast<QComboBox *>(Componente);
        // Index 0 stands for no choice, so a list checked here needs a blank or prompt entry in
        // first place.
        if (c->currentIndex() == 0) {
            c->setFocus();
            vazio = true;
        }
    }
    if (vazio) {
        Geral->MSG_OK(u"Campo Obrigatório!"_s, true);
        throw EAbort();
    }
    return false;
}

// Shrinks the window by the bar's height, so the body keeps its size: a bar of 40 takes a form
// from 500 to 460. Call it once, since each call takes the height off again.
void TfrmCad::OcultarBarraSuperior() {
    const int h = ToolBar1->height();
    ToolBar1->hide();
    resize(width(), height() - h);
}

/*
 * Fills Qt lists from queries and reads the chosen keys back, and also handles grid columns, the
 * emptying of inputs and the search field. The builders share one loop that takes a query from its
 * current row to its end and hands each text and key to the builder, which stores the key as item
 * data. The readers go back to that data and join the keys for use in SQL. In the search field, an
 * event filter turns focus changes and Enter into calls of the edit handlers here.
 */
#include "GeralListas.h"

#include "Consulta.h"
#include "FloatEdt.h"
#include "Geral.h"
#include "IntegerEdt.h"
#include "ModeloConsulta.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTableView>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// The cast is valid because this object is the TGeralListas part of a TGeral; on an instance that
// is not, it would be undefined behaviour.
TGeral &TGeralListas::geral() {
    return static_cast<TGeral &>(*this);
}
const TGeral &TGeralListas::geral() const {
    return static_cast<const TGeral &>(*this);
}

namespace {

const QString SeparadorChaves = u", "_s;
// This prompt is written into the edit as real text, and EditExit recognises it by comparing the
// whole string, so both handlers must use this constant.
const QString TextoPesquisa = u"Pressione Enter para pesquisar..."_s;

// An item without data reads as key 0, the same as a default item; RetornaIndexComboBox tells the
// two apart with isValid().
int chaveDe(const QVariant &v) {
    return v.toInt();
}

bool marcado(const QListWidgetItem *i) {
    return i->checkState() == Qt::Checked;
}
bool marcado(const QTreeWidgetItem *i) {
    return i->checkState(0) == Qt::Checked;
}

// Keys are integers read from item data, never item text: the joined text goes into SQL IN lists.
QString juntaChaves(const QList<int> &chaves, const QString &separador) {
    QStringList s;
    s.reserve(chaves.size());
    for (const int c : chaves)
        s << QString::number(c);
    return s.join(separador);
}

QString literalSQL(const QString &s) {
    // The copy is needed because replace() changes the string in place. D'Avila becomes
    // 'D''Avila'.
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), u"''"_s) + QLatin1Char('\'');
}

} // namespace

void TGeralListas::percorre(TConsulta &QRY, const QString &CampoChave, const QString &CampoTexto,
                            const std::function<void(const QString &, int)> &adiciona) {
    // There is no rewind: an open query continues from where it stands and is left at its end, so
    // a second fill from the same open query adds no rows unless the caller moves it back first.
    if (!QRY.Active())
        geral().AbreConexao(QRY);
    while (!QRY.Eof()) {
        const int chave = QRY.FieldByName(CampoChave).AsInteger();
        adiciona(QRY.FieldByName(CampoTexto).AsString().trimmed(), chave);
        QRY.Next();
    }
}

// ---- Combo boxes

void TGeralListas::MontaCbb(const QString &TextoPadrao, const QString &CampoChave, const QString &CampoTexto,
                            QComboBox *Cbb, TConsulta &QRY, bool EncerraConexao) {
    // A fill is not a choice of the user: no change signals.
    const QSignalBlocker bloqueio(Cbb);
    // Opening comes before clear(), so when it raises an error the combo still holds its old
    // items.
    if (!QRY.Active())
        geral().AbreConexao(QRY);
    Cbb->clear();
    if (!TextoPadrao.isEmpty())
        Cbb->addItem(TextoPadrao, 0);
    percorre(QRY, CampoChave, CampoTexto,
             [Cbb](const QString &texto, int chave) { Cbb->addItem(texto, chave); });
    // With neither a default text nor rows the combo is empty and the index is -1, the state in
    // which CbbChave throws.
    Cbb->setCurrentIndex(Cbb->count() > 0 ? 0 : -1);
    if (EncerraConexao)
        QRY.Close();
}

int TGeralListas::CbbChave(const QComboBox *Cbb) const {
    const int i = Cbb->currentIndex();
    if (i < 0 || i >= Cbb->count())
        throw EListError(u"Índice de lista fora dos limites (%1)."_s.arg(i));
    return chaveDe(Cbb->itemData(i));
}

QString TGeralListas::CbbChaveStr(const QComboBox *Cbb) const {
    return QString::number(CbbChave(Cbb));
}

// With keys 0, 5, 9 a search for 7 gives 0, the default item; with keys 5, 9 it gives -1.
int TGeralListas::RetornaIndexComboBox(const QComboBox *Cbb, int ItemID) const {
    for (int i = 0; i < Cbb->count(); ++i)
        if (chaveDe(Cbb->itemData(i)) == ItemID)
            return i;
    // Only a default item may stand for "not found"; a real first row would be chosen silently.
    const bool temPadrao = Cbb->count() > 0 && Cbb->itemData(0).isValid() && chaveDe(Cbb->itemData(0)) == 0;
    return temPadrao ? 0 : -1;
}

// Unlike RetornaIndexComboBox, an unknown key does not fall back to the default item. Signals are
// not blocked here, so a changed selection reaches the connected slots.
void TGeralListas::LocalizaItemComboBox(QComboBox *Cbb, int ItemID) const {
    int achado = -1;
    for (int i = 0; i < Cbb->count() && achado < 0; ++i)
        if (chaveDe(Cbb->itemData(i)) == ItemID)
            achado = i;
    Cbb->setCurrentIndex(achado);
}

// ---- Check-lists, list boxes, list views

void TGeralListas::MontaClb(const QString &CampoChave, const QString &CampoTexto, QListWidget *CLB,
                            TConsulta &QRY) {
    // The destructor closes the query on every way out, including an error raised while opening or
    // reading it; that is why it is declared before the first use of the query.
    struct Fecha {
        TConsulta &q;
        ~Fecha() { q.Close(); }
    } fecha{QRY};
    if (!QRY.Active())
        geral().AbreConexao(QRY);
    CLB->clear();
    percorre(QRY, CampoChave, CampoTexto, [CLB](const QString &texto, int chave) {
        // The constructor already puts the item into the list, which owns it from then on, so
        // slots on itemChanged run while the key and check state are still being set.
        auto *item = new QListWidgetItem(texto, CLB);
        item->setData(Qt::UserRole, chave);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Without a check state the item would show no box.
        item->setCheckState(Qt::Unchecked);
    });
}

void TGeralListas::MontaListBox(const QString &CampoChave, const QString &CampoTexto, QListWidget *LB,
                                TConsulta &QRY, bool FechaQuery, const QString &Filtro) {
    if (!QRY.Active())
        geral().AbreConexao(QRY);
    LB->clear();
    percorre(QRY, CampoChave, CampoTexto, [LB, &Filtro](const QString &texto, int chave) {
        // The filter is plain text: quotes, "%" and "*" mean themselves.
        if (!Filtro.isEmpty() && !texto.contains(Filtro, Qt::CaseInsensitive))
            return;
        // The filter was tested on the text as read, and upper case is only for display: the
        // filter "ana" keeps "Mariana", listed as "MARIANA".
        auto *item = new QListWidgetItem(texto.toUpper(), LB);
        item->setData(Qt::UserRole, chave);
    });
    if (FechaQuery)
        QRY.Close();
}

QString TGeralListas::ChavesClb(const QListWidget *CLB) const {
    QList<int> chaves;
    for (int i = 0; i < CLB->count(); ++i)
        if (marcado(CLB->item(i)))
            chaves << chaveDe(CLB->item(i)->data(Qt::UserRole));
    return juntaChaves(chaves, SeparadorChaves);
}

QString TGeralListas::ChavesLsv(const QTreeWidget *LSV) const {
    return RetornaValoresListView(LSV, 0, true, SeparadorChaves);
}

QString TGeralListas::RetornaValoresListView(const QTreeWidget *lsv, int Indice, bool flVerificaSeMarcado,
                                             const QString &Delimitador) const {
    QList<int> chaves;
    // A negative start counts as 0, and a start past the end gives an empty text. Only top-level
    // items are read, not their children.
    for (int i = std::max(Indice, 0); i < lsv->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lsv->topLevelItem(i);
        if (!flVerificaSeMarcado || marcado(item))
            chaves << chaveDe(item->data(0, Qt::UserRole));
    }
    return juntaChaves(chaves, Delimitador);
}

QStringList TGeralListas::RetornaValoresCheckList(const QListWidget *clb, int Indice) const {
    // The three lists grow together, so position n in each belongs to the same checked item.
    QList<int> chaves;
    QStringList textos, literais;
    for (int i = std::max(Indice, 0); i < clb->count(); ++i) {
        const QListWidgetItem *item = clb->item(i);
        if (!marcado(item))
            continue;
        chaves << chaveDe(item->data(Qt::UserRole));
        textos << item->text();
        // Quotes inside a text are doubled so the line stays one literal each.
        literais << literalSQL(item->text());
    }
    // The count is compared with the whole list, not with the part from Indice on: in a list of 4,
    // starting at 1 with the last 3 checked, the result is "0". An empty list gives "1".
    const bool todosOuNenhum = chaves.size() == clb->count() || chaves.isEmpty();
    return {juntaChaves(chaves, SeparadorChaves), textos.join(SeparadorChaves),
            todosOuNenhum ? u"1"_s : u"0"_s, literais.join(SeparadorChaves)};
}

int TGeralListas::LsvIndex(const QTreeWidget *lsv, int busca) const {
    // The loop does not stop at a match, so the last duplicate wins: with keys 5, 8, 5 a search
    // for 5 gives 2.
    int achado = -1;
    for (int i = 0; i < lsv->topLevelItemCount(); ++i)
        if (chaveDe(lsv->topLevelItem(i)->data(0, Qt::UserRole)) == busca)
            achado = i;
    return achado;
}

// ---- Grids

namespace {
TModeloConsulta &modeloDe(QTableView *Grid) {
    // The cast also gives null for a grid with no model or with a proxy in between, so both end in
    // the exception below.
    auto *m = qobject_cast<TModeloConsulta *>(Grid->model());
    if (!m)
        throw Exception(u"A grade \"%1\" não mostra uma consulta."_s.arg(Grid->objectName()));
    return *m;
}
} // namespace

void TGeralListas::AdicionaColuna(const QString &Campo, const QString &Titulo, int Tamanho, QTableView *Grid,
                                  int TipoFormato) {
    TModeloConsulta &m = modeloDe(Grid);
    m.AdicionaColuna(Campo, Titulo, Tamanho, TipoFormato);
    // The model was reset: every width is given again.
    m.aplicaNaVisao(*Grid);
}

void TGeralListas::LimpaColunas(QTableView *Grid) {
    modeloDe(Grid).LimpaColunas();
}

// ---- Emptying inputs

void TGeralListas::limpa(QWidget *pai, TModoLimpeza modo, const std::function<bool(QWidget *)> &ignora) {
    // Filled at the first date edit met, so the server is not asked when there is none, and
    // several date edits get the same moment.
    QDateTime agora;
    for (QObject *o : pai->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || (ignora && ignora(w)))
            continue;
        // The order of the tests matters: the numeric edits come before QLineEdit so that their
        // own Clear() runs even if they are line edits too. A widget of a type not tested here
        // keeps its content.
        if (auto *f = qobject_cast<TFloatEdt *>(w)) {
            f->Clear();
        } else if (auto *n = qobject_cast<TIntegerEdt *>(w)) {
            n->Clear();
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->clear();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // Panel mode removes the items themselves, so the combo must be filled again before
            // use; the other mode goes back to the first item, normally the default one.
            if (modo == TModoLimpeza::Panel)
                c->clear();
            else
                c->setCurrentIndex(c->count() > 0 ? 0 : -1);
        } else if (auto *k = qobject_cast<QCheckBox *>(w)) {
            k->setChecked(false);
        } else if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
            if (!agora.isValid())
                agora = geral().DataServidor();
            d->setDateTime(agora);
        } else if (auto *l = qobject_cast<QTreeWidget *>(w)) {
            l->clear();
        }
    }
}

void TGeralListas::LimpaGroupBox(QWidget *GB) {
    limpa(GB, TModoLimpeza::GroupBox, {});
}

void TGeralListas::LimpaGroupBoxCampos(QWidget *GB, const QObject *Ignorar) {
    // metaObject() gives the run-time class, so passing a plain QLineEdit spares every control
    // derived from QLineEdit. With a null Ignorar nothing is spared.
    const QMetaObject *classe = Ignorar ? Ignorar->metaObject() : nullptr;
    limpa(GB, TModoLimpeza::GroupBox,
          [classe](QWidget *w) { return classe && w->metaObject()->inherits(classe); });
}

void TGeralListas::LimpaPanelCampos(QWidget *Panel, const QString &Ignorar) {
    limpa(Panel, TModoLimpeza::Panel, [&Ignorar](QWidget *w) { return w->objectName() == Ignorar; });
}

// ---- Search field

namespace {
QAbstractButton *botaoDe(QLineEdit *Edit) {
    // Takes the first button directly inside the edit, whatever its name, or null when there is
    // none. BtnEdit makes this work by reparenting the button.
    return Edit->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
}

// Routes the edit's focus and Enter to the shared object's handlers; owned by the edit.
class TFiltroBtnEdit : public QObject {
public:
    // The edit is the parent and deletes the filter with itself; the helper object is held by
    // reference and must outlive the edit.
    TFiltroBtnEdit(TGeralListas &g, QLineEdit *edit) : QObject(edit), m_g(g), m_edit(edit) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        if (o != m_edit)
            return false;
        switch (e->type()) {
        case QEvent::FocusIn:
            m_g.EditEnter(m_edit);
            break;
        case QEvent::FocusOut:
            m_g.EditExit(m_edit);
            break;
        case QEvent::KeyPress:
            // True ends the event here, so the edit does not process Enter and emits no
            // returnPressed; other keys go on to the edit as usual.
            return m_g.KeyD(m_edit, static_cast<QKeyEvent *>(e)->key());
        default:
            break;
        }
        // Focus events must still reach the edit, or it would not show its cursor and focus state.
        return false;
    }

private:
    TGeralListas &m_g;
    QLineEdit *m_edit;
};
} // namespace

void TGeralListas::BtnEdit(QLineEdit *Edit, QAbstractButton *Botao) {
    Edit->setAutoFillBackground(false);
    // The two positions can be compared only while edit and button share a parent, so this has to
    // run before setParent.
    if (Edit->geometry().right() + 1 == Botao->geometry().left() + 1)
        Edit->resize(Edit->width() + Botao->width(), Edit->height());
    // From here on the edit owns the button, and the button's coordinates are relative to the
    // edit. Reparenting also hides a widget, hence the show() below.
    Botao->setParent(Edit);
    Botao->setToolTip(u"Pesquisar..."_s);
    const QRect area = Edit->contentsRect();
    // The button fills the last 25 pixels of the contents: with a right edge of 119 it starts at
    // 95. This is computed once, so a later resize of the edit does not move the button.
    Botao->setGeometry(area.right() + 1 - 25, area.top(), 25, area.height());
    // A child without its own cursor would take over the edit's text cursor.
    Botao->setCursor(Qt::ArrowCursor);
    Botao->show();
    Edit->installEventFilter(new TFiltroBtnEdit(*this, Edit));
}

void TGeralListas::EditEnter(QLineEdit *Edit) {
    // While an empty edit has the focus, text() returns the prompt, so code that reads the edit
    // then, such as a click handler of the button, has to expect it.
    if (Edit->text().isEmpty())
        Edit->setText(TextoPesquisa);
}

void TGeralListas::EditExit(QLineEdit *Edit) {
    if (Edit->text() == TextoPesquisa)
        Edit->clear();
}

bool TGeralListas::KeyD(QLineEdit *Edit, int Key) {
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return false;
    if (QAbstractButton *b = botaoDe(Edit); b && b->isEnabled())
        b->click();
    // Enter counts as handled even when the button is missing or disabled.
    return true;
}

bool TGeralListas::KeyDown(QLineEdit *Edit, int Key) {
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter)
        return false;
    // A disabled button ignores click(): run its click signal directly, as the original did.
    if (QAbstractButton *b = botaoDe(Edit))
        emit b->clicked(false);
    return true;
}

QLineEdit *TGeralListas::EditData(QWidget *Pai, const QString &Nome, int Largura) {
    auto *e = new QLineEdit(Pai);
    e->setObjectName(Nome);
    // Each 9 requires a digit and "_" marks an open place. text() leaves out the open places but
    // keeps the separators, so an untouched edit returns "//" and isEmpty() does not detect it.
    e->setInputMask(u"99/99/9999;_"_s);
    e->setFixedWidth(Largura);
    return e;
}

/*
 * Builds the about dialog and fills it at each showing: FormShow copies the program's identity
 * from Geral into the labels, and MontaVersoes then queries the active versions and writes them as
 * formatted text. Separately, FormKeyDown gathers printable keys in Lista until they spell the
 * word that starts exportaTags, which takes the menu lines from ListaDeTags and writes them to the
 * file chosen through SD. FormShow empties Lista, so each showing starts that sequence anew.
 */
#include "ufrmSobre.h"

#include "Aplicacao.h"
#include "Consulta.h"
#include "Geral.h"
#include "uDM.h"
#include "ufrmPrincipalPai.h"

#include "PastaInicial.h"
#include <QApplication>
#include <QFile>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Plain text is forced because QLabel otherwise guesses the format: a text that looks like markup
// would be rendered instead of shown as written.
QLabel *rotulo(QWidget *pai, const char *nome, const QString &texto = QString()) {
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Starting value of SD. The suffix goes only to a name typed without one, so notas becomes
// notas.TXT while notas.csv stays; an empty result means the user cancelled.
QString salvarComDialogo(QWidget *pai, const QString &titulo, const QString &filtro) {
    QFileDialog dlg(pai, titulo, PastaInicial::documentos(), filtro);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(u"TXT"_s);
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                             : QString();
}

// Menu items in the order the menus show them: the menu bar first, then the pop-up menus.
void percorre(const QMenu *menu, QSet<const QAction *> &vistos, QList<const QAction *> &itens);

// Lists an action before the items of its submenu, depth first. The set is shared by the whole
// walk, so an action placed in several menus appears once, where it is first met, and a menu that
// reaches itself cannot recurse without end.
void percorreAcoes(const QList<QAction *> &acoes, QSet<const QAction *> &vistos,
                   QList<const QAction *> &itens) {
    for (const QAction *a : acoes) {
        if (vistos.contains(a))
            continue;
        vistos.insert(a);
        itens << a;
        if (a->menu())
            percorre(a->menu(), vistos, itens);
    }
}

void percorre(const QMenu *menu, QSet<const QAction *> &vistos, QList<const QAction *> &itens) {
    percorreAcoes(menu->actions(), vistos, itens);
}
} // namespace

TfrmSobre::TfrmSobre(QWidget *parent) : TfrmSimples(parent), SD(salvarComDialogo) {
    setObjectName(u"frmSobre"_s);
    setWindowTitle(u"Sobre o Programa"_s);
    QFont calibri(u"Calibri"_s);
    calibri.setPointSize(10);
    setFont(calibri);

    auto *raiz = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    img1 = rotulo(this, "img1");
    img1->setFixedSize(48, 48);
    topo->addWidget(img1, 0, Qt::AlignTop);
    auto *identidade = new QVBoxLayout;
    lblPrograma = rotulo(this, "lblPrograma");
    QFont grande = calibri;
    grande.setPointSize(20);
    grande.setBold(true);
    lblPrograma->setFont(grande);
    lblDsSistema = rotulo(this, "lblDsSistema");
    lblVersao = rotulo(this, "lblVersao");
    lblCopyright = rotulo(this, "lblCopyright");
    for (QLabel *l : {lblPrograma, lblDsSistema, lblVersao, lblCopyright})
        identidade->addWidget(l);
    topo->addLayout(identidade, 1);
    raiz->addLayout(topo);

    lbl1 = rotulo(this, "lbl1", u"Histórico das versões:"_s);
    raiz->addWidget(lbl1);
    redVersoes = new QTextEdit(this);
    redVersoes->setObjectName(u"redVersoes"_s);
    redVersoes->setReadOnly(true);
    redVersoes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redVersoes->setMinimumSize(480, 260);
    raiz->addWidget(redVersoes, 1);

    Button1 = new QPushButton(u"OK"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    raiz->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, [this] { Guard([this] { Button1Click(); }); });
}

TfrmSobre::~TfrmSobre() = default;

// Adds one flag to those the host already has. Qt hides a visible window when its flags change, so
// this has to happen before the host is shown.
void TfrmSobre::ConfiguraHostModal(QDialog &host) {
    host.setWindowFlags(host.windowFlags() | Qt::WindowStaysOnTopHint);
}

void TfrmSobre::FormShow() {
    TfrmSimples::FormShow();
    QPalette p = lblPrograma->palette();
    p.setColor(QPalette::WindowText, Geral->CorSistema);
    lblPrograma->setPalette(p);
    lblPrograma->setText(Geral->nmSistema);
    lblDsSistema->setText(Geral->dsSistema);
    lblVersao->setText(u"Versão: "_s + Geral->Versao);
    lblCopyright->setText(Geral->Copyright);
    img1->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    // Keys left from an earlier showing would otherwise keep the typed word from matching.
    Lista.clear();
    MontaVersoes();
}

// The query sorts by the four version parts one by one, newest first, rather than by the joined
// text. Each version becomes a bold heading, its notes and a spacer block.
void TfrmSobre::MontaVersoes() {
    TConsulta q(&DM->ADOConnection1,
                u"SELECT V.idVersaoSistema, V.dsVersao, V.dtLancamento, V.flAtiva, "
                "CASE WHEN V.flAtiva = 1 THEN 'Sim' ELSE 'Não' END AS Ativa, "
                "V.nnVersao1, V.nnVersao2, V.nnVersao3, V.nnVersao4, V.idSistema "
                "FROM dbCorporativo.segVersaoSistema V "
                "JOIN dbCorporativo.segSistema S ON S.idSistema = V.idSistema "
                "WHERE S.nmSistema = :nmSistema AND V.flAtiva = 1 "
                "ORDER BY V.nnVersao1 DESC, V.nnVersao2 DESC, V.nnVersao3 DESC, V.nnVersao4 DESC"_s);
    q.setParam(u"nmSistema"_s, Geral->nmSistema);
    Geral->AbreConexao(q);
    redVersoes->clear();
    QTextCursor c(redVersoes->document());
    QTextCharFormat titulo;
    titulo.setFontWeight(QFont::Bold);
    titulo.setFontPointSize(11);
    QTextCharFormat notas;
    notas.setFontWeight(QFont::Normal);
    notas.setFontPointSize(10);
    bool primeira = true;
    for (q.First(); !q.Eof(); q.Next()) {
        // The emptied document already has one block, so only the second and later versions open a
        // new one; otherwise the list would start with a blank line.
        if (!primeira)
            c.insertBlock();
        primeira = false;
        c.insertText(u"Versão %1.%2.%3.%4"_s.arg(q.FieldByName(u"nnVersao1"_s).AsInteger())
                         .arg(q.FieldByName(u"nnVersao2"_s).AsInteger())
                         .arg(q.FieldByName(u"nnVersao3"_s).AsInteger())
                         .arg(q.FieldByName(u"nnVersao4"_s).AsInteger()),
                     titulo);
        c.insertBlock();
        c.insertText(q.FieldByName(u"dsVersao"_s).AsString(), notas);
        c.insertBlock();
        c.insertText(u" "_s, notas);
    }
    // The text was written through a separate cursor. The widget's own cursor goes to the start so
    // that the newest version is in view.
    redVersoes->moveCursor(QTextCursor::Start);
    redVersoes->ensureCursorVisible();
}

// Keys other than Escape leave tratada untouched, even while they are being collected. Shift alone
// has no text and Backspace gives a control character, so neither one extends or shortens the
// sequence.
void TfrmSobre::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
    if (tecla->key() == Qt::Key_Escape) {
        tratada = true;
        Button1Click();
        return;
    }
    const QString texto = tecla->text();
    if (texto.isEmpty() || !texto.at(0).isPrint())
        return;
    // Lista is compared whole and is not trimmed: "xtag" or "TAG" does not match, and a fourth
    // character gives "tagx", so the export runs at most once per showing.
    Lista += texto;
    if (Lista == u"tag"_s)
        exportaTags();
}

namespace {
// A menu caption as the menu shows it: without the marks of its access key ("Cadastro de &Quadra").
QString legenda(const QAction *a) {
    const QString t = a->text();
    QString r;
    r.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Skips the mark and copies what follows it: "&Arquivo" gives "Arquivo" and "A && B" gives
        // "A & B". A mark at the very end is kept.
        if (t.at(i) == QLatin1Char('&') && i + 1 < t.size())
            ++i;
        r += t.at(i);
    }
    return r;
}
} // namespace

// Without a main window the result is just the two heading lines, so the caller still gets a valid
// list.
QStringList TfrmSobre::ListaDeTags(QWidget *principal) {
    QStringList linhas{u"LISTA DE TAGS DA JANELA PRINCIPAL"_s, QString()};
    if (!principal)
        return linhas;
    QSet<const QAction *> vistos;
    QList<const QAction *> itens;
    if (auto *barra = principal->findChild<QMenuBar *>())
        percorreAcoes(barra->actions(), vistos, itens);
    // The search also returns submenus. One whose own action was already listed has been walked
    // under its parent, so only menus not reached so far, such as pop-ups, are walked here.
    for (const QMenu *m : principal->findChildren<QMenu *>())
        if (!vistos.contains(m->menuAction()))
            percorre(m, vistos, itens);
    for (const QAction *a : itens)
        linhas << (a->isSeparator() ? u"-"_s : legenda(a)) + u" - \t"_s + QString::number(TGeral::TagDe(a));
    return linhas;
}

void TfrmSobre::exportaTags() {
    const QStringList linhas = ListaDeTags(Geral->Principal());
    const QString arquivo = SD(this, u"Salvar Arquivo de Tags"_s, u"Arquivo de Texto (*.TXT *.txt)"_s);
    if (arquivo.isEmpty())
        return;
    QFile f(arquivo);
    // The write is tried only if the file opened, and both failures share one message. The extra
    // newline ends the last line as the join ends the others.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
        f.write((linhas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0) {
        Geral->MSG_OK(u"Não foi possível gravar o arquivo "_s + arquivo + u"."_s, true);
        return;
    }
}

// Escape comes through here too, so it also gives mrOk. Only a non-modal showing closes itself
// here.
void TfrmSobre::Button1Click() {
    setModalResult(ModalResult::mrOk);
    if (!IsModal())
        Close();
}

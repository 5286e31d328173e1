/*
 * Lets the logged-in user replace their password. Typing in the new password field recomputes a
 * level that drives the coloured bars, the level name and the minimum check. btnOKClick() first
 * checks the input against the session held in Geral, then AlteraSenha() compares the stored hash
 * again inside a transaction and writes the new one. The session's hash is replaced only after
 * that write succeeds, and the modal result carries the outcome.
 */
#include "ufrmAlteraSenha.h"

#include "Aplicacao.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Criptografia.h"
#include "DialetoSQL.h"
#include "Erros.h"
#include "Geral.h"
#include "Procedimento.h"
#include "uDM.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
QLabel *rotulo(QWidget *pai, const char *nome, const QString &texto) {
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QString::fromLatin1(nome));
    // Without this Qt would guess the format, and a name containing tags could be drawn as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLineEdit *senha(QWidget *pai, const char *nome) {
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setEchoMode(QLineEdit::Password);
    // 42 is the character code of the asterisk, drawn in place of each typed character.
    e->setStyleSheet(u"lineedit-password-character: 42"_s);
    e->setMaxLength(100);
    return e;
}

// A label without text used as a coloured box. The background fill is what makes the palette's
// Window colour visible, and pintaBarras() changes that colour.
QLabel *barra(QWidget *pai, const char *nome) {
    auto *l = rotulo(pai, nome, QString());
    l->setAutoFillBackground(true);
    l->setFrameShape(QFrame::Box);
    l->setFixedHeight(12);
    l->setMinimumWidth(70);
    return l;
}

// Letters include these accented vowels; Ç and ç count as special characters.
const QString AcentuadasLetras = u"ÀÁÂÃÉÊÍÓÔÕÚÜàáâãéêíóôõúü"_s;
} // namespace

TfrmAlteraSenha::TfrmAlteraSenha(QWidget *parent) : TfrmSimples(parent) {
    setObjectName(u"frmAlteraSenha"_s);
    setWindowTitle(u"Senha"_s);
    auto *raiz = new QVBoxLayout(this);

    Label2 = rotulo(this, "Label2", u"Alterar Minha Senha:"_s);
    lblNome = rotulo(this, "lblNome", QString());
    QFont negrito = lblNome->font();
    negrito.setBold(true);
    lblNome->setFont(negrito);
    auto *topo = new QHBoxLayout;
    topo->addWidget(Label2);
    topo->addWidget(lblNome, 1);
    raiz->addLayout(topo);

    auto *grade = new QGridLayout;
    Label1 = rotulo(this, "Label1", u"Digite a sua Senha Atual"_s);
    EdtSenhaAtual = senha(this, "EdtSenhaAtual");
    Label3 = rotulo(this, "Label3", u"Digite a Nova Senha"_s);
    EdtSenhaNova = senha(this, "EdtSenhaNova");
    Label4 = rotulo(this, "Label4", u"Repita a Nova Senha"_s);
    EdtSenhaNova2 = senha(this, "EdtSenhaNova2");
    grade->addWidget(Label1, 0, 0);
    grade->addWidget(EdtSenhaAtual, 0, 1);
    grade->addWidget(Label3, 1, 0);
    grade->addWidget(EdtSenhaNova, 1, 1);
    grade->addWidget(Label4, 2, 0);
    grade->addWidget(EdtSenhaNova2, 2, 1);
    raiz->addLayout(grade);

    Label5 = rotulo(this, "Label5", u"Nível de complexidade da senha:"_s);
    lblNivel = rotulo(this, "lblNivel", QString());
    lblNivel->setFont(negrito);
    auto *nivel = new QHBoxLayout;
    nivel->addWidget(Label5);
    nivel->addWidget(lblNivel, 1);
    raiz->addLayout(nivel);
    lblFacil = barra(this, "lblFacil");
    lblMedio = barra(this, "lblMedio");
    lblDificil = barra(this, "lblDificil");
    auto *barras = new QHBoxLayout;
    barras->addWidget(lblFacil);
    barras->addWidget(lblMedio);
    barras->addWidget(lblDificil);
    raiz->addLayout(barras);

    raiz->addWidget(rotulo(this, "Label6", u"O nível de complexidade da senha pode ser:"_s));
    raiz->addWidget(rotulo(this, "Label7", u"FÁCIL: quando há somente um tipo de caractere."_s));
    raiz->addWidget(rotulo(this, "Label8", u"MÉDIO: quando há dois tipos diferentes de caracteres"_s));
    raiz->addWidget(rotulo(this, "Label9", u"DIFÍCIL: quando há três tipos diferentes de caracteres"_s));
    QLabel *obs = rotulo(this, "Label10",
                         u"OBS: Uma senha pode ser composta por 3 tipos de caracteres: LETRAS, NÚMEROS OU "
                         "CARACTERES ESPECIAIS (Ex: +*{%#&@)"_s);
    obs->setWordWrap(true);
    raiz->addWidget(obs);

    btnOK = new QPushButton(u"Alterar Senha"_s, this);
    btnOK->setObjectName(u"btnOK"_s);
    // Keeps a dialog from pressing this button when Enter is typed in a field; FormKeyDown() gives
    // that key its meaning.
    btnOK->setAutoDefault(false);
    btnCancelar = new QPushButton(u"Fechar sem alterar"_s, this);
    btnCancelar->setObjectName(u"btnCancelar"_s);
    btnCancelar->setAutoDefault(false);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    raiz->addLayout(botoes);

    // Starts with all the bars white, the same look as an empty password.
    pintaBarras(0);
    connect(EdtSenhaNova, &QLineEdit::textChanged, this, [this] { Guard([this] { EdtSenhaNovaChange(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { Guard([this] { btnOKClick(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { Guard([this] { btnCancelarClick(); }); });
}

// A kind counts once however often it occurs: "abc" gives 1, "abc123" gives 2, "abc12#" gives 3
// and an empty text 0. A space, or an accented letter that is not in AcentuadasLetras, counts as
// special.
int TfrmAlteraSenha::VerificaComplexidade(const QString &texto) {
    bool letra = false, digito = false, especial = false;
    for (const QChar c : texto) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || AcentuadasLetras.contains(c))
            letra = true;
        else if (u >= '0' && u <= '9')
            digito = true;
        else
            especial = true;
    }
    return int(letra) + int(digito) + int(especial);
}

// Level 0, an empty password, has no name, so the label next to the bars goes blank.
QString TfrmAlteraSenha::NomeNivel(int nivel) {
    switch (nivel) {
    case 1:
        return u"FÁCIL"_s;
    case 2:
        return u"MÉDIO"_s;
    case 3:
        return u"DIFÍCIL"_s;
    default:
        return QString();
    }
}

// Lights one bar at most: level 2 paints the middle one yellow and the other two white, and level
// 0 leaves all three white.
void TfrmAlteraSenha::pintaBarras(int nivel) {
    const QColor cores[3] = {Qt::red, Qt::yellow, Qt::green};
    QLabel *barras[3] = {lblFacil, lblMedio, lblDificil};
    for (int i = 0; i < 3; ++i) {
        QPalette p = barras[i]->palette();
        p.setColor(QPalette::Window, nivel == i + 1 ? cores[i] : QColor(Qt::white));
        barras[i]->setPalette(p);
    }
}

void TfrmAlteraSenha::FormShow() {
    EdtSenhaAtual->setFocus();
    lblNome->setText(Geral->nmLogin.trimmed().toUpper() + u" - "_s + Geral->Nome.trimmed());
    lblNivel->clear();
    // Set again at each call, so values given to these two fields beforehand are replaced.
    // AlteracaoObrigatoria is left as the caller set it.
    NivelComplexidadeExigido = 1;
    MinCaracteresExigido = 6;
}

// btnOKClick() relies on the level stored here and does not compute it again, so this has to run
// on every change of the new password.
void TfrmAlteraSenha::EdtSenhaNovaChange() {
    NivelComplexidadeDigitado = VerificaComplexidade(EdtSenhaNova->text());
    pintaBarras(NivelComplexidadeDigitado);
    lblNivel->setText(NomeNivel(NivelComplexidadeDigitado));
}

// Enter walks from the current password to the new one and on to its repetition, where it acts as
// the OK button. With the focus elsewhere it is left untouched and does not reach the base class;
// other keys do.
void TfrmAlteraSenha::FormKeyDown(QKeyEvent *tecla, bool &tratada) {
    if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
        QWidget *foco = focusWidget();
        if (foco == EdtSenhaAtual) {
            tratada = true;
            EdtSenhaNova->setFocus();
        } else if (foco == EdtSenhaNova) {
            tratada = true;
            EdtSenhaNova2->setFocus();
        } else if (foco == EdtSenhaNova2) {
            tratada = true;
            btnOKClick();
        }
        return;
    }
    TfrmSimples::FormKeyDown(tecla, tratada);
}

// The first check that fails shows its message, puts the focus on the field to correct and ends
// the attempt, so the database is reached only with input that passed them all.
void TfrmAlteraSenha::btnOKClick() {
    const QString atual = EdtSenhaAtual->text();
    const QString nova = EdtSenhaNova->text();
    auto recusa = [](const QString &texto, QLineEdit *campo) {
        Geral->MSG_OK(texto, true);
        campo->setFocus();
    };
    if (atual.isEmpty())
        return recusa(u"Você deve digitar a senha atual!"_s, EdtSenhaAtual);
    // The session keeps the hash of the accepted password, never the password.
    if (GerarHashMD5(atual) != Geral->dsSenha.toUpper())
        return recusa(u"A senha atual está incorreta!"_s, EdtSenhaAtual);
    if (nova.isEmpty())
        return recusa(u"Você deve digitar a nova senha!"_s, EdtSenhaNova);
    if (nova != EdtSenhaNova2->text())
        return recusa(u"As Novas Senhas que foram digitadas estão diferentes!"_s, EdtSenhaNova);
    // Compared as typed, so a change of upper or lower case alone makes a different password.
    if (nova == atual)
        return recusa(u"A Nova Senha não pode ser igual à senha atual."_s, EdtSenhaNova);
    // With a minimum of 6, a text of 5 is refused and one of 6 passes.
    if (nova.size() < MinCaracteresExigido)
        return recusa(u"ERRO: A senha deve conter no mínimo %1 caracteres."_s.arg(MinCaracteresExigido),
                      EdtSenhaNova);
    // Uses the level kept by EdtSenhaNovaChange(). With level 2 required, "abcdef" scores 1 and is
    // refused, while "abc123" scores 2 and passes.
    if (NivelComplexidadeDigitado < NivelComplexidadeExigido)
        return recusa(u"A senha deve ter no mínimo o nível "_s + NomeNivel(NivelComplexidadeExigido) +
                          u" de complexidade. Foi digitada uma senha de nível "_s + lblNivel->text() + u"."_s,
                      EdtSenhaNova);
    bool recusada = false;
    if (AlteraSenha(nova, recusada)) {
        Geral->MSG_OK(u"A sua senha foi alterada com sucesso!"_s);
        // Without this a second change in the same session would be compared with the old hash and
        // refused.
        Geral->dsSenha = GerarHashMD5(nova);
        setModalResult(ModalResult::mrOk);
    } else if (recusada) {
        // The handler in AlteraSenha() has already shown the reason; this adds the outcome, and
        // the window closes as cancelled.
        Geral->MSG_OK(u"Não foi possível alterar a sua senha!"_s, true);
        setModalResult(ModalResult::mrCancel);
    }
    // Otherwise nothing was saved and the user was told why: the window stays with what was typed.
}

void TfrmAlteraSenha::btnCancelarClick() {
    setModalResult(ModalResult::mrCancel);
}

bool TfrmAlteraSenha::AlteraSenha(const QString &nova, bool &recusada) {
    // Cleared first, so that a false result without it keeps its separate meaning for
    // btnOKClick().
    recusada = false;
    TConexaoBD &con = DM->ADOConnectionVarzelonte;
    // The row is read and written in one transaction, locked as read: a change made meanwhile at
    // another workstation is neither undone nor overwritten by a session that still knows the old
    // password.
    return Geral->GravaEmTransacao(
        con,
        [&] {
            TConsulta q(&con, u"SELECT dsSenha, dtVencimentoSenha FROM dbCorporativo.segUsuario "
                              "WHERE idPessoa = :id"_s +
                                  DialetoSQL::paraAlterar(con.postgresql()));
            q.setParam(u"id"_s, Geral->idUsuario);
            q.Open();
            // Both refusals below are thrown, so they leave the work before the procedure runs and
            // their text reaches the user through the error handler.
            if (q.IsEmpty())
                throw Exception(u"Usuário não encontrado."_s);
            // Upper case on both sides, so hashes that differ only in the case of their hex digits
            // count as equal.
            if (q.FieldByName(u"dsSenha"_s).AsString().toUpper() != Geral->dsSenha.toUpper())
                throw Exception(u"A sua senha foi alterada em outra estação. Entre no sistema com a nova "
                                "senha para alterá-la."_s);
            // The procedure takes the expiry together with the password. A voluntary change
            // therefore hands back the stored date, or null when there was none, and does not
            // extend the deadline; only a forced change moves it.
            QVariant vencimento = VarNull();
            if (AlteracaoObrigatoria) {
                // Twelve months from the change, never from an expiry long past.
                vencimento = Geral->DataServidor().addMonths(12);
            } else {
                const TCampo atual = q.FieldByName(u"dtVencimentoSenha"_s);
                if (!atual.IsNull())
                    vencimento = atual.AsDateTime();
            }
            TProcedimento sp(&con, u"SPUsegUsuario2"_s);
            sp.set(u"@idPessoa"_s, Geral->idUsuario);
            sp.set(u"@dtVencimentoSenha"_s, vencimento);
            sp.set(u"@dsSenha"_s, GerarHashMD5(nova));
            sp.ExecProc();
        },
        [&recusada](const Exception &e) {
            recusada = true;
            Geral->MSG_OK(u"Houve um erro: "_s + e.Message(), true);
        });
}

/*
 * Admits a user, loads the operation codes that user holds, applies them to the controls of a
 * window, and finds or shows child windows. Fazer_Login fills the session fields of the shared
 * TGeral object; SelecionaOperacoes and ListaVisibilidadeLoja then need idUsuario, and
 * DesabilitaOperacoes needs the Permissoes that SelecionaOperacoes loaded, so they run in that
 * order. Both loaders borrow query objects owned by DM and close them before and after use.
 */
#include "GeralSeguranca.h"

#include "Aplicacao.h"
#include "Configuracao.h"
#include "Consulta.h"
#include "Criptografia.h"
#include "Erros.h"
#include "Formatacao.h"
#include "Geral.h"
#include "Procedimento.h"
#include "uDM.h"
#include "ufrmAlteraSenha.h"
#include "ufrmPrincipalPai.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

TGeral &TGeralSeguranca::geral() {
    return static_cast<TGeral &>(*this);
}
const TGeral &TGeralSeguranca::geral() const {
    return static_cast<const TGeral &>(*this);
}

bool TGeralSeguranca::Permitido(int Tag) const {
    if (Tag == 0)
        return true;
    const QString codigo = QString::number(Tag);
    return geral().Permissoes.contains(codigo) && !geral().Negacoes.contains(codigo);
}

int TGeralSeguranca::PessoaDoLogin(const QString &login) {
    const QString chave = Formatacao::chaveLogin(login);
    // A login whose key is empty matches nobody, and no query is run for it.
    if (chave.isEmpty())
        return 0;
    // The servers fold case by rules of their own (the embedded one ASCII only): they only narrow
    // the rows (norm drops case and accents, so the key's matches are among them), the key decides.
    TConsulta q(&DM->ADOConnectionVarzelonte, u"SELECT idPessoa, nmLogin FROM dbCorporativo.segUsuario "
                                              "WHERE norm(TRIM(nmLogin)) = norm(:login) ORDER BY idPessoa"_s);
    q.setParam(u"login"_s, login.trimmed());
    geral().AbreConexao(q);
    // Holds the first match in idPessoa order as a fallback. With 12 "JOAO" and 30 "joao" stored,
    // typing "joao" returns 30, while typing "Joao" matches neither exactly and returns 12.
    int achado = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString gravado = q.FieldByName(u"nmLogin"_s).AsString();
        if (Formatacao::chaveLogin(gravado) != chave)
            continue;
        // Two stored logins with one key (older data): the one written as typed wins.
        if (gravado.trimmed() == login.trimmed())
            return q.FieldByName(u"idPessoa"_s).AsInteger();
        if (achado == 0)
            achado = q.FieldByName(u"idPessoa"_s).AsInteger();
    }
    return achado;
}

// Windows keep their Tag in a member, everything else in a dynamic property named "Tag". A missing
// property reads as an invalid QVariant, which converts to 0, so unmarked objects count as
// unguarded.
int TGeralSeguranca::TagDe(const QObject *o) {
    if (const auto *f = qobject_cast<const TfrmSimples *>(o))
        return f->Tag();
    return o ? o->property("Tag").toInt() : 0;
}

// Writes to the same two places that TagDe reads; unlike there, `o` must not be null.
void TGeralSeguranca::setTag(QObject *o, int Tag) {
    if (auto *f = qobject_cast<TfrmSimples *>(o))
        f->setTag(Tag);
    else
        o->setProperty("Tag", Tag);
}

// ---- Login

namespace {
// Logins in messages are upper-cased a to z only.
QString maiusculasAscii(QString s) {
    // The string came by value, so the caller's text is untouched. "joão" becomes "JOãO".
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

void grava(TConexaoBD &c, const QString &sql, const QVariantHash &p) {
    c.Executar(sql, p);
}
} // namespace

// The checks run in a fixed order: any users at all, ended vacation, known user, password,
// deactivation, expired password. A refusal returns false with Logado still false. Most session
// fields are filled at the end, once nothing can refuse the login any more.
bool TGeralSeguranca::Fazer_Login(const QString &Login, const QString &Senha, int idFilial) {
    TGeral &g = geral();
    g.Logado = false;
    // An error reading the server's time goes to the global handler.
    const QDateTime Agora = g.DataServidor();
    if (Login.isEmpty() || Senha.isEmpty())
        return false;
    TConexaoBD &con = DM->ADOConnectionVarzelonte;
    try {
        // Login and hash are kept before they are checked, so after a refusal they describe the
        // failed attempt; Logado is what tells whether a user is in.
        g.nmLogin = Login;
        // An unknown login gives 0 and is not handled here: the query on idPessoa further down
        // finds no row and leads to the message. This relies on no user having idPessoa 0.
        const int pessoa = PessoaDoLogin(Login);
        const QString Hash = GerarHashMD5(Senha);
        g.dsSenha = Hash;

        // An empty user table is told apart from an unknown login, because nobody could get in:
        // the program ends.
        if (g.Volte(u"SELECT COUNT(*) AS qt FROM dbCorporativo.segUsuario"_s, u"qt"_s, 0, {}).toInt() == 0) {
            g.MSG_OK(u"AINDA NÃO EXISTEM USUÁRIOS CADASTRADOS NO SISTEMA!\r\rO programa será encerrado."_s);
            if (TAplicacao *a = TAplicacao::instancia())
                a->Terminate();
            return false;
        }

        // A vacation that has ended gives the user back.
        TConsulta ferias(&con, u"SELECT idFerias, dtFimFerias, idPessoa FROM vwUsuarioDesativadoFerias "
                               "WHERE flInativo = 0 AND idPessoa = :pessoa ORDER BY idFerias DESC LIMIT 1"_s);
        ferias.setParam(u"pessoa"_s, pessoa);
        g.AbreConexao(ferias);
        // The last day already counts: with dtFimFerias 10/03, a login on 10/03 reactivates the
        // user. This must come before the user's row is read below, or the old dtInativo would
        // still refuse the login.
        if (!ferias.IsEmpty() && Agora.date() >= ferias.FieldByName(u"dtFimFerias"_s).AsDate()) {
            // Both rows or neither; the vacation is closed once, by whichever login of the user comes
            // first (the other finds it closed and changes nothing).
            TEscritaAtomica escrita(con);
            if (con.Executar(
                    u"UPDATE dbFolha.folFerias SET flInativo = 1 WHERE idFerias = :f AND flInativo = 0"_s,
                    {{u"f"_s, ferias.FieldByName(u"idFerias"_s).AsInteger()}}) == 1)
                grava(con, u"UPDATE dbCorporativo.segUsuario SET dtInativo = NULL WHERE idPessoa = :p"_s,
                      {{u"p"_s, ferias.FieldByName(u"idPessoa"_s).AsInteger()}});
            escrita.confirma();
        }

        // The branch chosen in the login window stands for the stored one, as it will be stored once
        // the password is right.
        TConsulta u(
            &con,
            u"SELECT P.idPessoa, P.nmPessoa, U.dtInativo, U.dtVencimentoSenha, F.idFilialAdministrativa, "
            "F.idFilial, U.nmLogin, U.dsSenha, U.idDepartamento, F.nmFilial, "
            "COALESCE(formatarCPF(PF.cdCPF), '') AS cdCPF, "
            "COALESCE((SELECT C.idFuncionario FROM dbFolha.vwCarreiraAtiva C WHERE C.idUsuario = "
            "U.idPessoa "
            "ORDER BY C.idFuncionario LIMIT 1), 0) AS idFuncionario "
            "FROM dbCorporativo.segUsuario U "
            "JOIN dbCorporativo.tbgPessoa P ON P.idPessoa = U.idPessoa "
            "JOIN dbCorporativo.tbgPessoaFisica PF ON PF.idPessoa = P.idPessoa "
            "JOIN dbCorporativo.tbgFilial F ON F.idFilial = "
            "CASE WHEN :filial > 0 THEN :filial ELSE U.idFilial END WHERE U.idPessoa = :pessoa"_s);
        u.setParam(u"pessoa"_s, pessoa);
        u.setParam(u"filial"_s, idFilial);
        g.AbreConexao(u);
        // The inner joins mean that a user without a person, natural-person or branch row also
        // ends here, with the same message as an unknown login.
        if (u.IsEmpty()) {
            g.MSG_OK(u"USUÁRIO '"_s + maiusculasAscii(Login) + u"' NÃO CADASTRADO NO SISTEMA DE SEGURANÇA!"_s,
                     true);
            return false;
        }
        const int idPessoa = u.FieldByName(u"idPessoa"_s).AsInteger();
        const QVariantHash chave{{u"p"_s, idPessoa}, {u"agora"_s, Agora}};
        // Shared by the two refusals that record an attempt, the wrong password and the
        // deactivated user.
        const QString tentativa =
            u"UPDATE dbCorporativo.segUsuario SET dtTentativaLogin = :agora WHERE idPessoa = :p"_s;

        const TCampo senhaGravada = u.FieldByName(u"dsSenha"_s);
        // A user without a stored password is refused. The stored hash is upper-cased, so its
        // letter case does not matter, but GerarHashMD5 must return capitals.
        if (senhaGravada.IsNull() || senhaGravada.AsString().toUpper() != Hash) {
            grava(con, tentativa, chave);
            g.MSG_OK(u"Senha incorreta! Tente novamente."_s, true);
            return false;
        }

        // The row in `u` was already read with the chosen branch, so it need not be reopened after
        // this write.
        if (idFilial > 0) {
            TProcedimento sp(&con, u"SPUsegUsuario_idFilial"_s);
            sp.set(u"@idPessoa"_s, idPessoa);
            sp.set(u"@idFilial"_s, idFilial);
            sp.ExecProc();
        }

        const TCampo inativo = u.FieldByName(u"dtInativo"_s);
        // A date in the future does not block yet: with dtInativo 10/05 at 00:00, a login on 09/05
        // passes and one on 10/05 is refused.
        if (!inativo.IsNull() && Agora >= inativo.AsDateTime()) {
            grava(con, tentativa, chave);
            g.MSG_OK(u"USUÁRIO '"_s + maiusculasAscii(Login) + u"' DESATIVADO A PARTIR DO DIA "_s +
                         inativo.AsDateTime().toString(u"dd/MM/yyyy"_s) +
                         u"\r\rSem premissão para acessar o programa."_s,
                     true);
            return false;
        }

        // Written before the expiry check, so a login that then stops at the password change still
        // updates the last access.
        grava(con, u"UPDATE dbCorporativo.segUsuario SET dtUltimoAcesso = :agora WHERE idPessoa = :p"_s,
              chave);

        const TCampo vencimento = u.FieldByName(u"dtVencimentoSenha"_s);
        if (!vencimento.IsNull() && Agora >= vencimento.AsDateTime()) {
            g.MSG_OK(u"ATENÇÃO! SUA SENHA EXPIROU!\r\rPara poder acessar o programa é OBRIGATÓRIO "
                     "alterar a senha.\r\rEsta é apenas uma medida de segurança."_s);
            // The user is identified before the password window opens; Logado stays false until
            // the change is done.
            g.idUsuario = idPessoa;
            g.Nome = u.FieldByName(u"nmPessoa"_s).AsString().trimmed();
            QString nova;
            if (!AlteraSenha(nova)) {
                g.MSG_OK(u"Como a senha não foi alterada, o acesso ao sistema não será permitido."_s, true);
                return false;
            }
            // Replaces the hash of the expired password, which was stored at the start.
            g.dsSenha = GerarHashMD5(nova);
        }

        g.idUsuario = idPessoa;
        g.idUsuarioCorporativo = idPessoa;
        g.Nome = u.FieldByName(u"nmPessoa"_s).AsString().trimmed();
        // Comes from the joined branch: with 3 stored and 7 chosen this is 7, and with 0 chosen it
        // is 3.
        g.idFilialUsuario = u.FieldByName(u"idFilial"_s).AsInteger();
        g.idLocal = g.idFilialUsuario;
        g.idFilialAdministrativaUsuario = u.FieldByName(u"idFilialAdministrativa"_s).AsInteger();
        g.nmFilial = u.FieldByName(u"nmFilial"_s).AsString().trimmed();
        g.CPF = u.FieldByName(u"cdCPF"_s).AsString().trimmed();
        g.idDepartamento = u.FieldByName(u"idDepartamento"_s).AsInteger();
        g.idFuncionarioLogado = u.FieldByName(u"idFuncionario"_s).AsInteger();
        g.cdCNPJL = u"00.000.000/0000-00"_s;
        g.dtServidor = Agora;
        // Set last, so an exception raised anywhere above leaves the user logged out.
        g.Logado = true;
        return true;
    } catch (const Exception &e) {
        g.MSG_OK(u"ACONTECEU UM ERRO INESPERADO. Mensagem de erro:\r\r"_s + e.Message(), true);
        return false;
    }
}

// ---- Permissions

void TGeralSeguranca::SelecionaOperacoes() {
    TGeral &g = geral();
    if (g.idUsuario <= 0)
        return;
    TConsulta &q = DM->qryPermissoes;
    q.Close();
    q.setSQL(u"SELECT O.cdOperacao FROM dbCorporativo.segUsuario U "
             "JOIN dbCorporativo.segUsuarioZavur UG ON UG.idPessoa = U.idPessoa "
             "JOIN dbCorporativo.segZavur G ON G.idZavur = UG.idZavur "
             "JOIN dbCorporativo.segOperacaoZavur OG ON OG.idZavur = G.idZavur "
             "JOIN dbCorporativo.segOperacao O ON O.idOperacao = OG.idOperacao "
             "WHERE U.idPessoa = :idUsuario"_s);
    q.setParam(u"idUsuario"_s, g.idUsuario);
    g.AbreConexao(q);
    // Emptied after the query has opened, so an exception on opening keeps the former lists. A
    // code reached through two groups may come twice, which does no harm to the membership test in
    // Permitido.
    g.Permissoes.clear();
    g.Negacoes.clear();
    for (q.First(); !q.Eof(); q.Next())
        g.Permissoes << QString::number(q.FieldByName(u"cdOperacao"_s).AsLargeInt());
    q.Close();
}

namespace {
// The window's own menu items and controls: named actions and widgets, without the menu bar and
// pop-up menu objects themselves (a submenu's item is its menu action), and without what belongs
// to another window opened inside it.
QList<QObject *> componentes(QWidget *form) {
    QList<QObject *> r;
    // The search is recursive, so on the main window it also returns the contents of the child
    // windows opened inside it.
    const QList<QObject *> todos = form->findChildren<QObject *>();
    for (QObject *o : todos) {
        // Leaves out separators and the internal widgets that Qt creates without a name.
        if (o->objectName().isEmpty())
            continue;
        if (!qobject_cast<QAction *>(o)) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || qobject_cast<QMenuBar *>(w) || qobject_cast<QMenu *>(w))
                continue;
        }
        bool deOutraJanela = false;
        // The walk starts at the parent, so an embedded window that has a name is itself kept, and
        // what it contains is dropped.
        for (QObject *p = o->parent(); p && p != form; p = p->parent())
            if (qobject_cast<TfrmSimples *>(p)) {
                deOutraJanela = true;
                break;
            }
        if (!deOutraJanela)
            r << o;
    }
    return r;
}

void habilita(QObject *o, bool e) {
    if (auto *a = qobject_cast<QAction *>(o))
        a->setEnabled(e);
    else if (auto *w = qobject_cast<QWidget *>(o))
        w->setEnabled(e);
}
} // namespace

void TGeralSeguranca::DesabilitaOperacoes(QWidget *Form) {
    TGeral &g = geral();
    const QString fragmento = g.Config().FragmentoServidorLiberado;
    // The test for an empty fragment is needed because contains() is true for an empty text, which
    // would release every server.
    const bool liberado = !fragmento.isEmpty() && g.Conexao && g.Conexao->Servidor.contains(fragmento);
    const QString semLiberacao = g.Config().UsuarioSemLiberacao;
    const QList<QObject *> objetos = componentes(Form);

    // Tagged objects are switched off first, so the early return below leaves them off for the
    // configured user and when nobody is logged in.
    if (!liberado)
        for (QObject *o : objetos)
            if (TagDe(o) != 0)
                habilita(o, false);

    // Compared with the person's name in the session, not with the login.
    if ((!semLiberacao.isEmpty() && semLiberacao == g.Nome) || g.idUsuario == 0)
        return;
    for (QObject *o : objetos) {
        const int tag = TagDe(o);
        // Untagged objects are set as well, and Permitido(0) enables them. A window that disables
        // a named control for reasons of its own must do so after this call.
        habilita(o, liberado || Permitido(tag));
    }
}

void TGeralSeguranca::ListaVisibilidadeLoja() {
    TGeral &g = geral();
    if (g.idUsuario <= 0)
        return;
    TConsulta &q = DM->qryDados;
    q.Close();
    q.setSQL(u"SELECT UL.idLoja FROM dbCorporativo.segUsuarioLoja UL WHERE UL.idPessoa = :id"_s);
    q.setParam(u"id"_s, g.idUsuario);
    g.AbreConexao(q);
    QStringList lojas;
    for (q.First(); !q.Eof(); q.Next())
        lojas << q.FieldByName(u"idLoja"_s).AsString().trimmed();
    q.Close();
    // Gives a list such as "3, 7, 12", and the empty text for a user with no stores.
    g.VisibilidadeLoja = lojas.join(u", "_s);
}

// ---- Password change

bool TGeralSeguranca::AlteraSenha(QString &SenhaRetorno) {
    // Cleared first, so a cancelled change never returns an older value. Nothing is stored here;
    // the text is read while the window object still exists.
    SenhaRetorno.clear();
    TfrmAlteraSenha frm;
    frm.AlteracaoObrigatoria = true;
    if (frm.ShowModal() != ModalResult::mrOk)
        return false;
    SenhaRetorno = frm.EdtSenhaNova->text();
    return true;
}

// ---- Window opening

bool TGeralSeguranca::ReativaJanela(const std::type_info &classe) {
    TfrmPrincipalPai *p = geral().Principal();
    if (!p)
        return false;
    const QList<QMdiSubWindow *> janelas = p->Area()->subWindowList();
    // The list comes in creation order, so walking it backwards finds the newest window of the
    // class.
    for (auto it = janelas.crbegin(); it != janelas.crend(); ++it) {
        QWidget *w = (*it)->widget();
        // The null test must come first, since typeid on a null pointer's target throws. typeid
        // compares the exact class: a window of a derived class is not reused.
        if (w && typeid(*w) == classe) {
            (*it)->showNormal();
            p->Area()->setActiveSubWindow(*it);
            return true;
        }
    }
    return false;
}

// Receives a window that CriaForm has already released from its unique_ptr, so from here on
// something else must free it.
void TGeralSeguranca::MostraJanelaFilha(TfrmSimples *frm) {
    if (TfrmPrincipalPai *p = geral().Principal()) {
        frm->ShowChild(p->Area());
        return;
    }
    // Without a main window (a tool run on its own) the window stands alone.
    frm->setAttribute(Qt::WA_DeleteOnClose);
    frm->show();
}

#include "GeralSeguranca.h"

#include "Aplicacao.h"
#include "Configuracao.h"
#include "Consulta.h"
#include "Criptografia.h"
#include "Erros.h"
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

QString TGeralSeguranca::CondicaoLogin(const QString &coluna, const QString &parametro) {
    return QStringLiteral("RTRIM(%1) = RTRIM(:%2) COLLATE NOCASE").arg(coluna, parametro);
}

int TGeralSeguranca::TagDe(const QObject *o) {
    if (const auto *f = qobject_cast<const TfrmSimples *>(o))
        return f->Tag();
    return o ? o->property("Tag").toInt() : 0;
}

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
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

void grava(TConexaoBD &c, const QString &sql, const QVariantHash &p) {
    c.Executar(sql, p);
}
} // namespace

bool TGeralSeguranca::Fazer_Login(const QString &Login, const QString &Senha, int idFilial) {
    TGeral &g = geral();
    g.Logado = false;
    // An error reading the server's time goes to the global handler.
    const QDateTime Agora = g.DataServidor();
    if (Login.isEmpty() || Senha.isEmpty())
        return false;
    TConexaoBD &con = DM->ADOConnectionVarzelonte;
    try {
        g.nmLogin = Login;
        const QString Hash = GerarHashMD5(Senha);
        g.dsSenha = Hash;

        if (g.Volte(QStringLiteral("SELECT COUNT(*) AS qt FROM dbCorporativo.segUsuario"),
                    QStringLiteral("qt"), 0, {})
                .toInt() == 0) {
            g.MSG_OK(QStringLiteral(
                "AINDA NÃO EXISTEM USUÁRIOS CADASTRADOS NO SISTEMA!\r\rO programa será encerrado."));
            if (TAplicacao *a = TAplicacao::instancia())
                a->Terminate();
            return false;
        }

        // A vacation that has ended gives the user back.
        TConsulta ferias(
            &con, QStringLiteral("SELECT idFerias, dtFimFerias, idPessoa FROM vwUsuarioDesativadoFerias "
                                 "WHERE flInativo = 0 AND ") +
                      CondicaoLogin(QStringLiteral("nmLogin")) +
                      QStringLiteral(" ORDER BY idFerias DESC LIMIT 1"));
        ferias.setParam(QStringLiteral("login"), Login);
        g.AbreConexao(ferias);
        if (!ferias.IsEmpty() && Agora.date() >= ferias.FieldByName(QStringLiteral("dtFimFerias")).AsDate()) {
            grava(con,
                  QStringLiteral("UPDATE dbCorporativo.segUsuario SET dtInativo = NULL WHERE idPessoa = :p"),
                  {{QStringLiteral("p"), ferias.FieldByName(QStringLiteral("idPessoa")).AsInteger()}});
            grava(con, QStringLiteral("UPDATE dbFolha.folFerias SET flInativo = 1 WHERE idFerias = :f"),
                  {{QStringLiteral("f"), ferias.FieldByName(QStringLiteral("idFerias")).AsInteger()}});
        }

        // The branch chosen in the login window stands for the stored one, as it will be stored once
        // the password is right.
        TConsulta u(
            &con,
            QStringLiteral(
                "SELECT P.idPessoa, P.nmPessoa, U.dtInativo, U.dtVencimentoSenha, F.idFilialAdministrativa, "
                "F.idFilial, U.nmLogin, U.dsSenha, U.idDepartamento, F.nmFilial, "
                "COALESCE(formatarCPF(PF.cdCPF), '') AS cdCPF, "
                "COALESCE((SELECT C.idFuncionario FROM dbFolha.vwCarreiraAtiva C WHERE C.idUsuario = "
                "U.idPessoa "
                "ORDER BY C.idFuncionario LIMIT 1), 0) AS idFuncionario "
                "FROM dbCorporativo.segUsuario U "
                "JOIN dbCorporativo.tbgPessoa P ON P.idPessoa = U.idPessoa "
                "JOIN dbCorporativo.tbgPessoaFisica PF ON PF.idPessoa = P.idPessoa "
                "JOIN dbCorporativo.tbgFilial F ON F.idFilial = "
                "CASE WHEN :filial > 0 THEN :filial ELSE U.idFilial END WHERE ") +
                CondicaoLogin(QStringLiteral("U.nmLogin")));
        u.setParam(QStringLiteral("login"), Login);
        u.setParam(QStringLiteral("filial"), idFilial);
        g.AbreConexao(u);
        if (u.IsEmpty()) {
            g.MSG_OK(QStringLiteral("USUÁRIO '") + maiusculasAscii(Login) +
                         QStringLiteral("' NÃO CADASTRADO NO SISTEMA DE SEGURANÇA!"),
                     true);
            return false;
        }
        const int idPessoa = u.FieldByName(QStringLiteral("idPessoa")).AsInteger();
        const QVariantHash chave{{QStringLiteral("p"), idPessoa}, {QStringLiteral("agora"), Agora}};
        const QString tentativa = QStringLiteral(
            "UPDATE dbCorporativo.segUsuario SET dtTentativaLogin = :agora WHERE idPessoa = :p");

        const TCampo senhaGravada = u.FieldByName(QStringLiteral("dsSenha"));
        if (senhaGravada.IsNull() || senhaGravada.AsString().toUpper() != Hash) {
            grava(con, tentativa, chave);
            g.MSG_OK(QStringLiteral("Senha incorreta! Tente novamente."), true);
            return false;
        }

        if (idFilial > 0) {
            TProcedimento sp(&con, QStringLiteral("SPUsegUsuario_idFilial"));
            sp.set(QStringLiteral("@idPessoa"), idPessoa);
            sp.set(QStringLiteral("@idFilial"), idFilial);
            sp.ExecProc();
        }

        const TCampo inativo = u.FieldByName(QStringLiteral("dtInativo"));
        if (!inativo.IsNull() && Agora >= inativo.AsDateTime()) {
            grava(con, tentativa, chave);
            g.MSG_OK(QStringLiteral("USUÁRIO '") + maiusculasAscii(Login) +
                         QStringLiteral("' DESATIVADO A PARTIR DO DIA ") +
                         inativo.AsDateTime().toString(QStringLiteral("dd/MM/yyyy")) +
                         QStringLiteral("\r\rSem premissão para acessar o programa."),
                     true);
            return false;
        }

        grava(
            con,
            QStringLiteral("UPDATE dbCorporativo.segUsuario SET dtUltimoAcesso = :agora WHERE idPessoa = :p"),
            chave);

        const TCampo vencimento = u.FieldByName(QStringLiteral("dtVencimentoSenha"));
        if (!vencimento.IsNull() && Agora >= vencimento.AsDateTime()) {
            g.MSG_OK(
                QStringLiteral("ATENÇÃO! SUA SENHA EXPIROU!\r\rPara poder acessar o programa é OBRIGATÓRIO "
                               "alterar a senha.\r\rEsta é apenas uma medida de segurança."));
            g.idUsuario = idPessoa;
            g.Nome = u.FieldByName(QStringLiteral("nmPessoa")).AsString().trimmed();
            QString nova;
            if (!AlteraSenha(nova)) {
                g.MSG_OK(
                    QStringLiteral("Como a senha não foi alterada, o acesso ao sistema não será permitido."),
                    true);
                return false;
            }
            g.dsSenha = GerarHashMD5(nova);
        }

        g.idUsuario = idPessoa;
        g.idUsuarioCorporativo = idPessoa;
        g.Nome = u.FieldByName(QStringLiteral("nmPessoa")).AsString().trimmed();
        g.idFilialUsuario = u.FieldByName(QStringLiteral("idFilial")).AsInteger();
        g.idLocal = g.idFilialUsuario;
        g.idFilialAdministrativaUsuario = u.FieldByName(QStringLiteral("idFilialAdministrativa")).AsInteger();
        g.nmFilial = u.FieldByName(QStringLiteral("nmFilial")).AsString().trimmed();
        g.CPF = u.FieldByName(QStringLiteral("cdCPF")).AsString().trimmed();
        g.idDepartamento = u.FieldByName(QStringLiteral("idDepartamento")).AsInteger();
        g.idFuncionarioLogado = u.FieldByName(QStringLiteral("idFuncionario")).AsInteger();
        g.cdCNPJL = QStringLiteral("00.000.000/0000-00");
        g.dtServidor = Agora;
        g.Logado = true;
        return true;
    } catch (const Exception &e) {
        g.MSG_OK(QStringLiteral("ACONTECEU UM ERRO INESPERADO. Mensagem de erro:\r\r") + e.Message(), true);
        return false;
    }
}

void TGeralSeguranca::AtualizaHistoricoAcesso() {
    TProcedimento &sp = DM->spuAcesso;
    sp.limpaValores();
    sp.set(QStringLiteral("@idHistoricoAcesso"), geral().idUltimoAcesso);
    sp.ExecProc();
}

// ---- Permissions

void TGeralSeguranca::SelecionaOperacoes() {
    TGeral &g = geral();
    if (g.idUsuario <= 0)
        return;
    TConsulta &q = DM->qryPermissoes;
    q.Close();
    q.setSQL(QStringLiteral("SELECT O.cdOperacao FROM dbCorporativo.segUsuario U "
                            "JOIN dbCorporativo.segUsuarioZavur UG ON UG.idPessoa = U.idPessoa "
                            "JOIN dbCorporativo.segZavur G ON G.idZavur = UG.idZavur "
                            "JOIN dbCorporativo.segOperacaoZavur OG ON OG.idZavur = G.idZavur "
                            "JOIN dbCorporativo.segOperacao O ON O.idOperacao = OG.idOperacao "
                            "WHERE U.idPessoa = :idUsuario"));
    q.setParam(QStringLiteral("idUsuario"), g.idUsuario);
    g.AbreConexao(q);
    g.Permissoes.clear();
    g.Negacoes.clear();
    for (q.First(); !q.Eof(); q.Next())
        g.Permissoes << QString::number(q.FieldByName(QStringLiteral("cdOperacao")).AsLargeInt());
    q.Close();
}

namespace {
// The window's own menu items and controls: named actions and widgets, without the menu bar and
// pop-up menu objects themselves (a submenu's item is its menu action), and without what belongs
// to another window opened inside it.
QList<QObject *> componentes(QWidget *form) {
    QList<QObject *> r;
    const QList<QObject *> todos = form->findChildren<QObject *>();
    for (QObject *o : todos) {
        if (o->objectName().isEmpty())
            continue;
        if (!qobject_cast<QAction *>(o)) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || qobject_cast<QMenuBar *>(w) || qobject_cast<QMenu *>(w))
                continue;
        }
        bool deOutraJanela = false;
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
    const bool liberado = !fragmento.isEmpty() && g.Conexao && g.Conexao->Servidor.contains(fragmento);
    const QString semLiberacao = g.Config().UsuarioSemLiberacao;
    const QList<QObject *> objetos = componentes(Form);

    if (!liberado)
        for (QObject *o : objetos)
            if (TagDe(o) != 0)
                habilita(o, false);

    if ((!semLiberacao.isEmpty() && semLiberacao == g.Nome) || g.idUsuario == 0)
        return;
    for (QObject *o : objetos) {
        const int tag = TagDe(o);
        habilita(o, liberado || Permitido(tag));
    }
}

void TGeralSeguranca::ListaVisibilidadeLoja() {
    TGeral &g = geral();
    if (g.idUsuario <= 0)
        return;
    TConsulta &q = DM->qryDados;
    q.Close();
    q.setSQL(QStringLiteral("SELECT UL.idLoja FROM dbCorporativo.segUsuarioLoja UL WHERE UL.idPessoa = :id"));
    q.setParam(QStringLiteral("id"), g.idUsuario);
    g.AbreConexao(q);
    QStringList lojas;
    for (q.First(); !q.Eof(); q.Next())
        lojas << q.FieldByName(QStringLiteral("idLoja")).AsString().trimmed();
    q.Close();
    g.VisibilidadeLoja = lojas.join(QStringLiteral(", "));
}

// ---- Password change

bool TGeralSeguranca::AlteraSenha(QString &SenhaRetorno) {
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
    for (auto it = janelas.crbegin(); it != janelas.crend(); ++it) {
        QWidget *w = (*it)->widget();
        if (w && typeid(*w) == classe) {
            (*it)->showNormal();
            p->Area()->setActiveSubWindow(*it);
            return true;
        }
    }
    return false;
}

void TGeralSeguranca::MostraJanelaFilha(TfrmSimples *frm) {
    if (TfrmPrincipalPai *p = geral().Principal()) {
        frm->ShowChild(p->Area());
        return;
    }
    // Without a main window (a tool run on its own) the window stands alone.
    frm->setAttribute(Qt::WA_DeleteOnClose);
    frm->show();
}

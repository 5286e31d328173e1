/*
 * Keeps the program-wide state (identity, version, settings file, main window) and carries
 * database work and its failures to the user. Reads go from Volte to AbreConexao, which reconnects
 * after a lost connection and opens the query again. Writes go from GravaEmTransacao to
 * EscreveEmTransacao, which rolls back, reconnects if needed and leaves repeating the operation to
 * the user. The constructor copes without DM, but the database methods use it directly and need it
 * to exist.
 */
#include "Geral.h"

#include "Conexao.h"
#include "Configuracao.h"
#include "Consulta.h"
#include "Erros.h"
#include "Versao.h"
#include "uDM.h"
#include "ufrmErro.h"
#include "ufrmPrincipalPai.h"

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTcpSocket>
#include <QToolBar>

#include <utility>

using namespace Qt::StringLiterals;

// Must be set before the version catalogue queries are built, as they read the system name and
// version parts through it.
TGeral *Geral = nullptr;

TServicos TServicos::reais() {
    return {std::make_shared<TMensagensQt>(), TServicosSO::reais()};
}

TVersaoPrograma TVersaoPrograma::doExecutavel() {
    TVersaoPrograma v;
    v.partes[0] = VZ_VERSAO_1;
    v.partes[1] = VZ_VERSAO_2;
    v.partes[2] = VZ_VERSAO_3;
    v.partes[3] = VZ_VERSAO_4;
    return v;
}

TGeral::TGeral(TServicos servicos, const TIdentidade &id) : m_servicos(std::move(servicos)) {
    // Identity first, as the program's own subclass fixes it before anything else runs.
    Sistema = id.Sistema;
    nmSistema = id.nmSistema;
    dsSistema = id.dsSistema;
    NomeDaPastaTemporaria = id.NomeDaPastaTemporaria;
    CorSistema = id.CorSistema;
    CorFontesLogin = id.CorFontesLogin;
    const QString versaoExe = u"%1.%2.%3.%4"_s.arg(id.versao.partes[0])
                                  .arg(id.versao.partes[1])
                                  .arg(id.versao.partes[2])
                                  .arg(id.versao.partes[3]);
    // The parts are kept as text: 2, 10, 0 and 3 become "2", "10", "0" and "3", which
    // Catalogo::VersaoEmExecucao turns back into numbers for comparing.
    const QStringList partes = versaoExe.split(QLatin1Char('.'));
    nnVersao1 = partes.value(0);
    nnVersao2 = partes.value(1);
    nnVersao3 = partes.value(2);
    nnVersao4 = partes.value(3);
    const QString dono = DM ? DM->Config().DonoCopyright : QString();
    Copyright = u"Copyright © "_s + (dono.isEmpty() ? nmSistema : dono);

    PaginaDeSuporte = DM ? DM->Config().PaginaDeSuporte : QString();
    Versao = nnVersao1 + QLatin1Char('.') + nnVersao2 + QLatin1Char('.') + nnVersao3 + QLatin1Char('.') +
             nnVersao4;
    PastaTemporaria = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      u"/Corporativo/"_s + NomeDaPastaTemporaria + QLatin1Char('/');
    // A folder that cannot be created shows itself at the first write of the settings file.
    QDir().mkpath(PastaTemporaria);
    Ini = std::make_unique<TIniFile>(PastaTemporaria + u"Config.ini"_s);
    DataBase = u"dbVarzelonte"_s;
}

TGeral::~TGeral() {
    Conexao = nullptr;
}

void TGeral::MetodosAposLogin() {}

const TConfiguracao &TGeral::Config() const {
    return DM->Config();
}

void TGeral::setPrincipal(TfrmPrincipalPai *p) {
    m_principal = p;
}

// Null until setPrincipal has been given a window, so callers have to test the result.
TfrmPrincipalPai *TGeral::Principal() const {
    return qobject_cast<TfrmPrincipalPai *>(m_principal.data());
}

// ---- Message boxes

int TGeral::MSG_OK(const QString &Texto, bool IconeDeErro) {
    return m_servicos.mensagens->mostra(QApplication::applicationDisplayName(), Texto,
                                        IconeDeErro ? TIconeMsg::Erro : TIconeMsg::Informacao,
                                        TBotoesMsg::OK);
}

int TGeral::MSG_ERRO(const Exception &E) {
    // A refusal says why in the user's words: shown as it stands, without the class name.
    if (const auto *ole = dynamic_cast<const EOleException *>(&E); ole && ole->recusa())
        return MSG_OK(E.Message(), true);
    return m_servicos.mensagens->mostra(QApplication::applicationDisplayName(),
                                        u"Erro: "_s + E.ClassName() + u".\r"_s + u"Menssagem: "_s +
                                            E.Message(),
                                        TIconeMsg::Erro, TBotoesMsg::OK);
}

int TGeral::MSG_OK_CANCELAR(const QString &Texto) {
    return m_servicos.mensagens->mostra(QApplication::applicationDisplayName(), Texto, TIconeMsg::Pergunta,
                                        TBotoesMsg::OKCancelar);
}

int TGeral::MSG_SIM_NAO(const QString &Texto) {
    return m_servicos.mensagens->mostra(QApplication::applicationDisplayName(), Texto, TIconeMsg::Pergunta,
                                        TBotoesMsg::SimNao);
}

std::unique_ptr<TFormaPagamento> TGeral::NovaFormaPagamento() const {
    return std::make_unique<TFormaPagamento>();
}

// ---- Connections and queries

QString TGeral::MontaLogin() const {
    return Config().UsuarioBanco;
}
QString TGeral::MontaSenha() const {
    return Config().SenhaBanco;
}

// Applies the current server, database and credentials to the main connection before opening it.
// On an exception, Erro receives the class name, not the message. Success is what Connected()
// reports, so false can also come with an empty Erro.
bool TGeral::ConectaBD(QString &Erro) {
    Erro.clear();
    TConexaoBD &c = DM->ADOConnectionVarzelonte;
    c.Close();
    try {
        c.setNomeAplicacao(nmSistema);
        c.setDatabase(DataBase);
        c.setServidor(Servidor);
        c.setCredenciais(MontaLogin(), MontaSenha());
        c.Open();
        return c.Connected();
    } catch (const Exception &e) {
        Erro = e.ClassName();
        return false;
    }
}

// A lost connection is recognised only by these pieces of message text, matched with case.
// AbreConexao and RestabeleceConexaoPerdida both depend on it, so rewording such a message
// elsewhere would stop the reconnection.
bool TGeral::ErroNaRede(const QString &m) {
    return m.contains(QLatin1String("[DBNETLIB]")) || m.contains(u"Falha de conexão"_s) ||
           m.contains(QLatin1String("Banco de dados")) || m.contains(QLatin1String("Login failed"));
}

void TGeral::AbreConexao(TConsulta &qry) {
    // A text that only looks like a lost connection would otherwise bring the window back forever.
    constexpr int MaxRodadas = 3;
    // At most three attempts to open, with up to two reconnections between them; the third failure
    // goes to the caller.
    for (int rodada = 1;; ++rodada) {
        try {
            qry.Open();
            return;
        } catch (const Exception &e) {
            TConexaoBD *c = qry.Connection();
            // Inside a transaction the earlier writes are gone with the connection: the caller must
            // roll back, never carry on in a new one.
            if (ErroNaRede(e.Message()) && rodada < MaxRodadas && !(c && c->InTransaction())) {
                // A query without a connection passes null here, which stands for the main
                // connection.
                ReestabeleceConexao(c);
                continue;
            }
            // The new exception carries only the message. When it reaches
            // RestabeleceConexaoPerdida there is no EOleException to name the connection, so the
            // one passed as argument is used.
            throw Exception(e.Message());
        }
    }
}

// Returns one field of the row the query opens on. No row and a NULL field give the same result,
// so a caller who must tell them apart needs another query.
QVariant TGeral::Volte(const QString &Comando, const QString &Campo, const TParametrosSQL &Parametros) {
    TConsulta q(&DM->ADOConnectionVarzelonte, Comando);
    for (auto it = Parametros.cbegin(); it != Parametros.cend(); ++it)
        q.setParam(it.key(), it.value());
    AbreConexao(q);
    const TCampo campo = q.FieldByName(Campo);
    if (q.IsEmpty() || campo.IsNull())
        return VarNull();
    return campo.Value();
}

QVariant TGeral::Volte(const QString &Comando, const QString &Campo, const QVariant &Default,
                       const TParametrosSQL &Parametros) {
    // The default replaces a missing row as well as a NULL field.
    const QVariant v = Volte(Comando, Campo, Parametros);
    return v.isNull() ? Default : v;
}

bool TGeral::Query(const QString &Comando, int qt, const TParametrosSQL &Parametros) {
    // Kept only when the command touched exactly the expected rows.
    TEscritaAtomica escrita(DM->ADOConnectionVarzelonte);
    if (DM->ADOConnectionVarzelonte.Executar(Comando, Parametros) == qt)
        escrita.confirma();
    return true;
}

QDateTime TGeral::DataServidor() {
    // Going through Volte means that, outside a transaction, a lost connection is restored and the
    // time asked again.
    const QVariant v = Volte(u"SELECT GETDATE() AS Data"_s, u"Data"_s);
    return DadosSQL::dataHora(v);
}

// Turns "nothing entered" into a database null: zero for numbers, blank for text. Text that is
// kept comes back trimmed, so " A1 " returns "A1". Types not listed give an empty QVariant.
QVariant TGeral::RetornaNulo(const QVariant &Valor) {
    switch (Valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return Valor.toLongLong() == 0 ? VarNull() : Valor;
    case QMetaType::Double:
    case QMetaType::Float:
        return Valor.toDouble() == 0.0 ? VarNull() : Valor;
    case QMetaType::QString: {
        const QString t = Valor.toString().trimmed();
        return t.isEmpty() ? VarNull() : QVariant(t);
    }
    default:
        return QVariant();
    }
}

bool TGeral::VerificaConexaoLocal(const QString &servidor, int TimeOut) {
    // The embedded server is a folder; a network server is probed with a TCP connection
    // (an ICMP echo needs privileges the program does not have).
    if (QDir(servidor).exists())
        return true;
    // "SRV01\DADOS,1500" gives host "SRV01" and port 1500; plain "SRV01" gives port 1433.
    QString host = servidor.section(QLatin1Char('\\'), 0, 0).section(QLatin1Char(','), 0, 0);
    const int porta =
        servidor.contains(QLatin1Char(',')) ? servidor.section(QLatin1Char(','), 1).toInt() : 1433;
    QTcpSocket s;
    s.connectToHost(host, quint16(porta));
    // Blocks the caller for up to TimeOut milliseconds; the socket closes when it goes out of
    // scope.
    return s.waitForConnected(TimeOut);
}

// ---- Reconnection and error windows

bool TGeral::Reconecta(TConexaoBD *conexao, QString &Erro) {
    // Null means the main connection. Apart from the case below, the connection reopens with the
    // target it already has.
    TConexaoBD *c = conexao ? conexao : &DM->ADOConnectionVarzelonte;
    // The main connection before any target was set goes to the login entry's server and database.
    if (c == &DM->ADOConnectionVarzelonte && c->Servidor().isEmpty())
        return ConectaBD(Erro);
    Erro.clear();
    c->Close();
    try {
        c->Open();
        return c->Connected();
    } catch (const Exception &e) {
        Erro = e.ClassName();
        return false;
    }
}

// Blocks in a modal window while the connection is down. The connection is closed first and the
// main window disabled, so no work can start there meanwhile. The main window is enabled again
// only when the result is mrOk.
void TGeral::ReestabeleceConexao(TConexaoBD *conexao) {
    TConexaoBD *c = conexao ? conexao : &DM->ADOConnectionVarzelonte;
    TfrmErro frm;
    frm.Label2->setText(u"Sem Conexão"_s);
    frm.Label1->setText(u"Tentando reconectar, Aguarde!"_s);
    frm.flPermiteSair = false;
    frm.setConexao(c);
    c->Close();
    HabilitaJanelaPrincipal(false);
    frm.flTentarReconectar = true;
    if (frm.ShowModal() == ModalResult::mrOk)
        HabilitaJanelaPrincipal(true);
}

const QString TGeral::MsgConexaoPerdidaNaGravacao =
    u"A conexão com o servidor de banco de dados caiu e já foi restabelecida. Nada foi gravado: "
    "repita a operação agora."_s;
const QString TGeral::MsgConexaoPerdidaNaConfirmacao =
    u"A conexão com o servidor de banco de dados caiu enquanto a gravação era confirmada e já foi "
    "restabelecida. Não é possível saber se a gravação foi concluída: confira os dados antes de repetir "
    "a operação."_s;
const QString TGeral::MsgConexaoPerdidaNaOperacao =
    u"A conexão com o servidor de banco de dados caiu e já foi restabelecida. A operação em andamento "
    "não foi concluída: repita-a agora."_s;

// Returns nothing, and touches nothing, when the error is not a lost connection. Otherwise it
// returns after the reconnection window has closed, with the text to tell the user; showing that
// text is left to the caller.
std::optional<QString> TGeral::RestabeleceConexaoPerdida(const Exception &E, TConexaoBD *conexao) {
    if (!ErroNaRede(E.Message()))
        return std::nullopt;
    const auto *ole = dynamic_cast<const EOleException *>(&E);
    // The connection named by the exception comes first, since it may differ from the one the
    // caller knows.
    TConexaoBD *perdida = ole && ole->conexao() ? ole->conexao() : conexao;
    // Read before reconnecting, because it concerns the connection as it was when lost. If the
    // commit was under way the data may have been saved, and the message must not claim that
    // nothing was.
    const bool incerta = perdida && perdida->ConfirmacaoIncerta();
    ReestabeleceConexao(perdida);
    return incerta ? MsgConexaoPerdidaNaConfirmacao : MsgConexaoPerdidaNaGravacao;
}

// True means the error has been dealt with and the user told, so the caller should show nothing
// more.
bool TGeral::AvisaConexaoPerdida(const Exception &E, TConexaoBD *conexao) {
    const std::optional<QString> aviso = RestabeleceConexaoPerdida(E, conexao);
    if (!aviso)
        return false;
    MSG_OK(*aviso, true);
    return true;
}

// Returns true only after the commit. An EAbort, or anything that is not an Exception, is rolled
// back and passed on; other errors go to `falhou` and give false. A failing BeginTrans or
// CommitTrans takes the same paths, which is why each rollback first asks whether a transaction is
// open.
bool TGeral::EscreveEmTransacao(TConexaoBD &con, const std::function<void()> &escrita,
                                const std::function<void(const Exception &)> &falhou) {
    try {
        con.BeginTrans();
        escrita();
        con.CommitTrans();
        return true;
    } catch (const EAbort &) {
        if (con.InTransaction())
            con.RollbackTrans();
        throw;
    } catch (const Exception &e) {
        if (con.InTransaction())
            con.RollbackTrans();
        // Called after the rollback, because `falhou` may open a window and wait for the user, and
        // the transaction must not stay open that long.
        falhou(e);
        return false;
    } catch (...) {
        if (con.InTransaction())
            con.RollbackTrans();
        throw;
    }
}

bool TGeral::GravaEmTransacao(TConexaoBD &con, const std::function<void()> &escrita,
                              const std::function<void(const Exception &)> &mostraErro) {
    return EscreveEmTransacao(con, escrita, [&](const Exception &e) {
        // Lost connections are handled first, so `mostraErro` never sees them. Next come messages
        // meant for the user, shown as they stand, and only then the caller's handler or, without
        // one, MSG_ERRO.
        if (AvisaConexaoPerdida(e, &con))
            return;
        const auto *ole = dynamic_cast<const EOleException *>(&e);
        if (ole && ole->paraOUsuario())
            MSG_OK(e.Message(), true);
        else if (mostraErro)
            mostraErro(e);
        else
            MSG_ERRO(e);
    });
}

// An empty result means the write was committed; otherwise it holds the reason as text. No message
// box appears, though a lost connection still brings up the reconnection window.
std::optional<QString> TGeral::GravaEmTransacaoSemAviso(TConexaoBD &con,
                                                        const std::function<void()> &escrita) {
    std::optional<QString> motivo;
    EscreveEmTransacao(con, escrita, [&](const Exception &e) {
        motivo = RestabeleceConexaoPerdida(e, &con).value_or(e.Message());
    });
    return motivo;
}

void TGeral::ExibeErro(const QString &Titulo, const QString &Texto, bool PermiteSair) {
    TfrmErro frm;
    frm.Label2->setText(Titulo);
    frm.Label1->setText(Texto);
    frm.setPodeFecharPelaBorda(PermiteSair);
    frm.ShowModal();
}

void TGeral::HabilitaJanelaPrincipal(bool Habilita) {
    TfrmPrincipalPai *p = Principal();
    if (!p)
        return;
    // Remembered only on the change from enabled to disabled: a second call to disable would
    // otherwise replace the saved focus and child window with whatever is current by then.
    if (!Habilita && p->isEnabled()) {
        m_focoAntesDeDesabilitar = p->focusWidget();
        m_filhaAntesDeDesabilitar = p->Area()->activeSubWindow();
    }
    p->setEnabled(Habilita);
    if (p->TLB)
        p->TLB->setEnabled(Habilita);
    if (p->StatusBar1)
        p->StatusBar1->setEnabled(Habilita);
    if (!Habilita)
        return;
    // Left to itself the window would give the focus, once active, to its first control, and a
    // control of another child window activates and raises that one.
    if (QMdiSubWindow *filha = std::exchange(m_filhaAntesDeDesabilitar, nullptr); filha && filha->isVisible())
        p->Area()->setActiveSubWindow(filha);
    // The focus comes after the child window's activation, which can itself move it. Exchanging
    // with null uses the saved widget once, and it is skipped if it has since been hidden,
    // disabled or moved to another window.
    if (QWidget *foco = std::exchange(m_focoAntesDeDesabilitar, nullptr);
        foco && foco->isVisible() && foco->isEnabled() && foco->window() == p)
        foco->setFocus(Qt::OtherFocusReason);
}

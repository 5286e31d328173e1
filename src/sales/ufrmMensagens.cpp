/*
 * Shows the active messages of one contract as cards, adds new ones and deactivates all those on
 * display. Changes are not patched into the cards: MontaMensagens reads the messages again and
 * replaces every card. The buttons call it directly after writing, while a card asks for it
 * through onMontaMensagens, which only queues the rebuild. Reading uses ADOConnection1 and writing
 * ADOConnectionVarzelonte, so a rebuild belongs after the write transaction, not inside it.
 * idContrato must be set before the first rebuild.
 */
#include "ufrmMensagens.h"

#include "Aplicacao.h"
#include "Geral.h"
#include "uDM.h"
#include "ufrmIncluirMensagem.h"
#include "ufrmItemMensagem.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmMensagens::TfrmMensagens(QWidget *parent)
    : TfrmSimples(parent), qryDados(&DM->ADOConnection1), SPItbgMensagem(&DM->ADOConnectionVarzelonte),
      SPUtbgMensagem_flAtiva(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmMensagens"_s);
    setWindowTitle(u"Mensagens"_s);
    qryDados.setNome(u"qryDados"_s);
    SPItbgMensagem.setProcedureName(u"SPItbgMensagem;1"_s);
    SPUtbgMensagem_flAtiva.setProcedureName(u"SPUtbgMensagem_flAtiva;1"_s);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(u"ScrollBox1"_s);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget below makes the scroll area its owner.
    m_conteudo = new QWidget;
    m_conteudo->setObjectName(u"pnlCartoes"_s);
    m_cartoes = new QVBoxLayout(m_conteudo);
    m_cartoes->setContentsMargins(0, 0, 8, 0);
    m_cartoes->setSpacing(16);
    // The stretch stays the last item and pushes the cards to the top; MontaMensagens inserts in
    // front of it.
    m_cartoes->addStretch(1);
    ScrollBox1->setWidget(m_conteudo);
    lay->addWidget(ScrollBox1, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnNovaMensagem = new QPushButton(u"Nova Mensagem"_s, this);
    btnNovaMensagem->setObjectName(u"btnNovaMensagem"_s);
    // Push buttons inside a QDialog are auto-default, so Enter could otherwise press one of them.
    btnNovaMensagem->setAutoDefault(false);
    btnDesativarTodas = new QPushButton(u"Desativar Todas"_s, this);
    btnDesativarTodas->setObjectName(u"btnDesativarTodas"_s);
    btnDesativarTodas->setAutoDefault(false);
    botoes->addWidget(btnNovaMensagem);
    botoes->addWidget(btnDesativarTodas);
    lay->addLayout(botoes);

    connect(btnNovaMensagem, &QPushButton::clicked, this,
            [this] { Guard([this] { btnNovaMensagemClick(); }); });
    connect(btnDesativarTodas, &QPushButton::clicked, this,
            [this] { Guard([this] { btnDesativarTodasClick(); }); });
    resize(520, 460);
}

// The cards are children of the board's card area.
TfrmMensagens::~TfrmMensagens() = default;

QString TfrmMensagens::AutorDesconhecido() {
    return u"Autor não identificado"_s;
}

QList<TfrmItemMensagem *> TfrmMensagens::Cartoes() const {
    QList<TfrmItemMensagem *> r;
    // The list holds QPointers, so a card destroyed elsewhere reads as null and is skipped. The
    // raw pointers returned are good only until the next rebuild has its cards deleted.
    for (const QPointer<TfrmItemMensagem> &c : Lista)
        if (c)
            r << c.data();
    return r;
}

QPoint TfrmMensagens::PosicaoCentralizada(const QWidget *janela, const QSize &tamanho) {
    const QPoint origem = janela->mapToGlobal(QPoint(0, 0));
    // A 520x460 window over an 800x600 one at (100, 50) goes to (240, 120). A window larger than
    // the one below gets a negative offset and sticks out equally on both sides.
    return {origem.x() + (janela->width() - tamanho.width()) / 2,
            origem.y() + (janela->height() - tamanho.height()) / 2};
}

void TfrmMensagens::ConfiguraHostModal(QDialog &host) {
    host.setWindowFlags((host.windowFlags() | Qt::WindowMinimizeButtonHint) & ~Qt::WindowMaximizeButtonHint);
    // Null when CentralizaSobre was not called or that window is gone; the host then keeps its
    // position.
    if (m_sobre)
        host.move(PosicaoCentralizada(m_sobre, host.size()));
}

void TfrmMensagens::FormShow() {
    TfrmSimples::FormShow();
    // Reads again even if the opener has just called MontaMensagens to test TemMensagens.
    MontaMensagens();
}

void TfrmMensagens::MontaMensagens() {
    qryDados.Close();
    // Every message is listed once, also when its author is no longer a user (neutral author text).
    qryDados.setSQL(
        u"SELECT M.idMensagem, M.dsTitulo, M.dsMensagem, M.flAtiva, M.dtCadastro, M.idUsuarioCadastro, "
        "M.idContrato, COALESCE((SELECT P.nmPessoa FROM dbCorporativo.tbgPessoa P WHERE P.idPessoa = "
        "M.idUsuarioCadastro AND EXISTS (SELECT 1 FROM dbCorporativo.segUsuario U WHERE U.idPessoa = "
        "P.idPessoa)), :autor) AS nmUsuario "
        "FROM dbVarzelonte.tbgMensagem M WHERE M.flAtiva = 1 AND M.idContrato = :idContrato "
        "ORDER BY M.dtCadastro, M.idMensagem"_s);
    qryDados.limpaParametros();
    qryDados.setParam(u"autor"_s, AutorDesconhecido());
    qryDados.setParam(u"idContrato"_s, idContrato);
    // Opened before the old cards are touched, so an exception here leaves them on display.
    Geral->AbreConexao(qryDados);

    // Cards are removed later: one of them may be running the click that asked for this rebuild.
    for (const QPointer<TfrmItemMensagem> &c : std::as_const(Lista))
        if (c) {
            // deleteLater waits for the event loop; without hiding, old and new cards could be
            // seen together.
            c->hide();
            m_cartoes->removeWidget(c);
            c->onMontaMensagens = nullptr;
            c->deleteLater();
        }
    Lista.clear();

    for (qryDados.First(); !qryDados.Eof(); qryDados.Next()) {
        auto *card = new TfrmItemMensagem(m_conteudo);
        card->idMensagem = qryDados.FieldByName(u"idMensagem"_s).AsInteger();
        card->lblTitulo->setText(qryDados.FieldByName(u"dsTitulo"_s).AsString());
        card->lblUsuarioCadastro->setText(qryDados.FieldByName(u"nmUsuario"_s).AsString());
        card->lblDtCadastro->setText(
            qryDados.FieldByName(u"dtCadastro"_s).AsDateTime().toString(u"dd/MM/yyyy"_s));
        card->lblMensagem->setText(qryDados.FieldByName(u"dsMensagem"_s).AsString());
        card->onMontaMensagens = [this] { agendaMontagem(); };
        // The last index is the stretch: with two cards count() is 3, and the new card goes in at
        // 2, after both.
        m_cartoes->insertWidget(m_cartoes->count() - 1, card);
        card->show();
        Lista << card;
    }
    // The query stays open after the loop because TemMensagens answers from it.
    qryDados.First();
}

void TfrmMensagens::agendaMontagem() {
    // The board is the context object, so a queued rebuild is dropped if the board is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [this] { Guard([this] { MontaMensagens(); }); }, Qt::QueuedConnection);
}

void TfrmMensagens::btnNovaMensagemClick() {
    // The lambda below holds dlg by reference, which works because ShowModal returns before dlg
    // leaves scope.
    TfrmIncluirMensagem dlg;
    // Written from the dialog: when nothing could be saved it stays open with the text typed.
    dlg.grava = [this, &dlg] {
        bool recusada = false;
        const bool gravou = Geral->GravaEmTransacao(
            DM->ADOConnectionVarzelonte,
            [&] {
                SPItbgMensagem.limpaValores();
                SPItbgMensagem.set(u"@dsTitulo"_s, dlg.edtTitulo->text());
                SPItbgMensagem.set(u"@dsMensagem"_s, dlg.mmoMensagem->toPlainText());
                SPItbgMensagem.set(u"@flAtiva"_s, true);
                // The date comes from the server, so a workstation's clock does not affect the
                // order of the cards.
                SPItbgMensagem.set(u"@dtCadastro"_s, Geral->DataServidor());
                SPItbgMensagem.set(u"@idUsuarioCadastro"_s, Geral->idUsuario);
                SPItbgMensagem.set(u"@idContrato"_s, idContrato);
                SPItbgMensagem.ExecProc();
            },
            [&recusada](const Exception &e) {
                recusada = true;
                Geral->MSG_ERRO(e);
            });
        return gravou || recusada;
    };
    dlg.ShowModal();
    // Runs after a cancelled dialog too, and so also picks up messages registered elsewhere
    // meanwhile.
    MontaMensagens();
}

void TfrmMensagens::btnDesativarTodasClick() {
    if (Geral->MSG_SIM_NAO(u"Deseja realmente desativar todas as mensagens?"_s) != Resultado::Sim)
        return;
    // All or none: a failure in the middle leaves every message as it was.
    Geral->GravaEmTransacao(DM->ADOConnectionVarzelonte, [this] {
        // Goes by the cards on display: a message registered elsewhere since the last rebuild has
        // no card and stays active.
        for (TfrmItemMensagem *c : Cartoes()) {
            SPUtbgMensagem_flAtiva.limpaValores();
            SPUtbgMensagem_flAtiva.set(u"@idMensagem"_s, c->idMensagem);
            SPUtbgMensagem_flAtiva.set(u"@flAtiva"_s, false);
            SPUtbgMensagem_flAtiva.ExecProc();
        }
    });
    MontaMensagens();
}

/*
 * Draws one message as a white card with title, date, text, user and a link that deactivates it.
 * The link is a label subclass that forwards hover and clicks to the card's handlers. A confirmed
 * click runs a stored procedure in a transaction and then calls onMontaMensagens, so that the
 * owner can rebuild its list.
 */
#include "ufrmItemMensagem.h"

#include "Aplicacao.h"
#include "Geral.h"
#include "uDM.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The parent widget owns the label, so callers keep a plain pointer and never delete it.
QLabel *rotulo(QWidget *pai, const char *nome) {
    auto *l = new QLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    // Texts come from the database: never interpreted as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A label that acts as a link: hover and click reach the card's handlers.
class TRotuloLink : public QLabel {
public:
    // The callbacks are called without a check, and an empty std::function throws when called, so
    // all three must be given.
    TRotuloLink(QWidget *pai, std::function<void()> entra, std::function<void()> sai,
                std::function<void()> clica)
        : QLabel(pai), m_entra(std::move(entra)), m_sai(std::move(sai)), m_clica(std::move(clica)) {}

protected:
    void enterEvent(QEnterEvent *e) override {
        QLabel::enterEvent(e);
        m_entra();
    }
    void leaveEvent(QEvent *e) override {
        QLabel::leaveEvent(e);
        m_sai();
    }
    // Acts on release and only inside the label, so a user who pressed by mistake can drag away
    // and let go. Guard wraps the callback because it reaches the database.
    void mouseReleaseEvent(QMouseEvent *e) override {
        QLabel::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            Guard(m_clica);
    }

private:
    std::function<void()> m_entra, m_sai, m_clica;
};

QFrame *painel(QWidget *pai, const char *nome) {
    auto *p = new QFrame(pai);
    p->setObjectName(QString::fromLatin1(nome));
    return p;
}
} // namespace

// The procedure takes DM's connection, so DM must exist before a card is built. The labels for
// title, date, text and user are created without text.
TfrmItemMensagem::TfrmItemMensagem(QWidget *parent)
    : TfrmSimples(parent), SPUtbgMensagem_flAtiva(&DM->ADOConnectionVarzelonte) {
    setObjectName(u"frmItemMensagem"_s);
    // Lets a plain QWidget subclass paint a background that comes from a style sheet.
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    SPUtbgMensagem_flAtiva.setProcedureName(u"SPUtbgMensagem_flAtiva;1"_s);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    Panel1 = painel(this, "Panel1");
    auto *l1 = new QHBoxLayout(Panel1);
    l1->setContentsMargins(8, 6, 8, 2);
    lblTitulo = rotulo(Panel1, "lblTitulo");
    QFont negrito = lblTitulo->font();
    negrito.setBold(true);
    negrito.setPointSizeF(negrito.pointSizeF() + 1);
    lblTitulo->setFont(negrito);
    lblDtCadastro = rotulo(Panel1, "lblDtCadastro");
    lblDtCadastro->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l1->addWidget(lblTitulo, 1);
    l1->addWidget(lblDtCadastro);
    lay->addWidget(Panel1);

    Panel2 = painel(this, "Panel2");
    auto *l2 = new QVBoxLayout(Panel2);
    l2->setContentsMargins(8, 2, 8, 2);
    lblMensagem = rotulo(Panel2, "lblMensagem");
    lblMensagem->setWordWrap(true);
    lblMensagem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With the Minimum policy the height hint is also the lower limit, so the layout can't squeeze
    // a long text below the height it asks for.
    lblMensagem->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    l2->addWidget(lblMensagem);
    lay->addWidget(Panel2);

    Panel3 = painel(this, "Panel3");
    auto *l3 = new QHBoxLayout(Panel3);
    l3->setContentsMargins(8, 2, 8, 2);
    lblUsuarioCadastro = rotulo(Panel3, "lblUsuarioCadastro");
    QPalette cinza = lblUsuarioCadastro->palette();
    cinza.setColor(QPalette::WindowText, QColor(96, 96, 96));
    lblUsuarioCadastro->setPalette(cinza);
    // The lambdas capture the card. That holds because the label belongs to Panel3, a child of the
    // card, and so doesn't outlive it.
    lblDesativar = new TRotuloLink(
        Panel3, [this] { lblDesativarMouseEnter(); }, [this] { lblDesativarMouseLeave(); },
        [this] { lblDesativarClick(); });
    lblDesativar->setObjectName(u"lblDesativar"_s);
    lblDesativar->setTextFormat(Qt::PlainText);
    lblDesativar->setText(u"Desativar mensagem"_s);
    lblDesativar->setCursor(Qt::PointingHandCursor);
    QPalette azul = lblDesativar->palette();
    azul.setColor(QPalette::WindowText, QColor(0, 102, 204));
    lblDesativar->setPalette(azul);
    l3->addWidget(lblUsuarioCadastro, 1);
    l3->addWidget(lblDesativar);
    lay->addWidget(Panel3);

    Panel4 = painel(this, "Panel4");
    Panel4->setFixedHeight(6);
    lay->addWidget(Panel4);
}

TfrmItemMensagem::~TfrmItemMensagem() = default;

// Changes a copy of the font and sets it back, since font() gives no way to alter the label's font
// in place.
void TfrmItemMensagem::lblDesativarMouseEnter() {
    QFont f = lblDesativar->font();
    f.setUnderline(true);
    lblDesativar->setFont(f);
}

void TfrmItemMensagem::lblDesativarMouseLeave() {
    QFont f = lblDesativar->font();
    f.setUnderline(false);
    lblDesativar->setFont(f);
}

// Any answer but Sim leaves the message as it is. idMensagem must already hold the key of the
// message shown.
void TfrmItemMensagem::lblDesativarClick() {
    if (Geral->MSG_SIM_NAO(u"Deseja desativar essa mensagem?"_s) != Resultado::Sim)
        return;
    Geral->GravaEmTransacao(DM->ADOConnectionVarzelonte, [this] {
        // The same procedure object serves each click, so the values of an earlier run are cleared
        // before the new ones are set.
        SPUtbgMensagem_flAtiva.limpaValores();
        SPUtbgMensagem_flAtiva.set(u"@idMensagem"_s, idMensagem);
        SPUtbgMensagem_flAtiva.set(u"@flAtiva"_s, false);
        SPUtbgMensagem_flAtiva.ExecProc();
    });
    // Comes after the transaction call, so the rebuilt list can reflect the change. An exception
    // from that call skips it and goes up to the label's Guard.
    if (onMontaMensagens)
        onMontaMensagens();
}

#pragma once
// One message of a contract as a card: title and date, the word-wrapped text, the author and the
// "Desativar mensagem" link. The board that lists the cards rebuilds itself through
// onMontaMensagens after a card deactivated its message.

#include "Procedimento.h"
#include "ufrmSimples.h"

#include <functional>

class QFrame;
class QLabel;

class TfrmItemMensagem : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmItemMensagem(QWidget *parent = nullptr);
    ~TfrmItemMensagem() override;

    QFrame *Panel1;
    QLabel *lblTitulo;
    QLabel *lblDtCadastro;
    QFrame *Panel2;
    QLabel *lblMensagem;
    QFrame *Panel3;
    QLabel *lblUsuarioCadastro;
    QLabel *lblDesativar;
    QFrame *Panel4;
    TProcedimento SPUtbgMensagem_flAtiva;

    int idMensagem = 0;
    // The board's rebuild; it must not destroy this card before the click handler has returned.
    std::function<void()> onMontaMensagens;

    void lblDesativarClick();
    void lblDesativarMouseEnter();
    void lblDesativarMouseLeave();
};

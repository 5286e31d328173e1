#pragma once
// The message board of a contract: its active messages as cards, oldest first, with "Nova
// Mensagem" and "Desativar Todas". Openers create it, set idContrato, and either show it at once or
// call MontaMensagens and show it only when TemMensagens().

#include "Consulta.h"
#include "Procedimento.h"
#include "ufrmSimples.h"

#include <QList>
#include <QPointer>

class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TfrmItemMensagem;

class TfrmMensagens : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmMensagens(QWidget *parent = nullptr);
    ~TfrmMensagens() override;

    QScrollArea *ScrollBox1;
    QPushButton *btnNovaMensagem;
    QPushButton *btnDesativarTodas;
    TConsulta qryDados;
    TProcedimento SPItbgMensagem;
    TProcedimento SPUtbgMensagem_flAtiva;

    int idContrato = 0;

    // Author shown for a message whose author is no longer a user.
    static QString AutorDesconhecido();

    void MontaMensagens();
    bool TemMensagens() const { return qryDados.Active() && !qryDados.IsEmpty(); }
    // The cards on display, in order.
    QList<TfrmItemMensagem *> Cartoes() const;

    // Shown modally centred over `janela`.
    void CentralizaSobre(QWidget *janela) { m_sobre = janela; }
    // The position a window of `tamanho` takes centred over `janela`.
    static QPoint PosicaoCentralizada(const QWidget *janela, const QSize &tamanho);

    void FormShow() override;
    void btnNovaMensagemClick();
    void btnDesativarTodasClick();

protected:
    void ConfiguraHostModal(QDialog &host) override;

private:
    // A rebuild asked by a card runs after the card's click handler has returned.
    void agendaMontagem();

    QWidget *m_conteudo;
    QVBoxLayout *m_cartoes;
    QList<QPointer<TfrmItemMensagem>> Lista;
    QPointer<QWidget> m_sobre;
};

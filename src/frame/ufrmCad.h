#pragma once
// The registration window: the record-editing toolbar (Incluir, Alterar, Cancelar, Aceitar,
// Excluir), the editing state that enables its buttons, the permission check of each button, the
// question before closing a window that is being edited, and the emptying of the inputs.

#include "ufrmSimples.h"

class QToolBar;
class QToolButton;
class QAction;
class QVBoxLayout;

// The editing state; `s` only sets the buttons, `c` is accepted and unused, `l` is stored while a
// search rebuilds the list.
enum class TOperacao { i, u, b, d, s, c, l };

class TfrmCad : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmCad(QWidget *parent = nullptr);
    ~TfrmCad() override;

    QToolBar *ToolBar1;
    QToolButton *tbtInclui;
    QToolButton *tbtAltera;
    QAction *tbs2;
    QToolButton *tbtCancela;
    QToolButton *tbtGrava;
    QAction *tbtSeparador;
    QToolButton *tbtExclui;

    // Result of the last permission check of each button: true means "not permitted".
    bool NaoInclui = true;
    bool NaoAltera = true;
    bool NaoExclui = true;

    TOperacao GetOp() const { return m_op; }
    // Writes the state without touching the buttons.
    void SetOp(TOperacao op) { m_op = op; }

    // Sets the toolbar for a state; stores it when it is i, u, b or d.
    void Operacao(TOperacao Op);

    // Empties the inputs of the window.
    void Limpa();
    // Required-field check of one input: an empty edit or a combo on its "no choice" item shows
    // "Campo Obrigatório!", takes the focus and ends the operation silently (EAbort).
    bool ComponenteVazio(QWidget *Componente);
    void OcultarBarraSuperior();

    void FormShow() override;
    void FormClose(TCloseAction &Action) override;

    virtual void tbtIncluiClick();
    virtual void tbtAlteraClick();
    virtual void tbtCancelaClick();
    virtual void tbtGravaClick();
    virtual void tbtExcluiClick();

protected:
    // Where subclasses put their controls, below the toolbar.
    QVBoxLayout *LayoutCorpo() const { return m_corpo; }

private:
    QToolButton *criaBotao(const char *nome, const QString &texto, const QString &dica, int icone);
    // Permission check of one button; shows the refusal and returns false when not permitted.
    bool Permite(QToolButton *botao, bool &flag, const QString &acao);

    TOperacao m_op = TOperacao::b;
    QVBoxLayout *m_corpo;
};

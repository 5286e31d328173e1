#pragma once
// The small always-on-top error window: shows a title and a text, and in reconnection mode keeps
// trying to reconnect until it succeeds, refusing to be closed meanwhile.

#include "ufrmSimples.h"

#include <QLabel>
#include <QPointer>

class QFrame;
class QTimer;
class TConexaoBD;

class TfrmErro : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmErro(QWidget *parent = nullptr);
    ~TfrmErro() override;

    QFrame *Panel1;
    QLabel *Image1;
    QLabel *Label2; // title
    QLabel *Label1; // text

    bool flPermiteSair = true;
    bool flTentarReconectar = false;

    void setConexao(TConexaoBD *c) { m_conexao = c; }
    // Whether the window shows its close box.
    void setPodeFecharPelaBorda(bool b) { m_borda = b; }
    // Pause between reconnection attempts (ms).
    void setIntervalo(int ms) { m_intervalo = ms; }
    int tentativas() const { return m_tentativas; }

    void FormShow() override;
    void FormActivate() override;
    void FormCloseQuery(bool &CanClose) override;
    void FormKeyDown(QKeyEvent *tecla, bool &tratada) override;

public slots:
    void WMReconectar();

protected:
    QWidget *DonoModal() const override { return nullptr; }
    void ConfiguraHostModal(QDialog &host) override;

private:
    void TentaReconectar();
    void posta();

    TConexaoBD *m_conexao = nullptr;
    bool m_borda = true;
    bool m_tentando = false;
    int m_intervalo = 1000;
    int m_tentativas = 0;
};

#pragma once
// The schema upgrade's progress on screen (Esquema::IProgresso): a window that opens when there is
// an upgrade to run or a file to wait for. It says what is done and which step runs, its bar follows
// the work, and it keeps painting while a step runs; it takes no input meanwhile.

#include "Esquema.h"

#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QProgressDialog;

class TProgressoAtualizacao : public Esquema::IProgresso {
public:
    TProgressoAtualizacao();
    ~TProgressoAtualizacao() override;
    TProgressoAtualizacao(const TProgressoAtualizacao &) = delete;
    TProgressoAtualizacao &operator=(const TProgressoAtualizacao &) = delete;

    void informa(const QString &texto) override;
    void etapa(const QString &texto) override;
    void avanca(int feito, int total) override;
    void continua() override;
    void aguarda(const QString &texto) override;
    void resolvido(const QStringList &textos) override { m_resolvidos = textos; }

    // What the committed upgrade resolved in the data, for a message once the window is gone.
    const QStringList &resolvidos() const { return m_resolvidos; }

    // The window's width: its text wraps within it.
    static constexpr int Largura = 600;

private:
    QProgressDialog *janela();
    void mostraTexto();

    std::unique_ptr<QProgressDialog> m_janela;
    QLabel *m_rotulo = nullptr; // owned by the window
    QString m_texto, m_etapa, m_espera;
    QStringList m_resolvidos;
};

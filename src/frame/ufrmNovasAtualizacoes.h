#pragma once
// The new-version window of the periodic check: offers a mandatory version that reached its release
// date, downloads and starts its installer, or lets the user install later.

#include "Atualizacoes.h"
#include "Instalador.h"
#include "ufrmSimples.h"

#include <optional>

class ClickableLabel;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TfrmNovasAtualizacoes : public TfrmSimples {
    Q_OBJECT
public:
    explicit TfrmNovasAtualizacoes(QWidget *parent = nullptr);
    ~TfrmNovasAtualizacoes() override;

    QLabel *Label1, *Image1, *LblMsg1;
    QPlainTextEdit *mmoDescricaoAtualizacao;
    QPushButton *BtnAtualizar;
    ClickableLabel *btnNaoAtualizar;
    QProgressBar *ProgressBar1;
    // The caller's catalogue row.
    std::optional<TVersaoCatalogo> qry;

    void FormShow() override;
    void FormCloseQuery(bool &CanClose) override;
    void BtnAtualizarClick();
    void btnNaoAtualizarClick();
    bool BaixarArquivo(const QString &Url, const QString &Arquivo);
    void IdHTTP1WorkBegin(qint64 total);
    void IdHTTP1Work(qint64 recebidos, qint64 total);

protected:
    void ConfiguraHostModal(QDialog &host) override;

private:
    void fechaCom(int resultado);

    TInstalador IdHTTP1;
    bool m_podeFechar = false;
};

#pragma once
// The new-version window of the periodic check: offers a mandatory version that reached its release
// date, downloads and starts its installer (showing what arrived so far, with "Cancelar" to end the
// download and be offered the version again), or lets the user install later.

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
    // While the installer downloads: what arrived so far, and the button that ends the download.
    QLabel *LblProgresso;
    QPushButton *BtnCancelar;
    // The caller's catalogue row.
    std::optional<TVersaoCatalogo> qry;

    void FormShow() override;
    void FormCloseQuery(bool &CanClose) override;
    void BtnAtualizarClick();
    void btnNaoAtualizarClick();
    void BtnCancelarClick();
    bool BaixarArquivo(const QString &Url, const QString &Arquivo);
    void IdHTTP1WorkBegin(qint64 total);
    void IdHTTP1Work(qint64 recebidos, qint64 total);

protected:
    void ConfiguraHostModal(QDialog &host) override;

private:
    void fechaCom(int resultado);
    // The download's controls in place of the offer's, or the offer's again.
    void mostraDownload(bool baixando);

    TInstalador IdHTTP1;
    bool m_podeFechar = false;
};

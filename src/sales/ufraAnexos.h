#pragma once
// The attachments tab of the contract window: the files of the contract on display, kept on the
// company's web server (upload page and base address from the installation settings) with one row
// each in arquivoContrato. One transfer at a time; the server and the rows are kept in step.

#include "ufraFaturasContrato.h"

#include <QDateTime>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TClienteHttp;
struct TResultadoHttp;

class TfraAnexos : public QWidget {
    Q_OBJECT
public:
    // `contrato` is the contract window (ChaveID, ContratoCancelado, contratoMostrado, contratoLimpo).
    template <class TContrato>
    explicit TfraAnexos(TContrato *contrato) : TfraAnexos(TContratoExibido::de(contrato), contrato) {
        connect(contrato, &TContrato::contratoMostrado, this, [this](int) {
            if (isVisible())
                MontaAnexos();
        });
        connect(contrato, &TContrato::contratoLimpo, this, [this] { limpa(); });
    }
    ~TfraAnexos() override;

    QPushButton *btnEnviaContrato;
    QPushButton *btnContratoRemove;
    QTreeWidget *lvContratos;
    QLabel *Label15;
    QLabel *lblConfiguracao;

    void AnexosShow();
    void btnEnviaContratoClick();
    void btnContratoRemoveClick();
    void lvContratosDblClick();
    void MontaAnexos();

    // Size in bytes of a file, -1 when it does not exist.
    static qint64 TamanhoArquivo(const QString &arquivo);
    // "1,5 KB", "2 KB", "1024 bytes", " bytes" for 0.
    static QString FormataTamanhoArquivo(qint64 tamanho);
    // The name a file is stored under: the server's time, a random part and the file's name reduced to
    // plain letters, digits, ".", "-" and "_".
    static QString NomeArmazenado(const QDateTime &quando, const QString &arquivo, const QString &aleatorio);

    bool FTPEmProcesso = false;
    QTreeWidgetItem *ItemArquivo = nullptr;

    TClienteHttp &http() { return *IdHTTP1; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    TfraAnexos(TContratoExibido contrato, QWidget *pai);
    struct Enderecos {
        QUrl pagina;   // the upload page
        QUrl base;     // the folder of the stored files, ending in "/"
        QString pasta; // that folder as the page names it (dsCaminho)
        QString problema;
    };
    Enderecos enderecos() const;
    // Shows whether the installation has attachments, and enables what may run now.
    void atualizaEstado();
    void limpa();
    // Runs a transfer of the HTTP client under a progress dialog, the tab's actions disabled; a failed
    // one raises EErroHTTP.
    void transfere(const QString &texto, const std::function<TResultadoHttp()> &trabalho);
    // Where a stored name (a name under the attachments' folder, possibly with sub-folders, or a full
    // address) lives on the server.
    struct AnexoNoServidor {
        QUrl origem;           // what a download fetches
        QString local;         // the name a download saves under; empty for a full address
        bool daPagina = false; // under the attachments' folder: the page deletes it by `pasta` and `nome`
        QString pasta, nome;
        QString erro; // why it is not fetched at all
    };
    static AnexoNoServidor anexoNoServidor(const Enderecos &e, const QString &armazenado);
    // Whether a row of arquivoContrato has that idArquivo or nmArquivo (read again after a lost connection).
    static bool registroExiste(const QString &coluna, const QVariant &valor);
    // Sends the page's delete request for the file `nome` in its folder `pasta`.
    void pedeExclusao(const Enderecos &e, const QString &pasta, const QString &nome);

    TContratoExibido m_contrato;
    TClienteHttp *IdHTTP1;
};

#pragma once
// Installing a version from the catalogue: the download folder, the installer's file, the download
// (trusting the installation's extra authorities) with its detached signature checked against the
// administrator's key, its cancel, the start through the workstation's process starter (a program
// and its arguments, never a shell), and why an install failed, in Portuguese.

#include "ClienteHttp.h"

#include <QObject>
#include <QStringList>

class QProgressBar;

class TInstalador : public QObject {
    Q_OBJECT
public:
    explicit TInstalador(QObject *parent = nullptr);

    // The installers' own folder, "Atualizações" in the user's data folder of the program, with a
    // trailing "/". Catalogue destinations are taken under it: the data folder itself holds
    // Config.ini and the embedded server, which no download may replace.
    static QString PastaInstaladores();
    // A catalogue destination as a file under `pasta`; empty when it is absolute or climbs out.
    static QString ArquivoSob(const QString &pasta, const QString &relativo);

    // Forgets why an earlier install failed, and an earlier cancel: each install starts anew.
    void Recomeca();
    // The catalogue's destination under the installers' folder (ArquivoSob); empty, with the
    // reason noted, when it is refused.
    QString Destino(const QString &relativo);
    // Downloads `endereco` under a temporary name beside `arquivo`, and its signature from
    // `endereco` + ".sig"; only a file that verifies is renamed to `arquivo`. A destination outside
    // the installers' folder is refused before anything is requested; nothing but the temporary
    // file is ever removed. A failure is noted with its address. A blank address (the catalogue's
    // unused second one) is no reason unless no address was given at all; after Cancela nothing is
    // requested.
    TResultadoHttp BaixaVerificado(const QString &endereco, const QString &arquivo);
    // Ends the running download at once (its temporary file is removed) and any other of this
    // install; the user chose it, so it is no reason.
    void Cancela();
    bool Cancelado() const { return m_cancelado; }

    // The catalogue's parameters split as a command line would be (quotes kept together, no
    // shell expansion), followed by `depois`.
    static QStringList Argumentos(const QString &parametros, const QStringList &depois);
    // Starts a verified installer; false (noted) when it is missing or the system refused to start it.
    bool Inicia(const QString &arquivo, const QStringList &argumentos);
    // Why each step since Recomeca failed, one line each.
    QStringList Motivos() const;
    // The message shown when no address gave a usable installer: the system's first line, then the
    // reasons, then what the user can do.
    QString MensagemFalha() const;
    // Sets a progress bar to `recebidos` of `total` bytes (a large total is counted in KiB); an
    // unknown total keeps it busy.
    static void MostraProgresso(QProgressBar &barra, qint64 recebidos, qint64 total);
    // "Baixando o instalador: 64,0 kB de 195,3 kB (32%)", what arrived so far.
    static QString TextoProgresso(qint64 recebidos, qint64 total);

signals:
    // Progress of the installer's download (not of its signature).
    void progresso(qint64 recebidos, qint64 total);

private:
    TResultadoHttp baixa(const QString &endereco, const QString &arquivo);
    void anota(const QString &motivo);

    TClienteHttp m_http;
    bool m_relata = false;
    bool m_cancelado = false;
    bool m_semEndereco = false;
    QStringList m_motivos;
};

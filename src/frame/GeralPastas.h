#pragma once
// Folders of the workstation and file transfer over FTP: one part of the shared object's helpers
// (TGeral derives from it). The FTP server, login and folder always come from the caller; the
// connection is TLS-only and held only during one operation.

#include "DialogosArquivo.h"

#include <QString>
#include <QStringList>

#include <memory>

class Exception;
class TGeral;
class TClienteFtp;

class TGeralPastas {
public:
    TGeralPastas();
    virtual ~TGeralPastas();

    // ---- Folders
    // The path of a special folder by its Windows number (28: the local application data); the
    // empty text for a number this system does not map.
    QString RetornaPastaEspecialDoWindows(int folder) const;
    QString GetDesktopFolder() const;
    // Creates one folder whose parent exists; a failure is not reported.
    void CriaDiretorio(const QString &Caminho) const;
    // The folder chooser; false and `Dir` unchanged when cancelled.
    bool SelectDirectory(const QString &Title, const QString &Root, QString &Dir);

    // The last component of a name, whichever separator it uses; empty for "." and "..".
    static QString UltimoComponente(const QString &nome);

    IDialogosArquivo &DialogosArquivo() { return *m_dialogos; }
    void setDialogosArquivo(std::shared_ptr<IDialogosArquivo> d) { m_dialogos = std::move(d); }

    // ---- FTP (true when done; the failure is shown and the result is false)
    // Sends the chosen files into `Pasta`: a single file under the name of `nmArquivo`, several files
    // each under its own name.
    bool FTPAnexar(const QStringList &Arquivos, const QString &nmArquivo, const QString &Servidor,
                   const QString &Username, const QString &Password, const QString &Pasta);
    // A failure to connect is not caught: it reaches the caller.
    bool FTPBaixar(const QString &ArquivoOrigem, const QString &ArquivoDestino, const QString &Servidor,
                   const QString &Username, const QString &Password, const QString &Pasta);
    bool FTPDeletar(const QString &Servidor, const QString &Username, const QString &Password,
                    const QString &Pasta, const QString &nmArquivo);
    void FTP_Conectar();
    void FTP_Desconectar();

protected:
    TGeral &geral();

private:
    // Shows an FTP failure as "Erro: <class>!" and its message.
    void mostraErroFTP(const Exception &E);

    std::shared_ptr<IDialogosArquivo> m_dialogos;
    QString FTPHost;
    QString FTPUsername;
    QString FTPPassword;
    QString FTPPasta;
    std::unique_ptr<TClienteFtp> IdFTP1;
};

#pragma once
// Installation settings, owned by the administrator and kept apart from the user's Config.ini.
// Looked up in $VARZELONTE_CONFIG, then /etc/varzelonte/varzelonte.ini; only a missing system file
// gives the defaults below. Nothing here is built into the program but the embedded server's folder.

#include "AlvoPG.h"

#include <QString>
#include <QStringList>

struct TConfiguracao {
    QString arquivo;                   // file the values came from; empty when none was found
    QString ServidorPadrao;            // default database server (embedded stand-in: a folder)
    QString UsuarioBanco;              // database login (unused by the embedded stand-in)
    QString SenhaBanco;                // database password (unused by the embedded stand-in)
    QString BancoPostgreSQL;           // database of a PostgreSQL server named as "host[:port]"
    QString AutoridadePostgreSQL;      // PEM file of the CAs that sign the PostgreSQL server's certificate
    QString PaginaDeSuporte;           // support page address (http/https)
    QString DonoCopyright;             // owner line of the copyright caption
    QString InstanciaProducao;         // fragment of the production server name
    QString UsuarioSemLiberacao;       // permission setting, empty unless configured
    QString FragmentoServidorLiberado; // permission setting, empty unless configured
    QString PaginaUpload;              // attachments' upload page
    QString EnderecoAnexos;            // attachments' base address
    qint64 TamanhoMaximoAnexo = 50;    // largest attachment accepted for upload, in MB
    QString
        AutoridadesCertificado; // PEM file of extra trusted CAs (attachments and FTP); empty: the system's
    QStringList UsuariosPrivilegiados; // logins allowed to change the settlement's date, user and branch
    QString ObservacaoContrato;        // default observation of a new contract
    QString ChavePublicaAtualizacoes;  // PEM file of the Ed25519 key that signs the installers
    // Largest installer downloaded, in MB.
    qint64 TamanhoMaximoInstalador = 200;

    // The PostgreSQL settings as every connection to the server takes them.
    TPadroesPG padroesPG() const { return {BancoPostgreSQL, AutoridadePostgreSQL}; }

    static QString arquivoPadrao();
    static QString servidorEmbutidoPadrao();
    // Throws Exception, naming the file and the reason, when a named file is missing or a file cannot
    // be read (a folder, no permission).
    static TConfiguracao carrega(const QString &arquivo = arquivoPadrao());
};

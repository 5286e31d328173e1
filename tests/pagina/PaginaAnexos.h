#pragma once
// A stand-in for the company's upload page and file store, over HTTPS on the loopback address.
// POST <pagina> with the multipart fields File, nmArquivo, dsCaminho and sgOperacao ("I" stores,
// "D" deletes); GET serves the stored files by path. It can be told to fail and to cut downloads.

#include <QHash>
#include <QList>
#include <QObject>
#include <QSslServer>
#include <QString>

class QSslSocket;

class TPaginaAnexos : public QObject {
    Q_OBJECT
public:
    struct Pedido {
        QString metodo;
        QString caminho;     // decoded
        QByteArray original; // as the request line sent it
        QHash<QString, QByteArray> campos;
    };

    // `pasta` is the root of the stored files; `pagina` the path of the upload page.
    TPaginaAnexos(QString pasta, QString pagina, QObject *parent = nullptr);
    bool inicia(const QString &certificado, const QString &chave, quint16 porta = 0);
    // The two steps of inicia: a page started by hand takes the port before it touches its folder.
    bool escuta(quint16 porta);
    bool usaCertificado(const QString &certificado, const QString &chave);
    quint16 porta() const { return m_servidor.serverPort(); }

    // The next `vezes` requests are answered with `status` and change nothing.
    void falha(int status, int vezes = 1) {
        m_statusFalha = status;
        m_falhas = vezes;
    }
    // Downloads send half the file and close the connection.
    void cortaDownloads(bool corta) { m_corta = corta; }

    QList<Pedido> pedidos;

signals:
    // A whole request arrived; it is answered right after.
    void recebido(const TPaginaAnexos::Pedido &p);

private:
    struct Conexao {
        QByteArray dados;
    };
    void chegou(QSslSocket *s);
    void responde(QSslSocket *s, int status, const QByteArray &corpo, qint64 tamanhoDeclarado = -1);
    void atende(QSslSocket *s, const Pedido &p, const QByteArray &corpo);
    static QHash<QString, QByteArray> partes(const QByteArray &tipo, const QByteArray &corpo);
    // The stored file for a path under the root; empty when the path leaves it.
    QString arquivoDe(const QString &relativo) const;

    QSslServer m_servidor;
    QString m_pasta;
    QString m_pagina;
    QHash<QSslSocket *, Conexao> m_conexoes;
    int m_statusFalha = 500;
    int m_falhas = 0;
    bool m_corta = false;
};

#pragma once
// The program's one HTTP client: GET of an https address into a file, with progress. Certificates
// are verified (the system's authorities, or Qt's default configuration where tests add theirs),
// redirects are few and stay on https, a transfer that stalls is abandoned, and the file is written
// through QSaveFile, so a broken download never leaves a file that looks complete.

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

struct TResultadoDownload {
    bool ok = false;
    int statusHttp = 0;    // the server's answer, 0 when none came
    bool erroHttp = false; // the server answered with an error status
    QString mensagem;      // why it failed, for the user
};

class TClienteHttp : public QObject {
    Q_OBJECT
public:
    explicit TClienteHttp(QObject *parent = nullptr);

    void setTempoParadoMs(int ms) { m_tempoParadoMs = ms; }

    // Downloads `url` into `arquivo`, replacing it only when the whole body arrived.
    TResultadoDownload Baixa(const QUrl &url, const QString &arquivo);
    // Downloads a small body into memory (at most `limite` bytes).
    TResultadoDownload BaixaDados(const QUrl &url, QByteArray &dados, qint64 limite);

    static bool EnderecoAceito(const QUrl &url);

signals:
    // Bytes received so far and the announced total (-1 or 0 when unknown).
    void progresso(qint64 recebidos, qint64 total);

private:
    TResultadoDownload executa(const QUrl &url, const std::function<bool(const QByteArray &)> &grava);

    QNetworkAccessManager m_rede;
    int m_tempoParadoMs = 30000;
    static constexpr int MaxRedirecionamentos = 5;
};
